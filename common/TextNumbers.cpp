#include "TextNumbers.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips the leading blanks and a sign; true for a minus.
bool TakeSign(std::string_view& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    text.remove_prefix(i);
    return negative;
}

}  // namespace

int64_t LeadingInteger(std::string_view text, int64_t least, int64_t most) {
    const bool negative = TakeSign(text);
    // Past the bound on the number's side the digits no longer matter.
    const uint64_t limit = negative ? (least < 0 ? uint64_t(0) - static_cast<uint64_t>(least) : 0)
                                    : (most > 0 ? static_cast<uint64_t>(most) : 0);
    uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        if (magnitude > (UINT64_MAX - 9) / 10) return negative ? least : most;  // past any bound
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > limit) return negative ? least : most;
    }
    const int64_t value =
        negative ? (magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1) : static_cast<int64_t>(magnitude);
    return value < least ? least : value > most ? most : value;
}

double LeadingReal(std::string_view text, size_t* used) {
    // The C locale, so that a locale the program set (Qt sets the user's) never turns the point
    // into a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(text);  // strtod wants the end marked
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale);
    if (used) *used = static_cast<size_t>(end - copy.c_str());
    return value;
}

std::optional<int64_t> WrittenInteger(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\r\n\v\f") + 1 - first);
    int base = 10;
    bool signTaken = false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text[0] == '+') {
        signTaken = true;
        text.remove_prefix(1);
    }
    // from_chars takes a '-' of its own: not after a '+' nor among hexadecimal digits.
    if (text.empty() || text[0] == '+' || (text[0] == '-' && (signTaken || base == 16))) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
