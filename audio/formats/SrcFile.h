// C_SrcFile: the source PCM file, the simplest chip format.
//
// A 22-byte "WPCM" header followed by the samples, unsigned 12-bit values in 16-bit
// little-endian words, interleaved by channel. The file is exactly 22 + 2 x count bytes.
//
//   offset size field
//   0      4    "WPCM"
//   4      2    kind: 1 source file (99 inner stream of an MPM container, 101 "WADM")
//   6      2    header size, 22
//   8      2    channels
//   10     2    bits per sample, 12
//   12     2    flags: 4, or 0x84 when the sample bytes are scrambled (the enhanced form)
//   14     2    sample rate in Hz
//   16     2    bandwidth in Hz: trunc((rate / 2) x 0.85)
//   18     4    sample count (words)
//
// C_SrcFile writes the plain form (format id 1); C_EnSrcFile writes the enhanced form (id 13),
// whose sample bytes are each mapped by an invertible affine transform modulo 256. Loading
// either class reads both forms and reports 1 or 13 from the flags.
//
//   C_SrcFile file;                    // or through C_WavFileFormat::Open
//   if (file.OpenWithData(path, 0)) { I_WavData* sound = file.GetWavData(); ... }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/model/WavFile.h"

class C_SrcFile : public C_WavFile {
public:
    static constexpr uint32_t kHeaderSize = 22;
    static constexpr uint16_t kKindSource = 1;
    static constexpr uint16_t kFlagsPlain = 4;
    static constexpr uint16_t kFlagsEnhanced = 0x84;

    C_SrcFile() = default;
    ~C_SrcFile() override = default;

    // Checks the header and the file size; `info`, when not null, is an int that receives 1
    // for the enhanced form. With setFormat the sound gets the file's format (12 bits in 16-bit
    // unsigned containers) and the format id becomes 1 or 13.
    int Load(const char* path, int setFormat, void* info) override;
    // Reads the sample words (unscrambled for id 13) into the sound.
    int LoadData(int loadArgument) override;
    // Writes the sound, converted to 12-bit unsigned when it is not, in this class's form. The
    // attached sound is left as it was. An existing file is replaced only when the whole new
    // file has been written.
    int Save(const char* path) override;
    // 1 when Save writes the enhanced form.
    virtual int IsEnhanced() { return 0; }

    // The 22-byte header for a sound of the given format.
    static std::vector<uint8_t> BuildHeader(uint16_t kind, uint16_t channels, uint16_t flags, uint32_t rate,
                                            uint32_t count);
    // trunc((rate / 2) x 0.85): the bandwidth word.
    static uint16_t Bandwidth(uint32_t rate);
    // The enhanced form's byte mapping and its inverse.
    static uint8_t ScrambleByte(uint8_t b);
    static uint8_t UnscrambleByte(uint8_t b);
};

class C_EnSrcFile : public C_SrcFile {
public:
    int IsEnhanced() override { return 1; }
};
