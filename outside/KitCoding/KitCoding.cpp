#include "KitCoding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/ClpCodec.h"
#include "audio/ClpDecoder.h"
#include "audio/ClpEncoder.h"
#include "audio/StreamFileIO.h"
#include "audio/WavData.h"
#include "audio/WavFile.h"
#include "common/LeBytes.h"
#include "platform/SafeReplace.h"

namespace kitcoding {
namespace {

constexpr uint8_t kClpKitFrameMark = 0x01;
constexpr uint16_t kWlpcPrefix = 8;
constexpr uint8_t kWlpcQuiet = 0x08;
constexpr int kQuietLevel = 0;  // only digital silence: the decoder state stays close to the coder's

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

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

// Opens a 16-bit mono WAV with its samples; false when it cannot or is in another format.
bool OpenWav(const char* path, C_WavFile& file, uint32_t& rate) {
    if (!path || !file.OpenWithData(path, 0)) return false;
    I_WavInfo* info = file.GetWavData()->GetWavInfo();
    if (info->GetBitsPerSample() != 16 || info->GetChannels() != 1) return false;
    rate = info->GetSampleRate();
    return rate > 0;
}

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
    C_WavData sound;
    const auto bytes = static_cast<uint32_t>(2 * samples.size());
    sound.AttachData(reinterpret_cast<uint8_t*>(samples.data()), bytes);
    sound.SetFormat(rate, bytes, 1, 16, 16, 1);
    C_WavFile file;
    file.AttachWavData(&sound);
    const int saved = file.Save(path);
    file.DetachWavData();
    return saved != 0;
}

int ClpKitEncode(const int16_t* samples, int32_t count, int clpMode, const char* path) {
    const size_t size = ClpFrameBytes(clpMode);
    std::vector<uint8_t> file;
    Put16(file, static_cast<uint16_t>(size + 1));
    Put16(file, kClpFrameSamples);
    const bool coded = path && ClpFrames(samples, count, clpMode, [&](size_t, const uint8_t* frame) {
        file.push_back(kClpKitFrameMark);
        file.insert(file.end(), frame, frame + size);
    });
    return coded && platform::ReplaceFile(path, file) ? 1 : 0;
}

int ClpKitDecode(const char* path, int clpMode, int16_t* samples, int32_t capacity) {
    std::vector<uint8_t> file;
    const size_t size = ClpFrameBytes(clpMode);
    if (!path || !samples || capacity < 0 || size == 0 || !stream_io::ReadWholeFile(path, file) || file.size() < 4)
        return 0;
    if (le::Get16(file.data()) != size + 1 || le::Get16(file.data() + 2) != kClpFrameSamples) return 0;
    for (size_t at = 4; at < file.size(); at += size + 1)
        if (file[at] != kClpKitFrameMark || file.size() - at < size + 1) return 0;
    // Decoded a frame at a time as one stream; what does not fit is dropped and answers 0.
    auto decoder = std::make_unique<C_ClpDecoder>(clpMode);
    int16_t block[kClpFrameSamples];
    size_t stored = 0;
    bool fitted = true;
    for (size_t at = 4; at < file.size(); at += size + 1) {
        decoder->DecodeFrame(file.data() + at + 1, block);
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
    std::vector<uint8_t> file{0};
    Put16(file, static_cast<uint16_t>(kWlpcPrefix + size));
    Put16(file, kWlpcPrefix);
    Put16(file, kClpFrameSamples);
    const bool coded = path && ClpFrames(samples, count, mode, [&](size_t f, const uint8_t* frame) {
        bool quiet = true;
        for (int32_t i = 0; i < kClpFrameSamples; ++i) {
            const auto at = static_cast<int32_t>(f) * kClpFrameSamples + i;
            if (at < count && std::abs(int{samples[at]}) > kQuietLevel) quiet = false;
        }
        const uint8_t prefix[kWlpcPrefix] = {'W', static_cast<uint8_t>(mode), 0, 0,
                                             static_cast<uint8_t>(quiet ? kWlpcQuiet : 0), 0, 0, 0};
        file.insert(file.end(), prefix, prefix + kWlpcPrefix);
        if (!quiet) file.insert(file.end(), frame, frame + size);
    });
    return coded && platform::ReplaceFile(path, file) ? 1 : 0;
}

int WlpcDecode(const char* path, int16_t* samples, int32_t count) {
    std::vector<uint8_t> file;
    if (!path || !samples || count < 0 || !stream_io::ReadWholeFile(path, file) || file.size() < 7) return 0;
    const uint16_t longBytes = le::Get16(file.data() + 1), shortBytes = le::Get16(file.data() + 3);
    if (shortBytes != kWlpcPrefix || le::Get16(file.data() + 5) != kClpFrameSamples) return 0;
    // Checked whole first; the coded frames then decode as one stream in the last frame's mode,
    // quiet frames being silence between them.
    int mode = 0;
    for (size_t at = 7; at < file.size();) {
        if (file.size() - at < kWlpcPrefix || file[at] != 'W') return 0;
        mode = file[at + 1];
        const size_t size = ClpFrameBytes(mode);
        if (size == 0 || longBytes != kWlpcPrefix + size) return 0;
        at += kWlpcPrefix;
        if (file[at - kWlpcPrefix + 4] & kWlpcQuiet) continue;
        if (file.size() - at < size) return 0;
        at += size;
    }
    std::fill(samples, samples + count, int16_t{0});
    if (mode == 0) return 1;
    // Every frame's size is its own mode's, and each equals longBytes - 8: one size for all.
    const size_t size = ClpFrameBytes(mode);
    auto decoder = std::make_unique<C_ClpDecoder>(mode);
    int16_t block[kClpFrameSamples];
    size_t f = 0;
    for (size_t at = 7; at < file.size(); ++f) {
        const bool quiet = file[at + 4] & kWlpcQuiet;
        at += kWlpcPrefix;
        if (quiet) continue;
        decoder->DecodeFrame(file.data() + at, block);
        at += size;
        const size_t first = f * kClpFrameSamples;
        for (int32_t i = 0; i < kClpFrameSamples && first + static_cast<size_t>(i) < static_cast<size_t>(count); ++i)
            samples[first + static_cast<size_t>(i)] = block[i];
    }
    return 1;
}

int32_t BlockEncode(const S_BlockLayout& layout, const char* wavPath, const char* framePath,
                    const std::string& lengthPath, int32_t bitRate) {
    C_WavFile wav;
    uint32_t rate = 0;
    if (!framePath || !OpenWav(wavPath, wav, rate)) return -1;
    // The samples are taken from the opened sound a frame at a time.
    I_WavData* sound = wav.GetWavData();
    const size_t count = sound->GetWavInfo()->GetSampleCount();
    std::vector<uint8_t> file(layout.tag, layout.tag + 4);
    Put32(file, rate);
    Put32(file, static_cast<uint32_t>(count));
    Put32(file, static_cast<uint32_t>(bitRate));
    Put16(file, layout.frameSamples);
    file.resize(layout.headerSize, 0);
    std::vector<uint8_t> lengths;
    if (layout.byteLengths) lengths.push_back(0);
    int previous = 0;
    std::vector<int16_t> x(layout.frameSamples);
    for (size_t at = 0; at < count; at += layout.frameSamples) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(layout.frameSamples, count - at));
        for (uint32_t i = 0; i < n; ++i)
            x[i] = static_cast<int16_t>(sound->GetBuffer()->GetSample(static_cast<uint32_t>(at + i), 0));
        const size_t before = file.size();
        CodeBlock(x.data(), n, BlockBits(bitRate, rate, n), previous, file);
        // The last frame's entry is 0: the rest of the file.
        const uint32_t words = at + n < count ? static_cast<uint32_t>(file.size() - before) / 2 : 0;
        if (layout.byteLengths) {
            if (words > 0xFF) return -1;
            lengths.push_back(static_cast<uint8_t>(words));
        } else {
            Put16(lengths, static_cast<uint16_t>(words));
        }
    }
    return platform::ReplaceFile(framePath, file) && platform::ReplaceFile(lengthPath, lengths) ? 0 : -1;
}

