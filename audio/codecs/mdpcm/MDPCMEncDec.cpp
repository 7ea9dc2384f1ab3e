/*
 * Codes 12-bit samples as frames, each a header byte (frame type in bit 0, step index above) and
 * one signed code byte per sample, and decodes them back. PlanFrames splits a stream into long
 * frames, then short frames padded with filler; EncodeFrame picks a step from the largest
 * difference and codes from a running value kept as the decoder sees it. Encoding runs
 * BeginEncode, then EncodeMore in whole long frames (or EncodeUpTo, or EncodeMoreInParallel
 * straight after the begin), then FinishEncode; m_pieceOk turns false on misuse until the next
 * BeginEncode.
 */
#include "audio/codecs/mdpcm/MDPCMEncDec.h"

#include <algorithm>
#include <cstdlib>

#include "audio/dsp/ExactDivisor.h"
#include "common/ProgressCallback.h"
#include "audio/dsp/StretchCoding.h"
#include "common/Saturate.h"

namespace {

using sample12::kFullScale;
using sample12::kMidpoint;
constexpr int kGuardIndex = 14;  // with the guard: never chosen, and the written code of index 0

}  // namespace

// Entry k: threshold 124(k+1)-1 and step 8(k+1), giving 123/8, 247/16, 371/24 and so on.
C_MDPCMEncDec::C_MDPCMEncDec(int guard, int resolution)
    : m_guard(guard), m_resolution(static_cast<uint16_t>(resolution)) {
    m_steps.resize(m_tableSize);
    for (int k = 0; k < m_tableSize; ++k)
        m_steps[static_cast<size_t>(k)] = {static_cast<int16_t>(124 * (k + 1) - 1), static_cast<int16_t>(8 * (k + 1))};
}

C_MDPCMEncDec::~C_MDPCMEncDec() = default;

// Lengths below 1 count as 1 so the divisions hold. n=200, long 65, short 15: 3 long frames (195),
// ceil(5/15) = 1 short frame, 10 filler samples; n no greater than the short length gives one
// short frame.
void C_MDPCMEncDec::PlanFrames(uint32_t n, int, int longLength, int shortLength, int) {
    const uint32_t L = longLength > 0 ? static_cast<uint32_t>(longLength) : 1;
    const uint32_t S = shortLength > 0 ? static_cast<uint32_t>(shortLength) : 1;
    if (S < n) {
        m_longFrames = n / L;
        m_shortFrames = (n % L + S - 1) / S;
        m_fillerCount = S * m_shortFrames + L * m_longFrames - n;
    } else {
        m_longFrames = 0;
        m_shortFrames = 1;
        m_fillerCount = S - n;
    }
}

// Twice the frame slots and headers, plus slack: n=200 above gives 200 + 2(10+1+3) + kPlainSlack.
// The call also plans the frames, leaving m_longFrames, m_shortFrames and m_fillerCount set for
// sampleCount.
uint32_t C_MDPCMEncDec::GetEncodedSizeBound(int longLength, int shortLength, uint32_t sampleCount, int, int) {
    PlanFrames(sampleCount, 0, longLength, shortLength, 0);
    return sampleCount + 2 * (m_fillerCount + m_shortFrames + m_longFrames) + kPlainSlack;
}

bool C_MDPCMEncDec::LengthsUsable(int longLength, int shortLength) const { return longLength > 0 && shortLength > 0; }

// With the guard, index 14 is raised to 15, which leaves header code 14 free to stand for index 0.
int C_MDPCMEncDec::GuardedIndex(int index) const { return (m_guard && index == kGuardIndex) ? index + 1 : index; }

// Index 3 in a long frame gives 7; with the guard, index 0 in a short frame gives 28.
uint8_t C_MDPCMEncDec::HeaderOf(int index, int frameType) const {
    const int code = (m_guard && index == 0) ? kGuardIndex : index;
    return static_cast<uint8_t>((frameType & 1) | (code << 1));
}

