// Whose file a name is: the output rules, the whole-batch check and the sweep of unfinished
// writes, over a real folder. A folder that folds case is stood in for by a hook: the real folder
// then answers one inode per spelling, as the FUSE drivers of FAT and exFAT media do.
#include "buildoutput/NameFolding.h"
#include "buildoutput/OutputNames.h"
#include "buildoutput/OutputRules.h"
#include "buildoutput/UnfinishedWrites.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace {

// Every folder of the test said to fold case, while it lives.
class FoldingFolders {
public:
    explicit FoldingFolders(bool fold) : m_before(buildoutput::SetNameCalls({.foldsCase = fold ? Folds : Keeps})) {}
    ~FoldingFolders() { buildoutput::SetNameCalls(m_before); }

private:
    static bool Folds(const std::string&) { return true; }
    static bool Keeps(const std::string&) { return false; }
    buildoutput::S_NameCalls m_before;
};

TEST(BuildOutputNames, FoldedNamesAreOneWhateverTheLetterCase) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Audio_B.bin", "audio_b.bin", true},
        {"Audio_ÉTÉ.p16", "Audio_éTé.p16", true},
        {"Audio_ÄÖÜ.bin", "audio_äöü.BIN", true},
        {"Audio_ΣΟΦΙΑ.bin", "audio_σοφια.bin", true},
        {"Audio_ДОМ.bin", "audio_дом.bin", true},
        {"Audio_E.bin", "Audio_É.bin", false},
        {"Audio_B.bin", "Audio_B.bim", false},
        {"Audio_\xff\xfe.bin", "audio_\xff\xfe.bin", true},  // no UTF-8: the bytes as they are
        {"Audio_\xff.bin", "Audio_\xfe.bin", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildoutput::FoldedName(c.a) == buildoutput::FoldedName(c.b), c.same) << c.a << " / " << c.b;
}

TEST(BuildOutputNames, TheStemAndTheProjectFiles) {
    EXPECT_EQ(buildoutput::OutputStem("/p/", "été_b"), "/p/Audio_éTé_B");
    EXPECT_TRUE(buildoutput::IsOutputName("Audio_B.bin"));
    EXPECT_FALSE(buildoutput::IsOutputName("audio_b.bin"));
    EXPECT_FALSE(buildoutput::IsOutputName("Audio_"));
    using buildoutput::E_ProjectFile;
    EXPECT_EQ(buildoutput::ProjectFilePath("/p.d/AudioRes.twp", E_ProjectFile::ToolProject), "/p.d/AudioRes.twp");
    EXPECT_EQ(buildoutput::ProjectFilePath("/p.d/AudioRes.twp", E_ProjectFile::Log), "/p.d/AudioRes.build.log");
    EXPECT_EQ(buildoutput::ProjectFilePath("/p.d/AudioRes", E_ProjectFile::Record), "/p.d/AudioRes.build.record");
    EXPECT_EQ(buildoutput::ProjectFilePath("/p/.twp", E_ProjectFile::Journal), "/p/.twp.build.journal");
}

