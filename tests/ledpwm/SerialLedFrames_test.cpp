/*
 * Checks how C_VXLWizardInfo turns a loaded chunk into LED data. Each test assembles modes, orders
 * and phases with WizardInfoBuilder, loads the bytes, then calls BuildColorMaps or BuildFrames.
 * BuildColorMaps rewrites each phase's two colour lists to fit its mode. BuildFrames turns the
 * mode's time-sorted phases into frames, adding faded frames between a fading phase and the next.
 * BuildFrames needs a sound source set first; FakeSoundSource's first argument acts as the sample
 * rate, so the frame grid step is that rate divided by the frame rate, truncated.
 */
#include "ledpwm/SerialLedFrames.h"

#include <gtest/gtest.h>

#include "testkit/WizardInfoBuilder.h"

namespace {

// Load returns 0 for every chunk these tests build, and the helper asserts that before anything is
// read back.
void LoadInto(C_VXLWizardInfo& info, const WizardInfoBuilder& b) {
    ASSERT_EQ(info.Load(b.Bytes().data(), static_cast<uint32_t>(b.Bytes().size())), 0);
}

TEST(BuildColorMaps, ReordersListsByTheModesOrdersAndSortsPhasesByTime) {
    C_VXLWizardInfo info;
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 3));
    b.Order(1, {{5, 5, 2, {}}, {6, 6, 1, {}}});
    b.Phase(1, 500, 0, {Colour(6, 6, 0x66), Colour(9, 9, 0x99)},
            {Colour(2, 0, 0x20), Colour(0, 0, 0x00A), Colour(0, 0, 0xBAD)});
    b.Phase(2, 100, 0, {Colour(1, 1, 1)}, {Colour(1, 1, 1)});  // mode 2 has no LED mode
    LoadInto(info, b);

    // With argument 1 only mode 1's phase is rebuilt. List 2 gets one entry per LED, ordered by
    // column (0x00A, none, 0x20). List 1 keeps only the cells named by the mode's order entries,
    // so (9,9) is dropped and (5,5), absent from the phase, gets colour 0.
    info.BuildColorMaps(1);
    const auto& phases = info.GetColorPhases();
    ASSERT_EQ(phases.size(), 2u);
    // Phases come back sorted by time, so the mode 2 phase at 100 is first even though it was
    // added after the one at 500.
    EXPECT_EQ(phases[0].time, 100u);
    EXPECT_EQ(phases[0].list2.size(), 1u);  // other modes are left alone
    const S_ColorPhase& p = phases[1];
    ASSERT_EQ(p.list2.size(), 3u);
    EXPECT_EQ(p.list2[0].colour, 0x00Au);  // first entry of (0,0) wins
    EXPECT_EQ(p.list2[1].column, 1);
    EXPECT_EQ(p.list2[1].colour, 0u);  // (1,0) had no colour
    EXPECT_EQ(p.list2[2].colour, 0x20u);
    ASSERT_EQ(p.list1.size(), 2u);  // the "APHI" entries in stored order
    EXPECT_EQ(p.list1[0].column, 5);
    EXPECT_EQ(p.list1[0].colour, 0u);
    EXPECT_EQ(p.list1[1].colour, 0x66u);

    // Argument 0 also reaches the mode 2 phase, which has no LED mode behind it, and empties its
    // list 2.
    info.BuildColorMaps(0);
    EXPECT_TRUE(info.GetColorPhases()[0].list2.empty());  // mode 2: LED count 0
}

