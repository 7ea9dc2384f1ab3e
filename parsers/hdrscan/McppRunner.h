// The preprocessor: libmcpp run over an argument vector in a child process of its own. libmcpp
// reads into fixed buffers that some texts overrun; in a child, whatever such a text does stays
// in the child's copy of the memory and costs only that text, never the host that loaded us. The
// child also starts from libmcpp's untouched global state, and a run that waits for ever (a file
// named by a macro that is a pipe) is stopped after kMcppSeconds. The child ends with its caller:
// a host that is killed takes the run with it.
#pragma once

#include <string>
#include <vector>

// How long one run may take before the child is stopped.
inline constexpr unsigned kMcppSeconds = 60;

struct S_McppRun {
    // The output buffer ("" when it wrote nothing); the part before an error when it failed.
    std::string output;
    // The first error the preprocessor reported (its own words, leading blanks removed), or why
    // the run stopped; "" when the run succeeded. Warnings are not errors.
    std::string error;
    // True when the run did not come to its end (it could not start, was stopped or faulted): its
    // output is gone and a second run of the same text would fare no better.
    bool stopped = false;
    // With watchSwallowed: the preprocessor's first warning that a macro's arguments took in a
    // directive-like line ("FILE:N: warning: Macro started at line M swallowed ...") and, after a
    // line end, the line of that message naming the macro ("macro \"G\" defined as: ..."); ""
    // when there was none.
    std::string swallowed;
};

// Runs mcpp_lib_main over writable copies of the arguments (the first is the program name), with
// warnings off ("-W0"), or with watchSwallowed the first class of warnings on ("-W1") and only the
// swallowed-directive warning kept. Every file the preprocessor opens is read past a leading UTF-8
// byte-order mark.
S_McppRun RunMcpp(const std::vector<std::string>& arguments, bool watchSwallowed = false);

// The first "error:" or "fatal error:" line of the preprocessor's error stream, trimmed; "" when
// there is none.
std::string FirstMcppError(const std::string& errorStream);
