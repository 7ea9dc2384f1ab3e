// The preprocessor reads a line into a fixed buffer and overruns it on a line of about 64 KB (a
// line of 65535 bytes already corrupts its memory). The line it reads is the logical one: lines
// ended by a backslash are joined to the next first, so a run of short continued lines, or a
// string literal continued over many lines, is one long line to it. A text goes to it only when
// neither the text nor any file it names in an "#include" holds such a line; the finding names the
// file and the line for the host. The preprocessor itself runs apart from the host's memory
// (McppRunner.h), so a line this check cannot foresee costs the text, never the host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest logical line (line end not counted, joined lines without their backslash and line
// end) handed to the preprocessor.
inline constexpr size_t kLongestPreprocessedLine = 65000;

// The first logical line longer than kLongestPreprocessedLine: its first physical line (1-based,
// 0 when there is none), its length, and how many physical lines it joins. A byte-order mark at the
// text's start is not counted.
struct S_LongLine {
    int line = 0;
    size_t length = 0;
    int lines = 1;
};
S_LongLine FindLongLine(std::string_view text);

// The refusal for a preprocessed text (the preprocessor's output) with a line longer than
// kLongestPreprocessedLine: with every source line shorter, only a macro expansion makes one, and
// the preprocessor cuts such a line where its buffer ends. Names the source line it came from.
// "" when no line is too long.
std::string LongExpansionRefusal(std::string_view preprocessed);

// The refusal for a text whose own lines or whose included files' lines are too long: the text
// first, then every file an "#include" names ("name" looked up in the text's folder and the
// include folders, <name> in the include folders and the system folders; every candidate that
// exists is read, whichever the preprocessor would take), and so on through their includes. An
// include named by a macro is followed through every object-like definition of that macro the
// walk meets (in any of the files, or among the "NAME=VALUE" definitions given), whichever the
// preprocessor would take. A named include that is there but is neither a regular file nor a
// folder (a device, a pipe) is refused as well. "" when nothing is too long.
std::string LongLineRefusal(std::string_view text, const std::string& textFolder,
                            const std::vector<std::string>& includeFolders,
                            const std::vector<std::string>& definitions = {});
