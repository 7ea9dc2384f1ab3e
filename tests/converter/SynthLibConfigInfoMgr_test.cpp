// The synthesizer-library configuration in memory: indexed values, touch keys, device lists,
// copy and compare, and its place in the module-information manager and the converter's first
// pass.
#include "converter/SynthLibConfigInfoMgr.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "common/CUIniFile.h"
#include "converter/JobDocument.h"
#include "converter/MergeROMLocator.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/Resforge.h"

namespace {

using C = C_SynthLibConfigInfoMgr;

// The P-threshold of (set, key) as the save writes it: the only place other sets' P-thresholds
// show, since the getter scales the first set's.
int SavedPThreshold(C& config, int set, int key) {
    // Saves into an in-memory ini bound to a project path and reads the key back, -12345 meaning
    // absent; set 0 keys leave out the set number, so set 2, key 6 is read as
    // PTouchKeyThreshold2_6.
    C_CUIniFile ini("/proj/game.twp");
    config.SaveToIni(&ini);
    const std::string name = set == 0 ? "PTouchKeyThreshold" + std::to_string(key)
                                      : "PTouchKeyThreshold" + std::to_string(set) + "_" + std::to_string(key);
    return ini.GetInt(C::kSectionName, name.c_str(), -12345);
}

// Indices past the end or below zero are refused: setters answer 0, getters answer 0 or, for touch
// thresholds, -1, and nothing stored changes.
TEST(SynthLibConfig, CheckedIndicesAnswerZeroAndChangeNothing) {
    C config;
    // Unchecked by contract, still answered safely.
    config.SetLevelVelocity(16, 5);
    EXPECT_EQ(config.GetLevelVelocity(16), 0);
    EXPECT_EQ(config.GetLevelVelocity(-1), 0);
    config.SetMidiChannelNum(4, 9);
    EXPECT_EQ(config.GetMidiChannelNum(4), 0);

    // Key 24 and set 16 are both past the end; the threshold getter reports such indices with -1
    // rather than the 0 other getters give.
    EXPECT_EQ(config.SetTouchKeyThreshold(24, 1, 0), 0);
    EXPECT_EQ(config.SetTouchKeyThreshold(0, 1, 16), 0);
    EXPECT_EQ(config.GetTouchKeyThreshold(24, 0), -1);
    EXPECT_EQ(config.GetTouchKeyThreshold(0, -1), -1);
    EXPECT_EQ(config.SetTouchKeyIndexPortPin(0, 16, 1, 1), 0);
    EXPECT_EQ(config.SetTouchKeyModePortPin(4, 1, 1), 0);
    // Mode pins: index 4 is refused while index 3 is taken.
    EXPECT_EQ(config.SetTouchKeyModePortPin(3, 1, 2), 1);
    EXPECT_EQ(config.SetTouchPercentage(16, 50), 0);
    EXPECT_EQ(config.GetTouchPercentage(16), 0);
    EXPECT_EQ(config.SetTouchKeyThresholdUntouched(0, 24, 1), 0);
    EXPECT_EQ(config.GetTouchKeyThresholdNoiseFilter(16, 0), 0);
    EXPECT_EQ(config.SetSPIUsedPortPin(4, 1, 1), 0);
    int port = 7, pin = 7;
    // A refused getter leaves its outputs as they were, so port keeps 7.
    EXPECT_EQ(config.GetSPIUsedPortPin(4, &port, &pin), 0);
    EXPECT_EQ(port, 7);

    // Format lists exist for 32 channels; beyond, an empty list that keeps nothing.
    EXPECT_EQ(config.AddChannelSpeechFormat(31, static_cast<E_ResType>(5)), 1);
    EXPECT_EQ(config.AddChannelSpeechFormat(32, static_cast<E_ResType>(5)), 0);
    // Past channel 31 the getters still return a list rather than null, but what is added to it is
    // not kept, so a later fetch counts 0.
    I_CUElementList<E_ResType>* beyond = config.GetChannelSpeechFormats(40);
    ASSERT_NE(beyond, nullptr);
    beyond->Add(static_cast<E_ResType>(3), nullptr);
    EXPECT_EQ(config.GetChannelSpeechFormats(40)->GetCount(), 0);
    EXPECT_EQ(config.GetChannelMelodyFormats(32)->GetCount(), 0);
}

// SetTouchKeyThreshold writes the plain threshold in capsensor mode 0 and the P-threshold in mode
// 1; in mode 1 the getter answers set 0's P-threshold for set 0 and scales it by the set's
// percentage elsewhere, 31 x 50 / 100 = 15.5 rounding to 16 for set 3. Back in mode 0 it answers
// plain thresholds: 31 from the first write for set 0 and 0 for the never-written set 3.
TEST(SynthLibConfig, TouchThresholdsFollowTheCapsensorMode) {
    C config;
    ASSERT_EQ(config.SetTouchKeyThreshold(5, 31, 0), 1);  // plain, mode 0
    config.SetCapsensorMode(1);
    ASSERT_EQ(config.SetTouchKeyThreshold(5, 31, 0), 1);  // P-threshold of set 0
    ASSERT_EQ(config.SetTouchPercentage(3, 50), 1);
    EXPECT_EQ(config.GetTouchKeyThreshold(5, 3), 16);  // round(50 * 31 / 100)
    EXPECT_EQ(config.GetTouchKeyThreshold(5, 0), 31);
    config.SetTouchKeyThreshold(6, 90, 2);  // stored for set 2, not shown
    EXPECT_EQ(config.GetTouchKeyThreshold(6, 2), 0);
    // Set 2's own P-threshold reaches only the saved ini.
    EXPECT_EQ(SavedPThreshold(config, 2, 6), 90);
    config.SetCapsensorMode(0);
    EXPECT_EQ(config.GetTouchKeyThreshold(5, 3), 0);
    EXPECT_EQ(config.GetTouchKeyThreshold(5, 0), 31);
}

// The usable count covers keys from 0 up to the first key without an index pin, so keys 0 to 2
// give 3 and key 4 beyond the gap is not counted; a full set gives all 24 and set 16 gives 0.
TEST(SynthLibConfig, UsableTouchKeysAndIndexPins) {
    C config;
    EXPECT_EQ(config.GetUsableTouchKeyCount(1), 0);
    for (int k = 0; k < 3; ++k) config.SetTouchKeyIndexPortPin(k, 1, 2, k);
    config.SetTouchKeyIndexPortPin(4, 1, 2, 4);  // after a gap: not counted
    EXPECT_EQ(config.GetUsableTouchKeyCount(1), 3);
    EXPECT_EQ(config.GetUsableTouchKeyCount(16), 0);
    for (int k = 0; k < kTouchKeysPerSet; ++k) config.SetTouchKeyIndexPortPin(k, 2, 0, 0);
    EXPECT_EQ(config.GetUsableTouchKeyCount(2), 24);

    int port = 0, pin = 0;
    // The getter answers 1 when the pin is set and 0 once the pin is -1, yet it still writes the
    // port out, 3 here.
    EXPECT_EQ(config.GetTouchKeyIndexPortPin(1, 1, &port, &pin), 1);
    EXPECT_EQ(pin, 1);
    config.SetTouchKeyIndexPortPin(1, 1, 3, -1);
    EXPECT_EQ(config.GetTouchKeyIndexPortPin(1, 1, &port, &pin), 0);
    EXPECT_EQ(port, 3);
}

TEST(SynthLibConfig, WakeupPinsAndSleepTimes) {
    C config;
    // Wake-up pins exist only after a count is set, so with none this is refused.
    EXPECT_EQ(config.SetTouchKeyWakeupPin(0, 1, 1), 0);  // no pins yet
    ASSERT_EQ(config.SetTouchKeyWakeupPinCount(3), 1);
    EXPECT_EQ(config.GetTouchKeyWakeupPinCount(), 3);
    EXPECT_EQ(config.SetTouchKeyWakeupPin(0, 0x1FF, 0x102), 0);  // pin 0 answers 0 on success too
    // A stored pin answers its own index, 2 here, and index 3 past a count of 3 answers 0.
    EXPECT_EQ(config.SetTouchKeyWakeupPin(2, 3, 4), 2);
    EXPECT_EQ(config.SetTouchKeyWakeupPin(3, 3, 4), 0);
    int port = 0, pin = 0;
    ASSERT_EQ(config.GetTouchKeyWakeupPin(0, &port, &pin), 1);
    // Port and pin keep one byte each: 0x1FF is read back as 0xFF and 0x102 as 0x02.
    EXPECT_EQ(port, 0xFF);
    EXPECT_EQ(pin, 0x02);
    EXPECT_EQ(config.GetTouchKeyWakeupPin(3, &port, &pin), 0);
    // All eight sleep times start at 79 before any is set; the setter answers the index, 7, and
    // refuses index 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(config.GetTouchKeyWakeupSleepTime(i), 79);
    EXPECT_EQ(config.SetTouchKeyWakeupSleepTime(7, 5), 7);
    EXPECT_EQ(config.SetTouchKeyWakeupSleepTime(8, 5), 0);

    // Shrinking keeps the first entries; counts the lists cannot take change nothing.
    ASSERT_EQ(config.SetTouchKeyWakeupPinCount(1), 1);
    EXPECT_EQ(config.GetTouchKeyWakeupSleepTime(1), 79);
    EXPECT_EQ(config.GetTouchKeyWakeupSleepTime(2), 0);
    EXPECT_EQ(config.SetTouchKeyWakeupPinCount(-1), 0);
    EXPECT_EQ(config.SetTouchKeyWakeupPinCount(kMaxWakeupPins + 1), 0);
    EXPECT_EQ(config.GetTouchKeyWakeupPinCount(), 1);
}

// A count of 2 allows devices 0 and 1 only; each of the four words keeps its low byte, so 0x156 is
// read back as 0x56, and a device never written reads all zeros.
TEST(SynthLibConfig, DeviceWords) {
    C config;
    ASSERT_EQ(config.SetI2CDeviceCount(2), 1);
    EXPECT_EQ(config.SetI2CDevice(2, 1, 1, 1, 1), 0);
    ASSERT_EQ(config.SetI2CDevice(1, 0x12, 0x34, 0x156, 0x78), 1);
    int v[4] = {};
    ASSERT_EQ(config.GetI2CDevice(1, &v[0], &v[1], &v[2], &v[3]), 1);
    EXPECT_EQ(v[0], 0x12);
    EXPECT_EQ(v[1], 0x34);
    EXPECT_EQ(v[2], 0x56);  // one byte each
    EXPECT_EQ(v[3], 0x78);
    ASSERT_EQ(config.GetI2CDevice(0, &v[0], &v[1], &v[2], &v[3]), 1);
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0);
    EXPECT_EQ(config.SetI2CDeviceCount(-1), 0);
    EXPECT_EQ(config.GetI2CDeviceCount(), 2);

