/*
 * Builds the lock file's path, checks that an opened file can be trusted, and implements
 * C_NamedLock over one descriptor. Open stores a descriptor only after CheckOpened answers Ok.
 * Lock takes a whole-file flock and sets locked_, which ReadNotes and AppendNote require, and
 * Close releases the lock before the descriptor. Keys are fcntl locks on single bytes placed past
 * the notes area, so they stay apart from the flock and from the notes themselves.
 */
#include "NamedLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// '%' is escaped too, so an escape never arises by accident: "a/b" gives "a%2Fb", while the name
// "a%2Fb" gives "a%252Fb".
std::string EscapeObjectName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
        case '%': out += "%25"; break;
        case '/': out += "%2F"; break;
        case '\\': out += "%5C"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string RuntimeFolder() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative value, or one that is not an existing folder, falls back to /tmp.
    if (dir && dir[0] == '/') {
        struct stat st {};
        if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    }
    return "/tmp";
}

std::string NamedLockPath(const std::string& name) { return RuntimeFolder() + "/" + EscapeObjectName(name) + ".lock"; }

// Checks run on the open descriptor, not the path, so the file judged is the one that will be
// used.
bool IsOwnedAndPrivate(int fd, std::string* why) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        if (why) *why = std::string("cannot inspect it: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why) *why = "it is not a regular file";
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (why) *why = "it belongs to another user";
        return false;
    }
    // Only write bits count: a 0644 file passes, a 0664 one fails.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        if (why) *why = "group or others may write it";
        return false;
    }
    return true;
}

namespace named_object_detail {

E_NamedObjectOpen CheckOpened(int fd, const std::string& what, std::string* why) {
    if (fd < 0) {
        // errno is saved before later calls can change it.
        const int error = errno;
        if (error == ENOENT) return E_NamedObjectOpen::Missing;
        if (why) *why = "cannot open " + what + ": " + std::strerror(error);
        // A symbolic link planted in its place is refused by O_NOFOLLOW: not ours to trust.
        return error == ELOOP ? E_NamedObjectOpen::Untrusted : E_NamedObjectOpen::Failed;
    }
    std::string reason;
    if (!IsOwnedAndPrivate(fd, &reason)) {
        // On refusal the descriptor is closed here, so the caller owns fd only when Ok comes back.
        close(fd);
        if (why) *why = what + " cannot be trusted: " + reason;
        return E_NamedObjectOpen::Untrusted;
    }
    return E_NamedObjectOpen::Ok;
}

}  // namespace named_object_detail

C_NamedLock::~C_NamedLock() { Close(); }

bool C_NamedLock::CreateLockFile(const std::string& name, std::string* error) {
    const std::string path = NamedLockPath(name);
    // O_EXCL fails when any file or symbolic link already has the name, so an existing file is
    // never taken over.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot create the lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The umask may only take bits away; make the mode exact anyway.
    fchmod(fd, 0600);
    close(fd);
    return true;
}

bool C_NamedLock::RemoveLockFile(const std::string& name) {
    const std::string path = NamedLockPath(name);
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

E_NamedObjectOpen C_NamedLock::Open(const std::string& name, std::string* why) {
    Close();
    const std::string path = NamedLockPath(name);
    // Read-write for the holders' notes; a lock file we may only read still serves as a lock.
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    // Only EACCES retries read-only; such a descriptor still takes the flock, but key locks and
    // AppendNote fail on it.
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const E_NamedObjectOpen opened = named_object_detail::CheckOpened(fd, "the lock file " + path, why);
    if (opened != E_NamedObjectOpen::Ok) return opened;
    fd_ = fd;
    return E_NamedObjectOpen::Ok;
}

bool C_NamedLock::Lock() {
    if (fd_ < 0) return false;
    if (locked_) return true;
    // EINTR retries; any other error answers false and leaves locked_ unset.
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    locked_ = true;
    return true;
}

void C_NamedLock::Unlock() {
    if (fd_ >= 0 && locked_) flock(fd_, LOCK_UN);
    locked_ = false;
}

namespace {

// Key slots lie past the notes, so no slot ever covers a byte of them.
constexpr off_t kFirstKeySlot = static_cast<off_t>(C_NamedLock::kMaxNotesBytes);
// 65536 one-byte slots after the notes area; keys whose hashes agree modulo this count share a
// byte and exclude each other.
constexpr uint64_t kKeySlots = 1u << 16;

// One byte range per key, the same in every process (FNV-1a of the key).
struct flock KeyRange(const std::string& key, short type) {
    uint64_t hash = 14695981039346656037u;
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211u;
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kFirstKeySlot + static_cast<off_t>(hash % kKeySlots);
    range.l_len = 1;
    return range;
}

// Takes the key's byte with `command` (waiting or not), retried when a signal interrupts it.
bool TakeKeyRange(int fd, const std::string& key, int command) {
    if (fd < 0) return false;
    struct flock range = KeyRange(key, F_WRLCK);
    // Open-file-description locks belong to the descriptor, so two C_NamedLock objects in one
    // process also exclude each other; F_WRLCK needs a descriptor opened for writing.
    while (fcntl(fd, command, &range) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool C_NamedLock::LockKey(const std::string& key) { return TakeKeyRange(fd_, key, F_OFD_SETLKW); }

bool C_NamedLock::TryLockKey(const std::string& key) { return TakeKeyRange(fd_, key, F_OFD_SETLK); }

void C_NamedLock::UnlockKey(const std::string& key) {
    if (fd_ < 0) return;
    struct flock range = KeyRange(key, F_UNLCK);
    fcntl(fd_, F_OFD_SETLK, &range);
}

void C_NamedLock::Close() {
    Unlock();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool C_NamedLock::ReadNotes(std::string& notes, size_t from) const {
    notes.clear();
    if (fd_ < 0 || !locked_ || from > kMaxNotesBytes) return false;
    char buffer[16384];
    for (off_t at = static_cast<off_t>(from);;) {
        const ssize_t n = pread(fd_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // A file grown past kMaxNotesBytes fails the whole read instead of answering a cut-off
        // part.
        if (from + notes.size() + static_cast<size_t>(n) > kMaxNotesBytes) return false;
        notes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

bool C_NamedLock::AppendNote(const std::string& note) const {
    if (fd_ < 0 || !locked_) return false;
    struct stat st {};
    // The file size is the write position, and a note that would take it past kMaxNotesBytes is
    // refused before anything is written.
    if (fstat(fd_, &st) != 0 || static_cast<size_t>(st.st_size) + note.size() > kMaxNotesBytes) return false;
    size_t done = 0;
    while (done < note.size()) {
        // A short write resumes where it stopped: 10 of 25 bytes written continues at st_size +
        // 10.
        const ssize_t n = pwrite(fd_, note.data() + done, note.size() - done, st.st_size + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
