/*
 * Codes 12-bit samples into MD4S frames and reads them back. Encoding goes through the quarter-tap
 * stream with kLayout, which hands each chosen frame to S_Md4sSink to place and size it, either in
 * stretches side by side or in one run. The samples past the last whole frame follow as a raw
 * block. SetEvent must come before the encode whose first frame should carry the event record.
 * Decoding reads frames and raw blocks in turn, until a byte starts neither or the data or output
 * runs out.
 */
#include "audio/codecs/md4/MD4SEncDec.h"

#include <algorithm>
#include <span>
#include <vector>

#include "audio/codecs/events/BamConverter.h"
#include "audio/dsp/Companding.h"
#include "audio/codecs/md4/QuarterTapStream.h"
#include "audio/kernels/SpeechKernels.h"
#include "common/LeBytes.h"
#include "common/ProgressCallback.h"
#include "common/Saturate.h"

namespace {

// A long frame is its first sample plus 64 codes at two per byte, which is 32 bytes; a short one
// is 1 plus 16 codes, which is 8 bytes.
constexpr int kLong = 65, kShort = 17;
constexpr int kLongCodeBytes = 32, kShortCodeBytes = 8;
// Header flag bits. Bits 0 to 4 hold the step index plus 1, so a 0 there marks no frame.
constexpr uint8_t kZeroIsPlus = 0x20, kLongFlag = 0x40, kEventFlag = 0x80;

// Maps an inside value to the outside 12-bit word, held within 12 bits.
uint16_t ToOutside(int v) { return static_cast<uint16_t>(Saturate12(sample12::FromDomain(v))); }

}  // namespace

C_MD4SEncDec::C_MD4SEncDec(int resolution, C_BAM_Converter* eventSource)
    : C_MDPCMEncDec(0, resolution), m_events(eventSource) {}

// Only stored here; the record itself is built at the next EncodeFrom.
void C_MD4SEncDec::SetEvent(uint16_t value, bool on, size_t recordNumber) {
    m_eventValue = value;
    m_eventOn = on;
    m_eventRecord = recordNumber;
}

// Three bytes per sample, the same room EncodeFrom demands, so 1000 samples need 3000 bytes.
uint32_t C_MD4SEncDec::GetEncodedSizeBound(int, int, uint32_t sampleCount, int, int) { return 3 * sampleCount; }

uint32_t C_MD4SEncDec::Encode(int longLength, int shortLength, uint32_t n, const uint16_t* samples, uint8_t* out,
                              uint32_t capacity, int, int, I_ProgressCallback* progress) {
    m_longWritten = m_shortWritten = 0;
    // Null samples for a non-empty run write nothing.
    if (n && !samples) return 0;
    // The reader gives a view into the held array, cut at the end of the run; its scratch argument
    // goes unused.
    const SampleReader held = [samples, n](uint32_t first, uint32_t count, uint16_t*) {
        return std::span<const uint16_t>(samples + first, std::min(count, n - first));
    };
    return EncodeFrom(longLength, shortLength, n, held, out, capacity, progress);
}

namespace {

const S_QuarterTapLayout kLayout = {
    QuarterTapKernel::E_Chip::Md4s, kShort, kLong, true, false, kMd4sThresholds, kMd4sSteps, Md4sChooseFrameLength};

// Where the frames go: each at its place in `out` (the first one carrying the event record), as
// far as `capacity` reaches; the stream's size is counted on past it.
struct S_Md4sSink {
    uint8_t* out = nullptr;
    uint64_t capacity = 0;
    bool withEvents = false;
    const std::vector<uint8_t>* record = nullptr;
    C_ProgressCallbackAgent* agent = nullptr;
    uint64_t size = 0;
    uint32_t longFrames = 0, shortFrames = 0;

    // The first frame also carries the event record. A long first frame with a 4-byte record takes
    // 3 + 4 + 32 = 39 bytes, and a later short one 3 + 8 = 11.
    uint32_t FrameBytes(int length) const {
        const bool first = longFrames + shortFrames == 0;
        return 3 + (first && withEvents ? static_cast<uint32_t>(record->size()) : 0) +
               (length > kShort ? kLongCodeBytes : kShortCodeBytes);
    }
    void Skip(int length) {
        // The frame counters rise only after the size is added, so FrameBytes above still sees the
        // first frame as first.
        size += FrameBytes(length);
        (length > kShort ? longFrames : shortFrames)++;
    }
    bool Put(const C_QuarterTapStream::S_Frame& f, bool keep) {
        // A frame is written only when it is kept and lies wholly inside capacity, but its size is
        // counted anyway, so the final size shows any overflow. Put always answers true, as this
        // sink makes no check that could fail.
        if (keep && size + FrameBytes(f.length) <= capacity) Write(f, out + size);
        Skip(f.length);
        if (agent) agent->Step(static_cast<uint64_t>(f.length));
        return true;
    }
    // The sink carries no state from one stretch to the next and needs no room reserved.
    int32_t StateMark() const { return 0; }
    void Reserve(const S_Md4sSink&) const {}

