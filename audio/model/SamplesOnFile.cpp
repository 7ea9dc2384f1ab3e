/*
 * Opens a byte range of a named or already opened file as sample data, checking once that the file
 * reaches the end of the range, and keeps that file open to read pieces of it later by offset.
 * Read is the one path to the disk: it checks the request against the range, then turns a read
 * error or a short read into C_SamplesOnFileError. Shape builds a format view that has a sample
 * count but no bytes. ReadFrames uses such a view to turn frame numbers into byte offsets, reads
 * those bytes into a caller's buffer and views them there.
 */
#include "audio/model/SamplesOnFile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/RegularFile.h"

std::shared_ptr<const C_SamplesOnFile> C_SamplesOnFile::Open(const std::string& path, uint64_t offset, uint32_t size,
                                                             std::string* why) {
    platform::OpenedFilePtr file = platform::OpenedFile::Open(path, why);
    if (!file) return nullptr;
    return Open(std::move(file), offset, size, why);
}

std::shared_ptr<const C_SamplesOnFile> C_SamplesOnFile::Open(platform::OpenedFilePtr file, uint64_t offset,
                                                             uint32_t size, std::string* why) {
    const int64_t fileSize = file ? file->Size() : -1;
    // A missing file gives -1 here and fails, with an empty path in the message. The length is
    // checked only now; a file that shrinks later is caught by Read.
    if (fileSize < 0 || static_cast<uint64_t>(fileSize) < offset + size) {
        if (why) *why = "the data chunk runs past the end of " + (file ? file->Path() : std::string());
        return nullptr;
    }
    return std::shared_ptr<const C_SamplesOnFile>(new C_SamplesOnFile(std::move(file), offset, size));
}

C_SamplesOnFile::C_SamplesOnFile(platform::OpenedFilePtr file, uint64_t offset, uint32_t size)
    : m_file(std::move(file)), m_offset(offset), m_size(size) {}

void C_SamplesOnFile::Read(uint64_t from, size_t n, uint8_t* bytes) const {
    // The check is split in two so that from + n is never formed. For example, with m_size 100,
    // from 10 and n = SIZE_MAX, the second test fails instead of the sum wrapping.
    if (from > m_size || n > m_size - from)
        throw C_SamplesOnFileError("samples asked past the data of " + m_file->Path());
    // The position is m_offset + from, so callers count bytes from the start of the data, not from
    // the start of the file.
    const int failure = platform::ReadInStretches(m_file->Descriptor(), bytes, n, m_offset + from);
    if (failure > 0)
        throw C_SamplesOnFileError("cannot read the samples of " + m_file->Path() + ": " + std::strerror(failure));
    if (failure < 0)
        throw C_SamplesOnFileError("the samples of " + m_file->Path() + " were cut short after it was opened");
}

S_SampleView C_SamplesOnFile::Shape(uint16_t channels, uint16_t bits, uint16_t containerBits, int isSigned) const {
    uint8_t stand = 0;  // Of counts the samples of a block it is given: this byte stands for the file's
    S_SampleView shape = S_SampleView::Of(&stand, m_size, channels, bits, containerBits, isSigned);
    shape.bytes = nullptr;
    return shape;
}

S_SampleView C_SamplesOnFile::ReadFrames(const S_SampleView& shape, uint32_t first, uint32_t n,
                                         std::vector<uint8_t>& raw) const {
    // Frames past the shape's count are dropped. With shape.count 100, first 90 and n 20, only 10
    // frames are read; with first 100 or more, nothing is read.
    const uint32_t inside = first < shape.count ? std::min(n, shape.count - first) : 0;
    raw.resize(size_t{inside} * shape.FrameBytes());
    Read(uint64_t{first} * shape.FrameBytes(), raw.size(), raw.data());
    // The view is built over the bytes actually read, so its count equals `inside`.
    return S_SampleView::Of(raw.data(), static_cast<uint32_t>(raw.size()), shape.channels, shape.codec.bits,
                            shape.codec.containerBits, shape.codec.isSigned);
}
