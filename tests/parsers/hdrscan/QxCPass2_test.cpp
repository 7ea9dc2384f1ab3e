// The C declaration grammar: its token names, what its lexer states hand the parser, and the
// symbols that whole texts give.
#include "parsers/hdrscan/QxCPass2.h"
#include "parsers/hdrscan/SourceLines.h"
#include "parsers/ParserRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The token stream of a text as names joined by blanks ("ID ID SEMICOLON").
std::string Tokens(const std::string& text) {
    QxCPass2LexClass lexer(text);
    std::string names;
    S_QxCElement element;
    // NextToken returns 0 at the end of the text, which ends the loop, so an empty or all-comment
    // text gives an empty string.
    while (int token = lexer.NextToken(element)) {
        // A blank goes before every name but the first, so the result has no leading or trailing
        // blank.
        if (!names.empty()) names += ' ';
        names += QxCPass2LexClass::TokenName(token);
    }
    return names;
}

struct Expected {
    const char* name;
    // One expected symbol. As the cases below use them, kind 2 is a variable, 0 a function
    // declaration and 1 a function definition, and value is the "#line"-mapped line of the
    // symbol's first text line, or -1 when no "#line" comes before it.
    int kind;
    const char* text;
    int value;
};

struct ParseResult {
    bool accepted = false;
    std::string error;
    std::vector<Expected> symbols;  // name and text point into the parser, valid while it lives
};

// Parses as the file parser does: the grammar, a runtime error kept as a message, then the texts.
void CheckParse(const std::string& text, bool accepted, const std::vector<Expected>& expected) {
    // Every failure below then names the text that was parsed.
    SCOPED_TRACE(text);
    QxCPass2LexClass lexer(text);
    QxCPass2YaccClass parser(lexer);
    bool ok = false;
    // A lexer that meets an invalid character throws out of Parse; catching it here turns that
    // into a rejected parse, so the symbols found before it are still checked.
    try {
        ok = parser.Parse();
    } catch (const C_ParserRuntimeError&) {
        ok = false;
    }
    // The parser records only where symbols are; their texts and mapped lines come from the source
    // afterwards. This runs even after a failure, so a rejected text still has its earlier symbols
    // checked.
    FillSymbolTexts(text.c_str(), &parser.Symbols());
    EXPECT_EQ(ok, accepted) << parser.Message();
    // ASSERT rather than EXPECT keeps the loop below from calling At past the symbols that exist.
    ASSERT_EQ(parser.Symbols().Count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        C_SymbolInfo* s = parser.Symbols().At(i);
        EXPECT_STREQ(s->GetName(), expected[i].name);
        EXPECT_EQ(s->GetKind(), expected[i].kind) << expected[i].name;
        EXPECT_STREQ(s->GetText(), expected[i].text);
        EXPECT_EQ(s->GetValue(), expected[i].value) << expected[i].name;
    }
}

}  // namespace

TEST(QxCPass2, TokenNames) {
    // Names are looked up by token number: 51 is the identifier, 57 to 62 the keywords and the two
    // ends, and 69 to 77 the punctuation. Numbers between or beyond these, such as 52, 0 and 78,
    // give the not-found name, and -2 and -1 have fixed names of their own.
    const std::pair<int, const char*> names[] = {
        {51, "ID"},
        {57, "ENUM"},
        {58, "STRUCT"},
        {59, "UNION"},
        {60, "TYPEDEF"},
        {61, "EOL"},
        {62, "EOF"},
        {69, "SEMICOLON"},
        {70, "OPENBRANCE"},
        {71, "CLOSEBRANCE"},
        {72, "OPENPAREN"},
        {73, "CLOSEPAREN"},
        {74, "OPENBRACKET"},
        {75, "CLOSEBRACKET"},
        {76, "EQU"},
        {77, "COMMA"},
        {-2, "%error"},
        {-1, "eof"},
        {0, "SSLexTokenNotFound"},
        {52, "SSLexTokenNotFound"},
        {78, "SSLexTokenNotFound"},
    };
    for (const auto& [number, name] : names) EXPECT_STREQ(QxCPass2LexClass::TokenName(number), name) << number;
}

