// One build of an output folder at a time. A build holds a lock file for the folder it writes its
// outputs into (BuildLockPath: in the user's lock folder, named by the folder's device and inode,
// so every spelling of the folder, a link to it or a bind mount of it, names one lock): an
// advisory `flock` kept for the whole build, with its process id written in it. A second build of
// the folder (a second terminal, or the command line beside the desktop) finds it held and is
// refused, naming the holder. A holder that ends, however it ends (SIGKILL too), lets the lock go
// with its descriptor, so a lock file a process that is gone left is taken over at once; a build
// that ends removes its lock file.
//
//   C_BuildLock lock;
//   std::string holder, why;
//   if (lock.Take(folder, &holder, &why) == C_BuildLock::E_Take::Held) ... refuse, naming `holder` ...
#pragma once

#include <string>

// The lock file of builds of `folder`; "" when the folder cannot be looked at.
std::string BuildLockPath(const std::string& folder);

class C_BuildLock {
public:
    enum class E_Take {
        Taken,   // this build holds the folder
        Held,    // another build holds it: `holder` names its process
        NoLock,  // no lock can be had (the lock folder takes no file, a file there is not this
                 // user's own, or no lock is granted): the build goes on without one, `why` says why
    };
    C_BuildLock() = default;
    ~C_BuildLock();
    C_BuildLock(const C_BuildLock&) = delete;
    C_BuildLock& operator=(const C_BuildLock&) = delete;

    E_Take Take(const std::string& folder, std::string* holder, std::string* why);

private:
    std::string m_path;
    int m_fd = -1;
};