    void Write(const C_QuarterTapStream::S_Frame& f, uint8_t* at) const {
        const bool isLong = f.length > kShort;
        // Header example: step index 4 in a long first frame with events and zero-is-plus gives 5
        // | 0x20 | 0x40 | 0x80 = 0xE5. Taps -3 and 2 give the tap byte 5 | 10 << 4 = 0xA5.
        const bool events = longFrames + shortFrames == 0 && withEvents;
        *at++ = static_cast<uint8_t>(((f.stepIndex + 1) & 31) | (f.zeroCodeSign ? kZeroIsPlus : 0) |
                                     (isLong ? kLongFlag : 0) | (events ? kEventFlag : 0));
        *at++ = static_cast<uint8_t>((f.tap1 + 8) | ((f.tap2 + 8) << 4));
        *at++ = static_cast<uint8_t>(f.codes[0]);
        // The record sits between the first sample and the codes, where SkipEventRecords expects
        // it.
        if (events) at = std::copy(record->begin(), record->end(), at);
        // Code i (from 1) in the low nibble of byte (i - 1) / 2 when i is odd, else the high one;
        // the nibbles past the frame's codes stay 0.
        auto nibble = [&](int i) { return i < f.length ? static_cast<uint8_t>((f.codes[i] + 8) & 15) : uint8_t{0}; };
        // Code + 8 masked to four bits makes both -8 and +8 the nibble 0, which the zero-is-plus
        // header bit tells apart.
        const int codeBytes = isLong ? kLongCodeBytes : kShortCodeBytes;
        // Byte j holds codes 2j + 1 and 2j + 2. A long frame's 32 bytes therefore hold codes 1 to
        // 64, and a short frame's 8 bytes hold codes 1 to 16.
        for (int j = 0; j < codeBytes; ++j) *at++ = static_cast<uint8_t>(nibble(2 * j + 1) | nibble(2 * j + 2) << 4);
    }
};

}  // namespace

uint32_t C_MD4SEncDec::EncodeFrom(int longLength, int shortLength, uint32_t n, const SampleReader& read, uint8_t* out,
                                  uint32_t capacity, I_ProgressCallback* progress) {
    // Cleared first so that a refused call reports no frames.
    m_longWritten = m_shortWritten = 0;
    // The frame layout holds 65 or 17 samples and nothing else (the length chooser answers these).
    if (longLength != kLong || shortLength != kShort) return 0;
    // Room is demanded up front at three bytes per sample, the size bound, before anything is
    // coded.
    if (!out || capacity < uint64_t{3} * n) return 0;
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(n);

    // The event record the first frame carries, when there is one.
    std::vector<uint8_t> record;
    // The record is built only when the event is on and a source is set.
    if (m_eventOn && m_events) m_events->WriteRecordToBuffer(m_eventValue, record, m_eventRecord);
    // There is no agent here: stretches run side by side, so their progress is reported once,
    // after coding.
    S_Md4sSink sink{out, capacity, m_eventOn, &record};
    // A long sound is coded in stretches side by side (QuarterTapStream.h), else in one run.
    const unsigned stretches = StretchCount(n, kQuarterTapLeastStretch, kQuarterTapMostStretches);
    // When the stretches cannot be coded, the one-run path below starts over.
    const bool inStretches = stretches > 1 && CodeQuarterTapStretches(kLayout, read, n, stretches, sink);
    if (!inStretches) {
        // The sink is made fresh, now with the agent, since a failed stretch attempt may have
        // moved it.
        sink = S_Md4sSink{out, capacity, m_eventOn, &record, &agent};
        T_QuarterTapPart<S_Md4sSink> run(kLayout, read, n, 0, 0, sink);
        run.CodeTo(n);
        // The run worked on its own copy of the sink; its final state supplies the size and the
        // frame counts.
        sink = run.SinkState();
    }
    m_longWritten = sink.longFrames;
    m_shortWritten = sink.shortFrames;

    // The samples no frame covers go as a raw block.
    uint64_t size = sink.size;
    // Like the sink, put counts past capacity so that an overflow shows in size.
    auto put = [&](uint8_t b) {
        if (size < capacity) out[size] = b;
        ++size;
    };
    const uint32_t covered =
        m_longWritten * static_cast<uint32_t>(kLong) + m_shortWritten * static_cast<uint32_t>(kShort);
    // Example: n = 1000 with 15 long frames covers 975. The block is then byte 32, sample 975
    // companded, the count byte 24, then samples 976 to 999.
    if (covered < n) {
        C_QuarterTapSamples samples(read, n);
        put(kRawBlock);
        put(Compand8(QuarterTapInside(samples.At(covered))));
        put(static_cast<uint8_t>(n - covered - 1));
        for (uint32_t i = covered + 1; i < n; ++i) put(Compand8(QuarterTapInside(samples.At(i))));
    }
    // Only the covered samples are stepped here; the raw tail is never reported as progress.
    if (inStretches) agent.Step(covered);
    agent.Finish(0);
    // Any overflow, in the frames or in the raw block, discards the whole result.
    if (size > capacity) return 0;
    return static_cast<uint32_t>(size);
}

