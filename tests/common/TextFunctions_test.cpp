/*
 * Tests text helpers. ParseNumber reads decimal, hex (0x prefix or h suffix) and binary (b suffix)
 * into a wrapping int, and ParseWideNumber reads the same notations into 64 bits. GetListField and
 * S_FieldTokenizer split text on ',' and ';' and trim whitespace. SplitToStringList refills a
 * C_CUStringList, MessageAsOneLine flattens message text for a console, and Utf8PieceLength limits
 * a byte count to whole UTF-8 characters. Many cases also check the output after a refusal, which
 * shows which attempt wrote it last.
 */
#include "common/CUStringList.h"
#include "common/TextFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Preset into every output so a case can tell when a parser never wrote it.
constexpr int kUntouched = 777;

TEST(ParseNumber, NotationsAndTheValueLeftBehind) {
    struct Case {
        const char* text;
        bool ok;
        int value;  // also checked when refused: what the attempts left behind
    } cases[] = {
        {"123", true, 123},
        {"0", true, 0},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"1Fh", true, 31},
        {"1fH", true, 31},
        {"101b", true, 5},
        {"101B", true, 5},
        {"0b", true, 0},
        {"1bh", true, 27},  // hexadecimal is tried before binary
        {"0x", true, 0},    // no digits at all is 0
        {"h", true, 0},
        {"b", true, 0},
        {"0xFFFFFFFF", true, -1},  // wraps in 32 bits
        {"4294967297", true, 1},
        {"11111111111111111111111111111111b", true, -1},
        {"99999999999999999999", true, 1661992959},  // 10^20 - 1 modulo 2^32
        {"12x", false, 12},
        {"0x1g", false, 1},
        {"2b", false, 0},  // the binary attempt started last
        {"x", false, 0},
        {"-5", false, 0},
        {" 12", false, 0},
        {"12 ", false, 12},
        {"0xh", false, 0},
        {"", false, kUntouched},
        {nullptr, false, kUntouched},
    };
    for (const Case& c : cases) {
        int value = kUntouched;
        EXPECT_EQ(ParseNumber(c.text, value), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "(null)");
    }
}

