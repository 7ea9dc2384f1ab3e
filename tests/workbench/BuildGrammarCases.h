// The build tool's line grammar as one table: each line as the tool prints it (a script for the
// scripted tool) and what the runner must make of it. Read by the pure classifier's test and by
// the build runner's end-to-end test.
#pragma once

#include <string>
#include <vector>

struct GrammarCase {
    const char* name;
    std::vector<std::string> script;  // scripted-tool steps that print the line
    std::string line;                 // the line as the runner reads it (without its line end)
    bool toOutput;
    bool toDebug;
    int level;          // of the row(s); 0 when nothing is shown
    std::string text;   // the row's text
    int progressSent;   // UWM_BUILD_PROGRESS sent for the line, -1 none
    int progressAtEnd;  // sent when the output ends, -1 none
    int warnings;
    int errors;
};

inline const std::vector<GrammarCase>& GrammarCases() {
    static const std::vector<GrammarCase> cases = {
        {"ProgressPairAndAWord",
         {"out Information: (3/10) Compiling"},
         "Information: (3/10) Compiling",
         false,
         true,
         64,
         "(3/10) Compiling",
         29,
         30,
         0,
         0},
        {"ProgressNotAboveTwo",
         {"out Information: (1/100)"},
         "Information: (1/100)",
         false,
         true,
         64,
         "(1/100)",
         -1,
         2,
         0,
         0},
        {"SlashBeforeParenthesis",
         {"out Information: a/b (c)"},
         "Information: a/b (c)",
         true,
         false,
         64,
         "a/b (c)",
         -1,
         -1,
         0,
         0},
        {"ZeroTotal",
         {"out Information: (5/0) zero"},
         "Information: (5/0) zero",
         false,
         true,
         64,
         "(5/0) zero",
         -1,
         -1,
         0,
         0},
        {"LargeNumbers",
         {"out Information: (50000000/60000000) big"},
         "Information: (50000000/60000000) big",
         false,
         true,
         64,
         "(50000000/60000000) big",
         82,
         83,
         0,
         0},
        {"EmptyWarning", {"out Warning:   "}, "Warning:   ", false, false, 0, "", -1, -1, 0, 0},
        {"ErrorAndWarning",
         {"out tool Error: x Warning: y"},
         "tool Error: x Warning: y",
         true,
         true,
         48,
         "y",
         -1,
         -1,
         1,
         0},
        {"LowerCaseMarker", {"out warning: quiet"}, "warning: quiet", true, false, 64, "warning: quiet", -1, -1, 0, 0},
        {"DebugLine", {"out Debug: detail"}, "Debug: detail", false, true, 64, "detail", -1, -1, 0, 0},
        {"StandardError",
         {"err Error: from the error stream"},
         "Error: from the error stream",
         true,
         true,
         16,
         "from the error stream",
         -1,
         -1,
         0,
         1},
        {"LongLine",
         {"out Information: " + std::string(3000, 'x')},
         "Information: " + std::string(3000, 'x'),
         true,
         false,
         64,
         std::string(3000, 'x'),
         -1,
         -1,
         0,
         0},
        {"Utf8SplitAcrossReads",
         {"raw 49 6e 66 6f 72 6d 61 74 69 6f 6e 3a 20 63 61 66 c3", "sleep 60", "raw a9 0d 0a"},
         "Information: caf\xC3\xA9",
         true,
         false,
         64,
         "caf\xC3\xA9",
         -1,
         -1,
         0,
         0},
        {"LastLineWithoutLineEnd", {"nonl Warning: tail"}, "Warning: tail", true, true, 48, "tail", -1, -1, 1, 0},
    };
    return cases;
}
