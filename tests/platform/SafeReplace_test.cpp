#include "platform/SafeReplace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "ReplaceChecks.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::ExpectSafeReplace;
using testing_support::FolderEntries;
using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

const std::string kNew = "new contents of the file";

}  // namespace

TEST(SafeReplace, WholeBytesAndStreamKeepTheRules) {
    ExpectSafeReplace([](const std::string& path) { return platform::ReplaceFile(path, kNew.data(), kNew.size()); });
    ExpectSafeReplace([](const std::string& path) {
        platform::SafeReplace out(path);
        std::FILE* f = out.Stream();
        return f && std::fputs(kNew.c_str(), f) >= 0 && out.Commit();
    });
}

TEST(SafeReplace, EndingWithoutCommitLeavesTheTargetAndNoTempFile) {
    TempDir dir;
    const std::string target = dir.file("keep.txt");
    WriteFileText(target, "before");
    {
        platform::SafeReplace out(target);
        ASSERT_TRUE(out.Ok());
        ASSERT_TRUE(out.Write(kNew.data(), kNew.size()));
        // The new contents have no name of their own while they are written.
        EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"keep.txt"});
    }
    {
        platform::SafeReplace out(target);
        std::fputs("half", out.Stream());
        out.Discard();
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_EQ(ReadFileText(target), "before");
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"keep.txt"});
}

TEST(SafeReplace, FollowsLinkChainsToARegularFile) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    WriteFileText((dir.path() / "real" / "file.txt").string(), "old");
    // link1 -> sub/link2 (relative to its own folder) -> ../real/file.txt.
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink("../real/file.txt", dir.path() / "sub" / "link2");
    fs::create_symlink("sub/link2", dir.path() / "link1");
    EXPECT_EQ(fs::path(platform::ResolveWriteTarget(dir.file("link1"))).lexically_normal(),
              (dir.path() / "real" / "file.txt").lexically_normal());
    ASSERT_TRUE(platform::ReplaceFile(dir.file("link1"), kNew.data(), kNew.size()));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link1"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "sub" / "link2"));
    EXPECT_EQ(ReadFileText((dir.path() / "real" / "file.txt").string()), kNew);
    EXPECT_EQ(platform::ResolveWriteTarget(dir.file("plain")), dir.file("plain"));
}

