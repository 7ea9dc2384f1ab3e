// The text a host sees as a file's preprocessed text: the preprocessor's output (comments kept)
// without its "#line" lines, with every "#define" and "#include" directive the preprocessor acted
// on given back once, in its place, as the source writes it: continuation lines and a trailing
// comment that runs on over later lines included.
//
// The preprocessor writes no "#define" lines, writes an "#include" as the path it found, and
// writes a directive's trailing comment as lines of its own, so its output cannot say by itself
// which source lines a directive took. The source it reads is therefore marked: a marker line
// before and one after each "#define" and "#include" directive's whole extent (as the C rules of
// comments and continued lines give it). A pair that comes out again stood in a part the
// preprocessor read (not in a skipped conditional block, not inside a comment), and everything
// the preprocessor wrote between the two is its rendering of that one directive, which the
// source's own text replaces. "#line" lines after every insertion keep the preprocessor's line
// numbers (its messages, "__LINE__") those of the source. A last marker after the source's last
// line tells whether the preprocessor read the text to its end: after an error it may stop early.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One "#define" or "#include" directive of the source: its bytes [begin, end) from the start of
// its first line to its line end included, and its physical lines (1-based).
struct S_DirectiveExtent {
    size_t begin;
    size_t end;
    int firstLine;
    int lastLine;
};

// The source with the marker lines in, and the directives the markers stand around (marker pair
// i around directives[i]).
struct S_MarkedSource {
    std::string text;
    std::vector<S_DirectiveExtent> directives;
};
S_MarkedSource MarkDirectives(const std::string& source);

struct S_FilteredText {
    // The text a host reads; directives keep the source's line ends, the rest the output's.
    std::string text;
    // Whether the output holds the end marker: the preprocessor read the source to its end.
    bool readToTheEnd = false;
};
// The line filter over the preprocessor's output of marked.text (comments kept).
S_FilteredText FilterPreprocessedText(const std::string& source, const S_MarkedSource& marked,
                                      const std::string& preprocessed);
