// The converter's gain step for 16-bit mono speech. A gain factor F (10^(dB/20)) is applied in
// blocks of 128 samples; each block's gain is F, lowered where F would push the block's peak
// above a ceiling (36864 for F >= 1.5, else 32768 + (F - 1) x 8192), and the gain runs in a
// straight line across a block from the lower of its own and the previous block's gain to the
// lower of its own and the next block's gain, so no block ever exceeds its own gain and there
// are no steps between blocks. Results saturate to the 16-bit range.
//
//   ApplyGain(pcm.data(), std::pow(10.0, dB / 20.0), pcm.size());
#pragma once

#include <cstddef>
#include <cstdint>

// Where a piece lies in the whole sound: the first piece starts its ramp from its own gain,
// later pieces from the last gain of the previous one.
enum E_GainPieceMark : int { kGainFirstPiece = 0, kGainMiddlePiece = 1, kGainLastPiece = 2 };

constexpr size_t kGainBlock = 128;
constexpr size_t kGainPiece = 65536;

// The gain kept between the pieces of one sound.
struct S_GainState {
    float lastGain = 1.0f;
};

// Applies factor to n samples of one piece from in to out (the buffers may be the same).
void ApplyGainBlock(int16_t* out, double factor, E_GainPieceMark mark, const int16_t* in, size_t n, S_GainState& state);

// Applies factor to count samples in place, in pieces of 65,536 samples.
void ApplyGain(int16_t* samples, double factor, size_t count);
