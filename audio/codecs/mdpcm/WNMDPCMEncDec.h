// C_WNMDPCMEncDec: MDPCM whose codes are chosen by the noise-weighting WNMDPCM kernel.
//
// Frame layout: header byte (as C_MDPCMEncDec, guard off), the first value as a little-endian
// i16 in the 16-times domain ((sample - 2048) * 16, rounded to the resolution), then one signed
// code byte (-15 ... 15) per further sample. The end byte follows the last frame. Decoding:
// first sample = value / 16 (truncated) + 2048, then value += code * step, clamped to 0 ... 4095.
// The kernel keeps process-wide state: one encoder at a time.
#pragma once

#include "audio/codecs/mdpcm/MDPCMEncDecKernel.h"

class C_WNMDPCMEncDec : public C_MDPCMEncDecKernel {
public:
    explicit C_WNMDPCMEncDec(int resolution = 9);

    uint32_t Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                    uint32_t outCapacity, int initialPredicted, I_ProgressCallback* progress) override;

protected:
    void InitKernel() override;
    int CallKernel(int chunkLength, const int32_t* chunk) override;
};