    // Each UART device keeps separate port and pin pairs for types 1 and 2; types 0, 3 and 4, and
    // device 1 beyond a count of 1, are refused.
    config.SetUartDeviceCount(1);
    ASSERT_EQ(config.SetUartDevicePortPin(0, 2, 5, 6), 1);
    ASSERT_EQ(config.SetUartDevicePortPin(0, 1, 7, 8), 1);
    for (int type : {0, 3, 4}) EXPECT_EQ(config.SetUartDevicePortPin(0, type, 1, 1), 0) << type;
    EXPECT_EQ(config.SetUartDevicePortPin(1, 1, 1, 1), 0);
    int port = 0, pin = 0;
    ASSERT_EQ(config.GetUartDevicePortPin(0, 2, &port, &pin), 1);
    EXPECT_EQ(port, 5);
    EXPECT_EQ(pin, 6);
    ASSERT_EQ(config.GetUartDevicePortPin(0, 1, &port, &pin), 1);
    EXPECT_EQ(port, 7);
    EXPECT_EQ(pin, 8);
}

TEST(SynthLibConfig, TextsAndNamedEntries) {
    C config;
    // A null chip name is kept as an empty string.
    config.SetSIMChip(nullptr);
    EXPECT_STREQ(config.GetSIMChip(), "");
    config.SetCustomizedBootLoaderFile("/boot/a.bin");
    char buffer[12];
    EXPECT_EQ(config.GetCustomizedBootLoaderFile(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "/boot/a.bin");
    // The 11-character path needs 12 bytes with its terminator, so a size of 11 fails and leaves
    // the buffer empty; a null buffer fails as well.
    EXPECT_EQ(config.GetCustomizedBootLoaderFile(buffer, 11), 0);  // no room for the terminator
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(config.GetKorvaneBootLoaderName(nullptr, 10), 0);

    // Ten adds stop at kSynthLibNamedEntries entries.
    for (int i = 0; i < 10; ++i) config.AddNamedEntry(("n" + std::to_string(i)).c_str(), "a", nullptr);
    EXPECT_EQ(config.GetNamedEntryCount(), kSynthLibNamedEntries);
    config.ClearNamedEntries();
    config.AddNamedEntry("Chip", "value one", "v2");
    config.AddNamedEntry("chip", "other", "x");
    char one[5], two[5], name[8];
    // Lookup by name is case-sensitive, so Chip and chip are two entries and CHIP finds neither;
    // each value is cut to the given size minus its terminator, "value one" into 5 bytes giving
    // "valu".
    ASSERT_EQ(config.FindNamedEntry("Chip", one, two, sizeof one), 1);
    EXPECT_STREQ(one, "valu");  // cut to the buffer
    EXPECT_STREQ(two, "v2");
    EXPECT_EQ(config.FindNamedEntry("CHIP", one, two, sizeof one), 0);
    // Entries are numbered in the order added after the clear, so index 1 is chip and index 2 is
    // past the end.
    ASSERT_EQ(config.GetNamedEntry(1, name, one, two, sizeof one), 1);
    EXPECT_STREQ(name, "chip");
    EXPECT_EQ(config.GetNamedEntry(2, name, one, two, sizeof one), 0);

    config.GetStringList2()->Add("x");
    EXPECT_EQ(config.GetStringList2()->GetCount(), 1);
    config.ClearStringList2();
    EXPECT_EQ(config.GetStringList2()->GetCount(), 0);
}

// A source with values in every area the copy touches.
void FillSource(C& other) {
    other.SetChannelNum(2);
    other.AddChannelSpeechFormat(1, static_cast<E_ResType>(47));
    other.SetPolyphonyNum(1);
    other.AddChannelMelodyFormat(0, static_cast<E_InstrumentType>(2));
    other.SetSilencePCMRange(4);
    other.SetCapability(9);
    other.SetMemoryValue1(11);
    other.SetMemoryValue5(15);
    other.SetLCDSize(96, 48);
    other.SetLibUsedRAM(10, 20);
    other.SetSpeechDBAdjustmentValue(-3.5);
    other.SetSIMChip("SC-2");
    other.SetCustomizedBootLoaderFile("/b/x.bin");
    other.SetLevelVelocity(3, 99);
    other.SetMidiFixCHPolyphonyNum(15, 4);
    other.SetSPIUsedPortPin(2, 3, 4);
    other.SetI2CDeviceCount(1);
    other.SetI2CDevice(0, 1, 2, 3, 4);
    other.SetUartDeviceCount(1);
    other.SetUartDevicePortPin(0, 1, 5, 6);
    other.SetUartDevicePortPin(0, 2, 7, 8);
    other.SetTouchKeyCurrentSource(1);
    other.SetUseAdvTouchTh(1);
    other.SetTouchKeyThresholdUntouched(9, 9, 44);
    other.SetTouchKeyIndexPortPin(2, 0, 1, 2);
    other.SetTouchKeyIndexPortPin(2, 1, 3, 4);
    other.SetTouchKeyModePortPin(3, 6, 7);
    other.SetTouchKeyWakeupPinCount(1);
    other.SetTouchKeyWakeupPin(0, 2, 3);
    other.SetTouchKeyWakeupSleepTime(1, 50);
    other.SetTouchDebounce(3);
    // Settings of the chip that the copy leaves alone.
    other.SetEnableStdSPI(1);
    other.SetSwitchBankFlag(7);
    other.SetForceDisableRTP(1);
    other.SetHWEngineUsedSharedRAMSize(1);
    other.SetHWEngineUsedRAMSize(2);
    other.SetHWEngineUsedSharedRAMSize_Real(3);
    other.SetAPPCodeOffsetFromROMCode(4);
    other.SetProtectionPageMode(5);
    other.SetProtectionPageReservedSize(6);
    other.SetSPIROMSelectPin("BP9.9");
    other.SetSPIFlashSelectPin("BP9.8");
    other.GetStringList1()->Add("s");
    other.AddNamedEntry("n", "1", "2");
}

// CopyFrom answers 1, copies the values set first in FillSource and leaves the chip settings at
// the target's defaults, seen below as 192, 1, 60 and the BP0.0 and BP0.1 pins; the target's own
// format lists are replaced whole, so channel 5's entry also goes.
TEST(SynthLibConfig, CopyTakesTheValuesButNotTheChipSettings) {
    C other;
    FillSource(other);
    C config;
    config.AddChannelSpeechFormat(1, static_cast<E_ResType>(8));  // replaced, not appended to
    config.AddChannelSpeechFormat(5, static_cast<E_ResType>(8));
    ASSERT_EQ(config.CopyFrom(0, &other), 1);

    EXPECT_EQ(config.GetChannelNum(), 2);
    ASSERT_EQ(config.GetChannelSpeechFormats(1)->GetCount(), 1);
    E_ResType id{};
    config.GetChannelSpeechFormats(1)->GetAt(0, &id, nullptr);
    EXPECT_EQ(id, 47);
    EXPECT_EQ(config.GetChannelSpeechFormats(5)->GetCount(), 0);
    EXPECT_EQ(config.GetChannelMelodyFormats(0)->GetCount(), 1);
    EXPECT_EQ(config.GetSilencePCMRange(), 4);
    EXPECT_EQ(config.GetCapability(), 9);
    EXPECT_EQ(config.GetMemoryValue1(), 11);
    EXPECT_EQ(config.GetMemoryValue5(), 15);
    int w = 0, h = 0;
    config.GetLCDSize(&w, &h);
    // Two values are packed into one number for a single check: 96 x 1000 + 48 = 96048.
    EXPECT_EQ(w * 1000 + h, 96048);
    uint16_t before = 0, after = 0;
    config.GetLibUsedRAM(&before, &after);
    EXPECT_EQ(before * 1000 + after, 10020);
    EXPECT_EQ(config.GetSpeechDBAdjustmentValue(), -3.5);
    EXPECT_STREQ(config.GetSIMChip(), "SC-2");
    char path[32];
    config.GetCustomizedBootLoaderFile(path, sizeof path);
    EXPECT_STREQ(path, "/b/x.bin");
    EXPECT_EQ(config.GetLevelVelocity(3), 99);
    EXPECT_EQ(config.GetMidiFixCHPolyphonyNum(15), 4);
    int a = 0, b = 0, c = 0, d = 0;
    config.GetSPIUsedPortPin(2, &a, &b);
    EXPECT_EQ(a * 10 + b, 34);
    ASSERT_EQ(config.GetI2CDevice(0, &a, &b, &c, &d), 1);
    EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 1234);
    ASSERT_EQ(config.GetUartDevicePortPin(0, 1, &a, &b), 1);
    EXPECT_EQ(a * 10 + b, 56);
    ASSERT_EQ(config.GetUartDevicePortPin(0, 2, &a, &b), 1);
    EXPECT_EQ(a * 10 + b, 78);
    EXPECT_EQ(config.GetTouchKeyCurrentSource(), 1);
    EXPECT_EQ(config.GetUseAdvTouchTh(), 1);
    EXPECT_EQ(config.GetTouchKeyThresholdUntouched(9, 9), 44);
    config.GetTouchKeyIndexPortPin(2, 0, &a, &b);
    EXPECT_EQ(a * 10 + b, 12);
    config.GetTouchKeyIndexPortPin(2, 1, &a, &b);  // only the first set's index pins travel
    EXPECT_EQ(a, -1);
    config.GetTouchKeyModePortPin(3, &a, &b);
    EXPECT_EQ(a * 10 + b, 67);
    ASSERT_EQ(config.GetTouchKeyWakeupPinCount(), 1);
    config.GetTouchKeyWakeupPin(0, &a, &b);
    EXPECT_EQ(a * 10 + b, 23);
    EXPECT_EQ(config.GetTouchKeyWakeupSleepTime(1), 50);
    EXPECT_EQ(config.GetTouchDebounce(), 3);

    EXPECT_EQ(config.GetEnableStdSPI(), 0);
    EXPECT_EQ(config.GetSwitchBankFlag(), 192);
    EXPECT_EQ(config.GetForceDisableRTP(), 0);
    EXPECT_EQ(config.GetHWEngineUsedSharedRAMSize(), 0);
    EXPECT_EQ(config.GetHWEngineUsedRAMSize(), 0);
    EXPECT_EQ(config.GetHWEngineUsedSharedRAMSize_Real(), 0);
    EXPECT_EQ(config.GetAPPCodeOffsetFromROMCode(), 0);
    EXPECT_EQ(config.GetProtectionPageMode(), 1);
    EXPECT_EQ(config.GetProtectionPageReservedSize(), 60);
    EXPECT_STREQ(config.GetSPIROMSelectPin(), "BP0.0");
    EXPECT_STREQ(config.GetSPIFlashSelectPin(), "BP0.1");
    EXPECT_EQ(config.GetStringList1()->GetCount(), 0);
    EXPECT_EQ(config.GetNamedEntryCount(), 0);

    // The RAM sizes are compared though not copied.
    EXPECT_EQ(config.IsEqual(0, &other, 0), 0);
    config.SetHWEngineUsedSharedRAMSize(1);
    config.SetHWEngineUsedRAMSize(2);
    EXPECT_EQ(config.IsEqual(0, &other, 0), 1);

    // A null source and a copy onto itself are refused, and the values copied before remain.
    EXPECT_EQ(config.CopyFrom(0, nullptr), 0);
    EXPECT_EQ(config.CopyFrom(0, &config), 0);
    EXPECT_EQ(config.GetSilencePCMRange(), 4);
}

