/*
 * Connects the flex scanner and the bison grammar to the two classes. The lexer opens a scanner
 * over its text with itself as owner, so the scanner's rules call KeepText and Advance to store
 * token texts and count lines. The parser pulls tokens through Lex and builds symbols in
 * AddSymbol. An element's text is an index into the lexer's texts_, which Text turns back into a
 * string.
 */
#include "QxCPass2.h"

#include "QxCPass2.tab.h"
#include "parsers/ParserRuntime.h"

#include <array>
#include <memory>
#include <new>

// Made by flex in QxCPass2.lex.cpp.
int QxCPass2Scan(S_QxCElement* element, void* scanner);
void* OpenQxCPass2Scanner(QxCPass2LexClass* owner, const char* text, size_t length);
void CloseQxCPass2Scanner(void* scanner);
int QxCPass2ScannerState(void* scanner);

namespace {

// The token numbers are the grammar's own (QxCPass2.y); the names are what hosts see.
constexpr std::array<S_TokenName, 16> kTokenNames{{
    {TK_ID, "ID"},
    {TK_ENUM, "ENUM"},
    {TK_STRUCT, "STRUCT"},
    {TK_UNION, "UNION"},
    {TK_TYPEDEF, "TYPEDEF"},
    {TK_EOL, "EOL"},
    {TK_EOF, "EOF"},
    {TK_SEMICOLON, "SEMICOLON"},
    {TK_OPENBRANCE, "OPENBRANCE"},
    {TK_CLOSEBRANCE, "CLOSEBRANCE"},
    {TK_OPENPAREN, "OPENPAREN"},
    {TK_CLOSEPAREN, "CLOSEPAREN"},
    {TK_OPENBRACKET, "OPENBRACKET"},
    {TK_CLOSEBRACKET, "CLOSEBRACKET"},
    {TK_EQU, "EQU"},
    {TK_COMMA, "COMMA"},
}};

// Text returns a reference, so an element without text needs a string that outlives the call.
const std::string kNoText;

}  // namespace

QxCPass2LexClass::QxCPass2LexClass(std::string_view text) {
    scanner_ = OpenQxCPass2Scanner(this, text.data(), text.size());
}

QxCPass2LexClass::~QxCPass2LexClass() { CloseQxCPass2Scanner(scanner_); }

int QxCPass2LexClass::NextToken(S_QxCElement& element) {
    // Cleared so that a token without text or line does not keep the previous token's values.
    element = S_QxCElement{};
    return QxCPass2Scan(&element, scanner_);
}

int QxCPass2LexClass::State() const { return QxCPass2ScannerState(scanner_); }

const std::string& QxCPass2LexClass::Text(const S_QxCElement& element) const {
    // -1 (no text) and any index past the end both give "".
    if (element.text < 0 || static_cast<size_t>(element.text) >= texts_.size()) return kNoText;
    return texts_[static_cast<size_t>(element.text)];
}

const char* QxCPass2LexClass::TokenName(int token) { return LookupTokenName(kTokenNames, token); }

int QxCPass2LexClass::KeepText(const char* text, int length) {
    texts_.emplace_back(text, static_cast<size_t>(length));
    // Texts are never removed, so each index stays valid for the lexer's whole life.
    return static_cast<int>(texts_.size() - 1);
}

void QxCPass2LexClass::Advance(const char* text, int length) {
    // Taken before counting, so it is the line the match starts on.
    tokenLine_ = line_;
    // LF, LF CR, CR and CR LF each end one line.
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        ++line_;
        const char other = c == '\n' ? '\r' : '\n';
        // For example "a\r\nb" counts one line end, while "\n\n" counts two.
        if (i + 1 < length && text[i + 1] == other) ++i;
    }
}

bool QxCPass2YaccClass::Parse() {
    // Cleared so that a second Parse starts afresh; Finish turns the grammar's result into the
    // accept flag and raises any scanner fault held since Lex.
    faults_.Reset();
    message_.clear();
    return faults_.Finish(qxcpass2parse(this));
}

int QxCPass2YaccClass::Lex(S_QxCElement& element) {
    // A scanner fault is held in faults_, and the grammar is handed TK_QXCPASS2error in place of a
    // token so that it stops.
    return faults_.Token([&] { return lexer_.NextToken(element); }, TK_QXCPASS2error);
}

bool QxCPass2YaccClass::AddSymbol(int kind, const S_QxCElement& name, std::initializer_list<int> lines, int endLine) {
    try {
        auto symbol = std::make_unique<C_SymbolInfo>(lexer_.Text(name), kind);
        size_t slot = 0;
        // Lines fill the slots from 0 in the order given, and the end line always goes to slot
        // kSymbolEndLine.
        for (int line : lines) symbol->lines[slot++] = line;
        symbol->lines[kSymbolEndLine] = endLine;
        // The unique_ptr owns the symbol until the list takes it, so a bad_alloc before this point
        // adds nothing and returns false with a message.
        symbols_.Add(symbol.release());
        return true;
    } catch (const std::bad_alloc&) {
        message_ = "memory exhausted";
        return false;
    }
}
