/*
 * Formats printf-style text into std::string and implements C_CUString's trimming, formatting,
 * case, substring, concatenation and resource-loading members. Format and FormatV both go through
 * StringFormatV, which measures and builds the text in up to two passes. LoadString reads a
 * resource of g_CULibModule and falls back to the library's own string table.
 */
#include "CUString.h"

#include "CUDllFile.h"
#include "LibraryStrings.h"
#include "platform/StringResources.h"

#include <cstdio>
#include <cstring>
#include <vector>

// A null format gives "" rather than reaching vsnprintf.
std::string StringFormatV(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    // vsnprintf consumes a va_list, so the first pass works on a copy and the original args stay
    // usable for the second pass.
    va_copy(copy, args);
    char small[512];
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0) return {};
    // Text that fits the 512-byte stack buffer is returned at once. A 600-character result has
    // needed = 600, so it takes the second pass with a 601-byte heap buffer, the extra byte
    // holding the terminator.
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));
    std::vector<char> buf(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(needed));
}

std::string StringFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = StringFormatV(format, args);
    va_end(args);
    return s;
}

void C_CUString::TrimLeftChars(const char* set) {
    // A null set acts as "", which strips nothing from a non-empty text.
    size_t pos = find_first_not_of(set ? set : "");
    if (pos == npos) clear();
    else erase(0, pos);
}

void C_CUString::TrimRightChars(const char* set) {
    size_t pos = find_last_not_of(set ? set : "");
    if (pos == npos) clear();
    else erase(pos + 1);
}

C_CUString& C_CUString::FormatV(const char* format, va_list args) {
    // Replaces the whole text with the formatted result; a failed format leaves "".
    std::string::operator=(StringFormatV(format, args));
    return *this;
}

C_CUString& C_CUString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

void C_CUString::MakeUpper() {
    for (char& c : *this) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

C_CUString C_CUString::Left(int n) const {
    if (n <= 0) return C_CUString();
    // n is positive here, so casting it to size_t cannot wrap.
    if (static_cast<size_t>(n) >= size()) return *this;
    return C_CUString(substr(0, static_cast<size_t>(n)));
}

C_CUString C_CUString::MidToEnd(size_t position) const {
    if (position >= size()) return C_CUString();
    return C_CUString(substr(position));
}

C_CUString C_CUString::Mid(size_t position, size_t count) const {
    if (position >= size()) return C_CUString();
    return C_CUString(substr(position, count));
}

C_CUString C_CUString::Concat(const C_CUString& left, const C_CUString& right) {
    C_CUString r(left);
    r.append(right);
    return r;
}

C_CUString C_CUString::ConcatText(const C_CUString& left, const char* text) {
    C_CUString r(left);
    if (text) r.append(text);
    return r;
}

int C_CUString::LoadString(unsigned int id) {
    // Returns before assigning, so without a module the old text stays.
    if (!g_CULibModule) return 0;
    std::string text;
    // When the platform lookup fails, the library's built-in table answers the same id; an id
    // known to neither gives "".
    if (!platform::LoadStringResource(g_CULibModule, id, text)) {
        const char* library = LibraryStringText(id);
        text = library ? library : "";
    }
    std::string::assign(text);
    return text.empty() ? 0 : 1;
}
