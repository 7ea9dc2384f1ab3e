// C_MDPCMEncDecKernel: the frame loop shared by the MDPCM coders whose codes come from an analysis
// kernel (WNMDPCM, MD4). Frames are planned as in C_MDPCMEncDec and handed to the kernel as
// chunks in its 16-times domain ((sample - 2048) * 16, filler positions 0); the kernel answers
// each frame a chunk later, and the last ones when it is called without input. Each frame then
// takes its length + 2 bytes (the first value is stored at higher precision).
#pragma once

#include <cstdint>
#include <vector>

#include "audio/codecs/mdpcm/MDPCMEncDec.h"

class C_MDPCMEncDecKernel : public C_MDPCMEncDec {
public:
    uint32_t GetEncodedSizeBound(int longLength, int shortLength, uint32_t sampleCount, int lastSample,
                                 int fillMode) override;
    void EncodeFrame(const uint16_t* samples, uint32_t sampleCount, uint32_t start, int length, int frameType,
                     int fillMode) override;

    // The table as the kernel sees it.
    const std::vector<int32_t>& KernelThresholds() const { return m_thresholds; }
    const std::vector<int32_t>& KernelSteps() const { return m_stepValues; }

protected:
    explicit C_MDPCMEncDecKernel(int resolution);

    // Resets the kernel's state for a new stream.
    virtual void InitKernel() = 0;
    // One kernel call (chunkLength 0: no input); writes the frame it produces, if any. Answers
    // the kernel's flag word.
    virtual int CallKernel(int chunkLength, const int32_t* chunk) = 0;

    // Takes the frame lengths and resets the kernel; after the last frame, calls it without input
    // until it has answered every frame it holds.
    void BeginStream(int longLength, int shortLength) override;
    void FinishStream() override;
    int FrameBytes(int length) const override { return length + 2; }
    bool LengthsUsable(int longLength, int shortLength) const override;
    // Header byte of a kernel frame: its type by length, 255 for a length of neither kind.
    uint8_t KernelFrameHeader(int stepIndex, int length) const;

    std::vector<int32_t> m_thresholds;
    std::vector<int32_t> m_stepValues;
    int m_longLength = 0;
    int m_shortLength = 0;
};
