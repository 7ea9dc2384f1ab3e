/*
 * Path helpers and C_IncludeFolders, which keeps each include folder as given and as resolved
 * against base_. SetBaseFolder re-resolves every entry when the base changes; Resolve rebuilds the
 * entries. ResolveSourcePath tries the base folder and then each resolved entry in order.
 */
#include "IncludeFolders.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

std::string ForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

const std::string& StartupDirectory() {
    // Read once on the first call; on failure the error code leaves the path empty.
    static const std::string folder = [] {
        std::error_code ec;
        return fs::current_path(ec).string();
    }();
    return folder;
}

std::string CombinePath(const std::string& base, const std::string& path) {
    // Folds "." and ".." lexically without touching the disk: "a/" with "b/../c/" gives "a/c"; a
    // root "/" keeps its slash.
    std::string joined = (fs::path(ForwardSlashes(base)) / fs::path(ForwardSlashes(path))).lexically_normal().string();
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    return joined;
}

// Only a leading slash or backslash counts, so a drive path such as "C:\x" is treated as relative.
bool IsAbsolutePath(const char* path) { return path && (path[0] == '/' || path[0] == '\\'); }

bool PathExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

int C_IncludeFolders::SetBaseFolder(const char* folder, const std::string& moduleFolder) {
    if (!folder) return 0;
    const std::string base = IsAbsolutePath(folder) ? CombinePath("/", folder) : CombinePath(moduleFolder, folder);
    // Entries are re-resolved only when the folded base actually differs.
    if (base != base_) {
        base_ = base;
        for (S_Entry& entry : entries_) entry.resolved = ResolveExisting(entry.given);
    }
    return 1;
}

int C_IncludeFolders::Resolve(I_CUStringList* folders) {
    if (!folders) return 0;
    Resolve(ReadStringList(folders));
    return 1;
}

void C_IncludeFolders::Resolve(const std::vector<std::string>& folders) {
    entries_.clear();
    for (const std::string& given : folders) entries_.push_back({given, ResolveExisting(given)});
}

bool C_IncludeFolders::SameSet(I_CUStringList* folders) const {
    std::set<std::string> next, current;
    // Compares resolved sets, so order and duplicates do not matter, and every missing folder
    // folds into the same "".
    for (const std::string& given : ReadStringList(folders)) next.insert(ResolveExisting(given));
    for (const S_Entry& entry : entries_) current.insert(entry.resolved);
    return next == current;
}

std::string C_IncludeFolders::ResolveExisting(const std::string& given) const {
    const std::string path = IsAbsolutePath(given.c_str())
                                 ? CombinePath("/", given)
                                 : CombinePath(base_.empty() ? StartupDirectory() : base_, given);
    return PathExists(path) ? path : std::string();
}

std::string C_IncludeFolders::ResolveSourcePath(const std::string& path) const {
    if (IsAbsolutePath(path.c_str())) return path;
    std::string found = ResolveExisting(path);
    if (!found.empty()) return found;
    for (const S_Entry& entry : entries_) {
        // Folders that did not exist when resolved are skipped.
        if (entry.resolved.empty()) continue;
        found = CombinePath(entry.resolved, path);
        if (PathExists(found)) return found;
    }
    return {};
}

std::vector<std::string> ReadStringList(I_CUStringList* list) {
    std::vector<std::string> texts;
    if (!list) return texts;
    // Rewinds the list first; a null from GetNext ends the read.
    list->MoveFirst();
    while (const char* text = list->GetNext()) texts.emplace_back(text);
    return texts;
}
