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
#include <vector>

class I_ProgressCallback;

class C_ADPCMEncDec {
public:
    // A codec for samples of `resolution` bits (1 to 16) with a step table of `stepCount`
    // entries (64, or 63 for the PAM format).
    C_ADPCMEncDec(int resolution = 12, int stepCount = 64);
    virtual ~C_ADPCMEncDec();
    C_ADPCMEncDec(const C_ADPCMEncDec&) = delete;
    C_ADPCMEncDec& operator=(const C_ADPCMEncDec&) = delete;

    // Runs Init and answers the bytes an output buffer needs for `sampleCount` samples.
    virtual uint32_t GetEncodedSize(uint32_t sampleCount, int flags);
    // Bytes of 16-bit samples that decoding such a stream may produce.
    virtual uint32_t GetDecodedSize(uint32_t sampleCount, int flags);
    // Codes the samples into `out` (at most `capacity` bytes); answers the bytes written. Stops
    // early (a count short of GetEncodedSize) when a sample has no acceptable code or the
    // buffer is full.
    virtual uint32_t Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity,
                            int flags, I_ProgressCallback* progress);
    // Encode of samples + start: a segment of a longer sample array.
    virtual uint32_t EncodeFrom(const uint16_t* samples, uint32_t ignored, uint32_t start, uint32_t sampleCount,
                                uint8_t* out, uint32_t capacity, int flags, I_ProgressCallback* progress);
    // Decodes codes from `data` (`length` bytes) into at most `outBytes` bytes of samples;
    // answers the bytes of samples written (lead-in and end codes decode as samples too).
    virtual uint32_t Decode(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t outBytes,
                            I_ProgressCallback* progress);
    // The step index after each code of the last Encode, by code index; null before any.
    virtual const uint8_t* GetCodeLog() const;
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
    // at 12 bits, shifted to the resolution. A template so vector lanes compute it the same way.
    template <class T>
    static T StepOf(const T& index, int resolution) {
        T step = (8 + (index & 7)) << (index >> 3);
        if (resolution > 12) step = step << (resolution - 12);
        if (resolution < 12) step = step >> (12 - resolution);
        return step;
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
    void NewCodeLog(std::size_t entries) { m_codeLog.assign(entries, 0); }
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
    std::vector<uint8_t> m_codeLog;

private:
    bool m_outOfRange = false;
};

// Small steps every coder runs per sample and per candidate, inline so searches can fold them.
inline int C_ADPCMEncDec::Quantize(int difference, int stepIndex) {
    int step = m_stepTable[static_cast<std::size_t>(stepIndex)];
    int code = 0;
    if (difference < 0) {
        code = SignBit();
        difference = -difference;
    }
    // Without branches: the bits follow the signal, so a branch per bit would be guessed wrong
    // about half the time.
    for (int bit = m_codeBits - 2; bit >= 0; --bit) {
        const int take = step < difference;
        code |= take << bit;
        difference -= step & -take;
        step >>= 1;
    }
    return code;
}

inline int C_ADPCMEncDec::ReconstructUnclamped(int previous, int code, int& stepIndex) const {
    const int step = m_stepTable[static_cast<std::size_t>(stepIndex)];
    int shifted = step;
    int delta = 0;
    for (int bit = m_codeBits - 2; bit >= 0; --bit) {
        delta += shifted & -((code >> bit) & 1);
        shifted >>= 1;
    }
    delta += shifted;  // the half-step that keeps a zero magnitude from standing still
    if (code & SignBit()) delta = -delta;
    int next = stepIndex + m_indexTable[code & (m_codeMask >> 1)];
    stepIndex = next < 0 ? 0 : (next > m_stepCount - 1 ? m_stepCount - 1 : next);
    return previous + delta;
}

inline int C_ADPCMEncDec::Reconstruct(int previous, int code, int& stepIndex) {
    const int raw = ReconstructUnclamped(previous, code, stepIndex);
    m_outOfRange = raw < m_minimum || raw > m_maximum;
    return Clamp(raw);
}

template <class Self>
inline int C_ADPCMEncDec::SearchEncodeOf(Self& self, int sample, int& outCode) {
    const int signBit = self.SignBit();
    const int magnitudeMask = self.MagnitudeMask();
    int code = self.Quantize(sample - self.m_half - self.m_predicted, self.m_stepIndex);
    int index = self.m_stepIndex;
    int value = self.SearchReconstruct(self.m_predicted, code, index);
    auto refused = [&] { return self.LastOutOfRange() || (self.m_runState == 3 && code == 0); };

    while (refused()) {
        const int magnitude = code & magnitudeMask;
        if (magnitude == 0) {
            code ^= signBit;
            index = self.m_stepIndex;
            value = self.SearchReconstruct(self.m_predicted, code, index);
            break;
        }
        code = (code & signBit) | (magnitude - 1);
        index = self.m_stepIndex;
        value = self.SearchReconstruct(self.m_predicted, code, index);
        if (magnitude - 1 < self.m_codeBits / 2) break;
    }
    if (refused()) {
        // Only a zero-magnitude code can still be refused here: near the range limit in run
        // state 3, one sign leaves the range and the other is the forbidden 0. Rather than end
        // the stream, take the negative one at its clamped value, which the decoder
        // reconstructs (and clamps) the same way.
        if ((code & magnitudeMask) != 0) return 0;
        code = signBit;
        index = self.m_stepIndex;
        value = self.SearchReconstruct(self.m_predicted, code, index);
    }

    self.m_predicted = value;
    self.m_stepIndex = static_cast<uint16_t>(index);
    self.m_runState = static_cast<int16_t>(self.NextRunState(self.m_runState, code, self.m_codeMask));
    self.CommitValue(value);
    outCode = code;
    return 1;
}
