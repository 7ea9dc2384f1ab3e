// Sources and other user files named like outputs, through a Build and a Rebuild after it: every
// user file keeps its bytes, and a row whose output would take a user file's place is refused
// naming both. The build runs in this process, so a hook can stand in for a folder that folds
// letter case (the real folder then gives each spelling an inode of its own, as the FUSE drivers
// of FAT and exFAT media do).
#include "buildoutput/NameFolding.h"
#include "outside/Tonewright/ToolBuild.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/SmfBuilder.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> OwnersTune(uint8_t key) {
    SmfTrack track;
    track.Delta(0).Put({0x90, key, 0x64}).Delta(96).Put({0x80, key, 0x00}).Delta(0).EndOfTrack();
    return Smf(0, 96, {track});
}

bool FoldsEverywhere(const std::string&) { return true; }

// What a user file is: "link:" and its target, or "file:" and its bytes.
std::string UserFile(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) return "link:" + fs::read_symlink(path, ec).string();
    if (!fs::is_regular_file(path, ec)) return "gone";
    const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(path.string());
    return "file:" + std::string(bytes.begin(), bytes.end());
}

// The build of a command line, as the tool's main runs it.
int RunToolLine(const std::vector<std::string>& args, std::string* lines) {
    const auto print = [&](const std::string& line) { *lines += line + "\n"; };
    S_ToolArgs options;
    std::string error;
    if (!ParseToolArgs(args, &options, &error) || !AbsoluteToolProject(&options, &error))
        return RefuseToolArgs(error, print);
    return RunTonewright(options, testing_support::BinDir(), print);
}

