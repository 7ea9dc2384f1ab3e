// C_ADPCMEncDec: the chips' 4-bit adaptive differential PCM.
//
// Samples are unsigned words of `resolution` bits (12 for every chip format but one; midpoint
// 2048). Each sample becomes one code: the top bit is the sign, the others the magnitude, and the
// step index adapts after every code. Codes are packed two to a byte, the even code in the high
// nibble. A stream may open with six lead-in codes (flags bit 0) and normally closes with an end
// sequence that brings the decoder back to its start state on a 2-byte boundary (flags bit 1
// turns it off; flags 4 is "end sequence, no lead-in").
//
//   C_ADPCMEncDec codec(12, 64);
//   std::vector<uint8_t> out(codec.GetEncodedSize(n, 0));
//   uint32_t bytes = codec.Encode(n, samples, out.data(), out.size(), 0, nullptr);
//   std::vector<uint16_t> back(codec.GetDecodedSize(n, 0) / 2);
//   uint32_t got = codec.Decode(out.data(), bytes, back.data(), back.size() * 2, nullptr) / 2;
//
// The encoder refuses codes whose reconstruction would leave the value range, and never writes
// the code run mask, 0, mask, 0 (15, 0, 15, 0), which the chips' players treat specially.
// Every count answer is 0 on failure; nothing reads or writes outside the given lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "audio/dsp/ChipAdpcm.h"
#include "common/ProgressCallback.h"
#include "common/ZeroedBytes.h"

class C_PlainADPCMEncDec;

class C_ADPCMEncDec {
public:
    // A codec for samples of `resolution` bits (1 to 16) with a step table of `stepCount`
    // entries (64, or 63 for the PAM format).
    C_ADPCMEncDec(int resolution = 12, int stepCount = 64);
    virtual ~C_ADPCMEncDec();
    C_ADPCMEncDec(const C_ADPCMEncDec&) = delete;
    C_ADPCMEncDec& operator=(const C_ADPCMEncDec&) = delete;

    // Hands out the sample words [first, first + n) into `words` (room for n); may be called from
    // several threads at once. Lets an encoder take a long sound piece by piece.
    using WordReader = std::function<void(uint32_t first, uint32_t n, uint16_t* words)>;
    // A reader of the words of a whole array.
    static WordReader ArrayReader(const uint16_t* samples);

