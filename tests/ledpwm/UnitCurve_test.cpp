// Unit curves: the rendered levels of every kind against values worked out by hand from the
// rules (rounding, inversion, periods, spline segments), and the bounded handling of odd input.
#include "ledpwm/UnitCurve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

template <class Curve>
std::vector<uint16_t> UnitCurveRenderOf(Curve& c, uint16_t fill = 0) {
    std::vector<uint16_t> out(c.GetLength(), fill);
    c.Render(out.data());
    return out;
}

tagVXLCurveCtrlPoint UnitCurvePt(uint32_t x, uint8_t y) {
    tagVXLCurveCtrlPoint p{};
    vxl::SetPointPos(p, x);
    p.y = y;
    return p;
}

TEST(UnitCurveBase, SpanLengthAndValidity) {
    C_VXLLevelCtrlCurve single(10, 10, 7);
    EXPECT_EQ(UnitCurveRenderOf(single), std::vector<uint16_t>{7});
    EXPECT_FALSE(single.IsValid());

    C_VXLLevelCtrlCurve backwards(20, 10, 7);
    EXPECT_EQ(backwards.GetLength(), 1u);
    EXPECT_FALSE(backwards.IsValid());

    EXPECT_TRUE(C_VXLLevelCtrlCurve(0, 2147483646u, 1).IsValid());  // 2147483647 samples
    EXPECT_FALSE(C_VXLLevelCtrlCurve(0, 2147483647u, 1).IsValid());

    C_VXLLevelCtrlCurve inv(0, 2, 200);
    inv.SetInverted(true);
    EXPECT_EQ(UnitCurveRenderOf(inv), (std::vector<uint16_t>{55, 55, 55}));
}

TEST(UnitCurveBase, MoveToAndScaleTime) {
    C_VXLLevelCtrlCurve c(10, 19, 1);
    c.MoveTo(100, 100);  // not below the limit: nothing moves
    EXPECT_EQ(c.GetStart(), 10u);
    c.MoveTo(95, 100);  // keeps 10 samples but ends at the limit
    EXPECT_EQ(c.GetStart(), 95u);
    EXPECT_EQ(c.GetEnd(), 100u);
    C_VXLLevelCtrlCurve top(0, 100, 1);
    top.MoveTo(0xFFFFFFF0u, 0xFFFFFFFFu);  // the kept length would pass the top of u32
    EXPECT_EQ(top.GetEnd(), 0xFFFFFFFFu);

    C_VXLLevelCtrlCurve s(0, 99, 1);
    s.ScaleTime(2.0);  // S(x) = trunc((x + 1) f + 0.5 - 1)
    EXPECT_EQ(s.GetStart(), 1u);
    EXPECT_EQ(s.GetEnd(), 199u);
    s.ScaleTime(0.0);  // negative results become 0
    EXPECT_EQ(s.GetStart(), 0u);
    EXPECT_EQ(s.GetEnd(), 0u);
}

TEST(RampCurve, RoundsEveryStepAndStopsShortOfTheEndLevel) {
    C_VXLRampCtrlCurve ramp(0, 255, 0, 255);
    auto v = UnitCurveRenderOf(ramp);
    ASSERT_EQ(v.size(), 256u);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], static_cast<uint16_t>(i * 255.0 / 256 + 0.5)) << i;
    EXPECT_EQ(v.back(), 254);

    C_VXLRampCtrlCurve down(0, 3, 100, 0);
    down.SetInverted(true);
    EXPECT_EQ(UnitCurveRenderOf(down), (std::vector<uint16_t>{155, 180, 205, 230}));
}

