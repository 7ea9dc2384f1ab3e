#include "audio/model/SampleProcessing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/ProgressCallback.h"
#include "platform/Processors.h"

namespace {

constexpr uint32_t kBlockPositions = 1024;

// Bytes one container takes in memory; never 0, so that addressing stays inside the block even
// for containers the codec cannot read (those read 0 and are never written).
uint32_t StorageBytes(uint16_t containerBits) { return std::max<uint32_t>(1, (containerBits + 7u) / 8u); }

// gain x value truncated toward zero and clamped, without undefined casts for huge or NaN gains.
int32_t ScaleClamped(const S_SampleCodec& codec, double gain, int32_t value) {
    const double r = std::trunc(gain * value);
    if (std::isnan(r)) return 0;
    if (r <= codec.smallest) return codec.smallest;
    if (r >= codec.largest) return codec.largest;
    return static_cast<int32_t>(r);
}

}  // namespace

S_SampleCodec S_SampleCodec::For(uint16_t bits, uint16_t containerBits, int isSigned) {
    S_SampleCodec c;
    c.bits = bits;
    c.containerBits = containerBits;
    c.isSigned = isSigned;
    if (bits == 0) return c;
    const unsigned b = std::min<unsigned>(bits, 32);
    c.midpoint = uint32_t{1} << (b - 1);
    c.minimum = ~c.midpoint + 1u;
    c.mask = b >= 32 ? 0xFFFFFFFFu : ((uint32_t{1} << b) - 1u);
    c.largest = static_cast<int32_t>(c.midpoint - 1u);
    c.smallest = static_cast<int32_t>(c.minimum);
    return c;
}

S_SampleView S_SampleView::Of(uint8_t* bytes, uint32_t size, uint16_t channels, uint16_t bits, uint16_t containerBits,
                              int isSigned) {
    S_SampleView v;
    v.bytes = bytes;
    v.size = bytes ? size : 0;
    v.channels = channels;
    v.codec = S_SampleCodec::For(bits, containerBits, isSigned);
    v.sampleBytes = StorageBytes(containerBits);
    const uint32_t frame = v.sampleBytes * channels;
    v.count = frame ? v.size / frame : 0;
    return v;
}

S_SampleView S_SampleView::Slice(uint32_t first, uint32_t length) const {
    S_SampleView part = *this;
    first = std::min(first, count);
    part.count = std::min(length, count - first);
    part.bytes = part.count ? At(first, 0) : nullptr;
    part.size = part.count * FrameBytes();
    return part;
}

bool S_SampleView::HasUsableContainer() const {
    const uint16_t c = codec.containerBits;
    return (c == 8 || c == 16 || c == 32) && codec.bits >= 1 && codec.bits <= c;
}

