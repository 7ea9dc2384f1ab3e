// The samples of a plain PCM WAVE file left in the file until something needs them.
//
// A tool that opens a long sound only to write it in another format need not hold it: the
// writers that read the sound in pieces read the pieces from here, and anything that asks for the
// sample block gets the whole data chunk read into memory the first time (C_WavDataBuffer). The
// samples are read by position from the file the sound was read from (the one opened file, kept
// open here), so a file renamed or replaced meanwhile (a save over its own path) still gives the
// bytes it had; a file cut short meanwhile throws C_SamplesOnFileError instead of handing out
// silence.
//
//   auto onFile = C_SamplesOnFile::Open(file, dataOffset, dataSize, &why);   // null and why
//   onFile->Read(0, 4096, bytes);                                            // or throws
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/model/SampleProcessing.h"
#include "platform/OpenedFile.h"

// Samples that were on file cannot be read back (the file shrank or the disk failed).
class C_SamplesOnFileError : public std::runtime_error {
public:
    explicit C_SamplesOnFileError(const std::string& text) : std::runtime_error(text) {}
};

class C_SamplesOnFile {
public:
    // The `size` bytes at `offset` of the regular file at `path`; null with `why` when the file
    // cannot be opened or is shorter than offset + size.
    static std::shared_ptr<const C_SamplesOnFile> Open(const std::string& path, uint64_t offset, uint32_t size,
                                                       std::string* why);
    // The same of a file already open (kept open by the result); null with `why` when the file is
    // shorter than offset + size.
    static std::shared_ptr<const C_SamplesOnFile> Open(platform::OpenedFilePtr file, uint64_t offset, uint32_t size,
                                                       std::string* why);
    ~C_SamplesOnFile() = default;
    C_SamplesOnFile(const C_SamplesOnFile&) = delete;
    C_SamplesOnFile& operator=(const C_SamplesOnFile&) = delete;

    uint32_t Size() const { return m_size; }
    // Bytes [from, from + n) of the data into `bytes`; throws C_SamplesOnFileError when they pass
    // the data or cannot all be read.
    void Read(uint64_t from, size_t n, uint8_t* bytes) const;
    // The data as a sound of this format sees it: the sample count and codec of a view, without
    // bytes to read.
    S_SampleView Shape(uint16_t channels, uint16_t bits, uint16_t containerBits, int isSigned) const;
    // Sample frames [first, first + n) of the data shaped `shape` (fewer past its end), read into
    // `raw` and viewed there; throws as Read.
    S_SampleView ReadFrames(const S_SampleView& shape, uint32_t first, uint32_t n, std::vector<uint8_t>& raw) const;

private:
    C_SamplesOnFile(platform::OpenedFilePtr file, uint64_t offset, uint32_t size);

    platform::OpenedFilePtr m_file;
    uint64_t m_offset;
    uint32_t m_size;
};