    // Runs Init and answers the bytes an output buffer needs for `sampleCount` samples.
    virtual uint32_t GetEncodedSize(uint32_t sampleCount, int flags);
    // Bytes of 16-bit samples that decoding such a stream may produce.
    virtual uint32_t GetDecodedSize(uint32_t sampleCount, int flags);
    // Codes the samples into `out` (at most `capacity` bytes); answers the bytes written. Stops
    // early (a count short of GetEncodedSize) when a sample has no acceptable code or the
    // buffer is full.
    virtual uint32_t Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity, int flags,
                            I_ProgressCallback* progress);
    // Encode of the words `read` hands out: the same bytes and code log. Codecs that take the
    // words piece by piece need no whole sample array; this one gathers them first.
    virtual uint32_t EncodeWords(uint32_t sampleCount, const WordReader& read, uint8_t* out, uint32_t capacity,
                                 int flags, I_ProgressCallback* progress);
    // Encode in pieces, for samples that arrive block by block: BeginEncode, EncodeMore for each
    // block (the codes go on where the last block ended), FinishEncode. The bytes are those one
    // Encode of all the samples writes; no code log is kept and no progress reported.
    // BeginEncode sets the start state from the flags and writes the lead-in.
    void BeginEncode(uint8_t* out, uint32_t capacity, int flags);
    // False once a sample has no acceptable code or the buffer is full; later calls do nothing.
    bool EncodeMore(const uint16_t* samples, uint32_t count) { return EncodeMoreOf(*this, samples, count); }
    // Writes the end sequence; answers what Encode would: the bytes written, a short count when
    // the pieces stopped early, 0 when nothing was coded.
    uint32_t FinishEncode();
    // EncodeMore for a codec of static type Self: with a final Self every step of the loop is
    // called directly (and inlined) instead of through the virtual table.
    template <class Self>
    static bool EncodeMoreOf(Self& self, const uint16_t* samples, uint32_t count);
    // Encode of samples + start: a segment of a longer sample array.
    virtual uint32_t EncodeFrom(const uint16_t* samples, uint32_t ignored, uint32_t start, uint32_t sampleCount,
                                uint8_t* out, uint32_t capacity, int flags, I_ProgressCallback* progress);
    // Decodes codes from `data` (`length` bytes) into at most `outBytes` bytes of samples;
    // answers the bytes of samples written (lead-in and end codes decode as samples too).
    virtual uint32_t Decode(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t outBytes,
                            I_ProgressCallback* progress);
    // The step index after each code of the last Encode, by code index; null before any.
    virtual const uint8_t* GetCodeLog() const;
    // Off: later encodes keep no code log (GetCodeLog answers null), for callers that work the
    // step indexes out again from the codes and cannot spare a byte per code.
    void KeepCodeLog(bool keep) { m_keepsCodeLog = keep; }
    // Start state of an encode: step index 0, predicted 0, options from the flags.
    virtual void Init(uint32_t sampleCount, int flags);
    // Start state of a decode.
    virtual void Reset();
    // Stores code `codeIndex`; 0 when its byte lies at or beyond `capacity`.
    virtual int PutCode(uint8_t* out, uint32_t capacity, uint32_t codeIndex, int code);
    // Reads code `codeIndex`; 0 when its byte lies at or beyond `length`.
    virtual int GetCode(const uint8_t* data, uint32_t length, uint32_t codeIndex, int& code);
    // Codes that bring the state back to (predicted 0, step index 0) on a 4-code boundary, one
    // per byte in `buffer` (room for kEndSequenceMax); answers their number, 0 when none are
    // needed or the state does not converge.
    virtual int WriteEndSequence(uint8_t* buffer, uint32_t codeIndex);
    // Stores the end sequence from code `codeIndex` on and moves `codeIndex` past it; false when
    // a code does not fit `capacity` (codeIndex is then left as it was).
    bool PutEndSequence(uint8_t* out, uint32_t capacity, uint32_t& codeIndex);
    // The code for a difference at a step index.
    virtual int Quantize(int difference, int stepIndex);
    // The value a code gives after `previous`; the step index moves on in place.
    virtual int Reconstruct(int previous, int code, int& stepIndex);

    // Decodes one code from the running state; answers the unsigned output sample.
    int DecodeSample(int code);
    // Picks and commits the code for one sample; 0 when no acceptable code exists.
    int SearchEncode(int sample, int& code);
    // SearchEncode for a codec of static type Self: with a final Self the codec's own Quantize,
    // Reconstruct and CommitValue are called directly (and inlined) instead of through the
    // virtual table, for the search coders that run it hundreds of times per sample.
    template <class Self>
    static int SearchEncodeOf(Self& self, int sample, int& code);
    // The Reconstruct the search uses for a candidate code after the predicted value; a codec
    // whose prediction is already in it can hide this with a shortcut.
    int SearchReconstruct(int predicted, int code, int& stepIndex) { return Reconstruct(predicted, code, stepIndex); }

    // Step `index` of the table for `resolution`-bit samples: (8 + index mod 8) 2^(index div 8)
    // at 12 bits, shifted to the resolution. A template so vector lanes compute it the same way,
    // by reference and always inlined as ChipAdpcmStepOf.
    template <class T>
    [[gnu::always_inline]] static void StepOf(const T& index, int resolution, T& step) {
        ChipAdpcmStepOf(index, step);
        if (resolution > 12) step = step << (resolution - 12);
        if (resolution < 12) step = step >> (12 - resolution);
    }

    // The run-state step behind the forbidden code run: `state` counts how much of
    // mask, 0, mask has just been written; in state 3 the code 0 is refused.
    static int NextRunState(int state, int code, int codeMask);

    static constexpr int kEndSequenceMax = 132;

    int Resolution() const { return m_resolution; }
    int StepCount() const { return m_stepCount; }
    int StepAt(int index) const { return m_stepTable[static_cast<std::size_t>(index)]; }
    int CodeBits() const { return m_codeBits; }
    int StepIndex() const { return m_stepIndex; }
    int Predicted() const { return m_predicted; }
    bool LeadIn() const { return m_leadIn != 0; }
    bool EndSequence() const { return m_endSequence != 0; }

