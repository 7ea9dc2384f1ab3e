/*
 * Encodes 12-bit samples as MD4S frames and decodes them back. Encode wraps a sample pointer in a
 * reader for EncodeFrom. EncodeFrom converts the samples window by window into the ×16 domain,
 * passes 65- and 17-sample chunks to the MD4S kernel, and writes each frame the kernel returns.
 * Samples no frame covers go into a final raw block of companded bytes. An optional event record
 * rides on the first frame. Decode walks frames and raw blocks, carrying the last high byte from
 * frame to frame, and CountSamples decodes into scratch to count.
 */
#include "audio/MD4SEncDec.h"

#include <algorithm>
#include <span>
#include <vector>

#include "audio/BamConverter.h"
#include "audio/Companding.h"
#include "audio/SpeechKernels.h"
#include "common/LeBytes.h"
#include "common/ProgressCallback.h"

namespace {

constexpr int kLong = 65, kShort = 17;
constexpr int kLongCodeBytes = 32, kShortCodeBytes = 8;
// Head byte: the low five bits are step index + 1, then the flags for zero-code sign, long frame
// and event record.
constexpr uint8_t kZeroIsPlus = 0x20, kLongFlag = 0x40, kEventFlag = 0x80;
constexpr int kDomain = 16;  // samples inside: (sample - 2048) x 16

// Values above 4095 are clamped, 2048 becomes 0, and the result is ×16. Example: 0 gives -32768
// and 4095 gives 32752.
int ToInside(uint16_t sample) { return (std::min<int>(sample, 4095) - 2048) * kDomain; }
// Division truncates toward zero, so -17 gives -1 and then 2047; the result is clamped to 0 ...
// 4095.
uint16_t ToOutside(int v) { return static_cast<uint16_t>(std::clamp(v / kDomain + 2048, 0, 4095)); }

}  // namespace

C_MD4SEncDec::C_MD4SEncDec(int resolution, C_BAM_Converter* eventSource)
    : C_MDPCMEncDec(0, resolution), m_events(eventSource) {}

void C_MD4SEncDec::SetEvent(uint16_t value, bool on, size_t recordNumber) {
    m_eventValue = value;
    m_eventOn = on;
    m_eventRecord = recordNumber;
}

uint32_t C_MD4SEncDec::GetEncodedSizeBound(int, int, uint32_t sampleCount, int, int) { return 3 * sampleCount; }

uint32_t C_MD4SEncDec::Encode(int longLength, int shortLength, uint32_t n, const uint16_t* samples, uint8_t* out,
                              uint32_t capacity, int, int, I_ProgressCallback* progress) {
    m_longWritten = m_shortWritten = 0;
    // A null buffer is refused only when there are samples to read.
    if (n && !samples) return 0;
    // Hands back spans straight into `samples` and never uses the scratch pointer; each count is
    // trimmed so it never runs past n.
    const SampleReader held = [samples, n](uint32_t first, uint32_t count, uint16_t*) {
        return std::span<const uint16_t>(samples + first, std::min(count, n - first));
    };
    return EncodeFrom(longLength, shortLength, n, held, out, capacity, progress);
}