int C_MDPCMEncDec::IndexOfHeader(uint8_t header) const {
    int index = header >> 1;
    if (m_guard && index == kGuardIndex) index = 0;
    return index < m_tableSize ? index : -1;
}

// Rounds down, around 2048, to a multiple of 2^(12-resolution): at resolution 8, 2060 gives 2048
// and 2030 gives 2016, the shift flooring -18 to -2.
int C_MDPCMEncDec::RoundFirstValue(int value) const {
    if (m_resolution >= 12) return value;
    const int shift = 12 - m_resolution;
    return (((value - kMidpoint) >> shift) << shift) + kMidpoint;
}

// Filler after value c, used only to choose the step: mode 0 walks toward 2048 by 16 then 8 and
// rests in 2040-2047, mode 1 walks toward 0, other modes repeat c.
int C_MDPCMEncDec::FillerAfter(int c, int fillMode) {
    if (fillMode == 0) {
        if (c >= 2056) return c - 16;
        if (c < 2032) return c + 16;
        if (c < 2040) return c + 8;
        if (c < 2048) return c;
        return c - 8;
    }
    if (fillMode == 1) {
        if (c > 16) return c - 16;
        if (c >= 8) return c - 8;
        return c;
    }
    return c;
}

// The move FillerAfter makes from p, as an offset: its ranges give the same -16, -8, 0, 8 or 16,
// and other modes give 0.
int C_MDPCMEncDec::FillerAdjust(int p, int fillMode) {
    if (fillMode == 0) {
        if (p > 2055) return -16;
        if (p < 2032) return 16;
        if (p >= 2048) return -8;
        if (p < 2040) return 8;
        return 0;
    }
    if (fillMode == 1) {
        if (p > 16) return -16;
        if (p >= 8) return -8;
    }
    return 0;
}

// Running value 2048, frame 2100, 2000: differences 52 and 100, largest 100, so index 0 (threshold
// 123), step 8.
void C_MDPCMEncDec::EncodeFrame(const uint16_t* samples, uint32_t sampleCount, uint32_t start, int length,
                                int frameType, int fillMode) {
    // The largest difference decides the step; filler continues from the running value.
    int largest = 0;
    int c = m_predicted;
    for (int i = 0; i < length; ++i) {
        const uint32_t pos = start + static_cast<uint32_t>(i);
        const int x = pos < sampleCount ? samples[pos] : FillerAfter(c, fillMode);
        largest = std::max(largest, std::abs(x - c));
        c = x;
    }
    int index = m_tableSize - 1;
    for (int k = 0; k < m_tableSize; ++k)
        if (m_steps[static_cast<size_t>(k)].threshold >= largest) {
            index = k;
            break;
        }
    index = GuardedIndex(index);
    Put(HeaderOf(index, frameType));

    const int h = m_steps[static_cast<size_t>(index)].step;
    const int o = h / 2;
    const C_ExactDivisor divide(h);
    // The running value, the code limits and the output position live in locals for the frame:
    // a store of a code byte could alias any member.
    const int smallest = m_smallestCode, largestCode = m_largestCode;
    int16_t predicted = m_predicted;
    // Taken after Put wrote the header, so the codes follow it directly.
    uint8_t* const out = m_out + m_outPos;
    // The sample side of each residual does not depend on the running value: a chunk of them is
    // taken first (through the virtual step once per sample), then the serial loop runs.
    constexpr int kChunk = 64;
    int sampleSide[kChunk];
    for (int first = 0; first < length; first += kChunk) {
        const int n = std::min(kChunk, length - first);
        for (int i = 0; i < n; ++i) {
            const uint32_t pos = start + static_cast<uint32_t>(first + i);
            sampleSide[i] = pos < sampleCount ? ResidualSample(samples[pos]) : 0;
        }
        for (int i = 0; i < n; ++i) {
            const uint32_t pos = start + static_cast<uint32_t>(first + i);
            int r;
            if (pos < sampleCount) {
                // Rounded half away from zero by adding h/2 on the residual's side before the
                // division: 22 with h=8 becomes 26, code 3.
                r = sampleSide[i] - predicted;
                r = r <= 0 ? r - o : r + o;
            } else {
                r = -o + FillerAdjust(predicted, fillMode);
            }
            int code = divide.Quotient(r);
            code = code < smallest ? smallest : (code > largestCode ? largestCode : code);
            int value = predicted + code * h;
            while (value > kFullScale) {
                --code;
                value -= h;
            }
            while (value < 0) {
                ++code;
                value += h;
            }
            out[first + i] = static_cast<uint8_t>(static_cast<int8_t>(code));
            // Decode rounds each frame's first value the same way, so the running value stays the
            // decoder's.
            if (first + i == 0) value = RoundFirstValue(value);
            predicted = static_cast<int16_t>(value);
        }
    }
    m_outPos += length;
    m_predicted = predicted;
}

