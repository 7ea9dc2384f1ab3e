// tagVXLCurveCtrlPoint, S_VXLColorPoint and the vxl position helpers (curve types).
//
// Records and small helpers shared by the light curves: the 5-byte control point of spline,
// polyline, envelope and image curves, the 12-byte colour point of colour groups, and the
// sample-position arithmetic (time scaling, range rescaling) that unit and group curves share.
//
// Levels are 0 to 255 in a 16-bit slot per sample; positions are u32 sample indices and every
// span [start, end] includes both ends.
#pragma once

#include <cmath>
#include <cstdint>

#include "interfaces/ModuleStatInfo.h"

// One control point {u32 sample position (or input level); u8 level}, packed to 5 bytes. The
// pin map hands out the same record, so this is the pin map's type under the curves' name.
using tagVXLCurveCtrlPoint = S_CurvePoint;
static_assert(sizeof(tagVXLCurveCtrlPoint) == 5);

#pragma pack(push, 1)
// One point of a colour course: from `position` on the LED shows `color` (0x00BBGGRR: red in
// the low byte); a non-zero `fade` blends it linearly into the next point's colour.
struct S_VXLColorPoint {
    uint32_t position;
    uint32_t color;
    uint32_t fade;
};
#pragma pack(pop)
static_assert(sizeof(S_VXLColorPoint) == 12);

namespace vxl {

// The position of a control point as the unsigned sample index it stands for.
inline uint32_t PointPos(const tagVXLCurveCtrlPoint& p) { return static_cast<uint32_t>(p.x); }
inline void SetPointPos(tagVXLCurveCtrlPoint& p, uint32_t pos) { p.x = static_cast<int32_t>(pos); }

// A computed position as a sample index: negative values and NaN become 0, values past the
// u32 range stop at its top.
inline uint32_t ClampPosition(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

// The time scaling of curve bounds: S(x) = trunc((x + 1) x f + 0.5 - 1), 0 when negative.
inline uint32_t ScaleSamplePosition(uint32_t x, double f) {
    return ClampPosition(std::trunc((static_cast<double>(x) + 1.0) * f + 0.5 - 1.0));
}

// Maps one inner position of [a, b] onto [c, d]: trunc(|x - a| / (b - a + 1) x (d - c + 1) + c),
// raised to c + 1 when it is not above c. The callers place the first and last points themselves.
inline uint32_t RescalePosition(uint32_t x, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    double from = static_cast<double>(b) - a + 1.0;
    double to = static_cast<double>(d) - c + 1.0;
    double dist = std::fabs(static_cast<double>(x) - static_cast<double>(a));
    uint32_t v = ClampPosition(std::trunc(dist / from * to + c));
    return v <= c ? c + 1 : v;
}

// True when both ranges hold at least two samples, so a rescale can map one onto the other.
inline bool CanRescale(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return static_cast<int64_t>(b) - a + 1 > 1 && static_cast<int64_t>(d) - c + 1 > 1;
}

// The magnitude of a 16-bit sample; -32768 counts as 32767 so it fits the positive range.
inline int Magnitude(int16_t s) { return s == -32768 ? 32767 : (s < 0 ? -s : s); }

}  // namespace vxl
