// Line ends, line cutting, "#line" mapping and joining, as the symbol texts and the line filter use them.
#include "parsers/hdrscan/SourceLines.h"
#include "parsers/hdrscan/SymbolList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

TEST(SourceLines, LineEndsAndSplitting) {
    struct Case {
        const char* text;
        const char* end;
        Lines lines;
    };
    const Case cases[] = {
        {"a\nb\n", "\n", {"a\n", "b\n"}},
        {"a\r\nb", "\r\n", {"a\r\n", "b"}},
        {"a\n\rb\n\r", "\n\r", {"a\n\r", "b\n\r"}},
        {"a\rb\r\rc", "\r", {"a\r", "b\r", "\r", "c"}},
        {"no line end", "", {"no line end"}},
        {"", "", {}},
        // Only the detected line end cuts: a lone LF inside CR LF text stays in its line.
        {"a\r\nb\nc\r\n", "\r\n", {"a\r\n", "b\nc\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DetectLineEnd(c.text), c.end);
        EXPECT_EQ(SplitLines(c.text), c.lines);
    }
    EXPECT_EQ(DetectLineEnd(nullptr), "");
    EXPECT_TRUE(SplitLines(nullptr).empty());
}

TEST(SourceLines, MapToSourceLine) {
    const Lines plain = {"int a;\n", "int b;\n"};
    EXPECT_EQ(MapToSourceLine(plain, 2), -1);

    const Lines mapped = {"#line 1 \"x.c\"\n", "int a;\n", "#line 20 \"x.c\"\n", "\n", "int b;\n"};
    EXPECT_EQ(MapToSourceLine(mapped, 2), 1);
    EXPECT_EQ(MapToSourceLine(mapped, 5), 21);
    EXPECT_EQ(MapToSourceLine(mapped, 3), 19);  // the "#line" line itself
    EXPECT_EQ(MapToSourceLine(mapped, 0), -1);
    EXPECT_EQ(MapToSourceLine(mapped, 99), 21);  // held to the last line

    // "#line" of five characters only is no mapping: the walk goes on to an earlier one.
    const Lines bare = {"#line 7\n", "a\n", "#line"};
    EXPECT_EQ(MapToSourceLine(bare, 3), 8);
    EXPECT_EQ(MapToSourceLine({"#line"}, 1), -1);
    // A number beyond int is held, not overflowed.
    EXPECT_EQ(MapToSourceLine({"#line 99999999999999\n", "x\n"}, 2), 2147483647);
}

TEST(SourceLines, JoinLines) {
    const Lines lines = {"  int\n", "f(void) \n", ";\n"};
    std::string out;
    EXPECT_TRUE(JoinLines(1, 3, lines, out));
    EXPECT_EQ(out, "int\nf(void) \n;");
    EXPECT_TRUE(JoinLines(2, 2, lines, out));
    EXPECT_EQ(out, "f(void)");
    EXPECT_FALSE(JoinLines(2, 5, lines, out));  // past the end: what was joined stays
    EXPECT_EQ(out, "f(void) \n;");
    EXPECT_FALSE(JoinLines(0, 1, lines, out));
    EXPECT_EQ(out, "");
}

TEST(SourceLines, FillSymbolTextsIgnoresMissingInput) {
    C_SymbolList list;
    auto* symbol = new C_SymbolInfo("a", kSymbolDeclaration);
    symbol->lines[0] = 1;
    list.Add(symbol);
    FillSymbolTexts(nullptr, &list);
    FillSymbolTexts("", &list);
    EXPECT_STREQ(symbol->GetText(), "");
    FillSymbolTexts("int a;\n", nullptr);
    FillSymbolTexts("int a;\n", &list);
    EXPECT_STREQ(symbol->GetText(), "int a;");
    EXPECT_EQ(symbol->GetValue(), -1);
}
