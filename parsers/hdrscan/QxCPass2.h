// QxCPass2LexClass and QxCPass2YaccClass: the C declaration grammar (QxCPass2.l, QxCPass2.y) run
// over one preprocessed text. The lexer owns its copy of the text and the scanner over it; the
// parser reads the lexer's tokens and collects the declared names into its own C_SymbolList.
//
//   QxCPass2LexClass lexer(text);
//   QxCPass2YaccClass parser(lexer);
//   bool accepted = parser.Parse();        // throws C_ParserRuntimeError on an invalid token
//   FillSymbolTexts(text.c_str(), &parser.Symbols());
//
// Nothing is global: any number of lexers and parsers may live at once.
#pragma once

#include "SymbolList.h"
#include "parsers/ParserRuntime.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// One grammar element as the parser stacks it: the text of its identifier (an index into the
// lexer's texts, -1 for none) and its 1-based line. The default value has neither.
struct S_QxCElement {
    int text = -1;
    int line = 0;
};

class QxCPass2LexClass {
public:
    explicit QxCPass2LexClass(std::string_view text);
    ~QxCPass2LexClass();
    QxCPass2LexClass(const QxCPass2LexClass&) = delete;
    QxCPass2LexClass& operator=(const QxCPass2LexClass&) = delete;

    // The next token and its element; 0 at the end of the input. A character that no rule of the
    // current state takes throws C_ParserRuntimeError.
    int NextToken(S_QxCElement& element);
    // The lexer state the next token starts in (0 start .. 11 directive).
    int State() const;
    // The text of an element; "" for an element without one.
    const std::string& Text(const S_QxCElement& element) const;

    // The grammar's token names ("ID", "SEMICOLON", ...), "%error" for -2, "eof" for -1 and
    // "SSLexTokenNotFound" for any other number.
    static const char* TokenName(int token);

    // For the scanner's rules: keeps a token's text and returns its index; moves the line count
    // over a match and remembers the line it started on.
    int KeepText(const char* text, int length);
    void Advance(const char* text, int length);
    int TokenLine() const { return tokenLine_; }

private:
    void* scanner_ = nullptr;
    int line_ = 1;
    int tokenLine_ = 1;
    std::vector<std::string> texts_;
};

class QxCPass2YaccClass {
public:
    explicit QxCPass2YaccClass(QxCPass2LexClass& lexer) : lexer_(lexer) {}
    QxCPass2YaccClass(const QxCPass2YaccClass&) = delete;
    QxCPass2YaccClass& operator=(const QxCPass2YaccClass&) = delete;

    // Runs the grammar over the lexer's tokens: true when it accepts the whole text. A rejected
    // text keeps the symbols made before the error, and Message() says what the grammar expected.
    // An invalid token or an internal fault of the scanner throws C_ParserRuntimeError.
    bool Parse();
    C_SymbolList& Symbols() { return symbols_; }
    const std::string& Message() const { return message_; }

    // For the grammar: the next token (a scanner fault is held and raised when the parse has
    // stopped), the reduce action that makes a symbol, and the grammar's error report.
    int Lex(S_QxCElement& element);
    bool AddSymbol(int kind, const S_QxCElement& name, std::initializer_list<int> lines, int endLine);
    void SetMessage(const char* message) { message_ = message ? message : ""; }

private:
    QxCPass2LexClass& lexer_;
    C_SymbolList symbols_;
    C_ScannerFaults faults_;
    std::string message_;
};
