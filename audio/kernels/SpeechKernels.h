// Speech analysis kernels: linear prediction and noise-weighted code search for the better
// coders of the MDPCM and ADPCM families.
//
// Each kernel analyses the sound with a 10th (12th) order LPC on a 160-sample Hamming window
// and chooses steps, predictor taps and codes so that the coding error, seen through the
// perceptual weighting filter W(z) = A(z/g1) / A(z/g2), is as small as possible. The kernels
// are plain functions over process-wide state (one stream per kernel kind at a time, on one
// thread) or objects with state of their own (MD4, and the NewADPCM, MD4S and N434 classes). A
// stream is coded by initialising the kernel, feeding chunks and then calling with no input
// (length 0) until no frame comes back.
//
//   WnmdpcmInit();
//   int flags = WnmdpcmProcess(&step, &length, codes, 65, chunk, thresholds, steps, 2, 9);
//   if (flags & kKernelAccepted) ...next chunk...;  if (flags & kKernelFrame) ...write frame...
//
// Values inside the kernels are signed: (sample - 2048) for the NewADPCM kernel and
// (sample - 2048) * 16 (the "16-times domain") for the others.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "audio/dsp/Companding.h"

// Bits of a kernel entry's answer.
constexpr int kKernelAccepted = 1;  // the chunk was taken into the buffer
constexpr int kKernelFrame = 2;     // a coded frame was written to the outputs

// Shared analysis functions -------------------------------------------------------------------

constexpr int kAnalysisWindow = 160;  // samples under the LPC window
constexpr int kKernelHistory = 48;    // samples kept in front of the chunk being coded

// Fills the 160-point Hamming window w(i) = 0.54 - 0.46 cos(2 pi i / 159).
void HammingWindow160(float* window);
// r[k] = sum x[j] x[j + k] over the 160 windowed samples, k = 0 ... order (at most 12),
// normalised to r[0] = 1.
// Answers false (and zeroes r[1...]) when r[0] <= 0.1: too little signal to analyse.
bool Autocorrelation(const float* windowed, int order, float* r);
// Levinson recursion on r; a[0] = 1 and a[k] = -alpha[k], so A(z) = sum a[k] z^-k. Answers false
// as soon as a reflection step would be unstable (|partial error| >= 0.999 of the error so far).
bool LevinsonDurbin(const float* r, int order, float* a);

// Frame-length choosers ----------------------------------------------------------------------

constexpr int kMd4sTableSize = 31;
constexpr int kN434TableSize = 31;
// Step tables of the MD4S and N434 coders (16-times domain).
extern const int32_t kMd4sThresholds[kMd4sTableSize];
extern const int32_t kMd4sSteps[kMd4sTableSize];
extern const int32_t kN434Thresholds[kN434TableSize];
extern const int32_t kN434Steps[kN434TableSize];

// The decision of both choosers from the four group step indexes' largest (hi) and smallest
// (lo): the short length when k + hi / 16 < hi - lo, else 65.
int ChooseFrameLengthFromIndexes(int hi, int lo, int k, int shortLength);
// Looks at the next 65 samples (16-times domain; fewer are padded with zeros) and answers 65 or
// the short length (MD4S: 17, N434: 15).
int Md4sChooseFrameLength(const int32_t* samples, int count);
int N434ChooseFrameLength(const int32_t* samples, int count);

// NewADPCM kernel ------------------------------------------------------------------------------
// 4-bit IMA-style ADPCM codes chosen by weighted search. Chunks of up to 512 samples; a chunk is
// coded once 160 further samples are buffered behind it (or at the flush). The frame's codes are
// signed (-8 ... 7; the nibble is code & 15); *stepIndex is the index before the frame's first code.

