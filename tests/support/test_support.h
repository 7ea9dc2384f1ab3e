// Helpers every test program may use: scratch folders that clean up after themselves,
// the locations of the built programs and of the shared test data, and running a program.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Full path of a name inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The folder where the deliverables are built (build/bin).
std::string BinDir();
// A helper program built for the tests (build-test/tests/helpers/NAME), such as "piped_child".
std::string HelperProgram(const std::string& name);
// The root of the source tree.
std::string SourceDir();
// The shared data folder the project was seeded from (use tests/data/ copies at run time).
std::string DataDir();

// Whole file as bytes; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

struct RunResult {
    int exitCode = -1;   // exit status, or 128 + signal
    std::string output;  // standard output and standard error together
};
// Runs a program with arguments (no shell), optionally in a working folder, and collects its output.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir = {},
                     const std::vector<std::string>& extraEnv = {});

// True when a program is found on PATH (for tests that compare against outside tools like sox).
bool HaveProgram(const std::string& name);

// The global names `nm -D --defined-only` lists for a shared object, each followed by a blank
// ("CreateParser "); the nm output itself when nm fails.
std::string DefinedDynamicSymbols(const std::string& sharedObject);

// A folder's test files share one program, and ctest runs it once per file. A test environment a
// header brings along (an application object, say) belongs to the files that include it: the header
// counts each includer in (TESTING_SUPPORT_COUNT_FILE_IN(files), outside its include guard, so that
// every file of a batch counts) and its SetUp does its work only when AnyRuns().
class TestFiles {
public:
    bool Add(const char* sourceFile);
    // True when a case written in one of the files is selected to run (gtest has applied its filter
    // before any environment is set up).
    bool AnyRuns() const;

private:
    std::set<std::string> names_;
};

}  // namespace testing_support

namespace wav_test {

// The bytes as the file `name` in the scratch folder; its path.
inline std::string Write(const testing_support::TempDir& dir, const std::string& name,
                         const std::vector<unsigned char>& bytes) {
    const std::string path = dir.file(name);
    testing_support::WriteFileBytes(path, bytes);
    return path;
}

}  // namespace wav_test

// The name of the test file being compiled. A batch of test files (add_test_batches in
// cmake/Helpers.cmake) is one translation unit: it defines the name before each file it includes.
#ifndef TESTING_SUPPORT_TEST_FILE
#define TESTING_SUPPORT_TEST_FILE __BASE_FILE__
#endif

#define TESTING_SUPPORT_CAT_(a, b) a##b
#define TESTING_SUPPORT_CAT(a, b) TESTING_SUPPORT_CAT_(a, b)
// Counts the test file being compiled in the TestFiles `files`; at namespace scope.
#define TESTING_SUPPORT_COUNT_FILE_IN(files)                                                          \
    namespace {                                                                                       \
    const bool TESTING_SUPPORT_CAT(kCountedIn, __COUNTER__) = (files).Add(TESTING_SUPPORT_TEST_FILE); \
    }
