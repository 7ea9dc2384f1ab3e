// The byte tables: the curve table's records, the run-time curve groups (loading, the check and its
// two messages), the index data and the delta data, including dynamic-curve tables that do not
// span 0 .. 255 as the spline expects.
#include "tablegen/ByteTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "TableProject.h"

namespace {

using namespace tablegen_test;
using Bytes = std::vector<uint8_t>;

// Pairs bytes into little-endian 16-bit words, for example {0x00, 0x80} gives 0x8000 = 32768. An
// odd final byte is dropped, because a word needs both i and i + 1 in range.
std::vector<uint16_t> Words(const Bytes& bytes) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return words;
}

// Writes the curve table of the fixture's pins into a text-mode file and returns its bytes, so
// each test compares the whole rendered table.
struct CurveTableTest : ::testing::Test {
    S_EmptyProject project;
    std::string Table() {
        C_TextModeFile out;
        WriteCurveTable(project.pins, out);
        return out.Bytes();
    }
};

// Every pin gets a four-byte record. With nothing set, all 32 records are 0, 0, 0, 0xFF inside the
// conditional table abyVXLCurveTable under "(1)".
TEST_F(CurveTableTest, NoConvertingPinGives32DefaultRecords) {
    std::vector<unsigned> bytes;
    for (int pin = 0; pin < 32; ++pin) bytes.insert(bytes.end(), {0, 0, 0, 0xFF});
    EXPECT_EQ(Table(), ConditionalTable("abyVXLCurveTable", "(1)", bytes));
}

TEST_F(CurveTableTest, RecordsOfConvertingPins) {
    const std::vector<S_CurvePoint> falling = {{0, 200}, {10, 5}};
    SetConvertingPin(project.pins, 0, 2, 31, 0x1234);  // type 2: the largest type-2 resolution
    SetConvertingPin(project.pins, 1, 2, 63, 50, falling);
    SetConvertingPin(project.pins, 2, 1, 10, 7);               // type 1: 255
    SetConvertingPin(project.pins, 3, 0, 10, 7);               // type 0: 0
    SetConvertingPin(project.pins, 4, 2, 200, 7, falling, 0);  // not converting: not counted
    SetConvertingPin(project.pins, 5, 1, 10, 7, {});           // no transfer points
    SetConvertingPin(project.pins, 6, 1, 10, 7, falling, 2);   // any non-zero convert byte converts
    // The seven configured pins give 7 × 4 = 28 bytes in pin order. Pins 7 to 31 are left unset
    // and take the default record.
    std::vector<unsigned> bytes = {253, 0x34, 63, 1, 252, 50,   63,  0, 251, 7, 255, 1, 250, 7,
                                   0,   1,    0,  0, 0,   0xFF, 248, 7, 255, 0, 247, 7, 255, 0};
    for (int pin = 7; pin < 32; ++pin) bytes.insert(bytes.end(), {0, 0, 0, 0xFF});
    EXPECT_EQ(Table(), ConditionalTable("abyVXLCurveTable", "(1)", bytes));
}

// Holds one project, one chip folder and run-time curve data bound to that folder. The helpers set
// the project's dynamic-curve fields before LoadAndCheck reads them.
struct RunTimeCurveTest : ::testing::Test {
    S_EmptyProject project;
    S_ChipFolder chip;
    S_RunTimeCurveData data{chip.path()};

    // Turns the dynamic curve on and sets how many groups the check expects.
    void Enable(int groups) {
        project.pins->SetDynamicCurveEnable(1);
        project.pins->SetDynamicCurveGroupNum(groups);
    }
    // Sets the curve count to the number of colours and stores the colours in order from index 0.
    void SetColors(std::initializer_list<uint32_t> colors) {
        project.pins->SetDynamicCurveNumber(static_cast<int>(colors.size()));
        int i = 0;
        for (uint32_t c : colors) project.pins->SetDynamicCurveColor(i++, static_cast<int32_t>(c));
    }
    // Loading must succeed; the check's result is returned so a test can expect either outcome.
    // The same data object is reloaded on each call.
    bool LoadAndCheck() {
        EXPECT_TRUE(LoadRunTimeCurveGroups(&project.info, data));
        return CheckRunTimeCurveGroups(data, project.pins);
    }
};

