// The preprocessor reads a physical line into a fixed buffer and overruns it on a line of about
// 64 KB (a line of 65535 bytes already corrupts its memory). A text goes to it only when neither
// the text nor any file it names in an "#include" holds a line that long; the finding names the
// file and the line for the host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest line (line end not counted) handed to the preprocessor.
inline constexpr size_t kLongestPreprocessedLine = 65000;

// The first line longer than kLongestPreprocessedLine: 1-based, 0 when there is none.
struct S_LongLine {
    int line = 0;
    size_t length = 0;
};
S_LongLine FindLongLine(std::string_view text);

// The refusal for a text whose own lines or whose included files' lines are too long: the text
// first, then every file an "#include" names ("name" looked up in the text's folder and the
// include folders, <name> in the include folders and the system folders; every candidate that
// exists is read, whichever the preprocessor would take), and so on through their includes. A
// named include that is there but is neither a regular file nor a folder (a device, a pipe) is
// refused as well. A name made by a macro is not followed. "" when nothing is too long.
std::string LongLineRefusal(std::string_view text, const std::string& textFolder,
                            const std::vector<std::string>& includeFolders);
