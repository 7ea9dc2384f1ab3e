// What a fuzz target's reader answered, for tests/fuzz/run-all.sh: with FUZZ_REPORT set in the
// environment, every refusal (the reader's own message) and every path a target names goes to
// standard error as "fuzz-report: <text>". run-all.sh runs each seed of a corpus once that way and
// checks that every line of the folder's "reaches.txt" turns up, so the corpus keeps reaching the
// reader's error paths. Without FUZZ_REPORT nothing is written.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_report {

inline bool Enabled() {
    static const bool enabled = std::getenv("FUZZ_REPORT") != nullptr;
    return enabled;
}

inline void Report(const std::string& text) {
    if (Enabled()) std::fprintf(stderr, "fuzz-report: %s\n", text.c_str());
}

}  // namespace fuzz_report