namespace {

template <int Bytes>
uint32_t LoadLe(const uint8_t* p) {
    uint32_t r = p[0];
    if constexpr (Bytes >= 2) r |= uint32_t{p[1]} << 8;
    if constexpr (Bytes == 4) r |= (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    return r;
}

template <int Bytes>
void StoreLe(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    if constexpr (Bytes >= 2) p[1] = static_cast<uint8_t>(v >> 8);
    if constexpr (Bytes == 4) {
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
}

template <int Bytes>
void DecodeRunOf(const S_SampleCodec& c, const uint8_t* p, uint32_t stride, uint32_t n, int32_t* out) {
    const uint32_t mid = c.midpoint;
    if (c.isSigned) {
        // Without a branch on the sign (it changes all the time), and in vectors where the
        // samples lie side by side.
        const uint32_t min = c.minimum;
        auto one = [mid, min](uint32_t r) { return static_cast<int32_t>(r | (min & (0u - ((r & mid) != 0)))); };
        if (stride == Bytes) {
            for (uint32_t i = 0; i < n; ++i) out[i] = one(LoadLe<Bytes>(p + size_t{i} * Bytes));
        } else {
            for (uint32_t i = 0; i < n; ++i, p += stride) out[i] = one(LoadLe<Bytes>(p));
        }
    } else {
        for (uint32_t i = 0; i < n; ++i, p += stride) out[i] = static_cast<int32_t>(LoadLe<Bytes>(p) - mid);
    }
}

// n samples spaced `stride` bytes apart, decoded as S_SampleCodec::Get does; the container size
// and signedness are chosen once per run instead of once per sample.
void DecodeRun(const S_SampleCodec& c, const uint8_t* p, uint32_t stride, uint32_t n, int32_t* out) {
    switch (c.containerBits) {
    case 8: DecodeRunOf<1>(c, p, stride, n, out); break;
    case 16: DecodeRunOf<2>(c, p, stride, n, out); break;
    case 32: DecodeRunOf<4>(c, p, stride, n, out); break;
    default: std::fill(out, out + n, c.Decode(0)); break;
    }
}

// One sample moved between formats: its magnitude moves by the bit difference (so negative values
// round toward zero), then it is clamped to the target range. Wide is the arithmetic type: int32_t
// serves while every magnitude stays below 2^31, int64_t beyond.
template <class Wide>
int32_t Rescale(int32_t value, int shift, bool down, const S_SampleCodec& target) {
    const Wide v = value;
    const Wide m = down ? (v < 0 ? -v : v) >> shift : (v < 0 ? -v : v) << shift;
    const Wide r = v < 0 ? -m : m;
    return r < target.smallest ? target.smallest : (r > target.largest ? target.largest : static_cast<int32_t>(r));
}

// n samples spaced pStride bytes apart decoded, rescaled and stored qStride bytes apart, in one
// pass. Contiguous mono runs get their own instance so the compiler can vectorise them.
template <int From, int To, class Wide>
void ConvertRunOf(const S_SampleCodec& from, const S_SampleCodec& to, const uint8_t* p, uint32_t pStride, uint8_t* q,
                  uint32_t qStride, uint32_t n) {
    const bool down = to.bits <= from.bits;
    const int shift = down ? from.bits - to.bits : to.bits - from.bits;
    const uint32_t mid = from.midpoint, min = from.minimum, mask = to.mask, toMid = to.midpoint;
    const bool fromSigned = from.isSigned != 0, toSigned = to.isSigned != 0;
    auto one = [&](const uint8_t* src, uint8_t* dst) {
        const uint32_t r = LoadLe<From>(src);
        const int32_t v = fromSigned ? static_cast<int32_t>((r & mid) ? (r | min) : r) : static_cast<int32_t>(r - mid);
        const uint32_t w = static_cast<uint32_t>(Rescale<Wide>(v, shift, down, to));
        StoreLe<To>(dst, toSigned ? (w & mask) : (w + toMid));
    };
    if constexpr (From == 2 && To == 2 && std::endian::native == std::endian::little) {
        // Full 16-bit signed words moved down into words, the commonest run: the same rule in
        // 16-bit lanes (the magnitude of -32768 is 0x8000 as an unsigned word), twice as many to
        // a vector as the general loop's 32-bit ones. A move down never leaves the target range.
        // Signed words keep the significant bits, unsigned ones are moved up by the midpoint.
        if (pStride == 2 && qStride == 2 && fromSigned && down && from.bits == 16) {
            const auto keep = static_cast<uint16_t>(toSigned ? mask : 0xFFFFu);
            const auto lift = static_cast<uint16_t>(toSigned ? 0u : toMid);
            for (uint32_t i = 0; i < n; ++i) {
                uint16_t raw;
                std::memcpy(&raw, p + size_t{i} * 2, 2);
                const auto sign = static_cast<uint16_t>(-(raw >> 15));
                const auto magnitude = static_cast<uint16_t>(static_cast<uint16_t>((raw ^ sign) - sign) >> shift);
                const auto value = static_cast<uint16_t>((magnitude ^ sign) - sign);
                const auto word = static_cast<uint16_t>(static_cast<uint16_t>(value & keep) + lift);
                std::memcpy(q + size_t{i} * 2, &word, 2);
            }
            return;
        }
    }
    if (pStride == From && qStride == To) {
        for (uint32_t i = 0; i < n; ++i) one(p + size_t{i} * From, q + size_t{i} * To);
    } else {
        for (uint32_t i = 0; i < n; ++i, p += pStride, q += qStride) one(p, q);
    }
}

template <int From, int To>
void ConvertRunTo(const S_SampleCodec& from, const S_SampleCodec& to, const uint8_t* p, uint32_t pStride, uint8_t* q,
                  uint32_t qStride, uint32_t n) {
    // A container of up to 16 bits holds magnitudes below 2^16; a move down never widens them.
    if (From <= 2 && to.bits <= from.bits) ConvertRunOf<From, To, int32_t>(from, to, p, pStride, q, qStride, n);
    else ConvertRunOf<From, To, int64_t>(from, to, p, pStride, q, qStride, n);
}

template <int From>
void ConvertRunFrom(const S_SampleCodec& from, const S_SampleCodec& to, const uint8_t* p, uint32_t pStride, uint8_t* q,
                    uint32_t qStride, uint32_t n) {
    switch (to.containerBits) {
    case 8: ConvertRunTo<From, 1>(from, to, p, pStride, q, qStride, n); break;
    case 16: ConvertRunTo<From, 2>(from, to, p, pStride, q, qStride, n); break;
    case 32: ConvertRunTo<From, 4>(from, to, p, pStride, q, qStride, n); break;
    default: break;
    }
}

// Both containers are checked usable (8, 16 or 32 bits) before.
void ConvertRun(const S_SampleCodec& from, const S_SampleCodec& to, const uint8_t* p, uint32_t pStride, uint8_t* q,
                uint32_t qStride, uint32_t n) {
    switch (from.containerBits) {
    case 8: ConvertRunFrom<1>(from, to, p, pStride, q, qStride, n); break;
    case 16: ConvertRunFrom<2>(from, to, p, pStride, q, qStride, n); break;
    case 32: ConvertRunFrom<4>(from, to, p, pStride, q, qStride, n); break;
    default: break;
    }
}

}  // namespace

bool ConvertSampleFormat(const S_SampleView& src, uint8_t* dst, uint32_t dstSize, uint16_t targetBits,
                         uint16_t targetContainerBits, int targetSigned, I_ProgressCallback* progress) {
    const S_SampleView out =
        S_SampleView::Of(dst, dstSize, src.channels, targetBits, targetContainerBits, targetSigned);
    if (!out.HasUsableContainer() || !src.HasUsableContainer()) return false;

    const uint32_t positions = std::min(out.count, src.count);
    C_ProgressCallbackAgent steps(progress);
    steps.Begin(uint64_t{positions} * src.channels);
    // Whole frames at a time: a mono run is one contiguous sweep over both blocks.
    constexpr uint32_t kStepPositions = 64 * 1024;
    for (uint16_t ch = 0; ch < src.channels; ++ch) {
        for (uint32_t first = 0; first < positions; first += kStepPositions) {
            const uint32_t n = std::min(kStepPositions, positions - first);
            ConvertRun(src.codec, out.codec, src.At(first, ch), src.FrameBytes(), out.At(first, ch), out.FrameBytes(),
                       n);
            steps.Step(n);
        }
    }
    steps.Finish();
    return true;
}

std::vector<uint8_t> MixFramesToMono(const S_SampleView& src) {
    const uint32_t e = src.sampleBytes;
    if (src.channels == 0) return {};
    const uint32_t frames = (src.size / e) / src.channels;
    std::vector<uint8_t> mono(size_t{frames} * e);
    for (uint32_t f = 0; f < frames; ++f) {
        int64_t sum = 0;
        for (uint16_t c = 0; c < src.channels; ++c) sum += src.codec.Get(src.At(f, c));
        src.codec.Put(&mono[size_t{f} * e], src.codec.Clamp(sum / src.channels));
    }
    return mono;
}

namespace {

// A two-channel block of the size the stereo operations give: bytes per channel x 2, zeroed.
std::vector<uint8_t> StereoBlock(const S_SampleView& src) {
    return std::vector<uint8_t>((size_t{src.size} + src.channels - 1) / src.channels * 2);
}

}  // namespace

std::vector<uint8_t> SpreadToStereo(const S_SampleView& src) {
    if (src.channels == 0) return {};
    const uint32_t e = src.sampleBytes;
    std::vector<uint8_t> out = StereoBlock(src);
    for (uint32_t f = 0; f < src.count; ++f) {
        uint8_t* d = &out[size_t{f} * 2 * e];
        if (src.channels == 1) {
            std::memcpy(d, src.At(f, 0), e);
            std::memcpy(d + e, src.At(f, 0), e);
        } else {
            std::memcpy(d, src.At(f, 0), size_t{2} * e);
        }
    }
    return out;
}

std::vector<uint8_t> PlaceOnStereoSide(const S_SampleView& src, int side) {
    if (src.channels == 0) return {};
    const uint32_t e = src.sampleBytes;
    std::vector<uint8_t> out = StereoBlock(src);
    uint8_t silence[4] = {};
    src.codec.WriteRaw(silence, src.codec.Encode(0));
    const uint16_t sourceChannel = (side == 0 || src.channels == 1) ? 0 : 1;
    for (uint32_t f = 0; f < src.count; ++f) {
        uint8_t* d = &out[size_t{f} * 2 * e];
        uint8_t* soundSlot = side == 0 ? d : d + e;
        uint8_t* silentSlot = side == 0 ? d + e : d;
        std::memcpy(soundSlot, src.At(f, sourceChannel), e);
        std::memcpy(silentSlot, silence, std::min<uint32_t>(e, sizeof silence));
    }
    return out;
}

void ApplyGainRampToRange(const S_SampleView& v, double startGain, double endGain, uint32_t p0, uint32_t p1,
                          uint16_t c0, uint16_t c1, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent steps(progress);
    if (v.count && p1 >= v.count) p1 = v.count - 1;
    const bool inside = v.count && p0 <= p1 && c0 <= c1 && c1 < v.channels;
    steps.Begin(inside ? (uint64_t{p1} - p0 + 1) * (c1 - c0 + 1) : 0);
    if (inside) {
        const uint32_t n = p1 - p0 + 1;
        const double span = endGain - startGain;
        const double intervals = n > 1 ? static_cast<double>(n - 1) : 1.0;
        const uint32_t stride = v.FrameBytes();
        for (uint32_t c = c0; c <= c1; ++c) {
            for (uint32_t first = 0; first < n; first += kBlockPositions) {
                const uint32_t len = std::min(kBlockPositions, n - first);
                uint8_t* p = v.At(p0 + first, c);
                for (uint32_t k = first; k < first + len; ++k, p += stride) {
                    // k x span first, then the division: a precomputed slope drifts by an ulp and
                    // the truncation turns that into a whole step (5/7 of 32767 gives 23404, not 23405).
                    const double gain = startGain + k * span / intervals;
                    v.codec.Put(p, ScaleClamped(v.codec, gain, v.codec.Get(p)));
                }
                steps.Step(len);
            }
        }
    }
    steps.Finish();
}

int32_t PeakOfRange(const S_SampleView& v, uint32_t p0, uint32_t p1, uint16_t c0, uint16_t c1) {
    if (v.count == 0 || c1 >= v.channels) return 0;
    p1 = std::min(p1, v.count - 1);
    int64_t peak = 0;
    for (uint32_t c = c0; c <= c1; ++c) {
        for (uint64_t p = p0; p <= p1; ++p) {
            peak = std::max<int64_t>(peak, std::llabs(v.codec.Get(v.At(static_cast<uint32_t>(p), c))));
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(peak, INT32_MAX));
}

int32_t MeanOfFirstChannel(const S_SampleView& v) {
    if (v.count == 0 || v.channels == 0) return 0;
    // 64-bit: an hour of 16-bit audio overflows a 32-bit sum.
    int64_t sum = 0;
    const uint32_t stride = v.FrameBytes();
    const uint8_t* p = v.bytes;
    for (uint32_t i = 0; i < v.count; ++i, p += stride) sum += v.codec.Get(p);
    return static_cast<int32_t>(sum / v.count);
}

void SubtractFromAll(const S_SampleView& v, int32_t offset) {
    const uint32_t e = v.sampleBytes;
    uint8_t* p = v.bytes;
    const size_t samples = size_t{v.count} * v.channels;
    for (size_t i = 0; i < samples; ++i, p += e) {
        v.codec.Put(p, v.codec.Clamp(int64_t{v.codec.Get(p)} - offset));
    }
}

namespace {

// Where a scan of quiet runs stands: a run open since `start`. A part of a longer scan starts as
// if a run were open since its first position and holds back the close of that run (the part's
// quiet lead, which joins a run of the parts before it): `leadEnd` is then the first loud position.
struct S_QuietScan {
    bool open = false;
    uint32_t start = 0;
    bool holdLead = false;
    bool leadClosed = false;
    uint32_t leadEnd = 0;
};

// Scans positions p0..p1 (inside the block; its position 0 is `base`) from `scan`, adding the runs
// it closes to out.
void ScanQuietRuns(const S_SampleView& v, int64_t t, uint32_t minLength, uint32_t p0, uint32_t p1, uint16_t c0,
                   uint16_t c1, C_ProgressCallbackAgent* steps, S_QuietScan& scan, std::vector<S_SilenceRun>& out,
                   uint32_t base = 0) {
    const int64_t lowest = -t - 1;
    const int64_t width = c1 - c0 + 1;
    int32_t samples[kBlockPositions];
    int64_t levels[kBlockPositions];

    bool open = scan.open;
    uint32_t start = scan.start;
    bool holdLead = scan.holdLead;
    for (uint64_t first = p0; first <= p1; first += kBlockPositions) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlockPositions, uint64_t{p1} - first + 1));
        const uint32_t at = static_cast<uint32_t>(first);
        // Level of each position: the channel average, truncated toward zero.
        for (uint32_t c = c0; c <= c1; ++c) {
            DecodeRun(v.codec, v.At(at - base, c), v.FrameBytes(), n, samples);
            if (width > 1)
                for (uint32_t i = 0; i < n; ++i) levels[i] = (c == c0 ? 0 : levels[i]) + samples[i];
        }
        if (width > 1)
            for (uint32_t i = 0; i < n; ++i) levels[i] /= width;

        // The band test of every level first (in vectors), then the walk, eight levels at once
        // where they all stay on the side they are on, and without a branch on every level
        // (speech goes in and out of the band all the time): only a run long enough to keep is a
        // branch taken.
        uint8_t quiet[kBlockPositions];
        if (width == 1) {
            // One channel: its samples are the levels, and the band fits their 32 bits.
            const auto lo = static_cast<int32_t>(std::max<int64_t>(lowest, INT32_MIN));
            const auto hi = static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX));
            for (uint32_t i = 0; i < n; ++i) quiet[i] = (samples[i] >= lo) & (samples[i] <= hi);
        } else {
            for (uint32_t i = 0; i < n; ++i) quiet[i] = (levels[i] >= lowest) & (levels[i] <= t);
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (i % 8 == 0 && i + 8 <= n) {
                uint64_t eight;
                std::memcpy(&eight, quiet + i, 8);
                if (eight == (open ? 0x0101010101010101u : 0u)) {
                    i += 7;
                    continue;
                }
            }
            const uint32_t pos = at + i;
            const bool q = quiet[i] != 0;
            if (open & !q & ((pos - start >= minLength) | holdLead)) {
                if (holdLead) {
                    holdLead = false;
                    scan.leadClosed = true;
                    scan.leadEnd = pos;
                } else {
                    out.push_back({start, pos - 1});
                }
            }
            start = q & !open ? pos : start;
            open = q;
        }
        if (steps) steps->Step(n);
    }
    scan.open = open;
    scan.start = start;
    scan.holdLead = holdLead;
}

