// The constant tables of the CLP speech coder: analysis windows, the cosine grid of the LSP
// conversions, the LSF quantiser (mean, prediction, three split codebooks), the pitch and
// codebook gain tables and the 64 pulse-position sets. The encoder and the chip decoder must hold
// the same values, so they live here once.
#pragma once

#include <cstdint>

namespace clp {

inline constexpr int kFrame = 192;     // samples per frame
inline constexpr int kSubframe = 64;   // three subframes per frame
inline constexpr int kOrder = 10;      // LPC order
inline constexpr int kAnalysis = 240;  // analysis buffer: 48 kept + 192 new
inline constexpr int kKept = kAnalysis - kFrame;
inline constexpr int kCodedStart = 18;  // the coded segment is buffer samples 18..209
inline constexpr int kMinLag = 16;
inline constexpr int kMaxLag = 142;
inline constexpr int kPastExcitation = 158;  // excitation history (lag + half the filter)
inline constexpr int kWeightedHistory = 142;
inline constexpr int kFracTaps = 31;
inline constexpr int kCodebookSize = 256;

extern const int16_t kLpcWindow[kAnalysis];
extern const int16_t kLagWindow[kOrder];
extern const int16_t kCosine[65];
extern const int16_t kSlope[64];
extern const int16_t kRootGrid[61];
extern const int16_t kMeanLsf[kOrder];
extern const int16_t kLsfPrediction[kOrder];
extern const int16_t kLsfInterpolation[3];
extern const int16_t kFracFilter[kFracTaps];
extern const int16_t kCorrInterpolation[3];
inline constexpr int16_t kOpenLoopThreshold = 26000;
extern const int16_t kPitchGain[32];
extern const int16_t kCodebookGain[64];
extern const uint8_t kPulseSets[64][4];

// The three split LSF codebooks in 8 x LSF units, component-major: component m of entry k is at
// m * 256 + k. Codebook 1 covers LSFs 0-2, codebook 2 LSFs 3-5, codebook 3 LSFs 6-9.
extern const int16_t kLsfCodebook1[3 * kCodebookSize];
extern const int16_t kLsfCodebook2[3 * kCodebookSize];
extern const int16_t kLsfCodebook3[4 * kCodebookSize];

// The codebooks with their first component and width, in frame order.
struct S_LsfSplit {
    const int16_t* values;
    int first;
    int width;
};
inline constexpr S_LsfSplit kLsfSplits[3] = {{kLsfCodebook1, 0, 3}, {kLsfCodebook2, 3, 3}, {kLsfCodebook3, 6, 4}};

}  // namespace clp
