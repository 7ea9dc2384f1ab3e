// C_WmdFile ("WMDM", format id 4) and C_W326WmdFile ("WMD5", id 7): mono 12-bit speech as MDPCM
// frames of 5-bit codes, behind a 24-byte header.
//
//   offset size field
//   0      4    tag "WMDM" or "WMD5"
//   4      2    version 2
//   6      2    header size 24
//   8      2    channels 1
//   10     2    bits 12
//   12     2    code bits 5
//   14     2    sample rate (0 is read as 6000)
//   16     2    bandwidth: trunc((rate / 2) x 0.85)
//   18     4    value count: 64 per long frame + 16 per short frame
//   22     2    control value of the first frame
//
// A control value (5 bits) is the codec's frame header: bit 0 set for a long frame of 63 codes,
// clear for a short frame of 15; bits 1-4 the step code; 0 ends the stream. A frame is groups of
// five 16-bit words (4 groups for a long frame, 1 for a short one). Each word holds three codes
// in bits 15-11, 10-6 and 5-1; the bit 0 of the five words, first word highest, form one more
// 5-bit value: the group's 16th code inside a long frame, the next frame's control value in the
// frame's last group. Codes are sign and magnitude (bit 4 negative, bits 0-3 the magnitude).
//
//   C_WmdFile file;
//   if (file.OpenWithData(path, 0)) { I_WavData* sound = file.GetWavData(); ... }
//   sound->SaveAs(RT_WMD, outPath);            // or RT_W326WMD for "WMD5"
//
// "WMD5" differs only in its tag and in raising every sample from 2048 up by 16 (at most 4095)
// before encoding. Loads refuse frames that do not fit the file; nothing is read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/model/WavFile.h"

class C_WmdFile : public C_WavFile {
public:
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint16_t kVersion = 2;
    static constexpr uint16_t kCodeBits = 5;
    static constexpr uint32_t kDefaultRate = 6000;
    static constexpr int kLongLength = 63;
    static constexpr int kShortLength = 15;
    static constexpr int kStartValue = 2047;
    static constexpr uint32_t kLongFrameBytes = 40;
    static constexpr uint32_t kShortFrameBytes = 10;
    static constexpr int kCodecKind = 1;

    // The 24-byte header.
    struct S_Header {
        std::string tag;
        uint16_t version = kVersion;
        uint16_t headerSize = kHeaderSize;
        uint16_t channels = 1;
        uint16_t bits = 12;
        uint16_t codeBits = kCodeBits;
        uint16_t rate = 0;
        uint16_t bandwidth = 0;
        uint32_t valueCount = 0;
        uint16_t firstControl = 0;
    };

    // The frames of a stream in the codec's byte form, as the file packs them.
    struct S_PackedFrames {
        uint16_t firstControl = 0;
        uint32_t longFrames = 0;
        uint32_t shortFrames = 0;
        std::vector<uint8_t> words;  // the frames, little-endian words
    };

    C_WmdFile() = default;
    ~C_WmdFile() override = default;

    // Tag "WMDM", format id 4.
    int Load(const char* path, int setFormat, void* info) override;
    // Reads the frames and decodes them into the sound.
    int LoadData(int loadArgument) override;
    // Writes the sound as "WMDM".
    int Save(const char* path) override;

    // Checks the header against `expectedTag`; with setFormat counts the samples of the frames
    // and sets the sound's format and the format id of the tag (7 for "WMD5", else 4). A frame
    // cut off by the end of the file refuses the file. `info` is not used.
    virtual int ReadHeader(const char* path, int setFormat, void* info, const char* expectedTag);
    // Encodes the attached sound (12-bit unsigned mono) and writes it under `tag`.
    virtual int EncodeAndWrite(const char* path, const char* tag);
    // The change made to the samples before encoding; none for "WMDM".
    virtual void AdjustSamples(uint16_t* samples, uint32_t count);

    const S_Header& Header() const { return m_header; }

    // ---- the layout, for the class and its tests ----
    static std::vector<uint8_t> BuildHeader(const S_Header& header);
    // False when fewer than 24 bytes are given.
    static bool ParseHeader(const uint8_t* bytes, size_t size, S_Header& header);
    // The rate a stored rate stands for.
    static uint32_t EffectiveRate(uint16_t storedRate) { return storedRate ? storedRate : kDefaultRate; }
    // Packs a codec stream (control, codes as signed bytes, next control ... 0) into frames;
    // false when the stream is malformed (a code beyond +-15, a control above 31, a short stream).
    static bool PackFrames(const uint8_t* codec, size_t size, S_PackedFrames& packed);
    // PackFrames for a stream laid out as its coder plans it (`longFrames` long frames, then
    // `shortFrames` short ones, then the end), its frames cut among up to `threads` threads,
    // into `words` (40 bytes a long frame, 10 a short one). False when the stream is not laid
    // out so or holds a value PackFrames refuses.
    static bool PackPlannedFrames(const uint8_t* codec, size_t size, uint32_t longFrames, uint32_t shortFrames,
                                  uint8_t* words, int threads);
    // Unpacks the frames from `data` starting with `firstControl` into the codec's byte form
    // (ending with the end byte 0) and counts their samples. Stops at control 0 or at the first
    // frame that does not fit the data; `complete` tells which.
    static void UnpackFrames(const uint8_t* data, size_t size, uint16_t firstControl, std::vector<uint8_t>& codec,
                             uint32_t& samples, bool& complete);
    // Sign-and-magnitude code <-> signed code.
    static uint8_t ToSignMagnitude(int code) { return static_cast<uint8_t>(code < 0 ? 16 | (-code & 15) : code & 15); }
    static int FromSignMagnitude(unsigned v) { return (v & 16) ? -static_cast<int>(v & 15) : static_cast<int>(v & 15); }

protected:
    S_Header m_header;
};

class C_W326WmdFile : public C_WmdFile {
public:
    // Tag "WMD5", format id 7.
    int Load(const char* path, int setFormat, void* info) override;
    // Writes the sound as "WMD5".
    int Save(const char* path) override;
    // Every sample of 2048 or more is raised by 16, at most to 4095.
    void AdjustSamples(uint16_t* samples, uint32_t count) override;
};
