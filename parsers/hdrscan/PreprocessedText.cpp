#include "PreprocessedText.h"

#include "SourceLines.h"

#include "common/TextNumbers.h"

#include <sys/random.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>

namespace {

// A marker is "__hdrscan", the run's tag, and one of these words; the begin and after markers
// carry the directive's index and kMarkerTail.
constexpr std::string_view kMarkerHead = "__hdrscan";
constexpr std::string_view kBeginMarker = "_begin_";
constexpr std::string_view kAfterMarker = "_after_";
constexpr std::string_view kMarkerTail = "__";
constexpr std::string_view kEndMarker = "_end__";

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }

// What a directive is to the marking: one to mark (and an "#include_next", which the preprocessor
// does not know: marked, but kept from it), a conditional (after which the line count may
// need restoring: the group it closes may have been skipped with insertions in it), a "#line" of
// the source's own, or anything else.
enum class E_Directive { kMarked, kNotFollowed, kConditional, kLine, kOther };

E_Directive KindOf(const std::string& name) {
    if (name == "define" || name == "include" || name == "undef") return E_Directive::kMarked;
    if (name == "include_next") return E_Directive::kNotFollowed;
    if (name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" || name == "endif")
        return E_Directive::kConditional;
    if (name == "line") return E_Directive::kLine;
    return E_Directive::kOther;
}

struct S_Found {
    size_t begin;  // start of the directive's first physical line
    size_t end;    // after its line end (or the end of the text)
    size_t nameEnd;
    E_Directive kind;
    std::string name;
};

// Finds the directives of a text as the C rules read it: a backslash before a line end joins the
// lines, a comment stands for a blank (a "/*" comment may run over line ends, so a line starting
// inside one starts no directive, and a directive's comment may carry it over several lines), and
// a "#" that is the first thing on a logical line starts a directive, which ends at that logical
// line's end. Blanks and comments may stand between the "#" and the directive's name.
class C_DirectiveScanner {
public:
    explicit C_DirectiveScanner(std::string_view text) : s_(text) {}

    std::vector<S_Found> Run() {
        std::vector<S_Found> found;
        size_t lineStart = 0;
        bool onlyBlanks = true;
        bool open = false;
        S_Found current{};
        enum { kNormal, kBlockComment, kLineComment, kQuoted } state = kNormal;
        char quote = 0;
        size_t i = Skip(0);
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
            } else if (c == '#' && onlyBlanks) {
                onlyBlanks = false;
                size_t at = next;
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
                while (at < s_.size() && IsIdentifierChar(s_[at])) {
                    name += s_[at];
                    at = Skip(at + 1);
                }
                current = {lineStart, s_.size(), at, KindOf(name), name};
                open = true;
                i = at;
            } else {
                onlyBlanks = false;
                if (c == '"' || c == '\'') {
                    state = kQuoted;
                    quote = c;
                }
                i = next;
            }
        }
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
    char At(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

    std::string_view s_;
};

// The number a source's "#line N" gives the next line; 0 when it is not a plain decimal number.
long long LineNumberOf(std::string_view text, size_t nameEnd, size_t end) {
    const std::string_view rest = text.substr(nameEnd, end - nameEnd);
    const size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos || rest[digits] < '0' || rest[digits] > '9') return 0;
    return LeadingInteger(rest.substr(digits), 0, INT_MAX);
}

// Writes the marked text: source lines, markers, and a "#line" before a source line wherever the
// count the preprocessor keeps would differ from the source's own numbering.
class C_MarkedWriter {
public:
    explicit C_MarkedWriter(std::string& out) : out_(out) {}

    void Insert(const std::string& line) {
        out_ += line;
        out_ += '\n';
        ++next_;
        if (!groups_.empty()) groups_.back() = true;
    }
    // Source line n (numbered `number` by the source's own rules) with its bytes.
    void Source(std::string_view bytes, long long number) {
        if ((force_ || next_ != number) && number >= 1) {
            Insert("#line " + std::to_string(number));
            next_ = number;
        }
        force_ = false;
        out_ += bytes;
        if (bytes.empty() || bytes.back() != '\n') out_ += '\n';
        next_ = number + 1;
    }
    // After a conditional directive: a group it closes that held insertions may have been skipped
    // with the "#line" lines in it, and the preprocessor's count must be set again. Each open
    // group remembers whether it holds an insertion; outside every group nothing is skipped.
    void AfterConditional(const std::string& name) {
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            groups_.push_back(false);
            return;
        }
        if (groups_.empty()) return;
        force_ = force_ || groups_.back();
        if (name == "endif") groups_.pop_back();
        else groups_.back() = false;
    }

