/*
 * Tests CLinkManager, which makes a link folder beside a project file and puts symbolic links to
 * sample files in it. It also records folder aliases, keeps each pair as a substitution, and
 * writes a mapping file that lists them. MapBack uses the substitutions to turn link paths and
 * link names in text back into the original paths and names. The fixture creates the tree and the
 * link folder first, because CreateFileLinks and WriteMappingFile write into whatever folder
 * SetLinkFolder set. Written mapping files are tracked, and they are deleted by DeleteWrittenFiles
 * or at destruction unless cleanup is turned off.
 */
#include "workbench/LinkManager.h"

#include "workbench/AppState.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Turns the std::string paths from the test helpers into QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A project file, its link folder and two sample files in a scratch folder.
class LinkManagerTest : public testing::Test {
protected:
    // The project file must exist before CreateLinkFolder, which then returns 1 and gives back the
    // folder path with a trailing separator. SetLinkFolder makes that folder the target of later
    // calls.
    LinkManagerTest() {
        fs::create_directories(dir_.path() / "samples/drums");
        testing_support::WriteFileText(dir_.file("Demo.sbp"), "[Project_Info]\n");
        testing_support::WriteFileText(dir_.file("samples/drums/Kick Drum.wav"), "kick");
        testing_support::WriteFileText(dir_.file("samples/Snare.wav"), "snare");
        EXPECT_EQ(links_.CreateLinkFolder(Q(dir_.file("Demo.sbp")), &folder_), 1);
        links_.SetLinkFolder(folder_);
    }
    // Full path of a file or folder below the samples folder.
    QString Sample(const char* name) const { return Q(dir_.file(std::string("samples/") + name)); }

    testing_support::TempDir dir_;
    CLinkManager links_;
    QString folder_;
};

}  // namespace

TEST_F(LinkManagerTest, LinkFolderBesideTheProject) {
    EXPECT_EQ(folder_, Q(dir_.file("AudioResVLink/")));
    EXPECT_TRUE(fs::is_directory(dir_.path() / "AudioResVLink"));
    QString folder = "stale";
    // For a missing project file it returns 0 and empties the out string rather than leaving
    // "stale" in it.
    EXPECT_EQ(links_.CreateLinkFolder(Q(dir_.file("Missing.sbp")), &folder), 0);
    EXPECT_TRUE(folder.isEmpty());
}

TEST_F(LinkManagerTest, FileLinksAndTheMappingFileByteForByte) {
    // Each record is the origin path, the link name, and linkFullPath, which the call fills in.
    std::vector<FileLinkRecord> records = {{Sample("drums/Kick Drum.wav"), "K1", {}},
                                           {Sample("Snare.wav"), "S1.bin", {}}};
    QString error;
    ASSERT_EQ(links_.CreateFileLinks(&records, &error), 1) << error.toStdString();
    // A name without an extension takes the origin's: "K1" for "Kick Drum.wav" becomes "K1.wav".
    EXPECT_EQ(records[0].linkFullPath, folder_ + "K1.wav");
    EXPECT_EQ(records[1].linkFullPath, folder_ + "S1.bin");  // a name with an extension keeps it
    EXPECT_EQ(testing_support::ReadFileText(records[0].linkFullPath.toStdString()), "kick");
    EXPECT_TRUE(fs::is_symlink(records[0].linkFullPath.toStdString()));

    std::vector<FolderAliasPair> pairs = {{Sample("drums"), {}}};
    ASSERT_EQ(links_.CreateFolderAliases(&pairs, &error), 1);
    // An existing folder comes back as its own alias.
    EXPECT_EQ(pairs[0].aliasFolder, Sample("drums"));

    ASSERT_EQ(links_.WriteMappingFile("FileMapping.txt"), 1);
    const std::string f = folder_.toStdString(), s = dir_.file("samples/");
    // After the leading three-byte mark, each file link gets three quoted key lines numbered
    // Info000, Info001 in record order, every line ending in CRLF and each block in a blank line.
    // Folder pairs follow, numbered again from Info000.
    const std::string expected =
        "\xEF\xBB\xBF"
        "Info000_OriginFileFullPath=\"" +
        s +
        "drums/Kick Drum.wav\"\r\n"
        "Info000_VResName=\"K1\"\r\n"
        "Info000_VResFullPath=\"" +
        f +
        "K1.wav\"\r\n"
        "\r\n"
        "Info001_OriginFileFullPath=\"" +
        s +
        "Snare.wav\"\r\n"
        "Info001_VResName=\"S1.bin\"\r\n"
        "Info001_VResFullPath=\"" +
        f +
        "S1.bin\"\r\n"
        "\r\n"
        "Info000_OriginFolderPath=\"" +
        s +
        "drums\"\r\n"
        "Info000_VirtualFolderPath=\"" +
        s +
        "drums\"\r\n"
        "\r\n";
    EXPECT_EQ(testing_support::ReadFileText(f + "FileMapping.txt"), expected);
    // Only the mapping file is tracked as written; the links are not.
    EXPECT_EQ(links_.WrittenFiles().size(), 1u);

    QString line;
    // Both the full link path and the bare link name are replaced, "K1.wav" by the origin path and
    // "K1" by "Kick Drum". The call returns 1 because something changed.
    ASSERT_EQ(links_.MapBack("error in " + folder_ + "K1.wav and K1 again", &line), 1);
    EXPECT_EQ(line, "error in " + Sample("drums/Kick Drum.wav") + " and Kick Drum again");

    links_.DeleteWrittenFiles();
    EXPECT_FALSE(fs::exists(f + "FileMapping.txt"));
    EXPECT_TRUE(fs::is_symlink(records[0].linkFullPath.toStdString()));  // links stay
}

