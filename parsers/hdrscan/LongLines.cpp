#include "LongLines.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace {

// Where the preprocessor looks for <name> after the folders it is given.
const char* const kSystemFolders[] = {"/usr/local/include", "/usr/include"};

// The name of an "#include" line with its delimiter ('"' or '<'), or an empty name.
std::pair<std::string, char> IncludedName(std::string_view line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) return {};
    const char close = line[i] == '"' ? '"' : '>';
    const size_t end = line.find(close, i + 1);
    if (end == std::string_view::npos || end == i + 1) return {};
    return {std::string(line.substr(i + 1, end - i - 1)), line[i]};
}

std::string Describe(const std::string& file, const S_LongLine& found) {
    return "line " + std::to_string(found.line) + (file.empty() ? std::string() : " of " + file) + " is " +
           std::to_string(found.length) + " bytes long; the preprocessor takes lines of at most " +
           std::to_string(kLongestPreprocessedLine) + " bytes";
}

class C_IncludeWalk {
public:
    explicit C_IncludeWalk(const std::vector<std::string>& folders) : folders_(folders) {}

    // The refusal for the text and what it includes, "" when every line fits.
    std::string Check(std::string_view text, const std::string& folder, const std::string& file) {
        const S_LongLine found = FindLongLine(text);
        if (found.line) return Describe(file, found);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const auto [name, delimiter] = IncludedName(text.substr(start, end - start));
            start = end + 1;
            if (name.empty()) continue;
            for (const std::string& candidate : Candidates(name, delimiter, folder)) {
                std::string refusal = CheckFile(candidate);
                if (!refusal.empty()) return refusal;
            }
            if (!special_.empty()) return "the included " + special_ + " is not a regular file";
        }
        return {};
    }

private:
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
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Check(text, std::filesystem::path(path).parent_path().string(), path);
    }

    const std::vector<std::string>& folders_;
    std::set<std::string> seen_;
    std::string special_;   // an included name that is there but no regular file
};

}  // namespace

S_LongLine FindLongLine(std::string_view text) {
    int line = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end - start > kLongestPreprocessedLine) return {line, end - start};
        start = end + 1;
        ++line;
    }
    return {};
}

std::string LongLineRefusal(std::string_view text, const std::string& textFolder,
                            const std::vector<std::string>& includeFolders) {
    return C_IncludeWalk(includeFolders).Check(text, textFolder, {});
}
