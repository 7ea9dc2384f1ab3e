/*
 * Scales 16-bit samples by a factor in blocks of kGainBlock samples. BlockGain picks each block's
 * gain: the factor, or less where that keeps the block's peak under the ceiling. ApplyGainBlock
 * ramps the gain straight across each block and keeps the final block's gain in S_GainState.
 * ApplyGain feeds a buffer through it in pieces of kGainPiece samples via a scratch vector, so
 * every piece after the first starts its ramp from the gain the previous piece left.
 */
#include "SpeechGain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/Saturate.h"

namespace {

float BlockGain(const int16_t* in, size_t n, float factor, float ceiling) {
    // Starting at 1 keeps the division finite: an empty or silent block gets ceiling / 1, so the
    // factor wins.
    int peak = 1;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(in[i])));
    return std::min(factor, ceiling / static_cast<float>(peak));
}

int16_t Scale(int16_t sample, float gain) { return Saturate16(static_cast<float>(sample) * gain); }

}  // namespace

void ApplyGainBlock(int16_t* out, double factor, E_GainPieceMark mark, const int16_t* in, size_t n,
                    S_GainState& state) {
    const float f = static_cast<float>(factor);
    // f = 1.25 gives 32768 + 0.25 x 8192 = 34816; a factor under 1 lowers the ceiling below 32768.
    const float ceiling = f >= 1.5f ? 36864.0f : 32768.0f + (f - 1.0f) * 8192.0f;
    const size_t blocks = n / kGainBlock;  // block `blocks` is the final, possibly short or empty, one

    float e = BlockGain(in, std::min(n, kGainBlock), f, ceiling);
    float t = mark == kGainFirstPiece ? e : state.lastGain;
    float h = e;
    for (size_t i = 1; i <= blocks; ++i) {
        const size_t start = i * kGainBlock;
        // When n is a multiple of 128, the last pass measures an empty block, so h is min(f,
        // ceiling) and the tail loop below scales nothing.
        h = BlockGain(in + start, std::min(kGainBlock, n - start), f, ceiling);
        const float a = std::min(e, t);
        const float b = std::min(e, h);
        const size_t prev = start - kGainBlock;
        for (size_t k = 0; k < kGainBlock; ++k) {
            const float g = (a * static_cast<float>(kGainBlock - k) + b * static_cast<float>(k)) / kGainBlock;
            out[prev + k] = Scale(in[prev + k], g);
        }
        t = e;
        e = h;
    }
    for (size_t i = blocks * kGainBlock; i < n; ++i) out[i] = Scale(in[i], e);
    state.lastGain = h;
}

void ApplyGain(int16_t* samples, double factor, size_t count) {
    if (!samples || count == 0) return;
    S_GainState state;
    std::vector<int16_t> piece(std::min(count, kGainPiece));
    for (size_t pos = 0; pos < count; pos += kGainPiece) {
        const size_t n = std::min(kGainPiece, count - pos);
        E_GainPieceMark mark = kGainMiddlePiece;
        if (pos == 0) mark = kGainFirstPiece;
        else if (pos + n == count) mark = kGainLastPiece;
        ApplyGainBlock(piece.data(), factor, mark, samples + pos, n, state);
        std::copy_n(piece.begin(), n, samples + pos);
    }
}
