// A user's regular file opened once and read by every step of a job that needs it.
//
// Each reader gets its own position over the one descriptor (reads by position, never the
// descriptor's shared offset), so the steps may read in any order or side by side, and all of
// them read the file that was opened: a file renamed, replaced or saved over under the same name
// meanwhile never mixes its bytes with the first one's.
//
//   auto file = platform::OpenedFile::Open(path, &why);    // null and why on refusal
//   platform::FilePtr in(file->Stream());                  // "rb" from the start, own position
//   int64_t size = file->Size();                           // fstat, -1 when it cannot be asked
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/FileTimes.h"

namespace platform {

class OpenedFile : public std::enable_shared_from_this<OpenedFile> {
public:
    // The regular file at path (OpenRegularFileDescriptor's refusals); null with `why` filled.
    static std::shared_ptr<const OpenedFile> Open(const std::string& path, std::string* why = nullptr);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    // The name it was opened under.
    const std::string& Path() const { return m_path; }
    int Descriptor() const { return m_fd; }
    // Bytes in the file now; -1 when the descriptor cannot be inspected.
    int64_t Size() const;
    // The times ReadFileTimes gives for a path, of this file; false when they cannot be had.
    bool Times(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) const;
    // Up to `size` bytes from `offset` on; the count read, short only at the end of the file, or
    // -1 on a read error.
    int64_t ReadAt(void* bytes, size_t size, uint64_t offset) const;
    // A stdio stream ("rb", seekable) reading the file from its start with a position of its
    // own; it keeps the file open until it is closed. Null when no stream can be made.
    std::FILE* Stream() const;

private:
    OpenedFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd;
    std::string m_path;
};

using OpenedFilePtr = std::shared_ptr<const OpenedFile>;

}  // namespace platform
