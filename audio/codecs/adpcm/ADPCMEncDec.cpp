/*
 * A 4-bit ADPCM coder with a chosen resolution and step table: each sample becomes one code, two
 * codes to a byte, the first in the high nibble. Encode, or BeginEncode followed by FinishEncode,
 * runs Init, an optional lead-in of six full-scale samples, the samples, and an end sequence. The
 * end sequence pads to a multiple of four codes and, when asked for, drives prediction and step
 * index back to zero. Decode rebuilds samples from the reset state. C_PlainADPCMEncDec can split a
 * long encode into parts on several threads, all writing into the shared output buffer, then takes
 * over the state of the part that ended the stream.
 */
#include "audio/codecs/adpcm/ADPCMEncDec.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "audio/dsp/ChipAdpcm.h"

#include "audio/dsp/StretchCoding.h"

namespace {

// Codes appended once the state sits at +1 or -1 with step index 0 on a 4-code boundary; with a
// step table starting at 8 they land exactly on (0, 0).
constexpr std::array<int, 4> kFinishFromPlusOne = {4, 10, 9, 8};
constexpr std::array<int, 4> kFinishFromMinusOne = {12, 2, 1, 0};

}  // namespace

C_ADPCMEncDec::C_ADPCMEncDec(int resolution, int stepCount)
    : m_resolution(static_cast<uint8_t>(resolution < 1 ? 1 : (resolution > 16 ? 16 : resolution))),
      m_indexTable(kChipAdpcmIndexAdjust),
      m_stepCount(stepCount < 1 ? 1 : (stepCount > 64 ? 64 : stepCount)) {
    // For resolution 12: m_half 2048, m_fullScale 4095, m_maximum 2047, m_minimum -2048.
    m_half = 1 << (m_resolution - 1);
    m_fullScale = 2 * m_half - 1;
    m_maximum = m_half - 1;
    m_minimum = -m_half;
    m_stepTable.resize(static_cast<std::size_t>(m_stepCount));
    for (int i = 0; i < m_stepCount; ++i) {
        int step = 0;
        StepOf(i, m_resolution, step);
        m_stepTable[static_cast<std::size_t>(i)] = static_cast<int16_t>(step);
    }
}

C_ADPCMEncDec::~C_ADPCMEncDec() = default;

uint32_t C_ADPCMEncDec::GetEncodedSize(uint32_t sampleCount, int flags) {
    // Calls Init, so asking for the size also resets the coder's state and flags.
    Init(sampleCount, flags);
    // One byte per two codes, plus 132 bytes with an end sequence or 4 without, plus 3 with the
    // lead-in: 1000 samples with flags 2 need 504 bytes.
    return sampleCount / 2 + (m_endSequence ? 132 : 4) + (m_leadIn ? 3 : 0);
}

uint32_t C_ADPCMEncDec::GetDecodedSize(uint32_t sampleCount, int flags) {
    return 4 * GetEncodedSize(sampleCount, flags);
}

void C_ADPCMEncDec::Init(uint32_t, int flags) {
    m_runState = 0;
    m_stepIndex = 0;
    m_predicted = 0;
    m_codeBits = 4;
    m_codeMask = 15;
    m_lastBytePos = 0;
    // Flags 4 asks for an end sequence without lead-in. Otherwise bit 0 asks for the lead-in and
    // bit 1 turns the end sequence off, so flags 2 gives neither.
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

int C_ADPCMEncDec::DecodeSample(int code) {
    int index = m_stepIndex;
    m_predicted = Reconstruct(m_predicted, code, index);
    m_stepIndex = static_cast<uint16_t>(index);
    CommitValue(m_predicted);
    const int sample = m_half + m_predicted;
    // The signed prediction is shifted up by m_half and clamped: with m_half 2048, a prediction of
    // -2100 decodes to 0.
    return sample < 0 ? 0 : (sample > m_fullScale ? m_fullScale : sample);
}

int C_ADPCMEncDec::SearchEncode(int sample, int& outCode) { return SearchEncodeOf(*this, sample, outCode); }

int C_ADPCMEncDec::GetCode(const uint8_t* data, uint32_t length, uint32_t codeIndex, int& code) {
    const uint32_t byte = codeIndex / 2;
    if (byte >= length) return 0;
    // Even indices read the high nibble; 0 is answered once the index passes the data.
    code = (codeIndex & 1) == 0 ? (data[byte] >> 4) & 15 : data[byte] & 15;
    return 1;
}

int C_ADPCMEncDec::WriteEndSequence(uint8_t* buffer, uint32_t codeIndex) {
    // Nothing is added when the stream already ends on a 4-code boundary and either no end
    // sequence is wanted or the state is already zero.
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
        // Each appended code is the one Quantize picks for the negated prediction. Without an end
        // sequence the loop stops at the first 4-code boundary, so it only pads.
        append(Quantize(-m_predicted, m_stepIndex));
        if (codeIndex % 4 != 0) continue;
        if (!m_endSequence) return count;
        if (m_stepIndex != 0) continue;
        if (m_predicted == 0) return count;
        if (m_predicted == 1 || m_predicted == -1) {
            // A finish that would pass kEndSequenceMax gives 0, which PutEndSequence writes as an
            // empty tail.
            if (count + 4 > kEndSequenceMax) return 0;
            for (int code : (m_predicted == 1 ? kFinishFromPlusOne : kFinishFromMinusOne)) append(code);
            return count;
        }
    }
    return 0;
}