protected:
    // The running state of a coder, when it is kept apart from the members.
    struct S_RunState {
        int32_t m_predicted;
        uint16_t m_stepIndex;
        int16_t m_runState;
        bool operator==(const S_RunState&) const = default;
    };
    S_RunState RunState() const { return {m_predicted, m_stepIndex, m_runState}; }

    // The part of Reconstruct every codec shares: adds the code's delta to `previous` without
    // clamping and moves the step index on through the index table.
    int ReconstructUnclamped(int previous, int code, int& stepIndex) const;
    // Called once a sample's value is final (encoder commit or decode); codecs that keep a
    // history of values update it here.
    virtual void CommitValue(int value);
    // True when the last Reconstruct had to clamp its result.
    bool LastOutOfRange() const { return m_outOfRange; }
    void SetOutOfRange(bool v) { m_outOfRange = v; }
    int SignBit() const { return 1 << (m_codeBits - 1); }
    int MagnitudeMask() const { return SignBit() - 1; }
    int Clamp(int v) const { return v < m_minimum ? m_minimum : (v > m_maximum ? m_maximum : v); }
    void NewCodeLog(std::size_t entries) { m_codeLog.assign(m_keepsCodeLog ? entries : 0); }
    void LogStep(uint32_t codeIndex, int stepIndex) {
        if (codeIndex < m_codeLog.size()) m_codeLog[codeIndex] = static_cast<uint8_t>(stepIndex);
    }

    uint8_t m_resolution;
    int32_t m_half;
    int32_t m_fullScale;
    int32_t m_maximum;
    int32_t m_minimum;
    const int16_t* m_indexTable;
    std::vector<int16_t> m_stepTable;
    int32_t m_stepCount;
    int32_t m_lastBytePos = 0;
    uint16_t m_codeBits = 4;
    uint8_t m_codeMask = 0;
    int32_t m_leadIn = 0;
    int32_t m_endSequence = 1;
    uint16_t m_stepIndex = 0;
    int32_t m_predicted = 0;
    int16_t m_runState = 0;
    C_ZeroedBytes m_codeLog;
    bool m_keepsCodeLog = true;

private:
    // Codes n samples into the running output from the running code index; false when a
    // sample has no acceptable code or its code does not fit. Steps `agent` per sample.
    template <class Self>
    static bool EncodeRunOf(Self& self, const uint16_t* samples, uint32_t n, C_ProgressCallbackAgent* agent);
    // SearchEncodeOf with the running state (predicted value, step index, run state) in `st`.
    template <class Self, class State>
    static int SearchStepOf(Self& self, State& st, int sample, int& code);
    // Codes n samples through the search `steps` with the running state in `st`, handing each
    // code to put(codeIndex, code) (false: it does not fit) from `codeIndex` on.
    template <class Steps, class State, class Put>
    static bool EncodeCodesOf(Steps& steps, State& st, const uint16_t* samples, uint32_t n, uint32_t& codeIndex,
                              Put put, C_ProgressCallbackAgent* agent);
    // Six codes of full scale, when the flags ask for the lead-in.
    bool PutLeadIn();
    // The answer of an encode that ran up to the end sequence (`ok`) or stopped early.
    uint32_t EncodedBytes(bool ok) const;

    bool m_outOfRange = false;

protected:
    // The running output of an encode.
    uint8_t* m_out = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_codeIndex = 0;
    bool m_stopped = false;
};