// The source ends in mode 0 with plain threshold 12 and its own P-thresholds 31 for set 0 and 77
// for set 3. The copy takes the plain threshold and the mode, and the saved ini shows each set's
// P-threshold drawn from the source's set 0 value: 16 for set 3 with its 50 percent, 31 for sets 0
// and 1.
TEST(SynthLibConfig, CopyScalesThePThresholdsOfEverySet) {
    C other;
    other.SetCapsensorMode(1);
    other.SetTouchKeyThreshold(5, 31, 0);  // P-threshold of set 0
    other.SetTouchKeyThreshold(5, 77, 3);  // P-threshold of set 3: not what the getter shows
    other.SetTouchPercentage(3, 50);
    other.SetCapsensorMode(0);
    other.SetTouchKeyThreshold(5, 12, 3);  // plain threshold

    C config;
    config.CopyFrom(0, &other);
    EXPECT_EQ(config.GetCapsensorMode(), 0);
    EXPECT_EQ(other.GetCapsensorMode(), 0);
    EXPECT_EQ(config.GetTouchKeyThreshold(5, 3), 12);
    EXPECT_EQ(SavedPThreshold(config, 3, 5), 16);  // round(50 * 31 / 100)
    EXPECT_EQ(SavedPThreshold(config, 0, 5), 31);
    EXPECT_EQ(SavedPThreshold(config, 1, 5), 31);
    EXPECT_EQ(SavedPThreshold(other, 3, 5), 77);  // the source keeps its own

    // The mode travels in either state, and the source's mode is left as it was.
    other.SetCapsensorMode(1);
    config.CopyFrom(0, &other);
    EXPECT_EQ(config.GetCapsensorMode(), 1);
    EXPECT_EQ(other.GetCapsensorMode(), 1);
}