// The table of names a job's output may not take, on a folder that folds case and on one that
// does not: a source in another letter case, an output in another letter case (accents too), a link
// at the output's name that a row names as its source, the tool project, a hard link to a source.
TEST(BuildOutputRules, AnOutputNeverTakesTheNameOfAUsersFile) {
    const struct {
        const char* what;
        std::vector<std::string> files;             // made in the folder first ("name" or "name->target")
        std::vector<buildoutput::S_BatchJob> jobs;  // sources and outputs relative to the folder
        const char* twp;
        bool folds;
        std::vector<std::string> refusals;  // the start of each job's refusal ("" when none)
    } cases[] = {
        {"a source in another letter case, folding",
         {"audio_b.bin", "b.mid"},
         {{"Res0 (\"audio_b.bin\")", "audio_b.bin", "Audio_AUDIO_B.bin"}, {"Res1 (\"b.mid\")", "b.mid", "Audio_B.bin"}},
         "AudioRes.twp",
         true,
         {"", "its output Audio_B.bin is the source of Res0 (\"audio_b.bin\"), one file in another letter case"}},
        {"a source in another letter case, not folding",
         {"audio_b.bin", "b.mid"},
         {{"Res0 (\"audio_b.bin\")", "audio_b.bin", "Audio_AUDIO_B.bin"}, {"Res1 (\"b.mid\")", "b.mid", "Audio_B.bin"}},
         "AudioRes.twp",
         false,
         {"", ""}},
        {"accented outputs, folding",
         {"x/été.wav", "y/ÉTÉ.wav"},
         {{"Res0 (\"x/été.wav\")", "x/été.wav", "Audio_éTé.p16"},
          {"Res1 (\"y/ÉTÉ.wav\")", "y/ÉTÉ.wav", "Audio_ÉTÉ.p16"}},
         "AudioRes.twp",
         true,
         {"", "its output Audio_ÉTÉ.p16 is the output of Res0 (\"x/été.wav\"), one file in another letter case"}},
        {"accented outputs, not folding",
         {"x/été.wav", "y/ÉTÉ.wav"},
         {{"Res0 (\"x/été.wav\")", "x/été.wav", "Audio_éTé.p16"},
          {"Res1 (\"y/ÉTÉ.wav\")", "y/ÉTÉ.wav", "Audio_ÉTÉ.p16"}},
         "AudioRes.twp",
         false,
         {"", ""}},
        {"a link at the output's name that a row names",
         {"../outside.mid", "Audio_B.bin->../outside.mid", "b.mid"},
         {{"Res0 (\"Audio_B.bin\")", "Audio_B.bin", "Audio_AUDIO_B.bin"}, {"Res1 (\"b.mid\")", "b.mid", "Audio_B.bin"}},
         "AudioRes.twp",
         false,
         {"",
          "its output Audio_B.bin is the source of Res0 (\"Audio_B.bin\"); not converted, so that source is not "
          "replaced"}},
        {"a hard link to a source at the output's name",
         {"tune.mid", "Audio_B.bin=>tune.mid", "b.mid"},
         {{"Res0 (\"tune.mid\")", "tune.mid", "Audio_TUNE.bin"}, {"Res1 (\"b.mid\")", "b.mid", "Audio_B.bin"}},
         "AudioRes.twp",
         false,
         {"", "its output Audio_B.bin is the source of Res0 (\"tune.mid\")"}},
        {"the tool project",
         {"Audio_B.bin", "b.mid"},
         {{"Res0 (\"b.mid\")", "b.mid", "Audio_B.bin"}},
         "Audio_B.bin",
         false,
         {"its output Audio_B.bin is the tool project Audio_B.bin; not converted, so it is not replaced"}},
        {"the tool project in another letter case, folding",
         {"audio_b.bin", "b.mid"},
         {{"Res0 (\"b.mid\")", "b.mid", "Audio_B.bin"}},
         "audio_b.bin",
         true,
         {"its output Audio_B.bin is the tool project audio_b.bin, one file in another letter case"}},
        {"the same output twice",
         {"a/b.mid", "c/b.mid"},
         {{"Res0 (\"a/b.mid\")", "a/b.mid", "Audio_B.bin"}, {"Res1 (\"c/b.mid\")", "c/b.mid", "Audio_B.bin"}},
         "AudioRes.twp",
         false,
         {"",
          "its output Audio_B.bin is the output of Res0 (\"a/b.mid\"); not converted, so that one is not replaced"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "AudioRes";
        fs::create_directories(folder / "sub");
        const auto at = [&](const std::string& name) { return (folder / name).lexically_normal(); };
        for (const std::string& file : c.files) {
            const size_t link = file.find("->"), hard = file.find("=>");
            if (link != std::string::npos) {
                fs::create_symlink(file.substr(link + 2), at(file.substr(0, link)));
            } else if (hard != std::string::npos) {
                fs::create_hard_link(at(file.substr(hard + 2)), at(file.substr(0, hard)));
            } else {
                fs::create_directories(at(file).parent_path());
                WriteFileText(at(file).string(), "user's " + file);
            }
        }
        const FoldingFolders folding(c.folds);
        buildoutput::C_OutputRules rules;
        rules.AddProjectFiles((folder / c.twp).string());
        std::vector<buildoutput::S_BatchJob> jobs = c.jobs;
        for (buildoutput::S_BatchJob& job : jobs) {
            job.source = (folder / job.source).string();
            job.output = (folder / job.output).string();
        }
        const std::vector<std::string> refusals = buildoutput::CheckBatch(jobs, &rules);
        ASSERT_EQ(refusals.size(), c.refusals.size());
        for (size_t i = 0; i < refusals.size(); ++i) {
            if (c.refusals[i].empty()) EXPECT_EQ(refusals[i], "") << i;
            else EXPECT_EQ(refusals[i].rfind(c.refusals[i], 0), 0u) << i << ": " << refusals[i];
        }
        // The one-job check of the converter answers alike for a source or a project file.
        for (size_t i = 0; i < refusals.size(); ++i) {
            if (refusals[i].find(" is the output of ") == std::string::npos) {
                EXPECT_EQ(rules.WriteRefusal(jobs[i].output), refusals[i]) << i;
            }
        }
    }
}

// A job document may name one output twice (the converter writes them in turn and says so): the
// feed's check lets them be, and still refuses an output over a source.
TEST(BuildOutputRules, AJobDocumentMayRepeatAnOutput) {
    testing_support::TempDir dir;
    WriteFileText(dir.file("a.wav"), "a");
    WriteFileText(dir.file("Audio_B.bin"), "b");
    buildoutput::C_OutputRules rules;
    const std::vector<buildoutput::S_BatchJob> jobs = {{"ResInfo[0]", dir.file("a.wav"), dir.file("Audio_A.p16")},
                                                       {"ResInfo[1]", dir.file("a.wav"), dir.file("Audio_A.p16")},
                                                       {"ResInfo[2]", dir.file("Audio_B.bin"), dir.file("Audio_X.bin")},
                                                       {"ResInfo[3]", dir.file("b.mid"), dir.file("Audio_B.bin")}};
    const std::vector<std::string> why = buildoutput::CheckBatch(jobs, &rules, buildoutput::E_Outputs::MayRepeat);
    EXPECT_EQ(why, (std::vector<std::string>{"", "", "",
                                             "its output Audio_B.bin is the source of ResInfo[2]; not converted, so "
                                             "that source is not replaced"}));
}

// A Rebuild removes only outputs a build made: never a row's source (whatever a record says), a
// file of the project, a link, a file outside the output folder or of no output's name.
TEST(BuildOutputRules, OnlyAnOutputNoRowNamesMayBeRemoved) {
    testing_support::TempDir dir;
    const std::string folder = dir.path().string() + "/AudioRes/";
    fs::create_directories(folder);
    for (const char* name : {"Audio_A.p16", "Audio_SRC.bin", "audio_c.bin", "Audio_C.bin", "Audio_P.twp"})
        WriteFileText(folder + name, name);
    WriteFileText(dir.file("Audio_OUT.p16"), "outside");
    fs::create_symlink("Audio_A.p16", folder + "Audio_LINK.p16");
    const struct {
        const char* path;
        bool folds;
        bool may;
    } cases[] = {
        {"Audio_A.p16", false, true},     {"Audio_A.p16", true, true},        {"Audio_SRC.bin", false, false},
        {"Audio_C.bin", false, true},  // another file than audio_c.bin here
        {"Audio_C.bin", true, false},  // audio_c.bin where names fold
        {"Audio_GONE.bin", false, false}, {"audio_c.bin", false, false},      {"Audio_LINK.p16", false, false},
        {"Audio_P.twp", false, false},    {"../Audio_OUT.p16", false, false},
    };
    for (const auto& c : cases) {
        const FoldingFolders folding(c.folds);
        buildoutput::C_OutputRules rules;
        rules.AddSource(folder + "Audio_SRC.bin", "Res0 (\"Audio_SRC.bin\")");
        rules.AddSource(folder + "audio_c.bin", "Res1 (\"audio_c.bin\")");
        rules.AddProjectFiles(folder + "Audio_P.twp");
        const std::string path = c.path[0] == '.' ? dir.file("Audio_OUT.p16") : folder + c.path;
        EXPECT_EQ(rules.MayRemove(path, folder), c.may) << c.path << (c.folds ? " folding" : "");
    }
}

// The sweep takes only what a stopped writer left: a regular file of this user whose name carries
// the writers' mark and names a file of the build. A user's hidden files named after the build's
// files stay, and so do links, folders and files of other users of such names.
TEST(BuildOutputSweep, OnlyTheWritersMarkedFilesOfThisUserGo) {
    testing_support::TempDir dir;
    const std::string folder = dir.path().string();
    const std::set<std::string> names = {"Audio_B.p16", "AudioRes.build.log", "AudioRes.build.record",
                                         std::string(230, 'n') + ".p16"};
    const std::vector<std::string> kept = {
        ".Audio_B.p16.backup",     ".AudioRes.build.log.backup", ".AudioRes.build.record.1of2v3", ".Audio_B.p16.Ab12Cd",
        ".Audio_C.p16.~sr~Ab12Cd", "Audio_B.p16.~sr~Ab12Cd",     ".Audio_B.p16.~sr~Ab12Cde"};
    for (const std::string& name : kept) WriteFileText(dir.file(name), "user's");
    const std::vector<std::string> gone = {".Audio_B.p16.~sr~Ab12Cd", ".AudioRes.build.log.~sr~zz99ZZ",
                                           "." + std::string(200, 'n') + ".~sr~q1w2e3"};
    for (const std::string& name : gone) WriteFileText(dir.file(name), "unfinished");
    fs::create_symlink("Audio_B.p16", dir.path() / ".Audio_B.p16.~sr~LiNk00");
    fs::create_directory(dir.path() / ".Audio_B.p16.~sr~FoLd00");
    WriteFileText(dir.file(".AudioRes.build.record.~sr~OtHer0"), "another user's");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(dir.file(".AudioRes.build.record.~sr~OtHer0").c_str(), 65534, 65534), 0);
    }
    std::set<std::string> said;
    buildoutput::SweepUnfinishedWrites(folder, names, [&](const std::string& path, const std::string& name) {
        said.insert(fs::path(path).filename().string() + " of " + name);
    });
    EXPECT_EQ(said,
              (std::set<std::string>{
                  ".Audio_B.p16.~sr~Ab12Cd of Audio_B.p16", ".AudioRes.build.log.~sr~zz99ZZ of AudioRes.build.log",
                  "." + std::string(200, 'n') + ".~sr~q1w2e3 of " + std::string(230, 'n') + ".p16"}));
    for (const std::string& name : kept) EXPECT_EQ(ReadFileText(dir.file(name)), "user's") << name;
    EXPECT_TRUE(fs::is_symlink(dir.path() / ".Audio_B.p16.~sr~LiNk00"));
    EXPECT_TRUE(fs::is_directory(dir.path() / ".Audio_B.p16.~sr~FoLd00"));
    EXPECT_EQ(fs::exists(dir.path() / ".AudioRes.build.record.~sr~OtHer0"), root);
}

}  // namespace
