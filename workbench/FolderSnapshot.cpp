/*
 * Records a folder before something is written into it, so the folder can later be put back. The
 * constructor walks the tree once and keeps, for each path, a stamp of device, inode, size, and
 * modification and change times, plus the bytes of regular files within the caps. PutBack walks
 * the tree again, removes the paths it did not record, and rewrites each recorded file whose stamp
 * changed. A folder that did not exist at construction is removed whole.
 */
#include "FolderSnapshot.h"

#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A replace gives a new file, a write in place new times: either changes the stamp.
std::string Stamp(const struct stat& st) {
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
           std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
}

}  // namespace

FolderSnapshot::FolderSnapshot(const QString& folder) : m_folder(folder.toStdString()) {
    std::error_code ec;
    m_existed = fs::is_directory(m_folder, ec);
    if (!m_existed) return;
    // Running total of kept bytes. For example, with 62 MiB already kept, a 3 MiB file fails kept
    // + size <= 64 MiB, so it is only stamped and PutBack can only report it.
    size_t kept = 0;
    for (auto it = fs::recursive_directory_iterator(m_folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat st {};
        S_Entry entry;
        // lstat stamps a symbolic link as itself, not its target. Folders, links and entries lstat
        // cannot read get an empty stamp, which PutBack skips.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            entry.stamp = Stamp(st);
            std::string bytes;
            const size_t size = static_cast<size_t>(st.st_size);
            if (size <= kKeptBytes && kept + size <= kKeptTotal && platform::ReadRegularFile(path, &bytes)) {
                kept += bytes.size();
                entry.bytes = std::move(bytes);
            }
        }
        m_before.emplace(path, std::move(entry));
    }
}

QStringList FolderSnapshot::PutBack() const {
    QStringList problems;
    std::error_code ec;
    if (!m_existed) {
        fs::remove_all(m_folder, ec);
        if (ec) problems << QString::fromStdString(m_folder + ": " + ec.message());
        return problems;
    }
    std::vector<std::string> added;
    for (auto it = fs::recursive_directory_iterator(m_folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        const auto found = m_before.find(path);
        if (found == m_before.end()) {
            added.push_back(path);
            // A new folder goes whole.
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        const S_Entry& entry = found->second;
        if (entry.stamp.empty() || ::lstat(path.c_str(), &st) != 0 || Stamp(st) == entry.stamp) continue;
        std::string why;
        if (!entry.bytes) problems << QString::fromStdString(path + ": written over, its old bytes were not kept");
        else if (!platform::ReplaceFile(path, entry.bytes->data(), entry.bytes->size(), &why))
            problems << QString::fromStdString(why);
    }
    // Removed in reverse order of discovery. No added folder is entered, so each added entry goes
    // whole through remove_all, and a failure only adds a problem text.
    for (auto at = added.rbegin(); at != added.rend(); ++at) {
        std::error_code removed;
        fs::remove_all(*at, removed);
        if (removed) problems << QString::fromStdString(*at + ": " + removed.message());
    }
    return problems;
}
