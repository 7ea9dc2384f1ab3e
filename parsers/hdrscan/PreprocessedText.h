// The text a host sees as a file's preprocessed text: the preprocessor's output (comments kept)
// without its "#line" lines, with every "#define", "#undef" and "#include" directive the
// preprocessor acted on given back once, in its place, as the source writes it: continuation
// lines and a trailing comment that runs on over later lines included. An "#include_next", which
// the preprocessor does not know, is kept from it (its lines go to it empty) and given back as
// written where the preprocessor read its place; the filter names those.
//
// The preprocessor writes no "#define" or "#undef" lines, writes an "#include" as the path it found, and
// writes a directive's trailing comment as lines of its own, so its output cannot say by itself
// which source lines a directive took. The source it reads is therefore marked: a marker line
// before and one after each such directive's whole extent (as the C rules of comments and
// continued lines give it). A marker is an identifier that holds a tag made for the run and found
// nowhere in the source, so no text of the source (nor a macro made of it) can spell one. A pair
// that comes out again stood in a part the preprocessor read (not in a skipped conditional block,
// not inside a comment), and everything
// the preprocessor wrote between the two is its rendering of that one directive, which the
// source's own text replaces. "#line" lines after every insertion keep the preprocessor's line
// numbers (its messages, "__LINE__") those of the source. A source's own "#line" counts only where
// the preprocessor acted on it (not in a skipped group), with the number it gave: a run of the
// source with a probe after each "#line" tells both (ProbeLineDirectives). A last marker after the
// source's last line tells whether the preprocessor read the text to its end: after an error it
// may stop early.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One marked directive of the source: its bytes [begin, end) from the start of its first line to
// its line end included, its physical lines (1-based), and whether the preprocessor reads it
// (false for an "#include_next").
struct S_DirectiveExtent {
    size_t begin;
    size_t end;
    int firstLine;
    int lastLine;
    bool followed = true;
};

// A tag for the markers of one run: "_" and 32 random hexadecimal digits, found nowhere in the source.
std::string NewMarkerTag(std::string_view source);

// The source with a probe line after each of its "#line" directives: "__hdrscan" + tag +
// "_line_K__ __LINE__" after directive K (from 0), which the preprocessor writes with the number it
// gives the line after that directive, and not at all for one in a skipped group. "" when the
// source has no "#line".
std::string ProbeLineDirectives(const std::string& source, const std::string& tag);
// What the probes of that text's preprocessed output say: element K is the number after "#line"
// directive K, 0 for one the preprocessor did not act on (the vector may end early).
std::vector<long long> ReadLineProbes(const std::string& preprocessed, const std::string& tag);

// The source with the marker lines in, and the directives the markers stand around (marker pair
// i around directives[i]). The markers are "__hdrscan" + tag + "_begin_I__", "_after_I__" and
// "_end__". `lineNumbers` are ReadLineProbes' numbers for the source's "#line" directives; without
// them no line number is restored after the first "#line".
struct S_MarkedSource {
    std::string text;
    std::vector<S_DirectiveExtent> directives;
    std::string tag;
};
S_MarkedSource MarkDirectives(const std::string& source, const std::string& tag,
                              const std::vector<long long>* lineNumbers = nullptr);

struct S_FilteredText {
    // The text a host reads; directives keep the source's line ends, the rest the output's.
    std::string text;
    // Whether the output holds the end marker: the preprocessor read the source to its end.
    bool readToTheEnd = false;
    // The first lines of the "#include_next" directives given back as written, in order.
    std::vector<int> notFollowed;
    // The first line of the first marked directive that the preprocessor read as text inside a
    // macro's arguments (its marker came out inside other text); 0 when none did.
    int swallowedLine = 0;
};
// The line filter over the preprocessor's output of marked.text (comments kept).
S_FilteredText FilterPreprocessedText(const std::string& source, const S_MarkedSource& marked,
                                      const std::string& preprocessed);
