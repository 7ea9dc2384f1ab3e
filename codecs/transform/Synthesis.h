// The decoder's coefficient-to-sample conversion of the 320-sample build in fixed point: the
// inverse DCT-IV (dithered first butterflies, the 10-point core, rotation stages with doubling,
// bias), the scaling by the decoder's shift, and the windowed overlap-add with the previous frame.
#pragma once

#include <cstdint>

namespace transform {

constexpr int kSynthesisSize = 320;
constexpr int kOverlapSize = kSynthesisSize / 2;

// Inverse DCT-IV of 320 points in place.
void SynthesisDct(int16_t* values);

// Scales the 320 transform outputs by the decoder's shift, overlaps them with `overlap` (the
// previous frame's second half, updated here) and writes 320 samples.
void OverlapAdd(int16_t* transformed, int scaleShift, int16_t* overlap, int16_t* out);

}  // namespace transform
