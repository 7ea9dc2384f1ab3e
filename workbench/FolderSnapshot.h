// FolderSnapshot: what a folder held before a new project was written into it, so a Save As or a
// Duplicate that fails part way puts the folder back: what it added is removed, and a file it wrote
// over gets its old bytes again (files up to kKeptBytes each, kKeptTotal in all, are kept for that).
//
//   FolderSnapshot target(folder);
//   if (!WroteWholeProject()) problems = target.PutBack();
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

class FolderSnapshot {
public:
    static constexpr size_t kKeptBytes = size_t{4} << 20;
    static constexpr size_t kKeptTotal = size_t{64} << 20;

    explicit FolderSnapshot(const QString& folder);
    // Puts the folder back as it was (the whole folder goes when it was not there): what could not
    // be put back, one text a path with the system's reason.
    QStringList PutBack() const;

private:
    struct S_Entry {
        std::string stamp;                 // identity, size and times; empty for a folder
        std::optional<std::string> bytes;  // a file's bytes when they were kept
    };
    std::string m_folder;
    bool m_existed = false;
    std::map<std::string, S_Entry> m_before;
};