TEST(RampCurve, BoundsAndMove) {
    C_VXLRampCtrlCurve r(10, 20, 50, 150);
    r.SetEnd(5);  // before the start: end level drops to 0
    EXPECT_EQ(r.GetEndLevel(), 0);
    C_VXLRampCtrlCurve s(10, 20, 50, 150);
    s.SetStart(30);
    EXPECT_EQ(s.GetStartLevel(), 0);

    C_VXLRampCtrlCurve m(0, 99, 0, 200);  // 100 samples
    m.MoveTo(50, 99);                     // cut to 50 samples: half way up
    EXPECT_EQ(m.GetEnd(), 99u);
    EXPECT_EQ(m.GetEndLevel(), 100);
}

TEST(FlashCurve, DutyCycleAndPhase) {
    // 10 Hz at 1000 samples per second: 100-sample period, half of it on.
    C_VXLFlashCtrlCurve f(0, 199, 0, 1000, 10, 50, 200, 20, 0, 0);
    auto v = UnitCurveRenderOf(f);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], (i % 100) < 50 ? 200 : 20) << i;

    C_VXLFlashCtrlCurve p(0, 99, 130, 1000, 10, 50, 200, 20, 0, 0);
    auto w = UnitCurveRenderOf(p);
    EXPECT_EQ(p.GetPhase(), 30u);
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i], (i + 30) % 100 < 50 ? 200 : 20) << i;

    // 2.5 Hz written as 2 + 5 / 10^1: a 400-sample period.
    C_VXLFlashCtrlCurve frac(0, 399, 0, 1000, 2, 25, 9, 1, 5, 1);
    auto x = UnitCurveRenderOf(frac);
    EXPECT_EQ(x[99], 9);
    EXPECT_EQ(x[100], 1);
}

TEST(FlashCurve, DegenerateFrequencies) {
    C_VXLFlashCtrlCurve none(0, 9, 0, 1000, 0, 50, 200, 20, 0, 0);  // 0 Hz: nothing written
    EXPECT_EQ(UnitCurveRenderOf(none, 77), std::vector<uint16_t>(10, 77));

    // Faster than the sample rate: a 0-sample period, so the course stays off, whatever the phase.
    C_VXLFlashCtrlCurve fast(0, 9, 5, 1000, 5000, 50, 200, 20, 0, 0);
    EXPECT_EQ(UnitCurveRenderOf(fast), std::vector<uint16_t>(10, 20));
}

TEST(SineCurve, AdvancesBeforeEachValue) {
    // 100 Hz at 1000 sps: period 10; the first value already uses position 1.
    C_VXLSineCtrlCurve s(0, 10, 0, 1000, 200, 100, 100, 0, 0);
    auto v = UnitCurveRenderOf(s);
    for (int i = 0; i < 11; ++i) {
        int pos = (i + 1) % 11;
        EXPECT_EQ(v[i], static_cast<int>(150 + 50 * std::sin(pos / 10.0 * 6.2831852))) << i;
    }
    EXPECT_EQ(v[9], 149);   // pos 10: 6.2831852 is just under 2 pi, so the sine is just below 0
    EXPECT_EQ(v[10], 150);  // pos 0

    // Swapped levels: the same amplitude, centred on low + half the difference.
    C_VXLSineCtrlCurve sw(0, 10, 0, 1000, 100, 200, 100, 0, 0);
    auto w = UnitCurveRenderOf(sw);
    EXPECT_EQ(w[10], 250);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()) - *std::min_element(w.begin(), w.end()),
              *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()));

    C_VXLSineCtrlCurve ph(0, 10, 25, 1000, 200, 100, 100, 0, 0);
    UnitCurveRenderOf(ph);
    EXPECT_EQ(ph.GetPhase(), 5u);
}

