// The segment search of C_EnhancedADPCM2Codec, eight trials at a time in vector lanes (four
// without AVX2).
//
// Every trial codes the same segment from the same start state with its own weights and index
// table; the search wants the first trial (in trial order) with the least squared error. The
// lanes run each trial's integer steps exactly as the scalar coder does (prediction, quantizer,
// reconstruction, step index, run state), so their sums are the scalar sums. The groups of
// trials run one after another, the one holding the hinted trial first; a group stops once
// every lane's sum has passed the least sum of a finished trial, since none of them can win.
// Samples whose codes the lanes do not settle themselves (a refused code, the coarse first code
// of a frame) are handed to the coder's own scalar step.
//
// Only the winner's number comes back: the coder runs that trial once more for its codes and end
// state. Callers hand over only segments where every trial codes every sample (no sample beyond
// the word range), so stopping a trial early can never hide a sample without a code.
#pragma once

#include <cstdint>

namespace enhanced_adpcm2_lanes {

constexpr int kLanes = 8;  // the widest group; the trial count is a multiple of it

// One sample of one trial for the coder's scalar step: the state before it in, after it out.
struct S_LaneStep {
    int trial;
    int sample;     // the unsigned sample word
    int predicted;  // the trial's prediction for it
    int stepIndex;
    int runState;
    bool firstCode;  // the coarse first code of a frame or piece
    // Out:
    int value;
    int nextStepIndex;
    int nextRunState;
};

struct S_Search {
    const uint16_t* samples;
    uint32_t count;
    // The coder.
    int half, minimum, maximum, resolution;
    int topStepIndex;  // the last step index the segment may reach (table end or segment cap)
    // The state every trial starts from.
    int s1, s2, stepIndex, runState;
    bool firstCode;
    // The trials, a multiple of kLanes: weight bytes for the last and the one before, and the
    // index adjustments + 2 by code magnitude, one nibble each (magnitude 0 lowest).
    int trials;
    const uint8_t* weight1;
    const uint8_t* weight2;
    const uint32_t* indexNibbles;
    int hint;  // a trial likely to win; its group runs first
    // The coder's scalar step; false when the sample has no code.
    bool (*scalarStep)(void* context, S_LaneStep& step);
    void* context;
};

// The first trial with the least squared error over the segment; false when a trial met a
// sample without a code (the caller then runs the plain search).
bool BestTrial(const S_Search& search, int& bestTrial);

}  // namespace enhanced_adpcm2_lanes
