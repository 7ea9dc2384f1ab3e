// The sound-equation lexer and grammar: token names, what the three lexer states hand the parser,
// and how "+" and counts bind.
#include "parsers/soundexpr/EquGrammar.h"
#include "parsers/ParserRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tokens of a text as "name" or "name:text" joined by blanks; the lexer state after each in braces
// when asked.
std::string Tokens(const std::string& text, bool states = false) {
    C_EquLex lexer(text);
    std::string out;
    S_EquElement element;
    while (int token = lexer.NextToken(element)) {
        if (!out.empty()) out += ' ';
        out += C_EquLex::TokenName(token);
        const std::string name = C_EquLex::TokenName(token);
        if (element.text && *element.text != name) out += ":" + *element.text;
        if (states) out += "{" + std::to_string(lexer.State()) + "}";
    }
    return out;
}

}  // namespace

TEST(EquGrammar, TokenNames) {
    const std::pair<int, const char*> names[] = {
        {51, " "},
        {52, "file"},
        {53, "char"},
        {54, "CONST"},
        {55, "CH"},
        {56, "_F"},
        {57, "_FL"},
        {58, "["},
        {59, "("},
        {60, ")"},
        {61, "*"},
        {62, "+"},
        {63, "SSLexTokenNotFound"},
        {64, "NO"},
        {65, "]"},
        {66, "Hex"},
        {67, "x.x"},
        {68, "xxx"},
        {69, "SEC"},
        {70, "MSEC"},
        {71, "MIN"},
        {72, "SSLexTokenNotFound"},
        {-2, "%error"},
        {-1, "eof"},
        {50, "SSLexTokenNotFound"},
    };
    for (const auto& [number, name] : names) EXPECT_STREQ(C_EquLex::TokenName(number), name) << number;
}

TEST(EquGrammar, Lexer) {
    const std::pair<const char*, const char*> cases[] = {
        // Terms: longest runs of name characters, blanks and parentheses inside but not at the ends.
        {"my sound + b", "file:my sound + char:b"},
        {"f(x) ", "file:f(x )"},
        {"(a)", "( char:a )"},
        {"\ta", "file:\ta"},
        {"\t + a\t", "+ file:a\t"},
        {"a\n", "char:a"},
        // The token follows from the term's content.
        {"12 + 3", "CONST:12 + CONST:3"},
        {"_1+_x1+_31+_x+_X+_4+_1x", "_F:_1 + _FL:_x1 + _FL:_31 + file:_x + file:_X + file:_4 + file:_1x"},
        {"x + chord + ch", "char:x + file:chord + CH:ch"},
        {"2*(a_21)", "CONST:2 * ( file:a_21 )"},
        // Inside brackets: "xxx" before "x.x" before "Hex" on equal length.
        {"[500msec]", "[ xxx:500 MSEC:msec ]"},
        {"[1.5 SEC]", "[ x.x:1.5 SEC ]"},
        {"[2Min]", "[ xxx:2 MIN:Min ]"},
        {"[101b]", "[ Hex:101b ]"},
        {"[FF]", "[ Hex:FF ]"},
        {"[1000]", "[ xxx:1000 ]"},
    };
    for (const auto& [text, tokens] : cases) EXPECT_EQ(Tokens(text), tokens) << text;

    // "CH" and digits: state 1 reads the number, then state 0 again. A channel prefix that opens the
    // equation gives back all but its "CH".
    EXPECT_EQ(Tokens("ch\n12 a", true), "CH:ch{1} NO:12{0} char:a{0}");
    EXPECT_EQ(Tokens("CH1 a", true), "CH{1} NO:1{0} char:a{0}");
    EXPECT_EQ(Tokens("x + CH1 a", true), "char:x{0} +{0} file:CH1 a{0}");
    EXPECT_EQ(Tokens("[1sec]_2", true), "[{2} xxx:1{2} SEC:sec{2} ]{0} _F:_2{0}");

    const char* invalid[] = {"a;b", "\"a\"", "a|b", "[0xFF]", "ch\nx", "a ] b", "/a"};
    for (const char* text : invalid) EXPECT_THROW(Tokens(text), C_ParserRuntimeError) << text;
}
