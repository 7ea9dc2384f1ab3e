// C_MD4EncDec: MDPCM with a two-tap predictor, codes chosen by the MD4 analysis kernel.
//
// Frame layout: header byte (type | step index << 1), a tap byte (low nibble: tap code of the
// previous sample, high nibble: of the sample before it; codes 0, 4, 5, 2, 3, 6, 7 stand for
// 0, +1, -1, +2, -2, +3, -3 halves), the first sample's high byte in sign-and-magnitude form
// (bit 7 sign), then one byte per further sample: bit 0 the sign, bits 3-1 the magnitude 0 ... 7.
// Values live in the 16-times domain; each is t * step + the two halved tap products of the
// previous high bytes, times 256. Each coder has a kernel of its own, so a long stream may be
// coded in parts side by side (EncodeMoreInParallel) with the bytes of one run.
#pragma once

#include <memory>

#include "audio/codecs/mdpcm/MDPCMEncDecKernel.h"

class Md4Kernel;

class C_MD4EncDec : public C_MDPCMEncDecKernel {
public:
    explicit C_MD4EncDec(int resolution = 8);
    ~C_MD4EncDec() override;

    bool WorthCodingInParts() const override { return true; }
    // A frame's first sample and taps are in its own bytes; the history before it is zero.
    bool FramesDecodeAlone() const override { return true; }

    uint32_t Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                    uint32_t outCapacity, int initialPredicted, I_ProgressCallback* progress) override;

    // Taps of the table, index i giving i - 4 halves.
    static constexpr int kTapTable[8] = {-4, -3, -2, -1, 0, 1, 2, 3};

protected:
    void InitKernel() override;
    int CallKernel(int chunkLength, const int32_t* chunk) override;
    int IndexOfHeader(uint8_t header) const override;
    void AppendStateMark(std::vector<uint8_t>& mark) const override;
    void TakeStateOf(C_MDPCMEncDec& other) override;

private:
    std::unique_ptr<Md4Kernel> m_kernel;
};