// The same notations without the wrap: what int cannot hold keeps its size.
TEST(ParseNumber, WideValuesDoNotWrap) {
    // The last case saturates at UINT64_MAX instead of wrapping. A refusal such as "FF", which has
    // no hex marker, leaves the output untouched, unlike ParseNumber.
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"4294967297", true, 4294967297u},
        {"99999999999", true, 99999999999u},
        {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"100000000h", true, 0x100000000u},
        {"101b", true, 5},
        {"2147483647", true, 2147483647u},
        {"99999999999999999999999", true, UINT64_MAX},
        {"FF", false, 7},
        {"", false, 7},
    };
    for (const auto& c : cases) {
        uint64_t value = 7;
        EXPECT_EQ(ParseWideNumber(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The decimal parser leaves the digits read before a bad one, so "4a2" leaves 4. The hex and
// binary parsers write nothing without their marker, and "12b" fails on '2' after reading 1.
TEST(ParseNumber, SingleNotations) {
    using Parser = bool (*)(const char*, int&);
    struct Case {
        const char* name;
        Parser parse;
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"dec", ParseDecimalNumber, "42", true, 42},      {"dec", ParseDecimalNumber, "4a2", false, 4},
        {"hex", ParseHexNumber, "42", false, kUntouched},  // neither prefix nor suffix: not started
        {"hex", ParseHexNumber, "ffh", true, 255},        {"hex", ParseHexNumber, "0x", true, 0},
        {"bin", ParseBinaryNumber, "12b", false, 1},      {"bin", ParseBinaryNumber, "10", false, kUntouched},
        {"bin", ParseBinaryNumber, "B", true, 0},
    };
    for (const Case& c : cases) {
        int value = kUntouched;
        EXPECT_EQ(c.parse(c.text, value), c.ok) << c.name << " " << c.text;
        EXPECT_EQ(value, c.value) << c.name << " " << c.text;
    }
}

// Fields count from 1 and are trimmed of spaces, tabs and newlines. Field 0 and negative numbers
// give the whole trimmed text. Fields past the end, empty fields and null text give "".
TEST(GetListField, Fields) {
    struct Case {
        const char* text;
        int n;
        const char* field;
    } cases[] = {
        {"a, b;c", 1, "a"}, {"a, b;c", 2, "b"}, {"a, b;c", 3, "c"},        {"a,b", 3, ""}, {" a,b ", 0, "a,b"},
        {"a;b", -1, "a;b"}, {"a,,b", 2, ""},    {"a,,b", 3, "b"},          {"a,", 2, ""},  {"", 1, ""},
        {nullptr, 1, ""},   {nullptr, 0, ""},   {"\t x y \n,z", 1, "x y"}, {",a", 1, ""},  {",a", 2, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetListField(c.text, c.n), c.field) << (c.text ? c.text : "(null)") << " #" << c.n;
}

TEST(FieldTokenizer, FieldsInAnyOrder) {
    // Fields can be asked for in any order, including going back to earlier ones.
    S_FieldTokenizer tok("a,,b");
    EXPECT_EQ(tok.GetField(1), "a");
    EXPECT_EQ(tok.GetField(2), "");
    EXPECT_EQ(tok.GetField(3), "b");
    EXPECT_EQ(tok.GetField(4), "");
    // Back to an earlier field, and skipping ahead.
    EXPECT_EQ(tok.GetField(1), "a");
    EXPECT_EQ(tok.GetField(3), "b");
    EXPECT_EQ(tok.GetField(0), "a,,b");

    // Field 0 trims only the outer whitespace and keeps the separators and inner tabs.
    tok.SetText("  x ;\ty\t, ");
    EXPECT_EQ(tok.GetField(0), "x ;\ty\t,");
    EXPECT_EQ(tok.GetField(2), "y");
    EXPECT_EQ(tok.GetField(1), "x");
    EXPECT_EQ(tok.GetField(3), "");
    EXPECT_EQ(tok.GetField(4), "");

    tok.SetText("");
    EXPECT_EQ(tok.GetField(0), "");
    EXPECT_EQ(tok.GetField(1), "");
    tok.SetText(nullptr);
    EXPECT_EQ(tok.GetField(1), "");
}

TEST(FieldTokenizer, ManySeparators) {
    // Far more separators than a fixed work buffer would hold.
    std::string text;
    // 2000 numbers and "end" make 2001 fields, so field 1500 is "1499".
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + (i % 2 ? ";" : ",");
    text += "end";
    S_FieldTokenizer tok(text.c_str());
    EXPECT_EQ(tok.GetField(1), "0");
    EXPECT_EQ(tok.GetField(1500), "1499");
    EXPECT_EQ(tok.GetField(2001), "end");
    EXPECT_EQ(tok.GetField(2002), "");
    // 5000 commas make 5001 empty fields, and the last of them is still reachable.
    std::string commas(5000, ',');
    tok.SetText(commas.c_str());
    EXPECT_EQ(tok.GetField(5001), "");
}

std::vector<std::string> Contents(C_CUStringList& list) {
    std::vector<std::string> out;
    // Rewinds first, since GetNext continues from the list's current position.
    list.MoveFirst();
    while (const char* t = list.GetNext()) out.emplace_back(t);
    return out;
}

TEST(SplitToStringList, StopsAtTheFirstEmptyField) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"a, b ;c", {"a", "b", "c"}}, {"a,,b", {"a"}}, {"", {}}, {",a", {}}, {"one", {"one"}}, {"a,b,", {"a", "b"}},
    };
    for (const Case& c : cases) {
        C_CUStringList list;
        // "old" is absent from every expected result, so non-null text replaces the list contents.
        // "a,,b" keeping only "a" and ",a" giving nothing show the stop at the first empty field.
        list.Add("old");
        SplitToStringList(c.text, &list);
        EXPECT_EQ(Contents(list), c.fields) << c.text;
    }
    C_CUStringList list;
    list.Add("old");
    // Null text leaves the list as it was.
    SplitToStringList(nullptr, &list);
    EXPECT_EQ(Contents(list), std::vector<std::string>{"old"});
    SplitToStringList("a", nullptr);  // no list: nothing happens
}

// A message box's text on a console: its line ends join the lines with one space (never a
// literal "\r\n"), and any other control character still shows by its code.
TEST(MessageAsOneLine, JoinsLinesAndEscapesTheRest) {
    // A run of line-end characters becomes one space ("a\r\rb" gives "a b"), and trailing line
    // ends vanish while trailing spaces stay. Other control characters become \x and two hex
    // digits, so a tab becomes "\x09".
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"Exception: Exception to parse json data.\r\nFile:/p/t.json\r\n* Line 1, Column 2\n  Syntax error: value, "
         "object "
         "or array expected.\n",
         "Exception: Exception to parse json data. File:/p/t.json * Line 1, Column 2 Syntax error: value, object or "
         "array "
         "expected."},
        {"one line  ", "one line  "},
        {"a\r\rb", "a b"},
        {"bell\x07\ttab\nnext", "bell\\x07\\x09tab next"},
        {"\r\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageAsOneLine(c.text), c.line) << c.text;
}

}  // namespace

TEST(Utf8PieceLength, NeverCutsACharacterInTwo) {
    const std::string e = "\xC3\xA9";  // a two-byte character
    struct Case {
        std::string text;
        size_t at, max, length;
    } cases[] = {
        {"abc", 0, 5, 3},                   // all that is left fits
        {"abc", 1, 2, 2},                   // exactly
        {"ab" + e + "c", 0, 3, 2},          // before the character it would split
        {"ab" + e + "c", 0, 4, 4},          // after it
        {"x" + e + e, 1, 3, 2},             // from an offset
        {std::string(6, '\x80'), 0, 4, 4},  // no character starts: cut where asked
        {"abc", 5, 2, 0},                   // past the end
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8PieceLength(c.text, c.at, c.max), c.length) << c.text << " " << c.at;
}