TEST(BuildFrames, OnePhaseWithoutFadeGivesOneFrame) {
    C_VXLWizardInfo info;
    FakeSoundSource sound(8000, 16000);
    info.SetSoundSource(&sound);
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 2)).Phase(1, 40, 0, {}, {Colour(0, 0, 0xFF), Colour(1, 0, 0xFF00)});
    LoadInto(info, b);
    // count starts at 99 so the test sees BuildFrames overwrite it; a phase without fade yields
    // only its own frame.
    uint32_t count = 99;
    int ok = 0;
    const auto& frames = info.BuildFrames(1, 30, &count, &ok);
    EXPECT_EQ(ok, 1);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(frames[0].position, 40u);
    ASSERT_EQ(frames[0].colours.size(), 2u);
    EXPECT_EQ(frames[0].colours[1].colour, 0xFF00u);
    EXPECT_EQ(info.GetBuildModeId(), 1);
    EXPECT_EQ(info.GetBuildSampleFreq(), 30);
}

TEST(BuildFrames, FadeGivesFramesOnTheFrameGrid) {
    C_VXLWizardInfo info;
    FakeSoundSource sound(8000, 9000);
    info.SetSoundSource(&sound);
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1));
    // Stored out of time order: the builder sorts.
    b.Phase(1, 8000, 0, {}, {Colour(0, 0, 0xFF00FF)});
    b.Phase(1, 0, 1, {}, {Colour(0, 0, 0x0000FF)});
    LoadInto(info, b);
    uint32_t count = 0;
    int ok = 0;
    const auto& frames = info.BuildFrames(1, 30, &count, &ok);
    // The grid step is 8000 / 30 = 266. Frames sit at 0, at 266 x 1 through 266 x 30 = 7980, and
    // at the phase at 8000, which makes 32 in all. 31 x 266 = 8246 lies past the end.
    ASSERT_EQ(count, 32u);
    EXPECT_EQ(frames.front().position, 0u);
    EXPECT_EQ(frames.back().position, 8000u);
    EXPECT_EQ(frames.back().colours[0].colour, 0xFF00FFu);
    for (uint32_t k = 1; k <= 30; ++k) {
        const S_LedFrame& f = frames[k];
        EXPECT_EQ(f.position, 266 * k);
        ASSERT_EQ(f.colours.size(), 1u);
        EXPECT_EQ(f.colours[0].flag, 1);
        const double x = 266.0 * k / 8000.0;
        // Only red fades. At k = 15 the position is 3990, so x = 0.49875 and 255 x x = 127.18,
        // truncated to 127, giving 0x7F00FF.
        EXPECT_EQ(f.colours[0].colour, 0x0000FFu | (static_cast<uint32_t>(255 * x) << 16)) << k;
    }
}

TEST(BuildFrames, SmallFadeStepsAreThinnedToOne255th) {
    C_VXLWizardInfo info;
    FakeSoundSource sound(8000, 200000);
    info.SetSoundSource(&sound);
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1));
    b.Phase(1, 0, 1, {}, {Colour(0, 0, 0)}).Phase(1, 100000, 0, {}, {Colour(0, 0, 1)});
    LoadInto(info, b);
    uint32_t count = 0;
    int ok = 0;
    const auto& frames = info.BuildFrames(1, 30, &count, &ok);
    ASSERT_GT(count, 3u);
    double last = 0;
    size_t grid = 0;
    // Without thinning, a one-step fade over 100000 samples would land on all 375 grid points. The
    // loop checks that each kept frame sits on the grid and is the first grid point whose fraction
    // has moved at least kMinFadeStep past the last kept one.
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(frames[i].position % 266, 0u);
        const double f = frames[i].position / 100000.0;
        EXPECT_GE(f - last, kMinFadeStep - 1e-12);
        // the step before this one would not have been enough
        EXPECT_LT(f - 266 / 100000.0 - last, kMinFadeStep);
        last = f;
        ++grid;
    }
    EXPECT_LT(grid, 100000u / 266);  // far fewer than one per grid step
}

