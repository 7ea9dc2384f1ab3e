/*
 * Codes 12-bit samples as 6-bit ADPCM, one code per byte, with five magnitude bits over a 64-entry
 * step table built in the constructor. EncodeWords sets the start state and writes the optional
 * lead-in. It then codes the samples either in stretches side by side, when the whole output fits,
 * or one block of words at a time through EncodeSample, and closes with the end sequence.
 * EncodeSample takes its code from the shared StepTables by a vector count, and falls back to the
 * base search only when that code is refused. Each stretch coder, C_Part, writes codes, code-log
 * entries and decode marks straight into the owner's buffers, and the owner takes over a final
 * state before the end sequence.
 */
#include "audio/codecs/adpcm/ADPCMEncDec6Bit.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "audio/dsp/StretchCoding.h"
#include "common/ProgressCallback.h"

namespace {

// Step-index adjustment per 5-bit magnitude.
constexpr int16_t kIndexTable6[32] = {
    -2, -2, -2, -2,                  // 0-3
    -1, -1, -1, -1, -1, -1, -1, -1,  // 4-11
    2,  2,  2,  2,                   // 12-15
    4,  4,  4,  4,                   // 16-19
    6,  6,  6,  6,                   // 20-23
    8,  8,  8,  8,                   // 24-27
    10, 10, 10, 10,                  // 28-31
};

// Long sounds are coded in stretches side by side (StretchCoding.h).
constexpr uint32_t kWarmUp = 8192;
constexpr uint32_t kMarkEvery = 1024;
constexpr uint32_t kLeastStretch = 65536;
constexpr unsigned kMostStretches = 8;
// Sample words are taken this many at a time (a sound on file is read in pieces this large).
constexpr uint32_t kBlockWords = 16384;

}  // namespace

// A 12-bit, 64-step base whose tables and code width are replaced by the 6-bit ones; the index
// table is static, so every instance points at the same array.
C_ADPCMEncDec6Bit::C_ADPCMEncDec6Bit() : C_ADPCMEncDec(12, 64) {
    m_indexTable = kIndexTable6;
    // Step 8i + j is ((j + 8) << i) + 8, each i doubling the step: index 0 gives 16, index 9 gives
    // 26, index 63 gives 15 · 128 + 8 = 1928.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            m_stepTable[static_cast<std::size_t>(8 * i + j)] = static_cast<int16_t>(((j + 8) << i) + 8);
    m_codeBits = 6;
}

// Runs Init, so it also resets the running state. One byte per code: 1000 samples with end
// sequence and lead-in need 1000 + 264 + 6 = 1270 bytes, with neither 1008.
uint32_t C_ADPCMEncDec6Bit::GetEncodedSize(uint32_t sampleCount, int flags) {
    Init(sampleCount, flags);
    return sampleCount + (m_endSequence ? 264 : 8) + (m_leadIn ? 6 : 0);
}

// Every code decodes to one 16-bit sample, so twice the code bytes.
uint32_t C_ADPCMEncDec6Bit::GetDecodedSize(uint32_t sampleCount, int flags) {
    return 2 * GetEncodedSize(sampleCount, flags);
}

// The base start state comes first and the 6-bit width and mask 63 after it, so Quantize takes
// five magnitude bits and NextRunState watches the run 63, 0, 63, 0.
void C_ADPCMEncDec6Bit::Init(uint32_t sampleCount, int flags) {
    C_ADPCMEncDec::Init(sampleCount, flags);
    m_codeBits = 6;
    m_codeMask = 63;
}

void C_ADPCMEncDec6Bit::Reset() {
    C_ADPCMEncDec::Reset();
    m_codeBits = 6;
    m_codeMask = 63;
}

// One code per byte in the low six bits. m_lastBytePos takes the code index even when the code
// does not fit, so after a full buffer it counts the codes written.
int C_ADPCMEncDec6Bit::PutCode(uint8_t* out, uint32_t capacity, uint32_t codeIndex, int code) {
    m_lastBytePos = static_cast<int32_t>(codeIndex);
    if (codeIndex >= capacity) return 0;
    out[codeIndex] = static_cast<uint8_t>(code & 63);
    return 1;
}

// Bits 6 and 7 are ignored; past `length` it answers 0 and leaves `code` as it was.
int C_ADPCMEncDec6Bit::GetCode(const uint8_t* data, uint32_t length, uint32_t codeIndex, int& code) {
    if (codeIndex >= length) return 0;
    code = data[codeIndex] & 63;
    return 1;
}

