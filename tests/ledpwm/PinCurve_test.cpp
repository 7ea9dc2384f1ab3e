// Pin curves: creators that refuse what cannot be rendered, the level buffer of the sound's
// length, rendering in list order, and lookup of colour curves by group.
#include "ledpwm/PinCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Builds a control point whose position is set through vxl::SetPointPos and whose level is in y;
// all other fields stay zeroed.
tagVXLCurveCtrlPoint Pt(uint32_t x, uint8_t y) {
    tagVXLCurveCtrlPoint p{};
    vxl::SetPointPos(p, x);
    p.y = y;
    return p;
}

// A mono 16-bit sound of n samples at 1000 samples per second, all silent.
struct PinFixture : ::testing::Test {
    // The sound holds 200 bytes at two bytes per 16-bit sample, so the pin's level buffer has 100
    // entries, indexed 0 to 99.
    static constexpr uint32_t kSamples = 100;
    C_WavData sound;
    C_VXLPwmPinCtrlCurve pin;

    void SetUp() override {
        sound.SetFormat(1000, kSamples * 2, 1, 16, 16, 1);
        ASSERT_NE(sound.AllocateData(kSamples * 2), nullptr);
        // Attaching with false adds no base curve, so the pin starts with an empty curve list.
        ASSERT_EQ(pin.Attach(&sound, false), 0);
    }
    // Copies the pin's level buffer so it can be compared whole.
    std::vector<uint16_t> Levels() { return {pin.GetLevels(), pin.GetLevels() + pin.GetSampleCount()}; }
    const int16_t* Samples() { return reinterpret_cast<const int16_t*>(sound.GetSampleData()); }
};

TEST_F(PinFixture, AttachMakesAZeroedBufferOfTheSoundsLength) {
    EXPECT_EQ(pin.GetSampleCount(), kSamples);
    EXPECT_EQ(pin.GetLevelData().GetWavInfo()->GetSampleRate(), 1000u);
    EXPECT_EQ(pin.GetLevelData().GetWavInfo()->GetChannels(), 1);
    EXPECT_EQ(Levels(), std::vector<uint16_t>(kSamples, 0));

    pin.SetPinColor(3);
    // Attaching again with true resets the pin colour to 0 and adds one level curve spanning
    // samples 0 to 99.
    EXPECT_EQ(pin.Attach(&sound, true), 0);  // with the base curve: level 0 over the whole sound
    EXPECT_EQ(pin.GetPinColor(), 0);
    ASSERT_EQ(pin.GetCount(), 1);
    EXPECT_EQ(pin.GetAt(0)->GetKind(), C_VXLUnitCtrlCurve::kLevel);
    EXPECT_EQ(pin.GetAt(0)->GetEnd(), kSamples - 1);

    C_WavData empty;
    empty.SetFormat(1000, 0, 1, 16, 16, 1);
    // A sound with no samples, or no sound at all, gives 7. After that the pin has no samples, so
    // any curve creation fails.
    EXPECT_EQ(pin.Attach(&empty, false), 7);
    EXPECT_EQ(pin.Attach(nullptr, false), 7);
    EXPECT_EQ(pin.CreateLevel(0, 1, 5, false), nullptr);  // no sound: nothing fits
}

