/*
 * Builds and edits the colour groups that colour unit curves read by index: a base group with the
 * packed start, end, pin and inversion fields, a placeholder kind, and two colour kinds that add a
 * vector of colour points. The group pin curve creates groups through its Add methods and keeps
 * them in list order, and Attach stores the sound's last sample index. Time scaling, rescaling and
 * moving rewrite start, end and the point positions together. Clone rebuilds a group from its
 * fields and returns null for a colour group with fewer than two points.
 */
#include "ledpwm/GroupCurve.h"

#include <cmath>
#include <new>

#include "audio/model/WavData.h"

// m_f is value-initialised, so the pin list, pin count and inverted flag stay 0 until a derived
// constructor fills them.
C_VXLGroupUnitCtrlCurve::C_VXLGroupUnitCtrlCurve(uint32_t start, uint32_t end) {
    m_f.start = start;
    m_f.end = end;
}

// Each bound goes through S(x) on its own: with f = 2, start 0 gives trunc(1.5) = 1 and end 99
// gives trunc(199.5) = 199.
void C_VXLGroupUnitCtrlCurve::ScaleTime(double factor) {
    m_f.start = vxl::ScaleSamplePosition(m_f.start, factor);
    m_f.end = vxl::ScaleSamplePosition(m_f.end, factor);
}

C_VXLGroupUnknownCtrlCurve::C_VXLGroupUnknownCtrlCurve(uint32_t start, uint32_t end)
    : C_VXLGroupUnitCtrlCurve(start, end) {
    // The placeholder claims one pin, and pins[0] stays 0 from the value-initialised fields.
    m_f.pinCount = 1;
}

C_VXLGroupUnitCtrlCurve* C_VXLGroupUnknownCtrlCurve::Clone() const {
    return new (std::nothrow) C_VXLGroupUnknownCtrlCurve(m_f.start, m_f.end);
}

C_VXLGroupColorFlyerCtrlCurve::C_VXLGroupColorFlyerCtrlCurve(uint8_t red, uint8_t green, uint8_t blue, uint32_t start,
                                                             uint32_t end, const S_VXLColorPoint* points,
                                                             uint32_t count, uint8_t inverted)
    : C_VXLGroupUnitCtrlCurve(start, end) {
    m_f.pinCount = 3;
    m_f.pins[0] = red;
    m_f.pins[1] = green;
    m_f.pins[2] = blue;
    m_f.inverted = inverted;
    // With null points the course stays empty whatever count says. Otherwise count records are
    // copied, so the caller's array need not outlive the group.
    if (points) m_points.assign(points, points + count);
}

C_VXLGroupUnitCtrlCurve* C_VXLGroupColorFlyerCtrlCurve::Clone() const {
    // Copies are refused below two points, so every cloned course has a distinct first and last
    // point for RescalePoints and MoveTo to place.
    if (m_points.size() < 2) return nullptr;
    return new (std::nothrow) C_VXLGroupColorFlyerCtrlCurve(m_f.pins[0], m_f.pins[1], m_f.pins[2], m_f.start, m_f.end,
                                                            m_points.data(), GetPointCount(), m_f.inverted);
}

C_VXLGroupUnitCtrlCurve* C_VXLGroupColorEnvelopCtrlCurve::Clone() const {
    if (m_points.size() < 2) return nullptr;
    return new (std::nothrow) C_VXLGroupColorEnvelopCtrlCurve(m_f.pins[0], m_f.pins[1], m_f.pins[2], m_f.start, m_f.end,
                                                              m_points.data(), GetPointCount(), m_f.inverted);
}

void C_VXLGroupColorFlyerCtrlCurve::ScaleTime(double factor) {
    C_VXLGroupUnitCtrlCurve::ScaleTime(factor);
    // Points use the same S(x) as the bounds, so a point that sat exactly on start or end lands on
    // the scaled bound.
    for (S_VXLColorPoint& p : m_points) p.position = vxl::ScaleSamplePosition(p.position, factor);
}

