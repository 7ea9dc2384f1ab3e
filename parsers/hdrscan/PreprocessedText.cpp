#include "PreprocessedText.h"

#include "SourceLines.h"

#include <climits>

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "#include" with blanks allowed around the "#", as a source line writes the directive.
bool IsIncludeDirective(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return false;
    i = line.find_first_not_of(" \t", i + 1);
    return i != std::string::npos && line.compare(i, 7, "include") == 0;
}

bool EndsWithContinuation(const std::string& line) {
    const size_t last = line.find_last_not_of(" \t\r\n");
    return last != std::string::npos && line[last] == '\\';
}

class C_LineFilter {
public:
    C_LineFilter(const std::string& source, const std::string& preprocessed, const std::vector<S_DefineRange>& defines)
        : source_(SplitLines(source.c_str())), defines_(defines), lineEnd_(DetectLineEnd(preprocessed.c_str())) {}

    std::string Run(const std::string& preprocessed) {
        const std::vector<std::string> lines = SplitLines(preprocessed.c_str());
        const std::vector<int> mapped = MapAllToSourceLines(lines);
        bool afterComment = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const int m = mapped[i];
            const bool comment = StartsWith(line, "//");
            if (StartsWith(line, "#line")) {
                if (!copied_.empty() && copied_.back() == lineEnd_) copied_.pop_back();
            } else if (StartsWith(line, "#define")) {
                EmitDefinesBefore(m);
                CopyDirective(m);
            } else if (StartsWith(line, "#include")) {
                const int n = IncludeLine(m);
                // The empty line the preprocessor wrote before a shifted "#include" is not the source's.
                if (n != m && !copied_.empty() && copied_.back() == lineEnd_) copied_.pop_back();
                EmitDefinesBefore(n);
                CopyDirective(n);
            } else if (!lineEnd_.empty() && line == lineEnd_) {
                // An empty line may stand where the preprocessor dropped a definition.
                const bool replaced = EmitDefinesUpTo(m) || InEmittedDefine(m);
                if (!replaced && !afterComment) copied_.push_back(line);
            } else {
                EmitDefinesBefore(m);
                copied_.push_back(line);
            }
            afterComment = comment;
        }
        EmitDefinesBefore(INT_MAX);
        std::string out;
        for (const std::string& line : copied_) out += line;
        return out;
    }

private:
    // The source line of an "#include" line mapped to m: keeping comments, the preprocessor writes
    // an empty line before an "#include", which shifts the mapping of one on the first source line.
    int IncludeLine(int m) const {
        if (m >= 2 && m <= static_cast<int>(source_.size()) && !IsIncludeDirective(source_[m - 1]) &&
            IsIncludeDirective(source_[m - 2]))
            return m - 1;
        return m;
    }

    // Copies source line n with the continued lines above it; nothing when n is outside the source.
    void CopyDirective(int n) {
        if (n < 1 || n > static_cast<int>(source_.size())) return;
        int top = n;
        while (top > 1 && EndsWithContinuation(source_[top - 2])) --top;
        for (int k = top; k <= n; ++k) {
            std::string line = source_[k - 1];
            if (line.empty() || (line.back() != '\n' && line.back() != '\r')) line += lineEnd_;
            copied_.push_back(std::move(line));
        }
    }

    void Emit() {
        emitted_ = defines_[next_];
        CopyDirective(defines_[next_].last);
        ++next_;
    }

    void EmitDefinesBefore(int m) {
        while (next_ < defines_.size() && defines_[next_].first < m) Emit();
    }

    // Emits every definition that starts on or before m; true when the last one covers m.
    bool EmitDefinesUpTo(int m) {
        bool covers = false;
        while (next_ < defines_.size() && defines_[next_].first <= m) {
            covers = defines_[next_].last >= m;
            Emit();
        }
        return covers;
    }

    bool InEmittedDefine(int m) const { return emitted_.first > 0 && emitted_.first <= m && m <= emitted_.last; }

    std::vector<std::string> source_;
    const std::vector<S_DefineRange>& defines_;
    std::string lineEnd_;
    std::vector<std::string> copied_;
    size_t next_ = 0;
    S_DefineRange emitted_{0, 0};
};

constexpr char kMarker[] = "__hdrscan_define_";
constexpr char kEndMarker[] = "__hdrscan_end__";

// "#define" at the start of a line, blanks allowed around the "#".
bool IsDefineDirective(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return false;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 6, "define") != 0) return false;
    const char after = i + 6 < line.size() ? line[i + 6] : '\n';
    return after == ' ' || after == '\t' || after == '\r' || after == '\n';
}

}  // namespace

S_MarkedSource MarkDefines(const std::string& source) {
    S_MarkedSource marked;
    const std::vector<std::string> lines = SplitLines(source.c_str());
    const int count = static_cast<int>(lines.size());
    for (int n = 1; n <= count; ++n) {
        const std::string& line = lines[n - 1];
        const bool continued = n > 1 && EndsWithContinuation(lines[n - 2]);
        if (!continued && IsDefineDirective(line)) {
            int last = n;
            while (last < count && EndsWithContinuation(lines[last - 1])) ++last;
            marked.text += kMarker + std::to_string(marked.defines.size()) + "__\n";
            marked.defines.push_back({n, last});
        }
        marked.text += line;
        if (line.back() != '\n' && line.back() != '\r') marked.text += '\n';
    }
    // The empty line ends a last line continued by a backslash, so the marker stands on its own.
    marked.text += std::string("\n") + kEndMarker + "\n";
    return marked;
}

S_ProcessedDefines ProcessedDefines(const S_MarkedSource& marked, const std::string& output) {
    std::vector<bool> seen(marked.defines.size());
    const size_t markerLength = sizeof kMarker - 1;
    for (size_t at = output.find(kMarker); at != std::string::npos; at = output.find(kMarker, at + markerLength)) {
        size_t index = 0;
        size_t p = at + markerLength;
        bool digits = false;
        while (p < output.size() && output[p] >= '0' && output[p] <= '9' && index < seen.size()) {
            index = index * 10 + static_cast<size_t>(output[p++] - '0');
            digits = true;
        }
        if (digits && index < seen.size() && output.compare(p, 2, "__") == 0) seen[index] = true;
    }
    S_ProcessedDefines processed;
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i]) processed.defines.push_back(marked.defines[i]);
    processed.readToTheEnd = output.find(kEndMarker) != std::string::npos;
    return processed;
}

std::string FilterPreprocessedText(const std::string& source, const std::string& preprocessed,
                                   const std::vector<S_DefineRange>& defines) {
    return C_LineFilter(source, preprocessed, defines).Run(preprocessed);
}
