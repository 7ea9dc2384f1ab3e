// Colour mixing: the chip's wavelength ranges from ChipProperty.cfg, compensation and lumens from
// the pin map, the colour conversion (golden values from an independent solver over the same
// tables) and its range error, and the conversion of colour groups in place.
#include "ledpwm/ColorMixer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

struct MixerTest : ::testing::Test {
    // A mixer whose chip ranges come from an empty folder: the defaults.
    C_VXLColorMixer Mixer() { return C_VXLColorMixer(dir.path().string()); }
    TempDir dir;
    C_VexilonPinMapInfoMgr pins;  // 610/540/470 nm, 700 lumens, source 0, no compensation
};

TEST_F(MixerTest, ChipRangesFromChipProperty) {
    auto ranges = [](C_VXLColorMixer& m) {
        std::vector<int> v;
        for (int i = 0; i < 3; ++i) v.insert(v.end(), {m.GetRange(i).minimum, m.GetRange(i).maximum});
        return v;
    };
    const std::vector<int> defaults = {610, 680, 510, 550, 450, 480};
    C_VXLColorMixer none = Mixer();  // no file
    EXPECT_EQ(ranges(none), defaults);

    WriteFileText(dir.file("ChipProperty.cfg"), "[Other]\nRedRange = {1, 2}\n");
    C_VXLColorMixer noSection = Mixer();
    EXPECT_EQ(ranges(noSection), defaults);

    // One value is not a range; extra values are ignored; hexadecimal numbers are numbers.
    WriteFileText(dir.file("ChipProperty.cfg"),
                  "[ColorMixing]\r\nRedRange = {600}\r\ngreenrange = {500, 0x230}\r\nBlueRange = {440, 490, 7}\r\n");
    C_VXLColorMixer read = Mixer();
    EXPECT_EQ(ranges(read), (std::vector<int>{610, 680, 500, 560, 440, 490}));

    // Loading again starts from the defaults.
    WriteFileText(dir.file("ChipProperty.cfg"), "[ColorMixing]\nRedRange = {620, 690}\n");
    read.LoadColorRanges(dir.path().string());
    EXPECT_EQ(ranges(read), (std::vector<int>{620, 690, 510, 550, 450, 480}));
}

TEST_F(MixerTest, CompensatedWaveLengthsAndLumens) {
    struct Case {
        double comp[3];
        int wave[3];
    };
    // Red moves towards its maximum for c >= 0, green and blue towards their minimum; c < 0 the
    // other way. Ranges: red 610..680, green 510..550, blue 450..480.
    const Case cases[] = {
        {{0.0, 0.0, 0.0}, {610, 540, 470}},
        {{0.5, 0.5, -0.5}, {645, 525, 475}},
        {{-1.0, -1.0, 1.0}, {610, 550, 450}},
        {{0.33, 0.33, 0.33}, {633, 530, 463}},  // truncated: 633.1, 530.1, 463.4
    };
    for (const Case& c : cases) {
        pins.SetColorLEDComp(c.comp[0], c.comp[1], c.comp[2]);
        C_VXLColorMixer mixer = Mixer();
        ASSERT_EQ(mixer.LoadFromPinMap(&pins), 1);
        const C_VXLColorConverter& conv = mixer.PrepareConverter();
        EXPECT_TRUE(conv.IsValid());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(conv.GetWaveLength(i), c.wave[i]) << c.comp[i];
    }

    // Source 0: lumen = trunc(V(w) x maximum lumen); source 1: trunc(luminance Y).
    pins.SetColorLEDComp(0, 0, 0);
    C_VXLColorMixer mixer = Mixer();
    mixer.LoadFromPinMap(&pins);
    const C_VXLColorConverter& conv = mixer.PrepareConverter();
    EXPECT_EQ(conv.GetLumen(0), 369);  // 0.527706 x 700
    EXPECT_EQ(conv.GetLumen(1), 676);
    EXPECT_EQ(conv.GetLumen(2), 139);
    EXPECT_DOUBLE_EQ(conv.GetChromaticity(1).x, vxl::cie::SpectralLocus(540)->x);

    pins.SetColorLEDParamSource(1);
    pins.SetColorLEDBigY(128.9, 64.0, 0.5);
    mixer.LoadFromPinMap(&pins);
    EXPECT_EQ(mixer.PrepareConverter().GetLumen(0), 128);
    EXPECT_EQ(mixer.PrepareConverter().GetLumen(1), 64);
    EXPECT_EQ(mixer.PrepareConverter().GetLumen(2), 0);

    // Any other source falls back to the wavelength model.
    pins.SetColorLEDParamSource(2);
    mixer.LoadFromPinMap(&pins);
    EXPECT_EQ(mixer.PrepareConverter().GetLumen(0), 369);

    EXPECT_EQ(mixer.LoadFromPinMap(nullptr), 0);
}

