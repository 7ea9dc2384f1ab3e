// Every function below that handles lanes is always inlined into a build of BestTrialOf (even
// unoptimised), so the 8-lane code is compiled for AVX2 and no vector crosses a call. None takes
// or returns a vector wider than 128 bits by value: such a function, compiled for the baseline,
// would pass it where an AVX2 caller does not look.
#include "audio/codecs/adpcm/EnhancedADPCM2Lanes.h"

#include <limits>
#include <utility>

#include "audio/codecs/adpcm/ADPCMEncDec.h"

namespace enhanced_adpcm2_lanes {

namespace {

#define LANES_INLINE inline __attribute__((always_inline))

// W lanes of T.
template <class T, int W>
using Vec __attribute__((vector_size(W * sizeof(T)))) = T;

template <class T, int W, std::size_t... I>
LANES_INLINE Vec<T, W / 2> LowHalf(const Vec<T, W>& v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, I...);
}
template <class T, int W, std::size_t... I>
LANES_INLINE Vec<T, W / 2> HighHalf(const Vec<T, W>& v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, (I + W / 2)...);
}
template <class T, int W>
LANES_INLINE Vec<T, W / 2> LowHalf(const Vec<T, W>& v) {
    return LowHalf<T, W>(v, std::make_index_sequence<W / 2>{});
}
template <class T, int W>
LANES_INLINE Vec<T, W / 2> HighHalf(const Vec<T, W>& v) {
    return HighHalf<T, W>(v, std::make_index_sequence<W / 2>{});
}

template <int W>
LANES_INLINE bool AnySet(const Vec<int32_t, W>& m) {
    if constexpr (W == 1) return m[0] != 0;
    else return AnySet<W / 2>(LowHalf<int32_t, W>(m) | HighHalf<int32_t, W>(m));
}

template <int W>
LANES_INLINE double Least(const Vec<double, W>& v) {
    if constexpr (W == 1) {
        return v[0];
    } else {
        const Vec<double, W / 2> lo = LowHalf<double, W>(v), hi = HighHalf<double, W>(v);
        return Least<W / 2>(lo < hi ? lo : hi);
    }
}

// A weight byte per lane as masks: bits 4 ... 0 take the value's halves down to sixteenths,
// bit 7 subtracts (as C_EnhancedADPCM2Codec::ApplyWeight).
template <int W>
struct S_Weight {
    Vec<int32_t, W> bit[5];
    Vec<int32_t, W> negate;
};

template <int W>
LANES_INLINE S_Weight<W> WeightLanes(const uint8_t* bytes) {
    Vec<uint8_t, W> b;
    __builtin_memcpy(&b, bytes, sizeof b);
    const Vec<int32_t, W> v = __builtin_convertvector(b, Vec<int32_t, W>);
    S_Weight<W> w;
    for (int k = 0; k < 5; ++k) w.bit[k] = -((v >> (4 - k)) & 1);
    w.negate = -((v >> 7) & 1);
    return w;
}

// Adds `v` weighed by `w` to `sum`.
template <int W>
LANES_INLINE void AddWeighed(const Vec<int32_t, W>& v, const S_Weight<W>& w, Vec<int32_t, W>& sum) {
    const Vec<int32_t, W> weighed =
        (v & w.bit[0]) + ((v >> 1) & w.bit[1]) + ((v >> 2) & w.bit[2]) + ((v >> 3) & w.bit[3]) + ((v >> 4) & w.bit[4]);
    sum += (weighed ^ w.negate) - w.negate;
}

template <int W>
LANES_INLINE void Clamp(Vec<int32_t, W>& v, const Vec<int32_t, W>& lo, const Vec<int32_t, W>& hi) {
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
}

// W trials on their way through the segment: sample `at` is next.
template <int W>
struct S_Group {
    typedef Vec<int32_t, W> VI;
    typedef Vec<double, W / 2> VD;  // sums, by half: the conversion keeps the vector's width
    S_Weight<W> w1, w2;
    VI nibbles;
    VI s1, s2, index, run;
    VD sumLow, sumHigh;
    uint32_t at;
    int first;  // the first trial

    LANES_INLINE void Start(const S_Search& s, int firstTrial) {
        w1 = WeightLanes<W>(s.weight1 + firstTrial);
        w2 = WeightLanes<W>(s.weight2 + firstTrial);
        __builtin_memcpy(&nibbles, s.indexNibbles + firstTrial, sizeof nibbles);
        const VI zero = VI{};
        s1 = zero + s.s1;
        s2 = zero + s.s2;
        index = zero + s.stepIndex;
        run = zero + s.runState;
        sumLow = sumHigh = VD{};
        at = 0;
        first = firstTrial;
    }

