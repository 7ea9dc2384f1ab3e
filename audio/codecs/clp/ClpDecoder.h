// The CLP decoder's state: previous LSFs and lag, the excitation history and the synthesis
// output with its 10 memory samples.
#pragma once

#include <cstdint>

#include "audio/codecs/clp/ClpCore.h"

class C_ClpDecoder : public clp::C_ClpCore {
public:
    // A fresh state for a stream of the mode (1..3).
    explicit C_ClpDecoder(int mode);

    // Decodes one frame of 8 + 6 x mode bytes into 192 samples. A frame without its speech bit
    // repeats the previous output.
    void DecodeFrame(const uint8_t* bytes, int16_t* samples);

private:
    int mode_;
    int16_t prevLsf_[clp::kOrder];
    bool firstFrame_ = true;
    int prevLag_ = clp::kMinLag;
    int16_t excitation_[clp::kPastExcitation + clp::kSubframe] = {};
    // 10 synthesis memory samples, then the frame's output.
    int16_t output_[clp::kOrder + clp::kFrame] = {};
};