// Positions a part of a long scan without progress takes on a thread of its own.
constexpr uint32_t kScanPart = 1u << 21;
// Positions a part read from elsewhere takes at a time.
constexpr uint32_t kReadPositions = 1u << 15;

// The scan of p0..p1 in parts side by side, then joined in order: the runs are those of one scan.
// The parts are scanned in `v`, or, with `read`, each in its positions as read.
void ScanQuietRunsInParts(const S_SampleView& v, const FrameReader* read, int64_t t, uint32_t minLength, uint32_t p0,
                          uint32_t p1, uint16_t c0, uint16_t c1, S_QuietScan& joined, std::vector<S_SilenceRun>& out) {
    const size_t parts = (uint64_t{p1} - p0) / kScanPart + 1;
    std::vector<S_QuietScan> scans(parts);
    std::vector<std::vector<S_SilenceRun>> runs(parts);
    const auto scanPart = [&](size_t k) {
        const uint32_t first = p0 + static_cast<uint32_t>(k * kScanPart);
        const uint32_t last = k + 1 == parts ? p1 : first + kScanPart - 1;
        // Every part but the first starts inside a quiet run it holds back, see S_QuietScan.
        if (k > 0) scans[k] = {true, first, true, false, 0};
        if (!read) {
            ScanQuietRuns(v, t, minLength, first, last, c0, c1, nullptr, scans[k], runs[k]);
            return;
        }
        // Read a stretch at a time into one small buffer, which stays in the processor's cache.
        std::vector<uint8_t> buffer;
        for (uint64_t at = first; at <= last; at += kReadPositions) {
            const auto from = static_cast<uint32_t>(at);
            const uint32_t n = std::min<uint32_t>(kReadPositions, last - from + 1);
            const S_SampleView got = (*read)(from, n, buffer);
            if (got.count < n || got.channels != v.channels || got.codec.bits != v.codec.bits)
                throw std::runtime_error("the samples read for the silence scan are not the sound's");
            ScanQuietRuns(got, t, minLength, from, from + n - 1, c0, c1, nullptr, scans[k], runs[k], from);
        }
    };
    platform::ShareOut(
        parts,
        [&] {
            scanPart(0);
            return true;
        },
        scanPart);
    joined = scans[0];
    out.insert(out.end(), runs[0].begin(), runs[0].end());
    for (size_t k = 1; k < parts; ++k) {
        const uint32_t first = p0 + static_cast<uint32_t>(k * kScanPart);
        const S_QuietScan& part = scans[k];
        if (!part.leadClosed) {  // quiet throughout: a run open before goes on, else one opens here
            if (!joined.open) joined = {true, first, false, false, 0};
            continue;
        }
        // The part's quiet lead closes at its first loud position, as a run of its own or as the
        // end of the run open before it.
        const uint32_t start = joined.open ? joined.start : first;
        if ((joined.open || part.leadEnd > first) && part.leadEnd - start >= minLength)
            out.push_back({start, part.leadEnd - 1});
        out.insert(out.end(), runs[k].begin(), runs[k].end());
        joined.open = part.open;
        joined.start = part.start;
    }
}

