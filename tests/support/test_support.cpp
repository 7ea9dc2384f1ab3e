#include "test_support.h"

#include "platform/PipedProcess.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sctest-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string BinDir() { return TEST_BIN_DIR; }
std::string HelperProgram(const std::string& name) { return std::string(TEST_BUILD_DIR) + "/tests/helpers/" + name; }
std::string SourceDir() { return TEST_SOURCE_DIR; }
std::string DataDir() { return TEST_DATA_DIR; }

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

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

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir, const std::vector<std::string>& extraEnv) {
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
    result.output = child.ReadAll();
    result.exitCode = child.Wait().CombinedCode();
    return result;
}

bool HaveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string DefinedDynamicSymbols(const std::string& sharedObject) {
    const RunResult run = RunProgram("nm", {"-D", "--defined-only", sharedObject});
    if (run.exitCode != 0) return run.output;
    std::string names;
    size_t start = 0;
    for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = run.output.substr(start, end - start);
        // A local symbol (lower-case type other than 'u') is in the table but not exported.
        const size_t type = line.rfind(' ', line.rfind(' ') - 1) + 1;
        if (line.size() > type && std::islower(static_cast<unsigned char>(line[type])) && line[type] != 'u') continue;
        names += line.substr(line.rfind(' ') + 1) + " ";
    }
    return names;
}

}  // namespace testing_support
