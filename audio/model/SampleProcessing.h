// Sample kernels behind the sound object: how one sample is stored in its container, and the
// loops that convert, mix, ramp, measure and scan interleaved sample bytes for silence.
// Everything here works on a borrowed byte block described by its format; nothing allocates a
// sound or keeps state, so C_WavData, the format writers and the benchmarks share one code path.
//
//   S_SampleView v = S_SampleView::Of(bytes, size, channels, 16, 16, 1);
//   std::vector<S_SilenceRun> runs;
//   DetectSilenceRuns(v, 16, 100, 0, v.count - 1, 0, 0, nullptr, runs);
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <vector>

class I_ProgressCallback;

// Reads and writes one sample of a given format. Unsigned data is stored offset by the
// midpoint 2^(bits-1); signed data is two's complement in the low bits and is sign-extended
// from the highest significant bit on reading. Containers are 8, 16 or 32 bits, little-endian;
// any other container reads 0 and is never written.
struct S_SampleCodec {
    uint16_t bits = 0;
    uint16_t containerBits = 0;
    int isSigned = 1;
    uint32_t midpoint = 0;  // 2^(bits-1)
    uint32_t minimum = 0;   // -2^(bits-1) as a bit pattern
    uint32_t mask = 0;      // the significant bits set
    int32_t smallest = 0;   // value range of the significant bits
    int32_t largest = 0;

    static S_SampleCodec For(uint16_t bits, uint16_t containerBits, int isSigned);

    uint32_t ReadRaw(const uint8_t* p) const {
        switch (containerBits) {
        case 8: return p[0];
        case 16: return static_cast<uint32_t>(p[0] | (p[1] << 8));
        case 32:
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        default: return 0;
        }
    }
    void WriteRaw(uint8_t* p, uint32_t raw) const {
        switch (containerBits) {
        case 32:
            p[3] = static_cast<uint8_t>(raw >> 24);
            p[2] = static_cast<uint8_t>(raw >> 16);
            [[fallthrough]];
        case 16: p[1] = static_cast<uint8_t>(raw >> 8); [[fallthrough]];
        case 8: p[0] = static_cast<uint8_t>(raw); break;
        default: break;
        }
    }
    // The signed value of a stored container.
    int32_t Decode(uint32_t raw) const {
        if (!isSigned) return static_cast<int32_t>(raw - midpoint);
        return static_cast<int32_t>((raw & midpoint) ? (raw | minimum) : raw);
    }
    // The container contents for a value; no clamping (the container truncates).
    uint32_t Encode(int32_t value) const {
        const uint32_t v = static_cast<uint32_t>(value);
        return isSigned ? (v & mask) : (v + midpoint);
    }
    int32_t Clamp(int64_t value) const {
        if (value < smallest) return smallest;
        if (value > largest) return largest;
        return static_cast<int32_t>(value);
    }
    int32_t Get(const uint8_t* p) const { return Decode(ReadRaw(p)); }
    void Put(uint8_t* p, int32_t value) const { WriteRaw(p, Encode(value)); }
};

// A borrowed block of interleaved samples with its format. `count` is the number of whole
// frames the block holds, so every position below `count` lies inside the bytes.
struct S_SampleView {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint16_t channels = 0;
    S_SampleCodec codec;
    uint32_t sampleBytes = 1;  // bytes one container takes, never 0
    uint32_t count = 0;

    static S_SampleView Of(uint8_t* bytes, uint32_t size, uint16_t channels, uint16_t bits, uint16_t containerBits,
                           int isSigned);
    // True for containers of 8, 16 or 32 bits holding at most that many significant bits.
    bool HasUsableContainer() const;
    uint32_t FrameBytes() const { return sampleBytes * channels; }
    uint8_t* At(uint32_t position, uint32_t channel) const {
        return bytes + (size_t{position} * channels + channel) * sampleBytes;
    }
    // Positions first .. first + count - 1 as a view of their own, cut to the block.
    S_SampleView Slice(uint32_t first, uint32_t count) const;
};

// A silent run, first and last sample position both inclusive.
struct S_SilenceRun {
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const S_SilenceRun&) const = default;
};