uint32_t C_ADPCMEncDec::Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity,
                               int flags, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(sampleCount);
    Init(sampleCount, flags);
    // Two log entries per output byte, one per code slot.
    NewCodeLog(2 * static_cast<std::size_t>(capacity));
    m_out = out;
    m_capacity = capacity;
    m_codeIndex = 0;
    // Each step runs only if the one before succeeded.
    const bool ok = PutLeadIn() && EncodeRunOf(*this, samples, sampleCount, progress ? &agent : nullptr) &&
                    PutEndSequence(out, capacity, m_codeIndex);
    agent.Finish(0);
    return EncodedBytes(ok);
}

void C_ADPCMEncDec::BeginEncode(uint8_t* out, uint32_t capacity, int flags) {
    Init(0, flags);
    m_codeLog.clear();
    m_out = out;
    m_capacity = capacity;
    m_codeIndex = 0;
    // A lead-in that does not fit leaves the coder stopped, so FinishEncode reports failure.
    m_stopped = !PutLeadIn();
}

uint32_t C_ADPCMEncDec::FinishEncode() {
    const bool ok = !m_stopped && PutEndSequence(m_out, m_capacity, m_codeIndex);
    // Afterwards the coder counts as stopped: a second FinishEncode writes no tail and returns the
    // failure count.
    m_stopped = true;
    return EncodedBytes(ok);
}

bool C_ADPCMEncDec::PutLeadIn() {
    if (!m_leadIn) return true;
    uint16_t fullScale[6];
    std::fill(std::begin(fullScale), std::end(fullScale), static_cast<uint16_t>(m_fullScale));
    return EncodeRunOf(*this, fullScale, 6, nullptr);
}

uint32_t C_ADPCMEncDec::EncodedBytes(bool ok) const {
    // On failure the count stops before m_lastBytePos; on success that byte is included.
    if (!ok) return static_cast<uint32_t>(m_lastBytePos);
    // Nothing coded means nothing written, not one byte of whatever the buffer held.
    return m_codeIndex == 0 ? 0 : static_cast<uint32_t>(m_lastBytePos) + 1;
}

bool C_ADPCMEncDec::PutEndSequence(uint8_t* out, uint32_t capacity, uint32_t& codeIndex) {
    uint8_t tail[kEndSequenceMax];
    const int tailCount = WriteEndSequence(tail, codeIndex);
    for (int i = 0; i < tailCount; ++i)
        if (!PutCode(out, capacity, codeIndex + static_cast<uint32_t>(i), tail[i])) return false;
    // codeIndex only moves past the tail when every code fit.
    codeIndex += static_cast<uint32_t>(tailCount);
    return true;
}

uint32_t C_ADPCMEncDec::EncodeFrom(const uint16_t* samples, uint32_t, uint32_t start, uint32_t sampleCount,
                                   uint8_t* out, uint32_t capacity, int flags, I_ProgressCallback* progress) {
    // The second parameter is not used; start offsets the samples.
    return Encode(sampleCount, samples + start, out, capacity, flags, progress);
}

uint32_t C_ADPCMEncDec::Decode(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t outBytes,
                               I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    const uint32_t wanted = outBytes / 2;
    agent.Begin(wanted);
    // Decoding always starts from the reset state, whatever this coder did before.
    Reset();
    uint32_t k = 0;
    int code = 0;
    for (; k < wanted; ++k) {
        if (!GetCode(data, length, k, code)) break;
        out[k] = static_cast<uint16_t>(DecodeSample(code));
        agent.Step();
    }
    agent.Finish(0);
    // Bytes written, two per sample; fewer than outBytes when the codes ran out.
    return 2 * k;
}

const uint8_t* C_ADPCMEncDec::GetCodeLog() const { return m_codeLog.empty() ? nullptr : m_codeLog.data(); }

// ---- the plain coder in parallel parts ------------------------------------------------------