private:
    std::string& out_;
    long long next_ = 1;
    bool force_ = false;
    std::vector<bool> groups_;
};

// The run's markers: "__hdrscan", its tag, and the word.
class C_Markers {
public:
    explicit C_Markers(const std::string& tag) : head_(std::string(kMarkerHead) + tag) {}

    std::string Begin(size_t index) const { return Numbered(kBeginMarker, index); }
    std::string After(size_t index) const { return Numbered(kAfterMarker, index); }
    std::string End() const { return head_ + std::string(kEndMarker); }
    const std::string& Head() const { return head_; }

    // The directive index of a line that is a begin (or after) marker alone, blanks around it
    // allowed; -1 otherwise.
    long long BeginIndex(std::string_view line) const { return Index(line, kBeginMarker); }
    long long AfterIndex(std::string_view line) const { return Index(line, kAfterMarker); }

    // A marker the preprocessor wrote inside other text (a directive it met while gathering a
    // macro's arguments, which it does not act on) is taken out of the line.
    std::string Without(std::string line) const {
        for (const std::string_view word : {kBeginMarker, kAfterMarker}) {
            const std::string prefix = head_ + std::string(word);
            for (size_t at = 0; (at = line.find(prefix, at)) != std::string::npos;) {
                size_t end = at + prefix.size();
                while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
                if (end == at + prefix.size() || line.compare(end, kMarkerTail.size(), kMarkerTail) != 0) {
                    at = end;
                    continue;
                }
                line.erase(at, end + kMarkerTail.size() - at);
            }
        }
        return line;
    }

private:
    std::string Numbered(std::string_view word, size_t index) const {
        return head_ + std::string(word) + std::to_string(index) + std::string(kMarkerTail);
    }
    long long Index(std::string_view line, std::string_view word) const {
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return -1;
        const size_t last = line.find_last_not_of(" \t\r\n");
        line = line.substr(first, last - first + 1);
        const size_t prefix = head_.size() + word.size();
        if (line.size() <= prefix + kMarkerTail.size() || line.substr(0, head_.size()) != head_ ||
            line.substr(head_.size(), word.size()) != word ||
            line.substr(line.size() - kMarkerTail.size()) != kMarkerTail)
            return -1;
        const std::string_view digits = line.substr(prefix, line.size() - prefix - kMarkerTail.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) return -1;
        return LeadingInteger(digits, 0, INT_MAX);
    }

    std::string head_;
};