uint32_t C_ADPCMEncDec6Bit::Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity,
                                   int flags, I_ProgressCallback* progress) {
    return EncodeWords(sampleCount, ArrayReader(samples), out, capacity, flags, progress);
}

uint32_t C_ADPCMEncDec6Bit::EncodeWords(uint32_t sampleCount, const WordReader& read, uint8_t* out, uint32_t capacity,
                                        int flags, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(sampleCount);
    Init(sampleCount, flags);
    // The log has one entry per byte of room; LogStep drops any index beyond it.
    NewCodeLog(capacity);  // one code per byte
    m_decodeMarks.clear();

    uint32_t codeIndex = 0;
    int code = 0;
    auto put = [&] {
        LogStep(codeIndex, m_stepIndex);
        return PutCode(out, capacity, codeIndex++, code) != 0;
    };
    auto fail = [&] {
        agent.Finish(0);
        return static_cast<uint32_t>(m_lastBytePos);
    };
    // Six codes for the full-scale word, through the base search, before the first sample.
    if (m_leadIn) {
        for (int i = 0; i < 6; ++i)
            if (!SearchEncodeOf(*this, m_fullScale, code) || !put()) return fail();
    }
    const S_StepTables& tables = StepTables();
    bool coded = false;
    const unsigned stretches = StretchCount(sampleCount, kLeastStretch, kMostStretches);
    // Stretch coders store bytes with no bound check, so they run only when every sample code fits
    // `capacity`; the end sequence is checked later by PutEndSequence.
    if (stretches > 1 && uint64_t{codeIndex} + sampleCount <= capacity) {
        // Part 0 is coded by this codec itself, so its state after the lead-in is kept to restart
        // from if the stretches fail.
        const int predicted = m_predicted, stepIndex = m_stepIndex, runState = m_runState;
        // The highest mark a stretch writes is (codeIndex + sampleCount) / kDecodeMarkEvery, the
        // last entry here.
        m_decodeMarks.assign((uint64_t{codeIndex} + sampleCount) / kDecodeMarkEvery + 1, S_DecodeMark{});
        coded = EncodeStretches(read, sampleCount, out, codeIndex, stretches);
        if (!coded) m_decodeMarks.clear();
        if (coded) {
            codeIndex += sampleCount;
            // So the answer is codeIndex when the end sequence adds no code: 6 lead-in codes and
            // 200000 samples answer 200006.
            m_lastBytePos = static_cast<int32_t>(codeIndex - 1);
            agent.Step(sampleCount);
        } else {  // one run from where the stretches set out
            m_predicted = predicted;
            m_stepIndex = static_cast<uint16_t>(stepIndex);
            m_runState = static_cast<int16_t>(runState);
        }
    }
    // The block path, for short sounds or after failed stretches; it keeps no decode marks.
    std::array<uint16_t, kBlockWords> words;
    for (uint32_t first = 0; first < sampleCount && !coded; first += kBlockWords) {
        const uint32_t n = std::min(kBlockWords, sampleCount - first);
        read(first, n, words.data());
        for (uint32_t i = 0; i < n; ++i) {
            if (!EncodeSample(tables, words[i], code) || !put()) return fail();
            agent.Step();
        }
    }
    // An end code that does not fit ends the encode with a short count, the sample codes left in
    // place.
    if (!PutEndSequence(out, capacity, codeIndex)) return fail();

    agent.Finish(0);
    // m_lastBytePos is the position of the last code written, so one more is the byte count.
    return codeIndex == 0 ? 0 : static_cast<uint32_t>(m_lastBytePos) + 1;
}