uint32_t C_MDPCMEncDec::Encode(int longLength, int shortLength, uint32_t sampleCount, const uint16_t* samples,
                               uint8_t* out, uint32_t capacity, int fillMode, int initialPredicted,
                               I_ProgressCallback* progress) {
    if (sampleCount > 0 && samples == nullptr) return 0;
    if (!BeginEncode(longLength, shortLength, sampleCount, out, capacity, fillMode, initialPredicted)) return 0;
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(sampleCount);
    if (sampleCount > 0) EncodeFrames(samples, 0, sampleCount, &agent);
    // EncodeFrames does not advance m_pieceDone, and FinishEncode refuses unless it equals the
    // sample count.
    m_pieceDone = sampleCount;
    const uint32_t written = FinishEncode();
    agent.Finish(0);
    return written;
}

bool C_MDPCMEncDec::BeginEncode(int longLength, int shortLength, uint32_t sampleCount, uint8_t* out, uint32_t capacity,
                                int fillMode, int initialPredicted) {
    // Cleared first, so after any failed begin EncodeMore and FinishEncode refuse.
    m_pieceOk = false;
    if (!LengthsUsable(longLength, shortLength) || out == nullptr) return false;
    BeginStream(longLength, shortLength);
    if (capacity < GetEncodedSizeBound(longLength, shortLength, sampleCount, 0, fillMode)) return false;
    m_out = out;
    m_outPos = 0;
    m_predicted = static_cast<int16_t>(initialPredicted);
    m_pieceLong = longLength;
    m_pieceShort = shortLength;
    m_pieceFill = fillMode;
    m_pieceCount = sampleCount;
    m_pieceDone = 0;
    m_pieceOk = true;
    // A stream without samples is all filler.
    if (sampleCount == 0) EncodeFrames(nullptr, 0, 0, nullptr);
    return true;
}

// Pieces before the last are whole long frames inside the long-frame region; the last is exactly
// what is left. n=200, long 65: 65+65+70 or 195+5 pass, while 100+100 fails and spoils the stream.
bool C_MDPCMEncDec::EncodeMore(const uint16_t* samples, uint32_t count) {
    if (!m_pieceOk || count == 0) return m_pieceOk;
    const uint32_t left = m_pieceCount - m_pieceDone;
    const bool last = count == left;
    const uint32_t longLength = static_cast<uint32_t>(m_pieceLong);
    // Short of the last piece, whole long frames only, and never while short frames are due.
    if (samples == nullptr || count > left ||
        (!last && (count % longLength != 0 || uint64_t{m_pieceDone} + count > uint64_t{m_longFrames} * longLength))) {
        m_pieceOk = false;
        return false;
    }
    EncodeFrames(samples, m_pieceDone, count, nullptr);
    m_pieceDone += count;
    return true;
}