// A link to nothing, or to what is no regular file, is refused with both paths and nothing is
// made where it points; replacing the link itself puts the new file in its place and leaves
// what it pointed to as it was.
TEST(SafeReplace, LinksToNothingAreRefusedAndLinksCanBeReplaced) {
    TempDir dir, outside;
    fs::create_directory(outside.path() / "folder");
    WriteFileText(outside.file("victim.txt"), "victim");
    fs::create_symlink(outside.file("missing.txt"), dir.path() / "dangling");
    fs::create_symlink(outside.file("folder"), dir.path() / "to-folder");
    fs::create_symlink(outside.file("victim.txt"), dir.path() / "output");
    for (const char* name : {"dangling", "to-folder"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(platform::ReplaceFile(dir.file(name), kNew.data(), kNew.size(), &error));
        EXPECT_NE(error.find(dir.file(name)), std::string::npos) << error;
        EXPECT_NE(error.find(outside.path().string()), std::string::npos) << error;
        EXPECT_TRUE(fs::is_symlink(dir.path() / name));
    }
    EXPECT_FALSE(fs::exists(outside.path() / "missing.txt"));
    EXPECT_EQ(FolderEntries(outside.path()), (std::set<std::string>{"folder", "victim.txt"}));

    for (const char* name : {"output", "dangling"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(
            platform::ReplaceFile(dir.file(name), kNew.data(), kNew.size(), &error, platform::E_AtLink::ReplaceLink))
            << error;
        EXPECT_FALSE(fs::is_symlink(dir.path() / name));
        EXPECT_EQ(ReadFileText(dir.file(name)), kNew);
    }
    EXPECT_EQ(ReadFileText(outside.file("victim.txt")), "victim");
    EXPECT_FALSE(fs::exists(outside.path() / "missing.txt"));
}

TEST(SafeReplace, RefusesWhatCannotBeReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {"", "no name"},
        {dir.file("folder"), "a folder"},
        {dir.file("missing/file.bin"), "a missing folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string error;
        EXPECT_FALSE(platform::ReplaceFile(c.path, kNew.data(), kNew.size(), &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"folder"});
}

// A device, a FIFO or a socket at the name (or where a written-through link ends) is never
// replaced or opened: the refusal names its kind, before any temp file is made. A build's output
// replaces a link to one and leaves the device as it was.
TEST(SafeReplace, RefusesSpecialFilesNamingTheirKind) {
    const auto answer = [](const std::string& path, platform::E_AtLink atLink) {
        std::string error;
        const bool ok = platform::ReplaceFile(path, kNew.data(), kNew.size(), &error, atLink);
        // The check the tools make first gives the same reason as the guard.
        if (!ok) {
            EXPECT_EQ(platform::ReplaceRefusal(path, atLink), error);
        }
        return testing_support::WriterAnswer{ok, error};
    };
    {
        SCOPED_TRACE("writing through links");
        testing_support::ExpectRefusesSpecialTargets(
            [&](const std::string& path) { return answer(path, platform::E_AtLink::WriteTarget); });
    }
    {
        SCOPED_TRACE("replacing links");
        testing_support::ExpectRefusesSpecialTargets(
            [&](const std::string& path) { return answer(path, platform::E_AtLink::ReplaceLink); }, "target.bin",
            testing_support::E_LinkWrite::ReplacesLink);
    }
    TempDir dir;
    WriteFileText(dir.file("plain"), "old");
    EXPECT_EQ(platform::ReplaceRefusal(dir.file("plain")), "");
    EXPECT_EQ(platform::ReplaceRefusal(dir.file("new")), "");
    EXPECT_EQ(platform::ReplaceRefusal(dir.path().string()),
              "cannot replace " + dir.path().string() + ": Is a directory");
}

// A new name longer than the file system takes is refused with both lengths, before any file is
// made; the longest name it takes is written.
TEST(SafeReplace, SaysWhenANameIsLongerThanTheFileSystemTakes) {
    TempDir dir;
    const long longest = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 14);
    const std::string fits = dir.file(std::string(static_cast<size_t>(longest), 'f'));
    const std::string tooLong = dir.file(std::string(static_cast<size_t>(longest) + 1, 'n'));
    const std::string why = "cannot write " + tooLong + ": its name is " + std::to_string(longest + 1) +
                            " bytes long, longer than the " + std::to_string(longest) + " bytes the file system takes";
    EXPECT_EQ(platform::ReplaceRefusal(tooLong), why);
    std::string error;
    EXPECT_FALSE(platform::ReplaceFile(tooLong, kNew.data(), kNew.size(), &error));
    EXPECT_EQ(error, why);
    EXPECT_TRUE(platform::ReplaceFile(fits, kNew.data(), kNew.size(), &error)) << error;
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{std::string(static_cast<size_t>(longest), 'f')});
}

// An output is refused when it is one of the inputs: by name, through a hard or a symbolic link.
TEST(SafeReplace, OutputRefusalCatchesTheInputUnderAnyName) {
    TempDir dir;
    const std::string input = dir.file("in.json"), other = dir.file("other.json");
    WriteFileText(input, "input");
    WriteFileText(other, "other");
    testing_support::ExpectRefusesItsInput(
        [&](const std::string& output) {
            const std::string why = platform::OutputRefusal(output, {other, input});
            return testing_support::WriterAnswer{why.empty(), why};
        },
        input);
    EXPECT_EQ(platform::OutputRefusal(other, {input}), "");
    EXPECT_EQ(platform::OutputRefusal(dir.file("new.json"), {input}), "");
    EXPECT_EQ(platform::OutputRefusal(input, {dir.file("missing.json")}), "");
    EXPECT_EQ(platform::OutputOverInput(input, input),
              "cannot write " + input + ": it is the input " + input + " itself");
}

TEST(SafeReplace, AFailedWriteFailsTheCommitWithAReason) {
    TempDir dir;
    const std::string target = dir.file("big.bin");
    WriteFileText(target, "old");
    platform::SafeReplace out(target);
    {
        testing_support::ScopedFileSizeLimit limit(4);
        EXPECT_FALSE(out.Write(kNew.data(), kNew.size()));
    }
    EXPECT_FALSE(out.Write("x", 1));
    EXPECT_FALSE(out.Commit());
    EXPECT_NE(out.Error().find("big.bin"), std::string::npos) << out.Error();
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"big.bin"});
}

