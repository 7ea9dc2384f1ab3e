#include "PreprocessedText.h"

#include "Directives.h"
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
// A "#line" probe is "__hdrscan", the tag, this word, the directive's index and kMarkerTail.
constexpr std::string_view kLineProbe = "_line_";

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
        if (restoring_ && (force_ || next_ != number) && number >= 1) {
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
    // After a source "#line" whose effect is not known, no number the marking could write is sure:
    // it writes none from there on.
    void StopRestoring() { restoring_ = false; }
    // After a source "#line" the preprocessor acted on: its count for the next line.
    void Renumbered(long long number) { next_ = number; }

private:
    std::string& out_;
    bool restoring_ = true;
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

    // The directive index of the first begin or after marker the preprocessor wrote inside other
    // text: the directive stood in a macro's arguments, where the preprocessor reads it as text.
    // -1 when there is none.
    long long EmbeddedIndex(std::string_view line) const {
        for (const std::string_view word : {kBeginMarker, kAfterMarker}) {
            const std::string prefix = head_ + std::string(word);
            for (size_t at = 0; (at = line.find(prefix, at)) != std::string_view::npos;) {
                at += prefix.size();
                size_t end = at;
                while (end < line.size() && end - at < 9 && line[end] >= '0' && line[end] <= '9') ++end;
                if (end > at && line.substr(end, kMarkerTail.size()) == kMarkerTail)
                    return LeadingInteger(line.substr(at, end - at), 0, INT_MAX);
            }
        }
        return -1;
    }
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

// Whether a "/*" comment is open at the end of a line of C text, given whether one was at its start.
bool CommentOpenAfter(std::string_view line, bool inComment) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (inComment) {
            if (c == '*' && next == '/') {
                inComment = false;
                ++i;
            }
        } else if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '/' && next == '*') {
            inComment = true;
            ++i;
        } else if (c == '/' && next == '/') {
            return false;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    return inComment;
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

std::string ProbeLineDirectives(const std::string& source, const std::string& tag) {
    std::string probed;
    size_t at = 0;
    size_t index = 0;
    for (const S_Directive& directive : FindDirectives(source)) {
        if (KindOf(directive.name) != E_Directive::kLine) continue;
        probed.append(source, at, directive.end - at);
        at = directive.end;
        // A directive continued by a backslash on the text's last line would take the probe in.
        if (!probed.empty() && probed.back() == '\\') probed += "\n\n";
        else if (probed.empty() || probed.back() != '\n') probed += '\n';
        probed += std::string(kMarkerHead) + tag + std::string(kLineProbe) + std::to_string(index++) +
                  std::string(kMarkerTail) + " __LINE__\n";
    }
    if (index == 0) return {};
    probed.append(source, at, std::string::npos);
    return probed;
}

std::vector<long long> ReadLineProbes(const std::string& preprocessed, const std::string& tag) {
    std::vector<long long> numbers;
    const std::string head = std::string(kMarkerHead) + tag + std::string(kLineProbe);
    for (const std::string& line : SplitLines(preprocessed.c_str())) {
        const size_t first = line.find_first_not_of(" \t");
        // A probe inside other text stood in a macro's arguments, where the "#line" was not acted on.
        if (first == std::string::npos || line.compare(first, head.size(), head) != 0) continue;
        const std::string_view rest = std::string_view(line).substr(first + head.size());
        const size_t digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos || digits > 9 ||
            rest.substr(digits, kMarkerTail.size()) != kMarkerTail)
            continue;
        const size_t index = static_cast<size_t>(LeadingInteger(rest.substr(0, digits), 0, INT_MAX));
        const std::string_view number = rest.substr(digits + kMarkerTail.size());
        const size_t start = number.find_first_not_of(" \t");
        if (start == std::string_view::npos || number[start] < '0' || number[start] > '9') continue;
        if (numbers.size() <= index) numbers.resize(index + 1);
        numbers[index] = LeadingInteger(number.substr(start), 0, INT_MAX);
    }
    return numbers;
}

S_MarkedSource MarkDirectives(const std::string& source, const std::string& tag,
                              const std::vector<long long>* lineNumbers) {
    S_MarkedSource marked;
    marked.tag = tag;
    const C_Markers markers(tag);
    C_MarkedWriter writer(marked.text);
    // A source "#line" the preprocessor acted on renumbers the lines after it; the restoring lines
    // follow it.
    long long offset = 0;
    size_t lineDirectives = 0;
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
    for (const S_Directive& directive : FindDirectives(source)) {
        const E_Directive kind = KindOf(directive.name);
        copyUntil(directive.begin);
        if (kind == E_Directive::kMarked || kind == E_Directive::kNotFollowed) {
            const size_t index = marked.directives.size();
            const int first = line;
            const bool followed = kind == E_Directive::kMarked;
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
        if (kind == E_Directive::kConditional) writer.AfterConditional(directive.name);
        if (kind == E_Directive::kLine) {
            const size_t index = lineDirectives++;
            if (!lineNumbers) writer.StopRestoring();
            else if (index < lineNumbers->size() && (*lineNumbers)[index] > 0) {
                offset = (*lineNumbers)[index] - line;
                writer.Renumbered((*lineNumbers)[index]);
            }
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
    bool inComment = false;
    for (const std::string& line : SplitLines(preprocessed.c_str())) {
        // A line that starts inside a comment is the comment's text, whatever it starts with.
        const bool startsInComment = inComment;
        inComment = CommentOpenAfter(line, inComment);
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
        const bool hasMarker = line.find(markers.Head()) != std::string::npos;
        if (hasMarker && !filtered.swallowedLine) {
            const long long index = markers.EmbeddedIndex(line);
            if (index >= 0 && static_cast<size_t>(index) < marked.directives.size())
                filtered.swallowedLine = marked.directives[static_cast<size_t>(index)].firstLine;
        }
        const std::string kept = hasMarker ? markers.Without(line) : line;
        // After a directive's end marker the marking's own "#line" follows: the preprocessor
        // writes it as an empty line, or as empty lines and a "#line" of its own. Either is not
        // the source's.
        if (afterDirective && !lineEnd.empty() && kept == lineEnd) {
            pending.push_back(kept);
            continue;
        }
        const bool lineDirective = !startsInComment && StartsWith(kept, "#line");
        const bool resynchronised = afterDirective && lineDirective;
        if (afterDirective && !resynchronised && !pending.empty()) pending.pop_back();
        afterDirective = false;
        if (resynchronised) {
            pending.clear();
            continue;
        }
        for (std::string& blank : pending) copied.emplace_back(std::move(blank), false);
        pending.clear();
        if (lineDirective) {
            if (!copied.empty() && !copied.back().second && copied.back().first == lineEnd) copied.pop_back();
            continue;
        }
        // Only the source says how a directive is written; one the preprocessor wrote outside a
        // marker pair is not the source's. A comment's line that starts so is the comment's.
        if (!startsInComment && (StartsWith(kept, "#define") || StartsWith(kept, "#include"))) continue;
        const bool comment = StartsWith(kept, "//");
        if (!(afterComment && !lineEnd.empty() && kept == lineEnd)) copied.emplace_back(kept, false);
        afterComment = comment;
    }
    for (std::string& blank : pending) copied.emplace_back(std::move(blank), false);
    for (const auto& [text, fromSource] : copied) filtered.text += text;
    return filtered;
}