constexpr int kNewAdpcmMaxChunk = 512;
constexpr int kNewAdpcmSteps = 64;
// The reconstruction delta of every nibble at every step index (not clamped): the step is
// (8 + index mod 8) << (index / 8), and the nibble adds step/8 + bit0 step/4 + bit1 step/2 +
// bit2 step, negated when bit 3 is set.
extern const std::array<std::array<int32_t, 16>, kNewAdpcmSteps> kNewAdpcmDeltas;
void NewAdpcmInit();
int NewAdpcmAnalyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk);
// Whether every NewADPCM kernel searches with 512-bit vectors, where the processor has them (the
// default), or with 128-bit ones; answers which it does now. Both give the same codes.
bool NewAdpcmWideLanes(bool use);

// One NewADPCM kernel with its own state, for a coder that runs stretches of one stream side by
// side; NewAdpcmInit and NewAdpcmAnalyse work on a process-wide one of these.
class NewAdpcmKernel {
public:
    // What of the state decides how the rest of an input is coded, besides that input: the
    // coder's value and step index, the weighting filter's history, the last good LPC, the
    // buffered history and how much is queued. Two kernels standing at the same place of one
    // input with equal marks code the rest of it alike.
    struct Mark {
        int32_t predicted = 0;
        int32_t stepIndex = 0;
        int32_t fill = 0;
        int32_t queued = 0;
        float errors[12] = {};
        float outputs[12] = {};
        float previous[13] = {};
        float history[kKernelHistory] = {};
        bool operator==(const Mark& other) const;
    };

    NewAdpcmKernel();
    ~NewAdpcmKernel();
    NewAdpcmKernel(const NewAdpcmKernel&) = delete;
    NewAdpcmKernel& operator=(const NewAdpcmKernel&) = delete;

    void Init();
    int Analyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk);
    // Analyse in two halves: Take buffers the chunk (answering kKernelAccepted as Analyse does)
    // and sets kKernelFrame when a frame is due, which Code then codes. CodeSideBySide codes the
    // due frames of two kernels together, faster than one after the other; each gets the codes
    // it would have got alone.
    int Take(int chunkLength, const int32_t* chunk);
    void Code(int* stepIndex, int* length, int16_t* codes);
    static void CodeSideBySide(NewAdpcmKernel& a, int* stepIndexA, int* lengthA, int16_t* codesA, NewAdpcmKernel& b,
                               int* stepIndexB, int* lengthB, int16_t* codesB);
    Mark StateMark() const;

private:
    struct State;
    State* m_state;
};

// The process-wide kernel NewAdpcmInit and NewAdpcmAnalyse work on.
NewAdpcmKernel& NewAdpcmProcessKernel();

// WNMDPCM kernel ----------------------------------------------------------------------------
// MDPCM codes -15 ... 15 with one step per frame from a 16-entry (threshold, step) table.
// Codes come out in 5-bit form (bit 4 sign, bits 3-0 magnitude). In block mode 2 the frame's
// first entry is instead its first value itself, rounded by the rounding type (5 ... 12: to a
// multiple of 2^(16 - type), halves upward; other types: none).

constexpr int kWnmdpcmMaxChunk = 240 - kKernelHistory;
void WnmdpcmInit();
// The first table index whose threshold is at least `largestDifference` (tableSize - 1 if none).
int WnmdpcmFindStep(int largestDifference, const int32_t* thresholds, int tableSize);
int WnmdpcmProcess(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                   const int32_t* thresholds, const int32_t* steps, int blockMode, int roundingType);
// The running reconstruction (16-times domain) after the last coded sample.
int WnmdpcmLastValue();
// Starts the running reconstruction from a value (16-times domain), e.g. a stream's initial value.
void WnmdpcmSetLastValue(int value);

// What of a 10th-order kernel with a queue of chunks (MD4, MD4S, N434) decides how the rest of an
// input is coded, besides that input: the weighting filter's history, the last good LPC, the
// buffered history and the chunks queued. Two kernels standing at the same place of one input
// with equal marks code the rest of it alike. Compared bit for bit: a -0 where the other has +0
// counts as a difference.
struct S_QueuedKernelMark {
    static constexpr int kMaxQueued = 10;
    int32_t fill = 0;
    int32_t queued = 0;
    int32_t lengths[kMaxQueued] = {};
    float errors[10] = {};
    float outputs[10] = {};
    float previous[11] = {};
    float history[kKernelHistory] = {};
    bool operator==(const S_QueuedKernelMark& other) const;
};