TEST(QxCPass2, LexerStates) {
    const std::pair<const char*, const char*> cases[] = {
        // Keywords only at the start of a declaration; longer words are identifiers.
        {"enumeration e;", "ID ID SEMICOLON"},
        {"structure s;", "ID ID SEMICOLON"},
        {"enum { A, B };", "ENUM OPENBRANCE CLOSEBRANCE SEMICOLON"},
        {"union u { int a; } ;", "UNION OPENBRANCE CLOSEBRANCE SEMICOLON"},
        {"int f() { enum e x; struct s y; }", "ID ID OPENPAREN CLOSEPAREN OPENBRANCE CLOSEBRANCE"},
        {"const struct s *p;", "ID ID ID ID SEMICOLON"},
        // Everything inside parentheses, brackets, bodies and initialisers is skipped.
        {"int f(int (*cb)(int), char a[2]);", "ID ID OPENPAREN CLOSEPAREN SEMICOLON"},
        {"int a[N + (2 * 3)];", "ID ID OPENBRACKET CLOSEBRACKET SEMICOLON"},
        {"int a[] = { {1, 2}, {3} }, b;", "ID ID OPENBRACKET CLOSEBRACKET EQU COMMA ID SEMICOLON"},
        {"int *p = &x, **q;", "ID ID EQU COMMA ID SEMICOLON"},
        {"void f(void) { if (a) { g(); } }", "ID ID OPENPAREN CLOSEPAREN OPENBRANCE CLOSEBRANCE"},
        // Literals with escapes, and comment openers inside them.
        {"char s[] = \"a\\\"b;/*//\", t;", "ID ID OPENBRACKET CLOSEBRACKET EQU COMMA ID SEMICOLON"},
        {"char c = '\\'', d;", "ID ID EQU COMMA ID SEMICOLON"},
        {"void f() { puts(\"}\"); x = '}'; }", "ID ID OPENPAREN CLOSEPAREN OPENBRANCE CLOSEBRANCE"},
        {"struct s { char *t = \"};\"; };", "STRUCT OPENBRANCE CLOSEBRANCE SEMICOLON"},
        {"int a = \"/* ;\" ;", "ID ID EQU SEMICOLON"},
        // "//" and "/*" in every state that has them (a line comment takes its line end along).
        {"// int a;\n/* int b; */", ""},
        {"int /* ; */ a // ;\n;", "ID ID SEMICOLON"},
        {"void f() { /* } */ // }\n}", "ID ID OPENPAREN CLOSEPAREN OPENBRANCE CLOSEBRANCE"},
        {"int a = /* , */ 1 // ;\n, b;", "ID ID EQU COMMA ID SEMICOLON"},
        {"int a[] = { /* } */ 1, // }\n 2 };", "ID ID OPENBRACKET CLOSEBRACKET EQU SEMICOLON"},
        {"struct /* { */ s // ;\n { int a; };", "STRUCT OPENBRANCE CLOSEBRANCE SEMICOLON"},
        {"int f(/* ) */ int // )\n a);", "ID ID OPENPAREN CLOSEPAREN SEMICOLON"},
        {"int f(g(/* ) */ 1 // )\n));", "ID ID OPENPAREN CLOSEPAREN SEMICOLON"},
        // Directives between declarations are skipped to their line end, comments in them too.
        {"#line 5 \"x.c\"\nint a;\n", "ID ID SEMICOLON EOL"},
        {"#pragma pack(1) // ;\nint a;", "ID ID SEMICOLON"},
        {"#define X /* two\nlines */ 1\nint a;", "ID ID SEMICOLON"},
        {"#if 0\x1a"
         "int a;",
         "ID ID SEMICOLON"},
        // 0x1A is EOF between declarations and ignored inside one.
        {"int a;\x1a", "ID ID SEMICOLON EOF"},
        {"int\x1a a;", "ID ID SEMICOLON"},
        // The four line ends, each one EOL.
        {"a;\nb;\r\nc;\rd;\n\re;", "ID SEMICOLON EOL ID SEMICOLON EOL ID SEMICOLON EOL ID SEMICOLON EOL ID SEMICOLON"},
        {"\r\n\n\r\r\n", "EOL EOL EOL"},
    };
    // The text is printed with any case that fails.
    for (const auto& [text, tokens] : cases) EXPECT_EQ(Tokens(text), tokens) << text;
}