TEST_F(PinFixture, CreatorsRefuseWhatCannotBeRendered) {
    tagVXLCurveCtrlPoint pts[] = {Pt(0, 0), Pt(99, 255)};
    tagVXLCurveCtrlPoint late[] = {Pt(5, 0), Pt(99, 255)};
    tagVXLCurveCtrlPoint early[] = {Pt(0, 0), Pt(50, 255)};
    struct Case {
        const char* what;
        C_VXLUnitCtrlCurve* curve;
    } refused[] = {
        {"end at the sample count", pin.CreateLevel(0, kSamples, 1, false)},
        {"start past the sound", pin.CreateLevel(kSamples, kSamples, 1, false)},
        {"single sample", pin.CreateLevel(5, 5, 1, false)},
        {"ramp shorter than its minimum", pin.CreateRamp(0, 9, 10, 0, 255, false)},
        {"duty above 100", pin.CreateFlash(0, 99, 0, 1000, 10, 101, 255, 0, 0, 0, false)},
        {"duty 357, taken as 8 bits, is 101", pin.CreateFlash(0, 99, 0, 1000, 10, 357, 255, 0, 0, 0, false)},
        {"spline of one point", pin.CreateSpline(0, 99, 0, pts, 1, false)},
        {"spline starting after start", pin.CreateSpline(0, 99, 0, late, 2, false)},
        {"polyline ending before end", pin.CreatePolyline(0, 99, 0, early, 2, false)},
        {"spline without points", pin.CreateSpline(0, 99, 0, nullptr, 2, false)},
        {"image without points", pin.CreateImage(0, 99, pts, 0)},
        {"colour flyer without groups", pin.CreateColorFlyer(0, 99, 0, 1, 0, nullptr)},
    };
    // Every refused call returns null. Ends are inclusive, so end 100 on a 100-sample sound is out
    // of range, and start equal to end is refused. Duty 357 kept as a byte becomes 101, while 356
    // becomes 100 and is accepted below.
    for (const auto& c : refused) EXPECT_EQ(c.curve, nullptr) << c.what;
    // Refused creations add nothing to the list.
    EXPECT_EQ(pin.GetCount(), 0);

    EXPECT_NE(pin.CreateFlash(0, 99, 0, 1000, 10, 356, 255, 0, 0, 0, false), nullptr);
    EXPECT_NE(pin.CreateSpline(0, 99, 0, pts, 2, false), nullptr);
    EXPECT_NE(pin.CreatePolyline(10, 20, 0, pts, 2, true), nullptr);
    EXPECT_NE(pin.CreateImage(0, 99, pts, 2), nullptr);
    EXPECT_NE(pin.CreateEnvelop(0, 99, 0, 10, Samples(), false, 0, nullptr), nullptr);
    EXPECT_NE(pin.CreateEnergy(0, 99, 10, 0, 255, 100, false, Samples()), nullptr);
    // Six curves are accepted, and the sixth in the list carries id 6.
    EXPECT_EQ(pin.GetCount(), 6);
    EXPECT_EQ(pin.GetAt(5)->id, 6);
}

TEST_F(PinFixture, RenderAllInListOrder) {
    pin.RenderAll();
    EXPECT_EQ(Levels(), std::vector<uint16_t>(kSamples, 0));

    // The flash is created first and the level curve second, so the level curve is rendered later
    // and overwrites the flash where the two overlap.
    ASSERT_NE(pin.CreateFlash(0, 99, 0, 1000, 10, 100, 200, 0, 0, 0, false), nullptr);  // duty 100: on throughout
    ASSERT_NE(pin.CreateLevel(40, 59, 9, true), nullptr);                               // later: wins in 40..59
    pin.RenderAll();
    auto v = Levels();
    // The level curve was created with 9 and its last flag true, and it renders as 246, which is
    // 255 - 9. Indexes 40 to 59 are inclusive.
    for (uint32_t i = 0; i < kSamples; ++i) EXPECT_EQ(v[i], i >= 40 && i < 60 ? 246 : 200) << i;

    // A curve moved past the sound is skipped, not written beyond the buffer.
    pin.GetAt(1)->SetEnd(kSamples);
    pin.RenderAll();
    // With the level curve's end at 100, past the last index 99, only the flash's 200 remains.
    EXPECT_EQ(Levels(), std::vector<uint16_t>(kSamples, 200));
    // Rendering a null curve must return without crashing.
    pin.RenderCurve(nullptr, true);
}

TEST_F(PinFixture, FindColorCurveByGroup) {
    C_VXLGroupPinCtrlCurve groups;
    // The groups read the same 100-sample sound as the pin.
    groups.Attach(&sound);
    S_VXLColorPoint pts[] = {{0, 0x0000FF, 0}, {99, 0x0000FF, 0}};
    groups.AddColorFlyerGroup(1, 2, 3, 0, 99, pts, 2, 0);
    groups.AddColorEnvelopGroup(1, 2, 3, 0, 99, pts, 2, 0);

    // Group index 5 does not exist, so no colour flyer is created.
    EXPECT_EQ(pin.CreateColorFlyer(0, 99, 0, 1, 5, groups.GetGroupVector()), nullptr);  // no group 5
    ASSERT_NE(pin.CreateLevel(0, 99, 1, false), nullptr);
    auto* flyer = pin.CreateColorFlyer(0, 99, 0, 1, 0, groups.GetGroupVector());
    auto* env = pin.CreateColorEnvelop(0, 99, 0, 1, 1, groups.GetGroupVector(), Samples());
    ASSERT_NE(flyer, nullptr);
    ASSERT_NE(env, nullptr);
    // Lookup is by group index. The plain level curve created before the flyer is passed over, and
    // index 2 has no colour curve.
    EXPECT_EQ(pin.FindColorCurve(0), flyer);
    EXPECT_EQ(pin.FindColorCurve(1), env);
    EXPECT_EQ(pin.FindColorCurve(2), nullptr);

    pin.RenderAll();
    // Pin 1 is the first pin of both groups, and the low byte 0xFF of 0x0000FF is its level, so
    // both colour curves write 255 over the level curve's 1.
    EXPECT_EQ(Levels(), std::vector<uint16_t>(kSamples, 255));  // red channel of both groups
}

}  // namespace
