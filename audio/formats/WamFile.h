// C_WamFile ("WADM", format id 3): mono 12-bit speech as 4-bit ADPCM codes (C_ADPCMEncDec,
// 12 bits, 64 steps) behind the 22-byte stream header of the source file:
//
//   offset size field
//   0      4    tag "WADM"
//   4      2    kind 101
//   6      2    header size 22
//   8      2    channels 1
//   10     2    bits 12
//   12     2    flags 4
//   14     2    sample rate
//   16     2    bandwidth: trunc((rate / 2) x 0.85)
//   18     4    code count: 2 x the number of code bytes
//
// The code bytes follow, two codes to a byte (the even code in the high nibble); a valid file is
// exactly 22 + count / 2 bytes long. Every code, the codec's end sequence included, decodes to
// one sample.
//
//   C_WamFile file;
//   if (file.OpenWithData(path, 0)) { I_WavData* sound = file.GetWavData(); ... }
//   sound->SaveAs(RT_WAM, outPath);
#pragma once

#include <cstdint>

#include "audio/model/WavFile.h"

class C_WamFile : public C_WavFile {
public:
    static constexpr uint32_t kHeaderSize = 22;
    static constexpr uint16_t kKind = 101;
    static constexpr uint16_t kFlags = 4;
    static constexpr int kCodecKind = 2;

    // Checks the tag, the header size and the file size; with setFormat the sound gets the
    // stream's format (count samples, 12 bits in 16-bit unsigned containers) and id 3.
    int Load(const char* path, int setFormat, void* info) override;
    // Decodes the code bytes into the sound.
    int LoadData(int loadArgument) override;
    // Encodes the sound (as 12-bit unsigned mono) with the write mode as the encoder flags.
    // An existing file is replaced only once the new one is complete.
    int Save(const char* path) override;
};
