#include "McppRunner.h"

// The library is C and its header says nothing of C++ linkage.
extern "C" {
#include <mcpp_lib.h>
}

#include <mutex>

std::string FirstMcppError(const std::string& errorStream) {
    size_t start = 0;
    while (start < errorStream.size()) {
        size_t end = errorStream.find('\n', start);
        if (end == std::string::npos) end = errorStream.size();
        const std::string line = errorStream.substr(start, end - start);
        if (line.find(": error: ") != std::string::npos || line.find(": fatal error: ") != std::string::npos) {
            const size_t first = line.find_first_not_of(" \t");
            const size_t last = line.find_last_not_of(" \t\r");
            return line.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    return {};
}

S_McppRun RunMcpp(const std::vector<std::string>& arguments) {
    static std::mutex lock;
    std::vector<std::vector<char>> copies;
    std::vector<char*> argv;
    copies.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        copies.emplace_back(argument.begin(), argument.end());
        copies.back().push_back('\0');
        argv.push_back(copies.back().data());
    }
    argv.push_back(nullptr);
    const std::lock_guard<std::mutex> hold(lock);
    mcpp_use_mem_buffers(1);
    const int status = mcpp_lib_main(static_cast<int>(arguments.size()), argv.data());
    S_McppRun run;
    if (const char* out = mcpp_get_mem_buffer(OUT)) run.output = out;
    if (status != 0) {
        const char* err = mcpp_get_mem_buffer(ERR);
        run.error = FirstMcppError(err ? err : "");
        if (run.error.empty()) run.error = "the preprocessor failed (status " + std::to_string(status) + ")";
    }
    return run;
}
