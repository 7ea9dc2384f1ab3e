/*
 * Renders control curves: one level per sample for the span that starts at m_start, written into
 * an output array of GetLength() values. Each kind's Render builds its course from its own model:
 * a constant level, flash, sine and triangle waves timed from a frequency and sample rate, ramps,
 * Catmull-Rom splines and polylines through control points, free-drawn step points, a loudness
 * gate, and envelopes that turn windowed sample magnitudes into spline points. SpanSink lets the
 * point-based kinds trace the whole course from their first point while storing only the part that
 * falls in the span. MoveTo and ScaleTime keep each kind's extra positions in step with the span.
 * Every Clone returns null when memory runs out.
 */
#include "ledpwm/UnitCurve.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "ledpwm/ColorMapGen.h"

namespace {

// A new object, or null when memory runs out (also inside the object's own containers).
template <class T, class... Args>
T* NewOrNull(Args&&... args) {
    // bad_alloc thrown while copying the source object's containers is caught here as well.
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Truncates toward zero, so adding 0.5 first rounds only non-negative values to the nearest
// integer.
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

int ClampLevel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Writes the values of a work array that starts at some sample position into the part of an
// output span it overlaps. Work indices outside [0, size) and outside the span are dropped, so
// a course whose points lie far beyond the span costs no memory for the parts nobody sees.
class SpanSink {
public:
    // size: work array length; first: the work index of out[0]; count: output values.
    SpanSink(uint16_t* out, int64_t size, int64_t first, int64_t count)
        : m_out(out), m_size(size), m_first(first), m_count(count) {}

    // For example, with size 100, first 40 and count 20, work index 45 lands in out[5], while 30
    // and 70 are dropped.
    void Put(int64_t k, int v) {
        if (k < 0 || k >= m_size) return;
        int64_t i = k - m_first;
        if (i >= 0 && i < m_count) m_out[i] = static_cast<uint16_t>(v);
    }
    // The work indices of [k, k + n) that reach the output, as offsets j in [*from, *to) from k.
    bool Clip(int64_t k, int64_t n, int64_t* from, int64_t* to) const {
        // For example, k 30, n 20, first 40, count 20 and size 100 give lo 40 and hi 50, so the
        // offsets run from 10 to 20.
        int64_t lo = std::max<int64_t>({k, 0, m_first});
        int64_t hi = std::min<int64_t>({k + n, m_size, m_first + m_count});
        *from = lo - k;
        *to = hi - k;
        return lo < hi;
    }

private:
    uint16_t* m_out;
    int64_t m_size;
    int64_t m_first;
    int64_t m_count;
};

// The work array from the first to the last control point: its length (0 when the points run
// backwards) and where the span's first sample falls in it.
SpanSink PointSink(uint16_t* out, uint32_t x0, uint32_t xLast, uint32_t start, uint32_t length) {
    // first is the span's start measured from the first point and may be negative. For example, x0
    // 1000 and start 990 give -10, so work index 0 goes to out[10].
    int64_t size = xLast >= x0 ? static_cast<int64_t>(xLast) - x0 + 1 : 0;
    return SpanSink(out, size, static_cast<int64_t>(start) - x0, length);
}

void Invert(uint16_t* out, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<uint16_t>(255 - out[i]);
}

// The control points of a course that follows the sound over [start, end]: the first and the last
// sample's magnitude, and between them one point in the middle of each whole window of samples
// and one for the shorter rest, each from summary(first, last) of its samples; level turns a
// magnitude into a level.
template <class Summary, class Level>
std::vector<tagVXLCurveCtrlPoint> WindowedPoints(const int16_t* samples, int64_t start, int64_t end, int64_t window,
                                                 Summary summary, Level level) {
    // Example: start 0, end 1000 and window 255 give points at 0, then at 128, 383 and 638 for the
    // windows starting at 1, 256 and 511. The rest, 766 to 1000, is 235 samples long and gets a
    // point at 882, and the final point sits at 1000. No middle point is added when fewer than
    // three samples remain after the whole windows.
    std::vector<tagVXLCurveCtrlPoint> pts;
    auto add = [&](int64_t pos, int64_t m) {
        tagVXLCurveCtrlPoint p{};
        vxl::SetPointPos(p, static_cast<uint32_t>(pos));
        p.y = level(m);
        pts.push_back(p);
    };
    add(start, vxl::Magnitude(samples[start]));
    int64_t l = start + 1;
    for (; l <= end - window - 1; l += window) add(l + window / 2, summary(l, l + window - 1));
    if (l < end - 1) {
        const auto rest = static_cast<uint16_t>(end - l + 1);
        add(end - rest / 2 - 1, summary(l, end));
    }
    add(end, vxl::Magnitude(samples[end]));
    return pts;
}

// Samples per point of a colour envelope.
constexpr int64_t kColorEnvelopeWindow = 255;

// One coordinate of the Catmull-Rom segment from p1 to p2 at t.
double CatmullRom(double p0, double p1, double p2, double p3, double t) {
    // Uniform Catmull-Rom: t 0 gives p1 and t 1 gives p2, while p0 and p3 shape the tangents.
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

// The phase inside one period; a changed phase is stored back in the curve.
uint64_t PhaseInPeriod(C_VXLUnitCtrlCurve& curve, uint32_t period) {
    // For example, phase 250 and period 100 give 50, and 50 is stored back. A phase of 0 or a
    // period of 0 gives 0 and leaves the curve as it is.
    uint32_t phase = curve.GetPhase();
    if (phase == 0 || period == 0) return 0;
    uint32_t pos = phase % period;
    if (pos != phase) curve.SetPhase(pos);
    return pos;
}

}  // namespace

// ---- base ----

bool C_VXLUnitCtrlCurve::IsValid() const { return m_start < m_end && m_end - m_start - 1 < 2147483646u; }

void C_VXLUnitCtrlCurve::ScaleTime(double factor) {
    // vxl::ScaleSamplePosition scales only the span's ends; kinds with their own positions scale
    // those in their overrides.
    m_start = vxl::ScaleSamplePosition(m_start, factor);
    m_end = vxl::ScaleSamplePosition(m_end, factor);
}

void C_VXLUnitCtrlCurve::SetWaveInfo(uint32_t, const int16_t*) {}

// For example, a span from 100 to 300 moved to 900 with limit 1000 has length 200 and would end at
// 1100. It ends at 1000 instead, and true is returned. A new start at or past the limit changes
// nothing and leaves moved false.
bool C_VXLUnitCtrlCurve::MoveSpan(uint32_t newStart, uint32_t limit, bool* moved) {
    *moved = false;
    if (!(newStart < limit)) return false;
    uint64_t span = m_start < m_end ? m_end - m_start : 0;
    uint64_t end = static_cast<uint64_t>(newStart) + span;
    bool clipped = end > limit;
    m_start = newStart;
    m_end = clipped ? limit : static_cast<uint32_t>(end);
    *moved = true;
    return clipped;
}

void C_VXLUnitCtrlCurve::MoveTo(uint32_t newStart, uint32_t limit) {
    bool moved;
    MoveSpan(newStart, limit, &moved);
}

// Copies only the base fields; the point-based Clones rebuild their points through their
// constructors and then call this.
void C_VXLUnitCtrlCurve::CopyBaseTo(C_VXLUnitCtrlCurve& other) const {
    other.m_start = m_start;
    other.m_end = m_end;
    other.m_phase = m_phase;
    other.m_inverted = m_inverted;
}

// ---- level ----

void C_VXLLevelCtrlCurve::Render(uint16_t* out) { std::fill_n(out, GetLength(), Out(m_level)); }

C_VXLUnitCtrlCurve* C_VXLLevelCtrlCurve::Clone() const { return NewOrNull<C_VXLLevelCtrlCurve>(*this); }

// ---- periodic kinds ----

uint32_t S_VXLFrequency::Period(uint32_t sampleRate) const {
    // The frequency is integer + fraction / 10^digits. For example, 2, 5 and 1 digit give 2.5 Hz,
    // which at 16000 samples per second gives a period of 6400 samples. A frequency that is not
    // positive, NaN included, gives 0.
    double p = std::pow(10.0, digits);
    double hz = integer + fraction / p;
    if (!(hz > 0)) return 0;
    return vxl::ClampPosition(std::trunc(sampleRate / hz));
}

namespace {
bool HasFrequency(const S_VXLFrequency& f) {
    double p = std::pow(10.0, f.digits);
    return p > 0 && f.integer + f.fraction / p > 0;
}
}  // namespace

C_VXLFlashCtrlCurve::C_VXLFlashCtrlCurve(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate,
                                         uint16_t freqInt, uint8_t duty, uint8_t onLevel, uint8_t offLevel,
                                         uint16_t freqFrac, uint8_t fracDigits)
    : C_VXLUnitCtrlCurve(start, end, phase),
      m_sampleRate(sampleRate),
      m_freq{freqInt, freqFrac, fracDigits},
      m_duty(duty),
      m_onLevel(onLevel),
      m_offLevel(offLevel) {}

// Without a frequency the output is left unwritten. The on part is duty percent of the period; for
// example, duty 25 of 6400 samples gives 1600 samples at the on level.
void C_VXLFlashCtrlCurve::Render(uint16_t* out) {
    if (!HasFrequency(m_freq)) return;
    uint32_t period = m_freq.Period(m_sampleRate);
    uint64_t onCount = static_cast<uint64_t>(m_duty) * period / 100;
    // A period of 0 samples has no on part: the course stays at the off level.
    uint64_t pos = PhaseInPeriod(*this, period);
    for (uint32_t i = 0, n = GetLength(); i < n; ++i) {
        out[i] = Out(pos < onCount ? m_onLevel : m_offLevel);
        if (++pos == period) pos = 0;
    }
}

C_VXLUnitCtrlCurve* C_VXLFlashCtrlCurve::Clone() const { return NewOrNull<C_VXLFlashCtrlCurve>(*this); }

C_VXLSineCtrlCurve::C_VXLSineCtrlCurve(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate, uint8_t high,
                                       uint8_t low, uint16_t freqInt, uint16_t freqFrac, uint8_t fracDigits)
    : C_VXLUnitCtrlCurve(start, end, phase),
      m_sampleRate(sampleRate),
      m_high(high),
      m_low(low),
      m_freq{freqInt, freqFrac, fracDigits} {}

void C_VXLSineCtrlCurve::Render(uint16_t* out) {
    if (!HasFrequency(m_freq)) return;
    uint32_t period = m_freq.Period(m_sampleRate);
    if (period == 0) return;
    // For example, high 200 and low 50 give amp 75 and mid 125, so the wave swings between 50 and
    // 200 whichever of the two is larger.
    double amp = std::abs(static_cast<int>(m_high) - static_cast<int>(m_low)) * 0.5;
    double mid = m_low + amp;
    uint64_t pos = PhaseInPeriod(*this, period);
    // The position advances before each value, so one cycle spans period + 1 samples.
    for (uint32_t i = 0, n = GetLength(); i < n; ++i) {
        if (pos < period) ++pos;
        else pos = 0;
        out[i] = Out(Trunc(mid + amp * std::sin(static_cast<double>(pos) / period * 6.2831852)));
    }
}

C_VXLUnitCtrlCurve* C_VXLSineCtrlCurve::Clone() const { return NewOrNull<C_VXLSineCtrlCurve>(*this); }

C_VXLTriangleCtrlCurve::C_VXLTriangleCtrlCurve(uint32_t start, uint32_t end, uint32_t phase, uint32_t peak,
                                               uint32_t sampleRate, uint8_t high, uint8_t low, uint16_t freqInt,
                                               uint16_t freqFrac, uint8_t fracDigits)
    : C_VXLUnitCtrlCurve(start, end, phase),
      m_peak(peak),
      m_sampleRate(sampleRate),
      m_high(high),
      m_low(low),
      m_freq{freqInt, freqFrac, fracDigits} {}

void C_VXLTriangleCtrlCurve::Render(uint16_t* out) {
    uint32_t length = GetLength();
    // When the frequency is missing, when rise or fall is under one sample, or when the length
    // exceeds the int range, the output is left unwritten.
    if (length > 2147483647u || !HasFrequency(m_freq)) return;
    uint32_t period = m_freq.Period(m_sampleRate);
    int64_t rel = std::max<int64_t>(static_cast<int64_t>(m_peak) - m_start + 1, 0);
    // The peak's place inside the span sets the rising share of every period.
    int64_t rise = static_cast<int64_t>(std::trunc(static_cast<double>(rel) / length * period));
    int64_t fall = static_cast<int64_t>(period) - rise;
    if (rise < 1 || fall < 1) return;
    int diff = static_cast<int>(m_high) - static_cast<int>(m_low);
    uint64_t pos = PhaseInPeriod(*this, period);
    for (uint32_t i = 0; i < length; ++i) {
        double v = static_cast<int64_t>(pos) < rise
                       ? m_low + static_cast<double>(diff) / rise * static_cast<double>(pos)
                       : m_high - static_cast<double>(diff) / fall * (static_cast<double>(pos) - rise);
        out[i] = Out(Trunc(v + 0.5));
        if (++pos == period) pos = 0;
    }
}

C_VXLUnitCtrlCurve* C_VXLTriangleCtrlCurve::Clone() const { return NewOrNull<C_VXLTriangleCtrlCurve>(*this); }

// The peak keeps its distance from the start. When the span was cut at the limit, that distance is
// scaled by the ratio of the new length to the old one. The peak is then clamped into the span.
void C_VXLTriangleCtrlCurve::MoveTo(uint32_t newStart, uint32_t limit) {
    uint32_t oldStart = m_start;
    double oldLength = static_cast<double>(GetLength());
    bool moved;
    bool clipped = MoveSpan(newStart, limit, &moved);
    if (!moved) return;
    int64_t offset = static_cast<int64_t>(m_peak) - oldStart;
    int64_t peak = static_cast<int64_t>(newStart) + offset;
    if (clipped) peak = newStart + static_cast<int64_t>(std::trunc(offset * (GetLength() / oldLength)));
    peak = std::clamp<int64_t>(peak, m_start, std::max(m_start, m_end));
    m_peak = static_cast<uint32_t>(peak);
}

// ---- ramp ----

void C_VXLRampCtrlCurve::Render(uint16_t* out) {
    // Each value steps by (end - start) / length, so the last sample falls one step short of the
    // end level. For example, 0 to 100 over 4 samples gives 0, 25, 50 and 75.
    uint32_t length = GetLength();
    double step = (static_cast<double>(m_endLevel) - m_startLevel) / length;
    double v = m_startLevel;
    for (uint32_t i = 0; i < length; ++i) {
        out[i] = Out(Trunc(v + 0.5));
        v += step;
    }
}

C_VXLUnitCtrlCurve* C_VXLRampCtrlCurve::Clone() const { return NewOrNull<C_VXLRampCtrlCurve>(*this); }

void C_VXLRampCtrlCurve::SetStart(uint32_t start) {
    m_start = start;
    // A span that now runs backwards resets the start level to 0; SetEnd below does the same for
    // the end level.
    if (m_end < start) m_startLevel = 0;
}

void C_VXLRampCtrlCurve::SetEnd(uint32_t end) {
    m_end = end;
    if (end < m_start) m_endLevel = 0;
}

void C_VXLRampCtrlCurve::MoveTo(uint32_t newStart, uint32_t limit) {
    // The old length is measured before MoveSpan changes the ends.
    double oldLength = static_cast<double>(m_end) - m_start + 1.0;
    bool moved;
    if (!MoveSpan(newStart, limit, &moved)) return;
    // Cut at the limit: the end level is where the old ramp stood at the new end.
    double newLength = static_cast<double>(m_end) - m_start + 1.0;
    // For example, a ramp from 0 to 200 over 200 samples that is cut to 101 samples gets the end
    // level 101 * 200 / 200 + 0 = 101.
    m_endLevel = static_cast<uint8_t>(
        Trunc(newLength * (static_cast<double>(m_endLevel) - m_startLevel) / oldLength + m_startLevel));
}

// ---- spline and polyline ----

void vxl::RenderSpline(const std::vector<tagVXLCurveCtrlPoint>& points, uint32_t start, uint32_t length, bool inverted,
                       uint16_t* out) {
    // The output is zero-filled, so no points gives all zeros, or all 255 when inverted. Two
    // points are joined by a straight rounded line. More points are joined by Catmull-Rom segments
    // in which the first and last points stand in for their missing neighbours.
    std::fill_n(out, length, uint16_t{0});
    size_t n = points.size();
    if (n > 0) {
        uint32_t x0 = PointPos(points[0]);
        SpanSink sink = PointSink(out, x0, PointPos(points[n - 1]), start, length);
        if (n == 2) {
            double y0 = points[0].y, y1 = points[1].y;
            int64_t dx = static_cast<int64_t>(PointPos(points[1])) - x0;
            int64_t from, to;
            if (dx > 0 && sink.Clip(0, dx + 1, &from, &to))
                for (int64_t i = from; i < to; ++i) sink.Put(i, Trunc(y0 + i * (y1 - y0) / dx + 0.5));
        } else if (n > 2) {
            int64_t k = 0;
            for (size_t s = 0; s + 1 < n; ++s) {
                const auto& p0 = points[s == 0 ? 0 : s - 1];
                const auto& p1 = points[s];
                const auto& p2 = points[s + 1];
                const auto& p3 = points[std::min(s + 2, n - 1)];
                double X0 = PointPos(p0), X1 = PointPos(p1), X2 = PointPos(p2), X3 = PointPos(p3);
                sink.Put(k++, p1.y);
                int64_t prevX = PointPos(p1);
                int prevY = p1.y;
                double t = 0;
                // Each segment is sampled at 50 values of t. Whenever x moves past prevX, the new
                // samples are filled by straight lines from the previous sampled point and clamped
                // to 0..255. x is capped at p2 so that a segment never writes past its end point.
                for (int step = 0; step < 50; ++step) {
                    t += 0.02;
                    int64_t x = static_cast<int64_t>(std::trunc(CatmullRom(X0, X1, X2, X3, t) + 0.5));
                    x = std::min<int64_t>(x, PointPos(p2));
                    if (x <= prevX) continue;
                    int y = Trunc(CatmullRom(p0.y, p1.y, p2.y, p3.y, t) + 0.5);
                    int64_t dx = x - prevX;
                    int64_t from, to;
                    if (sink.Clip(k, dx, &from, &to))
                        for (int64_t j = from; j < to; ++j)
                            sink.Put(k + j,
                                     ClampLevel(Trunc(prevY + (j + 1) * static_cast<double>(y - prevY) / dx + 0.5)));
                    k += dx;
                    prevX = x;
                    prevY = y;
                }
                // The next segment's first value replaces this segment's last one.
                --k;
            }
        }
        // Both end points are rewritten with their exact levels, which also covers the case of a
        // single point.
        sink.Put(0, points[0].y);
        sink.Put(static_cast<int64_t>(PointPos(points[n - 1])) - x0, points[n - 1].y);
    }
    if (inverted) Invert(out, length);
}

C_VXLSplineCtrlCurve::C_VXLSplineCtrlCurve(uint32_t start, uint32_t end, uint32_t phase,
                                           const tagVXLCurveCtrlPoint* points, uint32_t count)
    : C_VXLUnitCtrlCurve(start, end, phase) {
    SetPoints(points, count);
}

// A null array leaves the curve empty and still reports 1.
int C_VXLSplineCtrlCurve::SetPoints(const tagVXLCurveCtrlPoint* points, uint32_t count) {
    RemoveAll();
    if (!points) return 1;
    uint16_t n = static_cast<uint16_t>(count);
    for (uint16_t i = 0; i < n; ++i) Add(points[i], nullptr);
    return 1;
}

std::vector<tagVXLCurveCtrlPoint> C_VXLSplineCtrlCurve::GetPoints() const {
    // GetCount and GetAt are called on a non-const pointer to this object, which the const_cast
    // supplies.
    auto* self = const_cast<C_VXLSplineCtrlCurve*>(this);
    std::vector<tagVXLCurveCtrlPoint> v(static_cast<size_t>(self->GetCount()));
    for (size_t i = 0; i < v.size(); ++i) self->GetAt(static_cast<int>(i), &v[i], nullptr);
    return v;
}

void C_VXLSplineCtrlCurve::ReplacePoints(const std::vector<tagVXLCurveCtrlPoint>& points) {
    RemoveAll();
    for (const auto& p : points) Add(p, nullptr);
}

int C_VXLSplineCtrlCurve::RescalePoints(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // When vxl::CanRescale refuses, the points stay as they are and 0 is returned. Otherwise the
    // first point is pinned to c, the last to d, and the inner points are mapped by
    // vxl::RescalePosition.
    if (!vxl::CanRescale(a, b, c, d)) return 0;
    std::vector<tagVXLCurveCtrlPoint> pts = GetPoints();
    for (size_t i = 0; i < pts.size(); ++i) {
        uint32_t x = i == 0 ? c : (i + 1 == pts.size() ? d : vxl::RescalePosition(vxl::PointPos(pts[i]), a, b, c, d));
        vxl::SetPointPos(pts[i], x);
    }
    ReplacePoints(pts);
    return 1;
}

void C_VXLSplineCtrlCurve::Render(uint16_t* out) {
    vxl::RenderSpline(GetPoints(), m_start, GetLength(), IsInverted(), out);
}

C_VXLUnitCtrlCurve* C_VXLSplineCtrlCurve::Clone() const {
    std::vector<tagVXLCurveCtrlPoint> pts = GetPoints();
    auto* c = NewOrNull<C_VXLSplineCtrlCurve>(m_start, m_end, m_phase, pts.data(), static_cast<uint32_t>(pts.size()));
    if (c) CopyBaseTo(*c);
    return c;
}

void C_VXLSplineCtrlCurve::ScaleTime(double factor) {
    C_VXLUnitCtrlCurve::ScaleTime(factor);
    std::vector<tagVXLCurveCtrlPoint> pts = GetPoints();
    for (auto& p : pts)
        vxl::SetPointPos(p, vxl::ClampPosition(std::trunc((vxl::PointPos(p) + 1.0) * factor + 0.5) - 1.0));
    ReplacePoints(pts);
}

void C_VXLSplineCtrlCurve::MoveTo(uint32_t newStart, uint32_t limit) {
    // delta is taken before MoveSpan overwrites m_start.
    int64_t delta = static_cast<int64_t>(newStart) - m_start;
    bool moved;
    MoveSpan(newStart, limit, &moved);
    if (!moved) return;
    std::vector<tagVXLCurveCtrlPoint> pts = GetPoints();
    for (size_t i = 0; i < pts.size(); ++i) {
        int64_t shifted = static_cast<int64_t>(vxl::PointPos(pts[i])) + delta;
        if (shifted <= limit) {
            vxl::SetPointPos(pts[i], static_cast<uint32_t>(std::max<int64_t>(shifted, 0)));
            continue;
        }
        // The first point past the limit lands on it with the level the course has there.
        if (i > 0) {
            double prevX = vxl::PointPos(pts[i - 1]);
            double prevY = pts[i - 1].y;
            // For example, previous point (900, 100), a shifted point (1100, 200) and limit 1000
            // give level 100 * 100 / 200 + 100 = 150. The points after it are dropped.
            pts[i].y = static_cast<uint8_t>(
                Trunc((pts[i].y - prevY) * (limit - prevX) / (static_cast<double>(shifted) - prevX) + prevY));
        }
        vxl::SetPointPos(pts[i], limit);
        pts.resize(i + 1);
        break;
    }
    ReplacePoints(pts);
}

// Straight, rounded segments between consecutive points. A pair whose positions do not increase is
// skipped without advancing k. The last point is written at its own offset from the first.
void C_VXLPolylineCtrlCurve::Render(uint16_t* out) {
    uint32_t length = GetLength();
    std::fill_n(out, length, uint16_t{0});
    std::vector<tagVXLCurveCtrlPoint> pts = GetPoints();
    size_t n = pts.size();
    if (n == 0) return;
    uint32_t x0 = vxl::PointPos(pts[0]);
    SpanSink sink = PointSink(out, x0, vxl::PointPos(pts[n - 1]), m_start, length);
    int64_t k = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        uint32_t xa = vxl::PointPos(pts[i]), xb = vxl::PointPos(pts[i + 1]);
        if (xa >= xb) continue;
        int64_t dx = static_cast<int64_t>(xb) - xa;
        double step = (static_cast<double>(pts[i + 1].y) - pts[i].y) / dx;
        int64_t from, to;
        if (sink.Clip(k, dx, &from, &to))
            for (int64_t j = from; j < to; ++j) sink.Put(k + j, Out(Trunc(pts[i].y + j * step + 0.5)));
        k += dx;
    }
    sink.Put(static_cast<int64_t>(vxl::PointPos(pts[n - 1])) - x0, Out(pts[n - 1].y));
}

C_VXLUnitCtrlCurve* C_VXLPolylineCtrlCurve::Clone() const {
    std::vector<tagVXLCurveCtrlPoint> pts = GetPoints();
    auto* c = NewOrNull<C_VXLPolylineCtrlCurve>(m_start, m_end, m_phase, pts.data(), static_cast<uint32_t>(pts.size()));
    if (c) CopyBaseTo(*c);
    return c;
}

// ---- free-drawn image ----

void C_VXLNewImageCtrlCurve::AddPoint(uint32_t sample, uint8_t level) {
    tagVXLCurveCtrlPoint p{};
    vxl::SetPointPos(p, sample);
    p.y = level;
    m_points.push_back(p);
}

void C_VXLNewImageCtrlCurve::Render(uint16_t* out) {
    // Each sample takes the latest-listed point at or before it. Walking the points in position
    // order while keeping the highest list index seen gives the same answer in one pass.
    std::vector<std::pair<uint32_t, size_t>> order(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) order[i] = {vxl::PointPos(m_points[i]), i};
    std::sort(order.begin(), order.end());
    size_t next = 0;
    int64_t best = -1;
    for (uint32_t i = 0, n = GetLength(); i < n; ++i) {
        uint32_t s = m_start + i;
        for (; next < order.size() && order[next].first <= s; ++next)
            best = std::max<int64_t>(best, static_cast<int64_t>(order[next].second));
        // Samples before every point are left unwritten, so out keeps what it held there.
        if (best >= 0) out[i] = Out(m_points[static_cast<size_t>(best)].y);
    }
}

C_VXLUnitCtrlCurve* C_VXLNewImageCtrlCurve::Clone() const { return NewOrNull<C_VXLNewImageCtrlCurve>(*this); }

void C_VXLNewImageCtrlCurve::ScaleTime(double factor) {
    C_VXLUnitCtrlCurve::ScaleTime(factor);
    // Truncates the scaled position, unlike the spline's count-based rounding.
    for (auto& p : m_points) vxl::SetPointPos(p, vxl::ClampPosition(std::trunc(factor * vxl::PointPos(p))));
}

void C_VXLNewImageCtrlCurve::MoveTo(uint32_t newStart, uint32_t limit) {
    int64_t delta = static_cast<int64_t>(newStart) - m_start;
    bool moved;
    MoveSpan(newStart, limit, &moved);
    if (!moved) return;
    for (size_t i = 0; i < m_points.size(); ++i) {
        int64_t shifted = static_cast<int64_t>(vxl::PointPos(m_points[i])) + delta;
        if (shifted < 0) continue;
        if (shifted >= limit) {
            // The first point at or past the limit and every point listed after it are dropped.
            m_points.resize(i);
            break;
        }
        vxl::SetPointPos(m_points[i], static_cast<uint32_t>(shifted));
    }
}

// ---- energy ----

C_VXLEnergyCtrlCurve::C_VXLEnergyCtrlCurve(uint32_t start, uint32_t end, uint16_t window, uint8_t quiet, uint8_t loud,
                                           uint16_t threshold, const int16_t* samples)
    : C_VXLUnitCtrlCurve(start, end),
      m_window(window),
      m_quiet(quiet),
      m_loud(loud),
      m_threshold(threshold),
      m_samples(samples) {}

// A gate on loudness: each sample votes +1 when its magnitude reaches the threshold and -1
// otherwise. The output is loud when the votes of the samples within half a window on either side,
// clipped to the span, are positive. A tie gives quiet. The sample array is indexed by absolute
// sample position.
void C_VXLEnergyCtrlCurve::Render(uint16_t* out) {
    if (!m_samples) return;
    int64_t half = m_window / 2;
    int64_t start = m_start;
    int64_t end = start + GetLength() - 1;
    auto vote = [&](int64_t i) { return vxl::Magnitude(m_samples[i]) >= m_threshold ? 1 : -1; };
    // A window of up to 65535 samples needs more than 16 bits for its score.
    int32_t score = 0;
    // The first window covers only start to start + half. Afterwards each step drops the vote
    // leaving on the left and adds the one entering on the right.
    for (int64_t i = start, last = std::min(start + half, end); i <= last; ++i) score += vote(i);
    for (int64_t i = start; i <= end; ++i) {
        out[i - start] = Out(score > 0 ? m_loud : m_quiet);
        if (i - half >= start) score -= vote(i - half);
        if (i + 1 + half <= end) score += vote(i + 1 + half);
    }
}

C_VXLUnitCtrlCurve* C_VXLEnergyCtrlCurve::Clone() const { return NewOrNull<C_VXLEnergyCtrlCurve>(*this); }

// ---- envelope ----

C_VXLEnvelopCtrlCurve::C_VXLEnvelopCtrlCurve(uint32_t start, uint32_t end, uint16_t window, const int16_t* samples,
                                             uint32_t transferCount, const tagVXLCurveCtrlPoint* transfer)
    : C_VXLUnitCtrlCurve(start, end), m_samples(samples), m_window(window) {
    // Without a transfer curve the mapping is the identity, from 0 to 0 and from 255 to 255.
    if (transfer && transferCount > 0) m_transfer.assign(transfer, transfer + transferCount);
    else m_transfer = {{0, 0}, {255, 255}};
}

void C_VXLEnvelopCtrlCurve::Render(uint16_t* out) {
    if (!m_samples) return;
    uint16_t map[256];
    // The transfer spline turns a 0..255 magnitude into a level.
    vxl::RenderSpline(m_transfer, 0, 256, false, map);
    // Magnitudes before the first transfer point and after the last hold those points' levels.
    const uint32_t below = std::min<uint32_t>(vxl::PointPos(m_transfer.front()), 256);
    // For example, a first transfer point at 20 with level 40 sets map[0] to map[19] to 40.
    std::fill_n(map, below, uint16_t{m_transfer.front().y});
    const uint32_t above = std::min<uint32_t>(vxl::PointPos(m_transfer.back()), 255);
    std::fill(map + above + 1, map + 256, uint16_t{m_transfer.back().y});
    auto level = [&](int64_t m) -> uint8_t {
        // A magnitude is scaled to 0..255 and rounded. For example, 16384 becomes 128; the % 256
        // keeps the index inside the map.
        return static_cast<uint8_t>(map[Trunc(static_cast<double>(m) * 255.0 / 32768 + 0.5) % 256] & 0xFF);
    };
    auto peak = [&](int64_t first, int64_t last) {
        int m = 0;
        for (int64_t i = first; i <= last; ++i) m = std::max(m, vxl::Magnitude(m_samples[i]));
        return int64_t{m};
    };
    // A window of 0 would never advance; every sample then makes its own window.
    const int64_t window = m_window == 0 ? 1 : m_window;
    const std::vector<tagVXLCurveCtrlPoint> pts =
        WindowedPoints(m_samples, m_start, int64_t{m_start} + GetLength() - 1, window, peak, level);
    vxl::RenderSpline(pts, m_start, GetLength(), IsInverted(), out);
}

C_VXLUnitCtrlCurve* C_VXLEnvelopCtrlCurve::Clone() const { return NewOrNull<C_VXLEnvelopCtrlCurve>(*this); }

// ---- colour kinds ----

C_VXLColorFlyerCtrlCurve::C_VXLColorFlyerCtrlCurve(uint32_t start, uint32_t end, uint8_t colorPin, uint32_t groupIndex,
                                                   const VXLGroupVector* groups)
    : C_VXLUnitCtrlCurve(start, end), m_colorPin(colorPin), m_groupIndex(groupIndex), m_groups(groups) {}

bool C_VXLColorFlyerCtrlCurve::IsValid() const {
    // Valid only when the group index names a group slot that is present and not null.
    return C_VXLUnitCtrlCurve::IsValid() && m_groups && m_groupIndex < m_groups->size() &&
           (*m_groups)[m_groupIndex] != nullptr;
}

const C_VXLGroupColorFlyerCtrlCurve* C_VXLColorFlyerCtrlCurve::Group(int kind) const {
    if (!m_groups || m_groupIndex >= m_groups->size()) return nullptr;
    const C_VXLGroupUnitCtrlCurve* g = (*m_groups)[m_groupIndex];
    // A group of another kind is treated as missing, so the caller renders nothing.
    if (!g || g->GetKind() != kind) return nullptr;
    return static_cast<const C_VXLGroupColorFlyerCtrlCurve*>(g);
}

int C_VXLColorFlyerCtrlCurve::ChannelIn(const C_VXLGroupColorFlyerCtrlCurve& group) const {
    // Only the group's first three pins are searched. Channel i picks byte i of a colour, with
    // channel 0 the lowest byte, and 255 makes every level 0.
    for (int i = 0; i < 3 && i < group.GetPinCount(); ++i)
        if (group.GetPin(i) == m_colorPin) return i;
    return 255;
}

void C_VXLColorFlyerCtrlCurve::Render(uint16_t* out) {
    const C_VXLGroupColorFlyerCtrlCurve* group = Group(C_VXLGroupUnitCtrlCurve::kColorFlyer);
    if (!group || group->Points().empty()) return;
    const std::vector<S_VXLColorPoint>& c = group->Points();
    int channel = ChannelIn(*group);
    auto level = [channel](const S_VXLColorPoint& p) -> int {
        return channel <= 2 ? static_cast<int>((p.color >> (8 * channel)) & 0xFF) : 0;
    };
    uint32_t length = GetLength();
    std::fill_n(out, length, uint16_t{0});
    size_t m = c.size();
    uint32_t x0 = c[0].position;
    // The work array runs from the first colour point to the last point or to the span's end,
    // whichever is later.
    uint32_t last = std::max(c[m - 1].position, m_end);
    SpanSink sink = PointSink(out, x0, last, m_start, length);
    int64_t k = 0;
    for (size_t i = 0; i + 1 < m; ++i) {
        if (c[i].position >= c[i + 1].position) continue;
        int64_t d = static_cast<int64_t>(c[i + 1].position) - c[i].position;
        int a = level(c[i]), b = level(c[i + 1]);
        int64_t from, to;
        if (sink.Clip(k, d, &from, &to))
            for (int64_t j = from; j < to; ++j)
                sink.Put(k + j, c[i].fade ? Trunc(a + j * static_cast<double>(b - a) / d + 0.5) : a);
        k += d;
    }
    if (c[m - 1].position >= m_end) {
        // When the last point is at or past the span's end, it takes its own level if the point
        // before it fades, and that earlier point's level otherwise.
        int lastLevel = m < 2 ? level(c[0]) : (c[m - 2].fade ? level(c[m - 1]) : level(c[m - 2]));
        sink.Put(static_cast<int64_t>(c[m - 1].position) - x0, lastLevel);
    } else {
        // After the last point the course runs to the span's end: held, or faded back to the first colour.
        int64_t g = static_cast<int64_t>(m_end) - c[m - 1].position + 1;
        int a = level(c[m - 1]), b = level(c[0]);
        int64_t from, to;
        if (sink.Clip(k, g, &from, &to))
            for (int64_t j = from; j < to; ++j) {
                int v = a;
                // A fading tail lands exactly on the first colour's level at the span's end.
                if (c[m - 1].fade) v = j == g - 1 ? b : Trunc(a + j * static_cast<double>(b - a) / (g - 1) + 0.5);
                sink.Put(k + j, v);
            }
    }
    // Inversion follows the group's flag, not the curve's own.
    if (group->IsInverted()) Invert(out, length);
}

C_VXLUnitCtrlCurve* C_VXLColorFlyerCtrlCurve::Clone() const { return NewOrNull<C_VXLColorFlyerCtrlCurve>(*this); }

C_VXLColorEnvelopCtrlCurve::C_VXLColorEnvelopCtrlCurve(uint32_t start, uint32_t end, uint8_t colorPin,
                                                       uint32_t groupIndex, const VXLGroupVector* groups,
                                                       const int16_t* samples)
    : C_VXLColorFlyerCtrlCurve(start, end, colorPin, groupIndex, groups), m_samples(samples) {}

void C_VXLColorEnvelopCtrlCurve::Render(uint16_t* out) {
    const C_VXLGroupColorFlyerCtrlCurve* group = Group(C_VXLGroupUnitCtrlCurve::kColorEnvelop);
    if (!group || !m_samples) return;
    uint8_t map[255];
    // When the group's colours give no channel map, nothing is rendered.
    if (!ColorMapGen(group->Points()).GenerateChannelMap(ChannelIn(*group), map, 255)) return;
    // For example, magnitude 16384 maps to entry 127, and the largest magnitudes are capped at
    // entry 254.
    auto level = [&](int64_t m) -> uint8_t { return map[std::min<int64_t>(m * 255 / 32768, 254)]; };
    auto mean = [&](int64_t first, int64_t last) {
        int64_t s = 0;
        for (int64_t i = first; i <= last; ++i) s += vxl::Magnitude(m_samples[i]);
        // Each window contributes the mean magnitude of its samples, taken over windows of 255
        // samples.
        return s / static_cast<uint16_t>(last - first + 1);
    };
    const std::vector<tagVXLCurveCtrlPoint> pts =
        WindowedPoints(m_samples, m_start, int64_t{m_start} + GetLength() - 1, kColorEnvelopeWindow, mean, level);
    vxl::RenderSpline(pts, m_start, GetLength(), group->IsInverted(), out);
}

C_VXLUnitCtrlCurve* C_VXLColorEnvelopCtrlCurve::Clone() const { return NewOrNull<C_VXLColorEnvelopCtrlCurve>(*this); }
