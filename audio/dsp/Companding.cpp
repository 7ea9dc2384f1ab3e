#include "audio/dsp/Companding.h"

namespace {

// One segment of the magnitude curve: magnitudes below `limit` are (d - base) / divisor + offset,
// with d the magnitude in units of 64.
struct Segment {
    int limit;
    int base;
    int divisor;
    int offset;
};
constexpr Segment kSegments[] = {
    {2048, 0, 1, 0}, {6144, 32, 2, 32}, {14336, 96, 4, 64}, {26624, 224, 8, 96}, {1 << 30, 416, 12, 120},
};

// Expansion of a 7-bit magnitude b: b * factor - base, per range of b.
struct Range {
    int below;
    int factor;
    int base;
};
constexpr Range kRanges[] = {{32, 1, 0}, {64, 2, 31}, {96, 4, 158}, {120, 8, 540}, {128, 12, 1018}};

}  // namespace

uint8_t Compand8(int value) {
    if (value < -32767) value = -32767;
    if (value > 32767) value = 32767;
    const int sign = value < 0 ? 0x80 : 0;
    const int m = value < 0 ? -value : value;
    const int d = m >> 6;
    for (const Segment& s : kSegments)
        if (m < s.limit) return static_cast<uint8_t>(sign | ((d - s.base) / s.divisor + s.offset));
    return static_cast<uint8_t>(sign | 127);
}

int Expand8(uint8_t code) {
    const int b = code & 0x7F;
    int m = 0;
    for (const Range& r : kRanges)
        if (b < r.below) {
            m = (b * r.factor - r.base) * 64;
            break;
        }
    return (code & 0x80) ? -m : m;
}
