// The CLP encoder's state and its per-frame steps: pre-processing with gain control and an
// activity tracker, LPC analysis, LSP root search, split LSF quantisation, open-loop pitch, and
// per subframe the closed-loop fractional pitch, pitch gain and up to three pulse stages.
#pragma once

#include <cstdint>

#include "audio/codecs/clp/ClpCore.h"

class C_ClpEncoder : public clp::C_ClpCore {
public:
    // A fresh state for a stream of the mode (1..3).
    explicit C_ClpEncoder(int mode);

    // Codes 192 samples into one frame of 8 + 6 x mode bytes.
    void EncodeFrame(const int16_t* samples, uint8_t* bytes);
    // Runs only the analysis of 192 samples, giving the frame's unquantised LSFs.
    void AnalyseFrame(const int16_t* samples, int16_t lsf[clp::kOrder]);

    // The quantised Q14 pitch gain (and its table index) of the correlations a = <y, x> and
    // b = <y, y> of the filtered adaptive vector y with the target x.
    int16_t QuantisePitchGain(int32_t a, int32_t b, int& index);

private:
    void PreProcess(const int16_t* samples);
    void UpdateGain();
    void TrackActivity();
    // The unquantised LSFs of the analysis buffer (keeping the previous LPC or LSPs when the
    // analysis fails).
    void AnalyseLsf(int16_t lsf[clp::kOrder]);
    void Autocorrelation(int16_t r[clp::kOrder + 1]);
    void Levinson(const int16_t r[clp::kOrder + 1]);
    void LpcToLsp(int16_t lsp[clp::kOrder]);
    int16_t Chebyshev(int16_t x, const int16_t f[6]);
    void QuantiseLsf(const int16_t lsf[clp::kOrder], int16_t q[clp::kOrder]);
    void OpenLoopPitch(const int16_t a[clp::kOrder + 1]);
    void Subframe(int j, const int16_t qlsf[clp::kOrder]);
    int ClosedLoopPitch(const int16_t* x, const int16_t* h, int& frac);
    int16_t PitchGain(const int16_t* x, const int16_t* h, int& index);
    void CodebookStages(int j, const int16_t* target, const int16_t* h, int lag, int16_t pitchGain);
    void ShiftBuffer();

    int mode_;
    // Analysis buffer: 48 kept samples, then the 192 new ones.
    int16_t speech_[clp::kAnalysis] = {};
    // Pre-processing: previous scaled sample and the DC filter's state.
    int16_t prevScaled_ = 0;
    int32_t dcState_ = 0;
    // Gain control.
    int16_t mantissa_ = 16384;
    int16_t exponent_ = 4;
    int16_t smoothed_ = 1280;
    int16_t current_ = 0;
    int32_t energy_ = 0;
    // Activity tracker.
    int16_t floor_ = 3072;
    int16_t hangLength_ = 2;
    int16_t hangCount_ = 0;
    int16_t run_ = 0;
    bool active_ = false;
    // LSF and LPC history.
    int16_t prevQLsf_[clp::kOrder];
    int16_t prevLsp_[clp::kOrder] = {};
    int16_t lpc_[clp::kOrder + 1] = {4096};
    bool firstFrame_ = true;
    // Pitch.
    int openLoopLag_ = clp::kMinLag;
    int prevLag_ = clp::kMinLag;
    // Weighted speech: 142 kept, 192 new.
    int16_t weighted_[clp::kWeightedHistory + clp::kFrame] = {};
    // Excitation: 158 past samples, then the current subframe.
    int16_t excitation_[clp::kPastExcitation + clp::kSubframe] = {};
    int16_t weightedMemory_[clp::kOrder] = {};
    int16_t synthesisMemory_[clp::kOrder] = {};
    clp::S_ClpFrame frame_;
};