uint32_t C_MD4SEncDec::EncodeFrom(int longLength, int shortLength, uint32_t n, const SampleReader& read, uint8_t* out,
                                  uint32_t capacity, I_ProgressCallback* progress) {
    m_longWritten = m_shortWritten = 0;
    // The frame layout holds 65 or 17 samples and nothing else (the length chooser answers these).
    if (longLength != kLong || shortLength != kShort) return 0;
    // The product is taken in 64 bits so 3 × n cannot wrap.
    if (!out || capacity < uint64_t{3} * n) return 0;
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(n);
    // The samples a window at a time, as the reader gives them (where they lie, or read into
    // `room`); the windows move forwards only.
    constexpr uint32_t kWindow = 1u << 16;
    std::vector<uint16_t> room;
    std::span<const uint16_t> window;
    uint32_t windowFirst = 0;
    // Reloads up to 65536 samples starting at `at` whenever `at` falls outside the current window.
    auto sampleAt = [&](uint32_t at) {
        if (at < windowFirst || at - windowFirst >= window.size()) {
            room.resize(std::min(kWindow, n - at));
            window = read(at, static_cast<uint32_t>(room.size()), room.data());
            windowFirst = at;
        }
        return window[at - windowFirst];
    };
    // The coder's own values of the samples from `at`, a frame's reach at a time (the kernel
    // copies each chunk it takes).
    std::vector<int32_t> inside(kLong);
    // One buffer reused for every chunk, so each call overwrites the last chunk's values.
    auto insideAt = [&](uint32_t at) {
        const uint32_t k = std::min<uint32_t>(n - at, kLong);
        for (uint32_t i = 0; i < k; ++i) inside[i] = ToInside(sampleAt(at + i));
        return inside.data();
    };

    // The frames go straight into `out`; a stream that outgrows it is counted on and refused.
    uint64_t size = 0;
    // Writes only within capacity but always counts, so an overflow shows in `size` and is refused
    // at the end.
    auto put = [&](uint8_t b) {
        if (size < capacity) out[size] = b;
        ++size;
    };
    bool firstFrame = true;
    int16_t codes[kWnmdpcmMaxChunk];
    std::vector<uint8_t> record;
    // Lays out a head byte, a byte with each tap + 8 in one nibble (tapA low), the companded first
    // sample, the event record when present, then the code nibbles. Example: step index 4 writes 5
    // in the head's low bits.
    auto writeFrame = [&](int step, int length, int tapA, int tapB, int zeroSign) {
        const bool isLong = length > kShort;
        // Only the first frame written can carry the record, and only while the event is on.
        const bool withEvents = firstFrame && m_eventOn;
        put(static_cast<uint8_t>(((step + 1) & 31) | (zeroSign ? kZeroIsPlus : 0) | (isLong ? kLongFlag : 0) |
                                 (withEvents ? kEventFlag : 0)));
        put(static_cast<uint8_t>((tapA + 8) | ((tapB + 8) << 4)));
        put(static_cast<uint8_t>(codes[0]));
        if (withEvents && m_events) {
            record.clear();
            m_events->WriteRecordToBuffer(m_eventValue, record, m_eventRecord);
            for (uint8_t b : record) put(b);
        }
        // Code i (from 1) in the low nibble of byte (i - 1) / 2 when i is odd, else the high one;
        // the nibbles past the frame's codes stay 0.
        auto nibble = [&](int i) { return i < length ? static_cast<uint8_t>((codes[i] + 8) & 15) : uint8_t{0}; };
        const int codeBytes = isLong ? kLongCodeBytes : kShortCodeBytes;
        // Byte j holds code 2j + 1 low and code 2j + 2 high; byte 0 holds codes 1 and 2.
        for (int j = 0; j < codeBytes; ++j) put(static_cast<uint8_t>(nibble(2 * j + 1) | nibble(2 * j + 2) << 4));
        (isLong ? m_longWritten : m_shortWritten)++;
        firstFrame = false;
        agent.Step(static_cast<uint64_t>(length));
    };
    // A call may produce a frame for an older chunk even when it does not accept this one, so
    // every frame is written as it appears.
    auto call = [&](int length, const int32_t* chunk) {
        int step = 0, got = 0, tapA = 0, tapB = 0, zeroSign = 0;
        const int flags = Md4sAnalyseFrame(&step, &got, codes, length, chunk, kMd4sThresholds, kMd4sSteps, &tapA,
                                           &tapB, &zeroSign);
        if (flags & kKernelFrame) writeFrame(step, got, tapA, tapB, zeroSign);
        return flags;
    };

    Md4sInit();
    uint32_t handed = 0;
    // Streams shorter than one long frame get no frames and go out entirely as the raw block.
    if (n >= static_cast<uint32_t>(longLength)) {
        // Runs while at least 17 samples remain. The first chunk is always long, later ones are
        // chosen when 65 or more remain, and otherwise they are short.
        for (bool first = true; n - handed >= static_cast<uint32_t>(shortLength); first = false) {
            const uint32_t left = n - handed;
            const int32_t* chunk = insideAt(handed);
            int length = shortLength;
            if (first)
                length = longLength;
            else if (left >= static_cast<uint32_t>(longLength))
                length = Md4sChooseFrameLength(chunk, static_cast<int>(std::min<uint32_t>(left, kLong)));
            // A full buffer codes its oldest chunk first; the chunk goes in on a later call.
            while (!(call(length, chunk) & kKernelAccepted)) {
            }
            handed += static_cast<uint32_t>(length);
        }
        // Drain the kernel, however many frames it still holds.
        while (call(0, nullptr) & kKernelFrame) {
        }
    }
    // Example: n = 100 gives one long frame (65) and two short ones (82, 99), so covered = 99 and
    // one sample goes raw.
    const uint32_t covered = m_longWritten * static_cast<uint32_t>(longLength) + m_shortWritten * static_cast<uint32_t>(shortLength);
    if (covered < n) {
        put(kRawBlock);
        put(Compand8(ToInside(sampleAt(covered))));
        // The count byte holds samples - 1, so one raw sample writes 0.
        put(static_cast<uint8_t>(n - covered - 1));
        for (uint32_t i = covered + 1; i < n; ++i) put(Compand8(ToInside(sampleAt(i))));
    }
    agent.Finish(0);
    if (size > capacity) return 0;
    return static_cast<uint32_t>(size);
}