// A group commits its files together: the targets keep their old contents until the commit,
// each file keeps the rules of a single guard, a guard that failed is refused when handed over
// (with the reason), and a group dropped without a commit leaves the old files and no new ones.
TEST(SafeReplace, GroupCommitKeepsTheRulesAndChangesTargetsOnlyAtTheCommit) {
    ExpectSafeReplace([](const std::string& path) {
        platform::CommitGroup group;
        auto out = std::make_unique<platform::SafeReplace>(path);
        std::FILE* f = out->Stream();
        if (!f || std::fputs(kNew.c_str(), f) < 0 || !group.Add(std::move(out))) return false;
        const std::vector<std::string> outcome = group.Commit();
        return outcome.size() == 1 && outcome[0].empty();
    });

    TempDir dir;
    const std::vector<std::string> names = {"a.bin", "b.bin", "c.bin"};
    for (const std::string& name : names) WriteFileText(dir.file(name), "old " + name);
    {
        platform::CommitGroup dropped;
        for (const std::string& name : names) {
            auto out = std::make_unique<platform::SafeReplace>(dir.file(name));
            ASSERT_TRUE(out->Write(kNew.data(), kNew.size()));
            ASSERT_TRUE(dropped.Add(std::move(out)));
        }
    }
    platform::CommitGroup group;
    std::map<std::string, platform::CommitGroup::Result> results;
    for (const std::string& name : names) {
        auto out = std::make_unique<platform::SafeReplace>(dir.file(name));
        if (name == "b.bin") {
            testing_support::ScopedFileSizeLimit limit(4);
            EXPECT_FALSE(out->Write(kNew.data(), kNew.size()));
            std::string error;
            results[name] = group.Add(std::move(out), &error);
            EXPECT_FALSE(results[name]);
            EXPECT_NE(error.find("b.bin"), std::string::npos) << error;
            EXPECT_EQ(results[name].Error(), error);
            continue;
        }
        const std::string text = name + " " + kNew;
        ASSERT_TRUE(out->Write(text.data(), text.size()));
        results[name] = group.Add(std::move(out));
        ASSERT_TRUE(results[name]);
    }
    EXPECT_EQ(group.Size(), 2u);
    for (const std::string& name : names) EXPECT_EQ(ReadFileText(dir.file(name)), "old " + name);
    EXPECT_FALSE(results["a.bin"].Committed());
    EXPECT_EQ(group.Commit(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(group.Size(), 0u);
    // Each caller learns its own file's fate from the handle Add gave it.
    EXPECT_TRUE(results["a.bin"].Committed());
    EXPECT_TRUE(results["a.bin"].Error().empty());
    EXPECT_FALSE(results["b.bin"].Committed());
    EXPECT_TRUE(results["c.bin"].Committed());
    EXPECT_EQ(ReadFileText(dir.file("a.bin")), "a.bin " + kNew);
    EXPECT_EQ(ReadFileText(dir.file("b.bin")), "old b.bin");
    EXPECT_EQ(ReadFileText(dir.file("c.bin")), "c.bin " + kNew);
    EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{"a.bin", "b.bin", "c.bin"}));
}

// Many megabytes in pieces, through Write and through the stream: the bytes come out whole (the
// writeback started on the way changes nothing of them).
TEST(SafeReplace, LongFilesWrittenInPiecesComeOutWhole) {
    TempDir dir;
    std::string piece(1 << 20, '\0');
    for (bool stream : {false, true}) {
        const std::string target = dir.file(stream ? "stream.bin" : "write.bin");
        WriteFileText(target, "old");
        std::string expected;
        platform::SafeReplace out(target);
        if (stream) {
            ASSERT_NE(out.Stream(), nullptr);  // Write then goes through the stream
        }
        for (int i = 0; i < 20; ++i) {
            for (size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<char>('a' + (i * 7 + k) % 26);
            expected += piece;
            ASSERT_TRUE(out.Write(piece.data(), piece.size()));
        }
        ASSERT_TRUE(out.Commit()) << out.Error();
        EXPECT_TRUE(ReadFileText(target) == expected);
    }
}

// Pieces written at their offsets by several threads in no particular order give the bytes of
// the same pieces written in order; a positioned write that fails (past the file size limit)
// fails the commit, and the old file stays.
TEST(SafeReplace, PositionedWritesFromThreadsGiveTheSequentialFile) {
    TempDir dir;
    constexpr size_t kPieces = 24, kPiece = (size_t{1} << 18) + 5;  // not on page borders
    std::string expected(kPieces * kPiece, '\0');
    for (size_t k = 0; k < expected.size(); ++k) expected[k] = static_cast<char>('a' + (k * 13 + k / 4099) % 26);
    const std::string target = dir.file("pieces.bin");
    WriteFileText(target, "old");
    {
        platform::SafeReplace out(target);
        std::atomic<size_t> next{0};
        std::atomic<bool> written{true};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (size_t i; (i = next++) < kPieces;) {
                    const size_t piece = (i * 7) % kPieces;  // a shuffled order
                    if (!out.WriteAt(piece * kPiece, expected.data() + piece * kPiece, kPiece)) written = false;
                }
            });
        for (std::thread& t : threads) t.join();
        ASSERT_TRUE(written);
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    EXPECT_TRUE(ReadFileText(target) == expected);
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"pieces.bin"});

    platform::SafeReplace out(target);
    ASSERT_TRUE(out.WriteAt(4, "head", 4));
    {
        testing_support::ScopedFileSizeLimit limit(1 << 16);
        EXPECT_FALSE(out.WriteAt(1 << 20, expected.data(), 16));
    }
    EXPECT_FALSE(out.WriteAt(0, "x", 1));
    EXPECT_FALSE(out.Commit());
    EXPECT_NE(out.Error().find("pieces.bin"), std::string::npos) << out.Error();
    EXPECT_TRUE(ReadFileText(target) == expected);
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"pieces.bin"});
}

