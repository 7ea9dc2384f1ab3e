// The text a host sees as a file's preprocessed text: the preprocessor's output without its
// "#line" lines, with every "#define" and "#include" directive given back as the source writes
// it (continuation lines included).
//
// This preprocessor never writes "#define" lines, so the definitions it processed are learnt from a
// second run over the source with a marker line before every "#define" directive: a marker that
// comes out again stood in a part the preprocessor read (not in a skipped conditional block, not in
// a comment). Its "-K" annotations would say the same, but that mode crashes the library on a text
// that ends inside a macro call. A last marker after the source's last line tells whether the
// preprocessor read the text to its end: after an error it reports, it may have stopped early.
#pragma once

#include <string>
#include <vector>

// Source lines (1-based) of one "#define" directive, continuation lines included.
struct S_DefineRange {
    int first;
    int last;
};

// The source with the marker lines in, and the directives they stand before (marker i before
// defines[i]), then the end marker.
struct S_MarkedSource {
    std::string text;
    std::vector<S_DefineRange> defines;
};
S_MarkedSource MarkDefines(const std::string& source);

struct S_ProcessedDefines {
    // The directives whose markers the preprocessor's output of the marked source still holds.
    std::vector<S_DefineRange> defines;
    // Whether the output holds the end marker: the preprocessor read the source to its end.
    bool readToTheEnd = false;
};
S_ProcessedDefines ProcessedDefines(const S_MarkedSource& marked, const std::string& output);

// The line filter over the preprocessor's output (comments kept) and the source it was made from.
std::string FilterPreprocessedText(const std::string& source, const std::string& preprocessed,
                                   const std::vector<S_DefineRange>& defines);
