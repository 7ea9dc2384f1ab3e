/*
 * Scans a C text once, byte by byte, keeping a comment or literal state and whether only blanks
 * and comments have come since the logical line began. A '#' or "%:" at such a point opens a
 * directive: its name is read past blanks, comments and line joins, and the next newline outside a
 * block comment closes it. Every step goes through Skip, so line joins are folded away while all
 * stored offsets stay positions in the raw text. Operand later re-reads a directive's span from
 * its name to its end.
 */
#include "Directives.h"

namespace {

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }

class C_DirectiveScanner {
public:
    explicit C_DirectiveScanner(std::string_view text) : s_(text) {}

    std::vector<S_Directive> Run() {
        std::vector<S_Directive> found;
        size_t lineStart = 0;
        bool onlyBlanks = true;
        bool open = false;
        int parentheses = 0;
        S_Directive current{};
        // The state survives from one byte to the next; quoted and line-comment states end at the
        // next newline through endLine, and a block comment outlives newlines.
        enum { kNormal, kBlockComment, kLineComment, kQuoted } state = kNormal;
        char quote = 0;
        // Starts past a byte-order mark and past any line joins right after it.
        size_t i = Skip(ByteOrderMarkLength(s_));
        // Closes an open directive with its end just after the newline (or at the text's end),
        // then starts a fresh logical line.
        auto endLine = [&](size_t after) {
            if (open) {
                current.end = after;
                found.push_back(current);
                open = false;
            }
            lineStart = after;
            onlyBlanks = true;
            state = kNormal;
        };
        while (i < s_.size()) {
            const char c = s_[i];
            const size_t next = Skip(i + 1);
            // Checked before the newline test, so a newline inside a block comment neither ends
            // the line nor closes an open directive; onlyBlanks and lineStart keep their values
            // until the comment ends.
            if (state == kBlockComment) {
                if (c == '*' && At(next) == '/') {
                    state = kNormal;
                    i = Skip(next + 1);
                } else {
                    i = next;
                }
                continue;
            }
            if (c == '\n') {
                endLine(i + 1);
                i = next;
                continue;
            }
            if (state == kLineComment) {
                i = next;
            } else if (state == kQuoted) {
                // A backslash inside a literal also consumes the byte after it, joins skipped, so
                // an escaped quote does not end the literal.
                if (c == '\\') i = Skip(next + 1);
                else {
                    if (c == quote) state = kNormal;
                    i = next;
                }
            } else if (c == '/' && At(next) == '*') {
                state = kBlockComment;
                i = Skip(next + 1);
            } else if (c == '/' && At(next) == '/') {
                state = kLineComment;
                i = Skip(next + 1);
            } else if (IsBlank(c)) {
                i = next;
            } else if (onlyBlanks && (c == '#' || (c == '%' && At(next) == ':'))) {
                onlyBlanks = false;
                // For "%:" both bytes are passed.
                size_t at = c == '#' ? next : Skip(next + 1);
                // Blanks and block comments may stand before the name; an unterminated comment
                // runs to the text's end.
                for (;;) {
                    if (at < s_.size() && IsBlank(s_[at])) {
                        at = Skip(at + 1);
                    } else if (At(at) == '/' && At(Skip(at + 1)) == '*') {
                        at = Skip(Skip(at + 1) + 1);
                        while (at < s_.size() && !(s_[at] == '*' && At(Skip(at + 1)) == '/')) at = Skip(at + 1);
                        if (at < s_.size()) at = Skip(Skip(at + 1) + 1);
                    } else {
                        break;
                    }
                }
                std::string name;
                // The name may be empty, as for a lone "#" line.
                while (at < s_.size() && IsIdentifierChar(s_[at])) {
                    name += s_[at];
                    at = Skip(at + 1);
                }
                // The end is provisional; endLine replaces it at the line's end.
                current = {lineStart, s_.size(), at, name, parentheses};
                open = true;
                i = at;
            } else {
                onlyBlanks = false;
                if (c == '"' || c == '\'') {
                    state = kQuoted;
                    quote = c;
                } else if (!open && c == '(') {
                    ++parentheses;
                } else if (!open && c == ')' && parentheses > 0) {
                    --parentheses;
                }
                i = next;
            }
        }
        // A last line without a newline still closes its directive, with end at the text's size.
        endLine(s_.size());
        return found;
    }

private:
    // The first position at or after i that is not a line join (a backslash before "\n" or "\r\n").
    size_t Skip(size_t i) const {
        for (;;) {
            if (i < s_.size() && s_[i] == '\\') {
                if (At(i + 1) == '\n') {
                    i += 2;
                    continue;
                }
                if (At(i + 1) == '\r' && At(i + 2) == '\n') {
                    i += 3;
                    continue;
                }
            }
            return i;
        }
    }
    // Past the end this answers '\0', so lookahead needs no bounds check.
    char At(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

    std::string_view s_;
};

}  // namespace

size_t ByteOrderMarkLength(std::string_view text) {
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

std::string S_Directive::Operand(std::string_view text) const {
    std::string joined;
    // For "#include \\\n <a.h>\n" the span is " \\\n <a.h>\n"; the join is dropped, then the
    // trailing newline, then the leading spaces and tabs, giving "<a.h>".
    const std::string_view rest = text.substr(nameEnd, end - nameEnd);
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (rest[i] == '\\' && i + 2 < rest.size() && rest[i + 1] == '\r' && rest[i + 2] == '\n') {
            i += 2;
            continue;
        }
        joined += rest[i];
    }
    while (!joined.empty() && (joined.back() == '\n' || joined.back() == '\r')) joined.pop_back();
    const size_t first = joined.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : joined.substr(first);
}

std::vector<S_Directive> FindDirectives(std::string_view text) { return C_DirectiveScanner(text).Run(); }
