// Colour groups and the colour unit curves that read them: the colour course of one channel,
// fades and holds, the group's inversion, moves with interpolated cut points, clones.
#include "ledpwm/GroupCurve.h"
#include "ledpwm/UnitCurve.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/model/WavData.h"

namespace {

std::vector<uint16_t> RenderOf(C_VXLUnitCtrlCurve& c, uint16_t fill = 0) {
    std::vector<uint16_t> out(c.GetLength(), fill);
    c.Render(out.data());
    return out;
}

struct GroupFixture : ::testing::Test {
    C_VXLGroupPinCtrlCurve groups;
};

TEST_F(GroupFixture, AttachAndAdd) {
    C_WavData sound;
    sound.SetFormat(1000, 200, 1, 16, 16, 1);
    sound.AllocateData(200);
    EXPECT_EQ(groups.Attach(&sound), 0);
    EXPECT_EQ(groups.GetLastSampleIndex(), 99);
    EXPECT_EQ(groups.Attach(nullptr), 0);
    EXPECT_EQ(groups.GetLastSampleIndex(), -1);

    EXPECT_EQ(groups.AddPlaceholderGroup(0, 9), 0);
    S_VXLColorPoint pts[] = {{0, 0x112233, 1}, {9, 0x445566, 0}};
    auto* g = groups.AddColorFlyerGroup(0x105, 6, 7, 0, 9, pts, 2, 1);  // pins are taken as bytes
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetPin(0), 5);
    EXPECT_EQ(g->GetPinCount(), 3);
    EXPECT_EQ(groups.GetGroupVector()->size(), 2u);
    EXPECT_EQ(groups.GetAt(0)->GetPinCount(), 1);
    EXPECT_EQ(groups.AddColorEnvelopGroup(1, 2, 3, 0, 9, nullptr, 2, 0), nullptr);  // points missing
}

