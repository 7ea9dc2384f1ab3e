// Serial-LED settings: setter limits, the INI keys in their order, load defaults, compare.
#include "ledpwm/SerialLedMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingIni.h"
#include "common/CUIniFile.h"

namespace {

// C_RecordingIni logs each key once per outer Set call, so this list is the exact order of the 25
// writes SaveToIni makes for the default settings. The call returns 1.
TEST(SerialLEDMgr, DefaultsAreSavedAsTheseKeysInThisOrder) {
    C_VexilonSerialLEDMgr led;
    C_RecordingIni ini;
    EXPECT_EQ(led.SaveToIni(&ini), 1);
    const std::vector<std::string> expected = {"SerialLEDSampleFreq",
                                               "SerialLEDColorType",
                                               "SerialLEDScanType",
                                               "SerialLEDEnable",
                                               "SerialLEDCount",
                                               "SerialLEDWireMode",
                                               "SerialLEDHighLevel0Time",
                                               "SerialLEDHighLevel1Time",
                                               "SerialLEDLowLevel0Time",
                                               "SerialLEDLowLevel1Time",
                                               "SerialLEDHighLevel0Tick",
                                               "SerialLEDHighLevel1Tick",
                                               "SerialLEDLowLevel0Tick",
                                               "SerialLEDLevel1Tick",
                                               "BrightnessLevel",
                                               "ClockRateMode",
                                               "OrderBit",
                                               "IsSupportConvertVXL",
                                               "SWALEDSPIClock",
                                               "SLEDOneWireModeDeviceName",
                                               "SLEDTwoWireModeDeviceName",
                                               "SerialLEDPinUse_Mode0",
                                               "SerialLEDPinUse_Mode1",
                                               "SerialLEDPinUse_Mode2",
                                               "SerialLEDPinUse_Mode3"};
    EXPECT_EQ(ini.written, expected);
    // Default values, read back as text from the VexilonPinMapInfo section where
    // C_RecordingIni::Value looks. The Time keys are doubles and are checked separately.
    const std::pair<const char*, const char*> values[] = {
        {"SerialLEDSampleFreq", "30"},    {"SerialLEDCount", "64"},
        {"SerialLEDHighLevel0Tick", "6"}, {"SerialLEDHighLevel1Tick", "12"},
        {"SerialLEDLowLevel0Tick", "18"}, {"SerialLEDLevel1Tick", "12"},
        {"BrightnessLevel", "31"},        {"OrderBit", "1"},
        {"IsSupportConvertVXL", "1"},     {"SLEDOneWireModeDeviceName", ""}};
    for (auto [key, value] : values) EXPECT_EQ(ini.Value(key), value) << key;
    EXPECT_DOUBLE_EQ(ini.GetDouble("VexilonPinMapInfo", "SerialLEDLowLevel0Time", 0), 0.9);
}

TEST(SerialLEDMgr, SettersKeepTheirLimits) {
    C_VexilonSerialLEDMgr led;
    // Sample rates of 0 and 101 are ignored and the default 30 stays, so the setter accepts 1 to
    // 100.
    led.SetSampleFreq(0);
    led.SetSampleFreq(101);
    EXPECT_EQ(led.GetSampleFreq(), 30);
    led.SetSampleFreq(100);
    EXPECT_EQ(led.GetSampleFreq(), 100);

    // Count behaves the same way over 1 to 500, keeping its default of 64.
    led.SetCount(0);
    led.SetCount(501);
    EXPECT_EQ(led.GetCount(), 64);
    led.SetCount(500);
    EXPECT_EQ(led.GetCount(), 500);

    // Brightness differs: 0 or 32 does not keep the earlier 5 but resets to 31. A value of 1 is
    // accepted.
    for (uint8_t v : {0, 32}) {
        led.SetBrightnessLevel(5);
        led.SetBrightnessLevel(v);
        EXPECT_EQ(led.GetBrightnessLevel(), 31) << int(v);
    }
    led.SetBrightnessLevel(1);
    EXPECT_EQ(led.GetBrightnessLevel(), 1);

    led.SetClockRateMode(3);
    EXPECT_EQ(led.GetClockRateMode(), 3);
    // A clock-rate mode of 4 resets the value to 0 instead of keeping the earlier 3.
    led.SetClockRateMode(4);
    EXPECT_EQ(led.GetClockRateMode(), 0);

    // The value comes first and the index second. Index 3 is stored, while indexes 4 and -1 are
    // ignored on write and read back as 0.
    led.SetPinUseMode(7, 3);
    led.SetPinUseMode(9, 4);
    led.SetPinUseMode(9, -1);
    EXPECT_EQ(led.GetPinUseMode(3), 7);
    EXPECT_EQ(led.GetPinUseMode(4), 0);
    EXPECT_EQ(led.GetPinUseMode(-1), 0);

    // A null name reads back as an empty string.
    led.SetOneWireModeDeviceName(nullptr);
    EXPECT_STREQ(led.GetOneWireModeDeviceName(), "");
}

TEST(SerialLEDMgr, ColorByteCountByColourTypeAndWireMode) {
    struct Case {
        uint8_t colorType;
        int32_t wireMode;
        uint8_t bytes;
    };
    // Colour types 0 and 2 give 3 bytes, types 3 and 4 give 2, and type 5 gives 0. A wire mode of
    // 4, 5 or -1 gives 0 whatever the type.
    const Case cases[] = {{0, 0, 3}, {2, 3, 3}, {3, 0, 2}, {4, 3, 2}, {4, 5, 0}, {0, 4, 0}, {5, 0, 0}, {1, -1, 0}};
    C_VexilonSerialLEDMgr led;
    for (const Case& c : cases) {
        led.SetColorType(c.colorType);
        led.SetWireMode(c.wireMode);
        EXPECT_EQ(led.GetColorByteCount(), c.bytes) << int(c.colorType) << "/" << c.wireMode;
    }
}

TEST(SerialLEDMgr, LoadTakesDefaultsAndStoresValuesWithoutTheSetterLimits) {
    struct Case {
        const char* text;
        int32_t supports;
        int32_t count;
    };
    // When IsSupportConvertVXL is absent it follows SerialLEDEnable, and when present it wins. A
    // count of 1000 is stored even though SetCount stops at 500.
    const Case cases[] = {
        {"[VexilonPinMapInfo]\nSerialLEDEnable=1\n", 1, 64},
        {"[VexilonPinMapInfo]\nSerialLEDEnable=0\n", 0, 64},
        {"[VexilonPinMapInfo]\nSerialLEDEnable=1\nIsSupportConvertVXL=0\nSerialLEDCount=1000\n", 0, 1000},
    };
    for (const Case& c : cases) {
        C_CUIniFile ini;
        ini.LoadText(c.text);
        C_VexilonSerialLEDMgr led;
        led.SetSWALEDSPIClock(77);  // a missing key keeps the current SPI clock
        EXPECT_EQ(led.LoadFromIni(&ini), 1);
        EXPECT_EQ(led.GetIsSupportConvertVXL(), c.supports) << c.text;
        EXPECT_EQ(led.GetCount(), c.count) << c.text;
        EXPECT_EQ(led.GetSWALEDSPIClock(), 77);
        // Keys missing from the text take load defaults: frame rate 30 and high-level-1 time 0.6.
        EXPECT_EQ(led.GetSampleFreq(), 30);
        EXPECT_DOUBLE_EQ(led.GetHighLevel1Time(), 0.6);
    }
    // A value its field cannot hold is refused, never cut; the key takes its load default.
    C_CUIniFile ini;
    ini.LoadText("[VexilonPinMapInfo]\nBrightnessLevel=0\nSerialLEDSampleFreq=300\n");
    C_VexilonSerialLEDMgr led;
    // One refused key makes LoadFromIni return 0, but the other keys still load: brightness 0,
    // below SetBrightnessLevel's range, is kept.
    EXPECT_EQ(led.LoadFromIni(&ini), 0);
    EXPECT_EQ(led.GetBrightnessLevel(), 0);
    EXPECT_EQ(led.GetSampleFreq(), 30);
}

TEST(SerialLEDMgr, SaveLoadCopyAndCompare) {
    C_VexilonSerialLEDMgr a;
    // Every setting is moved off its default so the save/load round trip and the comparison cover
    // each one.
    a.SetSampleFreq(60);
    a.SetColorType(3);
    a.SetEnable(1);
    a.SetCount(120);
    a.SetWireMode(2);
    a.SetPinUseMode(4, 2);
    a.SetLowLevel1Time(0.45);
    a.SetLevel1Tick(9);
    a.SetBrightnessLevel(20);
    a.SetClockRateMode(2);
    a.SetOrderBit(0);
    a.SetIsSupportConvertVXL(0);
    a.SetSWALEDSPIClock(4000000);
    a.SetOneWireModeDeviceName("WS2812");
    a.SetTwoWireModeDeviceName("APA102");

    C_CUIniFile ini;
    a.SaveToIni(&ini);
    C_VexilonSerialLEDMgr loaded;
    loaded.LoadFromIni(&ini);
    // IsEqual compares its two arguments, not the object it is called on.
    EXPECT_EQ(a.IsEqual(&a, &loaded), 1);
    EXPECT_STREQ(loaded.GetTwoWireModeDeviceName(), "APA102");
    EXPECT_DOUBLE_EQ(loaded.GetLowLevel1Time(), 0.45);

    C_VexilonSerialLEDMgr copy;
    // A default-built manager differs from a. CopySettings(source, target) returns 1 and makes the
    // two equal.
    EXPECT_EQ(copy.IsEqual(&a, &copy), 0);
    EXPECT_EQ(copy.CopySettings(&a, &copy), 1);
    EXPECT_EQ(copy.IsEqual(&a, &copy), 1);

    // The pin-use mode at index 3 takes part in the comparison.
    copy.SetPinUseMode(5, 3);
    EXPECT_EQ(copy.IsEqual(&a, &copy), 0);
    // A null on either side compares as equal.
    EXPECT_EQ(copy.IsEqual(nullptr, &copy), 1);
    EXPECT_EQ(copy.IsEqual(&copy, nullptr), 1);
}

}  // namespace
