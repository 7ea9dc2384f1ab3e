// ProjectFileCopy: what the project file held when this window last read or wrote it, so a save can
// tell a change made on disk by another window or program from the window's own key writes. Every
// writer of the open project file takes a fresh copy right after writing; the build's worker is
// one of them, hence the lock.
//
//   copy.Take(file);                       // after opening
//   WriteEnforceRebuildTo(file, 1);
//   copy.Refresh(file);                    // our own write
//   if (copy.ChangedOnDisk(file)) ...      // before a save: ask
#pragma once

#include <QString>

#include <mutex>
#include <string>

class ProjectFileCopy {
public:
    // Remembers the file's bytes now (nothing when it cannot be read).
    void Take(const QString& file);
    // Takes the bytes again when `file` is the one remembered; another file is left alone.
    void Refresh(const QString& file);
    void Forget();
    // True when `file` is the one remembered and it now reads other bytes. A file that cannot be
    // read counts as unchanged: a save writes it afresh.
    bool ChangedOnDisk(const QString& file) const;

private:
    mutable std::mutex m_lock;
    bool m_taken = false;
    std::string m_file;
    std::string m_bytes;
};
