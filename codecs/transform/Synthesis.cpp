/*
 * SynthesisDct alternates between the caller's array and a local buffer. It runs five splitting
 * stages (the first dithered and halved), the 10-point core on each block, five rotation stages on
 * spans of 20 to 320, and then adds the bias on the way back into the caller's array. OverlapAdd
 * must follow, with the output of SynthesisDct. It undoes the decoder's scale, windows the new
 * first half against the previous frame's saved second half, and saves the new second half in
 * `overlap` for the next call.
 */
#include "Synthesis.h"

#include "Analysis.h"
#include "BasicOps.h"
#include "FrameGeometry.h"
#include "Tables.h"

#include <cstring>
#include <utility>

namespace transform {

using namespace ops;

namespace {

constexpr const int16_t* kSynthesisRotations[] = {tables::s_cos_msin_2, tables::s_cos_msin_4, tables::s_cos_msin_8,
                                                  tables::s_cos_msin_16, tables::s_cos_msin_32};
constexpr int kStages = 5;  // 320 = 10 << 5

}  // namespace

void SynthesisDct(int16_t* values) {
    const int n = kSynthesisSize;
    int16_t buffer[kSynthesisSize];
    int16_t* in = values;
    int16_t* out = buffer;

    // The first stage halves and adds the dither; the later ones neither.
    int dither = 0;
    // Each stage splits every block of n >> stage values: pair sums go to its front, pair
    // differences to its back in reverse.
    for (int stage = 0; stage < kStages; ++stage) {
        const int span = n >> stage;
        for (int set = 0; set < n; set += span) {
            for (int p = 0; p < span / 2; ++p) {
                const int16_t a = in[set + 2 * p];
                const int16_t b = in[set + 2 * p + 1];
                if (stage == 0) {
                    // The first stage adds a dither entry to `a` for each output, using 320
                    // entries over its 160 pairs. It then halves with an arithmetic shift.
                    out[set + p] = static_cast<int16_t>((int32_t{add(a, tables::dither[dither])} + b) >> 1);
                    out[set + span - 1 - p] =
                        static_cast<int16_t>((int32_t{add(a, tables::dither[dither + 1])} - b) >> 1);
                    dither += 2;
                } else {
                    out[set + p] = add(a, b);
                    out[set + span - 1 - p] = add(a, negate(b));
                }
            }
        }
        // After five swaps `in` is the buffer, so the core writes to `values` and the rotations
        // end in the buffer again.
        std::swap(in, out);
    }

    CoreBlocks(in, out, n, tables::dct_core_s);
    std::swap(in, out);

    for (int stage = 0; stage < kStages; ++stage) {
        const int span = (kCoreSize * 2) << stage;
        const int16_t* table = kSynthesisRotations[stage];
        for (int set = 0; set < n; set += span) {
            const int16_t* lo = in + set;
            const int16_t* hi = in + set + span / 2;
            int16_t* o = out + set;
            // Each table index holds a (cos, −sin) pair. Even indices land at the front of the
            // span, their mirrors at the back; L_shl(…, 1) doubles each sum before rounding.
            for (int m = 0; m < span / 4; ++m) {
                const int e = 2 * m;
                const int od = e + 1;
                const int16_t ce = table[2 * e], mse = table[2 * e + 1];
                const int16_t co = table[2 * od], mso = table[2 * od + 1];
                o[e] = rnd(L_shl(L_mac(L_mac(0, ce, lo[e]), negate(mse), hi[e]), 1));
                o[span - 1 - e] = rnd(L_shl(L_mac(L_mac(0, mse, lo[e]), ce, hi[e]), 1));
                o[od] = rnd(L_shl(L_mac(L_mac(0, co, lo[od]), mso, hi[od]), 1));
                o[span - 2 - e] = rnd(L_shl(L_mac(L_mac(0, mso, lo[od]), negate(co), hi[od]), 1));
            }
        }
        std::swap(in, out);
    }
    // Copies back into the caller's array with the bias added.
    for (int i = 0; i < n; ++i) values[i] = add(in[i], tables::syn_bias_7khz[i]);
}

void OverlapAdd(int16_t* y, int scaleShift, int16_t* overlap, int16_t* out) {
    const int16_t* ws = tables::rmlt_to_samples_window;
    // A right shift by scaleShift; scaleShift −1 becomes a saturating left shift by 1.
    ApplyShift(y, kSynthesisSize, -scaleShift);
    const int half = kOverlapSize;
    for (int i = 0; i < half; ++i) {
        // The window sums are quadrupled by L_shl(…, 2) before rounding to 16 bits.
        out[i] = rnd(L_shl(L_mac(L_mac(0, ws[i], y[half - 1 - i]), ws[kSynthesisSize - 1 - i], overlap[i]), 2));
        out[half + i] =
            rnd(L_shl(L_mac(L_mac(0, ws[half + i], y[i]), negate(ws[half - 1 - i]), overlap[half - 1 - i]), 2));
    }
    // The second half is saved unwindowed; it is windowed only when the next frame overlaps it.
    std::memcpy(overlap, y + half, sizeof(int16_t) * half);
}

}  // namespace transform
