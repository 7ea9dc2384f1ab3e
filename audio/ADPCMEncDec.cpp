/*
 * Implements the 4-bit ADPCM codec. The constructor derives the value range and step table from
 * the resolution. Init or Reset sets the running state (m_predicted, m_stepIndex, m_runState).
 * Encode runs each sample through SearchEncode and PutCode, then closes the stream with
 * PutEndSequence. Decode reads nibbles with GetCode and feeds them through DecodeSample, which
 * applies the same Reconstruct as the encoder, so both sides follow one state. GetEncodedSize also
 * calls Init, so calling it between codes resets that state.
 */
#include "audio/ADPCMEncDec.h"

#include <array>

#include "common/ProgressCallback.h"

namespace {

// The step-index adjustment per magnitude of a 4-bit code (the first half of the IMA table).
constexpr int16_t kIndexTable4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Codes appended once the state sits at +1 or -1 with step index 0 on a 4-code boundary; with a
// step table starting at 8 they land exactly on (0, 0).
constexpr std::array<int, 4> kFinishFromPlusOne = {4, 10, 9, 8};
constexpr std::array<int, 4> kFinishFromMinusOne = {12, 2, 1, 0};

}  // namespace

// Resolution is clamped to 1..16 and the step count to 1..64. At 12 bits the range is m_minimum
// -2048 to m_maximum 2047, with m_half 2048 and m_fullScale 4095. Step entries follow StepOf, e.g.
// index 0 gives 8 and index 9 gives (8+1)<<1 = 18.
C_ADPCMEncDec::C_ADPCMEncDec(int resolution, int stepCount)
    : m_resolution(static_cast<uint8_t>(resolution < 1 ? 1 : (resolution > 16 ? 16 : resolution))),
      m_indexTable(kIndexTable4),
      m_stepCount(stepCount < 1 ? 1 : (stepCount > 64 ? 64 : stepCount)) {
    m_half = 1 << (m_resolution - 1);
    m_fullScale = 2 * m_half - 1;
    m_maximum = m_half - 1;
    m_minimum = -m_half;
    m_stepTable.resize(static_cast<std::size_t>(m_stepCount));
    for (int i = 0; i < m_stepCount; ++i)
        m_stepTable[static_cast<std::size_t>(i)] = static_cast<int16_t>(StepOf(i, m_resolution));
}

C_ADPCMEncDec::~C_ADPCMEncDec() = default;

uint32_t C_ADPCMEncDec::GetEncodedSize(uint32_t sampleCount, int flags) {
    Init(sampleCount, flags);
    // Allows half a byte per sample, a fixed tail (132 bytes with the end sequence, else 4), and 3
    // bytes for the six lead-in codes. For example, 1000 samples with flags 0 give 500 + 132 =
    // 632.
    return sampleCount / 2 + (m_endSequence ? 132 : 4) + (m_leadIn ? 3 : 0);
}

uint32_t C_ADPCMEncDec::GetDecodedSize(uint32_t sampleCount, int flags) {
    // Each encoded byte holds two codes, and each code decodes to one 2-byte sample, hence four
    // bytes per encoded byte.
    return 4 * GetEncodedSize(sampleCount, flags);
}

void C_ADPCMEncDec::Init(uint32_t, int flags) {
    m_runState = 0;
    m_stepIndex = 0;
    m_predicted = 0;
    m_codeBits = 4;
    m_codeMask = 15;
    m_lastBytePos = 0;
    // Flags 4 is matched exactly. Any other value is read bitwise: bit 0 turns the lead-in on and
    // bit 1 turns the end sequence off, so flags 3 gives lead-in without an end sequence.
    if (flags == 4) {
        m_endSequence = 1;
        m_leadIn = 0;
    } else {
        m_leadIn = flags & 1;
        m_endSequence = (flags & 2) ? 0 : 1;
    }
}

void C_ADPCMEncDec::Reset() {
    m_codeBits = 4;
    m_codeMask = 15;
    m_predicted = 0;
    m_stepIndex = 0;
}

void C_ADPCMEncDec::CommitValue(int) {}

int C_ADPCMEncDec::DecodeSample(int code) {
    int index = m_stepIndex;
    m_predicted = Reconstruct(m_predicted, code, index);
    m_stepIndex = static_cast<uint16_t>(index);
    CommitValue(m_predicted);
    // The prediction is signed around zero; adding m_half recentres it. A 12-bit prediction of
    // -2048 yields sample 0.
    const int sample = m_half + m_predicted;
    return sample < 0 ? 0 : (sample > m_fullScale ? m_fullScale : sample);
}

int C_ADPCMEncDec::NextRunState(int state, int code, int codeMask) {
    // Every mask code may open a new run, so a repeated mask keeps the run at its first step
    // instead of dropping back to nothing (mask, mask, 0, mask, 0 must be caught too).
    if (code == codeMask) return state == 2 ? 3 : 1;
    // A 0 after a lone mask advances to state 2; every other code drops the run back to 0. Mask,
    // 0, mask therefore walks through states 1, 2, 3.
    if (code == 0 && state == 1) return 2;
    return 0;
}

int C_ADPCMEncDec::SearchEncode(int sample, int& outCode) { return SearchEncodeOf(*this, sample, outCode); }