// Each case builds a fresh project and fresh data, so no pin or message carries over from the
// previous case. Curves are numbered from 1, so pin 4 is Curve 5. Each group takes three pins (R,
// G, B): two groups need 6 pins, and eleven need 33, one more than the 32 pins.
TEST_F(RunTimeCurveTest, GroupCheckAndItsMessages) {
    struct Case {
        bool enabled;
        int groups;
        int convertingPins;
        int hardwarePin;  // -1: every pin FW/PWM
        bool passes;
        const char* message;
    };
    const Case cases[] = {
        {false, 2, 0, -1, true, ""},
        {true, 0, 3, -1, true, ""},  // raised to one group
        {true, 2, 6, -1, true, ""},
        {true, 2, 4, -1, false,
         "Number of run-time curve group is 2. So the first 6 Vexilon curves should all be enabled but Curve 5 is "
         "not enabled."},
        {true, 2, 6, 4, false,
         "For Run-Time curve, PWM type of RGB output in the same group should be identical. Group 2: "
         "Curve 4(R,FW/PWM), Curve 5(G,HW/PMW), Curve 6(B,FW/PWM)"},
        {true, 11, 32, -1, false,
         "Number of run-time curve group is 11. So the first 33 Vexilon curves should all be enabled but Curve 33 "
         "is not enabled."},
    };
    for (const Case& c : cases) {
        S_EmptyProject fresh;
        fresh.pins->SetDynamicCurveEnable(c.enabled);
        fresh.pins->SetDynamicCurveGroupNum(c.groups);
        SetConvertingPins(fresh.pins, c.convertingPins, 2, 63);
        // Turns one pin of group 2 (pins 3 to 5) into type 1, which the message lists as HW/PMW
        // beside the type-2 FW/PWM pins.
        if (c.hardwarePin >= 0) SetConvertingPin(fresh.pins, c.hardwarePin, 1, 63);
        S_RunTimeCurveData d(chip.path());
        ASSERT_TRUE(LoadRunTimeCurveGroups(&fresh.info, d));
        EXPECT_EQ(CheckRunTimeCurveGroups(d, fresh.pins), c.passes) << c.groups << " " << c.convertingPins;
        EXPECT_EQ(d.message, c.message);
    }
}

// Pins 0 to 5 make up the two groups. Their resolutions give 31 first, then 63. The mask sets one
// bit per pin holding the second resolution: pins 2 and 4 give 0b10100 = 0x14.
TEST_F(RunTimeCurveTest, LoadReadsTheMapAndFindsTwoResolutions) {
    Enable(2);
    SetColors({0x112233, 0x445566});
    const uint8_t resolutions[] = {31, 31, 63, 31, 63, 15, 127};  // pin 6 lies outside the two groups
    for (int pin = 0; pin < 7; ++pin) SetConvertingPin(project.pins, pin, 2, resolutions[pin]);
    project.pins->SetDynamicCurveActiveHigh(1);
    ASSERT_TRUE(LoadAndCheck());
    EXPECT_EQ(data.colors, (std::vector<uint32_t>{0x112233, 0x445566}));
    EXPECT_EQ(data.levelResolutions, (Bytes{31, 63}));
    EXPECT_EQ(data.secondResolutionMask, 0x14u);  // pins 2 and 4
    EXPECT_EQ(data.activeHigh, 1);
    ASSERT_EQ(data.table.size(), 2u);  // the default table
    const int x = data.table[1].x, y = data.table[1].y;
    EXPECT_EQ(x, 255);
    EXPECT_EQ(y, 255);

    // Loading with no project info fails.
    EXPECT_FALSE(LoadRunTimeCurveGroups(nullptr, data));
}