TEST(TriangleCurve, PeakSetsTheRisingShare) {
    // Span of 100, peak at sample 49: rel 50, so half of each 10-sample period rises.
    C_VXLTriangleCtrlCurve t(0, 99, 0, 49, 1000, 100, 0, 100, 0, 0);
    auto v = UnitCurveRenderOf(t);
    std::vector<uint16_t> period = {0, 20, 40, 60, 80, 100, 80, 60, 40, 20};
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], period[i % 10]) << i;

    // Peak before the span (no rise) or at its very end (no fall): nothing is written.
    C_VXLTriangleCtrlCurve noRise(10, 109, 0, 5, 1000, 100, 0, 100, 0, 0);
    EXPECT_EQ(UnitCurveRenderOf(noRise, 7), std::vector<uint16_t>(100, 7));
    C_VXLTriangleCtrlCurve noFall(0, 99, 0, 99, 1000, 100, 0, 100, 0, 0);
    EXPECT_EQ(UnitCurveRenderOf(noFall, 7), std::vector<uint16_t>(100, 7));
}

TEST(TriangleCurve, MoveKeepsOrScalesThePeak) {
    C_VXLTriangleCtrlCurve t(0, 99, 0, 40, 1000, 100, 0, 100, 0, 0);
    t.MoveTo(100, 1000);
    EXPECT_EQ(t.GetPeak(), 140u);
    t.MoveTo(950, 999);  // 100 samples cut to 50: offset 40 becomes 20
    EXPECT_EQ(t.GetPeak(), 970u);
}

TEST(SplineCurve, TwoPointsAreAStraightLine) {
    tagVXLCurveCtrlPoint pts[] = {UnitCurvePt(0, 0), UnitCurvePt(10, 100)};
    C_VXLSplineCtrlCurve s(0, 10, 0, pts, 2);
    std::vector<uint16_t> line = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    EXPECT_EQ(UnitCurveRenderOf(s), line);
    s.SetInverted(true);
    auto inv = UnitCurveRenderOf(s);
    for (size_t i = 0; i < line.size(); ++i) EXPECT_EQ(inv[i], 255 - line[i]);

    // Points beyond the span: only [start, end] is rendered.
    tagVXLCurveCtrlPoint wide[] = {UnitCurvePt(0, 0), UnitCurvePt(100, 100)};
    C_VXLSplineCtrlCurve part(10, 12, 0, wide, 2);
    EXPECT_EQ(UnitCurveRenderOf(part), (std::vector<uint16_t>{10, 11, 12}));
}

TEST(SplineCurve, ManyPointsPassThroughEveryPoint) {
    tagVXLCurveCtrlPoint pts[] = {UnitCurvePt(0, 0), UnitCurvePt(20, 200), UnitCurvePt(40, 50), UnitCurvePt(60, 255),
                                  UnitCurvePt(80, 0)};
    C_VXLSplineCtrlCurve s(0, 80, 0, pts, 5);
    auto v = UnitCurveRenderOf(s);
    for (const auto& p : pts) EXPECT_EQ(v[vxl::PointPos(p)], p.y) << vxl::PointPos(p);
    for (uint16_t x : v) EXPECT_LE(x, 255);
    // A rising segment between neighbours that rise as well never falls.
    tagVXLCurveCtrlPoint up[] = {UnitCurvePt(0, 0), UnitCurvePt(10, 50), UnitCurvePt(20, 100), UnitCurvePt(30, 150)};
    C_VXLSplineCtrlCurve u(0, 30, 0, up, 4);
    auto w = UnitCurveRenderOf(u);
    for (size_t i = 1; i < w.size(); ++i) EXPECT_GE(w[i], w[i - 1]) << i;
}

