/*
 * Decodes 320-sample frames in a stream. Init fixes the budget and clears the state. DecodeFrame
 * parses the words with that budget. It then runs the inverse transform and overlap-add on the
 * parsed coefficients, or after a parse error on the last good ones.
 */
#include "TransformDecoder.h"

namespace transform {

C_TransformDecoder::C_TransformDecoder(FillCheck fill) : fill_(fill) {}

bool C_TransformDecoder::Init(int bitsPerFrame) {
    overlap_.fill(0);
    seeds_ = {};
    previous_.fill(0);
    previousShift_ = 0;
    last_ = {};
    const bool usable = BudgetFits(Geometry320(), bitsPerFrame);
    bitsPerFrame_ = usable ? bitsPerFrame : 0;
    return usable;
}

bool C_TransformDecoder::DecodeFrame(const uint16_t* words, int16_t* out) {
    if (bitsPerFrame_ == 0 || !words || !out) return false;
    last_ = ParseFrame(Geometry320(), words, bitsPerFrame_, fill_, seeds_);
    std::array<int16_t, kMaxFrameSize> y;
    int shift;
    if (last_.error) {
        y = previous_;
        shift = previousShift_;
        // Zeroed so that a second failed frame in a row is synthesized from zeros, giving silence.
        previous_.fill(0);
        previousShift_ = 0;
    } else {
        y = last_.coefficients;
        shift = last_.scaleShift;
        previous_ = last_.coefficients;
        previousShift_ = shift;
    }
    SynthesisDct(y.data());
    OverlapAdd(y.data(), shift, overlap_.data(), out);
    return true;
}

}  // namespace transform
