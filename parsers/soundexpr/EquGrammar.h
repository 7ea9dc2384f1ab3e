// C_EquLex and C_EquYacc: the sound-equation grammar (EquLex.l, EquYacc.y) over one equation. The
// parser hands every reduce action to the C_EquParser it was made for.
//
//   C_EquYacc yacc(text + "\n", receiver);
//   bool accepted = yacc.Parse();          // throws C_ParserRuntimeError on an invalid token
//
// Nothing is global: parses of several parser objects may live at once.
#pragma once

#include "parsers/ParserRuntime.h"

#include <deque>
#include <string>
#include <string_view>

class C_EquParser;

// One grammar element: the text of its lexeme, or null.
struct S_EquElement {
    const std::string* text = nullptr;
};

class C_EquLex {
public:
    explicit C_EquLex(std::string_view text);
    ~C_EquLex();
    C_EquLex(const C_EquLex&) = delete;
    C_EquLex& operator=(const C_EquLex&) = delete;

    // The next token and its element; 0 at the end. A character that no rule of the current state
    // takes throws C_ParserRuntimeError.
    int NextToken(S_EquElement& element);
    // The lexer state the next token starts in: 0 terms and operators, 1 after "CH", 2 in "[ ]".
    int State() const;

    // The grammar's token names ("file", "CONST", "x.x", ...), "%error" for -2, "eof" for -1 and
    // "SSLexTokenNotFound" for any other number.
    static const char* TokenName(int token);
    // The token of a term by its content: "CONST", "CH", "_F", "_FL", "char" or "file".
    static int TermToken(std::string_view term);

    // "C" or "c", "H" or "h", then a digit: how a channel prefix begins.
    static bool IsChannelPrefix(std::string_view term);

    // For the scanner's rules: keeps a lexeme's text for the parse; whether no token came yet.
    const std::string* Keep(const char* text, int length);
    bool AtStart() const { return atStart_; }
    void Started() { atStart_ = false; }
    // The byte offset in the text where the latest lexeme (blanks included) starts.
    void Mark(size_t offset) { lastStart_ = offset; }
    size_t LastStart() const { return lastStart_; }

private:
    void* scanner_ = nullptr;
    bool atStart_ = true;
    size_t lastStart_ = 0;
    std::deque<std::string> texts_;
};

class C_EquYacc {
public:
    C_EquYacc(std::string_view text, C_EquParser& receiver) : lexer_(text), receiver_(receiver) {}
    C_EquYacc(const C_EquYacc&) = delete;
    C_EquYacc& operator=(const C_EquYacc&) = delete;

    // Runs the grammar: true when it accepts the text and no action failed. An invalid token or an
    // internal fault of the scanner throws C_ParserRuntimeError.
    bool Parse();
    C_EquParser& Receiver() { return receiver_; }

    // For the grammar: the next token (none once the parse has failed; a scanner fault is held and
    // raised when the parse has stopped) and its error hook.
    int Lex(S_EquElement& element);
    void SyntaxError();
    // Where the parse stopped: the byte offset of the last lexeme read.
    size_t StopOffset() const { return lexer_.LastStart(); }

private:
    C_EquLex lexer_;
    C_EquParser& receiver_;
    C_ScannerFaults faults_;
    bool failed_ = false;
};