int32_t BlockDecode(const S_BlockLayout& layout, const char* framePath, const char* wavPath) {
    std::vector<uint8_t> file;
    if (!framePath || !wavPath || !stream_io::ReadWholeFile(framePath, file) || file.size() < layout.headerSize ||
        !std::equal(layout.tag, layout.tag + 4, file.begin()))
        return -1;
    const uint32_t rate = le::Get32(file.data() + 4), count = le::Get32(file.data() + 8);
    const uint16_t frameSamples = le::Get16(file.data() + 16);
    if (rate == 0 || frameSamples == 0 || count > (file.size() - layout.headerSize) * 8) return -1;
    std::vector<int16_t> samples;
    samples.reserve(count);
    size_t at = layout.headerSize;
    int previous = 0;
    while (samples.size() < count) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(frameSamples, count - samples.size()));
        if (file.size() - at < 2) return -1;
        const int bits = file[at], shift = file[at + 1];
        const size_t size = (size_t{n} * static_cast<size_t>(bits) + 15) / 16 * 2;
        if (bits < 1 || bits > 16 || shift < 1 || shift > 16 || file.size() - at - 2 < size) return -1;
        const uint8_t* packed = file.data() + at + 2;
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
        at += 2 + size;
    }
    return WriteWav(wavPath, samples, rate) ? 0 : -1;
}

}  // namespace kitcoding