bool C_PlainADPCMEncDec::EncodeRange(const SampleReader& read, uint32_t first, uint32_t count) {
    // Reads and codes count samples from first in blocks of at most 16384 words, so only one block
    // is held at a time. A reader answering fewer words than asked stops the coder and fails.
    constexpr uint32_t kBlockWords = 16 * 1024;
    auto buffer = std::make_unique_for_overwrite<uint16_t[]>(std::min(count, kBlockWords));
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kBlockWords, count - done);
        const std::span<const uint16_t> words = read(first + done, n, buffer.get());
        if (words.size() != n) {
            m_stopped = true;
            return false;
        }
        if (!EncodeMore(words.data(), n)) return false;
        done += n;
    }
    return true;
}

std::unique_ptr<C_PlainADPCMEncDec> C_PlainADPCMEncDec::PartCoder(uint32_t codeIndex) const {
    auto part = std::make_unique<C_PlainADPCMEncDec>(Resolution(), StepCount());
    // Init with flags 0 clears the state and asks for no lead-in. The part writes into this
    // coder's output buffer from codeIndex on.
    part->Init(0, 0);
    part->m_out = m_out;
    part->m_capacity = m_capacity;
    part->m_codeIndex = codeIndex;
    part->m_lastBytePos = m_lastBytePos;
    part->m_stopped = false;
    return part;
}

void C_PlainADPCMEncDec::TakeOver(const C_PlainADPCMEncDec& part) {
    // Copies prediction, step index, run state and write position, so this coder carries on as if
    // it had coded the part itself.
    m_predicted = part.m_predicted;
    m_stepIndex = part.m_stepIndex;
    m_runState = part.m_runState;
    m_codeIndex = part.m_codeIndex;
    m_lastBytePos = part.m_lastBytePos;
}

// A coder of one part: this coder for the first, one of its own (from the start state) for the others.
class C_PlainADPCMEncDec::C_Part {
public:
    C_Part(C_PlainADPCMEncDec* coder, std::unique_ptr<C_PlainADPCMEncDec> own, const SampleReader& read, uint32_t at)
        : m_own(std::move(own)), m_coder(coder ? coder : m_own.get()), m_read(read), m_at(at) {}
    bool CodeTo(uint32_t at) {
        // Codes only forward from the last position; an earlier target does nothing.
        if (at <= m_at) return true;
        const uint32_t from = m_at;
        m_at = at;
        return m_coder->EncodeRange(m_read, from, at - from);
    }
    S_RunState StateMark() const { return m_coder->RunState(); }
    C_PlainADPCMEncDec& Coder() const { return *m_coder; }

private:
    std::unique_ptr<C_PlainADPCMEncDec> m_own;
    C_PlainADPCMEncDec* m_coder;
    const SampleReader& m_read;
    uint32_t m_at;
};

bool C_PlainADPCMEncDec::EncodeMoreInParallel(uint32_t count, const SampleReader& read, const S_Parallel& plan) {
    if (m_stopped) return false;
    // Each part gets at least max(2, minPart) samples: count 100000, minPart 20000 and 8 threads
    // give 5 parts.
    const uint32_t most = std::max<uint32_t>(1, count / std::max<uint32_t>(2, plan.minPart));
    const uint32_t parts = std::min<uint32_t>(static_cast<uint32_t>(std::max(1, plan.threads)), most);
    // Parts start at even code indices, so that no output byte holds codes of two parts.
    const uint32_t base = m_codeIndex;
    const S_StretchPlan stretches{.grid = 2,
                                  .markEvery = std::max<uint32_t>(2, plan.checkpointEvery & ~1u),
                                  .phase = base & 1,
                                  .window = plan.window};
    // One part, or no usable split, codes in a single run on this coder.
    if (parts <= 1 || StretchStarts(count, parts, stretches).empty()) return EncodeRange(read, 0, count);
    return CodeInStretches(
        count, parts, stretches,
        [&](unsigned j, uint32_t origin, uint32_t) {
            // Part 0 is this coder itself, from sample 0. The others start fresh at their origin
            // and write from code index base + origin.
            return j == 0 ? std::make_unique<C_Part>(this, nullptr, read, 0)
                          : std::make_unique<C_Part>(nullptr, PartCoder(base + origin), read, origin);
        },
        [&](const C_Part& end) {
            // Only a part other than this coder hands its end state over.
            if (&end.Coder() != this) TakeOver(end.Coder());
        });
}

C_ADPCMEncDec::WordReader C_ADPCMEncDec::ArrayReader(const uint16_t* samples) {
    // Copies n words out of the array, starting at sample first.
    return [samples](uint32_t first, uint32_t n, uint16_t* words) { std::copy_n(samples + first, n, words); };
}

uint32_t C_ADPCMEncDec::EncodeWords(uint32_t sampleCount, const WordReader& read, uint8_t* out, uint32_t capacity,
                                    int flags, I_ProgressCallback* progress) {
    // All samples are read into one vector first, then coded in a single Encode call.
    std::vector<uint16_t> samples(sampleCount);
    if (sampleCount > 0) read(0, sampleCount, samples.data());
    return Encode(sampleCount, samples.data(), out, capacity, flags, progress);
}