TEST(BuildFrames, MismatchedCellsDropTheIntermediateFrames) {
    C_VXLWizardInfo info;
    FakeSoundSource sound(100, 1000);
    info.SetSoundSource(&sound);
    S_LedMode mode = MakeMode(1, 1, 2);
    mode.orderKind = 0;
    WizardInfoBuilder b;
    b.Mode(mode);
    // No "APHI" block: list 1 stays as stored, so the two phases disagree on the cells.
    b.Phase(1, 0, 1, {Colour(0, 0, 1)}, {}).Phase(1, 100, 0, {Colour(1, 0, 2)}, {});
    LoadInto(info, b);
    uint32_t count = 0;
    int ok = 0;
    // The grid step would be 100 / 10 = 10, but the two phases name different cells, so no faded
    // frames are made and only the two phase frames remain.
    const auto& frames = info.BuildFrames(1, 10, &count, &ok);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(frames[1].position, 100u);
}

TEST(BuildFrames, RefusalsAndMissingPieces) {
    C_VXLWizardInfo info;
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Mode(MakeMode(2, 0, 0)).Mode(MakeMode(3, 2, 4));
    b.Phase(1, 0, 0, {}, {Colour(0, 0, 1)}).Phase(2, 0, 0, {}, {}).Phase(3, 0, 0, {}, {});
    LoadInto(info, b);
    uint32_t count = 9;
    int ok = 9;
    EXPECT_TRUE(info.BuildFrames(1, 30, &count, &ok).empty());  // no sound source
    EXPECT_EQ(ok, 1);

    FakeSoundSource sound(8000, 100);
    info.SetSoundSource(&sound);
    struct Case {
        uint32_t mode;
        uint8_t rate;
        int ok;
    };
    // Mode id 0 and frame rate 0 are refused with ok 0. Mode 2 (no LEDs), mode 3 and the absent
    // mode 7 give no frames but ok 1. count is reset to 0 in every case.
    for (const Case c : {Case{0, 30, 0}, Case{1, 0, 0}, Case{2, 30, 1}, Case{3, 30, 1}, Case{7, 30, 1}}) {
        EXPECT_TRUE(info.BuildFrames(c.mode, c.rate, &count, &ok).empty()) << c.mode;
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(ok, c.ok) << c.mode;
    }
}

TEST(BuildFrames, FrameRateAboveSampleRateStillEnds) {
    C_VXLWizardInfo info;
    FakeSoundSource sound(10, 1000);
    info.SetSoundSource(&sound);
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 1, {}, {Colour(0, 0, 0)}).Phase(1, 4, 0, {}, {Colour(0, 0, 0xFF)});
    LoadInto(info, b);
    uint32_t count = 0;
    int ok = 0;
    // At 10 samples per second and 100 frames per second the grid step is 10 / 100 = 0. The build
    // still ends, with one frame on each sample 0 to 4. At position 2 the colour is 255 x 2 / 4 =
    // 127.5, truncated to 127.
    const auto& frames = info.BuildFrames(1, 100, &count, &ok);
    ASSERT_EQ(count, 5u);  // every sample between the phases
    EXPECT_EQ(frames[2].position, 2u);
    EXPECT_EQ(frames[2].colours[0].colour, 127u);
}

TEST(BuildFrames, FadeOverTheWholePositionRangeGivesAtMost255Steps) {
    C_VXLWizardInfo info;
    FakeSoundSource sound(10, 1000);
    info.SetSoundSource(&sound);
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 1, {}, {Colour(0, 0, 0)}).Phase(1, 0xFFFFFFF0u, 0, {}, {Colour(0, 0, 0xFF)});
    LoadInto(info, b);
    uint32_t count = 0;
    int ok = 0;
    // The grid step is 0 again, over a span near the uint32 limit, so only the minimum fade step
    // keeps the count near 255. Positions must keep rising without wrapping, and each colour is
    // 255 x position / span, truncated.
    const auto& frames = info.BuildFrames(1, 100, &count, &ok);
    EXPECT_GE(count, 250u);
    EXPECT_LE(count, 257u);
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        EXPECT_GT(frames[i].position, frames[i - 1].position);
        EXPECT_EQ(frames[i].colours[0].colour, static_cast<uint32_t>(255.0 * frames[i].position / 0xFFFFFFF0u));
    }
}

}  // namespace
