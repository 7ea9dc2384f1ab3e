// C_MDPCMEncDec6Bit: MDPCM with 6-bit codes (-31 ... 31) and a 32-entry table of finer steps
// (2 ... 64). Samples within 7 of the midpoint count as the midpoint when their residual is
// taken, and the first value of every frame is truncated to a multiple of 4 from the midpoint
// (whatever the resolution), in coder and decoder alike. Stream layout as C_MDPCMEncDec.
#pragma once

#include "audio/codecs/mdpcm/MDPCMEncDec.h"

class C_MDPCMEncDec6Bit : public C_MDPCMEncDec {
public:
    C_MDPCMEncDec6Bit(int guard = 0, int resolution = 12);

protected:
    int ResidualSample(int sample) const override;
    int RoundFirstValue(int value) const override;
};