    // Codes sample `at` in every lane; false when a trial met a sample without a code.
    LANES_INLINE bool Step(const S_Search& s) {
        const uint32_t i = at++;
        const int x = s.samples[i] - s.half;
        const VI zero = VI{};
        const VI lo = zero + s.minimum, hi = zero + s.maximum;
        VI predicted = zero;
        AddWeighed<W>(s1, w1, predicted);
        AddWeighed<W>(s2, w2, predicted);
        Clamp<W>(predicted, lo, hi);

        // Quantizer and reconstruction in one: the steps the quantizer takes are the delta.
        const VI d = x - predicted;
        const VI sign = d < 0;
        VI left = (d ^ sign) - sign;
        VI step;
        C_ADPCMEncDec::StepOf(index, s.resolution, step);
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
        VI value = raw;
        Clamp<W>(value, lo, hi);
        VI next = index + ((nibbles >> (magnitude << 2)) & 15) - 2;
        Clamp<W>(next, zero, zero + s.topStepIndex);
        // The forbidden run mask, 0, mask, 0 (see C_ADPCMEncDec::NextRunState).
        const VI isMask = code == 15, isZero = code == 0;
        VI nextRun = (isMask & (1 | ((run == 2) & 2))) | (isZero & (run == 1) & 2);

        const bool firstCode = i == 0 && s.firstCode;
        const VI refused = (raw != value) | ((run == 3) & isZero);
        if (firstCode || AnySet<W>(refused)) {
            for (int l = 0; l < W; ++l) {
                if (!firstCode && !refused[l]) continue;
                S_LaneStep lane{first + l, s.samples[i], predicted[l], index[l], run[l], firstCode, 0, 0, 0};
                if (!s.scalarStep(s.context, lane)) return false;
                value[l] = lane.value;
                next[l] = lane.nextStepIndex;
                nextRun[l] = lane.nextRunState;
            }
        }
        s2 = s1;
        s1 = value;
        index = next;
        run = nextRun;
        const VI error = x - value;
        const VD errorLow = __builtin_convertvector(LowHalf<int32_t, W>(error), VD);
        const VD errorHigh = __builtin_convertvector(HighHalf<int32_t, W>(error), VD);
        sumLow += errorLow * errorLow;  // exact: far below 2^53
        sumHigh += errorHigh * errorHigh;
        return true;
    }

    LANES_INLINE double Least() const {
        return enhanced_adpcm2_lanes::Least<W / 2>(sumLow < sumHigh ? sumLow : sumHigh);
    }
};

// Groups of W trials run one after another, the hinted trial's group first; a group stops once
// every one of its sums has passed the least sum of a finished trial.
template <int W>
LANES_INLINE bool BestTrialOf(const S_Search& s, int& bestTrial) {
    const int groups = s.trials / W;
    if (groups <= 0 || s.trials % kLanes != 0 || s.count == 0) return false;
    const int firstGroup = (s.hint >= 0 && s.hint < s.trials ? s.hint : 0) / W;
    double best = std::numeric_limits<double>::infinity();
    int winner = -1;
    S_Group<W> g;
    for (int n = 0; n < groups; ++n) {
        g.Start(s, (firstGroup + n) % groups * W);
        bool dropped = false;
        while (g.at < s.count && !dropped) {
            if (!g.Step(s)) return false;
            dropped = g.Least() > best;
        }
        if (dropped) continue;
        // Every lane ran to the end, so every sum is whole; ties go to the earlier trial.
        double sums[W];
        for (int l = 0; l < W / 2; ++l) {
            sums[l] = g.sumLow[l];
            sums[W / 2 + l] = g.sumHigh[l];
        }
        for (int l = 0; l < W; ++l) {
            if (sums[l] < best || (sums[l] == best && g.first + l < winner)) {
                best = sums[l];
                winner = g.first + l;
            }
        }
    }
    bestTrial = winner;
    return winner >= 0;
}

// One build per vector width; each gives the same integers. Eight lanes of 32 bits fill an
// AVX2 register; wider groups stop later (a group runs until its last lane is out).
__attribute__((target("avx2"))) bool BestTrial256(const S_Search& s, int& bestTrial) {
    return BestTrialOf<8>(s, bestTrial);
}
bool BestTrial128(const S_Search& s, int& bestTrial) { return BestTrialOf<4>(s, bestTrial); }

}  // namespace

bool BestTrial(const S_Search& search, int& bestTrial) {
    static const auto run = [] {
#ifdef ENHANCED_ADPCM2_LANES_NARROW
        (void)BestTrial256;
        return BestTrial128;  // a test build: the narrow lanes on any processor
#else
        __builtin_cpu_init();  // in case this runs before the library's own constructors
        return __builtin_cpu_supports("avx2") ? BestTrial256 : BestTrial128;
#endif
    }();
    return run(search, bestTrial);
}

}  // namespace enhanced_adpcm2_lanes
