/*
 * Wraps the flex scanner and the bison parser for one equation. C_EquLex opens a scanner over the
 * text when it is built and closes it when it is destroyed. Keep stores each lexeme in a deque so
 * parser elements can point at it. C_EquYacc runs equyaccparse and feeds it tokens through Lex. A
 * scanner fault is held while the parse runs and raised by Finish once it returns; a syntax error
 * or a held fault makes the parse fail.
 */
#include "EquGrammar.h"

#include "EquParser.h"
#include "EquYacc.tab.h"
#include "parsers/ParserRuntime.h"

#include <array>

// Made by flex in EquLex.lex.cpp.
int EquLexScan(S_EquElement* element, void* scanner);
void* OpenEquScanner(C_EquLex* owner, const char* text, size_t length);
void CloseEquScanner(void* scanner);
int EquScannerState(void* scanner);

namespace {

// The token numbers are the grammar's own (EquYacc.y); the names are what hosts see.
constexpr std::array<S_TokenName, 20> kTokenNames{{
    {TK_SPACE, " "},   {TK_FILE, "file"}, {TK_CHAR, "char"},  {TK_CONST, "CONST"}, {TK_CH, "CH"},
    {TK_F, "_F"},      {TK_FL, "_FL"},    {TK_LBRACKET, "["}, {TK_LPAREN, "("},    {TK_RPAREN, ")"},
    {TK_STAR, "*"},    {TK_PLUS, "+"},    {TK_NO, "NO"},      {TK_RBRACKET, "]"},  {TK_HEX, "Hex"},
    {TK_XDOTX, "x.x"}, {TK_XXX, "xxx"},   {TK_SEC, "SEC"},    {TK_MSEC, "MSEC"},   {TK_MIN, "MIN"},
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only '0' to '3' count, because a rate suffix indexes one of four chip rates.
bool IsRateDigit(char c) { return c >= '0' && c <= '3'; }

}  // namespace

C_EquLex::C_EquLex(std::string_view text) { scanner_ = OpenEquScanner(this, text.data(), text.size()); }

C_EquLex::~C_EquLex() { CloseEquScanner(scanner_); }

// The element is reset first, so a token without a lexeme leaves text null instead of the previous
// token's text.
int C_EquLex::NextToken(S_EquElement& element) {
    element = S_EquElement{};
    return EquLexScan(&element, scanner_);
}

int C_EquLex::State() const { return EquScannerState(scanner_); }

const char* C_EquLex::TokenName(int token) { return LookupTokenName(kTokenNames, token); }

// Checks run from the most specific to the least. "123" gives CONST; "ch" gives CH; "_2" gives _F;
// "_x1" or "_31" gives _FL; any other single character gives char. Anything else, including "" and
// "_4", gives file.
int C_EquLex::TermToken(std::string_view term) {
    bool digits = !term.empty();
    for (char c : term) digits = digits && IsDigit(c);
    if (digits) return TK_CONST;
    if (term.size() == 2 && (term[0] == 'C' || term[0] == 'c') && (term[1] == 'H' || term[1] == 'h')) return TK_CH;
    if (term.size() == 2 && term[0] == '_' && IsRateDigit(term[1])) return TK_F;
    if (term.size() == 3 && term[0] == '_' && (IsRateDigit(term[1]) || term[1] == 'x' || term[1] == 'X') &&
        (term[2] == '0' || term[2] == '1'))
        return TK_FL;
    if (term.size() == 1) return TK_CHAR;
    return TK_FILE;
}

// "ch" alone fails because a third character is needed; "CH1x" passes.
bool C_EquLex::IsChannelPrefix(std::string_view term) {
    return term.size() > 2 && (term[0] == 'C' || term[0] == 'c') && (term[1] == 'H' || term[1] == 'h') &&
           IsDigit(term[2]);
}

// A deque keeps earlier strings in place as it grows, so text pointers already handed out in
// elements stay valid for the rest of the parse.
const std::string* C_EquLex::Keep(const char* text, int length) {
    texts_.emplace_back(text, static_cast<size_t>(length));
    return &texts_.back();
}

// State from an earlier run is reset first. Finish takes the parser's result and raises any held
// fault, and acceptance also requires that no action failed.
bool C_EquYacc::Parse() {
    faults_.Reset();
    failed_ = false;
    return faults_.Finish(equyaccparse(this)) && !failed_;
}

int C_EquYacc::Lex(S_EquElement& element) {
    // After a failure, Lex reports end of input so the parser stops at once.
    if (failed_) return TK_YYEOF;
    // A throw from the scanner is caught here: the error token is returned and the exception is
    // held for Finish.
    const int token = faults_.Token([&] { return lexer_.NextToken(element); }, TK_EQUYACCerror);
    if (faults_.Held()) failed_ = true;
    return token;
}

// Both this parse and the receiver are marked, so the C_EquParser also reports the failure through
// its own flag.
void C_EquYacc::SyntaxError() {
    failed_ = true;
    receiver_.SetParseError();
}