// A copy keeps the rules of every writer, reads its source only when it is a regular file and
// leaves the target alone when it cannot.
TEST(SafeReplace, CopyFileReplacingKeepsTheRules) {
    TempDir sources;
    const std::string source = sources.file("source.wav");
    WriteFileText(source, kNew);
    ExpectSafeReplace([&](const std::string& path) {
        return platform::CopyFileReplacing(source, path) && ReadFileText(path) == kNew;
    });

    TempDir dir;
    const std::string target = dir.file("target.wav");
    WriteFileText(target, "old");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& bad : {dir.file("fifo"), dir.file("missing"), dir.path().string()}) {
        std::string error;
        EXPECT_FALSE(platform::CopyFileReplacing(bad, target, &error)) << bad;
        EXPECT_EQ(error.rfind(bad + ": ", 0), 0u) << error;
        EXPECT_EQ(ReadFileText(target), "old");
    }
    EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{"fifo", "target.wav"}));
}

// The names a writer killed before its rename leaves: "." and the target's name (its first 200
// bytes), ".~sr~", six letters or digits; nothing else is taken for one, and a user's hidden file
// named after an output (".Audio_A.md4.backup", six letters) never is.
TEST(SafeReplace, TempNamesAreKnownByTheirTarget) {
    const std::string longName = std::string(250, 'n') + ".p16";
    const struct {
        const char* what;
        std::string file;
        std::string target;
        bool temp;
    } cases[] = {
        {"the pattern", ".Audio_A.md4.~sr~a1B2c3", "Audio_A.md4", true},
        {"five letters", ".Audio_A.md4.~sr~a1B2c", "Audio_A.md4", false},
        {"seven letters", ".Audio_A.md4.~sr~a1B2c3d", "Audio_A.md4", false},
        {"no letter or digit", ".Audio_A.md4.~sr~a1B-c3", "Audio_A.md4", false},
        {"no leading dot", "Audio_A.md4.~sr~a1B2c3", "Audio_A.md4", false},
        {"no mark: a user's backup", ".Audio_A.md4.backup", "Audio_A.md4", false},
        {"no mark: six letters", ".Audio_A.md4.a1B2c3", "Audio_A.md4", false},
        {"no mark: the log's backup", ".AudioRes.build.log.backup", "AudioRes.build.log", false},
        {"no mark: a record's copy", ".AudioRes.build.record.1of2v3", "AudioRes.build.record", false},
        {"another target", ".Audio_A.md4.~sr~a1B2c3", "Audio_A.md", false},
        {"the target itself", "Audio_A.md4", "Audio_A.md4", false},
        {"a long name, cut", "." + longName.substr(0, 200) + ".~sr~Xy12ab", longName, true},
        {"a long name, whole", "." + longName + ".~sr~Xy12ab", longName, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsTempNameOf(c.file, c.target), c.temp) << c.what;
        EXPECT_EQ(platform::TempNameTarget(c.file) == c.target.substr(0, 200), c.temp) << c.what;
        if (c.temp) {
            EXPECT_EQ(c.file.rfind(platform::TempNamePrefix(c.target), 0), 0u) << c.what;
        }
    }
}