void C_MDPCMEncDec::EncodeFrames(const uint16_t* samples, uint32_t first, uint32_t count,
                                 C_ProgressCallbackAgent* agent) {
    // Frame starts relative to the piece: a long frame at `start` of the stream is at
    // start - first of the piece; past the piece's end lies filler (the piece is the last then).
    const uint32_t longLength = static_cast<uint32_t>(m_pieceLong);
    const uint32_t end = first + count;
    const bool last = end == m_pieceCount;
    // first is a multiple of the long length, as EncodeMore requires, so this is the piece's first
    // long frame; only frames ending within the piece are coded.
    uint32_t frame = first / longLength;
    for (; frame < m_longFrames && (frame + 1) * uint64_t{longLength} <= end; ++frame) {
        EncodeFrame(samples, count, frame * longLength - first, m_pieceLong, 1, m_pieceFill);
        if (agent) agent->Step(longLength);
    }
    // Only the last piece codes the short frames, from the end of the long frames; positions past
    // count become filler. Last piece 195+5: one short frame at 0, samples 0-4, then 10 filler.
    if (!last) return;
    uint32_t start = m_longFrames * longLength - first;
    for (uint32_t f = 0; f < m_shortFrames; ++f, start += static_cast<uint32_t>(m_pieceShort)) {
        EncodeFrame(samples, count, start, m_pieceShort, 0, m_pieceFill);
        if (agent) agent->Step(static_cast<uint64_t>(m_pieceShort));
    }
}

uint32_t C_MDPCMEncDec::FinishEncode() {
    if (!m_pieceOk || m_pieceDone != m_pieceCount) {
        m_pieceOk = false;
        return 0;
    }
    m_pieceOk = false;
    FinishStream();
    Put(m_endByte);
    return static_cast<uint32_t>(m_outPos);
}

uint32_t C_MDPCMEncDec::CountSamples(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength) {
    uint32_t count = 0;
    WalkFrames(
        longLength, shortLength, data, dataLength, [] { return false; },
        [&](const uint8_t*, int n, int, uint32_t) { count += static_cast<uint32_t>(n); });
    return count;
}

uint32_t C_MDPCMEncDec::Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                               uint32_t outCapacity, int initialPredicted, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(dataLength);
    uint32_t written = 0;
    int value = initialPredicted;
    WalkFrames(
        longLength, shortLength, data, dataLength, [&] { return written >= outCapacity; },
        [&](const uint8_t* frame, int n, int index, uint32_t bytes) {
            const int step = m_steps[static_cast<size_t>(index)].step;
            for (int k = 0; k < n && written < outCapacity; ++k) {
                // The encoder's arithmetic: code times step, a frame's first value rounded, then
                // saturated to 12 bits.
                value += static_cast<int8_t>(frame[1 + k]) * step;
                if (k == 0) value = RoundFirstValue(value);
                value = Saturate12(value);
                out[written++] = static_cast<uint16_t>(value);
            }
            agent.Step(bytes);
        });
    agent.Finish(0);
    return written;
}

// ---- pieces coded side by side --------------------------------------------------------------

bool C_MDPCMEncDec::EncodeUpTo(const SampleReader& read, uint32_t end) {
    // Reads from m_pieceDone to end in blocks of whole long frames (252 frames, 16380 samples at
    // length 65) and hands each block to EncodeMore.
    if (!m_pieceOk || m_pieceDone >= end) return m_pieceOk;
    const auto longLength = static_cast<uint32_t>(m_pieceLong);
    const uint32_t blockFrames = std::max<uint32_t>(1, 16 * 1024 / longLength);
    // The last piece takes what is left after the long frames (less than one of them) too.
    std::vector<uint16_t> buffer(std::min<size_t>(size_t{blockFrames + 1} * longLength, end - m_pieceDone));
    while (m_pieceOk && m_pieceDone < end) {
        uint32_t n = std::min(end - m_pieceDone, blockFrames * longLength);
        // Short of a whole long frame: the rest of the samples, the last piece.
        if (end == m_pieceCount && end - m_pieceDone - n < longLength) n = end - m_pieceDone;
        const std::span<const uint16_t> words = read(m_pieceDone, n, buffer.data());
        if (words.size() != n) m_pieceOk = false;
        else EncodeMore(words.data(), n);
    }
    return m_pieceOk;
}