TEST_F(MixerTest, ConvertGoldenValues) {
    struct Case {
        int source;
        int wave[3];
        uint32_t in, out;
    };
    const Case cases[] = {
        {0, {610, 540, 470}, 0xFFFFFF, 0x1A3B39},
        {0, {610, 540, 470}, 0x0000FF, 0x000038},  // negative green and blue drive clamp to 0
        {0, {610, 540, 470}, 0x00FF00, 0x013800},
        {0, {610, 540, 470}, 0xFF0000, 0x190301},
        {0, {610, 540, 470}, 0x204080, 0x030E1C},
        {0, {610, 540, 470}, 0xAB204080, 0x030E1C},  // the top byte plays no part
        {0, {610, 540, 470}, 0x000000, 0x000000},    // black: every luminance is 0
        {1, {610, 540, 470}, 0xFFFFFF, 0x1DFFA6},    // lumens 128: green saturates
        {1, {610, 540, 470}, 0x204080, 0x034B52},
        {0, {645, 525, 475}, 0xFFFFFF, 0x2244C4},
    };
    for (const Case& c : cases) {
        pins.SetColorLEDParamSource(c.source);
        pins.SetLEDWaveLength(c.wave[0], c.wave[1], c.wave[2]);
        C_VXLColorMixer mixer = Mixer();
        mixer.LoadFromPinMap(&pins);
        EXPECT_EQ(mixer.ConvertColor(c.in), c.out) << std::hex << c.in << " source " << c.source;
    }
}

TEST_F(MixerTest, LedWithoutLumenIsDrivenFully) {
    // 380 nm lies on the locus but below the efficiency table: its lumen is 0, so any light
    // asked of it is full drive and none is none.
    pins.SetLEDWaveLength(610, 540, 380);
    C_VXLColorMixer mixer = Mixer();
    mixer.LoadFromPinMap(&pins);
    EXPECT_EQ(mixer.PrepareConverter().GetLumen(2), 0);
    EXPECT_EQ(mixer.ConvertColor(0xFF0000) >> 16, 0xFFu);
    EXPECT_EQ(mixer.ConvertColor(0), 0u);
}

TEST_F(MixerTest, OutOfRangeWaveLengthThrowsAtTheFirstConversion) {
    // Red 820 compensated by 0.5 towards 900 gives 860 nm, past the locus.
    WriteFileText(dir.file("ChipProperty.cfg"), "[ColorMixing]\nRedRange = {600, 900}\n");
    pins.SetLEDWaveLength(820, 540, 300);
    pins.SetColorLEDComp(0.5, 0, 0);
    C_VXLColorMixer mixer = Mixer();
    mixer.LoadFromPinMap(&pins);
    EXPECT_FALSE(mixer.PrepareConverter().IsValid());  // no error yet
    try {
        mixer.ConvertColor(0x102030);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Range of wave length is incorrect. Please check [R:860 nm, G:540 nm, B:300 nm]");
    }

    // Groups: nothing changes, and a group list without colour points raises nothing.
    C_VXLGroupPinCtrlCurve groups;
    groups.AddPlaceholderGroup(0, 9);
    EXPECT_EQ(mixer.ApplyToGroups(groups.GetGroupVector()), 1);
    const S_VXLColorPoint pts[] = {{0, 0x0000FF, 1}, {9, 0x00FF00, 0}};
    auto* flyer = groups.AddColorFlyerGroup(1, 2, 3, 0, 9, pts, 2, 0);
    EXPECT_THROW(mixer.ApplyToGroups(groups.GetGroupVector()), std::runtime_error);
    EXPECT_EQ(flyer->Points()[0].color, 0x0000FFu);
}

TEST_F(MixerTest, ApplyToGroupsConvertsColourGroupsInPlace) {
    C_VXLGroupPinCtrlCurve groups;
    const S_VXLColorPoint pts[] = {{0, 0xFFFFFF, 1}, {50, 0x204080, 0}, {99, 0x000000, 1}};
    groups.AddPlaceholderGroup(0, 99);
    auto* flyer = groups.AddColorFlyerGroup(1, 2, 3, 0, 99, pts, 3, 0);
    auto* env = groups.AddColorEnvelopGroup(4, 5, 6, 0, 99, pts, 3, 1);
    ASSERT_TRUE(flyer && env);

    C_VXLColorMixer mixer = Mixer();
    mixer.LoadFromPinMap(&pins);
    ASSERT_EQ(mixer.ApplyToGroups(groups.GetGroupVector()), 1);
    const std::vector<uint32_t> converted = {0x1A3B39, 0x030E1C, 0};
    for (auto* g : {flyer, static_cast<C_VXLGroupColorFlyerCtrlCurve*>(env)}) {
        ASSERT_EQ(g->GetPointCount(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(g->Points()[i].color, converted[i]) << i;
            EXPECT_EQ(g->Points()[i].position, pts[i].position);
            EXPECT_EQ(g->Points()[i].fade, pts[i].fade);
        }
    }

    // A null entry refuses the whole list before anything changes.
    VXLGroupVector withNull = *groups.GetGroupVector();
    withNull.insert(withNull.begin() + 1, nullptr);
    EXPECT_EQ(mixer.ApplyToGroups(&withNull), 0);
    EXPECT_EQ(flyer->Points()[0].color, 0x1A3B39u);
    EXPECT_EQ(mixer.ApplyToGroups(nullptr), 0);
}

TEST_F(MixerTest, ConverterFollowsTheLastLoad) {
    C_VXLColorMixer mixer = Mixer();
    mixer.LoadFromPinMap(&pins);
    EXPECT_EQ(mixer.ConvertColor(0xFFFFFF), 0x1A3B39u);
    pins.SetColorLEDParamSource(1);
    mixer.LoadFromPinMap(&pins);
    EXPECT_EQ(mixer.ConvertColor(0xFFFFFF), 0x1DFFA6u);
}

}  // namespace
