/*
 * Implements OpenedFile over one descriptor that is read only with pread, so no reader moves a
 * shared offset. Stream wraps the file in a glibc fopencookie stream whose cookie, an
 * S_StreamPlace, holds a reference to the file and the stream's own position. The read and seek
 * callbacks work on that position, and closing the stream deletes the cookie, dropping its
 * reference.
 */
#include "OpenedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "RegularFile.h"

namespace platform {

namespace {

// A stream's own place in the file it reads.
struct S_StreamPlace {
    std::shared_ptr<const OpenedFile> file;
    off64_t position = 0;
};

ssize_t ReadPlace(void* cookie, char* bytes, size_t size) {
    auto* place = static_cast<S_StreamPlace*>(cookie);
    const int64_t got = place->file->ReadAt(bytes, size, static_cast<uint64_t>(place->position));
    if (got < 0) return -1;
    place->position += got;
    return static_cast<ssize_t>(got);
}

int SeekPlace(void* cookie, off64_t* offset, int whence) {
    auto* place = static_cast<S_StreamPlace*>(cookie);
    off64_t base = 0;
    if (whence == SEEK_CUR) {
        base = place->position;
    } else if (whence == SEEK_END) {
        const int64_t size = place->file->Size();
        if (size < 0) return -1;
        base = size;
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    // A target before byte 0 fails with EINVAL; one past the end is allowed, and reads there
    // answer 0.
    if ((*offset < 0 && base < -*offset)) {
        errno = EINVAL;
        return -1;
    }
    place->position = base + *offset;
    *offset = place->position;
    return 0;
}

int ClosePlace(void* cookie) {
    delete static_cast<S_StreamPlace*>(cookie);
    return 0;
}

}  // namespace

std::shared_ptr<const OpenedFile> OpenedFile::Open(const std::string& path, std::string* why) {
    const int fd = OpenRegularFileDescriptor(path, why);
    if (fd < 0) return nullptr;
    // Plain new because the constructor is private; the shared ownership made here is what
    // Stream's shared_from_this relies on.
    return std::shared_ptr<const OpenedFile>(new OpenedFile(fd, path));
}

OpenedFile::~OpenedFile() { ::close(m_fd); }

int64_t OpenedFile::Size() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool OpenedFile::Times(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) const {
    return ReadDescriptorTimes(m_fd, creation, lastAccess, lastWrite);
}

int64_t OpenedFile::ReadAt(void* bytes, size_t size, uint64_t offset) const {
    size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(m_fd, static_cast<char*>(bytes) + done, size - done, static_cast<off_t>(offset + done));
        // 0 means end of file, so fewer than size bytes come back only at the end.
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

std::FILE* OpenedFile::Stream() const {
    auto* place = new S_StreamPlace{shared_from_this(), 0};
    // No write callback, so writes to the stream fail.
    const cookie_io_functions_t functions{ReadPlace, nullptr, SeekPlace, ClosePlace};
    std::FILE* stream = ::fopencookie(place, "rb", functions);
    // A stream that was never made will never call ClosePlace, so the cookie is freed here.
    if (!stream) delete place;
    return stream;
}

}  // namespace platform