// A coder of one part, coding up to long frame boundaries (the stream's end after the last
// frame): this coder for the first part, one of its own for the others.
class C_MDPCMEncDec::C_Part {
public:
    // m_coder is the owned coder when there is one, else the coder passed in; `read` is held by
    // reference and has to outlive the part.
    C_Part(C_MDPCMEncDec& coder, std::unique_ptr<C_MDPCMEncDec> own, const SampleReader& read, bool ok)
        : m_own(std::move(own)), m_coder(m_own ? *m_own : coder), m_read(read), m_ok(ok) {}
    bool CodeTo(uint32_t frame) {
        if (!m_ok) return false;
        // Frame numbers at or past the long frames mean the stream's end, so the last part also
        // codes the short frames.
        return m_coder.EncodeUpTo(m_read, frame >= m_coder.m_longFrames
                                              ? m_coder.m_pieceCount
                                              : frame * static_cast<uint32_t>(m_coder.m_pieceLong));
    }
    struct S_Mark {
        int16_t predicted = 0;
        int32_t outPos = 0;
        std::vector<uint8_t> own;
        bool operator==(const S_Mark&) const = default;
    };
    // The running value, the output position and whatever AppendStateMark adds, compared member by
    // member.
    S_Mark StateMark() const {
        S_Mark mark{m_coder.m_predicted, m_coder.m_outPos, {}};
        m_coder.AppendStateMark(mark.own);
        return mark;
    }
    C_MDPCMEncDec& Coder() { return m_coder; }

private:
    std::unique_ptr<C_MDPCMEncDec> m_own;
    C_MDPCMEncDec& m_coder;
    const SampleReader& m_read;
    bool m_ok;
};

bool C_MDPCMEncDec::EncodeMoreInParallel(const SampleReader& read, const S_Parallel& plan,
                                         const std::function<std::unique_ptr<C_MDPCMEncDec>()>& makeCoder) {
    if (!m_pieceOk || m_pieceDone != 0) return false;
    const auto longLength = static_cast<uint32_t>(m_pieceLong);
    // minPart 65536 at length 65 gives 1008 frames a part; 5000 long frames and 8 threads give
    // min(8, 4) = 4 parts.
    const uint32_t framesPerPart = std::max<uint32_t>(1, plan.minPart / longLength);
    const uint32_t parts = std::min<uint32_t>(static_cast<uint32_t>(std::max(1, plan.threads)),
                                              std::max<uint32_t>(1, m_longFrames / framesPerPart));
    // The parts are laid out in long frames; the last one also codes the rest.
    const S_StretchPlan frames{.window = plan.windowFrames};
    // One part, or stretches that cannot be laid out: this coder codes the whole stream itself.
    if (parts <= 1 || StretchStarts(m_longFrames, parts, frames).empty()) return EncodeUpTo(read, m_pieceCount);
    const int16_t firstValue = m_predicted;
    return CodeInStretches(
        m_longFrames, parts, frames,
        [&](unsigned j, uint32_t firstFrame, uint32_t) {
            if (j == 0) return std::make_unique<C_Part>(*this, nullptr, read, true);
            auto coder = makeCoder();
            // Capacity -1 passes the check, since this coder already checked m_out for the whole
            // stream; BeginEncode also plans the same frames for the new coder, starting from the
            // stream's first value.
            const bool begun = coder->BeginEncode(m_pieceLong, m_pieceShort, m_pieceCount, m_out,
                                                  static_cast<uint32_t>(-1), m_pieceFill, firstValue);
            // The part's frames lie where one coder puts them, every long frame before them
            // taking as many bytes.
            coder->m_outPos = static_cast<int32_t>(firstFrame * static_cast<uint32_t>(FrameBytes(m_pieceLong)));
            coder->m_pieceDone = firstFrame * longLength;
            return std::make_unique<C_Part>(*this, std::move(coder), read, begun);
        },
        [&](C_Part& end) {
            if (&end.Coder() == this) return;
            // The last part's coder stops at the stream's end; its value, position, count and
            // TakeStateOf state move here so FinishEncode can close the stream.
            m_predicted = end.Coder().m_predicted;
            m_outPos = end.Coder().m_outPos;
            m_pieceDone = end.Coder().m_pieceDone;
            TakeStateOf(end.Coder());
        });
}
