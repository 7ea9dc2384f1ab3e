// The text a host sees as a file's preprocessed text: the preprocessor's output without its
// "#line" lines, with every "#define" and "#include" directive given back as the source writes
// it (continuation lines included).
//
// This preprocessor never writes "#define" lines, so the definitions come from a second run with
// its "-K" annotations ("/*mNAME l1:c1-l2:c2*/" for each definition it processed, placed after a
// "#line" of the file that holds it) and go back in at their place in source order.
#pragma once

#include <string>
#include <vector>

// Source lines (1-based) of one "#define" directive the preprocessor processed.
struct S_DefineRange {
    int first;
    int last;
};

// The definitions of the main file (whose "#line" lines name mainPath) in an annotated output;
// those of included files and predefined macros are left out.
std::vector<S_DefineRange> ProcessedDefines(const std::string& annotated, const std::string& mainPath);

// The line filter over the preprocessor's output (comments kept) and the source it was made from.
std::string FilterPreprocessedText(const std::string& source, const std::string& preprocessed,
                                   const std::vector<S_DefineRange>& defines);