TEST(OutputOwners, EveryUserFileNamedLikeAnOutputKeepsItsBytesThroughBuildAndRebuild) {
    const std::string speech = testing_support::SourceDir() + "/tests/data/speech/speech1_8k.wav";
    const struct {
        const char* what;
        bool folds;
        const char* twp;                 // the tool project's name in AudioRes/
        std::vector<std::string> rows;   // its [Resources] values
        std::vector<std::string> files;  // user files, relative to AudioRes/ ("x->y": a link)
        const char* refusal;             // the end of the refused row's error line, or ""
    } cases[] = {
        {"a source in another letter case where names fold",
         true,
         "AudioRes.twp",
         {"audio_b.bin, 9, 0, 0, 0, 0", "b.mid, 9, 0, 0, 0, 0"},
         {"audio_b.bin", "b.mid"},
         "Res1: resource \"b.mid\": its output Audio_B.bin is the source of Res0 (\"audio_b.bin\"), one file in "
         "another letter case on this file system; not converted, so that source is not replaced"},
        {"accented names where names fold",
         true,
         "AudioRes.twp",
         {"x/été.wav, 5, 0, 0, 0, 0", "y/ÉTÉ.wav, 5, 0, 0, 0, 0"},
         {"x/été.wav", "y/ÉTÉ.wav"},
         "Res1: resource \"y/ÉTÉ.wav\": its output Audio_ÉTÉ.md4 is the output of Res0 (\"x/été.wav\"), one file "
         "in another letter case on this file system; not converted, so that one is not replaced"},
        {"companion names with a time ahead",
         false,
         "AudioRes.twp",
         {"a.wav, 5, 0, 0, 0, 0"},
         {"a.wav", "Audio_A.seg", "Audio_A.evo"},
         ""},
        {"the tool project",
         false,
         "Audio_A.md4",
         {"a.wav, 5, 0, 0, 0, 0", "c.wav, 5, 0, 0, 0, 0"},
         {"a.wav", "c.wav"},
         "Res0: resource \"a.wav\": its output Audio_A.md4 is the tool project Audio_A.md4; not converted, so it "
         "is not replaced"},
        {"hidden names like temporary files",
         false,
         "AudioRes.twp",
         {"a.wav, 5, 0, 0, 0, 0"},
         {"a.wav", ".Audio_A.md4.backup", ".AudioRes.build.log.backup", ".AudioRes.build.record.1of2v3",
          ".Audio_A.md4.a1B2c3"},
         ""},
        {"a link at an output's name that a row names",
         false,
         "AudioRes.twp",
         {"Audio_B.bin, 9, 0, 0, 0, 0", "b.mid, 9, 0, 0, 0, 0"},
         {"../outside.mid", "Audio_B.bin->../outside.mid", "b.mid"},
         "Res1: resource \"b.mid\": its output Audio_B.bin is the source of Res0 (\"Audio_B.bin\"); not converted, "
         "so that source is not replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "AudioRes";
        fs::create_directories(folder);
        std::map<fs::path, std::string> kept;
        uint8_t key = 0x3C;
        for (const std::string& file : c.files) {
            const size_t link = file.find("->");
            const fs::path at = (folder / file.substr(0, link)).lexically_normal();
            fs::create_directories(at.parent_path());
            if (link != std::string::npos) fs::create_symlink(file.substr(link + 2), at);
            else if (at.extension() == ".wav") fs::copy_file(speech, at);
            else testing_support::WriteFileBytes(at.string(), OwnersTune(key++));
            // A time ahead of the build's start, as a FAT medium's wall-clock time or an archive gives.
            if (link == std::string::npos)
                fs::last_write_time(at, fs::file_time_type::clock::now() + std::chrono::hours(1));
            kept[at] = UserFile(at);
        }
        std::string project = "[Resources]\n";
        for (size_t i = 0; i < c.rows.size(); ++i) project += "Res" + std::to_string(i) + "=" + c.rows[i] + "\n";
        const std::string twp = (folder / c.twp).string();
        testing_support::WriteFileText(twp, project);
        kept[twp] = UserFile(twp);
        const buildoutput::S_NameCalls before =
            buildoutput::SetNameCalls({.foldsCase = c.folds ? FoldsEverywhere : nullptr});
        for (const bool rebuild : {false, true}) {
            SCOPED_TRACE(rebuild ? "Rebuild" : "Build");
            std::vector<std::string> args = {"-Hide", "-Build", twp};
            if (rebuild) args.insert(args.begin() + 2, "-R");
            std::string lines;
            const int code = RunToolLine(args, &lines);
            EXPECT_EQ(code, *c.refusal ? 1 : 0) << lines;
            if (*c.refusal) {
                EXPECT_NE(lines.find("Error: " + fs::path(twp).filename().string() + ": " + c.refusal),
                          std::string::npos)
                    << lines;
            }
            for (const auto& [path, was] : kept) EXPECT_EQ(UserFile(path), was) << path << "\n" << lines;
        }
        buildoutput::SetNameCalls(before);
    }
}

// An output an earlier build made that a row now names as its source is the user's: a Rebuild keeps
// it, saying whose it is, whatever the record says.
TEST(OutputOwners, ARebuildNeverRemovesARowsSource) {
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "AudioRes";
    fs::create_directories(folder);
    fs::copy_file(testing_support::SourceDir() + "/tests/data/speech/speech1_8k.wav", folder / "a.wav");
    const std::string twp = (folder / "AudioRes.twp").string();
    const auto build = [&](const std::string& rows, bool rebuild) {
        testing_support::WriteFileText(twp, "[Resources]\n" + rows);
        std::vector<std::string> args = {"-Hide", "-Build", twp};
        if (rebuild) args.insert(args.begin() + 2, "-R");
        std::string lines;
        RunToolLine(args, &lines);
        return lines;
    };
    const std::string first = build("Res0=a.wav, 5, 0, 0, 0, 0\n", false);
    ASSERT_TRUE(fs::is_regular_file(folder / "Audio_A.md4")) << first;
    const std::string made = UserFile(folder / "Audio_A.md4");
    const std::string lines = build("Res0=a.wav, 5, 0, 0, 0, 0\nRes1=Audio_A.md4, 2, 0, 0, 0, 0\n", true);
    EXPECT_EQ(UserFile(folder / "Audio_A.md4"), made) << lines;
    EXPECT_NE(lines.find("Warning: " + (folder / "Audio_A.md4").string() +
                         " is named by the build record but is the source of Res1 (\"Audio_A.md4\"): it is kept"),
              std::string::npos)
        << lines;
}

// A ".." after a link goes where the system takes it, in a row's path and in the tool project's: the
// build converts the file `cat` reads there and records beside the tool project it read; a tool
// project of CR line ends alone is read line by line.
TEST(OutputOwners, PathsGoWhereTheSystemTakesThemAndCrLineEndsAreLines) {
    const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "AudioRes";
    fs::create_directories(folder / "deep");
    fs::create_directories(dir.path() / "elsewhere" / "inner");
    fs::create_directories(dir.path() / "other");
    fs::copy_file(speech + "speech1_8k.wav", folder / "x.wav");                    // what a lexical cut would take
    fs::copy_file(speech + "speech3_8k.wav", dir.path() / "elsewhere" / "x.wav");  // what the system takes
    fs::create_symlink("../elsewhere/inner", folder / "ld");
    fs::create_symlink("../AudioRes/deep", dir.path() / "other" / "lnk");
    testing_support::WriteFileText((folder / "AudioRes.twp").string(),
                                   "[Resources]\rRes0=ld/../x.wav, 5, 0, 0, 0, 0\r");
    std::string lines;
    const int code =
        RunToolLine({"-Hide", "-Build", (dir.path() / "other" / "lnk" / ".." / "AudioRes.twp").string()}, &lines);
    EXPECT_EQ(code, 0) << lines;
    EXPECT_NE(lines.find("Information: (1/1) " + (dir.path() / "elsewhere" / "x.wav").string() + " -> " +
                         (folder / "Audio_X.md4").string()),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(" 1 of 1 resources converted, 0 errors"), std::string::npos) << lines;
    EXPECT_TRUE(fs::is_regular_file(folder / "AudioRes.build.record")) << lines;
    EXPECT_FALSE(fs::exists(dir.path() / "other" / "AudioRes.build.record")) << lines;
}

}  // namespace