const C_ADPCMEncDec6Bit::S_StepTables& C_ADPCMEncDec6Bit::StepTables() {
    // Drawn from the codec's own reconstruction, so the tables cannot differ from it.
    static const S_StepTables tables = [] {
        S_StepTables t{};
        C_ADPCMEncDec6Bit codec;
        codec.Reset();
        for (int index = 0; index < kSteps; ++index)
            for (int code = 0; code < kCodes; ++code) {
                int next = index;
                // delta is the signed, unclamped change a code makes at a step index, half-step
                // included; next is the step index after it.
                t.delta[index][code] = static_cast<int16_t>(codec.ReconstructUnclamped(0, code, next));
                t.next[index][code] = static_cast<uint8_t>(next);
            }
        for (int index = 0; index < kSteps; ++index) {
            // below[index][m - 1] is the step sum of magnitude m without the half-step. Each step
            // exceeds all smaller ones together, so the sums rise strictly with m and
            // QuantizeMagnitude's answer is the number of them below the difference.
            for (int magnitude = 1; magnitude < kCodes / 2; ++magnitude) {
                int step = codec.StepAt(index), sum = 0;
                for (int bit = codec.CodeBits() - 2; bit >= 0; --bit, step >>= 1)
                    if ((magnitude >> bit) & 1) sum += step;
                t.below[index][magnitude - 1] = sum;
            }
            // Padding to fill eight vectors of four lanes; no int difference is above INT32_MAX,
            // so it never counts.
            t.below[index][kCodes / 2 - 1] = INT32_MAX;
        }
        return t;
    }();
    return tables;
}

// Decodes `count` bytes from data[first] on, starting from and leaving its state in m_predicted
// and m_stepIndex, so consecutive calls continue one stream; the run state is untouched, and
// `steps`, when given, gets the step index after each code, as the code log holds it.
void C_ADPCMEncDec6Bit::DecodeFrom(const uint8_t* data, uint32_t first, uint32_t count, uint16_t* out, uint8_t* steps) {
    const S_StepTables& t = StepTables();
    int predicted = m_predicted;
    int index = m_stepIndex;
    for (uint32_t k = 0; k < count; ++k) {
        const int code = data[first + k] & 63;
        predicted = Clamp(predicted + t.delta[index][code]);
        index = t.next[index][code];
        out[k] = static_cast<uint16_t>(m_half + predicted);  // inside 0 ... full scale once clamped
        if (steps != nullptr) steps[k] = static_cast<uint8_t>(index);
    }
    m_predicted = predicted;
    m_stepIndex = static_cast<uint16_t>(index);
}

int C_ADPCMEncDec6Bit::EncodeSample(const S_StepTables& t, int sample, int& outCode) {
    const int difference = sample - m_half - m_predicted;
    const int size = difference < 0 ? -difference : difference;
    // Quantize's magnitude: how many of the 31 sums lie below the difference.
    const __m128i d = _mm_set1_epi32(size);
    const auto* below = reinterpret_cast<const __m128i*>(t.below[m_stepIndex]);
    __m128i counts[4];
    // A compare gives -1 in each lane whose sum lies below; lanes are added pairwise and by group,
    // and the two shuffles fold the four lanes so lane 0 holds minus the count.
    for (int g = 0; g < 4; ++g)
        counts[g] = _mm_add_epi32(_mm_cmpgt_epi32(d, _mm_load_si128(below + 2 * g)),
                                  _mm_cmpgt_epi32(d, _mm_load_si128(below + 2 * g + 1)));
    __m128i count = _mm_add_epi32(_mm_add_epi32(counts[0], counts[1]), _mm_add_epi32(counts[2], counts[3]));
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(1, 0, 3, 2)));
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(2, 3, 0, 1)));
    // At step index 0 the sums are 1 to 31 for magnitudes 1 to 31, so a difference of -5 counts 1
    // to 4 and the code is 32 | 4 = 36.
    const int code = (difference < 0 ? SignBit() : 0) | -_mm_cvtsi128_si32(count);

    // The code SearchEncodeOf would try first; only when it leaves the range or is the forbidden 0
    // does the full search run, from the unchanged state.
    const int value = m_predicted + t.delta[m_stepIndex][code];
    if (value < m_minimum || value > m_maximum || (m_runState == 3 && code == 0))
        return SearchEncodeOf(*this, sample, outCode);
    // Leaves LastOutOfRange as Reconstruct would after a code that needs no clamping.
    SetOutOfRange(false);
    m_predicted = value;
    m_stepIndex = t.next[m_stepIndex][code];
    m_runState = static_cast<int16_t>(NextRunState(m_runState, code, m_codeMask));
    CommitValue(value);
    outCode = code;
    return 1;
}

