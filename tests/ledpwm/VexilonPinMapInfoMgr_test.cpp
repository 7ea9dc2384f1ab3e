// The pin map: defaults, the "VexilonPinMapInfo" keys in their order, load defaults and older
// keys, curve records, copy and compare.
#include "ledpwm/VexilonPinMapInfoMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingIni.h"
#include "interfaces/VexilonServices.h"

namespace {

// Builds a string vector from literals, so a slice of the recorded keys can be compared with
// EXPECT_EQ against a brace list of names.
std::vector<std::string> Keys(std::initializer_list<const char*> keys) { return {keys.begin(), keys.end()}; }

// Turns a brace list of points into a vector, so it can be passed as the by-value points argument
// of ConvertPin.
std::vector<S_CurvePoint> Points(std::initializer_list<S_CurvePoint> points) { return points; }

// Sets pin i as converted with the given PWM type, Y resolution and points.
void ConvertPin(C_VexilonPinMapInfoMgr& pins, uint16_t i, uint8_t pwmType, uint8_t yResolution,
                std::vector<S_CurvePoint> points = {}) {
    // Zero-initialised, so every field not set below starts at 0, including levelMaximum; the
    // PWM-type-3 case of the PrepareCurveRecords test relies on that 0 being kept.
    S_PinCurveRecord record{};
    record.convert = 1;
    // Gives each pin its own event code, counting down from 253; for pin 3 that is 250, which the
    // save test reads back as Pin3_MapEventIndex.
    record.eventCode = static_cast<uint8_t>(253 - i);
    record.xResolution = 30;
    record.yResolution = yResolution;
    record.pointCount = static_cast<uint32_t>(points.size());
    // The record borrows the storage of this local copy of points, which dies when the helper
    // returns, so the manager must take its own copy; the SetPinInfo copy test checks this. An
    // empty list passes a null pointer with a count of 0.
    record.points = points.empty() ? nullptr : points.data();
    // Port 2, port pin 7, stop 0, keep level 0 and a multi-pin value of 1 << 40 = 1099511627776,
    // which needs more than 32 bits. An ASSERT in a void helper only returns from the helper, so a
    // refusal here fails the test but does not stop the calling test.
    ASSERT_EQ(pins.SetPinInfo(i, 2, 7, pwmType, 0, 0, int64_t{1} << 40, &record), 1);
}

TEST(PinMap, FreshManagerHoldsTheDefaults) {
    C_VexilonPinMapInfoMgr pins;
    uint16_t port = 0;
    // The outputs start at 9, so each check proves that GetPinInfo wrote the output and did not
    // just leave it as it was; stop and keep are filled but not checked.
    uint8_t portPin = 0, pwmType = 9, stop = 9, keep = 9;
    int64_t multipin = 9;
    // Pins 0 to 31 must all exist and hold the same default record.
    for (uint16_t i = 0; i < 32; ++i) {
        const S_PinCurveRecord* r = pins.GetPinInfo(i, &port, &portPin, &pwmType, &stop, &keep, &multipin);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(port, 0xFFFF);
        EXPECT_EQ(portPin, 255);
        EXPECT_EQ(pwmType, 0);
        EXPECT_EQ(multipin, 0);
        EXPECT_EQ(r->convert, 0);
        EXPECT_EQ(r->levelMaximum, 1);
        EXPECT_EQ(uint32_t{r->pointCount}, 0u);
    }
    // Index 32 is one past the last pin, so there is no record; the null out-pointers are taken
    // without being written.
    EXPECT_EQ(pins.GetPinInfo(32, &port, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    S_PinCurveRecord record{};
    EXPECT_EQ(pins.SetPinInfo(32, 0, 0, 0, 0, 0, 0, &record), 0);
    // A null record is refused with 0 even for a valid pin index.
    EXPECT_EQ(pins.SetPinInfo(0, 0, 0, 0, 0, 0, 0, nullptr), 0);

    EXPECT_EQ(pins.GetVXLConvertMethod(), 1);
    int r = 0, g = 0, b = 0;
    pins.GetLEDWaveLength(&r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{610, 540, 470}));
    pins.GetLEDMaxLumen(&r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{700, 700, 700}));
    double x[3];
    pins.GetColorLEDx(x);
    // Only the green entry of the x table is checked, against the stored default value.
    EXPECT_DOUBLE_EQ(x[1], 0.222336598546);
    EXPECT_EQ(pins.GetRuntimeEnvelopSamplePerGroup(), 256);
    EXPECT_EQ(pins.GetRuntimeEnvelopActiveHigh(), 1);
    EXPECT_EQ((std::vector<int>{pins.GetWizardOption5(), pins.GetWizardOption7(), pins.GetWizardOption8()}),
              (std::vector<int>{1, 1, 2}));
    // The serial-LED manager belongs to the pin map and starts with a count of 64.
    EXPECT_EQ(pins.GetSerialLEDMgr()->GetCount(), 64);
}

TEST(PinMap, FreshManagerIsSavedAsTheseKeysInThisOrder) {
    C_VexilonPinMapInfoMgr pins;
    C_RecordingIni ini;
    ASSERT_EQ(pins.SaveToIni(&ini), 1);

    std::vector<std::string> expected;
    // Each unconverted pin writes only its _Convert key, so a fresh manager opens with 32 keys in
    // pin order.
    for (int i = 0; i < 32; ++i) expected.push_back("Pin" + std::to_string(i) + "_Convert");
    for (auto k : {"FirmwarePWMTimer",
                   "FirmwarePWMFrequency",
                   "UsedRAMSize",
                   "UsedStackSize",
                   "VXLConvertMethod",
                   "SampleAlign",
                   "AppendVXLEndEvent",
                   "MaxEventColorNumber",
                   "EnableColorEvent",
                   "DynamicCurveEnable",
                   "DynamicCurveNumber",
                   "DynamicCurveTableCPNum",
                   "DynamicCurveActiveHigh",
                   "DynamicCurveGroupNum",
                   "IOExpanderNum",
                   "UserCtrlIOExpEnable",
                   "HwPwmSourceClkGrpNum",
                   "WavLenColorLEDMixEn",
                   "LEDWaveLength_R",
                   "LEDWaveLength_G",
                   "LEDWaveLength_B",
                   "LEDMaxLumen_R",
                   "LEDMaxLumen_G",
                   "LEDMaxLumen_B",
                   "LEDMixingScale",
                   "ColorLEDParamSource",
                   "ColorLEDRx",
                   "ColorLEDGx",
                   "ColorLEDBx",
                   "ColorLEDRy",
                   "ColorLEDGy",
                   "ColorLEDBy",
                   "ColorLEDRBigY",
                   "ColorLEDGBigY",
                   "ColorLEDBBigY",
                   "ColorLEDRComp",
                   "ColorLEDGComp",
                   "ColorLEDBComp"})
        expected.push_back(k);
    // The serial-LED block is written between the colour-LED keys and the run-time envelope keys,
    // so its start index in the written list equals the number of keys expected before it.
    size_t serialStart = expected.size();
    for (auto k : {"RuntimeEnvelopGammaCPNum", "RuntimeEnvelopSamplePerGroup", "RuntimeEnvelopEnabled",
                   "RuntimeEnvelopActiveHigh"})
        expected.push_back(k);

    // The serial-LED keys (25 of them, checked on their own) sit between the colour-LED keys
    // and the run-time envelope.
    ASSERT_EQ(ini.written.size(), expected.size() + 25);
    // Only the first serial-LED key is named, to anchor the block at its place; the other 24 are
    // not checked by this test.
    EXPECT_EQ(ini.written[serialStart], "SerialLEDSampleFreq");
    // Removing the serial block leaves the written list directly comparable with the expected one.
    // The casts give the iterator arithmetic a signed offset.
    ini.written.erase(ini.written.begin() + static_cast<long>(serialStart),
                      ini.written.begin() + static_cast<long>(serialStart) + 25);
    EXPECT_EQ(ini.written, expected);
    // The recording ini keeps values as text, so numbers are compared in the decimal form that the
    // save writes.
    EXPECT_EQ(ini.Value("Pin0_Convert"), "0");
    EXPECT_EQ(ini.Value("VXLConvertMethod"), "1");
    EXPECT_EQ(ini.Value("LEDMaxLumen_G"), "700");
}

TEST(PinMap, ConvertedPinAndListsAreSavedWithTheirKeys) {
    C_VexilonPinMapInfoMgr pins;
    ConvertPin(pins, 3, 2, 63, Points({{100, 5}, {200, 63}}));
    C_RecordingIni ini;
    ASSERT_EQ(pins.SaveToIni(&ini), 1);
    // Locates the start of pin 3's keys; everything before it belongs to pins 0 to 2, which are
    // still unconverted.
    auto at = std::find(ini.written.begin(), ini.written.end(), "Pin3_Convert");
    ASSERT_NE(at, ini.written.end());
    // 16 entries: the 11 fixed keys of a converted pin, 2 keys for each of the 2 points, and then
    // Pin4_Convert, which shows that pin 3's block ends there. No level-maximum key is written.
    std::vector<std::string> pin3(at, at + 16);
    EXPECT_EQ(pin3, Keys({"Pin3_Convert", "Pin3_OutPortIndex", "Pin3_OutPortPinIndex", "Pin3_OutPinPWMType",
                          "Pin3_OutPinStopValue", "Pin3_OutPinKeepLevel", "Pin3_OutPinMultiPinValue",
                          "Pin3_MapEventIndex", "Pin3_XResolution", "Pin3_YResolution", "Pin3_AdjustCurveCtrlPointNum",
                          "Pin3_AdjustCurveCtrlPoint0_X", "Pin3_AdjustCurveCtrlPoint0_Y",
                          "Pin3_AdjustCurveCtrlPoint1_X", "Pin3_AdjustCurveCtrlPoint1_Y", "Pin4_Convert"}));
    // The 64-bit multi-pin value is saved in full decimal, not cut to 32 bits.
    EXPECT_EQ(ini.Value("Pin3_OutPinMultiPinValue"), "1099511627776");
    EXPECT_EQ(ini.Value("Pin3_MapEventIndex"), "250");
    EXPECT_EQ(ini.Value("Pin3_AdjustCurveCtrlPoint1_X"), "200");
}

// A fresh event colour has no bound pins and an empty curve set, saved and read back so.
TEST(PinMap, NewEventColourHasNoBoundPinsAndNoCurveSet) {
    C_VexilonPinMapInfoMgr pins;
    // Three colours exist, but only colour 1 gets a type (2); colours 0 and 2 stay as the count
    // created them.
    pins.SetEventColorCount(3);
    pins.SetEventColorType(1, 2);
    int count = -1;
    // A colour with no bound pins still gives a non-null list pointer, with its count set to 0.
    EXPECT_NE(pins.GetEventColorBindedPins(0, &count), nullptr);
    EXPECT_EQ(count, 0);
    pins.GetEventColorCurveSet(1, &count);
    EXPECT_EQ(count, 0);

    C_RecordingIni ini;
    ASSERT_EQ(pins.SaveToIni(&ini), 1);
    // An empty list is saved as a single -1 terminator at index 0.
    EXPECT_EQ(ini.Value("EventColorBindedPins0_0"), "-1");
    EXPECT_EQ(ini.Value("EventColorCurveSet1_0"), "-1");
    C_VexilonPinMapInfoMgr loaded;
    // The recording ini can be read back, so the same object checks both the save and the load.
    loaded.LoadFromIni(&ini);
    // Colour 2 is checked after the load, so an empty list reads back as empty rather than as the
    // -1 terminator.
    loaded.GetEventColorBindedPins(2, &count);
    EXPECT_EQ(count, 0);
    // The last argument 1 includes the event colours in the comparison.
    EXPECT_EQ(loaded.IsEqual(0, &pins, 1), 1);
}

// Six hand-edited counts cannot make the lists (and every later save, copy and compare) huge:
// each list holds at most what it can use.
// Counts of lists the tables take whole are refused past their limit (the list stays empty); the
// others are capped at it.
TEST(PinMap, HostileListCountsAreCappedAtTheirRealLimits) {
    C_RecordingIni ini;
    // Four counts that are capped rather than refused, each paired with the limit it ends up at.
    const struct {
        const char* key;
        int limit;
    } counts[] = {{"MaxEventColorNumber", 256},
                  {"IOExpanderNum", 32},
                  {"HwPwmSourceClkGrpNum", 32},
                  {"RuntimeEnvelopGammaCPNum", 256}};
    // Each count is written as 2000000000, far past its limit.
    for (const auto& c : counts) ini.SetInt("VexilonPinMapInfo", c.key, 2000000000, 1);
    // These two counts are refused instead; 257 is just one past the table's limit of 256.
    ini.SetInt("VexilonPinMapInfo", "DynamicCurveNumber", 2000000000, 1);
    ini.SetInt("VexilonPinMapInfo", "DynamicCurveTableCPNum", 257, 1);
    C_VexilonPinMapInfoMgr pins;
    // The capped counts add nothing to the refusal; only the two refused keys are named, in the
    // same order in which the save writes them.
    EXPECT_EQ(pins.LoadFromIni(&ini), 0);
    EXPECT_EQ(pins.LoadRefusal(),
              "DynamicCurveNumber = 2000000000 is outside 0 to 256; DynamicCurveTableCPNum = 257 is outside 0 to 256");
    int tableCount = 0, gammaCount = 0;
    pins.GetDynamicCurveTable(&tableCount);
    pins.GetRuntimeEnvelopGammaTable(&gammaCount);
    // A refused count leaves both the curve number and the curve table at 0 entries.
    EXPECT_EQ(pins.GetDynamicCurveNumber(), 0);
    EXPECT_EQ(tableCount, 0);
    const int got[] = {pins.GetEventColorCount(), pins.GetIOExpanderNum(), pins.GetHwPwmSourceClkCount(), gammaCount};
    // got is in the same order as counts, so entry i is checked against its own limit, and the key
    // is named on failure.
    for (size_t i = 0; i < std::size(counts); ++i) EXPECT_EQ(got[i], counts[i].limit) << counts[i].key;
    C_RecordingIni saved;
    ASSERT_EQ(pins.SaveToIni(&saved), 1);
    // The save writes the capped count (32), not the value that was read.
    EXPECT_EQ(saved.Value("IOExpanderNum"), "32");
}

TEST(PinMap, CurveSetOfThirtyTwoEntriesIsClosedByAThirtyThirdKey) {
    C_VexilonPinMapInfoMgr pins;
    pins.SetEventColorCount(2);
    pins.SetEventColorType(0, 2);
    std::vector<int32_t> full(32);
    for (int i = 0; i < 32; ++i) full[i] = i;
    // 32 entries fill the curve set completely.
    pins.SetEventColorCurveSet(0, full.data(), 32);
    pins.SetEventColorType(1, 2);
    const int32_t three[] = {4, 5, 6};
    pins.SetEventColorCurveSet(1, three, 3);

    C_RecordingIni ini;
    ASSERT_EQ(pins.SaveToIni(&ini), 1);
    // The last real entry sits at index 31.
    EXPECT_EQ(ini.Value("EventColorCurveSet0_31"), "31");
    // A -1 terminator is written at index 32 even when the list is full, while a 3-entry list ends
    // with -1 at index 3 and writes nothing after it.
    EXPECT_EQ(ini.Value("EventColorCurveSet0_32"), "-1");
    EXPECT_EQ(ini.Value("EventColorCurveSet1_3"), "-1");
    EXPECT_EQ(ini.Value("EventColorCurveSet1_4"), "<missing>");
    // Colour 1's bound-pin list was never set, yet its key at index 31 is written as -1.
    EXPECT_EQ(ini.Value("EventColorBindedPins1_31"), "-1");

    C_VexilonPinMapInfoMgr loaded;
    loaded.LoadFromIni(&ini);
    int count = 0;
    // A curve set that fills all 32 slots is read back whole; the terminator is not taken as an
    // entry.
    const int32_t* set = loaded.GetEventColorCurveSet(0, &count);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(set[31], 31);
    loaded.GetEventColorCurveSet(1, &count);
    EXPECT_EQ(count, 3);
    // Index 2 is past the 2 colours that were saved, so the call gives null and writes 0 to count.
    EXPECT_EQ(loaded.GetEventColorCurveSet(2, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(PinMap, LoadUsesItsOwnDefaultsAndTheOlderClockKey) {
    struct Case {
        const char* text;
        std::vector<int32_t> clocks;
    };
    // Three files: only the older clock key; no keys at all; and the newer count and clock keys
    // together with the older key.
    const Case cases[] = {
        {"[VexilonPinMapInfo]\nHWPwmClockSource=48\n", {48}},
        {"[VexilonPinMapInfo]\n", {}},
        {"[VexilonPinMapInfo]\nHwPwmSourceClkGrpNum=2\nHwPwmSourceClk_0=8\nHWPwmClockSource=48\n", {8, 0}},
    };
    for (const Case& c : cases) {
        // A real ini file parsed from text, so keys that the text does not name are missing from
        // it.
        C_CUIniFile ini;
        ini.LoadText(c.text);
        C_VexilonPinMapInfoMgr pins;
        // Both values are set before the load, to show which ones the load replaces (the clock
        // list) and which ones it leaves alone (samples per group).
        pins.SetHwPwmSourceClkCount(5);
        pins.SetRuntimeEnvelopSamplePerGroup(64);
        ASSERT_EQ(pins.LoadFromIni(&ini), 1);
        std::vector<int32_t> clocks;
        // The first file gives the single clock 48 from the older key. The second gives no clocks
        // at all, replacing the 5 set before. In the third, the newer count of 2 wins: clock 0 is
        // 8, the missing clock 1 reads as 0, and the older key is ignored.
        for (int i = 0; i < pins.GetHwPwmSourceClkCount(); ++i) clocks.push_back(pins.GetHwPwmSourceClk(i));
        EXPECT_EQ(clocks, c.clocks) << c.text;
        int r = 0, g = 0, b = 0;
        pins.GetLEDMaxLumen(&r, &g, &b);
        // A missing lumen key loads as 255, not the 700 of a fresh manager, so the load has
        // defaults of its own.
        EXPECT_EQ(r, 255);
        EXPECT_EQ(pins.GetRuntimeEnvelopSamplePerGroup(), 64);  // a missing key keeps the current value
        uint16_t port = 1;
        pins.GetPinInfo(0, &port, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(port, 0);  // every pin's keys are read; missing ones give 0
    }
}

TEST(PinMap, HandEditedCountsAreBounded) {
    C_CUIniFile ini;
    ini.LoadText(
        "[VexilonPinMapInfo]\nIOExpanderNum=-5\nDynamicCurveNumber=-5\n"
        "Pin0_AdjustCurveCtrlPointNum=65537\nPin0_Convert=1\nPin0_XResolution=1\nPin0_YResolution=1\n"
        "Pin0_OutPinMultiPinValue=-2\n");
    C_VexilonPinMapInfoMgr pins;
    // IOExpanderNum = -5 is brought to 0 without a refusal, while DynamicCurveNumber = -5 is
    // refused. The pin's key is named before the global one because pins are read first.
    EXPECT_EQ(pins.LoadFromIni(&ini), 0);
    // The point count is a 16-bit field: past it the count is refused, never cut.
    EXPECT_EQ(
        pins.LoadRefusal(),
        "Pin0_AdjustCurveCtrlPointNum = 65537 is outside 0 to 65535; DynamicCurveNumber = -5 is outside 0 to 256");
    EXPECT_EQ(pins.GetIOExpanderNum(), 0);
    EXPECT_EQ(pins.GetDynamicCurveNumber(), 0);
    int64_t multipin = 0;
    const S_PinCurveRecord* r = pins.GetPinInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, &multipin);
    // The refused point count leaves the pin with no points.
    EXPECT_EQ(uint32_t{r->pointCount}, 0u);
    // A negative multi-pin value is kept as a signed 64-bit number; it is not refused.
    EXPECT_EQ(multipin, -2);
}

// A level resolution its byte cannot hold, or 0, which the conversion does not take, is refused
// with its key and range, never cut to 8 bits; the pin keeps what it held and the load answers 0.
TEST(PinMap, LevelResolutionOutsideItsByteIsRefused) {
    // held is the y resolution the pin has after the load: the value read when it is taken,
    // otherwise the 7 that ConvertPin gave it.
    const struct {
        const char* value;
        const char* refusal;  // null: taken
        uint8_t held;
    } cases[] = {
        {"255", nullptr, 255},
        {"1", nullptr, 1},
        {"0", "Pin3_YResolution = 0 is outside 1 to 255", 7},
        {"256", "Pin3_YResolution = 256 is outside 1 to 255", 7},
        {"70000", "Pin3_YResolution = 70000 is outside 1 to 255", 7},
        {"-1", "Pin3_YResolution = -1 is outside 1 to 255", 7},
        {"99999999999", "Pin3_YResolution = 99999999999 is outside 1 to 255", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        C_VexilonPinMapInfoMgr pins;
        // Pin 3 starts as converting with a y resolution of 7, so a refusal shows up as that 7
        // being kept.
        ConvertPin(pins, 3, 2, 7);
        C_CUIniFile ini;
        ini.LoadText(std::string("[VexilonPinMapInfo]\nPin3_Convert=1\nPin3_XResolution=100\nPin3_YResolution=") +
                     c.value + "\n");
        // Load answers 1 when the value is taken and 0 when it is refused, and an empty refusal
        // string goes with 1.
        EXPECT_EQ(pins.LoadFromIni(&ini), c.refusal ? 0 : 1);
        EXPECT_EQ(pins.LoadRefusal(), c.refusal ? c.refusal : "");
        const S_PinCurveRecord* r = pins.GetPinInfo(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(r->yResolution, c.held);
        // The x resolution of 100 is taken even when the y resolution of the same pin is refused.
        EXPECT_EQ(r->xResolution, 100);  // the other keys of the pin are read all the same
    }
}

// A pin that does not convert is not converted with its resolutions: it may hold 0.
TEST(PinMap, PinThatDoesNotConvertMayHoldResolutionZero) {
    C_CUIniFile ini;
    // Both resolutions are 0 on a pin whose convert flag is 0.
    ini.LoadText("[VexilonPinMapInfo]\nPin3_Convert=0\nPin3_XResolution=0\nPin3_YResolution=0\n");
    C_VexilonPinMapInfoMgr pins;
    // On failure the refusal text is streamed into the test output.
    EXPECT_EQ(pins.LoadFromIni(&ini), 1) << pins.LoadRefusal();
}

// The colour mixer's numbers: a luminance, a compensation and a maximum lumen that is no number,
// not finite or (but for the compensation, which runs both ways) negative is refused naming its
// key and text, and the key keeps its load default.
TEST(PinMap, ColourMixerNumbersAreFiniteAndLumensNotNegative) {
    // taken is the value the key holds after the load: the parsed value, or after a refusal the
    // load default (128 for luminance, 0 for compensation, 255 for lumen).
    const struct {
        const char* key;
        const char* value;
        const char* refusal;  // null: taken as `taken`
        double taken;
    } cases[] = {
        {"ColorLEDRBigY", "1.280000e+02", nullptr, 128.0},
        {"ColorLEDRBigY", " 0 ", nullptr, 0.0},
        {"ColorLEDRBigY", "1e300", nullptr, 1e300},
        {"ColorLEDRBigY", "-1", "ColorLEDRBigY = -1 is below 0", 128.0},
        {"ColorLEDGBigY", "nan", "ColorLEDGBigY = nan is no finite number", 128.0},
        {"ColorLEDBBigY", "inf", "ColorLEDBBigY = inf is no finite number", 128.0},
        {"ColorLEDBBigY", "1e999", "ColorLEDBBigY = 1e999 is no finite number", 128.0},
        {"ColorLEDRBigY", "abc", "ColorLEDRBigY = \"abc\" is no number", 128.0},
        {"ColorLEDRBigY", "12.5x", "ColorLEDRBigY = \"12.5x\" is no number", 128.0},
        {"ColorLEDGComp", "-0.5", nullptr, -0.5},
        {"ColorLEDGComp", "nan", "ColorLEDGComp = nan is no finite number", 0.0},
        {"ColorLEDBComp", "-inf", "ColorLEDBComp = -inf is no finite number", 0.0},
        {"ColorLEDRComp", "abc", "ColorLEDRComp = \"abc\" is no number", 0.0},
        {"LEDMaxLumen_R", "0x2BC", nullptr, 700},
        {"LEDMaxLumen_R", "-1", "LEDMaxLumen_R = -1 is outside 0 to 2147483647", 255},
        {"LEDMaxLumen_G", "nan",
         "LEDMaxLumen_G = \"nan\" is no integer (a decimal number, or 0x and hexadecimal digits)", 255},
        {"LEDMaxLumen_B", "1e300",
         "LEDMaxLumen_B = \"1e300\" is no integer (a decimal number, or 0x and hexadecimal digits)", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        C_CUIniFile ini;
        // Each file holds a single key, so every other key keeps its load default and cannot add a
        // refusal.
        ini.LoadText(std::string("[VexilonPinMapInfo]\n") + c.key + "=" + c.value + "\n");
        C_VexilonPinMapInfoMgr pins;
        EXPECT_EQ(pins.LoadFromIni(&ini), c.refusal ? 0 : 1);
        EXPECT_EQ(pins.LoadRefusal(), c.refusal ? c.refusal : "");
        const std::string key = c.key;
        // rfind starting at position 0 is a prefix test for the lumen keys.
        const bool lumenKey = key.rfind("LEDMaxLumen_", 0) == 0;
        // Finds the channel letter: the last character of a lumen key, or the character right
        // after the 8 letters of "ColorLED" in the mixer keys. Its place in "RGB" gives index 0, 1
        // or 2.
        const size_t channel = std::string("RGB").find(lumenKey ? key.back() : key[8]);  // "ColorLED" R, G or B
        double rgb[3] = {};
        int lumen[3] = {};
        if (lumenKey) {
            pins.GetLEDMaxLumen(&lumen[0], &lumen[1], &lumen[2]);
            // The integer lumen is compared exactly with the double in the table, for example
            // 0x2BC read as 700.
            EXPECT_EQ(lumen[channel], c.taken);
        } else {
            // Luminance and compensation keys have separate getters that fill all three channels.
            if (key.find("BigY") != std::string::npos) pins.GetColorLEDBigY(rgb);
            else pins.GetColorLEDComp(rgb);
            EXPECT_EQ(rgb[channel], c.taken);
        }
    }
}

// Every integer key of a pin is read as written, in decimal or 0x, and checked against its field
// (a flag takes 0 and 1, the PWM type its three kinds) before anything cuts it; a refused key
// names the text as written, and the pin keeps what it held.
TEST(PinMap, PinKeysAreReadAsWrittenOrRefused) {
    // taken is the pin field after the load; on a refusal it is the value that ConvertPin gave pin
    // 3.
    const struct {
        const char* key;
        const char* value;
        const char* refusal;  // null: taken as `taken`
        int64_t taken;
    } cases[] = {
        {"Pin3_XResolution", "0x3C", nullptr, 60},
        {"Pin3_XResolution", "300", "Pin3_XResolution = 300 is outside 1 to 255", 30},
        {"Pin3_XResolution", "0x12C", "Pin3_XResolution = 0x12C is outside 1 to 255", 30},
        {"Pin3_XResolution", "0", "Pin3_XResolution = 0 is outside 1 to 255", 30},
        {"Pin3_YResolution", "0x3F", nullptr, 63},
        {"Pin3_YResolution", "63abc",
         "Pin3_YResolution = \"63abc\" is no integer (a decimal number, or 0x and hexadecimal digits)", 7},
        // An empty value reads as a missing key, which a converting pin must have.
        {"Pin3_YResolution", "", "Pin3_YResolution is missing (a converting pin takes 1 to 255)", 7},
        {"Pin3_Convert", "2", "Pin3_Convert = 2 is outside 0 to 1", 1},
        {"Pin3_Convert", "256", "Pin3_Convert = 256 is outside 0 to 1", 1},
        {"Pin3_Convert", "0x0", nullptr, 0},
        {"Pin3_OutPinPWMType", "3", "Pin3_OutPinPWMType = 3 is outside 0 to 2", 2},
        {"Pin3_OutPinPWMType", "0x1", nullptr, 1},
        {"Pin3_OutPortIndex", "65536", "Pin3_OutPortIndex = 65536 is outside 0 to 65535", 2},
        {"Pin3_OutPortPinIndex", "-1", "Pin3_OutPortPinIndex = -1 is outside 0 to 255", 7},
        {"Pin3_OutPinMultiPinValue", "0x10000000000", nullptr, int64_t{1} << 40},
        {"Pin3_AdjustCurveCtrlPoint0_Y", "256", "Pin3_AdjustCurveCtrlPoint0_Y = 256 is outside 0 to 255", 0},
        {"Pin3_AdjustCurveCtrlPoint0_Y", "0xFF", nullptr, 255},
        {"Pin3_AdjustCurveCtrlPoint0_X", "-1", "Pin3_AdjustCurveCtrlPoint0_X = -1 is outside 0 to 2147483647", 0},
        {"Pin3_AdjustCurveCtrlPoint0_X", "0x7FFFFFFF", nullptr, INT32_MAX},
        {"Pin3_OutPinStopValue", "256", "Pin3_OutPinStopValue = 256 is outside 0 to 255", 0},
        {"Pin3_OutPinKeepLevel", "-1", "Pin3_OutPinKeepLevel = -1 is outside 0 to 255", 0},
        {"Pin3_OutPinKeepLevel", "255", nullptr, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        C_VexilonPinMapInfoMgr pins;
        // Pin 3 starts as converting, with port 2, port pin 7, PWM type 2, x resolution 30, y
        // resolution 7 and a multi-pin value of 1 << 40.
        ConvertPin(pins, 3, 2, 7);
        // A point count of 1 makes the load read the point keys at index 0.
        std::string text = "[VexilonPinMapInfo]\nPin3_AdjustCurveCtrlPointNum=1\n";
        // Every key other than the one under test is written with a value that is accepted, so
        // only the tested key can cause a refusal.
        if (std::string(c.key) != "Pin3_AdjustCurveCtrlPoint0_X") text += "Pin3_AdjustCurveCtrlPoint0_X=5\n";
        if (std::string(c.key) != "Pin3_AdjustCurveCtrlPoint0_Y") text += "Pin3_AdjustCurveCtrlPoint0_Y=0\n";
        for (const char* key : {"Pin3_Convert", "Pin3_OutPinPWMType", "Pin3_XResolution", "Pin3_YResolution",
                                "Pin3_OutPortIndex", "Pin3_OutPortPinIndex", "Pin3_OutPinMultiPinValue"}) {
            if (std::string(key) == c.key) continue;
            // Each other key is written with the value pin 3 already holds (Convert as 1), so it
            // cannot change the field picked out below.
            const char* held = std::string(key) == "Pin3_OutPinMultiPinValue" ? "1099511627776"
                               : std::string(key) == "Pin3_XResolution"       ? "30"
                               : std::string(key) == "Pin3_YResolution"       ? "7"
                               : std::string(key) == "Pin3_OutPinPWMType"     ? "2"
                               : std::string(key) == "Pin3_OutPortIndex"      ? "2"
                               : std::string(key) == "Pin3_OutPortPinIndex"   ? "7"
                                                                              : "1";
            text += std::string(key) + "=" + held + "\n";
        }
        // The key under test goes last, with the raw text from the table, including an empty
        // value.
        text += std::string(c.key) + "=" + c.value + "\n";
        C_CUIniFile ini;
        ini.LoadText(text);
        EXPECT_EQ(pins.LoadFromIni(&ini), c.refusal ? 0 : 1);
        EXPECT_EQ(pins.LoadRefusal(), c.refusal ? c.refusal : "");
        uint16_t port = 0;
        uint8_t portPin = 0, pwmType = 0, stop = 0, keep = 0;
        int64_t multipin = 0;
        const S_PinCurveRecord* r = pins.GetPinInfo(3, &port, &portPin, &pwmType, &stop, &keep, &multipin);
        const std::string key = c.key;
        // Picks the field that belongs to the tested key. For point keys a pin without points
        // gives -1, a value that no point case expects.
        const int64_t got = key == "Pin3_XResolution"               ? r->xResolution
                            : key == "Pin3_YResolution"             ? r->yResolution
                            : key == "Pin3_Convert"                 ? r->convert
                            : key == "Pin3_OutPinPWMType"           ? pwmType
                            : key == "Pin3_OutPortIndex"            ? port
                            : key == "Pin3_OutPortPinIndex"         ? portPin
                            : key == "Pin3_OutPinMultiPinValue"     ? multipin
                            : key == "Pin3_OutPinStopValue"         ? stop
                            : key == "Pin3_OutPinKeepLevel"         ? keep
                            : !(r->pointCount > 0 && r->points)     ? -1
                            : key == "Pin3_AdjustCurveCtrlPoint0_X" ? r->points[0].x
                                                                    : r->points[0].y;
        EXPECT_EQ(got, c.taken);
    }
}

// A converting pin without its resolutions, or one whose resolution is refused, is refused as a
// whole and not taken as converting: what the pin map then saves, it reads back unrefused.
TEST(PinMap, AConvertingPinWithoutAUsableResolutionSavesWhatItReadsBack) {
    // The three texts are: converting with no resolutions; an x resolution of 0; and a missing y
    // resolution.
    for (const char* text : {"Pin3_Convert=1\n", "Pin3_Convert=1\nPin3_XResolution=0\nPin3_YResolution=7\n",
                             "Pin3_Convert=1\nPin3_XResolution=30\n"}) {
        SCOPED_TRACE(text);
        C_CUIniFile ini;
        ini.LoadText(std::string("[VexilonPinMapInfo]\n") + text);
        C_VexilonPinMapInfoMgr pins;
        EXPECT_EQ(pins.LoadFromIni(&ini), 0);
        EXPECT_NE(pins.LoadRefusal().find("Pin3_"), std::string::npos) << pins.LoadRefusal();
        // After the refusal the pin is no longer marked as converting.
        EXPECT_EQ(pins.GetPinInfo(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)->convert, 0);
        C_CUIniFile saved;
        ASSERT_EQ(pins.SaveToIni(&saved), 1);
        C_VexilonPinMapInfoMgr again;
        // The saved pin is unconverted, so reading it again needs no resolutions and raises no
        // refusal.
        EXPECT_EQ(again.LoadFromIni(&saved), 1) << again.LoadRefusal();
    }
}

// The flags of the colour tables take 0 and 1 only; a count is read as written.
TEST(PinMap, TableFlagsTakeZeroAndOne) {
    // Every flag refuses 2, 256 and -1 with the same "is outside 0 to 1" text.
    for (const char* key : {"DynamicCurveEnable", "DynamicCurveActiveHigh", "WavLenColorLEDMixEn", "SerialLEDEnable"}) {
        for (const char* value : {"2", "256", "-1"}) {
            SCOPED_TRACE(std::string(key) + "=" + value);
            C_CUIniFile ini;
            ini.LoadText(std::string("[VexilonPinMapInfo]\n") + key + "=" + value + "\n");
            C_VexilonPinMapInfoMgr pins;
            EXPECT_EQ(pins.LoadFromIni(&ini), 0);
            EXPECT_EQ(pins.LoadRefusal(), std::string(key) + " = " + value + " is outside 0 to 1");
        }
    }
    C_CUIniFile ini;
    // Hexadecimal is accepted for a flag and for a count alike.
    ini.LoadText("[VexilonPinMapInfo]\nDynamicCurveActiveHigh=0x1\nDynamicCurveNumber=0x2\nSerialLEDEnable=1\n");
    C_VexilonPinMapInfoMgr pins;
    ASSERT_EQ(pins.LoadFromIni(&ini), 1) << pins.LoadRefusal();
    EXPECT_EQ(pins.GetDynamicCurveActiveHigh(), 1);
    EXPECT_EQ(pins.GetDynamicCurveNumber(), 2);
    // The serial-LED enable flag is read through the same pin map load.
    EXPECT_EQ(pins.GetSerialLEDMgr()->GetEnable(), 1);
}

// Colours are read in the notations the library reads numbers in: decimal as the save writes them
// (a colour with its top bit set is negative) or 0x hexadecimal; any other text is refused by key.
// A dynamic-curve colour is red, green and blue of a byte each: 0 to 0xFFFFFF, anything wider
// refused (the tables would cut it); an event colour keeps its 32 bits.
TEST(PinMap, ColoursAreReadInDecimalOrHexadecimal) {
    // taken says whether the event colour is read; rgb says whether the dynamic-curve colour is
    // read as well.
    const struct {
        const char* value;
        bool taken;
        int32_t colour;
        bool rgb;  // a dynamic-curve colour takes it too
    } cases[] = {
        {"0xFF8000", true, 0xFF8000, true},
        {"0XFF8000", true, 0xFF8000, true},
        {"16744448", true, 0xFF8000, true},
        {" 255 ", true, 255, true},
        {"0xFFFFFF", true, 0xFFFFFF, true},
        {"-1", true, -1, false},
        {"4294967295", true, -1, false},
        {"0xFFFFFFFF", true, -1, false},
        {"0x1000000", true, 0x1000000, false},
        {"0x1FF8000", true, 0x1FF8000, false},
        {"0x100000000", false, 0, false},
        {"4294967296", false, 0, false},
        {"red", false, 0, false},
        {"12abc", false, 0, false},
        {"0x", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        C_CUIniFile ini;
        // The same text is used for dynamic-curve colour 0 and for event colour 0 of type 1, so
        // both readers see identical input.
        ini.LoadText(std::string("[VexilonPinMapInfo]\nDynamicCurveNumber=1\nDynamicCurveColor0=") + c.value +
                     "\nMaxEventColorNumber=1\nEventColorType0=1\nEventColor0=" + c.value + "\n");
        C_VexilonPinMapInfoMgr pins;
        // The load answers 1 only when both readers take the value.
        EXPECT_EQ(pins.LoadFromIni(&ini), c.taken && c.rgb ? 1 : 0);
        // A dynamic-curve colour that is refused stays at 0.
        EXPECT_EQ(pins.GetDynamicCurveColor(0), c.rgb ? c.colour : 0);
        EXPECT_EQ(pins.GetEventColor(0), c.taken ? c.colour : 16777215);  // a refused event colour stays white
        if (c.taken && !c.rgb) {
            // A value that fits 32 bits but not 24 is taken as an event colour and refused only as
            // a dynamic-curve colour, with the three-byte message.
            EXPECT_EQ(pins.LoadRefusal(), std::string("DynamicCurveColor0 = ") + c.value +
                                              " is outside 0 to 0xFFFFFF (a colour of three bytes)");
        }
        if (!c.taken) {
            // For unreadable text only the dynamic-curve key is pinned, not the exact wording of
            // its refusal.
            EXPECT_NE(pins.LoadRefusal().find("DynamicCurveColor0 = "), std::string::npos) << pins.LoadRefusal();
            EXPECT_NE(pins.LoadRefusal().find(std::string("EventColor0 = \"") + c.value + "\" is no colour"),
                      std::string::npos)
                << pins.LoadRefusal();
        }
    }
}

TEST(PinMap, PrepareCurveRecordsSetsLevelMaximumByPwmType) {
    C_VexilonPinMapInfoMgr pins;
    // The pins are given PWM types 0, 1, 2, 2 and 3 with y resolutions 10, 10, 15, 63 and 99.
    ConvertPin(pins, 0, 0, 10);
    ConvertPin(pins, 1, 1, 10);
    ConvertPin(pins, 2, 2, 15);
    ConvertPin(pins, 3, 2, 63);
    ConvertPin(pins, 4, 3, 99);
    // The records come back as an array indexed by pin. Type 0 gets 1, type 1 gets 255, type 2
    // takes its y resolution (15 and 63), and type 3 is left as it was.
    S_PinCurveRecord* records = pins.PrepareCurveRecords();
    EXPECT_EQ(records[0].levelMaximum, 1);
    EXPECT_EQ(records[1].levelMaximum, 255);
    EXPECT_EQ(records[2].levelMaximum, 63);
    EXPECT_EQ(records[3].levelMaximum, 63);
    EXPECT_EQ(records[4].levelMaximum, 0);  // other types keep theirs (0 from the record given)

    C_VexilonPinMapInfoMgr none;
    S_PinCurveRecord unconverted{};
    // Pin 5 is type 2 but does not convert, so its level maximum stays at the 0 of the zeroed
    // record instead of taking a y resolution.
    none.SetPinInfo(5, 0, 0, 2, 0, 0, 0, &unconverted);
    EXPECT_EQ(none.PrepareCurveRecords()[5].levelMaximum, 0);
}

TEST(PinMap, SetPinInfoCopiesThePointsAndAcceptsItsOwnRecord) {
    C_VexilonPinMapInfoMgr pins;
    std::vector<S_CurvePoint> points = {{1, 2}, {3, 4}};
    ConvertPin(pins, 7, 2, 20, points);
    // Changing the caller's vector after the call leaves the stored point as it was.
    points[0].x = 99;
    const S_PinCurveRecord* r = pins.GetPinInfo(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(uint32_t{r->pointCount}, 2u);
    EXPECT_EQ(r->points[0].x, 1);
    // The manager's own stored record is passed back in, so the points it copies are the ones it
    // already holds; they survive.
    EXPECT_EQ(pins.SetPinInfo(7, 1, 1, 1, 0, 0, 0, r), 1);
    r = pins.GetPinInfo(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(r->points[1].y, 4);

    uint8_t multipin8 = 0;
    // The 8-bit setter stores 0xAB, which the 64-bit getter reads back unchanged.
    pins.SetPinInfo8(8, 0, 0, 0, 0, 0, 0xAB, r);
    ConvertPin(pins, 9, 2, 20);
    pins.GetPinInfo8(9, nullptr, nullptr, nullptr, nullptr, nullptr, &multipin8);
    EXPECT_EQ(multipin8, 0);  // 1 << 40 cut to its low 8 bits
    int64_t multipin = 0;
    pins.GetPinInfo(8, nullptr, nullptr, nullptr, nullptr, nullptr, &multipin);
    EXPECT_EQ(multipin, 0xAB);
}

TEST(PinMap, UpgradeRewritesPwmTypeOneOnly) {
    C_VexilonPinMapInfoMgr pins;
    // Pin 0 gets PWM type 1 and one point; pin 1 gets type 0.
    ConvertPin(pins, 0, 1, 20, Points({{5, 6}}));
    ConvertPin(pins, 1, 0, 20);
    // Type 1 becomes 2 and the pin's points are kept; other types are left alone.
    UpgradePinPwmTypes(&pins);
    uint8_t type = 0;
    const S_PinCurveRecord* r = pins.GetPinInfo(0, nullptr, nullptr, &type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(uint32_t{r->pointCount}, 1u);
    EXPECT_EQ(r->points[0].x, 5);
    pins.GetPinInfo(1, nullptr, nullptr, &type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, 0);
    // A null manager is taken without any effect the test can see.
    UpgradePinPwmTypes(nullptr);
}

// A manager with something set in every part of the settings.
void FillEverything(C_VexilonPinMapInfoMgr& pins) {
    // Pins 0 and 31, the first and the last, are both converted.
    ConvertPin(pins, 0, 2, 63, Points({{0, 0}, {4800, 63}}));
    ConvertPin(pins, 31, 1, 255);
    pins.SetFirmwarePWMTimer("TMR1");
    pins.SetFirmwarePWMFrequency(1000);
    pins.SetUsedRAMSize(512);
    pins.SetUsedStackSize(64);
    pins.SetVXLConvertMethod(2);
    pins.SetSampleAlign(1);
    pins.SetAppendVXLEndEvent(1);
    pins.SetEnableColorEvent(1);
    // Five colours with types 1 to 5; each setter below touches the colour whose type uses that
    // field: the colour of type 1, the curve set of type 2, the curve map of type 3, the speed of
    // type 4 and the level of type 5.
    pins.SetEventColorCount(5);
    for (int n = 0; n < 5; ++n) pins.SetEventColorType(n, n + 1);
    pins.SetEventColor(0, 0x00FF00);
    const int32_t set[] = {1, 2};
    pins.SetEventColorCurveSet(1, set, 2);
    pins.SetEventColorCurveMap(2, 0x030201);
    pins.SetEventColorSpeed(3, 1.5f);
    pins.SetEventColorLevel(4, 200);
    const int32_t bound[] = {0, 31};
    for (int n = 0; n < 5; ++n) pins.SetEventColorBindedPins(n, bound, 2);
    pins.SetDynamicCurveEnable(1);
    // Two dynamic curves, with only the colour of curve 1 set.
    pins.SetDynamicCurveNumber(2);
    pins.SetDynamicCurveColor(1, 0xFF);
    const S_CurvePoint table[] = {{0, 1}, {10, 200}};
    // The same two-point table is used for the dynamic-curve table and for the gamma table.
    pins.SetDynamicCurveTable(table, 2);
    pins.SetIOExpanderNum(1);
    pins.SetIOExpanderName(0, "PCA9685");
    // Expander 0, source indices 2 and 7, value 3; the bad-index test shows that 3 is out of range
    // in the second place and 8 in the third.
    pins.SetIOExpanderClkSource(0, 2, 7, 3);
    pins.SetIOExpanderCurrentType(0, 1, 0, 4);
    pins.SetUserCtrlIOExpEnable(1);
    // The count is set first, so that clock index 1 exists when it is set.
    pins.SetHwPwmSourceClkCount(2);
    pins.SetHwPwmSourceClk(1, 12);
    pins.SetFirstHwPwmSourceClk(60);
    pins.SetLEDMaxLumen(300, 400, 500);
    pins.SetLEDMixingScale(0.5);
    pins.SetColorLEDComp(0.1, 0.2, 0.3);
    // 128 differs from the default of 64, so the serial-LED part has something to compare.
    pins.GetSerialLEDMgr()->SetCount(128);
    pins.SetRuntimeEnvelopEnabled(1);
    pins.SetRuntimeEnvelopGammaTable(table, 2);
}

TEST(PinMap, SaveLoadAndCopyKeepEverythingCompared) {
    C_VexilonPinMapInfoMgr pins;
    FillEverything(pins);

    C_RecordingIni ini;
    ASSERT_EQ(pins.SaveToIni(&ini), 1);
    C_VexilonPinMapInfoMgr loaded;
    ASSERT_EQ(loaded.LoadFromIni(&ini), 1);
    // A full save followed by a load gives a manager equal to the source, event colours included.
    EXPECT_EQ(loaded.IsEqual(0, &pins, 1), 1);
    EXPECT_FLOAT_EQ(loaded.GetEventColorSpeed(3), 1.5f);
    int lumenG = 0;
    loaded.GetLEDMaxLumen(nullptr, &lumenG, nullptr);
    EXPECT_EQ(lumenG, 400);
    EXPECT_STREQ(loaded.GetIOExpanderName(0), "PCA9685");
    EXPECT_EQ(loaded.GetIOExpanderClkSource(0, 2, 7), 3);

    C_VexilonPinMapInfoMgr copy;
    // A fresh manager differs from the filled one.
    EXPECT_EQ(copy.IsEqual(0, &pins, 1), 0);
    copy.CopyFrom(0, &pins, 1);
    EXPECT_EQ(copy.IsEqual(0, &pins, 1), 1);
    // The comparison gives the same answer in both directions.
    EXPECT_EQ(pins.IsEqual(0, &copy, 1), 1);
    EXPECT_EQ(copy.GetDynamicCurveColor(1), 0xFF);
    EXPECT_EQ(copy.GetHwPwmSourceClk(1), 12);

    C_VexilonPinMapInfoMgr withoutColours;
    // Copying without colours leaves no event colours, so the copy is equal only when the
    // comparison also leaves colours out.
    withoutColours.CopyFrom(0, &pins, 0);
    EXPECT_EQ(withoutColours.GetEventColorCount(), 0);
    EXPECT_EQ(withoutColours.IsEqual(0, &pins, 0), 1);
    EXPECT_EQ(withoutColours.IsEqual(0, &pins, 1), 0);
}

TEST(PinMap, CompareFindsEachDifferenceItLooksAt) {
    using Change = void (*)(C_VexilonPinMapInfoMgr&);
    struct Case {
        const char* name;
        Change change;
        int withColours;
        int equal;
    };
    // Each case changes manager b and states whether it is still equal to a. For example, the
    // timer name is compared without regard to case while the expander name is not, and stack
    // size, dynamic-curve enable and mixing scale are not compared at all.
    const Case cases[] = {
        {"type-5 level, with colours", [](C_VexilonPinMapInfoMgr& p) { p.SetEventColorLevel(4, 1); }, 1, 0},
        {"type-5 level, without colours", [](C_VexilonPinMapInfoMgr& p) { p.SetEventColorLevel(4, 1); }, 0, 1},
        {"timer case", [](C_VexilonPinMapInfoMgr& p) { p.SetFirmwarePWMTimer("tmr1"); }, 1, 1},
        {"expander name case", [](C_VexilonPinMapInfoMgr& p) { p.SetIOExpanderName(0, "pca9685"); }, 1, 0},
        {"point level",
         [](C_VexilonPinMapInfoMgr& p) {
             // Only the level of the last point changes, from 63 to 62.
             ConvertPin(p, 0, 2, 63, Points({{0, 0}, {4800, 62}}));
         },
         1, 0},
        {"unconverted pin",
         [](C_VexilonPinMapInfoMgr& p) {
             S_PinCurveRecord off{};
             // Pin 5 does not convert, so its port, port pin and type are not compared.
             p.SetPinInfo(5, 9, 9, 1, 0, 0, 0, &off);
         },
         1, 1},
        {"stack size", [](C_VexilonPinMapInfoMgr& p) { p.SetUsedStackSize(1); }, 1, 1},
        {"dynamic curve", [](C_VexilonPinMapInfoMgr& p) { p.SetDynamicCurveEnable(0); }, 1, 1},
        {"mixing scale", [](C_VexilonPinMapInfoMgr& p) { p.SetLEDMixingScale(2.0); }, 1, 1},
        {"serial LED", [](C_VexilonPinMapInfoMgr& p) { p.GetSerialLEDMgr()->SetCount(3); }, 1, 0},
        {"second clock", [](C_VexilonPinMapInfoMgr& p) { p.SetHwPwmSourceClk(1, 13); }, 1, 0},
        {"gamma table", [](C_VexilonPinMapInfoMgr& p) { p.SetRuntimeEnvelopGammaTable(nullptr, 0); }, 1, 0},
        {"curve set of a type-2 colour", [](C_VexilonPinMapInfoMgr& p) { p.SetEventColorCurveSet(1, nullptr, 0); }, 1,
         1},
        {"curve set emptied",
         [](C_VexilonPinMapInfoMgr& p) {
             const int32_t one[] = {1};
             p.SetEventColorCurveSet(1, one, 1);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        // Both managers are filled the same way, so the change made by the case is the only
        // difference between them.
        C_VexilonPinMapInfoMgr a, b;
        FillEverything(a);
        FillEverything(b);
        c.change(b);
        EXPECT_EQ(a.IsEqual(0, &b, c.withColours), c.equal) << c.name;
    }
}

TEST(PinMap, BadIndicesAreIgnoredAndAnswerZero) {
    C_VexilonPinMapInfoMgr pins;
    pins.SetEventColorCount(1);
    // Index 1 is past the count of 1, and -1 is below it; both calls are ignored.
    pins.SetEventColor(1, 5);
    pins.SetEventColor(-1, 5);
    EXPECT_EQ(pins.GetEventColor(1), 0);
    EXPECT_EQ(pins.GetEventColorBindedPins(1, nullptr), nullptr);
    pins.SetIOExpanderNum(1);
    pins.SetIOExpanderClkSource(0, 3, 0, 1);
    // Neither call stores anything, as the read below answers 0.
    pins.SetIOExpanderClkSource(0, 0, 8, 1);
    EXPECT_EQ(pins.GetIOExpanderClkSource(0, 3, 0), 0);
    EXPECT_EQ(pins.GetIOExpanderName(1), nullptr);
    // Pin index 32 is past the 32 pins.
    pins.SetPinWizardOption(32, 4);
    EXPECT_EQ(pins.GetPinWizardOption(32), 0);
    // With no clocks the first clock reads as 0.
    EXPECT_EQ(pins.GetFirstHwPwmSourceClk(), 0);
    // Setting clock 0 while the count is 0 does not grow the list.
    pins.SetHwPwmSourceClk(0, 3);
    EXPECT_EQ(pins.GetHwPwmSourceClkCount(), 0);
    int count = 7;
    // An empty table gives null and writes 0 over the 7.
    EXPECT_EQ(pins.GetDynamicCurveTable(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(PinMap, AFailedPinOrGlobalWriteEndsTheSave) {
    // A fresh manager writes 32 pin keys and 8 global keys before the unexamined rest.
    struct Case {
        int failAt;
        int result;
    };
    // failFrom is the index of the first write that fails. 0 is the first pin key, 31 the last pin
    // key and 39 the last of the 8 global keys, so each of these ends the save with 0. At 40 the
    // failure comes after those keys and the save still answers 1.
    for (Case c : {Case{0, 0}, Case{31, 0}, Case{39, 0}, Case{40, 1}}) {
        C_VexilonPinMapInfoMgr pins;
        C_RecordingIni ini;
        ini.failFrom = c.failAt;
        EXPECT_EQ(pins.SaveToIni(&ini), c.result) << c.failAt;
        // The failing write is not recorded and nothing is written after it, so the list holds
        // exactly failAt keys.
        EXPECT_EQ(static_cast<int>(ini.written.size()), c.failAt);
    }
}

TEST(PinMap, CopyHelpersNeedBothManagers) {
    C_VexilonPinMapInfoMgr a, b;
    a.SetHwPwmSourceClkCount(3);
    a.SetHwPwmSourceClk(2, 9);
    // Either argument being null gives 0 and copies nothing.
    EXPECT_EQ(CopyHwPwmSourceClocks(&a, nullptr), 0);
    EXPECT_EQ(CopyIOExpanders(nullptr, &b), 0);
    // The whole clock list is copied, so b can read clock 2 although it started with none.
    EXPECT_EQ(CopyHwPwmSourceClocks(&a, &b), 1);
    EXPECT_EQ(b.GetHwPwmSourceClk(2), 9);
}

}  // namespace