// The plain 4-bit codec with nothing overridden: its encode loop runs without a virtual call.
//
// A long sound can be coded by several coders side by side (EncodeMoreInParallel): every part
// but the first is coded from the start state at once; when the coder of the part before
// reaches it, it codes on until its state meets that part's state at one of the checkpoints
// taken at its start (speech brings two coders to one state within a few hundred samples), and
// from there the part's codes are the ones one coder writes. A part whose states never meet
// inside the window is coded again whole. The bytes are always those of one coder.
class C_PlainADPCMEncDec final : public C_ADPCMEncDec {
public:
    using C_ADPCMEncDec::C_ADPCMEncDec;
    bool EncodeMore(const uint16_t* samples, uint32_t count) { return EncodeMoreOf(*this, samples, count); }

    // Sample words by position: the words [first, first + n), in `buffer` (room for n) or in the
    // reader's own memory; fewer only past the end. Called from several threads at once.
    using SampleReader = std::function<std::span<const uint16_t>(uint32_t first, uint32_t n, uint16_t* buffer)>;
    struct S_Parallel {
        int threads = 1;                // coders side by side, at most
        uint32_t minPart = 1u << 20;    // samples a part holds at least
        uint32_t checkpointEvery = 64;  // samples between checkpoints (even)
        uint32_t window = 1u << 16;     // samples at a part's start that have checkpoints
    };
    // EncodeMore over `count` samples of `read`, in parts coded side by side (see above).
    bool EncodeMoreInParallel(uint32_t count, const SampleReader& read, const S_Parallel& plan);

private:
    // EncodeMore over samples [first, first + count) of `read`, in blocks.
    bool EncodeRange(const SampleReader& read, uint32_t first, uint32_t count);
    class C_Part;
    // A coder for a later part: the start state, this coder's output, codes from `codeIndex` on.
    std::unique_ptr<C_PlainADPCMEncDec> PartCoder(uint32_t codeIndex) const;
    // Takes over the running state and output position of a part's coder that ended its part.
    void TakeOver(const C_PlainADPCMEncDec& part);
};

namespace adpcm_detail {

// The magnitude bits of a difference at a step: step, step / 2, step / 4 ... each taken while the
// rest is larger. Without branches: the bits follow the signal, so a branch per bit would be
// guessed wrong about half the time. With a constant codeBits the loop unrolls.
inline int QuantizeMagnitude(int difference, int step, int codeBits) {
    int code = 0;
    for (int bit = codeBits - 2; bit >= 0; --bit) {
        const int take = step < difference;
        code |= take << bit;
        difference -= step & -take;
        step >>= 1;
    }
    return code;
}

// The magnitude a code's bits stand for at a step, with the half-step that keeps a zero
// magnitude from standing still.
inline int MagnitudeDelta(int code, int step, int codeBits) {
    int delta = 0;
    for (int bit = codeBits - 2; bit >= 0; --bit) {
        delta += step & -((code >> bit) & 1);
        step >>= 1;
    }
    return delta + step;
}

// The step index after a code: moved by the index table entry of the code's magnitude, kept
// inside the step table.
inline int NextStepIndex(int stepIndex, int code, const int16_t* indexTable, int magnitudeMask, int stepCount) {
    const int next = stepIndex + indexTable[code & magnitudeMask];
    return next < 0 ? 0 : (next > stepCount - 1 ? stepCount - 1 : next);
}

// The steps of the plain 4-bit coder over copies of its tables and limits, for a search that
// keeps all of it in registers for a whole run (a store of a code byte may alias any member of
// the codec object, none of these locals).
struct S_PlainSteps {
    static constexpr int kCodeBits = 4;
    int m_half, m_minimum, m_maximum, m_stepCount;
    const int16_t* m_stepTable;
    const int16_t* m_indexTable;
    uint16_t m_codeBits = kCodeBits;
    uint8_t m_codeMask = (1 << kCodeBits) - 1;
    bool m_outOfRange = false;

