// C_N434MD4EncDec and C_N434NM4EncDec: the N434 chips' coders, writing 16-bit command words.
// Per frame two header words, then the codes in groups of five 4-bit codes c0 ... c4 per two
// 10-bit words:
//
//   header 0   0x200 | ((step index + 1) & 31)
//   header 1   ((tap 1 << 6) & 0x3FF) | ((tap 2 x 4) & 0x3F)   (NM4: (tap 2 x 4 + 1) & 0x3F)
//   word a     (c0 << 6) | (c1 << 2) | (c4 >> 2)
//   word b     (c2 << 6) | (c3 << 2) | (c4 & 3)
//
// A frame of n samples gives 2 + 2 ceil(n / 5) words. There is no decoder: the chip is.
//
//   C_N434MD4EncDec codec(8);
//   std::vector<uint16_t> words(codec.GetEncodedSizeBound(65, 15, n, 0, 0));
//   uint32_t count = codec.EncodeWithAnalysis(65, 15, n, samples, words.data(), words.size(), 0, 2048, nullptr);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/codecs/mdpcm/MDPCMEncDec.h"

class C_N434MD4EncDec : public C_MDPCMEncDec {
public:
    explicit C_N434MD4EncDec(int resolution = 8);

    // Reports progress 0 -> 100 and answers 0.
    uint32_t Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                    uint32_t outCapacity, int initialPredicted, I_ProgressCallback* progress) override;
    // 4 x sampleCount words.
    uint32_t GetEncodedSizeBound(int longLength, int shortLength, uint32_t sampleCount, int lastSample,
                                 int fillMode) override;
    uint32_t CountSamples(int, int, const uint8_t*, uint32_t) override { return 0; }
    // Codes the samples (12-bit words) into `out`; answers the words written, 0 when capacity is
    // below 4 x sampleCount (nothing written) or when a frame fails the chip's range check
    // (LastError says which; the words stay unwritten). A long sound is coded in stretches side
    // by side, the words those of one run.
    virtual uint32_t EncodeWithAnalysis(int longLength, int shortLength, uint32_t sampleCount, const uint16_t* samples,
                                        uint16_t* out, uint32_t capacity, int fillMode, int initialPredicted,
                                        I_ProgressCallback* progress);
    // Writes the two header words of a frame at out; answers 2.
    virtual int MakeFrameHeaderWords(uint16_t* out, int stepIndex, int tap1, int tap2);

    const std::string& LastError() const { return m_lastError; }
    uint32_t FramesWritten() const { return m_frames; }
    // The word index of each frame's first header word in the last EncodeWithAnalysis output.
    const std::vector<uint32_t>& FrameStarts() const { return m_frameStarts; }

private:
    std::string m_lastError;
    uint32_t m_frames = 0;
    std::vector<uint32_t> m_frameStarts;
};

class C_N434NM4EncDec : public C_N434MD4EncDec {
public:
    using C_N434MD4EncDec::C_N434MD4EncDec;
    int MakeFrameHeaderWords(uint16_t* out, int stepIndex, int tap1, int tap2) override;
};
