// One build of a project folder at a time, whoever starts it: the desktop (with its
// $XDG_RUNTIME_DIR), a terminal under su, sudo or cron (without it), or another user of a shared
// project. The lock is a file in the folder itself (BuildLockPath, beside the build record), so
// every build of the folder sees it: made by an exclusive create (never over anything at its
// name) and held with an advisory `flock` for the whole build, with the holder's process id in
// it. A second build finds it and is refused, naming the holder. Where `flock` does not exclude
// across the spellings of one folder (FUSE drivers of FAT and exFAT give `LockProj` and `lockproj`
// inodes of their own), the file's existence is the lock and a holder that is gone is told by its
// process id. Only where the folder takes no file at all (a read-only mount, a folder this user may
// not write) does the lock go to the user's lock folder (RuntimeBuildLockPath, named by the
// folder's device and inode); nothing is then written in the folder anyway.
//
// A lock file is only ever taken over when it is a regular file of this user with one link and
// mode 0600 (where the file system keeps modes: FAT and exFAT show every file with the mount's)
// that no build holds: it is removed and a new one made. Anything else at the name (a
// hard link to some file, a file of another user, a FIFO, a folder, a symbolic link) is left as it
// is, never opened for writing, and the build is refused, naming the entry and why: a build never
// runs unlocked. A holder that ends, however it ends (SIGKILL too), lets the lock go with its
// descriptor; a build that ends removes its lock file.
//
//   C_BuildLock lock;
//   std::string holder, why;
//   switch (lock.Take(folder, &holder, &why)) {
//   case Held: ... refuse, naming `holder` ...; case Refused: ... `why` ...
//   }
#pragma once

#include <string>

struct statfs;

// The lock file of builds of `folder`, in the folder: "<folder>/Tonewright.build.lock".
std::string BuildLockPath(const std::string& folder);
// The lock file in the user's lock folder (RuntimeFolder), for a folder that takes no file; ""
// when the folder cannot be looked at.
std::string RuntimeBuildLockPath(const std::string& folder);

// The calls the lock is taken with: the system's, or a test's stand-in (a null member is the
// system's call). Returns the calls before.
struct S_LockCalls {
    int (*flock)(int fd, int operation) = nullptr;
    int (*fstatfs)(int fd, struct statfs* info) = nullptr;
};
S_LockCalls SetLockCalls(S_LockCalls calls);

class C_BuildLock {
public:
    enum class E_Take {
        Taken,    // this build holds the folder
        Held,     // another build holds it: `holder` names its process
        Refused,  // no lock can be had: `why` names the entry and what is wrong with it
    };
    C_BuildLock() = default;
    ~C_BuildLock();
    C_BuildLock(const C_BuildLock&) = delete;
    C_BuildLock& operator=(const C_BuildLock&) = delete;

    E_Take Take(const std::string& folder, std::string* holder, std::string* why);
    // The lock file held (after Taken).
    const std::string& Path() const { return m_path; }

private:
    enum class E_At { Taken, Held, Refused, NoFile };
    E_At TakeAt(const std::string& path, std::string* holder, std::string* why);

    std::string m_path;
    int m_fd = -1;
};