TEST(SplineCurve, OddPointSetsStayBounded) {
    // Points four billion samples apart: only the span is computed.
    tagVXLCurveCtrlPoint far[] = {UnitCurvePt(0, 0), UnitCurvePt(4000000000u, 255)};
    C_VXLSplineCtrlCurve f(0, 9, 0, far, 2);
    EXPECT_EQ(UnitCurveRenderOf(f), std::vector<uint16_t>(10, 0));
    tagVXLCurveCtrlPoint far3[] = {UnitCurvePt(0, 0), UnitCurvePt(2000000000u, 100), UnitCurvePt(4000000000u, 255)};
    C_VXLSplineCtrlCurve f3(1999999995u, 2000000004u, 0, far3, 3);
    auto v = UnitCurveRenderOf(f3);
    EXPECT_EQ(v[5], 100);

    C_VXLSplineCtrlCurve empty(0, 4, 0, nullptr, 0);
    EXPECT_EQ(UnitCurveRenderOf(empty, 9), std::vector<uint16_t>(5, 0));
    // A span that starts before the first point: uncovered samples get 0.
    tagVXLCurveCtrlPoint late[] = {UnitCurvePt(3, 10), UnitCurvePt(5, 30)};
    C_VXLSplineCtrlCurve l(0, 5, 0, late, 2);
    EXPECT_EQ(UnitCurveRenderOf(l), (std::vector<uint16_t>{0, 0, 0, 10, 20, 30}));
}

TEST(SplineCurve, PointEditing) {
    tagVXLCurveCtrlPoint pts[] = {UnitCurvePt(0, 0), UnitCurvePt(50, 10), UnitCurvePt(99, 20)};
    C_VXLSplineCtrlCurve s(0, 99, 0, pts, 3);
    EXPECT_EQ(s.RescalePoints(0, 99, 0, 0), 0);  // a one-sample target range
    EXPECT_EQ(s.RescalePoints(0, 99, 100, 299), 1);
    auto r = s.GetPoints();
    EXPECT_EQ(vxl::PointPos(r[0]), 100u);
    EXPECT_EQ(vxl::PointPos(r[1]), 200u);  // trunc(50 / 100 x 200 + 100)
    EXPECT_EQ(vxl::PointPos(r[2]), 299u);

    // Moved so that the end passes the limit: the cut point lands on the limit at the level
    // the straight line between its neighbours reaches there.
    tagVXLCurveCtrlPoint m[] = {UnitCurvePt(0, 0), UnitCurvePt(50, 100), UnitCurvePt(100, 200)};
    C_VXLSplineCtrlCurve mv(0, 100, 0, m, 3);
    mv.MoveTo(20, 100);
    auto q = mv.GetPoints();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(vxl::PointPos(q[1]), 70u);
    EXPECT_EQ(vxl::PointPos(q[2]), 100u);
    EXPECT_EQ(q[2].y, 160);  // 100 + (200 - 100) x 30 / 50
    EXPECT_EQ(mv.GetEnd(), 100u);

    C_VXLSplineCtrlCurve sc(0, 9, 0, pts, 3);
    sc.ScaleTime(2.0);
    auto t = sc.GetPoints();
    EXPECT_EQ(vxl::PointPos(t[1]), 101u);  // trunc(51 x 2 + 0.5) - 1

    auto* copy = mv.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKind(), C_VXLUnitCtrlCurve::kSpline);
    EXPECT_EQ(static_cast<C_VXLSplineCtrlCurve*>(copy)->GetPoints().size(), 3u);
    delete copy;
}

TEST(PolylineCurve, StraightSegments) {
    tagVXLCurveCtrlPoint pts[] = {UnitCurvePt(0, 0), UnitCurvePt(4, 100), UnitCurvePt(4, 0), UnitCurvePt(6, 50)};
    C_VXLPolylineCtrlCurve p(0, 6, 0, pts, 4);
    // The pair (4, 100) -> (4, 0) does not advance and writes nothing.
    EXPECT_EQ(UnitCurveRenderOf(p), (std::vector<uint16_t>{0, 25, 50, 75, 0, 25, 50}));
    p.SetInverted(true);
    EXPECT_EQ(UnitCurveRenderOf(p), (std::vector<uint16_t>{255, 230, 205, 180, 255, 230, 205}));
    auto* c = p.Clone();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetKind(), C_VXLUnitCtrlCurve::kPolyline);
    EXPECT_TRUE(c->IsInverted());
    delete c;
}

