/*
 * Gives read access to a stretch of sample bytes inside a file. Open checks that the file reaches
 * offset + size and hands out a shared const object that owns the descriptor, which the destructor
 * closes. Shape describes the samples' layout without reading any of them. ReadFrames then reads
 * whole frames into a caller's buffer through Read, which throws C_SamplesOnFileError on any range
 * or read failure.
 */
#include "audio/SamplesOnFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/RegularFile.h"

std::shared_ptr<const C_SamplesOnFile> C_SamplesOnFile::Open(const std::string& path, uint64_t offset, uint32_t size,
                                                             std::string* why) {
    const int fd = platform::OpenRegularFileDescriptor(path, why);
    if (fd < 0) return nullptr;
    struct stat st {};
    // A failed fstat also lands here and is reported as a data chunk running past the end.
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
    // Written as n > m_size - from, after from itself is checked, so the sum from + n is never
    // formed and cannot wrap.
    if (from > m_size || n > m_size - from)
        throw C_SamplesOnFileError("samples asked past the data of " + m_path);
    const int failure = platform::ReadInStretches(m_fd, bytes, n, m_offset + from);
    // A positive answer is an errno value passed to strerror; a negative one means the file ended
    // before n bytes.
    if (failure > 0) throw C_SamplesOnFileError("cannot read the samples of " + m_path + ": " + std::strerror(failure));
    if (failure < 0) throw C_SamplesOnFileError("the samples of " + m_path + " were cut short after it was opened");
}

S_SampleView C_SamplesOnFile::Shape(uint16_t channels, uint16_t bits, uint16_t containerBits, int isSigned) const {
    uint8_t stand = 0;  // Of counts the samples of a block it is given: this byte stands for the file's
    S_SampleView shape = S_SampleView::Of(&stand, m_size, channels, bits, containerBits, isSigned);
    // The pointer is cleared so the view carries count and layout but no pointer to this
    // function's local byte.
    shape.bytes = nullptr;
    return shape;
}

S_SampleView C_SamplesOnFile::ReadFrames(const S_SampleView& shape, uint32_t first, uint32_t n,
                                         std::vector<uint8_t>& raw) const {
    // Frames are clamped to the view: count 100, first 90 and n 20 read 10 frames; a first past
    // the end reads none.
    const uint32_t inside = first < shape.count ? std::min(n, shape.count - first) : 0;
    raw.resize(size_t{inside} * shape.FrameBytes());
    Read(uint64_t{first} * shape.FrameBytes(), raw.size(), raw.data());
    return S_SampleView::Of(raw.data(), static_cast<uint32_t>(raw.size()), shape.channels, shape.codec.bits,
                            shape.codec.containerBits, shape.codec.isSigned);
}
