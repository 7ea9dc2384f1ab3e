// The encoder's sample-to-coefficient conversion in fixed point: the lapped window over the
// previous and the new frame, the block scaling shift, and the fast DCT-IV (bias, splitting
// butterflies down to blocks of 10, the 10-point core, rotation stages back up).
#pragma once

#include "FrameGeometry.h"

#include <cstdint>

namespace transform {

// Folds history (the previous frame) and input (the new frame) through the window into
// geometry.frameSize values, the input of the DCT-IV.
void WindowFrame(const S_FrameGeometry& geometry, const int16_t* history, const int16_t* input, int16_t* windowed);

// The block scaling shift (-1..9) for the windowed values: larger for quiet frames, so the
// transform works near full scale.
int BlockScalingShift(const S_FrameGeometry& geometry, const int16_t* windowed);

// One splitting butterfly's half of a sum or difference, rounded by `halving`.
int16_t HalveButterfly(int32_t sum, Halving halving);

// Shifts every value left (shift > 0, saturating) or right (shift < 0).
void ApplyShift(int16_t* values, int count, int shift);

// The 10-point core of both transforms: each block of kCoreSize values of `in` times the
// kCoreSize x kCoreSize matrix `core` (row i, column k), rounded into `out`.
void CoreBlocks(const int16_t* in, int16_t* out, int count, const int16_t* core);

// DCT-IV of geometry.frameSize points in place, with the build's analysis bias; `halving` is the
// rounding of the splitting butterflies.
void AnalysisDct(const S_FrameGeometry& geometry, Halving halving, int16_t* values);

}  // namespace transform
