#include "LongLines.h"

#include "Directives.h"
#include "SourceLines.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

namespace {

// Where the preprocessor looks for <name> after the folders it is given.
const char* const kSystemFolders[] = {"/usr/local/include", "/usr/include"};

// How many macros deep an include's name is followed ("#define A B", "#define B \"x.h\"").
constexpr int kMacroDepth = 16;

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first token of an include's operand: a quoted or bracketed name with its delimiter ('"' or
// '<'), or a macro's name (delimiter 0); an empty name when it is none of these.
std::pair<std::string, char> IncludedName(std::string_view operand) {
    if (operand.empty()) return {};
    if (operand[0] == '"' || operand[0] == '<') {
        const char close = operand[0] == '"' ? '"' : '>';
        const size_t end = operand.find(close, 1);
        if (end == std::string_view::npos || end == 1) return {};
        return {std::string(operand.substr(1, end - 1)), operand[0]};
    }
    size_t end = 0;
    while (end < operand.size() && IsNameCharacter(operand[end])) ++end;
    return {std::string(operand.substr(0, end)), 0};
}

std::string Describe(const std::string& file, const S_LongLine& found) {
    std::string where = "line " + std::to_string(found.line) + (file.empty() ? std::string() : " of " + file);
    if (found.lines > 1)
        where += " (joined by backslashes with the " + std::to_string(found.lines - 1) + " lines after it)";
    return where + " is " + std::to_string(found.length) + " bytes long; the preprocessor takes lines of at most " +
           std::to_string(kLongestPreprocessedLine) + " bytes";
}

class C_IncludeWalk {
public:
    C_IncludeWalk(const std::vector<std::string>& folders, const std::vector<std::string>& definitions)
        : folders_(folders) {
        for (const std::string& definition : definitions) {
            const size_t equals = definition.find('=');
            if (equals != std::string::npos) Define(definition.substr(0, equals), definition.substr(equals + 1));
        }
    }

    // The refusal for the text and what it includes, "" when every line fits.
    std::string Check(std::string_view text, const std::string& folder, const std::string& file) {
        std::string refusal = CheckText(text, folder, file);
        // An include named by a macro defined only further on is followed once every definition is known.
        for (size_t seen = 0; refusal.empty() && seen != definitionCount_;) {
            seen = definitionCount_;
            const std::vector<S_Pending> pending = pending_;
            for (const S_Pending& include : pending) {
                refusal = CheckNamed(include.macro, 0, include.folder);
                if (!refusal.empty()) break;
            }
        }
        return refusal;
    }

private:
    struct S_Pending {
        std::string macro;
        std::string folder;
    };

    void Define(const std::string& name, std::string_view replacement) {
        const size_t first = replacement.find_first_not_of(" \t");
        const auto [value, delimiter] =
            IncludedName(first == std::string_view::npos ? std::string_view() : replacement.substr(first));
        if (name.empty() || value.empty()) return;
        const std::string token = delimiter ? delimiter + value + (delimiter == '"' ? '"' : '>') : value;
        std::vector<std::string>& values = macros_[name];
        if (std::find(values.begin(), values.end(), token) == values.end()) {
            values.push_back(token);
            ++definitionCount_;
        }
    }

    std::string CheckText(std::string_view text, const std::string& folder, const std::string& file) {
        const S_LongLine found = FindLongLine(text);
        if (found.line) return Describe(file, found);
        for (const S_Directive& directive : FindDirectives(text)) {
            const std::string operand = directive.Operand(text);
            if (directive.name == "define") {
                const std::string_view rest = operand;
                size_t end = 0;
                while (end < rest.size() && IsNameCharacter(rest[end])) ++end;
                // A function-like macro ("NAME(") names no file by itself.
                if (end > 0 && (end == rest.size() || rest[end] != '('))
                    Define(std::string(rest.substr(0, end)), rest.substr(end));
            } else if (directive.name == "include" || directive.name == "include_next" || directive.name == "import") {
                const auto [name, delimiter] = IncludedName(operand);
                if (name.empty()) continue;
                if (!delimiter) pending_.push_back({name, folder});
                std::string refusal = CheckNamed(name, delimiter, folder);
                if (!refusal.empty()) return refusal;
            }
        }
        return {};
    }

    // Checks the files an include's name may open: the name itself, or every value of the macro.
    std::string CheckNamed(const std::string& name, char delimiter, const std::string& folder, int depth = 0) {
        if (!delimiter) {
            const auto values = macros_.find(name);
            if (values == macros_.end() || depth >= kMacroDepth) return {};
            const std::vector<std::string> tokens = values->second;
            for (const std::string& token : tokens) {
                const auto [inner, innerDelimiter] = IncludedName(token);
                std::string refusal = CheckNamed(inner, innerDelimiter, folder, depth + 1);
                if (!refusal.empty()) return refusal;
            }
            return {};
        }
        for (const std::string& candidate : Candidates(name, delimiter, folder)) {
            std::string refusal = CheckFile(candidate);
            if (!refusal.empty()) return refusal;
        }
        if (!special_.empty()) return "the included " + special_ + " is not a regular file";
        return {};
    }

