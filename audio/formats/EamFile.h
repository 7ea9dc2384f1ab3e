// The enhanced ADPCM containers: the MPM container layout (MpmFormatBase.h) around a stream of
// enhanced ADPCM items (EnhancedADPCMCodec.h).
//
//   C_EamFile  "WEAM", id 18   12-bit samples, C_EnhancedADPCMCodec (12 bits, both options on)
//
// Header differences from "WMPM": offset 0 the class's tag, 8 its channels, 60 always 3.
// The low two bits of an item's first byte tell its kind:
//
//   3 frame group    [step index << 2 | 3][frames - 1 | prev bits 2-3 << 6][prev >> 4], then per
//                    frame the segment header byte and 32 bytes of 64 codes (high nibble first)
//   1 single frame   [step index << 2 | 1][codes | prev bits 2-3 << 6][prev >> 4], the segment
//                    header byte and (codes + 1) / 2 code bytes
//   2 block header   [(event low byte & ~1) | 2][event high byte][u16 sample << 4]; 0x8000 as
//                    the sample when the event lies inside a silence
//   0 silence        u16 with a 12-bit sample count in bits 2-7 and 10-15 (at most 4095)
//
// `prev` is the decoded first sample of the run, which the frames continue from; the step index
// is the decoder's after it. The stream ends with the u16 0. An event's value is
// (main << 8) | ((sub << 2) & 0xFF). An event inside an audio segment ends a piece of it and its
// block header carries the piece's last sample in place of a code.
//
//   C_EamFile file;                   // or C_WavFileFormat::SaveAs(sound, RT_EAM, path)
//   file.AttachWavData(sound);
//   file.Save("out.eam");
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/formats/MpmFile.h"

class C_EnhancedADPCMCodec;

class C_EamFile : public C_MpmFile {
public:
    C_EamFile(const char* tag = "WEAM", int formatId = 18, uint16_t channels = 1);
    ~C_EamFile() override;

    // The silence word for a count of 0 ... 4095 samples.
    static uint16_t SilenceWord(uint32_t count) {
        return static_cast<uint16_t>(((count & 0x3F) << 2) | ((count >> 6) & 0x3F) << 10);
    }

protected:
    bool WriteData() override;
    void BuildHeader(S_MpmHeader& h) override;

    virtual std::unique_ptr<C_EnhancedADPCMCodec> CreateEnhancedCodec();
    // Codes the samples [first, first + count); with an event (>= 0) the last sample goes into
    // the event's block header instead.
    void EncodeRun(uint32_t first, uint32_t count, int event) override;
    // Writes the items of a piece of the coder's stream (`bytes` of `out`, whole units) with its
    // step indexes and decoded words, one per code.
    void WriteCodedPiece(const C_EnhancedADPCMCodec& codec, const uint8_t* out, uint32_t bytes, const uint8_t* steps,
                         const uint16_t* back, uint32_t coded);
    virtual void EncodeAudioSegment(uint32_t first, uint32_t length);
    virtual void WriteSilenceSegment(uint32_t first, uint32_t length);
    virtual void WriteSilenceRun(uint32_t length);
    virtual void WriteBlockHeader(int event, uint16_t sample);
    // The header of a group of `frames` full frames or of a single frame of `codes` codes.
    virtual void WriteItemHeader(bool group, uint32_t count, uint16_t previous, int stepIndex);
    // Hands a codec the decoder's state before a run (the second codec's carried history).
    virtual void BeforeRun(C_EnhancedADPCMCodec&) {}
    uint16_t EventValueOf(int event) const;
    // Appends a decoded-back word; it becomes the last decoded sample.
    void Emit(uint16_t word);

    uint16_t m_sampleBits = 12;
    uint16_t m_silenceSample = 0x8000;
    // The decoder's state after the items so far: the sample before the last one and the step
    // index after the last code (a silence resets both).
    uint16_t m_before = 2047;
    int m_lastStep = 0;
};
