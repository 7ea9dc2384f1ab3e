#include "audio/SamplesOnFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/RegularFile.h"

std::shared_ptr<const C_SamplesOnFile> C_SamplesOnFile::Open(const std::string& path, uint64_t offset, uint32_t size,
                                                             std::string* why) {
    const int fd = platform::OpenRegularFileDescriptor(path, why);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < offset + size) {
        close(fd);
        if (why) *why = "the data chunk runs past the end of " + path;
        return nullptr;
    }
    return std::shared_ptr<const C_SamplesOnFile>(new C_SamplesOnFile(fd, path, offset, size));
}

C_SamplesOnFile::C_SamplesOnFile(int fd, std::string path, uint64_t offset, uint32_t size)
    : m_fd(fd), m_path(std::move(path)), m_offset(offset), m_size(size) {}

C_SamplesOnFile::~C_SamplesOnFile() { close(m_fd); }

void C_SamplesOnFile::Read(uint64_t from, size_t n, uint8_t* bytes) const {
    if (from > m_size || n > m_size - from)
        throw C_SamplesOnFileError("samples asked past the data of " + m_path);
    for (size_t at = 0; at < n;) {
        const ssize_t got = ::pread(m_fd, bytes + at, n - at, static_cast<off_t>(m_offset + from + at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw C_SamplesOnFileError("cannot read the samples of " + m_path + ": " + std::strerror(errno));
        if (got == 0) throw C_SamplesOnFileError("the samples of " + m_path + " were cut short after it was opened");
        at += static_cast<size_t>(got);
    }
}
