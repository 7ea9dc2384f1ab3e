/*
 * Wraps POSIX shared-memory objects that hold a job queue's zero-terminated text. Block names map
 * to a single "/"-prefixed name component; the producer creates and unlinks blocks, and readers,
 * writers and editors open an existing block through OpenExisting, which refuses a missing,
 * unopenable or empty object. Two local holders close the descriptor and unmap the view on every
 * return path of the one-shot calls. C_SharedTextEditor instead keeps its descriptor and mapping
 * across Edit calls, checks them with StillCurrent before reuse, and reopens the name when the
 * block was unlinked or resized. Reads take the bytes up to the first zero byte, or the whole
 * block when there is none.
 */
#include "ShmQueue.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open shared-memory object, closed on every path.
class C_ShmFd {
public:
    explicit C_ShmFd(int fd) : fd_(fd) {}
    ~C_ShmFd() {
        if (fd_ >= 0) close(fd_);
    }
    C_ShmFd(const C_ShmFd&) = delete;
    C_ShmFd& operator=(const C_ShmFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// A mapped view, unmapped on every path.
class C_ShmView {
public:
    C_ShmView(int fd, size_t size, int prot) : size_(size) {
        void* p = mmap(nullptr, size, prot, MAP_SHARED, fd, 0);
        // A failed mapping leaves data_ null, which callers test through Data(); the destructor
        // then skips munmap.
        data_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    ~C_ShmView() {
        if (data_) munmap(data_, size_);
    }
    C_ShmView(const C_ShmView&) = delete;
    C_ShmView& operator=(const C_ShmView&) = delete;
    char* Data() const { return data_; }

private:
    char* data_ = nullptr;
    size_t size_;
};

// Opens an existing block and checks it. On Ok, fd and size are set.
E_NamedObjectOpen OpenExisting(const std::string& blockName, int flags, int& fd, size_t& size, std::string* why) {
    // Reset first, so a caller sees fd -1 and size 0 on every non-Ok return.
    fd = -1;
    size = 0;
    const std::string posix = PosixShmName(blockName);
    if (posix.empty()) return E_NamedObjectOpen::Missing;
    // O_NOFOLLOW and O_CLOEXEC are added to the caller's access mode; the mode 0 matters only with
    // O_CREAT, which no caller here passes.
    const int f = shm_open(posix.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0);
    const E_NamedObjectOpen opened = named_object_detail::CheckOpened(f, "the shared-memory block " + posix, why);
    if (opened != E_NamedObjectOpen::Ok) return opened;
    struct stat st {};
    // A zero-size block cannot be mapped, so it is refused here; the descriptor is closed because
    // fd stays -1 and nobody else would close it.
    if (fstat(f, &st) != 0 || st.st_size <= 0) {
        close(f);
        if (why) *why = "the shared-memory block " + posix + " is empty";
        return E_NamedObjectOpen::Failed;
    }
    fd = f;
    size = static_cast<size_t>(st.st_size);
    return E_NamedObjectOpen::Ok;
}

}  // namespace

std::string QueueBlockName(const std::string& token) {
    std::string name = "Local\\" + token;
    // Starting at offset 6 skips the "Local\" prefix, so only the token's backslashes become
    // slashes: token "a\b" gives "Local\a/b".
    std::replace(name.begin() + 6, name.end(), '\\', '/');
    return name;
}

std::string QueueMutexName(const std::string& token) { return token + "Mx"; }

std::string PosixShmName(const std::string& blockName) {
    std::string name = "/" + EscapeObjectName(blockName);
    // The object lives as a file in /dev/shm: one path component of at most NAME_MAX bytes.
    if (name.size() - 1 > NAME_MAX) return {};
    return name;
}

bool CreateSharedBlock(const std::string& blockName, size_t size, std::string* error) {
    const std::string posix = PosixShmName(blockName);
    if (posix.empty()) {
        if (error) *error = "the shared-memory block name is too long";
        return false;
    }
    // O_EXCL makes the call fail when a block of this name exists already, so an existing object
    // is never reused or resized.
    int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot create the shared-memory block " + posix + ": " + std::strerror(errno);
        return false;
    }
    C_ShmFd guard(fd);
    // The creation mode is reduced by the process umask, so 0600 is set again explicitly.
    fchmod(fd, 0600);
    // Growing with ftruncate zero-fills the object; on failure the name is unlinked so a later
    // O_EXCL create can succeed.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (error) *error = "cannot size the shared-memory block " + posix + ": " + std::strerror(errno);
        shm_unlink(posix.c_str());
        return false;
    }
    return true;
}

bool RemoveSharedBlock(const std::string& blockName) {
    const std::string posix = PosixShmName(blockName);
    // An over-long name can never have been created, so there is nothing to remove.
    if (posix.empty()) return true;
    // A name that is already gone counts as removed, so removing twice still succeeds.
    return shm_unlink(posix.c_str()) == 0 || errno == ENOENT;
}

E_NamedObjectOpen ReadSharedText(const std::string& blockName, std::string& text, std::string* why) {
    text.clear();
    int fd = -1;
    size_t size = 0;
    E_NamedObjectOpen result = OpenExisting(blockName, O_RDONLY, fd, size, why);
    if (result != E_NamedObjectOpen::Ok) return result;
    C_ShmFd guard(fd);
    C_ShmView view(fd, size, PROT_READ);
    if (!view.Data()) {
        if (why) *why = std::string("cannot map the shared-memory block: ") + std::strerror(errno);
        return E_NamedObjectOpen::Failed;
    }
    const char* end = static_cast<const char*>(std::memchr(view.Data(), 0, size));
    // Without any zero byte the whole block is taken as text.
    text.assign(view.Data(), end ? static_cast<size_t>(end - view.Data()) : size);
    return E_NamedObjectOpen::Ok;
}

