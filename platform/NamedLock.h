// Named locks between processes: one holder at a time per name. A lock named N is an advisory
// `flock` on the file RuntimeFolder()/EscapeObjectName(N) + ".lock", so a holder that dies (even
// by SIGKILL) releases it at once.
//
// The producer of a lock creates its file once (0600, never over an existing file) and removes
// it when the batch is done; users only open the existing file, and trust it only when it
// belongs to their own user and nobody else may write it.
//
//   C_NamedLock lock;
//   if (lock.Open("tokenMx", &why) == E_NamedObjectOpen::Ok && lock.Lock()) { ...; lock.Unlock(); }
#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Outcome of opening an existing named object (lock file or shared-memory block).
enum class E_NamedObjectOpen {
    Ok,
    Missing,    // no object of that name
    Untrusted,  // it exists but belongs to another user or others may write it
    Failed,     // it exists but cannot be opened, inspected or mapped
};

// Turns an object name into one path component: '%' becomes "%25", '/' "%2F" and '\' "%5C",
// so that distinct names stay distinct and no name can climb out of its folder.
std::string EscapeObjectName(const std::string& name);

// The per-user folder for lock files: $XDG_RUNTIME_DIR when it is an absolute path to a
// folder, otherwise "/tmp".
std::string RuntimeFolder();

// Full path of the lock file of a named lock.
std::string NamedLockPath(const std::string& name);

// True when the open file belongs to the effective user, is a regular file and is not
// writable by group or others. On false, `why` (when given) says what is wrong.
bool IsOwnedAndPrivate(int fd, std::string* why = nullptr);

namespace named_object_detail {
// The outcome of opening the existing named object `what` (say "the lock file /run/x.lock"):
// fd below 0 is classified by errno (a symbolic link refused by O_NOFOLLOW is Untrusted); an
// open fd must pass IsOwnedAndPrivate and is closed when it does not. Ok leaves fd open.
E_NamedObjectOpen CheckOpened(int fd, const std::string& what, std::string* why);
}  // namespace named_object_detail

class C_NamedLock {
public:
    C_NamedLock() = default;
    ~C_NamedLock();
    C_NamedLock(const C_NamedLock&) = delete;
    C_NamedLock& operator=(const C_NamedLock&) = delete;

    // Producer side: creates the lock file with mode 0600. Fails (with a reason) when a file of
    // that name exists already or cannot be made.
    static bool CreateLockFile(const std::string& name, std::string* error);
    // Producer side: removes the lock file; true when it is gone afterwards.
    static bool RemoveLockFile(const std::string& name);

    // Opens the existing lock file of the name (never creates it) and checks that it can be
    // trusted. Closes whatever lock file was open before.
    E_NamedObjectOpen Open(const std::string& name, std::string* why = nullptr);
    bool IsOpen() const { return fd_ >= 0; }

    // Waits without time limit until the lock is held. False only when no file is open or the
    // system refuses the lock.
    bool Lock();
    // Releases the lock when held.
    void Unlock();
    bool IsLocked() const { return locked_; }

    void Close();

    // An exclusive lock on one key (an output file's name, say) among the users of this lock
    // file, apart from the lock itself: users of different keys go on side by side. Keys are
    // spread over slots by a hash, so two keys may now and then share one and wait for each
    // other. Take a key before the lock, never while holding it. Waits without time limit;
    // false when no file is open, it is open read-only, or the system refuses. A process that
    // dies releases its keys.
    bool LockKey(const std::string& key);
    // The same without waiting: false at once when another user holds the key (or its slot).
    bool TryLockKey(const std::string& key);
    void UnlockKey(const std::string& key);

    // The lock file's content is free for notes of its holders about the batch (the converters
    // keep the outputs written so far there); it goes with the file when the producer removes it.
    // Both answer false unless the lock is held; notes are kept below kMaxNotesBytes. ReadNotes
    // reads from byte `from` on, so a holder that keeps what it read before reads only what is new.
    static constexpr size_t kMaxNotesBytes = 16u << 20;
    bool ReadNotes(std::string& notes, size_t from = 0) const;
    bool AppendNote(const std::string& note) const;

private:
    int fd_ = -1;
    bool locked_ = false;
};

// Holds a key of a C_NamedLock for one scope.
class C_NamedKeyGuard {
public:
    C_NamedKeyGuard(C_NamedLock& lock, std::string key)
        : lock_(lock), key_(std::move(key)), held_(lock.LockKey(key_)) {}
    ~C_NamedKeyGuard() {
        if (held_) lock_.UnlockKey(key_);
    }
    C_NamedKeyGuard(const C_NamedKeyGuard&) = delete;
    C_NamedKeyGuard& operator=(const C_NamedKeyGuard&) = delete;

    bool Held() const { return held_; }

private:
    C_NamedLock& lock_;
    std::string key_;
    bool held_;
};

// Holds a C_NamedLock for one scope.
class C_NamedLockGuard {
public:
    explicit C_NamedLockGuard(C_NamedLock& lock) : lock_(lock), held_(lock.Lock()) {}
    ~C_NamedLockGuard() { Release(); }
    C_NamedLockGuard(const C_NamedLockGuard&) = delete;
    C_NamedLockGuard& operator=(const C_NamedLockGuard&) = delete;

    bool Held() const { return held_; }
    void Release() {
        if (held_) lock_.Unlock();
        held_ = false;
    }

private:
    C_NamedLock& lock_;
    bool held_;
};
