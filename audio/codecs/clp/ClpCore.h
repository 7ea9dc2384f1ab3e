// What the CLP encoder and decoder share: the frame's word layout and lag codes, the LSF
// dequantiser and its stabilisation, LSF interpolation and conversion to LPC coefficients, the
// half-amplitude synthesis filter, and the adaptive and fixed-codebook excitation builders.
#pragma once

#include <cstdint>

#include "audio/codecs/clp/ClpArith.h"
#include "audio/codecs/clp/ClpTables.h"

namespace clp {

inline constexpr int kHeaderWords = 4;
inline constexpr int kMaxStages = 3;
inline constexpr int kMaxFrameWords = kHeaderWords + 3 * kMaxStages;

// One frame's words, packed and unpacked.
struct S_ClpFrame {
    uint16_t w[kMaxFrameWords] = {};

    // Fields of the header words.
    int LsfIndex(int book) const { return book == 2 ? (w[2] & 0xFF) : (w[1] >> (8 * book)) & 0xFF; }
    int Lag0Code() const { return (w[0] >> 1) & 0x1FF; }
    int DeltaCode(int subframe) const { return subframe == 1 ? (w[0] >> 10) & 31 : (w[2] >> 8) & 31; }
    int PitchGainIndex(int subframe) const { return (w[3] >> (5 * subframe)) & 31; }
    uint16_t& StageWord(int subframe, int stage) { return w[kHeaderWords + subframe + 3 * stage]; }
    uint16_t StageWord(int subframe, int stage) const { return w[kHeaderWords + subframe + 3 * stage]; }

    // Little-endian words of a frame of the mode from bytes, and back.
    void Read(const uint8_t* bytes, int mode);
    void Write(uint8_t* bytes, int mode) const;
};

// Code of the subframe-0 lag: (lag - 16) * 4 + (frac & 3).
int Lag0Code(int lag, int frac);
// Lag delta code of a subframe against the previous subframe's lag: (3 * (lag - prev) + frac + 16) & 31.
int LagDeltaCode(int lag, int frac, int prevLag);
// The lag and fraction a code stands for.
void DecodeLag0(int code, int& lag, int& frac);
void DecodeLagDelta(int code, int prevLag, int& lag, int& frac);

// The decoder-side state parts and filters, over the arithmetic with its flags.
class C_ClpCore : public C_ClpArith {
public:
    // Quantised LSFs from the three codebook indexes and the previous frame's quantised LSFs.
    void DequantiseLsf(const int16_t previous[kOrder], const int index[3], int16_t lsf[kOrder]);
    // Swaps neighbours out of order once, then keeps every LSF 205 above the one below it.
    static void Stabilise(int16_t lsf[kOrder]);
    // The LSFs of a subframe between the previous frame's and this frame's.
    void InterpolateLsf(const int16_t previous[kOrder], const int16_t current[kOrder], int subframe, bool firstFrame,
                        int16_t lsf[kOrder]);
    // Q12 coefficients a0..a10 (a0 = 4096) of the LSFs.
    void LsfToLpc(const int16_t lsf[kOrder], int16_t a[kOrder + 1]);
    // 1/A(z) at half amplitude over n samples; memory holds the 10 outputs before x (oldest
    // first) and, when update is set, receives the last 10 outputs.
    void Synthesis(const int16_t a[kOrder + 1], const int16_t* x, int16_t* y, int n, int16_t memory[kOrder],
                   bool update);
    // The residual of n samples through A(z); x[-10..-1] must be readable.
    void Residual(const int16_t a[kOrder + 1], const int16_t* x, int16_t* e, int n);
    // A(z / 0.473): the perceptual weighting coefficients.
    static void WeightCoefficients(const int16_t a[kOrder + 1], int16_t aw[kOrder + 1]);
    // The adaptive vector of a subframe into the current slots cur[0..63] (history before them).
    void AdaptiveVector(int16_t* cur, int lag, int frac);
    // v[n] = v[n] * gain (Q14) for a subframe.
    void ScaleByGain(int16_t* v, int16_t gain);
    // x[n] += pitchGain * x[n mod lag] for n >= lag, from the first period only (lags below 64).
    void RepeatPeriod(int16_t* x, int lag, int16_t pitchGain, bool subtract);
    // Adds one codebook stage (pulse set, gain index, signs) to the excitation's current slots.
    void AddStage(int16_t* cur, uint16_t stageWord, int lag, int16_t pitchGain);
};

}  // namespace clp
