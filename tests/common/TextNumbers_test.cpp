// Numbers at the start of a text, as the C library reads them, in any locale.
#include "common/TextNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(TextNumbers, LeadingIntegerReadsAsStrtollWithinItsBounds) {
    const struct {
        const char* text;
        int64_t least, most, value;
    } cases[] = {
        {"12", INT32_MIN, INT32_MAX, 12},
        {" \t\n-7x", INT32_MIN, INT32_MAX, -7},
        {"+3", INT32_MIN, INT32_MAX, 3},
        {"x1", INT32_MIN, INT32_MAX, 0},
        {"", INT32_MIN, INT32_MAX, 0},
        {"-", INT32_MIN, INT32_MAX, 0},
        {"- 5", INT32_MIN, INT32_MAX, 0},
        {"2147483647", INT32_MIN, INT32_MAX, INT32_MAX},
        {"2147483648", INT32_MIN, INT32_MAX, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MAX, INT32_MIN},
        {"-99999999999999999999999999", INT32_MIN, INT32_MAX, INT32_MIN},
        {"99999999999999999999999999", INT64_MIN, INT64_MAX, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN},
        {"-5", 0, 100, 0},
        {"500", 0, 100, 100},
        {"4294967295", -4294967295LL, 4294967295LL, 4294967295LL},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text, c.least, c.most), c.value) << c.text;
    // The text ends where the view does, not at a terminator.
    EXPECT_EQ(LeadingInteger(std::string_view("123456", 3), INT32_MIN, INT32_MAX), 123);
}

TEST(TextNumbers, LeadingRealReadsAsStrtodWithAPointInAnyLocale) {
    const struct {
        const char* text;
        double value;
        size_t used;  // characters read
    } cases[] = {
        {"2.5~9", 2.5, 3}, {" -0.25", -0.25, 6}, {"1e3x", 1000, 3}, {"1e", 1, 1},    {".5", 0.5, 2},    {"5.", 5, 2},
        {"1,5", 1, 1},     {"x", 0, 0},          {"", 0, 0},        {"0x10", 16, 4}, {"1.5.3", 1.5, 3},
    };
    for (const auto& c : cases) {
        size_t used = 99;
        EXPECT_EQ(LeadingReal(c.text), c.value) << c.text;
        EXPECT_EQ(LeadingReal(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_TRUE(std::isinf(LeadingReal("1e999")));
    EXPECT_EQ(LeadingReal(std::string_view("0.75", 3)), 0.7);
    // A locale with a decimal comma, as a desktop program may set, changes nothing.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(LeadingReal("2.5"), 2.5);
        EXPECT_EQ(LeadingReal("2,5"), 2);
    }
    std::setlocale(LC_NUMERIC, old.c_str());
}

}  // namespace

// A settings integer is the whole text: decimal or 0x hexadecimal, blanks around; anything else,
// or a value past 64 signed bits, is no integer.
TEST(TextNumbers, WrittenIntegerTakesTheWholeText) {
    const struct {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"16000", 16000},
        {" 0x3E80\t", 16000},
        {"0X3e80", 16000},
        {"-5", -5},
        {"+7", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"0x8000000000000000", std::nullopt},
        {"16000abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0x", std::nullopt},
        {"-0x5", std::nullopt},
        {"0x-5", std::nullopt},
        {"+-5", std::nullopt},
        {"1 2", std::nullopt},
        {"2.0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WrittenInteger(c.text), c.value) << '"' << c.text << '"';
}