TEST_F(GroupFixture, ColorFlyerFadesAndHolds) {
    // Point 0 fades into point 1 on every channel: red 0 -> 100, green 50 -> 0; then held.
    S_VXLColorPoint pts[] = {{0, 0x003200, 1}, {10, 0x000064, 0}};
    groups.AddColorFlyerGroup(5, 6, 7, 0, 20, pts, 2, 0);
    const VXLGroupVector* list = groups.GetGroupVector();

    struct Case {
        uint8_t pin;
        std::vector<uint16_t> expected;
    } cases[] = {
        {5, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
        {6, {50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {9, std::vector<uint16_t>(21, 0)},  // not a pin of the group
    };
    for (const auto& c : cases) {
        C_VXLColorFlyerCtrlCurve curve(0, 20, c.pin, 0, list);
        EXPECT_TRUE(curve.IsValid());
        EXPECT_EQ(RenderOf(curve), c.expected) << int(c.pin);
    }

    // The last point fades back to the first colour over the rest of the span.
    S_VXLColorPoint back[] = {{0, 0x000000, 0}, {4, 0x000064, 1}};
    groups.AddColorFlyerGroup(5, 6, 7, 0, 8, back, 2, 1);  // inverted group
    C_VXLColorFlyerCtrlCurve curve(0, 8, 5, 1, list);
    curve.SetInverted(true);  // the curve's own flag plays no part
    EXPECT_EQ(RenderOf(curve), (std::vector<uint16_t>{255, 255, 255, 255, 155, 180, 205, 230, 255}));
}

TEST_F(GroupFixture, ColorFlyerLastPointAtOrAfterEnd) {
    // The final value is the last point's level when the point before it fades, else that point's.
    S_VXLColorPoint fade[] = {{0, 0, 1}, {4, 80, 0}};
    S_VXLColorPoint hold[] = {{0, 20, 0}, {4, 80, 0}};
    groups.AddColorFlyerGroup(5, 6, 7, 0, 4, fade, 2, 0);
    groups.AddColorFlyerGroup(5, 6, 7, 0, 4, hold, 2, 0);
    C_VXLColorFlyerCtrlCurve a(0, 4, 5, 0, groups.GetGroupVector());
    C_VXLColorFlyerCtrlCurve b(0, 4, 5, 1, groups.GetGroupVector());
    EXPECT_EQ(RenderOf(a), (std::vector<uint16_t>{0, 20, 40, 60, 80}));
    EXPECT_EQ(RenderOf(b), (std::vector<uint16_t>{20, 20, 20, 20, 20}));
}

TEST_F(GroupFixture, ColourCurvesNeedTheirKindOfGroup) {
    S_VXLColorPoint pts[] = {{0, 0x0000FF, 0}, {9, 0x0000FF, 0}};
    groups.AddColorEnvelopGroup(5, 6, 7, 0, 9, pts, 2, 0);
    groups.AddPlaceholderGroup(0, 9);
    const VXLGroupVector* list = groups.GetGroupVector();

    C_VXLColorFlyerCtrlCurve onEnvelope(0, 9, 5, 0, list);
    EXPECT_EQ(RenderOf(onEnvelope, 7), std::vector<uint16_t>(10, 7));
    EXPECT_TRUE(C_VXLColorFlyerCtrlCurve(0, 9, 5, 1, list).IsValid());
    EXPECT_FALSE(C_VXLColorFlyerCtrlCurve(0, 9, 5, 2, list).IsValid());
    EXPECT_FALSE(C_VXLColorFlyerCtrlCurve(0, 9, 5, 0, nullptr).IsValid());

    // Colour envelope over a silent sound: every point takes map[0], the first point's level.
    std::vector<int16_t> silent(10, 0);
    S_VXLColorPoint ramp[] = {{0, 50, 0}, {254, 250, 0}};
    groups.AddColorEnvelopGroup(5, 6, 7, 0, 9, ramp, 2, 0);
    C_VXLColorEnvelopCtrlCurve env(0, 9, 5, 2, list, silent.data());
    EXPECT_EQ(RenderOf(env), std::vector<uint16_t>(10, 50));
    std::vector<int16_t> full(10, 32767);
    C_VXLColorEnvelopCtrlCurve loud(0, 9, 5, 2, list, full.data());
    EXPECT_EQ(RenderOf(loud), std::vector<uint16_t>(10, 250));  // full scale maps to map[254], the last point's level
    C_VXLColorEnvelopCtrlCurve onFlyer(0, 9, 5, 1, list, full.data());
    EXPECT_EQ(RenderOf(onFlyer, 7), std::vector<uint16_t>(10, 7));
}

TEST(GroupCurve, MoveToCutsAtTheLimit) {
    S_VXLColorPoint pts[] = {{0, 0x0000C8, 1}, {100, 0x000000, 0}};
    C_VXLGroupColorFlyerCtrlCurve flyer(1, 2, 3, 0, 100, pts, 2, 0);
    EXPECT_EQ(flyer.MoveTo(120, 120), 0);
    EXPECT_EQ(flyer.MoveTo(50, 120), 1);
    EXPECT_EQ(flyer.GetStart(), 50u);
    EXPECT_EQ(flyer.GetEnd(), 120u);
    ASSERT_EQ(flyer.GetPointCount(), 2u);
    EXPECT_EQ(flyer.Points()[0].position, 50u);
    EXPECT_EQ(flyer.Points()[1].position, 120u);
    EXPECT_EQ(flyer.Points()[1].color, 60u);  // 0.7 of the way from 200 to 0

    S_VXLColorPoint three[] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    C_VXLGroupColorFlyerCtrlCurve cut(1, 2, 3, 0, 20, three, 3, 0);
    cut.MoveTo(5, 12);
    EXPECT_EQ(cut.GetPointCount(), 2u);  // the point after the cut one goes

    C_VXLGroupColorEnvelopCtrlCurve env(1, 2, 3, 0, 100, pts, 2, 0);
    EXPECT_EQ(env.MoveTo(50, 120), 1);
    EXPECT_EQ(env.GetEnd(), 120u);
    EXPECT_EQ(env.Points()[0].position, 50u);
    EXPECT_EQ(env.Points()[1].position, 120u);  // trunc(50 + 71 / 101 x 100)
    C_VXLGroupColorEnvelopCtrlCurve free(1, 2, 3, 0, 100, pts, 2, 0);
    free.MoveTo(10, 1000);
    EXPECT_EQ(free.Points()[1].position, 110u);
}

TEST(GroupCurve, ScaleRescaleClone) {
    S_VXLColorPoint pts[] = {{0, 1, 0}, {50, 2, 0}, {99, 3, 0}};
    C_VXLGroupColorFlyerCtrlCurve g(1, 2, 3, 0, 99, pts, 3, 1);
    g.ScaleTime(2.0);
    EXPECT_EQ(g.GetStart(), 1u);
    EXPECT_EQ(g.GetEnd(), 199u);
    EXPECT_EQ(g.Points()[1].position, 101u);
    EXPECT_EQ(g.RescalePoints(0, 0, 0, 99), 0);
    EXPECT_EQ(g.RescalePoints(1, 199, 0, 99), 1);
    EXPECT_EQ(g.Points()[0].position, 0u);
    EXPECT_EQ(g.Points()[1].position, 50u);  // trunc(100 / 199 x 100)
    EXPECT_EQ(g.Points()[2].position, 99u);

    C_VXLGroupUnitCtrlCurve* copy = g.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKind(), C_VXLGroupUnitCtrlCurve::kColorFlyer);
    EXPECT_TRUE(copy->IsInverted());
    EXPECT_EQ(static_cast<C_VXLGroupColorFlyerCtrlCurve*>(copy)->GetPointCount(), 3u);
    delete copy;

    C_VXLGroupColorEnvelopCtrlCurve one(1, 2, 3, 0, 9, pts, 1, 0);
    EXPECT_EQ(one.Clone(), nullptr);
    C_VXLGroupUnknownCtrlCurve ph(3, 8);
    C_VXLGroupUnitCtrlCurve* pc = ph.Clone();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->GetKind(), C_VXLGroupUnitCtrlCurve::kUnknown);
    EXPECT_EQ(pc->GetEnd(), 8u);
    delete pc;
}

}  // namespace
