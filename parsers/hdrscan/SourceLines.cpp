/*
 * Cuts preprocessed text into lines that keep their line ends, maps lines back to source lines
 * through the nearest earlier "#line N", and gives each symbol of a list its trimmed text and
 * source line. FillSymbolTexts drives the rest: it splits the text once, maps every line in one
 * pass, then joins each symbol's line range with JoinLines and looks its start line up in that
 * map.
 */
#include "SourceLines.h"

#include "SymbolList.h"

#include "common/TextNumbers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

constexpr char kLineDirective[] = "#line";
constexpr size_t kLineDirectiveLength = sizeof kLineDirective - 1;

// The decimal number after "#line" (blanks skipped), as atoi reads it but held within int.
long long LineDirectiveNumber(const std::string& line) {
    return LeadingInteger(std::string_view(line).substr(kLineDirectiveLength), INT_MIN, INT_MAX);
}

bool IsLineDirective(const std::string& line) {
    // A bare "#line" with nothing after it fails the length test and counts as an ordinary line.
    return line.size() > kLineDirectiveLength && line.compare(0, kLineDirectiveLength, kLineDirective) == 0;
}

// N + (k - j - 1) for the line k that "#line N" on line j maps, held within int.
int MappedLine(long long n, int k, int j) {
    const long long mapped = n + (k - j - 1);
    return mapped < INT_MIN ? INT_MIN : mapped > INT_MAX ? INT_MAX : static_cast<int>(mapped);
}

}  // namespace

std::string DetectLineEnd(const char* text) {
    if (!text) return {};
    const char* p = std::strpbrk(text, "\r\n");
    if (!p) return {};
    // "\r\n" and "\n\r" give two characters, but "\n\n" is two line ends and gives one; a NUL
    // after the break fails IsLineBreak.
    if (IsLineBreak(p[1]) && p[1] != p[0]) return std::string(p, 2);
    return std::string(p, 1);
}

std::vector<std::string> SplitLines(const char* text) {
    std::vector<std::string> lines;
    if (!text || !*text) return lines;
    const std::string end = DetectLineEnd(text);
    const std::string_view all(text);
    if (end.empty()) {
        lines.emplace_back(all);
        return lines;
    }
    size_t start = 0;
    // Only the detected end cuts lines, so in CR LF text a lone "\n" stays inside its line;
    // "a\r\nb" gives "a\r\n", then "b" from the rest.
    for (size_t found; (found = all.find(end, start)) != std::string_view::npos; start = found + end.size())
        lines.emplace_back(all.substr(start, found + end.size() - start));
    if (start < all.size()) lines.emplace_back(all.substr(start));
    return lines;
}

int MapToSourceLine(const std::vector<std::string>& lines, int k) {
    // A k past the end maps as the last line; a k below 1 skips the loop and gives -1.
    if (k > static_cast<int>(lines.size())) k = static_cast<int>(lines.size());
    for (int j = k; j >= 1; --j) {
        const std::string& line = lines[static_cast<size_t>(j - 1)];
        if (IsLineDirective(line)) return MappedLine(LineDirectiveNumber(line), k, j);
    }
    return -1;
}

std::vector<int> MapAllToSourceLines(const std::vector<std::string>& lines) {
    std::vector<int> mapped(lines.size(), -1);
    int j = 0;
    long long n = 0;
    for (int k = 1; k <= static_cast<int>(lines.size()); ++k) {
        const std::string& line = lines[static_cast<size_t>(k - 1)];
        if (IsLineDirective(line)) {
            j = k;
            n = LineDirectiveNumber(line);
        }
        // Lines before the first directive keep -1, matching MapToSourceLine's answer for them.
        if (j) mapped[static_cast<size_t>(k - 1)] = MappedLine(n, k, j);
    }
    return mapped;
}

bool JoinLines(int first, int last, const std::vector<std::string>& lines, std::string& out) {
    out.clear();
    bool whole = true;
    for (int n = first; n <= last; ++n) {
        // A first of 0 fails at once with empty out; first > last joins nothing and still returns
        // true.
        if (n < 1 || n > static_cast<int>(lines.size())) {
            whole = false;
            break;
        }
        out += lines[static_cast<size_t>(n - 1)];
    }
    constexpr char kBlanks[] = " \t\r\n";
    const size_t begin = out.find_first_not_of(kBlanks);
    if (begin == std::string::npos) {
        out.clear();
    } else {
        // The tail is cut before the front so the offset begin stays valid.
        out.erase(out.find_last_not_of(kBlanks) + 1);
        out.erase(0, begin);
    }
    return whole;
}

void FillSymbolTexts(const char* text, C_SymbolList* list) {
    if (!list || !text || !*text) return;
    const std::vector<std::string> lines = SplitLines(text);
    const std::vector<int> sourceLines = MapAllToSourceLines(lines);
    for (size_t i = 0; C_SymbolInfo* symbol = list->At(i); ++i) {
        const int first = symbol->lines[0];
        int last = first;
        // A symbol whose first line is 0 (unset) fails the join, which leaves its text empty; the
        // failure itself is ignored.
        if (symbol->kind == kSymbolFunctionDeclaration) last = symbol->lines[kSymbolEndLine];
        else if (symbol->kind == kSymbolFunctionDefinition) last = symbol->lines[2];
        JoinLines(first, last, lines, symbol->text);
        // The line a symbol's text starts on, mapped as MapToSourceLine maps it (a line beyond the
        // text maps as the last one).
        const int k = std::min(first, static_cast<int>(lines.size()));
        // A first below 1 gives -1, as MapToSourceLine does.
        symbol->value = k >= 1 ? sourceLines[static_cast<size_t>(k - 1)] : -1;
    }
}