TEST(QxCPass2, TokenLinesAndStates) {
    QxCPass2LexClass lexer("a;\nb;\r\nc;\rd;\n\re ( x\n y )");
    S_QxCElement element;
    std::vector<std::pair<std::string, int>> ids;
    // State 0 is where a declaration starts.
    EXPECT_EQ(lexer.State(), 0);
    while (int token = lexer.NextToken(element)) {
        if (std::string(QxCPass2LexClass::TokenName(token)) == "ID")
            ids.emplace_back(lexer.Text(element), element.line);
        if (std::string(QxCPass2LexClass::TokenName(token)) == "OPENPAREN") {
            // After "(" the lexer is in the state that skips parenthesised content.
            EXPECT_EQ(lexer.State(), 6);
        }
        if (std::string(QxCPass2LexClass::TokenName(token)) == "CLOSEPAREN") {
            EXPECT_EQ(element.line, 6);
            // After ")" it returns to state 1, the state of a declaration already under way.
            EXPECT_EQ(lexer.State(), 1);
        }
    }
    const std::vector<std::pair<std::string, int>> expected = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}};
    EXPECT_EQ(ids, expected);
}

TEST(QxCPass2, InvalidCharactersRaiseTheRuntimeError) {
    // The failing inputs are a stray '@', a '$' that opens a declaration, a digit where a
    // declaration should start, and a string left open after a function body.
    const char* texts[] = {"int a; @", "$x;", "int a = 1;\n7;", "int f(int x) { }\n\"open"};
    for (const char* text : texts) {
        QxCPass2LexClass lexer(text);
        S_QxCElement element;
        // The whole read loop sits inside EXPECT_THROW, so every token before the bad character is
        // consumed first.
        EXPECT_THROW(while (lexer.NextToken(element)){}, C_ParserRuntimeError) << text;
    }
    try {
        Tokens("int a;\n  x @");
        // This line is reached only if nothing threw.
        FAIL();
    } catch (const C_ParserRuntimeError& e) {
        EXPECT_STREQ(e.what(), "Invalid token '@' at line 2 (lexer state 1)");
    }
}

TEST(QxCPass2, Parses) {
    CheckParse("unsigned long counter;\n", true, {{"counter", 2, "unsigned long counter;", -1}});
    CheckParse("int a = 1, b;\n", true, {{"a", 2, "int a = 1, b;", -1}, {"b", 2, "int a = 1, b;", -1}});
    CheckParse("int f(int x);\n", true, {{"f", 0, "int f(int x);", -1}});
    CheckParse("int\nf(int x)\n  ;\n", true, {{"f", 0, "f(int x)\n  ;", -1}});
    CheckParse("#line 10 \"a.c\"\nunsigned long\n  counter;\n", true, {{"counter", 2, "counter;", 11}});
    // On a single line the body is part of the text. In the case that follows, the body starts on
    // a line of its own, so the text stops at the header and its value is 3.
    CheckParse("int f(void) { return 0; }\n", true, {{"f", 1, "int f(void) { return 0; }", -1}});
    CheckParse("#line 3 \"a.c\"\nint f(int a,\n      int b)\n{\n  return a;\n}\n", true,
               {{"f", 1, "int f(int a,\n      int b)", 3}});
    CheckParse("int a[4], b;\n", true, {{"a", 2, "int a[4], b;", -1}, {"b", 2, "int a[4], b;", -1}});
    // A typedef with a struct body is accepted but yields no symbol, whereas the plain typedef
    // further down is rejected.
    CheckParse("typedef struct { int x; } S;\nint after;\n", true, {{"after", 2, "int after;", -1}});
    // Enum and struct definitions with bodies give no symbols, and blank lines between them are
    // accepted.
    CheckParse("enum { A, B };\n\n\nstruct s { int a; };\n", true, {});
    CheckParse("\n", true, {});
    CheckParse("", true, {});
    CheckParse("#line 1 \"x.h\"\r\n#include \"/a/b.h\"\r\n#line 4 \"x.h\"\r\n", true, {});
    // Forms outside the grammar fail and keep what came before them.
    CheckParse("int a;\ntypedef int T;\n", false, {{"a", 2, "int a;", -1}});
    CheckParse("int a;\nstruct S s;\n", false, {{"a", 2, "int a;", -1}});
    CheckParse("int a;\nvoid (*fp)(int);\nint b;\n", false, {{"a", 2, "int a;", -1}});
    // An invalid character ends the parse the same way.
    CheckParse("int a;\nint b @;\n", false, {{"a", 2, "int a;", -1}});
}