    static constexpr int SignBit() { return 1 << (kCodeBits - 1); }
    static constexpr int MagnitudeMask() { return SignBit() - 1; }
    int Quantize(int difference, int stepIndex) const {
        const int sign = difference < 0 ? SignBit() : 0;
        return sign | QuantizeMagnitude(difference < 0 ? -difference : difference, m_stepTable[stepIndex], kCodeBits);
    }
    int SearchReconstruct(int predicted, int code, int& stepIndex) {
        const int delta = MagnitudeDelta(code, m_stepTable[stepIndex], kCodeBits);
        const int raw = predicted + ((code & SignBit()) ? -delta : delta);
        stepIndex = NextStepIndex(stepIndex, code, m_indexTable, MagnitudeMask(), m_stepCount);
        m_outOfRange = raw < m_minimum || raw > m_maximum;
        return raw < m_minimum ? m_minimum : (raw > m_maximum ? m_maximum : raw);
    }
    bool LastOutOfRange() const { return m_outOfRange; }
    static int NextRunState(int state, int code, int codeMask) {
        return C_ADPCMEncDec::NextRunState(state, code, codeMask);
    }
    void CommitValue(int) {}
};

}  // namespace adpcm_detail

// Small steps every coder runs per sample and per candidate, inline so searches can fold them.
// The 4-bit codes every plain coder uses take their own unrolled form.
inline int C_ADPCMEncDec::Quantize(int difference, int stepIndex) {
    const int step = m_stepTable[static_cast<std::size_t>(stepIndex)];
    const int sign = difference < 0 ? SignBit() : 0;
    const int magnitude = difference < 0 ? -difference : difference;
    return sign | (m_codeBits == 4 ? adpcm_detail::QuantizeMagnitude(magnitude, step, 4)
                                   : adpcm_detail::QuantizeMagnitude(magnitude, step, m_codeBits));
}

inline int C_ADPCMEncDec::ReconstructUnclamped(int previous, int code, int& stepIndex) const {
    const int step = m_stepTable[static_cast<std::size_t>(stepIndex)];
    int delta = m_codeBits == 4 ? adpcm_detail::MagnitudeDelta(code, step, 4)
                                : adpcm_detail::MagnitudeDelta(code, step, m_codeBits);
    if (code & SignBit()) delta = -delta;
    stepIndex = adpcm_detail::NextStepIndex(stepIndex, code, m_indexTable, m_codeMask >> 1, m_stepCount);
    return previous + delta;
}

inline int C_ADPCMEncDec::Reconstruct(int previous, int code, int& stepIndex) {
    const int raw = ReconstructUnclamped(previous, code, stepIndex);
    m_outOfRange = raw < m_minimum || raw > m_maximum;
    return Clamp(raw);
}

inline void C_ADPCMEncDec::CommitValue(int) {}

inline int C_ADPCMEncDec::NextRunState(int state, int code, int codeMask) {
    // Every mask code may open a new run, so a repeated mask keeps the run at its first step
    // instead of dropping back to nothing (mask, mask, 0, mask, 0 must be caught too).
    if (code == codeMask) return state == 2 ? 3 : 1;
    if (code == 0 && state == 1) return 2;
    return 0;
}

inline int C_ADPCMEncDec::PutCode(uint8_t* out, uint32_t capacity, uint32_t codeIndex, int code) {
    const uint32_t byte = codeIndex / 2;
    m_lastBytePos = static_cast<int32_t>(byte);
    if (byte >= capacity) return 0;
    if ((codeIndex & 1) == 0) out[byte] = static_cast<uint8_t>((code & 15) << 4);
    else out[byte] = static_cast<uint8_t>(out[byte] | (code & 15));
    return 1;
}

template <class Steps, class State, class Put>
inline bool C_ADPCMEncDec::EncodeCodesOf(Steps& steps, State& st, const uint16_t* samples, uint32_t n,
                                         uint32_t& codeIndex, Put put, C_ProgressCallbackAgent* agent) {
    int code = 0;
    for (uint32_t i = 0; i < n; ++i, ++codeIndex) {
        if (!SearchStepOf(steps, st, samples[i], code) || !put(codeIndex, code)) return false;
        if (agent) agent->Step();
    }
    return true;
}

