// The preprocessor: libmcpp run in memory over an argument vector. libmcpp keeps global state, so
// runs are serialised by one process-wide lock.
#pragma once

#include <string>
#include <vector>

// Runs mcpp_lib_main over writable copies of the arguments (the first is the program name) and
// returns a copy of its output buffer ("" when it wrote nothing). Its result code and error
// buffer are not used: what it could not preprocess is simply not in the text.
std::string RunMcpp(const std::vector<std::string>& arguments);
