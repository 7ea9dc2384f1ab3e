// The lane helpers (and the step formula of the coder's header) are inlined into each clone of
// BestTrial, so no vector crosses a call and the vector-ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "audio/EnhancedADPCM2Lanes.h"

#include <limits>

#include "audio/ADPCMEncDec.h"

namespace enhanced_adpcm2_lanes {

namespace {

#define LANES_INLINE inline __attribute__((always_inline))

typedef int32_t VI __attribute__((vector_size(4 * kLanes)));
typedef double VD __attribute__((vector_size(8 * kLanes)));
typedef int32_t VI8 __attribute__((vector_size(4 * kLanes / 2)));
typedef int32_t VI4 __attribute__((vector_size(4 * kLanes / 4)));
typedef double VD8 __attribute__((vector_size(8 * kLanes / 2)));
typedef double VD4 __attribute__((vector_size(8 * kLanes / 4)));

static_assert(kLanes == 16, "the reductions below halve sixteen lanes");

LANES_INLINE bool AnySet(VI m) {
    const VI8 a = __builtin_shufflevector(m, m, 0, 1, 2, 3, 4, 5, 6, 7) |
                  __builtin_shufflevector(m, m, 8, 9, 10, 11, 12, 13, 14, 15);
    const VI4 b = __builtin_shufflevector(a, a, 0, 1, 2, 3) | __builtin_shufflevector(a, a, 4, 5, 6, 7);
    return (b[0] | b[1] | b[2] | b[3]) != 0;
}

LANES_INLINE double Least(VD v) {
    const VD8 lo = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
    const VD8 hi = __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    const VD8 a = lo < hi ? lo : hi;
    const VD4 a0 = __builtin_shufflevector(a, a, 0, 1, 2, 3), a1 = __builtin_shufflevector(a, a, 4, 5, 6, 7);
    const VD4 b = a0 < a1 ? a0 : a1;
    const double c = b[0] < b[1] ? b[0] : b[1], d = b[2] < b[3] ? b[2] : b[3];
    return c < d ? c : d;
}

// A weight byte per lane as masks: bits 4 ... 0 take the value's halves down to sixteenths,
// bit 7 subtracts (as C_EnhancedADPCM2Codec::ApplyWeight).
struct S_Weight {
    VI bit[5];
    VI negate;
};

LANES_INLINE S_Weight WeightLanes(const uint8_t* bytes) {
    S_Weight w;
    for (int l = 0; l < kLanes; ++l) {
        for (int k = 0; k < 5; ++k) w.bit[k][l] = (bytes[l] >> (4 - k)) & 1 ? -1 : 0;
        w.negate[l] = bytes[l] & 128 ? -1 : 0;
    }
    return w;
}

LANES_INLINE VI Weigh(VI v, const S_Weight& w) {
    const VI sum = (v & w.bit[0]) + ((v >> 1) & w.bit[1]) + ((v >> 2) & w.bit[2]) + ((v >> 3) & w.bit[3]) +
                   ((v >> 4) & w.bit[4]);
    return (sum ^ w.negate) - w.negate;
}

LANES_INLINE VI Clamp(VI v, VI lo, VI hi) {
    v = v < lo ? lo : v;
    return v > hi ? hi : v;
}

// Runs the trials first ... first + kLanes - 1 over the segment and leaves each one's squared
// error in `sums`; a sum above `bound` only says the trial was dropped (all lanes stop once every
// sum is above it). False when a trial met a sample without a code.
LANES_INLINE bool RunGroup(const S_Search& s, int first, double bound, double* sums) {
    const S_Weight w1 = WeightLanes(s.weight1 + first);
    const S_Weight w2 = WeightLanes(s.weight2 + first);
    VI nibbles;
    for (int l = 0; l < kLanes; ++l) nibbles[l] = static_cast<int32_t>(s.indexNibbles[first + l]);
    const VI zero = VI{};
    const VI lo = zero + s.minimum, hi = zero + s.maximum, top = zero + s.topStepIndex;
    VI s1 = zero + s.s1, s2 = zero + s.s2, index = zero + s.stepIndex, run = zero + s.runState;
    VD sum = VD{};
    for (uint32_t i = 0; i < s.count; ++i) {
        const int x = s.samples[i] - s.half;
        const VI predicted = Clamp(Weigh(s1, w1) + Weigh(s2, w2), lo, hi);

        // Quantizer and reconstruction in one: the steps the quantizer takes are the delta.
        const VI d = x - predicted;
        const VI sign = d < 0;
        VI left = (d ^ sign) - sign;
        const VI step = C_ADPCMEncDec::StepOf(index, s.resolution);
        const VI half = step >> 1, quarter = step >> 2;
        const VI take2 = step < left;
        left -= step & take2;
        const VI take1 = half < left;
        left -= half & take1;
        const VI take0 = quarter < left;
        const VI magnitude = (take2 & 4) | (take1 & 2) | (take0 & 1);
        const VI code = (sign & 8) | magnitude;
        const VI delta = (step & take2) + (half & take1) + (quarter & take0) + (step >> 3);
        const VI raw = predicted + ((delta ^ sign) - sign);
        VI value = Clamp(raw, lo, hi);
        VI next = Clamp(index + ((nibbles >> (magnitude << 2)) & 15) - 2, zero, top);
        // The forbidden run mask, 0, mask, 0 (see C_ADPCMEncDec::NextRunState).
        const VI isMask = code == 15, isZero = code == 0;
        VI nextRun = (isMask & (1 | ((run == 2) & 2))) | (isZero & (run == 1) & 2);

        const bool firstCode = i == 0 && s.firstCode;
        const VI refused = (raw != value) | ((run == 3) & isZero);
        if (firstCode || AnySet(refused)) {
            for (int l = 0; l < kLanes; ++l) {
                if (!firstCode && !refused[l]) continue;
                S_LaneStep step{first + l, s.samples[i], predicted[l], index[l], run[l], firstCode, 0, 0, 0};
                if (!s.scalarStep(s.context, step)) return false;
                value[l] = step.value;
                next[l] = step.nextStepIndex;
                nextRun[l] = step.nextRunState;
            }
        }
        s2 = s1;
        s1 = value;
        index = next;
        run = nextRun;
        const VD error = __builtin_convertvector(x - value, VD);
        sum += error * error;  // exact: far below 2^53
        if (Least(sum) > bound) break;  // no lane can win any more
    }
    for (int l = 0; l < kLanes; ++l) sums[l] = sum[l];
    return true;
}

}  // namespace

// Built for the vector units the processor has; every build gives the same integers.
__attribute__((target_clones("avx512f", "avx2", "default"))) bool BestTrial(const S_Search& s, int& bestTrial) {
    const int groups = s.trials / kLanes;
    if (groups <= 0 || s.trials % kLanes != 0 || s.count == 0) return false;
    const int firstGroup = (s.hint >= 0 && s.hint < s.trials ? s.hint : 0) / kLanes;
    double best = std::numeric_limits<double>::infinity();
    int winner = -1;
    for (int k = 0; k < groups; ++k) {
        const int first = (firstGroup + k) % groups * kLanes;
        double sums[kLanes];
        if (!RunGroup(s, first, best, sums)) return false;
        // A lane within the bound ran to the end; ties go to the earlier trial.
        const double bound = best;
        for (int l = 0; l < kLanes; ++l) {
            if (sums[l] > bound) continue;
            if (sums[l] < best || (sums[l] == best && first + l < winner)) {
                best = sums[l];
                winner = first + l;
            }
        }
    }
    bestTrial = winner;
    return winner >= 0;
}

}  // namespace enhanced_adpcm2_lanes