// Eleven groups would reach pin 32: the map is asked for pins 0 .. 31 only and the mask keeps to
// its 32 bits.
TEST_F(RunTimeCurveTest, GroupsBeyondThePinsStopAtPin31) {
    // Pins 0 to 30 use 31 and pin 31 alone uses 63, so only bit 31 of the mask is set. The check
    // still fails because Curve 33 cannot exist.
    Enable(11);
    SetConvertingPins(project.pins, 31, 2, 31);
    SetConvertingPin(project.pins, 31, 2, 63);
    EXPECT_FALSE(LoadAndCheck());
    EXPECT_EQ(data.levelResolutions, (Bytes{31, 63}));
    EXPECT_EQ(data.secondResolutionMask, 0x80000000u);
}

// The same data is loaded twice with opposite polarity. Besides the levels, only the second header
// byte changes. The second colour 0x0000FF has red 0xFF, giving levels 63, 0, 0, or 0, 63, 63 when
// active low.
TEST_F(RunTimeCurveTest, IndexDataActiveHighAndLow) {
    Enable(1);
    SetColors({0x00FF8040, 0x000000FF});
    SetConvertingPins(project.pins, 3, 2, 63);
    for (int activeHigh : {1, 0}) {
        project.pins->SetDynamicCurveActiveHigh(activeHigh);
        ASSERT_TRUE(LoadAndCheck());
        // red 0x40 x 63 / 255 = 15, green 0x80 x 63 / 255 = 31, blue 63; active low: 63 - value
        const Bytes expected = activeHigh ? Bytes{1, 1, 2, 0, 0, 0, 0, 0, 15, 31, 63, 63, 0, 0}
                                          : Bytes{1, 0, 2, 0, 0, 0, 0, 0, 48, 32, 0, 0, 63, 63};
        EXPECT_EQ(BuildRunTimeCurveIndexData(data), expected) << activeHigh;
    }
}

// Pin 0 uses 63 while pins 1 and 2 use 31, so white is written once per resolution: 63, 63, 63 and
// then 31, 31, 31.
TEST_F(RunTimeCurveTest, IndexDataPerResolutionWithTheMask) {
    Enable(1);
    SetColors({0x00FFFFFF});
    project.pins->SetDynamicCurveActiveHigh(1);
    SetConvertingPin(project.pins, 0, 2, 63);
    SetConvertingPin(project.pins, 1, 2, 31);
    SetConvertingPin(project.pins, 2, 2, 31);
    ASSERT_TRUE(LoadAndCheck());
    EXPECT_EQ(BuildRunTimeCurveIndexData(data), (Bytes{1, 1, 1, 0, 6, 0, 0, 0, 63, 63, 63, 31, 31, 31}));
}

// At resolution 255 the levels are not scaled, so the bytes shown are exactly the mixer's red,
// green and blue for the colour.
TEST_F(RunTimeCurveTest, IndexDataMixesColoursFirst) {
    Enable(1);
    SetColors({0x00FF8040});
    project.pins->SetDynamicCurveActiveHigh(1);
    project.pins->SetWavLenColorLEDMixEn(1);
    SetConvertingPins(project.pins, 3, 2, 255);
    ASSERT_TRUE(LoadAndCheck());
    C_VXLColorMixer mixer(chip.path());
    mixer.LoadFromPinMap(project.pins);
    const uint32_t mixed = mixer.ConvertColor(0x00FF8040);
    ASSERT_NE(mixed, 0x00FF8040u);
    EXPECT_EQ(BuildRunTimeCurveIndexData(data),
              (Bytes{1, 1, 1, 0, 0, 0, 0, 0, static_cast<uint8_t>(mixed), static_cast<uint8_t>(mixed >> 8),
                     static_cast<uint8_t>(mixed >> 16)}));

    // With a wavelength the mixer cannot take, building the index data throws instead of writing
    // unmixed levels.
    project.pins->SetLEDWaveLength(900, 540, 470);  // red outside 360 .. 830 nm
    ASSERT_TRUE(LoadAndCheck());
    EXPECT_THROW(BuildRunTimeCurveIndexData(data), std::runtime_error);
}

