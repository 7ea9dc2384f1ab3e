// What both grammars of the parser libraries share: the error their scanners and parsers raise
// while a parse runs, and the token-name lookup over a grammar's own table.
#pragma once

#include <cstdio>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

// A fault of the running parse (an invalid token, a scanner's internal error). It never leaves the
// library: the parser object that runs the parse catches it and keeps its message.
class C_ParserRuntimeError : public std::runtime_error {
public:
    explicit C_ParserRuntimeError(const std::string& message) : std::runtime_error(message) {}
};

// The generated parsers are C code, not written for exceptions (they would leak their stacks): a
// fault of the scanner is held while the parser stops on its error token, and raised once it has
// returned.
class C_ScannerFaults {
public:
    // The next token from the scanner, or errorToken with the fault held.
    template <class Next>
    int Token(Next next, int errorToken) {
        try {
            return next();
        } catch (...) {
            pending_ = std::current_exception();
            return errorToken;
        }
    }
    bool Held() const { return pending_ != nullptr; }
    void Reset() { pending_ = nullptr; }
    // After the parse: raises a held fault, or "memory exhausted" for the parser's result 2;
    // answers whether the parser accepted (result 0).
    bool Finish(int result) {
        if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
        if (result == 2) throw C_ParserRuntimeError("memory exhausted");
        return result == 0;
    }

private:
    std::exception_ptr pending_;
};

struct S_TokenName {
    int number;
    const char* name;
};

// Token numbers the runtime reserves for itself.
inline constexpr int kTokenError = -2;
inline constexpr int kTokenEndOfInput = -1;

// The name of a token: the grammar's own from its table, "%error" for -2, "eof" for -1 and
// "SSLexTokenNotFound" for any other number.
inline const char* LookupTokenName(std::span<const S_TokenName> table, int number) {
    if (number == kTokenError) return "%error";
    if (number == kTokenEndOfInput) return "eof";
    for (const S_TokenName& row : table)
        if (row.number == number) return row.name;
    return "SSLexTokenNotFound";
}

// The message of a character that no rule of the scanner's current state takes.
inline std::string InvalidTokenMessage(unsigned char c, int line, int state) {
    char text[96];
    if (c >= 0x20 && c < 0x7F)
        std::snprintf(text, sizeof text, "Invalid token '%c' at line %d (lexer state %d)", c, line, state);
    else std::snprintf(text, sizeof text, "Invalid token 0x%02X at line %d (lexer state %d)", c, line, state);
    return text;
}
