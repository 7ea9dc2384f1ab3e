/*
 * Tests temporary files and folders. `ScopedTmpDir` points TMPDIR at a scratch folder, so the
 * default location is known. `TempFile::Create` names a unique file from a prefix and suffix, and
 * the object deletes the file when destroyed, unless it was moved or released. `TempDirectory`
 * registers its path so that `IsInLiveTempDirectory` recognises paths inside it until removal.
 * Signal setup for cleanup must leave handled and ignored signals alone.
 */
#include "platform/TempFile.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Points TMPDIR at a scratch folder for the life of the object.
class ScopedTmpDir {
public:
    // Whether TMPDIR existed is kept apart from its value, so an unset variable is unset again
    // instead of being set to an empty string.
    ScopedTmpDir() {
        const char* old = std::getenv("TMPDIR");
        if (old) old_ = old;
        had_ = old != nullptr;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~ScopedTmpDir() {
        if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    const testing_support::TempDir& dir() const { return dir_; }

private:
    testing_support::TempDir dir_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST(TempFile, CreatesANamedFileInTheTemporaryFolderAndRemovesIt) {
    ScopedTmpDir tmp;
    std::string path;
    {
        // With no suffix given the name ends in ".tmp", and the prefix starts the file name.
        auto file = platform::TempFile::Create("Wav");
        ASSERT_TRUE(file);
        path = file->path();
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(fs::path(path).parent_path(), tmp.dir().path());
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(name.rfind("Wav", 0), 0u) << name;
        EXPECT_TRUE(name.ends_with(".tmp")) << name;
        // `TempFolder` follows TMPDIR and ends with a slash.
        EXPECT_EQ(platform::TempFolder(), tmp.dir().path().string() + "/");
    }
    // Leaving the block destroys the object, which deletes the file.
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempFile, AGivenFolderHoldsItAndWriteReplacesItsContent) {
    ScopedTmpDir tmp;
    testing_support::TempDir folder;
    std::string path;
    {
        // An explicit folder takes precedence over TMPDIR.
        auto file = platform::TempFile::Create("TempFile", ".wax", nullptr, folder.path().string());
        ASSERT_TRUE(file);
        path = file->path();
        EXPECT_EQ(fs::path(path).parent_path(), folder.path());
        EXPECT_TRUE(fs::path(path).filename().string().ends_with(".wax")) << path;
        EXPECT_TRUE(file->Write("first, longer text"));
        // The 3-byte write, with a zero byte inside, replaces the longer first text completely. It
        // is neither cut at the zero nor left with an old tail.
        EXPECT_TRUE(file->Write(std::string("b\0c", 3)));
        EXPECT_EQ(testing_support::ReadFileText(path), std::string("b\0c", 3));
    }
    EXPECT_FALSE(fs::exists(path));
    std::string error;
    // A folder that does not exist makes Create return nothing and fill the error string.
    EXPECT_FALSE(platform::TempFile::Create("x", ".tmp", &error, folder.file("missing")));
    EXPECT_FALSE(error.empty());
}

TEST(TempFile, NamesAreUniqueAndTheSuffixIsKept) {
    ScopedTmpDir tmp;
    auto a = platform::TempFile::Create("Dec", ".wav");
    auto b = platform::TempFile::Create("Dec", ".wav");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->path(), b->path());
    EXPECT_TRUE(a->path().ends_with(".wav"));
}

TEST(TempFile, IsRemovedWhenAnExceptionLeavesTheScope) {
    ScopedTmpDir tmp;
    std::string path;
    try {
        auto file = platform::TempFile::Create("Exc");
        path = file->path();
        // Unwinding destroys the object, and that alone deletes the file.
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {}
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempFile, ReleaseKeepsTheFileAndMoveHandsOverTheDuty) {
    ScopedTmpDir tmp;
    auto first = platform::TempFile::Create("Mov");
    ASSERT_TRUE(first);
    const std::string path = first->path();
    // Moving hands the deletion duty to `moved`, so resetting `first` leaves the file in place.
    platform::TempFile moved = std::move(*first);
    first.reset();
    EXPECT_TRUE(fs::exists(path));
    // Release returns the path and drops the duty, so the later Remove does nothing. The test
    // deletes the file itself.
    const std::string kept = moved.Release();
    EXPECT_EQ(kept, path);
    moved.Remove();
    EXPECT_TRUE(fs::exists(path));
    fs::remove(path);
}

TEST(TempFile, APrefixCannotLeaveTheTemporaryFolder) {
    ScopedTmpDir tmp;
    // Path parts in the prefix do not change the folder, and the file still lands directly in
    // TMPDIR.
    auto file = platform::TempFile::Create("../../etc/x");
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::path(file->path()).parent_path(), tmp.dir().path());
}

TEST(TempFile, AnUnwritableTemporaryFolderIsAnError) {
    // Root bypasses folder permissions, so the refusal cannot be produced.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ScopedTmpDir tmp;
    fs::permissions(tmp.dir().path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    auto file = platform::TempFile::Create("Ro", ".tmp", &error);
    // Full permissions are restored before the checks, so the scratch folder can still be deleted
    // when `tmp` ends.
    fs::permissions(tmp.dir().path(), fs::perms::owner_all);
    EXPECT_FALSE(file);
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
}

// Files of a live temporary folder are known as such (the safe replace skips their flush to the
// disk); the folder's name alone, other paths and a removed folder are not.
TEST(TempDirectory, KnowsItsFilesWhileItLives) {
    auto dir = platform::TempDirectory::Create("Live");
    ASSERT_TRUE(dir);
    const std::string folder = dir->path();
    // The folder's path ends in a slash, so a file name is appended directly.
    EXPECT_TRUE(platform::IsInLiveTempDirectory(folder + "a.wav"));
    EXPECT_FALSE(platform::IsInLiveTempDirectory(folder));
    // A sibling folder whose name differs only in its last character is not counted as inside.
    EXPECT_FALSE(platform::IsInLiveTempDirectory(folder.substr(0, folder.size() - 1) + "x/a.wav"));
    platform::TempDirectory moved = std::move(*dir);
    // The move keeps the registration, and Remove ends it.
    EXPECT_TRUE(platform::IsInLiveTempDirectory(folder + "a.wav"));
    moved.Remove();
    EXPECT_FALSE(platform::IsInLiveTempDirectory(folder + "a.wav"));
}

// What a library asks for leaves the host's own signal handling alone: a handled and an ignored
// signal stay so, and only a signal at its default action gets the removal.
TEST(TempDirectory, RemovalOnDefaultSignalsKeepsTheHostsHandlers) {
    // Every signal the call may touch is given back as it was.
    struct sigaction saved[4] = {};
    // All four signals the call may touch are saved and restored at the end, so other tests see
    // the handlers they had.
    const int signals[4] = {SIGTERM, SIGHUP, SIGINT, SIGPIPE};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(sigaction(signals[i], nullptr, &saved[i]), 0);
    struct sigaction own {};
    own.sa_handler = [](int) {};
    sigemptyset(&own.sa_mask);
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &own, nullptr), 0);
    ASSERT_EQ(sigaction(SIGHUP, &ignored, nullptr), 0);
    ASSERT_EQ(sigaction(SIGINT, &standard, nullptr), 0);

    platform::RemoveTempDirectoriesOnDefaultSignals();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, own.sa_handler);
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
    // Only SIGINT, left at its default action, gets a new handler.
    EXPECT_NE(now.sa_handler, SIG_DFL);
    EXPECT_NE(now.sa_handler, SIG_IGN);

    for (int i = 0; i < 4; ++i) sigaction(signals[i], &saved[i], nullptr);
}