bool IsOnly(std::string_view line, std::string_view text) {
    const size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    const size_t last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1) == text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string NewMarkerTag(std::string_view source) {
    // The system's random bytes; should they fail, a generator seeded from the clock and the
    // address space. Either way the tag is checked against the source.
    thread_local std::mt19937_64 fallback(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<uintptr_t>(&source));
    for (;;) {
        uint64_t bits[2];
        if (getrandom(bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
            bits[0] = fallback();
            bits[1] = fallback();
        }
        char tag[34];
        std::snprintf(tag, sizeof tag, "_%016llx%016llx", static_cast<unsigned long long>(bits[0]),
                      static_cast<unsigned long long>(bits[1]));
        if (source.find(tag) == std::string_view::npos) return tag;
    }
}

S_MarkedSource MarkDirectives(const std::string& source, const std::string& tag) {
    S_MarkedSource marked;
    marked.tag = tag;
    const C_Markers markers(tag);
    const std::vector<S_Found> found = C_DirectiveScanner(source).Run();
    C_MarkedWriter writer(marked.text);
    // The source's own "#line" renumbers the lines after it; the restoring lines follow it.
    long long offset = 0;
    size_t at = 0;
    int line = 1;
    // Copies the source's physical lines up to byte `until`, counting them; with `blank`, only
    // their line ends.
    auto copyUntil = [&](size_t until, bool blank = false) {
        while (at < until) {
            size_t end = source.find('\n', at);
            end = end == std::string::npos || end + 1 > until ? until : end + 1;
            writer.Source(blank ? std::string_view() : std::string_view(source).substr(at, end - at), line + offset);
            at = end;
            ++line;
        }
    };
    for (const S_Found& directive : found) {
        copyUntil(directive.begin);
        if (directive.kind == E_Directive::kMarked || directive.kind == E_Directive::kNotFollowed) {
            const size_t index = marked.directives.size();
            const int first = line;
            const bool followed = directive.kind == E_Directive::kMarked;
            writer.Insert(markers.Begin(index));
            copyUntil(directive.end, !followed);
            marked.directives.push_back({directive.begin, directive.end, first, line - 1, followed});
            // A directive continued by a backslash on the text's last line would take the marker in.
            const size_t last = source.find_last_not_of("\r\n", directive.end - 1);
            if (directive.end == source.size() && last != std::string::npos && source[last] == '\\') writer.Insert("");
            writer.Insert(markers.After(index));
            continue;
        }
        copyUntil(directive.end);
        if (directive.kind == E_Directive::kConditional) writer.AfterConditional(directive.name);
        if (directive.kind == E_Directive::kLine) {
            const long long number = LineNumberOf(source, directive.nameEnd, directive.end);
            if (number > 0) offset = number - line;
        }
    }
    copyUntil(source.size());
    // A last line continued by a backslash would take the end marker in: an empty line ends it.
    const size_t last = marked.text.find_last_not_of("\r\n");
    if (last != std::string::npos && marked.text[last] == '\\') marked.text += '\n';
    marked.text += markers.End() + "\n";
    return marked;
}

S_FilteredText FilterPreprocessedText(const std::string& source, const S_MarkedSource& marked,
                                      const std::string& preprocessed) {
    S_FilteredText filtered;
    const C_Markers markers(marked.tag);
    const std::string lineEnd = DetectLineEnd(preprocessed.c_str());
    // The copied lines; the flag tells the source's directive lines from the preprocessor's lines.
    std::vector<std::pair<std::string, bool>> copied;
    std::vector<bool> emitted(marked.directives.size());
    bool inDirective = false;
    bool afterDirective = false;
    std::vector<std::string> pending;
    bool afterComment = false;
    for (const std::string& line : SplitLines(preprocessed.c_str())) {
        if (IsOnly(line, markers.End())) {
            filtered.readToTheEnd = true;
            inDirective = false;
            continue;
        }
        const long long begin = markers.BeginIndex(line);
        if (begin >= 0) {
            const size_t index = static_cast<size_t>(begin);
            if (index < marked.directives.size() && !emitted[index]) {
                emitted[index] = true;
                const S_DirectiveExtent& d = marked.directives[index];
                std::string text = source.substr(d.begin, d.end - d.begin);
                if (text.empty() || text.back() != '\n') text += lineEnd.empty() ? "\n" : lineEnd;
                copied.emplace_back(std::move(text), true);
                if (!d.followed) filtered.notFollowed.push_back(d.firstLine);
            }
            inDirective = true;
            afterComment = false;
            for (std::string& blank : pending) copied.emplace_back(std::move(blank), false);
            pending.clear();
            afterDirective = false;
            continue;
        }
        if (markers.AfterIndex(line) >= 0) {
            inDirective = false;
            afterDirective = true;
            pending.clear();
            continue;
        }
        // What the preprocessor wrote for a directive (its path, its comment, empty lines) is
        // replaced by the source's text.
        if (inDirective) continue;
        const std::string kept = line.find(markers.Head()) == std::string::npos ? line : markers.Without(line);
        // After a directive's end marker the marking's own "#line" follows: the preprocessor
        // writes it as an empty line, or as empty lines and a "#line" of its own. Either is not
        // the source's.
        if (afterDirective && !lineEnd.empty() && kept == lineEnd) {
            pending.push_back(kept);
            continue;
        }
        const bool resynchronised = afterDirective && StartsWith(kept, "#line");
        if (afterDirective && !resynchronised && !pending.empty()) pending.pop_back();
        afterDirective = false;
        if (resynchronised) {
            pending.clear();
            continue;
        }
        for (std::string& blank : pending) copied.emplace_back(std::move(blank), false);
        pending.clear();
        if (StartsWith(kept, "#line")) {
            if (!copied.empty() && !copied.back().second && copied.back().first == lineEnd) copied.pop_back();
            continue;
        }
        // Only the source says how a directive is written; one the preprocessor wrote outside a
        // marker pair is not the source's.
        if (StartsWith(kept, "#define") || StartsWith(kept, "#include")) continue;
        const bool comment = StartsWith(kept, "//");
        if (!(afterComment && !lineEnd.empty() && kept == lineEnd)) copied.emplace_back(kept, false);
        afterComment = comment;
    }
    for (std::string& blank : pending) copied.emplace_back(std::move(blank), false);
    for (const auto& [text, fromSource] : copied) filtered.text += text;
    return filtered;
}