// Each case fills two objects alike, applies prepare to both and the change to one, then expects
// IsEqual to answer 1 when the changed value is left out of the compare and 0 when it counts.
TEST(SynthLibConfig, CompareIgnoresWhatTheRulesLeaveOut) {
    struct Case {
        const char* what;
        std::function<void(C&)> change;
        int equal;
        void (*prepare)(C&) = nullptr;  // applied to both objects first
    };
    auto capsensor = [](C& c) { c.SetCapsensorMode(1); };
    auto plain = [](C& c) { c.SetUseAdvTouchTh(0); };
    // Capability, LCD, EVOSR, memory value 4, the select pins, I2C devices and named entries are
    // left out; the chip name compares with case and the boot-loader path without.
    const Case cases[] = {
        {"Capability", [](C& c) { c.SetCapability(3); }, 1},
        {"EnableLCD", [](C& c) { c.SetEnableLCD(1); }, 1},
        {"LCD size", [](C& c) { c.SetLCDSize(1, 2); }, 1},
        {"EVOSR", [](C& c) { c.SetEVOSR(3); }, 1},
        {"EVONums", [](C& c) { c.SetEVONums(3); }, 0},
        {"memory value 4", [](C& c) { c.SetMemoryValue4(3); }, 1},
        {"memory value 1", [](C& c) { c.SetMemoryValue1(3); }, 0},
        {"SPI select pin", [](C& c) { c.SetSPIROMSelectPin("X"); }, 1},
        {"SIMChip case", [](C& c) { c.SetSIMChip("sc"); }, 0},
        {"boot-loader file case", [](C& c) { c.SetCustomizedBootLoaderFile("/B/X.BIN"); }, 1},
        {"boot-loader file", [](C& c) { c.SetCustomizedBootLoaderFile("/b/y.bin"); }, 0},
        {"I2C device", [](C& c) { c.SetI2CDevice(0, 9, 9, 9, 9); }, 1},
        {"UART pair", [](C& c) { c.SetUartDevicePortPin(0, 2, 9, 9); }, 0},
        {"speech format", [](C& c) { c.AddChannelSpeechFormat(30, static_cast<E_ResType>(1)); }, 0},
        {"silence range", [](C& c) { c.SetSilencePCMRange(5); }, 0},
        {"speech gain", [](C& c) { c.SetSpeechDBAdjustmentValue(0.5); }, 0},
        {"plain threshold, mode 0", [](C& c) { c.SetTouchKeyThreshold(1, 5, 2); }, 0},
        {"plain threshold, mode 1",
         [](C& c) {
             // Mode 1 would route the setter to the P-threshold, so the change drops to mode 0 to
             // write the plain threshold and returns to mode 1, where plain thresholds are not
             // compared; percentages count only in mode 1, untouched thresholds only while
             // advanced thresholds are on, and index pins only for set 0.
             c.SetCapsensorMode(0);
             c.SetTouchKeyThreshold(1, 5, 2);
             c.SetCapsensorMode(1);
         },
         1, capsensor},
        {"percentage, mode 1", [](C& c) { c.SetTouchPercentage(4, 80); }, 0, capsensor},
        {"percentage, mode 0", [](C& c) { c.SetTouchPercentage(4, 80); }, 1},
        {"index pin of set 1", [](C& c) { c.SetTouchKeyIndexPortPin(0, 1, 1, 1); }, 1},
        {"index pin of set 0", [](C& c) { c.SetTouchKeyIndexPortPin(0, 0, 1, 1); }, 0},
        {"untouched, no advanced", [](C& c) { c.SetTouchKeyThresholdUntouched(3, 3, 1); }, 1, plain},
        {"untouched, advanced", [](C& c) { c.SetTouchKeyThresholdUntouched(3, 3, 1); }, 0},
        {"wake-up sleep time", [](C& c) { c.SetTouchKeyWakeupSleepTime(0, 1); }, 0},
        {"named entry", [](C& c) { c.AddNamedEntry("a", "b", "c"); }, 1},
    };
    for (const Case& c : cases) {
        C base, changed;
        for (C* x : {&base, &changed}) {
            FillSource(*x);
            x->SetTouchKeyWakeupPinCount(2);
        }
        if (c.prepare) {
            c.prepare(base);
            c.prepare(changed);
        }
        c.change(changed);
        EXPECT_EQ(changed.IsEqual(0, &base, 0), c.equal) << c.what;
    }
    C one;
    // An object equals itself, and a null other compares unequal.
    EXPECT_EQ(one.IsEqual(0, &one, 0), 1);
    EXPECT_EQ(one.IsEqual(0, nullptr, 0), 0);
}