int C_VXLGroupColorFlyerCtrlCurve::RescalePoints(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Returns before touching any point, so a refused rescale leaves the course unchanged.
    if (!vxl::CanRescale(a, b, c, d)) return 0;
    size_t n = m_points.size();
    // Example: [0, 99] onto [100, 299] puts the first point at 100 and the last at 299, and moves
    // an inner point at 50 to trunc(50 / 100 x 200 + 100) = 200. A single point only takes the
    // first-point branch.
    for (size_t i = 0; i < n; ++i) {
        uint32_t& x = m_points[i].position;
        if (i == 0) x = c;
        else if (i == n - 1) x = d;
        else x = vxl::RescalePosition(x, a, b, c, d);
    }
    return 1;
}

namespace {

// Adds a signed shift to a position and clamps the result to 0 below and to the u32 top above
// instead of wrapping.
uint32_t Shifted(uint32_t x, int64_t delta) {
    int64_t v = static_cast<int64_t>(x) + delta;
    if (v < 0) return 0;
    return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// One colour channel (0 red, 1 green, 2 blue) of 0x00BBGGRR.
int Channel(uint32_t color, int ch) { return static_cast<int>((color >> (8 * ch)) & 0xFF); }

}  // namespace

int C_VXLGroupColorFlyerCtrlCurve::MoveTo(uint32_t newStart, uint32_t limit) {
    // The comparison is done in 64 bits, so limit 0 gives -1 and refuses every start instead of
    // wrapping to the u32 top.
    if (static_cast<int64_t>(newStart) > static_cast<int64_t>(limit) - 1) return 0;
    int64_t delta = static_cast<int64_t>(newStart) - m_f.start;
    int64_t newEnd = static_cast<int64_t>(m_f.end) + delta;
    m_f.start = newStart;
    // When the shifted end still fits, start, end and every point move by the same delta.
    if (newEnd <= limit) {
        m_f.end = static_cast<uint32_t>(newEnd < 0 ? 0 : newEnd);
        for (S_VXLColorPoint& p : m_points) p.position = Shifted(p.position, delta);
        return 1;
    }
    // Otherwise the end is cut to limit, and points are shifted in order until the first one whose
    // shifted position would pass it.
    m_f.end = limit;
    for (size_t i = 0; i < m_points.size(); ++i) {
        int64_t moved = static_cast<int64_t>(m_points[i].position) + delta;
        if (moved <= limit) {
            m_points[i].position = Shifted(m_points[i].position, delta);
            continue;
        }
        // The first point past the limit lands on it with the colour the fade has reached there.
        if (i > 0) {
            const S_VXLColorPoint& prev = m_points[i - 1];
            // t is how far the limit lies between the already shifted previous point and this
            // point's shifted position. Example: previous at 110, this one moved to 159 and limit
            // 120 give t = 10 / 49, so each channel moves about a fifth of the way from the
            // previous colour.
            double t = (static_cast<double>(limit) - prev.position) / (static_cast<double>(moved) - prev.position);
            uint32_t color = 0;
            for (int ch = 0; ch < 3; ++ch) {
                int a = Channel(prev.color, ch);
                int b = Channel(m_points[i].color, ch);
                // Each channel is truncated toward zero, and its low byte is put back at its own
                // shift in 0x00BBGGRR.
                int v = static_cast<int>(std::trunc(t * (b - a) + a));
                color |= static_cast<uint32_t>(v & 0xFF) << (8 * ch);
            }
            m_points[i].color = color;
        }
        // If the very first point already passes the limit, it keeps its colour and only moves to
        // limit. The resize drops every point after the one placed here.
        m_points[i].position = limit;
        m_points.resize(i + 1);
        break;
    }
    return 1;
}

int C_VXLGroupColorEnvelopCtrlCurve::MoveTo(uint32_t newStart, uint32_t limit) {
    if (static_cast<int64_t>(newStart) > static_cast<int64_t>(limit) - 1) return 0;
    uint32_t oldStart = m_f.start;
    uint32_t oldEnd = m_f.end;
    // The new end keeps the old span length and is cut at limit when it would pass it.
    int64_t span = static_cast<int64_t>(oldEnd) - oldStart;
    int64_t newEnd = static_cast<int64_t>(newStart) + span;
    bool clipped = newEnd > limit;
    if (clipped) newEnd = limit;
    m_f.start = newStart;
    m_f.end = static_cast<uint32_t>(newEnd < 0 ? 0 : newEnd);
    // Start and end are updated even when the course has no points.
    if (m_points.empty()) return 1;
    if (!clipped) {
        int64_t delta = static_cast<int64_t>(newStart) - oldStart;
        for (S_VXLColorPoint& p : m_points) p.position = Shifted(p.position, delta);
        return 1;
    }
    // A cut course is compressed: each position is measured from the first point, scaled by new
    // length over old length, and added to the first point's shifted position. Example: span 0 to
    // 99 moved to 60 with limit 120 gives lengths 100 and 61; a point at 0 goes to 60 and a point
    // at 99 goes to trunc(60 + 0.61 x 99) = 120.
    double oldLength = static_cast<double>(oldEnd) - oldStart + 1.0;
    double newLength = static_cast<double>(m_f.end) - m_f.start + 1.0;
    double first = m_points.front().position;
    double base = static_cast<double>(newStart) + (first - oldStart);
    for (S_VXLColorPoint& p : m_points)
        p.position = vxl::ClampPosition(std::trunc(base + newLength / oldLength * (p.position - first)));
    return 1;
}

int C_VXLGroupPinCtrlCurve::Attach(I_WavData* source) {
    RemoveAll();
    // Without a sound or its info the index stays -1. A count of 100 gives 99, and a count of 0
    // also gives -1.
    m_lastSample = -1;
    if (source && source->GetWavInfo()) m_lastSample = static_cast<int32_t>(source->GetWavInfo()->GetSampleCount()) - 1;
    return 0;
}

int C_VXLGroupPinCtrlCurve::AddPlaceholderGroup(uint32_t start, uint32_t end) {
    // The nothrow allocation turns a failed allocation into the result 1 instead of an exception.
    auto* g = new (std::nothrow) C_VXLGroupUnknownCtrlCurve(start, end);
    if (!g) return 1;
    Add(g);
    return 0;
}

namespace {

template <class G>
G* MakeGroup(uint32_t red, uint32_t green, uint32_t blue, uint32_t start, uint32_t end, const S_VXLColorPoint* points,
             uint32_t count, uint8_t inverted) {
    // Null points with a non-zero count are refused. A count of 0 with null points builds a group
    // whose course is empty.
    if (count > 0 && !points) return nullptr;
    // Catches bad_alloc from the group allocation or from copying the points, so the Add methods
    // get null instead of an exception.
    try {
        // Pin numbers keep only their low byte here, so 257 becomes pin 1.
        return new G(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue), start, end,
                     points, count, inverted);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

C_VXLGroupColorFlyerCtrlCurve* C_VXLGroupPinCtrlCurve::AddColorFlyerGroup(uint32_t red, uint32_t green, uint32_t blue,
                                                                          uint32_t start, uint32_t end,
                                                                          const S_VXLColorPoint* points, uint32_t count,
                                                                          uint8_t inverted) {
    auto* g = MakeGroup<C_VXLGroupColorFlyerCtrlCurve>(red, green, blue, start, end, points, count, inverted);
    // A null group is never passed to Add, so a failed build leaves the list as it was.
    if (g) Add(g);
    return g;
}

C_VXLGroupColorEnvelopCtrlCurve* C_VXLGroupPinCtrlCurve::AddColorEnvelopGroup(uint32_t red, uint32_t green,
                                                                              uint32_t blue, uint32_t start,
                                                                              uint32_t end,
                                                                              const S_VXLColorPoint* points,
                                                                              uint32_t count, uint8_t inverted) {
    auto* g = MakeGroup<C_VXLGroupColorEnvelopCtrlCurve>(red, green, blue, start, end, points, count, inverted);
    if (g) Add(g);
    return g;
}