template <class Self>
inline bool C_ADPCMEncDec::EncodeRunOf(Self& self, const uint16_t* samples, uint32_t n,
                                       C_ProgressCallbackAgent* agent) {
    uint32_t codeIndex = self.m_codeIndex;
    bool ok = false;
    if constexpr (std::is_same_v<Self, C_PlainADPCMEncDec>) {
        // The plain codec reads nothing of the running state between codes, so the run keeps it,
        // the tables and the output position in locals and hands the state back at the end.
        adpcm_detail::S_PlainSteps steps{self.m_half,      self.m_minimum,          self.m_maximum,
                                         self.m_stepCount, self.m_stepTable.data(), self.m_indexTable};
        S_RunState st{self.m_predicted, self.m_stepIndex, self.m_runState};
        uint8_t* const out = self.m_out;
        const uint32_t capacity = self.m_capacity;
        int32_t lastBytePos = self.m_lastBytePos;
        // PutCode's nibble order (the even code in the high half) without its code log.
        auto put = [&](uint32_t at, int code) {
            const uint32_t byte = at / 2;
            lastBytePos = static_cast<int32_t>(byte);
            if (byte >= capacity) return false;
            out[byte] = (at & 1) ? static_cast<uint8_t>(out[byte] | code) : static_cast<uint8_t>(code << 4);
            return true;
        };
        ok = EncodeCodesOf(steps, st, samples, n, codeIndex, put, agent);
        self.m_predicted = st.m_predicted;
        self.m_stepIndex = st.m_stepIndex;
        self.m_runState = st.m_runState;
        self.m_lastBytePos = lastBytePos;
    } else {
        auto put = [&](uint32_t at, int code) {
            self.LogStep(at, self.m_stepIndex);
            return self.PutCode(self.m_out, self.m_capacity, at, code) != 0;
        };
        ok = EncodeCodesOf(self, self, samples, n, codeIndex, put, agent);
    }
    self.m_codeIndex = codeIndex;
    return ok;
}

template <class Self>
inline bool C_ADPCMEncDec::EncodeMoreOf(Self& self, const uint16_t* samples, uint32_t count) {
    if (self.m_stopped) return false;
    if (!EncodeRunOf(self, samples, count, nullptr)) self.m_stopped = true;
    return !self.m_stopped;
}

template <class Self, class State>
inline int C_ADPCMEncDec::SearchStepOf(Self& self, State& st, int sample, int& outCode) {
    const int signBit = self.SignBit();
    const int magnitudeMask = self.MagnitudeMask();
    int code = self.Quantize(sample - self.m_half - st.m_predicted, st.m_stepIndex);
    int index = st.m_stepIndex;
    int value = self.SearchReconstruct(st.m_predicted, code, index);
    auto refused = [&] { return self.LastOutOfRange() || (st.m_runState == 3 && code == 0); };

    while (refused()) {
        const int magnitude = code & magnitudeMask;
        if (magnitude == 0) {
            code ^= signBit;
            index = st.m_stepIndex;
            value = self.SearchReconstruct(st.m_predicted, code, index);
            break;
        }
        code = (code & signBit) | (magnitude - 1);
        index = st.m_stepIndex;
        value = self.SearchReconstruct(st.m_predicted, code, index);
        if (magnitude - 1 < self.m_codeBits / 2) break;
    }
    if (refused()) {
        // Only a zero-magnitude code can still be refused here: near the range limit in run
        // state 3, one sign leaves the range and the other is the forbidden 0. Rather than end
        // the stream, take the negative one at its clamped value, which the decoder
        // reconstructs (and clamps) the same way.
        if ((code & magnitudeMask) != 0) return 0;
        code = signBit;
        index = st.m_stepIndex;
        value = self.SearchReconstruct(st.m_predicted, code, index);
    }

    st.m_predicted = value;
    st.m_stepIndex = static_cast<uint16_t>(index);
    st.m_runState = static_cast<int16_t>(self.NextRunState(st.m_runState, code, self.m_codeMask));
    self.CommitValue(value);
    outCode = code;
    return 1;
}

template <class Self>
inline int C_ADPCMEncDec::SearchEncodeOf(Self& self, int sample, int& outCode) {
    return SearchStepOf(self, self, sample, outCode);
}