uint32_t C_MD4SEncDec::Decode(int longLength, int shortLength, const uint8_t* data, uint32_t length, uint16_t* out,
                              uint32_t capacity, int, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(length);
    uint32_t written = 0, at = 0;
    int previousHigh = 0;
    auto put = [&](int v) {
        if (written < capacity) out[written++] = ToOutside(v);
    };
    while (at < length && written < capacity) {
        const uint8_t head = data[at];
        if (head == kRawBlock) {
            // A raw block is head, first byte, count byte, then count - 1 more bytes; a truncated
            // block ends decoding.
            if (at + 3 > length) break;
            const uint32_t count = data[at + 2] + 1u;
            if (at + 2 + count > length) break;
            put(Expand8(data[at + 1]));
            for (uint32_t i = 1; i < count; ++i) put(Expand8(data[at + 2 + i]));
            at += 2 + count;
            continue;
        }
        // A zero in the low five bits gives -1 and stops decoding, as does an index past the
        // table.
        const int stepIndex = (head & 31) - 1;
        if (stepIndex < 0 || stepIndex >= kMd4sTableSize || at + 3 > length) break;
        const bool isLong = head & kLongFlag;
        const int samples = isLong ? longLength : shortLength;
        const int codeBytes = isLong ? kLongCodeBytes : kShortCodeBytes;
        const int tapA = (data[at + 1] & 15) - 8, tapB = (data[at + 1] >> 4) - 8;
        const int first = Expand8(data[at + 2]);
        uint32_t pos = at + 3;
        // Skips the record: a little-endian 16-bit value and, for a pin image, a length byte plus
        // that many bytes.
        if (head & kEventFlag) {
            // The records as C_BAM_Converter writes them: the value, and for a pin image its data.
            if (pos + 2 > length) break;
            const uint16_t value = le::Get16(data + pos);
            pos += 2;
            if ((value >> 8) == C_BAM_Converter::kCodePinImage) {
                if (pos + 1 > length) break;
                pos += 1u + data[pos];
            }
        }
        if (pos + static_cast<uint32_t>(codeBytes) > length) break;
        const int step = kMd4sSteps[stepIndex];
        int s1 = first >> 8;
        int s2 = isLong ? s1 : previousHigh;
        int v = first;
        put(v);
        // Bounded both by the frame's sample count and by the code bytes present.
        for (int i = 1; i < samples && (i - 1) / 2 < codeBytes; ++i) {
            const uint8_t b = data[pos + static_cast<uint32_t>((i - 1) / 2)];
            const int nibble = (i - 1) % 2 ? b >> 4 : b & 15;
            // Nibble 0 means +8 or -8 according to the head flag; any other nibble means nibble -
            // 8, from -7 to 7.
            const int code = nibble == 0 ? ((head & kZeroIsPlus) ? 8 : -8) : nibble - 8;
            v = std::clamp(64 * (tapA * s1 + tapB * s2) + code * step, -32768, 32767);
            put(v);
            s2 = s1;
            s1 = v >> 8;
        }
        // Carried forward as s2 for the next short frame.
        previousHigh = v >> 8;
        at = pos + static_cast<uint32_t>(codeBytes);
        agent.Step(at);
    }
    agent.Finish(0);
    return written;
}

uint32_t C_MD4SEncDec::CountSamples(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength) {
    // Decode stops at capacity, so the count returned never exceeds the scratch size.
    std::vector<uint16_t> scratch(static_cast<size_t>(dataLength) * 2 + 65);
    return Decode(longLength, shortLength, data, dataLength, scratch.data(), static_cast<uint32_t>(scratch.size()), 0,
                  nullptr);
}
