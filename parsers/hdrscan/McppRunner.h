// The preprocessor: libmcpp run in memory over an argument vector. libmcpp keeps global state, so
// runs are serialised by one process-wide lock.
#pragma once

#include <string>
#include <vector>

struct S_McppRun {
    // The output buffer ("" when it wrote nothing); the part before an error when it failed.
    std::string output;
    // The first error the preprocessor reported (its own words, leading blanks removed); "" when
    // the run succeeded. Warnings are not errors.
    std::string error;
};

// Runs mcpp_lib_main over writable copies of the arguments (the first is the program name).
S_McppRun RunMcpp(const std::vector<std::string>& arguments);

// The first "error:" or "fatal error:" line of the preprocessor's error stream, trimmed; "" when
// there is none.
std::string FirstMcppError(const std::string& errorStream);
