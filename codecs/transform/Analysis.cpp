/*
 * Provides the fixed-point forward steps of the transform encoder for one frame. These are
 * windowing against the previous frame, a per-block scaling shift and its application, and a fast
 * DCT. The DCT runs as splitting stages, small core matrix blocks, then rotation stages that
 * rebuild the full span. Only the frame geometry g is shared: frame size, window, sum shift,
 * optional bias and number of splitting stages.
 */
#include "Analysis.h"

#include "BasicOps.h"
#include "Tables.h"

#include <algorithm>
#include <cstring>

namespace transform {

using namespace ops;

namespace {

// The rotation table of each stage, spans 20, 40, 80, 160, 320: span / 2 (cosine, minus sine) pairs.
constexpr const int16_t* kAnalysisRotations[] = {tables::a_cos_msin_2, tables::a_cos_msin_4, tables::a_cos_msin_8,
                                                 tables::a_cos_msin_16, tables::a_cos_msin_32};

// Below this largest magnitude the block is scaled up; from it on it is left alone.
constexpr int kFullScaleMagnitude = 14000;
constexpr int kSmallMagnitude = 438;
// This shift is used when the scaled magnitude q comes out 0.
constexpr int kQuietShift = 9;

}  // namespace

int16_t HalveButterfly(int32_t sum, Halving halving) {
    // kTowardZero truncates by division, while the other mode shifts and rounds down. For a sum of
    // -3 these give -1 and -2. Half of the sum or difference of two 16-bit values always fits 16
    // bits.
    return static_cast<int16_t>(halving == Halving::kTowardZero ? sum / 2 : sum >> 1);
}

// Output i of the first half pairs history[half - 1 - i] and history[half + i], weighted by the
// mirrored window. Output half + i pairs input[i] with input[n - 1 - i], subtracting the second.
// For n = 320, windowed[0] reads history[159] and history[160]. Both history and input hold n
// values.
void WindowFrame(const S_FrameGeometry& g, const int16_t* history, const int16_t* input, int16_t* windowed) {
    const int n = g.frameSize;
    const int half = n / 2;
    const int16_t* w = g.window;
    for (int i = 0; i < half; ++i) {
        int32_t acc = L_mac(0, w[half - 1 - i], history[half - 1 - i]);
        windowed[i] = rnd(L_mac(acc, w[half + i], history[half + i]));
    }
    for (int i = 0; i < half; ++i) {
        int32_t acc = L_mac(0, w[n - 1 - i], input[i]);
        windowed[half + i] = rnd(L_mac(acc, negate(w[i]), input[n - 1 - i]));
    }
}

// The largest magnitude sets a gain, and 0 applies from kFullScaleMagnitude up. One step comes off
// when the magnitude sum is large against the peak. Because of that step the result can be -1.
int BlockScalingShift(const S_FrameGeometry& g, const int16_t* v) {
    int16_t largest = 0;
    int32_t sum = 0;
    for (int i = 0; i < g.frameSize; ++i) {
        const int16_t a = abs16(v[i]);
        largest = std::max(largest, a);
        sum += a;
    }
    int shift = 0;
    if (largest < kFullScaleMagnitude) {
        const int32_t t = largest < kSmallMagnitude ? largest + 1 : largest;
        const int16_t q = low16((t * 9587 * 2) >> 20);
        shift = q == 0 ? kQuietShift : norm_s(q) - 6;
    }
    // For instance, with sumShift 4, a peak of 1000 and a sum of 20000 give 1250 > 1000, so the
    // shift drops by one.
    if (largest < (sum >> g.sumShift)) --shift;
    return shift;
}

// A positive shift moves left, a negative one moves right by -shift, and 0 leaves the values
// untouched.
void ApplyShift(int16_t* values, int count, int shift) {
    if (shift > 0) {
        for (int i = 0; i < count; ++i) values[i] = shl(values[i], shift);
    } else if (shift < 0) {
        for (int i = 0; i < count; ++i) values[i] = shr(values[i], -shift);
    }
}

// Multiplies each group of kCoreSize values by the kCoreSize x kCoreSize matrix core, stored row
// by input. count must be a multiple of kCoreSize.
void CoreBlocks(const int16_t* in, int16_t* out, int count, const int16_t* core) {
    for (int block = 0; block < count; block += kCoreSize) {
        for (int k = 0; k < kCoreSize; ++k) {
            int32_t acc = 0;
            for (int i = 0; i < kCoreSize; ++i) acc = L_mac(acc, in[block + i], core[i * kCoreSize + k]);
            out[block + k] = rnd(acc);
        }
    }
}

// Passes alternate between values and buffer. 2 * splittingStages + 1 swaps is odd, so the result
// always ends in buffer and is copied back. kAnalysisRotations limits splittingStages to 5.
void AnalysisDct(const S_FrameGeometry& g, Halving halving, int16_t* values) {
    const int n = g.frameSize;
    int16_t buffer[kMaxFrameSize];
    int16_t* in = values;
    int16_t* out = buffer;

    if (g.analysisBias) {
        for (int i = 0; i < n; ++i) values[i] = add(values[i], g.analysisBias[i]);
    }

    // Each splitting stage turns every set into its half sums (forwards) and half differences
    // (backwards from the end of the set).
    for (int stage = 0; stage < g.splittingStages; ++stage) {
        // The span halves at each stage, for example 320, 160, 80, 40, 20. The last stage leaves
        // sets of kCoreSize for CoreBlocks.
        const int span = n >> stage;
        for (int set = 0; set < n; set += span) {
            for (int p = 0; p < span / 2; ++p) {
                const int32_t a = in[set + 2 * p];
                const int32_t b = in[set + 2 * p + 1];
                // For span 20, the pair in[0], in[1] gives out[0] as the halved sum and out[19] as
                // the halved difference.
                out[set + p] = HalveButterfly(a + b, halving);
                out[set + span - 1 - p] = HalveButterfly(a - b, halving);
            }
        }
        std::swap(in, out);
    }

    CoreBlocks(in, out, n, tables::dct_core_a);
    std::swap(in, out);

    for (int stage = 0; stage < g.splittingStages; ++stage) {
        // The spans grow back from 2 * kCoreSize. Each stage rotates index j of the low half
        // against index j of the high half by table pair j.
        const int span = (kCoreSize * 2) << stage;
        const int16_t* table = kAnalysisRotations[stage];
        for (int set = 0; set < n; set += span) {
            const int16_t* lo = in + set;
            const int16_t* hi = in + set + span / 2;
            int16_t* o = out + set;
            for (int m = 0; m < span / 4; ++m) {
                const int e = 2 * m;
                const int od = e + 1;
                const int16_t ce = table[2 * e], mse = table[2 * e + 1];
                const int16_t co = table[2 * od], mso = table[2 * od + 1];
                // Even and odd indices use opposite signs. Even results go to e and span - 1 - e,
                // odd results to od and span - 2 - e. For span 20 and m = 0, the outputs are o[0],
                // o[19], o[1] and o[18].
                o[e] = rnd(L_mac(L_mac(0, ce, lo[e]), negate(mse), hi[e]));
                o[span - 1 - e] = rnd(L_mac(L_mac(0, mse, lo[e]), ce, hi[e]));
                o[od] = rnd(L_mac(L_mac(0, co, lo[od]), mso, hi[od]));
                o[span - 2 - e] = rnd(L_mac(L_mac(0, mso, lo[od]), negate(co), hi[od]));
            }
        }
        std::swap(in, out);
    }
    if (in != values) std::memcpy(values, in, sizeof(int16_t) * n);
}

}  // namespace transform
