// 16-bit PCM WAVE files read and written a slice at a time, for sounds too long to hold twice
// (the run files the block-coder kits and their callers hand each other).
//
// C_WavSliceWriter writes {"RIFF", size, "WAVE", "fmt " 16 {PCM, channels, rate, byte rate, block
// align, 16}, "data" n, the samples} - the file C_WavFile::Save writes for such a sound without
// metadata - through one platform::SafeReplace: the file at the path changes only when every
// sample was written and Commit succeeds.
//
// C_WavSliceReader reads a plain 16-bit PCM file (the format record and the data chunk as
// C_WavFile finds them: the last of each wins) from the file a slice at a time. Every other kind
// C_WavFile reads (ADPCM, fewer bits, an enciphered container) is opened whole by C_WavFile and
// handed out from there, so a caller gets the same samples either way. A data chunk that runs
// past the end of the file or holds no whole number of sample frames is refused.
//
//   C_WavSliceWriter out(path, 16000, 1, count);
//   while (...) out.Write(slice, n);              // count samples in all
//   if (!out.Commit()) Fail(out.Error());
//
//   C_WavSliceReader in;
//   if (!in.Open(path)) Fail(in.Error());
//   for (uint32_t done = 0; done < in.Count(); done += n) in.Read(slice, n);
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/OpenedFile.h"
#include "platform/SafeReplace.h"

class C_WavFile;

// Writes n 16-bit samples to `out` as a WAV's data holds them (little-endian); false when they
// cannot all be written.
bool WriteWavSamples(std::FILE* out, const int16_t* samples, size_t n);

class C_WavSliceWriter {
public:
    // Starts the file of `frames` sample frames of `channels` 16-bit samples at `rate`; check Ok().
    C_WavSliceWriter(const std::string& path, uint32_t rate, uint16_t channels, uint32_t frames);

    bool Ok() const { return m_ok && m_out.Ok(); }
    const std::string& Error() const { return m_error.empty() ? m_out.Error() : m_error; }

    // Appends n samples (interleaved by channel); false when they pass the frames announced or
    // cannot be written.
    bool Write(const int16_t* samples, size_t n);
    // Replaces the file; false (the old file kept) unless exactly the announced samples came.
    bool Commit();

private:
    bool Fail(const std::string& why);

    platform::SafeReplace m_out;
    uint64_t m_left = 0;  // samples still to come
    bool m_ok = true;
    std::string m_error;
    std::vector<uint8_t> m_bytes;
};

class C_WavSliceReader {
public:
    C_WavSliceReader();
    ~C_WavSliceReader();
    C_WavSliceReader(const C_WavSliceReader&) = delete;
    C_WavSliceReader& operator=(const C_WavSliceReader&) = delete;

    // Opens the file at `path`; false with Error() when it is no WAVE file C_WavFile could read
    // or its data chunk is damaged. A C_WavFormatError of C_WavFile passes through, as it does
    // from C_WavFile itself.
    bool Open(const char* path);
    // The same of a file already open (a sound read before from that file): its samples are
    // read from it, never from whatever bears its name now.
    bool Open(platform::OpenedFilePtr file);
    const std::string& Error() const { return m_error; }

    uint32_t Rate() const { return m_rate; }
    uint16_t Channels() const { return m_channels; }
    uint16_t Bits() const { return m_bits; }
    // Sample frames in the file.
    uint32_t Count() const { return m_count; }

    // The next `frames` sample frames (channels interleaved) into `samples`; false with Error()
    // when they pass the end or cannot be read. Only for 16-bit sounds.
    bool Read(int16_t* samples, uint32_t frames);

private:
    void Close();
    bool Fail(const std::string& why);
    // The kinds only C_WavFile reads: opened whole.
    bool OpenWhole(platform::OpenedFilePtr file);

    std::string m_error;
    uint32_t m_rate = 0;
    uint16_t m_channels = 0;
    uint16_t m_bits = 0;
    uint32_t m_count = 0;
    uint32_t m_next = 0;  // the next frame Read gives
    std::FILE* m_file = nullptr;
    std::unique_ptr<C_WavFile> m_whole;
};
