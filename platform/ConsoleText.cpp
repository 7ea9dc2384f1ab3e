/*
 * Rewrites the text one byte at a time into a string first reserved at the input's size. For
 * example, byte 0x1B becomes the four characters \x1B.
 */
#include "ConsoleText.h"

namespace platform {

std::string OneLineText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Bytes are compared as unsigned, so bytes of 0x80 and above are never taken for control
        // bytes.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace platform