// MD4 kernel ---------------------------------------------------------------------------------
// Two-tap prediction in halves (taps -3 ... 3), codes -7 ... 7, 16-entry table. Outputs: the
// tap codes (previous sample, sample before), the first-sample byte (sign and magnitude of the
// high byte) in codes[0] and the code bytes (bit 0 sign, bits 3-1 magnitude) in codes[1...].
// Each coder holds a kernel of its own, so several may code stretches of one stream side by side.

constexpr int kMd4MaxChunk = 240 - kKernelHistory;
class Md4Kernel {
public:
    using Mark = S_QueuedKernelMark;

    Md4Kernel();
    ~Md4Kernel();
    Md4Kernel(const Md4Kernel&) = delete;
    Md4Kernel& operator=(const Md4Kernel&) = delete;

    // Resets the kernel for a new stream.
    void Init();
    int Analyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                const int32_t* thresholds, const int32_t* steps, int* tap1Code, int* tap2Code);
    Mark StateMark() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
// Tap code of a tap in halves (-3 ... 3) and back (codes 1 and 8-15 read as -3).
int Md4TapCode(int halves);
int Md4TapFromCode(int code);

// MD4S kernel --------------------------------------------------------------------------------
// Two-tap prediction in quarters (taps -7 ... 7), 31 steps, frames of 65 (long) or 17 samples.
// Outputs: taps, the zero-code sign (1: nibble 0 means +8), the companded first-sample byte
// in codes[0] and the codes -8 ... 8 in codes[1...].

void Md4sInit();
int Md4sAnalyseFrame(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                     const int32_t* thresholds, const int32_t* steps, int* tapA, int* tapB, int* zeroCodeSign);

// N434 kernel --------------------------------------------------------------------------------
// As MD4S with the N434 table, frames of 65 or 15 samples, one code range (-7 ... 7).

void N434Md4InitAnalysis();
int N434Md4AnalyseFrame(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                        const int32_t* thresholds, const int32_t* steps, int* tap1, int* tap2);
// One MD4S or N434 kernel with its own state, for coders that run stretches of one stream side
// by side; Md4sInit / Md4sAnalyseFrame and N434Md4InitAnalysis / N434Md4AnalyseFrame work on
// process-wide ones of these.
class QuarterTapKernel {
public:
    enum class E_Chip { Md4s, N434 };
    static constexpr int kMaxQueued = S_QueuedKernelMark::kMaxQueued;
    // The queued kernel's mark and the high byte a short frame starts from.
    struct Mark : S_QueuedKernelMark {
        int32_t previousHigh = 0;
        bool operator==(const Mark& other) const = default;
    };

    explicit QuarterTapKernel(E_Chip chip);
    ~QuarterTapKernel();
    QuarterTapKernel(const QuarterTapKernel&) = delete;
    QuarterTapKernel& operator=(const QuarterTapKernel&) = delete;

    void Init();
    // As Md4sAnalyseFrame (the N434 kernel leaves zeroCodeSign as it is; it may be null).
    int Analyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                const int32_t* thresholds, const int32_t* steps, int* tap1, int* tap2, int* zeroCodeSign);
    Mark StateMark() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Decodes a frame again with its taps and step: false when a prediction d = tap1*s1 + tap2*s2
// leaves -1022 ... 1023 (the chip's range). lastHigh, when given, receives the high byte of the
// frame's last output (the next short frame's s2).
bool N434CheckFrame(const int16_t* codes, int length, int tap1, int tap2, int step, int previousHigh,
                    int* lastHigh = nullptr);
// Whether the MD4S and N434 kernels search with 256-bit vectors, where the processor has them (the
// default), or with 128-bit ones; answers which they do now. Both give the same codes.
bool Md4sN434WideLanes(bool use);
