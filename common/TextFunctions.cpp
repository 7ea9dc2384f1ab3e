/*
 * Parses numbers and splits field lists for the INI readers, and flattens messages for one-line
 * output. Decimal, hexadecimal and binary parsing all feed one accumulator that wraps in 32 bits
 * and can keep a saturating 64-bit copy; ParseNumber and ParseWideNumber try the notations in that
 * order and stop at the first that takes the whole text. GetListField scans its text afresh on
 * each call, while S_FieldTokenizer keeps a padded copy and a cursor so ascending requests
 * continue where the last one stopped. MessageAsOneLine joins lines, then hands the result to
 * EscapeControlCharacters.
 */
#include "TextFunctions.h"

#include "CUStringList.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Case-insensitive equality of two texts. Texts are UTF-8 here: ASCII letters fold, the
// bytes of other characters compare as they are.
bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// Accepts hexadecimal digits of either case and refuses any whose value reaches the base, so '2'
// is refused in base 2 and 'a' in base 10.
int DigitValue(char c, int base) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return -1;
    return v < base ? v : -1;
}

// Accumulates the digits of [first, last) in the base into value, stopping at the first
// character that is not a digit of the base; true when every character was one. The sum is
// kept unsigned so that long numbers wrap without overflow; with wide, the same sum is also kept
// in 64 bits, held at UINT64_MAX instead of wrapping.
bool Accumulate(const char* first, const char* last, int base, int& value, uint64_t* wide = nullptr) {
    uint32_t acc = 0;
    uint64_t held = 0;
    bool whole = true;
    for (const char* p = first; p < last; ++p) {
        int digit = DigitValue(*p, base);
        if (digit < 0) {
            whole = false;
            break;
        }
        // Unsigned multiplication wraps modulo 2^32: "4294967297" leaves acc 1 while held keeps
        // 4294967297.
        acc = acc * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        const uint64_t b = static_cast<uint64_t>(base);
        const uint64_t d = static_cast<uint64_t>(digit);
        // held is pinned at UINT64_MAX when held * b + d would pass it; dividing first keeps the
        // test itself from overflowing.
        held = held > (UINT64_MAX - d) / b ? UINT64_MAX : held * b + d;
    }
    // Runs for refused texts too, which is why a failed attempt leaves its partial value behind.
    value = static_cast<int>(acc);
    if (wide) *wide = held;
    return whole;
}

bool DecimalNumber(const char* text, int& value, uint64_t* wide) {
    // An empty or null text is refused before value is touched, so only texts with a character
    // reach the accumulator.
    if (!text || !*text) return false;
    return Accumulate(text, text + std::strlen(text), 10, value, wide);
}

bool HexNumber(const char* text, int& value, uint64_t* wide) {
    if (!text || !*text) return false;
    const char* first = text;
    const char* last = text + std::strlen(text);
    // The prefix is tested first and wins: "0x1h" takes the prefix, then refuses 'h' as a digit
    // and leaves 1; a lone "h" leaves an empty range that gives 0 and succeeds.
    if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) first += 2;
    else if (last[-1] == 'h' || last[-1] == 'H') --last;
    else return false;
    return Accumulate(first, last, 16, value, wide);
}

bool BinaryNumber(const char* text, int& value, uint64_t* wide) {
    if (!text || !*text) return false;
    const char* last = text + std::strlen(text);
    // A text not ending in b or B is refused before value is touched.
    if (last[-1] != 'b' && last[-1] != 'B') return false;
    return Accumulate(text, last - 1, 2, value, wide);
}

// strchr on this array also matches byte 0 at its terminator, so each caller rules out 0 before
// asking.
const char kFieldSeparators[] = ",;";

}  // namespace

int FindStringInList(const char* text, I_CUStringList* list) {
    // Null entries of the list are skipped; the count is read once before the loop.
    if (!list) return -1;
    if (!text) text = "";
    for (int i = 0, n = list->GetCount(); i < n; ++i) {
        const char* entry = list->GetAt(i);
        if (entry && EqualNoCase(entry, text)) return i;
    }
    return -1;
}

bool IsStringInList(const char* text, I_CUStringList* list) { return FindStringInList(text, list) >= 0; }

bool ParseDecimalNumber(const char* text, int& value) { return DecimalNumber(text, value, nullptr); }

bool ParseHexNumber(const char* text, int& value) { return HexNumber(text, value, nullptr); }

bool ParseBinaryNumber(const char* text, int& value) { return BinaryNumber(text, value, nullptr); }

bool ParseNumber(const char* text, int& value) {
    // Order matters where notations overlap: "0x1b" is taken as hexadecimal 27 before binary is
    // tried, and "101b" falls through decimal and hexadecimal to give 5.
    return ParseDecimalNumber(text, value) || ParseHexNumber(text, value) || ParseBinaryNumber(text, value);
}

bool ParseWideNumber(const char* text, uint64_t& value) {
    int low = 0;
    uint64_t wide = 0;
    // Short-circuiting leaves wide from the attempt that succeeded; the 32-bit result in low is
    // discarded.
    const bool whole = DecimalNumber(text, low, &wide) || HexNumber(text, low, &wide) || BinaryNumber(text, low, &wide);
    if (whole) value = wide;
    return whole;
}