// The 12-bit scale's threshold in the sound's bits.
int64_t ThresholdIn(int bits, uint32_t threshold) {
    int64_t t = threshold;
    if (bits > 12) t <<= (bits - 12);
    else if (bits < 12) t >>= (12 - bits);
    return t;
}

}  // namespace

bool DetectSilenceRunsReading(const S_SampleView& shape, const FrameReader& read, uint32_t threshold,
                              uint32_t minLength, uint32_t p0, uint32_t p1, uint16_t c0, uint16_t c1,
                              std::vector<S_SilenceRun>& out) {
    const S_SampleView& v = shape;
    if (v.count && p1 >= v.count) p1 = v.count - 1;
    const bool inside = v.count && p0 <= p1 && c0 <= c1 && c1 < v.channels;
    if (!inside || uint64_t{p1} - p0 < 2 * uint64_t{kScanPart}) return false;
    S_QuietScan scan;
    ScanQuietRunsInParts(v, &read, ThresholdIn(v.codec.bits, threshold), minLength, p0, p1, c0, c1, scan, out);
    if (scan.open && scan.start < p1) out.push_back({scan.start, p1});
    return true;
}

void DetectSilenceRuns(const S_SampleView& v, uint32_t threshold, uint32_t minLength, uint32_t p0, uint32_t p1,
                       uint16_t c0, uint16_t c1, I_ProgressCallback* progress, std::vector<S_SilenceRun>& out) {
    C_ProgressCallbackAgent steps(progress);
    const int64_t t = ThresholdIn(v.codec.bits, threshold);

    if (v.count && p1 >= v.count) p1 = v.count - 1;
    const bool inside = v.count && p0 <= p1 && c0 <= c1 && c1 < v.channels;
    steps.Begin(inside ? uint64_t{p1} - p0 + 1 : 0);
    if (!inside) {
        steps.Finish();
        return;
    }
    S_QuietScan scan;
    // A long sound without progress to report is scanned on every processor.
    if (!progress && uint64_t{p1} - p0 >= 2 * uint64_t{kScanPart})
        ScanQuietRunsInParts(v, nullptr, t, minLength, p0, p1, c0, c1, scan, out);
    else ScanQuietRuns(v, t, minLength, p0, p1, c0, c1, progress ? &steps : nullptr, scan, out);
    if (scan.open && scan.start < p1) out.push_back({scan.start, p1});
    steps.Finish();
}