    std::vector<std::string> Candidates(const std::string& name, char delimiter, const std::string& folder) {
        namespace fs = std::filesystem;
        std::vector<std::string> out;
        std::vector<std::string> places;
        if (fs::path(name).is_absolute()) {
            places.push_back({});
        } else {
            if (delimiter == '"') places.push_back(folder);
            places.insert(places.end(), folders_.begin(), folders_.end());
            places.insert(places.end(), std::begin(kSystemFolders), std::end(kSystemFolders));
        }
        for (const std::string& place : places) {
            std::error_code ec;
            const fs::path path = place.empty() ? fs::path(name) : fs::path(place) / name;
            const fs::file_status status = fs::status(path, ec);
            if (fs::is_regular_file(status)) out.push_back(fs::weakly_canonical(path, ec).string());
            // A device or a pipe could feed the preprocessor without end, or never answer.
            else if (fs::exists(status) && !fs::is_directory(status)) special_ = path.string();
        }
        return out;
    }

    std::string CheckFile(const std::string& path) {
        if (!seen_.insert(path).second) return {};
        std::string text;
        // A file that cannot be read is the preprocessor's to report.
        if (!platform::ReadRegularFile(path, &text)) return {};
        return CheckText(text, std::filesystem::path(path).parent_path().string(), path);
    }

    const std::vector<std::string>& folders_;
    std::set<std::string> seen_;
    std::string special_;                                     // an included name that is there but no regular file
    std::map<std::string, std::vector<std::string>> macros_;  // object-like macro -> its first tokens
    size_t definitionCount_ = 0;
    std::vector<S_Pending> pending_;  // includes named by a macro
};

}  // namespace

namespace {

// Calls take(first physical line, physical lines, start, end) for each logical line's physical
// pieces: a backslash right before "\n" or "\r\n" continues the line.
template <typename Take>
void WalkLogicalLines(std::string_view text, Take take) {
    int line = 1;
    size_t start = 0;
    std::vector<std::pair<size_t, size_t>> pieces;
    while (start < text.size()) {
        const int first = line;
        pieces.clear();
        for (;;) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            size_t cut = end;
            if (cut > start && text[cut - 1] == '\r') --cut;
            const bool continued = end < text.size() && cut > start && text[cut - 1] == '\\';
            pieces.emplace_back(start, continued ? cut - 1 : cut);
            start = end + 1;
            ++line;
            if (!continued || start >= text.size()) break;
        }
        if (!take(first, line - first, pieces)) return;
    }
}

}  // namespace

S_LongLine FindLongLine(std::string_view text) {
    S_LongLine found;
    // The preprocessor never reads a byte-order mark (McppRunner.h).
    WalkLogicalLines(text.substr(ByteOrderMarkLength(text)),
                     [&](int first, int lines, const std::vector<std::pair<size_t, size_t>>& pieces) {
                         size_t length = 0;
                         for (const auto& [from, to] : pieces) length += to - from;
                         if (length <= kLongestPreprocessedLine) return true;
                         found = {first, length, lines};
                         return false;
                     });
    return found;
}

std::string LongExpansionRefusal(std::string_view preprocessed) {
    // Lines are looked at in place; the lines are cut and mapped to the source only for a refusal.
    size_t start = 0;
    while (start < preprocessed.size()) {
        size_t end = preprocessed.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = preprocessed.size();
        if (end - start > kLongestPreprocessedLine) {
            const std::string whole(preprocessed);
            const std::vector<std::string> lines = SplitLines(whole.c_str());
            const int index = static_cast<int>(
                std::count(preprocessed.begin(), preprocessed.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
            const int source = MapToSourceLine(lines, index + 1);
            const std::string where = source > 0 ? "line " + std::to_string(source) : std::string("a line");
            return where + ": a macro expansion makes it longer than the preprocessor takes (lines of at most " +
                   std::to_string(kLongestPreprocessedLine) + " bytes), and the preprocessor cut it";
        }
        start = end + 1;
    }
    return "";
}

std::string LongLineRefusal(std::string_view text, const std::string& textFolder,
                            const std::vector<std::string>& includeFolders,
                            const std::vector<std::string>& definitions) {
    return C_IncludeWalk(includeFolders, definitions).Check(text, textFolder, {});
}
