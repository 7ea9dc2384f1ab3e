// The encoder's two ends: the sound it codes, handed out a piece at a time, and the file it
// writes, written over in place.
//
// C_EncoderInput gives 16-bit mono samples as the audio library reads the WAV (mixed to mono,
// made 16-bit). A plain 16-bit mono PCM file, what the converter hands over, is read from the file
// a piece at a time and never held; every other kind is read whole and handed out from memory.
// Samples the caller holds are handed out as they are.
//
//   C_EncoderInput in;
//   if (!in.Open(path, &error)) Fail(error);
//   in.ForEachPiece(1 << 20, [&](std::span<const int16_t> piece) { return Code(piece); });
//
// C_OverwriteSink writes a file through a buffer. A file already there is written over in place
// and cut to the new length when the sink closes, never emptied first: a file emptied and written
// anew is flushed to the disk on closing (and its old blocks handed back) by file systems that
// guard programs replacing a file so, which costs a converter reusing one draft file for every
// job far more than the coding.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interfaces/ByteSink.h"

class C_EncoderInput {
public:
    C_EncoderInput() = default;
    // Samples at `rate` the caller holds for as long as the input is used.
    C_EncoderInput(std::span<const int16_t> samples, uint32_t rate)
        : m_samples(samples), m_count(samples.size()), m_rate(rate) {}
    ~C_EncoderInput();
    C_EncoderInput(const C_EncoderInput&) = delete;
    C_EncoderInput& operator=(const C_EncoderInput&) = delete;

    // Opens the WAV at path; false with *error set when the library cannot read its sound.
    bool Open(const std::string& path, std::string* error);

    uint32_t Rate() const { return m_rate; }
    size_t Count() const { return m_count; }

    // Samples [first, first + n) of the sound (n cut at its end): a view of the memory that holds
    // them, or of `buffer` filled from the file. False when the file falls short.
    bool Read(size_t first, size_t n, std::vector<int16_t>& buffer, std::span<const int16_t>* samples) const;
    // Hands the whole sound to `code` in order, `piece` samples at a time (the last piece the
    // rest; one empty piece for an empty sound); false when a read fails or `code` answers false.
    bool ForEachPiece(size_t piece, const std::function<bool(std::span<const int16_t>)>& code) const;
    // True once a read from the file fell short.
    bool ReadFailed() const { return m_readFailed; }

private:
    bool OpenPlainPcm(const std::string& path);
    bool ReadWhole(const std::string& path, std::string* error);

    std::span<const int16_t> m_samples;  // the sound when it is in memory
    std::unique_ptr<int16_t[]> m_owned;  // ... and read whole by Open
    int m_fd = -1;                       // the file a plain sound is read from
    uint64_t m_dataOffset = 0;
    size_t m_count = 0;
    uint32_t m_rate = 0;
    mutable bool m_readFailed = false;
};

class C_OverwriteSink : public I_ByteSink {
public:
    explicit C_OverwriteSink(const std::string& path);
    ~C_OverwriteSink();
    C_OverwriteSink(const C_OverwriteSink&) = delete;
    C_OverwriteSink& operator=(const C_OverwriteSink&) = delete;

    // False once the file could not be opened or a write failed; later writes do nothing.
    bool Write(const void* data, uint32_t size) override;
    bool Write(std::span<const uint8_t> bytes);
    // Writes what is buffered, cuts a longer old file to the bytes written and closes the file;
    // true when every byte was written.
    bool Close();

private:
    bool Flush();
    bool WriteThrough(const uint8_t* data, size_t size);

    int m_fd = -1;
    bool m_ok = false;
    uint64_t m_at = 0;  // bytes written to the file
    std::vector<uint8_t> m_buffer;
};