TEST_F(LinkManagerTest, AMappingFileWithoutLinksIsTheMarkAlone) {
    ASSERT_EQ(links_.WriteMappingFile("FileMapping.txt"), 1);
    EXPECT_EQ(testing_support::ReadFileText(folder_.toStdString() + "FileMapping.txt"), "\xEF\xBB\xBF");
}

TEST_F(LinkManagerTest, UnsafeLinkNamesAndValuesAreRefused) {
    const std::string outside = dir_.file("victim.wav");
    testing_support::WriteFileText(outside, "keep me");
    struct Case {
        QString origin;
        QString name;
    };
    // Each of these is refused with 0 and the fixed error prefix. The cases are an empty name, "."
    // and "..", and a quote or line break in the name or the origin. The line-break case would let
    // a value end its quoted field early and start a forged key line in the mapping file.
    const Case refused[] = {
        {Sample("Snare.wav"), ""},
        {Sample("Snare.wav"), "."},
        {Sample("Snare.wav"), ".."},
        {Sample("Snare.wav"), "a\"b"},
        {Sample("Snare.wav"), "a\r\nInfo009_VResName=\"x"},
        {Sample("Sn\"are.wav"), "ok"},
    };
    for (const Case& c : refused) {
        std::vector<FileLinkRecord> records = {{c.origin, c.name, {}}};
        QString error;
        EXPECT_EQ(links_.CreateFileLinks(&records, &error), 0) << c.name.toStdString();
        EXPECT_TRUE(error.startsWith("Create resource virtual link Fail. (Target:\"")) << error.toStdString();
    }
    // A name with folders is cut to its last part: "../victim" links inside the link folder.
    std::vector<FileLinkRecord> records = {{Sample("Snare.wav"), "../victim", {}}};
    QString error;
    // Only "victim" is kept, and it gains ".wav" from the origin, so the file of that name outside
    // the link folder keeps its bytes.
    ASSERT_EQ(links_.CreateFileLinks(&records, &error), 1);
    EXPECT_EQ(records[0].linkFullPath, folder_ + "victim.wav");
    EXPECT_EQ(testing_support::ReadFileText(outside), "keep me");

    // A folder in the way is never deleted.
    fs::create_directories(folder_.toStdString() + "busy.wav/inner");
    // A folder named "busy.wav" in the way makes the call return 0. FileLinks still holds just the
    // earlier "victim" link.
    records = {{Sample("Snare.wav"), "busy", {}}};
    EXPECT_EQ(links_.CreateFileLinks(&records, &error), 0);
    EXPECT_TRUE(fs::is_directory(folder_.toStdString() + "busy.wav/inner"));
    EXPECT_EQ(links_.FileLinks().size(), 1u);
}

TEST_F(LinkManagerTest, FolderAliasesOfMissingFoldersFail) {
    // The missing folder fails, and its error shows an empty link. The existing folder after it is
    // still recorded, so one failure does not stop the rest of the list.
    std::vector<FolderAliasPair> pairs = {{Q(dir_.file("nowhere")), {}}, {Sample("drums"), {}}};
    QString error;
    EXPECT_EQ(links_.CreateFolderAliases(&pairs, &error), 0);
    EXPECT_EQ(error, "Create short link folder failed. (Target:\"" + Q(dir_.file("nowhere")) + "\" Link:\"\")\n");
    EXPECT_EQ(links_.FolderAliases().size(), 1u);
    EXPECT_TRUE(links_.Substitutions().empty());  // a folder is its own alias: nothing to map back
}