// One stretch: a coder (the owner itself for the first, else one of its own from the start
// state) going through the samples from `origin` on. The parts of other threads touch nothing of
// the owner's while they code (its log and marks are reached through pointers taken here), and
// each part has cache lines of its own: the owner's state changes with every code of the first
// part, and a line shared with it would be handed between processors at every sample.
class alignas(64) C_ADPCMEncDec6Bit::C_Part {
public:
    // The owner's log, its size and its marks are taken once here, so they must not be reallocated
    // while parts run. Without a coder the part's own codec starts from Init(0, 0).
    C_Part(C_ADPCMEncDec6Bit& owner, C_ADPCMEncDec6Bit* coder, const WordReader& read, uint32_t count, uint32_t origin,
           uint32_t keepFrom, uint8_t* out, uint32_t firstCode)
        : m_coder(coder ? coder : &m_own),
          m_read(read),
          m_count(count),
          m_at(origin),
          m_keepFrom(keepFrom),
          m_out(out),
          m_firstCode(firstCode),
          m_log(owner.m_codeLog.data()),
          m_logSize(owner.m_codeLog.size()),
          m_marks(owner.m_decodeMarks.data()) {
        if (!coder) m_own.Init(0, 0);
    }
    // Codes samples m_at up to `at`; on false m_at stays on the sample that found no code. Codes
    // before m_keepFrom only move the state on and are not stored.
    bool CodeTo(uint32_t at) {
        for (int code = 0; m_at < at; ++m_at) {
            // The first call always reads, since both counts start at 0; a read stops at the
            // stream's end.
            if (m_at - m_wordsFirst >= m_wordsCount) {  // the next block of words
                m_wordsFirst = m_at;
                m_wordsCount = std::min(kBlockWords, m_count - m_at);
                m_read(m_wordsFirst, m_wordsCount, m_words.data());
            }
            if (!m_coder->EncodeSample(m_tables, m_words[m_at - m_wordsFirst], code)) return false;
            if (m_at < m_keepFrom) continue;
            const uint32_t codeIndex = m_firstCode + m_at;
            // EncodeWords runs the stretches only when firstCode + sampleCount fits its capacity.
            m_out[codeIndex] = static_cast<uint8_t>(code & 63);
            if (codeIndex < m_logSize) m_log[codeIndex] = static_cast<uint8_t>(m_coder->m_stepIndex);
            // Mark k holds the state code k · kDecodeMarkEvery starts from, written after the code
            // before it.
            if ((codeIndex + 1) % kDecodeMarkEvery == 0)  // the state before the next code
                m_marks[(codeIndex + 1) / kDecodeMarkEvery] = {m_coder->m_predicted, m_coder->m_stepIndex};
        }
        return true;
    }
    // The three values of the running state, as an array that compares whole.
    std::array<int, 3> StateMark() const { return {m_coder->m_predicted, m_coder->m_stepIndex, m_coder->m_runState}; }
    const C_ADPCMEncDec6Bit& Coder() const { return *m_coder; }

private:
    C_ADPCMEncDec6Bit m_own;
    C_ADPCMEncDec6Bit* m_coder;
    const S_StepTables& m_tables = StepTables();
    const WordReader& m_read;
    uint32_t m_count;                           // samples in the stream
    std::array<uint16_t, kBlockWords> m_words;  // words [m_wordsFirst, m_wordsFirst + m_wordsCount)
    uint32_t m_wordsFirst = 0, m_wordsCount = 0;
    uint32_t m_at, m_keepFrom;
    uint8_t* m_out;
    uint32_t m_firstCode;
    uint8_t* m_log;  // the owner's code log (LogStep)
    size_t m_logSize;
    S_DecodeMark* m_marks;  // the owner's decode marks, one past each multiple of kDecodeMarkEvery
};

bool C_ADPCMEncDec6Bit::EncodeStretches(const WordReader& read, uint32_t sampleCount, uint8_t* out, uint32_t firstCode,
                                        unsigned stretches) {
    return CodeInStretches(
        sampleCount, stretches, 1, kWarmUp, kMarkEvery,
        [&](unsigned j, uint32_t origin, uint32_t keepFrom) {
            // Part 0 is this codec itself, going on from its state after the lead-in; every later
            // part gets a coder of its own from the start state, all writing into `out` from
            // firstCode on.
            return std::make_unique<C_Part>(*this, j == 0 ? this : nullptr, read, sampleCount, origin, keepFrom, out,
                                            firstCode);
        },
        [&](const C_Part& end) {
            // This codec takes over the running state of the part handed in, and the end sequence
            // is written from it.
            m_predicted = end.Coder().m_predicted;
            m_stepIndex = end.Coder().m_stepIndex;
            m_runState = end.Coder().m_runState;
        });
}