// One resolution 63 with the default table: the u16 63, then 64 values from 0 (k = 63, level 255)
// to 32768 (k = 0, level 0); the two-point spline is the straight line round(k x 255 / 63).
TEST_F(RunTimeCurveTest, DeltaDataOfTheDefaultTable) {
    // A worked value: k = 32 gives level trunc(129.52 + 0.5) = 130, and (255 - 130) / 255 × 32768
    // = 16062.75, so the word is 16062.
    Enable(1);
    SetConvertingPins(project.pins, 3, 2, 63);
    ASSERT_TRUE(LoadAndCheck());
    const std::vector<uint16_t> words = Words(BuildRunTimeCurveDeltaData(data));
    ASSERT_EQ(words.size(), 65u);
    EXPECT_EQ(words[0], 63);
    for (int k = 63; k >= 0; --k) {
        const int level = static_cast<int>(std::trunc(k * 255.0 / 63 + 0.5));
        EXPECT_EQ(words[1 + 63 - k], static_cast<uint16_t>(std::trunc((255 - level) / 255.0 * 32768))) << k;
    }
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[64], 32768);
    // deltaBytes keeps the 130 bytes that were built, that is, 65 words of two bytes each.
    EXPECT_EQ(data.deltaBytes.size(), 130u);
}

// Tables that do not span 0 .. 255 in order: every resolution renders exactly its L + 1 levels, and
// the first and last levels are held out to 0 and 255 (sorted, each position once, clamped).
TEST_F(RunTimeCurveTest, DeltaDataOfIrregularTables) {
    // Each case is run at four resolutions, each with a fresh project. For "inside", the curve is
    // held flat at 50 below x = 100 and at 150 above x = 200.
    struct Case {
        const char* what;
        std::vector<S_CurvePoint> table;
        int levelAt0;
        int levelAtEnd;
    };
    const Case cases[] = {
        {"inside", {{100, 50}, {200, 150}}, 50, 150},
        {"beyond 255", {{0, 0}, {300, 255}}, 0, 255},
        {"negative", {{-20, 30}, {255, 255}}, 30, 255},
        {"unsorted", {{255, 255}, {0, 10}, {128, 60}}, 10, 255},
        {"repeated", {{0, 10}, {0, 100}, {255, 255}, {255, 0}}, 10, 255},
        {"one point", {{128, 77}}, 77, 77},
    };
    // Maps a level to its word: level 0 gives 32768 and level 255 gives 0. For example, level 50
    // gives trunc(205 / 255 × 32768) = 26342.
    auto valueOf = [](int level) { return static_cast<uint16_t>(std::trunc((255 - level) / 255.0 * 32768)); };
    for (const Case& c : cases) {
        for (int resolution : {0, 1, 63, 255}) {
            S_EmptyProject fresh;
            fresh.pins->SetDynamicCurveEnable(1);
            fresh.pins->SetDynamicCurveTable(c.table.data(), static_cast<int>(c.table.size()));
            SetConvertingPins(fresh.pins, 3, 2, static_cast<uint8_t>(resolution));
            S_RunTimeCurveData d(chip.path());
            ASSERT_TRUE(LoadRunTimeCurveGroups(&fresh.info, d));
            const std::vector<uint16_t> words = Words(BuildRunTimeCurveDeltaData(d));
            // One word for the resolution plus L + 1 levels, so resolution 1 gives three words and
            // 255 gives 257.
            ASSERT_EQ(words.size(), static_cast<size_t>(resolution) + 2) << c.what << " " << resolution;
            EXPECT_EQ(words[0], resolution);
            if (resolution == 0) continue;  // one level, where every point lands
            EXPECT_EQ(words.back(), valueOf(c.levelAt0)) << c.what << " " << resolution;  // k = 0
            EXPECT_EQ(words[1], valueOf(c.levelAtEnd)) << c.what << " " << resolution;    // k = L
        }
    }
}

}  // namespace
