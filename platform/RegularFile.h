// Opening a user's file for reading. A path may name a FIFO, a device or a socket: a plain open
// of those blocks (a FIFO waits for a writer for ever) or reads without end. Every reader of a
// path it was given opens through here: the open never blocks, and only a regular file is kept.
//
//   std::string why;
//   std::FILE* f = platform::OpenRegularFile(path, &why);   // "rb"; null and why on refusal
//   platform::FilePtr owned(platform::OpenRegularFile(path));  // closed when it goes
//   std::string bytes;
//   if (!platform::ReadRegularFile(path, &bytes, &why)) ...       // the whole file, or why not
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// A read-only descriptor (close-on-exec, blocking reads) of the regular file at path; -1 with
// errno set (EINVAL for a file that is not a regular one) and `why` filled on refusal.
int OpenRegularFileDescriptor(const std::string& path, std::string* why = nullptr);

// The same as a stdio stream opened "rb"; null on refusal.
std::FILE* OpenRegularFile(const std::string& path, std::string* why = nullptr);

// True when path names a regular file (through symbolic links).
bool IsRegularFile(const std::string& path);

// Why path names no regular file to read ("" when it does), for a message after the path: "there
// is no such file", "it is a folder" (or another kind), "it is a symbolic link to T, which does
// not exist", "it is a symbolic link in a loop", or the system's reason.
std::string NoRegularFileReason(const std::string& path);

// The whole content of the regular file at path; false with `why` filled on refusal or a read
// error (errno as OpenRegularFileDescriptor leaves it, or EIO).
bool ReadRegularFile(const std::string& path, std::string* bytes, std::string* why = nullptr);

// Reads `size` bytes of the descriptor from `offset` on into `bytes`, stretches side by side on
// the usable processors: most of a long read into fresh memory is the kernel giving it its pages,
// which goes faster on several processors. 0 when every byte came; else the errno of the read that
// failed, or -1 when the file ended first.
int ReadInStretches(int fd, void* bytes, size_t size, uint64_t offset);

// A stdio stream closed when it goes.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Reads exactly `size` bytes; false when fewer came (the end of the file or an error).
inline bool ReadExactly(std::FILE* in, void* data, size_t size) { return std::fread(data, 1, size, in) == size; }

}  // namespace platform
