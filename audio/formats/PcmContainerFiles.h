// The PCM packings of the MPM container (MpmFile.h): the coded stream is replaced by a plain
// sample stream, each sample also going to the decoded-back words; the header says 16-bit words
// (offsets 36 and 46), stream coding 5 and coding code 8 (16 for the 16-bit forms).
//
//   "WPC8" id 8   one byte per sample: sample / 256 (0x80 written as 0x81); end mark 80 00 00
//   "WS08" id 39  as "WPC8" over two interleaved channels (a stereo sound's own, a mono one's
//                 samples twice, the first two of more); no end mark
//   "WP16" id 30  the 16-bit samples; no end mark
//   "WS16" id 40  as "WP16" over two channels
//   "WLP8" id 21  a 7-bit piecewise-logarithmic magnitude, negated for negative samples; end mark
//   "WP10" id 12  10-bit values in groups of four: byte 0 the low two bits of each (0x80 written
//                 as 0xC0), bytes 1-4 the high eight; events as 3-byte marks 0x80, 0x80 | sub,
//                 main between groups; end mark
//
// The stereo forms keep the header's channel field 1 although their streams hold interleaved
// pairs; loading them gives a two-channel sound of the right length.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/formats/MpmFile.h"

class C_Pc8File : public C_MpmFile {
public:
    C_Pc8File(int formatId = 8, const char* tag = "WPC8");
    ~C_Pc8File() override;

    bool PrepareSource(I_WavData* sound) override;
    bool AdjustChannels() override { return AdjustTo(1); }
    bool WriteData() override;
    void BuildHeader(S_MpmHeader& h) override;
    // Written after the samples: 0x80, 0x00, 0x00.
    virtual void WriteEndMark();

    // The 8-bit byte of a sample and the word it decodes to.
    static uint8_t Pc8Byte(int16_t sample);
    static int16_t Pc8Decoded(uint8_t byte);

protected:
    int WordsAreSigned() const override { return 1; }
    // Appends one sample's coded bytes to `out`.
    virtual void WriteSample(int16_t sample, std::vector<uint8_t>& out) const;
    // The word a sample decodes back to.
    virtual uint16_t DecodedWord(int16_t sample) const { return static_cast<uint16_t>(Pc8Decoded(Pc8Byte(sample))); }
    // After WriteData, the coded bytes and decoded-back words are made from the source words as
    // they are written (the end mark is in m_stream).
    size_t StreamBytes() const override;
    bool WriteStream(platform::SafeReplace& out) override;
    size_t DecodedWords() const override;
    bool WriteDecoded(platform::SafeReplace& out) override;
    // The coded bytes WriteSample writes.
    virtual size_t SampleBytes() const { return 1; }
    void PutEndMark();
    // The prepared copy as m_work: mixed to mono for 1; for 2 a stereo sound as it is, a mono
    // one duplicated into both channels (channels 0 and 1 of more). A mono sound is read in
    // pieces instead, each sample written once per channel.
    bool AdjustTo(uint16_t channels);
    // The sound converted to 16-bit signed samples as m_copy; false when it cannot be.
    bool CopySource(I_WavData* sound);

    I_WavData* m_copy = nullptr;
    I_WavData* m_source = nullptr;  // the sound PrepareSource left to AdjustTo
    bool m_fromSource = false;      // WriteData left the samples to the file's writing (not a subclass's stream)
};

class C_S08File : public C_Pc8File {
public:
    C_S08File() : C_Pc8File(39, "WS08") {}
    bool AdjustChannels() override { return AdjustTo(2); }
    void WriteEndMark() override {}

protected:
    uint16_t WordChannels(const S_MpmHeader&) const override { return 2; }
};

class C_P16File : public C_Pc8File {
public:
    C_P16File(int formatId = 30, const char* tag = "WP16") : C_Pc8File(formatId, tag) {}
    void BuildHeader(S_MpmHeader& h) override;
    void WriteEndMark() override {}

protected:
    void WriteSample(int16_t sample, std::vector<uint8_t>& out) const override;
    uint16_t DecodedWord(int16_t sample) const override { return static_cast<uint16_t>(sample); }
    size_t SampleBytes() const override { return 2; }
};

class C_S16File : public C_P16File {
public:
    C_S16File() : C_P16File(40, "WS16") {}
    bool AdjustChannels() override { return AdjustTo(2); }

protected:
    uint16_t WordChannels(const S_MpmHeader&) const override { return 2; }
};

class C_Lp8File : public C_Pc8File {
public:
    C_Lp8File() : C_Pc8File(21, "WLP8") {}

    // The sign-magnitude byte of a sample and the word it decodes to.
    static uint8_t Lp8Byte(int16_t sample);
    static int16_t Lp8Decoded(uint8_t byte);

protected:
    void WriteSample(int16_t sample, std::vector<uint8_t>& out) const override;
    uint16_t DecodedWord(int16_t sample) const override { return static_cast<uint16_t>(Lp8Decoded(Lp8Byte(sample))); }
};

class C_P10File : public C_Pc8File {
public:
    C_P10File() : C_Pc8File(12, "WP10") {}
    bool WriteData() override;

    // The five bytes of a group of four samples.
    static void PackGroup(const int16_t values[4], uint8_t out[5]);
};
