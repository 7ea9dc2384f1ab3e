/*
 * Makes the names of a build's files: output stems, the test for an output's name, paths resolved
 * through links, and the paths and message names of a tool project's files. Both ProjectFilePath
 * and ProjectFilePath's counterpart ProjectFileName read one table, kProjectFileRows, through
 * RowOf.
 */
#include "OutputNames.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace buildoutput {

namespace {

struct S_ProjectFileRow {
    E_ProjectFile file;
    const char* extension;  // in place of the tool project's; null: the tool project itself
    const char* name;
};
constexpr S_ProjectFileRow kProjectFileRows[] = {
    {E_ProjectFile::ToolProject, nullptr, "the tool project"},
    {E_ProjectFile::Log, ".build.log", "the build log"},
    {E_ProjectFile::Record, ".build.record", "the build record"},
    {E_ProjectFile::Journal, ".build.journal", "the build journal"},
};

const S_ProjectFileRow& RowOf(E_ProjectFile file) {
    for (const S_ProjectFileRow& row : kProjectFileRows)
        if (row.file == file) return row;
    // A value with no row falls back to the tool project's row.
    return kProjectFileRows[0];
}

}  // namespace

std::string OutputStem(const std::string& folder, const std::string& baseName) {
    std::string stem = folder + std::string(kOutputPrefix);
    // Only a-z are upper-cased; other bytes, UTF-8 included, pass as they are. ("out/", "b") gives
    // "out/Audio_B".
    for (const char c : baseName) stem += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return stem;
}

bool IsOutputName(std::string_view fileName) {
    // The name must be longer than the prefix, so "Audio_" alone is no output name. The comparison
    // is case-sensitive.
    return fileName.size() > kOutputPrefix.size() && fileName.substr(0, kOutputPrefix.size()) == kOutputPrefix;
}

std::string PathThroughLinks(const std::string& path) {
    const fs::path given(path);
    fs::path head, rest;
    bool dots = false;
    for (const fs::path& part : given) dots = dots || part == "..";
    if (!dots) return path;
    // The components up to the last "..", and those after it.
    std::vector<fs::path> parts(given.begin(), given.end());
    size_t last = parts.size();
    // Stops on the last "..", which exists because `dots` is true. "a/link/../x" gives head
    // "a/link/.." and rest "x".
    while (last-- > 0 && parts[last] != "..") {}
    for (size_t i = 0; i <= last; ++i) head /= parts[i];
    for (size_t i = last + 1; i < parts.size(); ++i) rest /= parts[i];
    std::error_code ec;
    // canonical resolves the head through links and gives an absolute path, so a relative input
    // comes back absolute.
    const fs::path real = fs::canonical(head, ec);
    if (ec) return given.lexically_normal().string();
    return (rest.empty() ? real : (real / rest).lexically_normal()).string();
}

std::string ProjectFilePath(const std::string& twp, E_ProjectFile file) {
    const S_ProjectFileRow& row = RowOf(file);
    if (!row.extension) return twp;
    // The extension of the file name (a dot in a folder's name is none).
    const size_t slash = twp.rfind('/');
    const size_t dot = twp.rfind('.');
    // The dot must come after the first character of the last component. "p/AudioRes.twp" gives
    // "p/AudioRes.build.log", and "my.dir/AudioRes" gives "my.dir/AudioRes.build.log".
    const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has ? twp.substr(0, dot) : twp) + row.extension;
}

const char* ProjectFileName(E_ProjectFile file) { return RowOf(file).name; }

}  // namespace buildoutput
