/*
 * Rewrites codec frame files into chip streams, placing event mark words or mark blocks beside the
 * frames. ConvertFile opens the output, OpenAndConvert opens the input, and the virtual
 * ConvertStream runs the frame loop. The CLP loop reads fixed-size records one ahead, so it knows
 * which frame is last and can widen that frame's event window. WriteFrame then repacks each
 * record's four head words into the chip's four header words, copies the stage bytes and appends
 * the mark words. The MCLP override reads frames of varying length and walks the events with a
 * single cursor that only moves forward.
 */
#include "audio/formats/VcdFrameConverters.h"

#include <algorithm>

#include "audio/codecs/clp/ClpCodec.h"
#include "common/LeBytes.h"
#include "platform/RegularFile.h"

namespace {

constexpr int kMaxClpMarks = 7;
constexpr int kMaxMclpMarks = 15;
constexpr uint32_t kWindowBefore = 32;  // a frame takes events from 32 samples before its start
constexpr uint32_t kWindowAfter = 159;  // ... to 159 after it (the next frame's window begins at 160)

bool Put(std::FILE* out, const void* data, size_t size) { return std::fwrite(data, 1, size, out) == size; }

bool PutWord(std::FILE* out, uint16_t word) {
    const uint8_t b[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    return Put(out, b, 2);
}

// Reads exactly size bytes: 1 when read, 0 at the end of the file before any byte, -1 otherwise.
int Get(std::FILE* in, uint8_t* data, size_t size) {
    const size_t got = std::fread(data, 1, size, in);
    if (got == size) return 1;
    // A record cut short at the end of the file counts as an error (-1), not as an end.
    return got == 0 && std::feof(in) ? 0 : -1;
}

}  // namespace

uint16_t C_VcdToClpFrame::MarkWord(const S_McmdEntry& event, uint32_t start) {
    // Example with start 160: position 150 gives offset 22 and slot 0, position 250 gives 122 and
    // slot 1, and position 300 gives 172, clamped to slot 2. An event more than 32 samples before
    // the start gets offset 0.
    const uint32_t offset = event.position + kWindowBefore >= start ? event.position + kWindowBefore - start : 0;
    const uint32_t slot = std::min<uint32_t>(offset / 64, 2);
    return static_cast<uint16_t>(event.first | ((event.second & 0x3F) << 8) | (slot << 14));
}

uint8_t MarkPositionByte(uint32_t position, uint32_t start, uint32_t end) {
    // The divisor grows by 1 per 256 samples of span. A span of 159 divides by 1; a span of 511
    // divides by 2, so start + 300 becomes 150. Position must not be below start.
    return static_cast<uint8_t>((position - start) / (((end - start) >> 8) + 1));
}

std::vector<uint8_t> MarkBlock(uint8_t head, const S_McmdEntry* events, int count, uint32_t start, uint32_t end,
                               bool padEven) {
    std::vector<uint8_t> block{head};
    for (int k = 0; k < count; ++k)
        block.insert(block.end(),
                     {MarkPositionByte(events[k].position, start, end), events[k].first, events[k].second});
    if (padEven && block.size() % 2) block.push_back(0);
    return block;
}

int C_VcdToClpFrame::ConvertFile(const char* framePath, const char* outPath, int mode, uint32_t start,
                                 const S_McmdEntry* events, int eventCount) {
    std::FILE* out = std::fopen(outPath, "wb");
    if (!out) return 0;
    int result = OpenAndConvert(framePath, out, mode, start, events, eventCount);
    // Buffered bytes can still fail to reach the file at close, and that turns a success into 0.
    if (std::fclose(out) != 0) result = 0;
    return result;
}

int C_VcdToClpFrame::OpenAndConvert(const char* framePath, std::FILE* out, int mode, uint32_t start,
                                    const S_McmdEntry* events, int eventCount) {
    platform::FilePtr in(std::fopen(framePath, "rb"));
    if (!in) return 0;
    return ConvertStream(in.get(), out, mode, start, events, eventCount);
}

int C_VcdToClpFrame::ConvertStream(std::FILE* frames, std::FILE* out, int mode, uint32_t start,
                                   const S_McmdEntry* events, int eventCount) {
    // Any mode outside 1-3 is treated as 3.
    if (mode < 1 || mode > 3) mode = 3;
    const size_t size = ClpFrameBytes(mode);
    std::vector<uint8_t> current(size), next(size);
    int got = Get(frames, current.data(), size);
    // An empty frame file writes nothing and succeeds. A partial first record fails.
    if (got <= 0) return got == 0 ? 1 : 0;
    for (;;) {
        got = Get(frames, next.data(), size);
        if (got < 0) return 0;
        // The read-ahead tells whether the current record is the last one before it is written.
        if (!WriteFrame(out, current.data(), mode, start, got == 0, events, eventCount)) return 0;
        if (got == 0) return 1;
        current.swap(next);
        start += kClpFrameSamples;
    }
}

int C_VcdToClpFrame::WriteFrame(std::FILE* out, const uint8_t* record, int mode, uint32_t start, bool last,
                                const S_McmdEntry* events, int eventCount) {
    // When start is 32 or less, the window begins at start itself.
    const uint32_t from = start > kWindowBefore ? start - kWindowBefore : start;
    const uint32_t to = start + (last ? kClpFrameSamples - 1 : kWindowAfter);
    int first = -1, count = 0;
    for (int i = 0; i < eventCount; ++i) {
        if (events[i].position < from || events[i].position > to) continue;
        if (first < 0) first = i;
        ++count;
    }
    // Only the first matching index and the count are kept: the marks written are the count
    // entries that follow `first` in the array, at most 7, with any beyond that dropped.
    count = std::min(count, kMaxClpMarks);

    const uint16_t w0 = le::Get16(record), w1 = le::Get16(record + 2), w2 = le::Get16(record + 4),
                   w3 = le::Get16(record + 6);
    // The count needs 3 bits (at most 7) in bits 10-12, and mode 1-3 takes bits 13-14.
    const uint16_t h[4] = {
        static_cast<uint16_t>(((w2 >> 8) & 0x1F) | (((w0 >> 10) & 0x1F) << 5) | (count << 10) | (mode << 13)),
        w1,
        static_cast<uint16_t>((w2 & 0xFF) | (((w0 >> 1) & 0xFF) << 8)),
        static_cast<uint16_t>(((w0 >> 9) & 1) | ((w3 & 0x7FFF) << 1)),
    };
    for (uint16_t word : h)
        if (!PutWord(out, word)) return 0;
    // The mode x 6 stage bytes after the 8-byte head are copied unchanged.
    if (!Put(out, record + 8, 6 * static_cast<size_t>(mode))) return 0;
    for (int k = 0; k < count; ++k)
        if (!PutWord(out, MarkWord(events[first + k], start))) return 0;
    return 1;
}

int C_VcdToMclpFrame::ConvertStream(std::FILE* frames, std::FILE* out, int, uint32_t start, const S_McmdEntry* events,
                                    int eventCount) {
    uint8_t head[4];
    if (Get(frames, head, 4) != 1) return 0;
    const uint16_t frameSize = le::Get16(head), samples = le::Get16(head + 2);
    // Each frame's 2 length bytes are part of frameSize, so a smaller value or a zero sample count
    // is rejected.
    if (frameSize < 2 || samples == 0) return 0;
    // Two spare bytes leave room for the longer frames whose low nibble is 5.
    std::vector<uint8_t> frame(size_t{frameSize} + 2);
    int e = 0;
    for (uint32_t a = start;; a += samples) {
        // The frame's first two bytes say its length; a file that ends here ends whole.
        const int got = Get(frames, frame.data(), 2);
        if (got <= 0) return got == 0 ? 1 : 0;
        const size_t length = frameSize + ((frame[0] & 0x0F) == 5 ? 2 : 0);
        if (Get(frames, frame.data() + 2, length - 2) != 1) return 0;

        const uint32_t end = a + samples - 1;
        while (e < eventCount && events[e].position < a) ++e;
        int n = 0;
        while (e + n < eventCount && events[e + n].position <= end) ++n;
        if (n > 0) {
            const int kept = std::min(n, kMaxMclpMarks);
            const std::vector<uint8_t> block =
                MarkBlock(static_cast<uint8_t>(kept * 16 + 3), events + e, kept, a, end, true);
            if (!Put(out, block.data(), block.size())) return 0;
            // The cursor moves past all n events, so any beyond the 15 kept are dropped.
            e += n;
        }
        if (!Put(out, frame.data(), length)) return 0;
    }
}