E_SharedWrite WriteSharedText(const std::string& blockName, const std::string& text, size_t limit,
                              E_NamedObjectOpen* openResult, std::string* why) {
    int fd = -1;
    size_t size = 0;
    E_NamedObjectOpen result = OpenExisting(blockName, O_RDWR, fd, size, why);
    if (openResult) *openResult = result;
    if (result != E_NamedObjectOpen::Ok) return E_SharedWrite::NotOpened;
    C_ShmFd guard(fd);
    // The limit can only lower the room below the block size: a 1048576-byte block with limit 100
    // takes at most 99 text bytes plus the zero byte.
    const size_t room = std::min(size, limit);
    if (text.size() + 1 > room) {
        if (why)
            *why =
                "the text needs " + std::to_string(text.size() + 1) + " bytes, the block holds " + std::to_string(room);
        return E_SharedWrite::TooLong;
    }
    // The mapping is made only after the length check, so a text that is too long leaves the block
    // untouched.
    C_ShmView view(fd, size, PROT_READ | PROT_WRITE);
    if (!view.Data()) {
        // The open itself succeeded, so openResult is overwritten to report the mapping failure as
        // Failed.
        if (openResult) *openResult = E_NamedObjectOpen::Failed;
        if (why) *why = std::string("cannot map the shared-memory block: ") + std::strerror(errno);
        return E_SharedWrite::NotOpened;
    }
    std::memcpy(view.Data(), text.data(), text.size());
    view.Data()[text.size()] = '\0';
    return E_SharedWrite::Written;
}

E_NamedObjectOpen EditSharedText(const std::string& blockName,
                                 const std::function<size_t(char* text, size_t length)>& edit, std::string* why) {
    // A temporary editor opens, maps, edits and releases the block within this one call.
    return C_SharedTextEditor(blockName).Edit(edit, why);
}

C_SharedTextEditor::C_SharedTextEditor(std::string blockName) : m_name(std::move(blockName)) {}

C_SharedTextEditor::~C_SharedTextEditor() { Release(); }

// Every member is reset, so a later Edit opens the name anew and a second Release does nothing.
void C_SharedTextEditor::Release() {
    if (m_data) munmap(m_data, m_size);
    if (m_fd >= 0) close(m_fd);
    m_data = nullptr;
    m_fd = -1;
    m_size = 0;
}

// False when the open block can no longer be used as it is: `refused` says Untrusted for a block
// that may not be trusted any more, Missing for one removed or resized (to be opened anew).
bool C_SharedTextEditor::StillCurrent(std::string* why, E_NamedObjectOpen& refused) const {
    struct stat st {};
    // st_nlink 0 means the name was unlinked, and a changed size would make m_size wrong for the
    // mapping; both lead to a fresh open.
    if (fstat(m_fd, &st) != 0 || st.st_nlink == 0 || static_cast<size_t>(st.st_size) != m_size) {
        refused = E_NamedObjectOpen::Missing;
        return false;
    }
    std::string reason;
    // Ownership and privacy are checked on each reuse, not only when the block was first opened.
    if (!IsOwnedAndPrivate(m_fd, &reason)) {
        if (why) *why = "the shared-memory block " + PosixShmName(m_name) + " cannot be trusted: " + reason;
        refused = E_NamedObjectOpen::Untrusted;
        return false;
    }
    return true;
}

E_NamedObjectOpen C_SharedTextEditor::Edit(const std::function<size_t(char* text, size_t length)>& edit,
                                           std::string* why) {
    if (m_data) {
        E_NamedObjectOpen refused = E_NamedObjectOpen::Ok;
        if (!StillCurrent(why, refused)) {
            Release();
            // Missing falls through to a fresh open of the name, which itself reports Missing when
            // the block is gone; Untrusted returns at once.
            if (refused == E_NamedObjectOpen::Untrusted) return refused;
        }
    }
    if (!m_data) {
        const E_NamedObjectOpen result = OpenExisting(m_name, O_RDWR, m_fd, m_size, why);
        if (result != E_NamedObjectOpen::Ok) return result;
        void* p = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (p == MAP_FAILED) {
            if (why) *why = std::string("cannot map the shared-memory block: ") + std::strerror(errno);
            // Undoes the open so the editor stays released and the next Edit starts from the name
            // again.
            close(m_fd);
            m_fd = -1;
            m_size = 0;
            return E_NamedObjectOpen::Failed;
        }
        m_data = static_cast<char*>(p);
    }
    const char* end = static_cast<const char*>(std::memchr(m_data, 0, m_size));
    const size_t length = end ? static_cast<size_t>(end - m_data) : m_size;
    // Example: with length 10, kept 4 puts a zero byte at offset 4 and ends the text there; kept
    // 10 or more writes no zero byte.
    const size_t kept = edit(m_data, length);
    // A text that filled the whole block has no room for a zero byte: it only ends early.
    if (kept < length) m_data[kept] = '\0';
    return E_NamedObjectOpen::Ok;
}
