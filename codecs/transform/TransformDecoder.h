// C_TransformDecoder: one stream of the 320-sample transform decoder. Each frame of bitsPerFrame
// bits (bitsPerFrame / 16 words, first bit in the most significant bit of word 0) gives 320
// samples. A frame that fails a check is concealed with the previous good frame's coefficients;
// a second failed frame in a row gives silence.
//
//   C_TransformDecoder dec;
//   if (dec.Init(640)) dec.DecodeFrame(words, samples);  // 40 words in, 320 samples out
#pragma once

#include "FrameGeometry.h"
#include "FrameParser.h"
#include "Synthesis.h"

#include <array>
#include <cstdint>

namespace transform {

class C_TransformDecoder {
public:
    // FillCheck::kIgnore for our frames (fill bits 0), kAllOnes for the standard's.
    explicit C_TransformDecoder(FillCheck fill = FillCheck::kIgnore);

    // Starts a stream: checks the budget as the encoder does, clears the overlap, the previous
    // coefficients and scale, and sets the seeds to 1. A refused budget leaves none (false).
    bool Init(int bitsPerFrame);

    // Decodes one frame into 320 samples. Writes nothing and answers false without a budget or
    // with a null pointer.
    bool DecodeFrame(const uint16_t* words, int16_t* out);

    int BitsPerFrame() const { return bitsPerFrame_; }
    // The second half of the last inverse transform, added to the next frame.
    const std::array<int16_t, kOverlapSize>& Overlap() const { return overlap_; }
    const S_NoiseSeeds& Seeds() const { return seeds_; }
    // What the last frame held (its coefficients as read, before any concealment).
    const S_ParsedFrame& LastFrame() const { return last_; }

private:
    FillCheck fill_;
    int bitsPerFrame_ = 0;
    std::array<int16_t, kOverlapSize> overlap_{};
    S_NoiseSeeds seeds_;
    std::array<int16_t, kMaxFrameSize> previous_{};
    int previousShift_ = 0;
    S_ParsedFrame last_;
};

}  // namespace transform