bool C_MD4SEncDec::SkipEventRecords(const uint8_t* data, uint32_t length, uint32_t& pos) {
    // Reads one little-endian value. A pin-image value is followed by a length byte and that many
    // bytes, so a length of 3 moves pos on by 2 + 1 + 3 = 6 bytes.
    if (pos + 2 > length) return false;
    const uint16_t value = le::Get16(data + pos);
    pos += 2;
    if ((value >> 8) == C_BAM_Converter::kCodePinImage) {
        if (pos + 1 > length) return false;
        pos += 1u + data[pos];
    }
    return pos <= length;
}

uint32_t C_MD4SEncDec::Decode(int longLength, int shortLength, const uint8_t* data, uint32_t length, uint16_t* out,
                              uint32_t capacity, int, I_ProgressCallback* progress) {
    // Decode gives up the consumed count.
    return DecodeFrom(longLength, shortLength, data, length, out, capacity, nullptr, progress);
}

uint32_t C_MD4SEncDec::DecodeFrom(int longLength, int shortLength, const uint8_t* data, uint32_t length, uint16_t* out,
                                  uint32_t capacity, uint32_t* consumed, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(length);
    uint32_t written = 0, at = 0;
    int previousHigh = 0;
    auto put = [&](int v) {
        if (written < capacity) out[written++] = ToOutside(v);
    };
    while (at < length && written < capacity) {
        const uint8_t head = data[at];
        // A raw block is byte 32, the first sample, count - 1, then the rest. For example, data
        // 32, a, 2, b, c gives count 3 and the samples a, b, c, and moves at on by 5.
        if (head == kRawBlock) {
            if (at + 3 > length) break;
            const uint32_t count = data[at + 2] + 1u;
            if (at + 2 + count > length) break;
            put(Expand8(data[at + 1]));
            for (uint32_t i = 1; i < count; ++i) put(Expand8(data[at + 2 + i]));
            at += 2 + count;
            continue;
        }
        const int stepIndex = (head & 31) - 1;
        // A step field of 0 or one past the table, or fewer than three header bytes left, ends
        // decoding at this frame's start.
        if (stepIndex < 0 || stepIndex >= kMd4sTableSize || at + 3 > length) break;
        const bool isLong = head & kLongFlag;
        const int samples = isLong ? longLength : shortLength;
        const int codeBytes = isLong ? kLongCodeBytes : kShortCodeBytes;
        // Each tap decodes to -8 ... 7 quarters.
        const int tapA = (data[at + 1] & 15) - 8, tapB = (data[at + 1] >> 4) - 8;
        const int first = Expand8(data[at + 2]);
        uint32_t pos = at + 3;
        // The event records are only passed over; decoding needs none of their content.
        if ((head & kEventFlag) && !SkipEventRecords(data, length, pos)) break;
        if (pos + static_cast<uint32_t>(codeBytes) > length) break;
        const int step = kMd4sSteps[stepIndex];
        int s1 = first >> 8;
        // previousHigh starts at 0, so a short first frame predicts from 0.
        int s2 = isLong ? s1 : previousHigh;
        int v = first;
        put(v);
        // The code bytes also bound the loop, so a longLength above 65 still yields at most 65
        // samples per long frame.
        for (int i = 1; i < samples && (i - 1) / 2 < codeBytes; ++i) {
            const uint8_t b = data[pos + static_cast<uint32_t>((i - 1) / 2)];
            const int nibble = (i - 1) % 2 ? b >> 4 : b & 15;
            // Nibbles 1 to 15 give -7 ... 7; nibble 0 gives +8 or -8, chosen by header bit 5.
            const int code = nibble == 0 ? ((head & kZeroIsPlus) ? 8 : -8) : nibble - 8;
            // Example: taps 2 and -1, s1 3, s2 1, code -2 and step 100 give 64 x (6 - 1) - 200 =
            // 120, and s1 then becomes 120 >> 8 = 0. The sum is held to 16 signed bits.
            v = std::clamp(64 * (tapA * s1 + tapB * s2) + code * step, -32768, 32767);
            put(v);
            s2 = s1;
            s1 = v >> 8;
        }
        previousHigh = v >> 8;
        // A frame always moves on by all its code bytes, even when the output filled midway
        // through it.
        at = pos + static_cast<uint32_t>(codeBytes);
        agent.Step(at);
    }
    // consumed is the offset just past the last whole frame or block that was read.
    if (consumed) *consumed = at;
    agent.Finish(0);
    return written;
}

uint32_t C_MD4SEncDec::CountSamples(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength) {
    // Each frame or block yields fewer than two samples per byte (65 from 35, 17 from 11, c from c
    // + 2), so twice the data length plus 65 is room for every sample.
    std::vector<uint16_t> scratch(static_cast<size_t>(dataLength) * 2 + 65);
    return Decode(longLength, shortLength, data, dataLength, scratch.data(), static_cast<uint32_t>(scratch.size()), 0,
                  nullptr);
}
