/*
 * Turns each frame's words into 192 samples with the shared core: dequantised LSFs are
 * interpolated per subframe, the excitation is built from the adaptive vector and the stages, and
 * synthesis writes after the 10 kept samples in output_. prevLsf_, prevLag_, excitation_ and
 * output_ carry from frame to frame.
 */
#include "audio/codecs/clp/ClpDecoder.h"

#include <algorithm>
#include <cstring>

using namespace clp;

C_ClpDecoder::C_ClpDecoder(int mode) : mode_(mode) { std::copy(kMeanLsf, kMeanLsf + kOrder, prevLsf_); }

void C_ClpDecoder::DecodeFrame(const uint8_t* bytes, int16_t* samples) {
    S_ClpFrame frame;
    frame.Read(bytes, mode_);
    int16_t* out = output_ + kOrder;
    // A frame without the speech bit changes no state, so out still holds the previous output,
    // which is copied out again.
    if (frame.w[0] & 1) {
        const int index[3] = {frame.LsfIndex(0), frame.LsfIndex(1), frame.LsfIndex(2)};
        int16_t lsf[kOrder];
        DequantiseLsf(prevLsf_, index, lsf);
        int16_t* cur = excitation_ + kPastExcitation;
        for (int j = 0; j < 3; ++j) {
            int16_t sub[kOrder], a[kOrder + 1];
            InterpolateLsf(prevLsf_, lsf, j, firstFrame_, sub);
            LsfToLpc(sub, a);
            int lag = 0, frac = 0;
            if (j == 0) DecodeLag0(frame.Lag0Code(), lag, frac);
            else DecodeLagDelta(frame.DeltaCode(j), prevLag_, lag, frac);
            prevLag_ = lag;
            const int16_t gain = kPitchGain[frame.PitchGainIndex(j)];
            AdaptiveVector(cur, lag, frac);
            ScaleByGain(cur, gain);
            for (int s = 0; s < mode_; ++s) AddStage(cur, frame.StageWord(j, s), lag, gain);
            // The memory is the 10 samples just before this subframe's output, the previous
            // frame's tail for subframe 0, so no update is needed.
            Synthesis(a, cur, out + j * kSubframe, kSubframe, output_ + j * kSubframe, false);
            // Shifting by a subframe keeps cur on the next subframe's slots, which AdaptiveVector
            // zeroes before use.
            std::memmove(excitation_, excitation_ + kSubframe, sizeof(int16_t) * kPastExcitation);
        }
        std::copy(lsf, lsf + kOrder, prevLsf_);
        firstFrame_ = false;
    }
    std::copy(out, out + kFrame, samples);
    std::copy(out + kFrame - kOrder, out + kFrame, output_);
}