TEST(QxCPass2, RuntimeErrorKeepsItsMessageAndTheSymbols) {
    QxCPass2LexClass lexer("int a;\n%");
    QxCPass2YaccClass parser(lexer);
    try {
        parser.Parse();
        FAIL() << "no runtime error";
    } catch (const C_ParserRuntimeError& e) {
        // '%' comes where a declaration should start, so the lexer is in state 0.
        EXPECT_STREQ(e.what(), "Invalid token '%' at line 2 (lexer state 0)");
    }
    // The symbol from the first line is still in the list after the throw.
    EXPECT_EQ(parser.Symbols().Count(), 1);
}

TEST(QxCPass2, SyntaxErrorMessage) {
    QxCPass2LexClass lexer("typedef int T;\n");
    QxCPass2YaccClass parser(lexer);
    // A syntax error does not throw: Parse returns false, and the reason is left in Message.
    EXPECT_FALSE(parser.Parse());
    EXPECT_NE(parser.Message().find("syntax error"), std::string::npos) << parser.Message();
}

TEST(QxCPass2, ParsersAliveAtOnceStayIndependent) {
    const std::string first = "int a;\nint f(void);\n";
    const std::string second = "long x, y;\nvoid g(void) { }\n";
    QxCPass2LexClass lexA(first), lexB(second);
    // Interleaved tokens of two lexers are each lexer's own.
    S_QxCElement ea, eb;
    std::string tokensA, tokensB;
    // Each turn reads one token from each lexer until both have returned 0. Once a lexer's result
    // is 0 it stays 0, so a finished lexer is not called again.
    for (int ta = 1, tb = 1; ta || tb;) {
        if (ta && (ta = lexA.NextToken(ea))) tokensA += std::string(QxCPass2LexClass::TokenName(ta)) + " ";
        if (tb && (tb = lexB.NextToken(eb))) tokensB += std::string(QxCPass2LexClass::TokenName(tb)) + " ";
    }
    // Each name appended in the loop adds a trailing blank, hence the extra blank on the right.
    EXPECT_EQ(tokensA, Tokens(first) + " ");
    EXPECT_EQ(tokensB, Tokens(second) + " ");

    QxCPass2LexClass parseA(first), parseB(second);
    QxCPass2YaccClass parserA(parseA), parserB(parseB);
    // B is parsed before A to show that the order of parsing does not matter.
    EXPECT_TRUE(parserB.Parse());
    EXPECT_TRUE(parserA.Parse());
    ASSERT_EQ(parserA.Symbols().Count(), 2);
    // B has x, y and g, and g is a definition, so its kind is 1.
    ASSERT_EQ(parserB.Symbols().Count(), 3);
    EXPECT_STREQ(parserA.Symbols().At(1)->GetName(), "f");
    EXPECT_STREQ(parserB.Symbols().At(2)->GetName(), "g");
    EXPECT_EQ(parserB.Symbols().At(2)->GetKind(), 1);
}