// A user silence region: start and length in samples.
struct S_SilenceSpan {
    uint32_t start = 0;
    uint32_t length = 0;
};

// Converts every channel of `src` into `dst` (a block of `dstSize` bytes in the target format,
// same channel count): the magnitude is shifted by the bit difference so negative values round
// toward zero, then clamped to the target range. Converts dstSize x 8 / C / channels positions,
// at most the source's count. False (nothing written) unless both containers are 8, 16 or 32
// bits with the bits fitting in them.
bool ConvertSampleFormat(const S_SampleView& src, uint8_t* dst, uint32_t dstSize, uint16_t targetBits,
                         uint16_t targetContainerBits, int targetSigned, I_ProgressCallback* progress);

// One mono block: per frame the channel average truncated toward zero, clamped.
std::vector<uint8_t> MixFramesToMono(const S_SampleView& src);
// A two-channel block: mono samples doubled; of wider frames channels 0 and 1 are kept.
std::vector<uint8_t> SpreadToStereo(const S_SampleView& src);
// A two-channel block with the sound on one side (0 left, other right) and silence on the other.
std::vector<uint8_t> PlaceOnStereoSide(const S_SampleView& src, int side);

// Multiplies positions p0..p1 of channels c0..c1 by a gain that moves linearly from `startGain`
// to `endGain` (truncated toward zero, clamped). Positions past the block are not touched.
void ApplyGainRampToRange(const S_SampleView& v, double startGain, double endGain, uint32_t p0, uint32_t p1,
                          uint16_t c0, uint16_t c1, I_ProgressCallback* progress);

// The largest magnitude over positions p0..p1 and channels c0..c1, both inclusive (0 when empty);
// positions past the block are not read.
int32_t PeakOfRange(const S_SampleView& v, uint32_t p0, uint32_t p1, uint16_t c0, uint16_t c1);

// The mean of channel 0 truncated toward zero; 0 for an empty block.
int32_t MeanOfFirstChannel(const S_SampleView& v);
// Subtracts `offset` from every sample of every channel, clamped.
void SubtractFromAll(const S_SampleView& v, int32_t offset);

// Scans positions p0..p1 over channels c0..c1 for quiet runs. `threshold` is on a 12-bit scale
// and is shifted to the sound's bits; a position is quiet when -T-1 <= channel average <= T.
// A run closed by a loud sample is kept when it is at least `minLength` long; a run still open
// after p1 is kept whatever its length unless it opened at p1. Positions past the block are not
// read; channels outside it give no runs.
void DetectSilenceRuns(const S_SampleView& v, uint32_t threshold, uint32_t minLength, uint32_t p0, uint32_t p1,
                       uint16_t c0, uint16_t c1, I_ProgressCallback* progress, std::vector<S_SilenceRun>& out);

// Reads positions [first, first + n) of a sound into `buffer` and answers their view (position 0
// of the view is `first`); throws when they cannot be read.
using FrameReader = std::function<S_SampleView(uint32_t first, uint32_t n, std::vector<uint8_t>& buffer)>;
// DetectSilenceRuns without progress for a long sound that is not held as a block (a sound left
// in its file): `shape` is its format and position count, `read` hands out its positions a part
// at a time, the parts scanned side by side. The runs are those DetectSilenceRuns gives on the
// whole block. False (nothing done) when the range is too short to go in parts.
bool DetectSilenceRunsReading(const S_SampleView& shape, const FrameReader& read, uint32_t threshold,
                              uint32_t minLength, uint32_t p0, uint32_t p1, uint16_t c0, uint16_t c1,
                              std::vector<S_SilenceRun>& out);

// Turns regions sorted by start into runs: a run ends at start + length - 1 (at start for
// length 0), cut at the last sample; with `merge`, a region that overlaps or touches the run
// before it widens that run. Regions that start past the last sample are dropped.
std::vector<S_SilenceRun> RegionsToRuns(const std::vector<S_SilenceSpan>& regions, uint32_t sampleCount, bool merge);

// Stores the value 0 (the midpoint for unsigned data) at every position of every run, on every
// channel. Runs are clipped to the block. Answers the number of runs.
int MuteRuns(const S_SampleView& v, const std::vector<S_SilenceRun>& runs);
