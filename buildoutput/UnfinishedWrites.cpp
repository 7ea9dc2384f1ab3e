/*
 * Removes from one folder the temporary files left by interrupted writes of the given names. It
 * counts only regular files owned by the effective user. Each name is keyed by its temporary-name
 * prefix, so a folder entry is matched through the prefix of its target and confirmed by
 * IsTempNameOf. Matches are gathered during the scan and removed only after it, so readdir never
 * walks a folder that is changing under it.
 */
#include "UnfinishedWrites.h"

#include "platform/SafeReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>
#include <memory>
#include <vector>

namespace buildoutput {

void SweepUnfinishedWrites(const std::string& folder, const std::set<std::string>& names,
                           const std::function<void(const std::string& path, const std::string& name)>& removed) {
    std::map<std::string, std::string> byPrefix;  // temporary-name prefix -> the name
    for (const std::string& name : names) byPrefix.emplace(platform::TempNamePrefix(name), name);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    // Nothing is swept when no names are given or the folder cannot be opened.
    if (!dir || byPrefix.empty()) return;
    // (temporary name, the name it was written for)
    std::vector<std::pair<std::string, std::string>> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string file = entry->d_name;
        const std::string target = platform::TempNameTarget(file);
        if (target.empty()) continue;
        // A long name's temporary name holds its first bytes only: the prefix finds the whole name.
        const auto named = byPrefix.find(platform::TempNamePrefix(target));
        if (named != byPrefix.end() && platform::IsTempNameOf(file, named->second))
            found.emplace_back(file, named->second);
    }
    // Checks and removals go through the open folder's descriptor, so they reach the folder that
    // was scanned.
    const int at = ::dirfd(dir.get());
    const uid_t me = ::geteuid();
    for (const auto& [file, name] : found) {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a link be judged as itself, so a link is never removed.
        if (::fstatat(at, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) || info.st_uid != me)
            continue;
        // `folder` is not empty here, because opendir succeeded on it.
        if (::unlinkat(at, file.c_str(), 0) == 0) removed(folder + (folder.back() == '/' ? "" : "/") + file, name);
    }
}

}  // namespace buildoutput
