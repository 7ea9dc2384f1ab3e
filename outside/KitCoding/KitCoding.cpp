#include "KitCoding.h"

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/codecs/clp/ClpCodec.h"
#include "audio/codecs/clp/ClpDecoder.h"
#include "audio/codecs/clp/ClpEncoder.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavSlices.h"
#include "common/LeBytes.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

namespace kitcoding {
namespace {

constexpr uint8_t kClpKitFrameMark = 0x01;
constexpr uint16_t kWlpcPrefix = 8;
constexpr uint8_t kWlpcQuiet = 0x08;
constexpr int kQuietLevel = 0;  // only digital silence: the decoder state stays close to the coder's

// Codes the samples padded with zeros to whole CLP frames, one frame at a time: `put` receives
// each frame's index and bytes. Only the last, partial frame is copied to be padded.
template <class Put>
bool ClpFrames(const int16_t* samples, int32_t count, int clpMode, Put put) {
    if (!samples || count < 0 || ClpFrameBytes(clpMode) == 0) return false;
    auto encoder = std::make_unique<C_ClpEncoder>(clpMode);
    uint8_t frame[8 + 6 * 3];
    int16_t last[kClpFrameSamples];
    for (int32_t at = 0, f = 0; at < count; at += kClpFrameSamples, ++f) {
        const int16_t* x = samples + at;
        if (count - at < kClpFrameSamples) {
            std::fill(std::copy(x, samples + count, last), last + kClpFrameSamples, int16_t{0});
            x = last;
        }
        encoder->EncodeFrame(x, frame);
        put(static_cast<size_t>(f), frame);
    }
    return true;
}

int WlpcMode(int32_t option) {
    const int byte = option & 0xFF;
    return byte >= 1 && byte <= 3 ? byte : 3;
}

// Samples a slice of the run WAVs holds: whole frames of either block coder.
constexpr uint32_t kSliceSamples = 64 * 1024;

// Opens a 16-bit mono WAV to be read a slice at a time; false when it cannot or is in another
// format.
bool OpenWav(const char* path, C_WavSliceReader& wav) {
    return path && wav.Open(path) && wav.Bits() == 16 && wav.Channels() == 1 && wav.Rate() > 0;
}

using platform::FilePtr;

// A frame file opened for reading with its size; null when it cannot be.
FilePtr OpenFrames(const char* path, uint64_t& size) {
    FilePtr in(path ? platform::OpenRegularFile(path) : nullptr);
    if (!in || fseeko(in.get(), 0, SEEK_END) != 0) return nullptr;
    const off_t end = ftello(in.get());
    if (end < 0 || fseeko(in.get(), 0, SEEK_SET) != 0) return nullptr;
    size = static_cast<uint64_t>(end);
    return in;
}

// A frame file written through a SafeReplace as it is coded, the small pieces gathered into
// blocks first.
class FrameFileOut {
public:
    explicit FrameFileOut(const char* path) : m_out(path) { m_block.reserve(kBlock); }
    void Put(const uint8_t* bytes, size_t n) {
        m_block.insert(m_block.end(), bytes, bytes + n);
        if (m_block.size() >= kBlock) Flush();
    }
    void Put(const std::vector<uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
    bool Commit() {
        Flush();
        return m_ok && m_out.Commit();
    }

private:
    static constexpr size_t kBlock = 64 * 1024;
    void Flush() {
        m_ok = m_ok && m_out.Write(m_block);
        m_block.clear();
    }

    platform::SafeReplace m_out;
    std::vector<uint8_t> m_block;
    bool m_ok = true;
};

// Bits per sample nearest to what the rate gives a frame of n samples after its two header bytes.
int BlockBits(int32_t bitRate, uint32_t rate, uint32_t n) {
    if (bitRate <= 0 || rate == 0 || n == 0) return 1;
    const double budget = static_cast<double>(bitRate) * n / rate - 16;
    return std::clamp(static_cast<int>(std::lround(budget / n)), 1, 16);
}

// The block coder is first-order DPCM: each sample is predicted as 7/8 of the previous decoded
// one, and the difference is quantised to a b-bit mid-rise code q: difference (2q + 1) << (shift - 1).
int Predict(int previous) { return previous * 7 / 8; }

int Reconstruct(int previous, int q, int shift) {
    return std::clamp(Predict(previous) + (2 * q + 1) * (1 << (shift - 1)), -32768, 32767);
}

// Codes n samples with one step size; the squared error, the codes and the last decoded sample.
double CodeWithShift(const int16_t* x, uint32_t n, int bits, int shift, int& previous, std::vector<uint32_t>& codes) {
    const int low = -(1 << (bits - 1)), high = (1 << (bits - 1)) - 1;
    double error = 0;
    codes.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double d = x[i] - Predict(previous);
        const int q = std::clamp(static_cast<int>(std::floor(d / (1 << shift))), low, high);
        previous = Reconstruct(previous, q, shift);
        error += (double(x[i]) - previous) * (double(x[i]) - previous);
        codes[i] = static_cast<uint32_t>(q) & ((1u << bits) - 1);
    }
    return error;
}

// A frame: the step size with the least error, then the packed codes.
void CodeBlock(const int16_t* x, uint32_t n, int bits, int& previous, std::vector<uint8_t>& out) {
    int bestShift = 1, bestPrevious = previous;
    double bestError = -1;
    std::vector<uint32_t> codes, bestCodes;
    for (int shift = 1; shift <= 16; ++shift) {
        int p = previous;
        const double error = CodeWithShift(x, n, bits, shift, p, codes);
        if (bestError < 0 || error < bestError) {
            bestError = error;
            bestShift = shift;
            bestPrevious = p;
            bestCodes = codes;
        }
    }
    previous = bestPrevious;
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(static_cast<uint8_t>(bestShift));
    std::vector<uint8_t> packed((n * bits + 15) / 16 * 2, 0);
    for (uint32_t i = 0; i < n; ++i)
        for (int b = 0; b < bits; ++b)
            if (bestCodes[i] >> b & 1) {
                const size_t bit = size_t{i} * bits + b;
                packed[bit / 8] = static_cast<uint8_t>(packed[bit / 8] | 1 << (bit % 8));
            }
    out.insert(out.end(), packed.begin(), packed.end());
}

}  // namespace

bool WriteWav(const char* path, std::vector<int16_t>& samples, uint32_t rate) {
    if (!path || samples.size() > UINT32_MAX) return false;
    C_WavSliceWriter out(path, rate, 1, static_cast<uint32_t>(samples.size()));
    return out.Write(samples.data(), samples.size()) && out.Commit();
}

int ClpKitEncode(const int16_t* samples, int32_t count, int clpMode, const char* path) {
    const size_t size = ClpFrameBytes(clpMode);
    if (!path) return 0;
    FrameFileOut out(path);
    std::vector<uint8_t> head;
    LeWriter w(head);
    w.U16(static_cast<uint16_t>(size + 1));
    w.U16(kClpFrameSamples);
    out.Put(head);
    const bool coded = ClpFrames(samples, count, clpMode, [&](size_t, const uint8_t* frame) {
        out.Put(&kClpKitFrameMark, 1);
        out.Put(frame, size);
    });
    return coded && out.Commit() ? 1 : 0;
}

int ClpKitDecode(const char* path, int clpMode, int16_t* samples, int32_t capacity) {
    const size_t size = ClpFrameBytes(clpMode);
    uint64_t fileSize = 0;
    if (!path || !samples || capacity < 0 || size == 0) return 0;
    FilePtr in = OpenFrames(path, fileSize);
    uint8_t head[4];
    if (!in || fileSize < 4 || fileSize > stream_io::kMaxFileSize || !platform::ReadExactly(in.get(), head, 4))
        return 0;
    if (le::Get16(head) != size + 1 || le::Get16(head + 2) != kClpFrameSamples) return 0;
    // Whole frames, each opening with the mark: checked before a sample is stored.
    const uint64_t frames = (fileSize - 4) / (size + 1);
    if ((fileSize - 4) % (size + 1) != 0) return 0;
    std::vector<uint8_t> frame(size + 1);
    for (uint64_t f = 0; f < frames; ++f)
        if (!platform::ReadExactly(in.get(), frame.data(), size + 1) || frame[0] != kClpKitFrameMark) return 0;
    // Decoded a frame at a time as one stream; what does not fit is dropped and answers 0.
    if (fseeko(in.get(), 4, SEEK_SET) != 0) return 0;
    auto decoder = std::make_unique<C_ClpDecoder>(clpMode);
    int16_t block[kClpFrameSamples];
    size_t stored = 0;
    bool fitted = true;
    for (uint64_t f = 0; f < frames; ++f) {
        if (!platform::ReadExactly(in.get(), frame.data(), size + 1)) return 0;
        decoder->DecodeFrame(frame.data() + 1, block);
        const size_t n = std::min<size_t>(kClpFrameSamples, static_cast<size_t>(capacity) - stored);
        std::copy(block, block + n, samples + stored);
        stored += n;
        fitted = fitted && n == kClpFrameSamples;
    }
    return fitted ? 1 : 0;
}

int WlpcEncode(const int16_t* samples, int32_t count, const char* path, int32_t option) {
    const int mode = WlpcMode(option);
    const size_t size = ClpFrameBytes(mode);
    if (!path) return 0;
    FrameFileOut out(path);
    std::vector<uint8_t> head{0};
    LeWriter w(head);
    w.U16(static_cast<uint16_t>(kWlpcPrefix + size));
    w.U16(kWlpcPrefix);
    w.U16(kClpFrameSamples);
    out.Put(head);
    const bool coded = ClpFrames(samples, count, mode, [&](size_t f, const uint8_t* frame) {
        bool quiet = true;
        for (int32_t i = 0; i < kClpFrameSamples; ++i) {
            const auto at = static_cast<int32_t>(f) * kClpFrameSamples + i;
            if (at < count && std::abs(int{samples[at]}) > kQuietLevel) quiet = false;
        }
        const uint8_t prefix[kWlpcPrefix] = {
            'W', static_cast<uint8_t>(mode), 0, 0, static_cast<uint8_t>(quiet ? kWlpcQuiet : 0), 0, 0, 0};
        out.Put(prefix, kWlpcPrefix);
        if (!quiet) out.Put(frame, size);
    });
    return coded && out.Commit() ? 1 : 0;
}

int WlpcDecode(const char* path, int16_t* samples, int32_t count) {
    uint64_t fileSize = 0;
    if (!path || !samples || count < 0) return 0;
    FilePtr in = OpenFrames(path, fileSize);
    uint8_t head[7];
    if (!in || fileSize < 7 || fileSize > stream_io::kMaxFileSize || !platform::ReadExactly(in.get(), head, 7))
        return 0;
    const uint16_t longBytes = le::Get16(head + 1), shortBytes = le::Get16(head + 3);
    if (shortBytes != kWlpcPrefix || le::Get16(head + 5) != kClpFrameSamples) return 0;
    // Checked whole first; the coded frames then decode as one stream in the last frame's mode,
    // quiet frames being silence between them.
    int mode = 0;
    uint8_t prefix[kWlpcPrefix];
    std::vector<uint8_t> frame;
    for (uint64_t at = 7; at < fileSize;) {
        if (fileSize - at < kWlpcPrefix || !platform::ReadExactly(in.get(), prefix, kWlpcPrefix) || prefix[0] != 'W')
            return 0;
        mode = prefix[1];
        const size_t size = ClpFrameBytes(mode);
        if (size == 0 || longBytes != kWlpcPrefix + size) return 0;
        at += kWlpcPrefix;
        if (prefix[4] & kWlpcQuiet) continue;
        if (fileSize - at < size || fseeko(in.get(), static_cast<off_t>(size), SEEK_CUR) != 0) return 0;
        at += size;
    }
    std::fill(samples, samples + count, int16_t{0});
    if (mode == 0) return 1;
    // Every frame's size is its own mode's, and each equals longBytes - 8: one size for all.
    const size_t size = ClpFrameBytes(mode);
    if (fseeko(in.get(), 7, SEEK_SET) != 0) return 0;
    auto decoder = std::make_unique<C_ClpDecoder>(mode);
    int16_t block[kClpFrameSamples];
    frame.resize(size);
    size_t f = 0;
    for (uint64_t at = 7; at < fileSize; ++f) {
        if (!platform::ReadExactly(in.get(), prefix, kWlpcPrefix)) return 0;
        at += kWlpcPrefix;
        if (prefix[4] & kWlpcQuiet) continue;
        if (!platform::ReadExactly(in.get(), frame.data(), size)) return 0;
        decoder->DecodeFrame(frame.data(), block);
        at += size;
        const size_t first = f * kClpFrameSamples;
        for (int32_t i = 0; i < kClpFrameSamples && first + static_cast<size_t>(i) < static_cast<size_t>(count); ++i)
            samples[first + static_cast<size_t>(i)] = block[i];
    }
    return 1;
}

int32_t BlockEncode(const S_BlockLayout& layout, const char* wavPath, const char* framePath,
                    const std::string& lengthPath, int32_t bitRate) {
    C_WavSliceReader wav;
    if (!framePath || layout.frameSamples == 0 || !OpenWav(wavPath, wav)) return -1;
    // The samples are read from the WAV a slice of whole frames at a time, coded a frame at a
    // time and written as they are coded.
    const uint32_t rate = wav.Rate();
    const size_t count = wav.Count();
    std::vector<uint8_t> bytes(layout.tag, layout.tag + 4);
    LeWriter w(bytes);
    w.U32(rate);
    w.U32(static_cast<uint32_t>(count));
    w.U32(static_cast<uint32_t>(bitRate));
    w.U16(layout.frameSamples);
    bytes.resize(layout.headerSize, 0);
    FrameFileOut out(framePath);
    out.Put(bytes);
    std::vector<uint8_t> lengths;
    if (layout.byteLengths) lengths.push_back(0);
    int previous = 0;
    const size_t slice = std::max<size_t>(1, kSliceSamples / layout.frameSamples) * layout.frameSamples;
    std::vector<int16_t> x(std::min(slice, count));
    for (size_t first = 0; first < count; first += slice) {
        const size_t got = std::min(slice, count - first);
        if (!wav.Read(x.data(), static_cast<uint32_t>(got))) return -1;
        for (size_t in = 0; in < got; in += layout.frameSamples) {
            const auto n = static_cast<uint32_t>(std::min<size_t>(layout.frameSamples, got - in));
            bytes.clear();
            CodeBlock(x.data() + in, n, BlockBits(bitRate, rate, n), previous, bytes);
            out.Put(bytes);
            // The last frame's entry is 0: the rest of the file.
            const uint32_t words = first + in + n < count ? static_cast<uint32_t>(bytes.size()) / 2 : 0;
            if (layout.byteLengths) {
                if (words > 0xFF) return -1;
                lengths.push_back(static_cast<uint8_t>(words));
            } else {
                LeWriter(lengths).U16(static_cast<uint16_t>(words));
            }
        }
    }
    return out.Commit() && platform::ReplaceFile(lengthPath, lengths) ? 0 : -1;
}

int32_t BlockDecode(const S_BlockLayout& layout, const char* framePath, const char* wavPath) {
    uint64_t fileSize = 0;
    if (!framePath || !wavPath) return -1;
    FilePtr in = OpenFrames(framePath, fileSize);
    std::vector<uint8_t> head(layout.headerSize);
    if (!in || fileSize < layout.headerSize || fileSize > stream_io::kMaxFileSize ||
        !platform::ReadExactly(in.get(), head.data(), head.size()) ||
        !std::equal(layout.tag, layout.tag + 4, head.begin()))
        return -1;
    const uint32_t rate = le::Get32(head.data() + 4), count = le::Get32(head.data() + 8);
    const uint16_t frameSamples = le::Get16(head.data() + 16);
    uint64_t left = fileSize - layout.headerSize;  // bytes of frames not read yet
    if (rate == 0 || frameSamples == 0 || count > left * 8) return -1;
    // Decoded a frame at a time into slices of the WAV, which replaces the file only when whole.
    C_WavSliceWriter wav(wavPath, rate, 1, count);
    if (!wav.Ok()) return -1;
    std::vector<int16_t> samples;
    samples.reserve(std::min<size_t>(count, kSliceSamples + frameSamples));
    std::vector<uint8_t> packed;
    int previous = 0;
    for (uint32_t done = 0; done < count;) {
        const auto n = std::min<uint32_t>(frameSamples, count - done);
        uint8_t frameHead[2];
        if (left < 2 || !platform::ReadExactly(in.get(), frameHead, 2)) return -1;
        const int bits = frameHead[0], shift = frameHead[1];
        const size_t size = (size_t{n} * static_cast<size_t>(bits) + 15) / 16 * 2;
        if (bits < 1 || bits > 16 || shift < 1 || shift > 16 || left - 2 < size) return -1;
        packed.resize(size);
        if (!platform::ReadExactly(in.get(), packed.data(), size)) return -1;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t code = 0;
            for (int b = 0; b < bits; ++b) {
                const size_t bit = size_t{i} * static_cast<size_t>(bits) + static_cast<size_t>(b);
                code |= static_cast<uint32_t>(packed[bit / 8] >> (bit % 8) & 1) << b;
            }
            const int q = code & (1u << (bits - 1)) ? static_cast<int>(code) - (1 << bits) : static_cast<int>(code);
            previous = Reconstruct(previous, q, shift);
            samples.push_back(static_cast<int16_t>(previous));
        }
        left -= 2 + size;
        done += n;
        if (samples.size() >= kSliceSamples || done == count) {
            if (!wav.Write(samples.data(), samples.size())) return -1;
            samples.clear();
        }
    }
    return wav.Commit() ? 0 : -1;
}

}  // namespace kitcoding