// MergeConfigFrom brings the silence limit across but not the switch-bank flag, which stays at the
// default 192, as with CopyFrom.
TEST(SynthLibConfig, ManagerMergeCopiesTheConfiguration) {
    C_ModuleStatInfoMgr source, target;
    source.SynthLibConfig().SetSilenceLimitLength(33);
    source.SynthLibConfig().SetSwitchBankFlag(1);
    target.MergeConfigFrom(0, &source);
    EXPECT_EQ(target.SynthLibConfig().GetSilenceLimitLength(), 33);
    EXPECT_EQ(target.SynthLibConfig().GetSwitchBankFlag(), 192);
}

// The converter's first pass stores the job's "SynLib" values into sub-interface 7.
TEST(SynthLibConfig, FirstPassStoresTheJobSilenceSettings) {
    // SilConEn true becomes silence condition 1, SilLen the limit length and PcmRng the PCM range,
    // while other values, here the speech gain 1.5, stay as the model had them.
    Json::Value root;
    ASSERT_TRUE(ParseJobDocument(R"({"TwpProj": "/proj/game.twp",
        "SynLib": {"SilConEn": true, "SilLen": 25, "PcmRng": 6}, "ResInfo": []})",
                                 root));
    S_RunSettings settings;
    std::string error;
    ASSERT_TRUE(ReadRunSettings(root, settings, error)) << error;

    C_ModuleStatInfoMgr model;
    model.SynthLibConfig().SetSpeechDBAdjustmentValue(1.5);
    C_MergeROMLocator context;
    ApplyRunSettings(settings, model, context, false);

    void* out = nullptr;
    // The configuration is reached through the manager's sub-interface as an untyped pointer, cast
    // to its interface.
    ASSERT_EQ(model.GetSubInterface(kSubSynthLibConfig, &out), 1);
    I_SynthLibConfigInfoMgr* synth = static_cast<I_SynthLibConfigInfoMgr*>(out);
    EXPECT_EQ(synth->GetSetSilenceCondition(), 1);
    EXPECT_EQ(synth->GetSilenceLimitLength(), 25);
    EXPECT_EQ(synth->GetSilencePCMRange(), 6);
    EXPECT_EQ(synth->GetSpeechDBAdjustmentValue(), 1.5);  // the rest stays

    // An absent "SynLib" reads as off and zero.
    Json::Value bare;
    // Reapplying to the same model, read through the interface pointer fetched before, resets the
    // silence condition and length to 0.
    ASSERT_TRUE(ParseJobDocument(R"({"TwpProj": "/proj/game.twp", "ResInfo": []})", bare));
    ASSERT_TRUE(ReadRunSettings(bare, settings, error)) << error;
    ApplyRunSettings(settings, model, context, false);
    EXPECT_EQ(synth->GetSetSilenceCondition(), 0);
    EXPECT_EQ(synth->GetSilenceLimitLength(), 0);
}

}  // namespace
