// Numbers at the start of a text, read as the C library's strtoll and strtod read them: leading
// blanks (space, tab, line breaks, vertical tab, form feed), a sign, then the longest number that
// follows; anything after it is ignored, and a text without one reads 0. Unlike the C library,
// the reading does not depend on the process's locale (a '.' is always the decimal point).
//
//   LeadingInteger(" -7x", INT32_MIN, INT32_MAX) == -7      LeadingReal("2.5~9") == 2.5
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The decimal integer, held within [least, most] (a longer run of digits stops at the bound).
int64_t LeadingInteger(std::string_view text, int64_t least, int64_t most);

// The real number (digits with an optional point and exponent, a hexadecimal one, "inf", "nan");
// a value too large for a double reads as HUGE_VAL with its sign, one too small as about 0.
// With `used`, the number of characters read (0 when there was no number).
double LeadingReal(std::string_view text, size_t* used = nullptr);

// An integer as a settings file writes it, all of the text: blanks, then a decimal number with an
// optional sign, or "0x" (or "0X") and hexadecimal digits, then blanks. Nothing else: no other
// character, no empty text, no value past 64 signed bits.
//
//   WrittenInteger(" 0x3E80 ") == 16000    WrittenInteger("16000abc") == nullopt
std::optional<int64_t> WrittenInteger(std::string_view text);