C_CUString GetListField(const char* text, int n) {
    if (!text) return C_CUString();
    C_CUString field;
    if (n <= 0) {
        field.Assign(text);
    } else {
        int current = 1;
        const char* start = text;
        // Example: "a; b ,c" with n 2: the ';' at offset 1 closes field 1 and moves start to
        // offset 2, then the ',' at offset 5 closes " b ", which trimming turns into "b".
        for (const char* p = text;; ++p) {
            if (*p == 0 || std::strchr(kFieldSeparators, *p)) {
                if (current == n) {
                    field.assign(start, static_cast<size_t>(p - start));
                    break;
                }
                // Reaching the terminator before field n means the text has fewer fields; "" comes
                // back untrimmed.
                if (*p == 0) return C_CUString();
                ++current;
                start = p + 1;
            }
        }
    }
    field.TrimLeft();
    field.TrimRight();
    return field;
}

void S_FieldTokenizer::SetText(const char* newText) {
    text.assign(newText ? newText : "");
    // whole keeps the text for n of 0 or less; Restart rebuilds work from text and puts the cursor
    // at field 1.
    whole = text;
    Restart();
}

void S_FieldTokenizer::Restart() {
    // A blank before every separator and one at the end make every field a non-empty token,
    // also an empty field and the one after a trailing separator.
    work.clear();
    work.reserve(text.size() * 2 + 1);
    for (char c : text) {
        // c != 0 keeps an embedded zero byte from matching strchr's terminator and gaining a
        // blank.
        if (c != 0 && std::strchr(kFieldSeparators, c)) work.push_back(' ');
        work.push_back(c);
    }
    work.push_back(' ');
    nextField = 1;
    position = 0;
}

C_CUString S_FieldTokenizer::GetField(int n) {
    C_CUString field;
    if (text.empty()) return field;
    if (n <= 0) {
        field.assign(whole);
    } else {
        // Asking for an earlier field rebuilds work and rescans from field 1, so only ascending
        // requests read the text once.
        if (n < nextField) Restart();
        // Skip the fields before n; each ends at the next separator (or the end of the work text).
        while (nextField < n && position < work.size()) {
            size_t end = work.find_first_of(kFieldSeparators, position);
            position = end == std::string::npos ? work.size() : end + 1;
            ++nextField;
        }
        // Example: "a," becomes "a , " (4 bytes); field 2 starts at offset 3, still inside work
        // thanks to the trailing blank, and trims to ""; field 3 finds position at 4 and gives "".
        if (nextField < n || position >= work.size()) return field;
        size_t end = work.find_first_of(kFieldSeparators, position);
        if (end == std::string::npos) end = work.size();
        field.assign(work, position, end - position);
        // A field that ends the work text leaves position at its size, so every later field is
        // beyond the end.
        position = end == work.size() ? end : end + 1;
        ++nextField;
    }
    field.TrimLeftChars(" \t");
    field.TrimRightChars(" \t");
    return field;
}

void SplitToStringList(const char* text, C_CUStringList* list) {
    if (!text || !list) return;
    list->RemoveAll();
    // One tokenizer asked for rising n reads the text once.
    S_FieldTokenizer tokenizer(text);
    for (int n = 1;; ++n) {
        C_CUString field = tokenizer.GetField(n);
        if (field.empty()) break;
        list->Add(field.c_str());
    }
}

std::string MessageAsOneLine(const std::string& text) {
    // Example: "a \r\n  b" splits into "a ", "" and "  b"; the empty piece between \r and \n is
    // dropped as blank and the rest trim and join to "a b".
    if (text.find_first_of("\r\n") == std::string::npos) return EscapeControlCharacters(text);
    std::string joined;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", at);
        // With no further line end, npos is passed as the length, which takes the rest of the
        // text.
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            if (!joined.empty()) joined += ' ';
            // first was found, so find_last_not_of finds a position too and the length is at least
            // 1.
            joined += line.substr(first, line.find_last_not_of(" \t") - first + 1);
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return EscapeControlCharacters(joined);
}

size_t Utf8PieceLength(const std::string& text, size_t at, size_t max) {
    // An offset at or past the end leaves nothing, giving 0.
    const size_t left = at < text.size() ? text.size() - at : 0;
    if (left <= max) return left;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
    // Example: "abé!" (é as C3 A9) from 0 with max 3: byte 3 is A9, a continuation, so n backs off
    // to 2 and the piece "ab" ends before C3.
    return n > 0 ? n : max;
}

std::string EscapeControlCharacters(const std::string& text, const char* keep) {
    std::string out;
    for (unsigned char c : text) {
        const bool control = c < 0x20 || c == 0x7F;
        // c == 0 is needed because strchr would find a zero byte at keep's terminator and count it
        // as kept; bytes from 0x80 up are not control bytes here, so UTF-8 passes through.
        if (control && (c == 0 || std::strchr(keep, c) == nullptr)) {
            // Line ends read as they are written in C; other control bytes by their code.
            if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else {
                char hex[8];
                // Two upper-case hex digits, so a tab prints as \x09; the eight-byte buffer holds
                // those four characters and the terminator.
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