int C_ADPCMEncDec::PutCode(uint8_t* out, uint32_t capacity, uint32_t codeIndex, int code) {
    const uint32_t byte = codeIndex / 2;
    // Recorded even when the byte does not fit, so Encode's failure path then reports the number
    // of bytes before that byte.
    m_lastBytePos = static_cast<int32_t>(byte);
    if (byte >= capacity) return 0;
    // An even code overwrites the whole byte and clears the low nibble, so each odd code must be
    // stored after its even partner.
    if ((codeIndex & 1) == 0)
        out[byte] = static_cast<uint8_t>((code & 15) << 4);
    else
        out[byte] = static_cast<uint8_t>(out[byte] | (code & 15));
    return 1;
}

int C_ADPCMEncDec::GetCode(const uint8_t* data, uint32_t length, uint32_t codeIndex, int& code) {
    const uint32_t byte = codeIndex / 2;
    if (byte >= length) return 0;
    code = (codeIndex & 1) == 0 ? (data[byte] >> 4) & 15 : data[byte] & 15;
    return 1;
}

int C_ADPCMEncDec::WriteEndSequence(uint8_t* buffer, uint32_t codeIndex) {
    // No codes are added when already on a 4-code boundary and either no end sequence is wanted or
    // the state is already (0, 0). Without an end sequence, codes still pad the stream to the
    // boundary.
    if (codeIndex % 4 == 0 && (!m_endSequence || (m_predicted == 0 && m_stepIndex == 0))) return 0;

    int count = 0;
    auto append = [&](int code) {
        int index = m_stepIndex;
        m_predicted = Reconstruct(m_predicted, code, index);
        m_stepIndex = static_cast<uint16_t>(index);
        CommitValue(m_predicted);
        buffer[count++] = static_cast<uint8_t>(code);
        LogStep(codeIndex, m_stepIndex);
        ++codeIndex;
    };
    while (count < kEndSequenceMax) {
        // Each code quantizes the negated prediction, steering the value toward zero. This also
        // moves m_predicted and m_stepIndex for real.
        append(Quantize(-m_predicted, m_stepIndex));
        // Stopping is only considered on 4-code (2-byte) boundaries.
        if (codeIndex % 4 != 0) continue;
        if (!m_endSequence) return count;
        if (m_stepIndex != 0) continue;
        if (m_predicted == 0) return count;
        if (m_predicted == 1 || m_predicted == -1) {
            if (count + 4 > kEndSequenceMax) return 0;
            for (int code : (m_predicted == 1 ? kFinishFromPlusOne : kFinishFromMinusOne)) append(code);
            return count;
        }
    }
    // No convergence within kEndSequenceMax codes; PutEndSequence then stores nothing.
    return 0;
}

uint32_t C_ADPCMEncDec::Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity,
                               int flags, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(sampleCount);
    Init(sampleCount, flags);
    // Room for one entry per nibble the buffer can hold; LogStep ignores indexes past the end.
    NewCodeLog(2 * static_cast<std::size_t>(capacity));

    uint32_t codeIndex = 0;
    auto put = [&](int code) {
        LogStep(codeIndex, m_stepIndex);
        return PutCode(out, capacity, codeIndex++, code) != 0;
    };
    auto fail = [&] {
        agent.Finish(0);
        return static_cast<uint32_t>(m_lastBytePos);
    };

    int code = 0;
    if (m_leadIn) {
        // Lead-in codes aim at full scale (4095 at 12 bits), through the same refusal rules as
        // samples.
        for (int i = 0; i < 6; ++i)
            if (!SearchEncode(m_fullScale, code) || !put(code)) return fail();
    }
    for (uint32_t i = 0; i < sampleCount; ++i) {
        if (!SearchEncode(samples[i], code) || !put(code)) return fail();
        agent.Step();
    }
    if (!PutEndSequence(out, capacity, codeIndex)) return fail();

    agent.Finish(0);
    // Nothing coded means nothing written, not one byte of whatever the buffer held.
    return codeIndex == 0 ? 0 : static_cast<uint32_t>(m_lastBytePos) + 1;
}

bool C_ADPCMEncDec::PutEndSequence(uint8_t* out, uint32_t capacity, uint32_t& codeIndex) {
    uint8_t tail[kEndSequenceMax];
    const int tailCount = WriteEndSequence(tail, codeIndex);
    for (int i = 0; i < tailCount; ++i)
        if (!PutCode(out, capacity, codeIndex + static_cast<uint32_t>(i), tail[i])) return false;
    codeIndex += static_cast<uint32_t>(tailCount);
    return true;
}

uint32_t C_ADPCMEncDec::EncodeFrom(const uint16_t* samples, uint32_t, uint32_t start, uint32_t sampleCount,
                                   uint8_t* out, uint32_t capacity, int flags, I_ProgressCallback* progress) {
    // The second argument is unused; only start shifts the samples.
    return Encode(sampleCount, samples + start, out, capacity, flags, progress);
}

uint32_t C_ADPCMEncDec::Decode(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t outBytes,
                               I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    // An odd trailing output byte is ignored.
    const uint32_t wanted = outBytes / 2;
    agent.Begin(wanted);
    Reset();
    uint32_t k = 0;
    int code = 0;
    for (; k < wanted; ++k) {
        // Stops at the end of the data. For example, 3 data bytes and 100 output bytes yield 6
        // samples, so 12 is returned.
        if (!GetCode(data, length, k, code)) break;
        out[k] = static_cast<uint16_t>(DecodeSample(code));
        agent.Step();
    }
    agent.Finish(0);
    return 2 * k;
}

// Null until an Encode has sized the log.
const uint8_t* C_ADPCMEncDec::GetCodeLog() const { return m_codeLog.empty() ? nullptr : m_codeLog.data(); }
