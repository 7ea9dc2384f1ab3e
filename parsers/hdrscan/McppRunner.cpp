#include "McppRunner.h"

// The library is C and its header says nothing of C++ linkage.
extern "C" {
#include <mcpp_lib.h>
}

#include <mutex>

std::string RunMcpp(const std::vector<std::string>& arguments) {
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
    mcpp_lib_main(static_cast<int>(arguments.size()), argv.data());
    const char* out = mcpp_get_mem_buffer(OUT);
    return out ? std::string(out) : std::string();
}
