/*
 * Implements the shared test helpers declared in test_support.h. TempDir makes a uniquely named
 * scratch folder under the temporary directory and removes it with its contents when it goes.
 * Files are read and written whole, in binary mode. RunProgram starts a child through
 * platform::PipedProcess and captures its output and exit code, and DefinedDynamicSymbols builds
 * on it to run nm. TestFiles records the base names of test source files and reports whether
 * gtest's current selection runs any case written in them.
 */
#include "test_support.h"

#include "platform/PipedProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

// mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy of
// the template. On failure it throws, so a TempDir never exists without its folder.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sctest-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string BinDir() { return TEST_BIN_DIR; }
std::string HelperProgram(const std::string& name) { return std::string(TEST_BUILD_DIR) + "/tests/helpers/" + name; }
std::string SourceDir() { return TEST_SOURCE_DIR; }
std::string DataDir() { return TEST_DATA_DIR; }

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    // In one piece: the long sound files some checks read back took seconds a byte at a time
    // under the sanitizers.
    const std::string text = ReadFileText(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A path that cannot be opened writes nothing and reports nothing; the caller only notices when it
// reads the file back.
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing or unreadable file yields an empty string.
std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                     const std::vector<std::string>& extraEnv) {
    RunResult result;
    platform::PipedProcessOptions options;
    options.workingFolder = workDir;
    options.extraEnv = extraEnv;
    // The child stays in the test's process group, so an interrupted test run ends it too.
    options.ownProcessGroup = false;
    platform::PipedProcess child;
    std::string error;
    if (!child.Start(program, args, options, &error)) {
        // As a shell reports a program it cannot run.
        result.exitCode = 127;
        result.output = error + "\n";
        return result;
    }
    // The output is read to its end before Wait, so a child that writes more than the pipe holds
    // is not left blocked while the test waits on it.
    result.output = child.ReadAll();
    result.exitCode = child.Wait().CombinedCode();
    return result;
}

bool HaveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    // Empty PATH entries are skipped, not taken as the current folder.
    while (std::getline(ss, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string DefinedDynamicSymbols(const std::string& sharedObject) {
    // When nm fails, its own message is returned in place of the names, so a mismatch shows why.
    const RunResult run = RunProgram("nm", {"-D", "--defined-only", sharedObject});
    if (run.exitCode != 0) return run.output;
    std::string names;
    size_t start = 0;
    for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = run.output.substr(start, end - start);
        // A local symbol in the dynamic table (kept there because a linked library defines the same
        // name) is no export: nothing can bind to it.
        const size_t type = line.find(' ') + 1;
        if (type < line.size() && std::islower(static_cast<unsigned char>(line[type])) &&
            std::string_view("uvw").find(line[type]) == std::string_view::npos)
            continue;
        // "Foo " is appended, so the result is a space-separated list with a trailing space.
        names += line.substr(line.rfind(' ') + 1) + " ";
    }
    return names;
}

// Stores base names, so two paths with the same file name count once. The result is always true.
bool TestFiles::Add(const char* sourceFile) {
    names_.insert(std::filesystem::path(sourceFile).filename().string());
    return true;
}

bool TestFiles::AnyRuns() const {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            // should_run reflects the filter set before the run, and file names are matched by
            // base name, as folder_main matches them.
            if (info.should_run() && names_.count(std::filesystem::path(info.file()).filename().string())) return true;
        }
    }
    return false;
}

}  // namespace testing_support
