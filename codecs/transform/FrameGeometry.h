// What differs between the two builds of the transform codec (320-sample frames with 14 coded
// regions, 160-sample frames with 8), and the switch between our frames and the standard's.
#pragma once

#include <cstdint>

namespace transform {

// How the analysis transform's splitting butterflies halve a sum or difference.
enum class Halving {
    kTowardZero,          // (a + b) / 2 truncated
    kTowardMinusInfinity  // (a + b) >> 1, arithmetic shift
};

// The fixed facts of one build.
struct S_FrameGeometry {
    int frameSize;                // samples per frame = MLT coefficients
    int regions;                  // coded regions of kRegionSize coefficients
    int sumShift;                 // block scaling: sum of magnitudes shifted right by this
    int compensationSize;         // categorization: bits above this are counted at 5/8
    bool scaleInput;              // the export scales the caller's samples by 3/4 in place
    const int16_t* analysisBias;  // added before the analysis DCT-IV, or null
    Halving halving;              // the build's own rounding of the splitting butterflies
    const int16_t* window;        // analysis window, frameSize entries
    int splittingStages;          // frameSize = 10 << splittingStages
    int maxBitsPerFrame;          // the largest budget Init accepts
};

constexpr int kRegionSize = 20;
constexpr int kMaxRegions = 14;
constexpr int kMaxFrameSize = 320;
constexpr int kCoreSize = 10;
constexpr int kCategories = 8;
constexpr int kNoBitsCategory = 7;
constexpr int kCategorizations = 16;
constexpr int kBalanceCount = kCategorizations - 1;
constexpr int kRegion0Bits = 5;
constexpr int kRegion0Offset = 7;
constexpr int kControlBits = 4;
// Region power indices as sent lie in -15..24; the quantizer and decoder tables are indexed by
// the index + 24. Each further region is coded as a difference -12..+11 to its predecessor.
constexpr int kLowestPowerIndex = -15;
constexpr int kHighestPowerIndex = 24;
constexpr int kPowerTableBias = 24;
constexpr int kPowerDifferences = 24;
constexpr int kLargestPowerFall = -12;

// The 320-sample build (the standard's frame).
const S_FrameGeometry& Geometry320();
// The 160-sample build.
const S_FrameGeometry& Geometry160();

// A budget the build accepts: positive, a multiple of 16 (whole words) and at most
// geometry.maxBitsPerFrame.
bool BudgetFits(const S_FrameGeometry& geometry, int bitsPerFrame);

// Our frames (the deliverables) or the standard's (reference vectors, outside decoders).
struct S_CodecOptions {
    // false: fill bits 0 and the build's own halving; true: fill bits 1 and halving toward minus
    // infinity, as the standard's reference does.
    bool standardForm = false;
};

}  // namespace transform