std::vector<S_SilenceRun> RegionsToRuns(const std::vector<S_SilenceSpan>& regions, uint32_t sampleCount, bool merge) {
    std::vector<S_SilenceRun> runs;
    if (sampleCount == 0) return runs;
    const uint32_t last = sampleCount - 1;
    for (const S_SilenceSpan& region : regions) {
        const uint32_t s = region.start;
        // A region wholly past the end would give a run whose end lies before its start.
        if (s > last) continue;
        uint32_t e = region.length ? s + region.length - 1 : s;
        if (e < s || e >= last) e = last;
        if (merge && !runs.empty()) {
            S_SilenceRun& prev = runs.back();
            const uint32_t r = prev.start, q = prev.end;
            if ((s >= r && s <= q + 1) || (e + 1 >= r && e <= q)) {
                prev = {std::min(r, s), std::max(q, e)};
                continue;
            }
        }
        runs.push_back({s, e});
    }
    return runs;
}

int MuteRuns(const S_SampleView& v, const std::vector<S_SilenceRun>& runs) {
    uint8_t silence[4] = {};
    v.codec.WriteRaw(silence, v.codec.Encode(0));
    const uint32_t e = std::min<uint32_t>(v.sampleBytes, sizeof silence);
    for (const S_SilenceRun& run : runs) {
        if (v.count == 0 || run.start > run.end || run.start >= v.count) continue;
        const uint32_t end = std::min(run.end, v.count - 1);
        for (uint32_t p = run.start; p <= end; ++p) {
            for (uint16_t c = 0; c < v.channels; ++c) std::memcpy(v.At(p, c), silence, e);
        }
    }
    return static_cast<int>(runs.size());
}