TEST(ImageCurve, LatestListedPointWins) {
    C_VXLNewImageCtrlCurve img(10, 16);
    img.AddPoint(12, 50);
    img.AddPoint(14, 90);
    img.AddPoint(11, 30);  // listed last: wins from 11 on, over the earlier points
    EXPECT_EQ(UnitCurveRenderOf(img, 7), (std::vector<uint16_t>{7, 30, 30, 30, 30, 30, 30}));

    C_VXLNewImageCtrlCurve steps(0, 5);
    steps.AddPoint(0, 10);
    steps.AddPoint(3, 20);
    steps.SetInverted(true);
    EXPECT_EQ(UnitCurveRenderOf(steps), (std::vector<uint16_t>{245, 245, 245, 235, 235, 235}));

    steps.MoveTo(2, 4);  // point 3 moves to 5, past the limit: it goes
    ASSERT_EQ(steps.Points().size(), 1u);
    EXPECT_EQ(vxl::PointPos(steps.Points()[0]), 2u);
}

TEST(EnergyCurve, LoudWhereMostSamplesReachTheThreshold) {
    std::vector<int16_t> s = {0, 0, 0, 1000, 1000, -1000, -32768, 0, 0, 0};
    C_VXLEnergyCtrlCurve e(0, 9, 3, 10, 200, 500, s.data());
    // Windows of 3 (clamped to the span); score = loud samples - quiet ones.
    EXPECT_EQ(UnitCurveRenderOf(e), (std::vector<uint16_t>{10, 10, 10, 200, 200, 200, 200, 10, 10, 10}));

    // A window wider than 16 bits of score: every sample loud must still read loud.
    std::vector<int16_t> loud(70000, 2000);
    C_VXLEnergyCtrlCurve big(0, 69999, 65535, 0, 255, 500, loud.data());
    auto v = UnitCurveRenderOf(big);
    EXPECT_EQ(std::count(v.begin(), v.end(), 255), 70000);

    C_VXLEnergyCtrlCurve none(0, 3, 3, 0, 255, 500, nullptr);
    EXPECT_EQ(UnitCurveRenderOf(none, 5), std::vector<uint16_t>(4, 5));
}

TEST(EnvelopeCurve, FollowsTheSoundThroughTheTransferMap) {
    std::vector<int16_t> silent(100, 0);
    C_VXLEnvelopCtrlCurve quiet(0, 99, 10, silent.data(), 0, nullptr);
    EXPECT_EQ(UnitCurveRenderOf(quiet, 9), std::vector<uint16_t>(100, 0));

    std::vector<int16_t> full(100, -32768);
    C_VXLEnvelopCtrlCurve loud(0, 99, 10, full.data(), 0, nullptr);
    EXPECT_EQ(UnitCurveRenderOf(loud), std::vector<uint16_t>(100, 255));

    // A transfer map that turns everything to 40 (inverted: 215).
    tagVXLCurveCtrlPoint flat[] = {UnitCurvePt(0, 40), UnitCurvePt(255, 40)};
    C_VXLEnvelopCtrlCurve mapped(0, 99, 10, full.data(), 2, flat);
    mapped.SetInverted(true);
    EXPECT_EQ(UnitCurveRenderOf(mapped), std::vector<uint16_t>(100, 215));

    // A window of 0 would never advance; it renders like a window of one sample.
    C_VXLEnvelopCtrlCurve zero(0, 99, 0, full.data(), 0, nullptr);
    EXPECT_EQ(UnitCurveRenderOf(zero), std::vector<uint16_t>(100, 255));
    // A window longer than the span still gives a course.
    C_VXLEnvelopCtrlCurve wide(0, 9, 60000, full.data(), 0, nullptr);
    EXPECT_EQ(UnitCurveRenderOf(wide), std::vector<uint16_t>(10, 255));
}

}  // namespace