TEST_F(LinkManagerTest, SingleLinkAndTheProjectAlias) {
    FileLinkRecord out;
    // A missing origin gives 0.
    EXPECT_EQ(links_.CreateFileLink("snare", Sample("Missing.wav"), &out), 0);
    ASSERT_EQ(links_.CreateFileLink("snare", Sample("Snare.wav"), &out), 1);
    EXPECT_EQ(out.linkFullPath, folder_ + "snare.wav");

    AppState app;
    // UseLinkManagerAliases makes AppState's project paths go through the manager; the project
    // path read back here equals the one set.
    UseLinkManagerAliases(app, links_);
    app.SetProjectPath(Q(dir_.file("Demo.sbp")), AppState::kProjectFile);
    EXPECT_EQ(app.GetProjectPath(AppState::kProjectFilePath), Q(dir_.file("Demo.sbp")));
}

TEST(LinkManager, MapBackTable) {
    struct Pair {
        const char* expansion;
        const char* alias;
        int noChain;
    };
    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        const char* text;
        int result;
        const char* mapped;
    };
    // LongerAliasWins replaces "/LF/SF" before "/LF". With noChain 1 each "kick" is expanded once
    // and not scanned again. ChainResolvedWhenRegistered shows that an alias of an alias ("/s" for
    // "/m") expands straight to the first expansion. Matching is case-sensitive.
    const Case cases[] = {
        {"NoAlias", {{"/long/folder", "/L", 0}}, "nothing here", 0, ""},
        {"LongerAliasWins",
         {{"/Long Folder", "/LF", 0}, {"/Long Folder/Sub Folder", "/LF/SF", 0}},
         "open /LF/SF/a.wav and /LF/b.wav",
         1,
         "open /Long Folder/Sub Folder/a.wav and /Long Folder/b.wav"},
        {"ExpansionHoldingItsAlias", {{"kick.v2", "kick", 1}}, "kick kick", 1, "kick.v2 kick.v2"},
        {"ExpansionHoldingItsAliasChained", {{"kick.v2", "kick", 0}}, "kick", 1, "kick.v2"},
        {"ChainResolvedWhenRegistered", {{"/very/long/a", "/m", 0}, {"/m", "/s", 0}}, "/s/x", 1, "/very/long/a/x"},
        {"CaseSensitiveMatch", {{"/long", "/L", 0}}, "/l/x", 0, ""},
    };
    for (const Case& c : cases) {
        CLinkManager links;
        for (const Pair& p : c.pairs) links.AddSubstitution(p.expansion, p.alias, p.noChain);
        // When nothing matches, MapBack returns 0 and empties the out string.
        QString mapped = "stale";
        EXPECT_EQ(links.MapBack(c.text, &mapped), c.result) << c.name;
        EXPECT_EQ(mapped.toStdString(), c.mapped) << c.name;
    }
}

TEST(LinkManager, OnePairInAnyLetterCase) {
    CLinkManager links;
    EXPECT_EQ(links.AddSubstitution("/Long/Path", "/LP", 1), 1);
    // An expansion already added in another letter case returns 0 and adds nothing.
    EXPECT_EQ(links.AddSubstitution("/long/path", "/lp", 1), 0);
    // A pair whose expansion equals its alias is refused as well.
    EXPECT_EQ(links.AddSubstitution("/same", "/same", 0), 0);
    EXPECT_EQ(links.Substitutions().size(), 1u);
}

TEST(LinkManager, CleanupAtDestructionDeletesTheMappingFiles) {
    testing_support::TempDir dir;
    std::string written;
    {
        CLinkManager links;
        links.SetLinkFolder(Q(dir.path().string()));
        ASSERT_EQ(links.WriteMappingFile("FileMapping.txt"), 1);
        // WrittenFiles holds full paths; this one is kept to check after the manager is gone.
        written = links.WrittenFiles().front().toStdString();
        EXPECT_TRUE(fs::exists(written));
    }
    EXPECT_FALSE(fs::exists(written));
    {
        CLinkManager links;
        // With cleanup turned off, the file at the same path survives destruction.
        links.SetCleanupOnExit(0);
        links.SetLinkFolder(Q(dir.path().string()));
        ASSERT_EQ(links.WriteMappingFile("FileMapping.txt"), 1);
    }
    EXPECT_TRUE(fs::exists(written));
}
