// The "SynthLibConfigInfo" section: save order and golden bytes, load defaults, the load rules
// of the key families, and the values the init-table generator reads after a load.
#include "converter/SynthLibConfigInfoMgr.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/CUIniFile.h"
#include "converter/ModuleStatInfoMgr.h"
#include "test_support.h"

namespace {

// Value, Has and Text read only this section, so a key the manager writes into any other section
// never shows up in them.
constexpr const char* kSection = "SynthLibConfigInfo";
// The INI file's own path: the base of the stored boot-loader path.
constexpr const char* kIniPath = "/proj/game.twp";

// An INI file in memory that remembers the order in which keys were first written, so a saved
// section can be rendered as text in save order. It can be told to fail the writes of one key.
class C_RecordingIni : public I_CUIniFile {
public:
    // The saved boot-loader path is written relative to this file name; with the file in /proj,
    // "/proj/boot/custom.bin" is expected back as "./boot/custom.bin" followed by the absolute
    // path.
    C_RecordingIni() { m_ini.SetFileName(kIniPath); }
    // Delegates first so the file name is set before the text is parsed. LoadText bypasses Record,
    // so a source built from text keeps an empty order and its Text() is just the section header.
    explicit C_RecordingIni(const std::string& text) : C_RecordingIni() { m_ini.LoadText(text); }

    // Key whose SetString, SetInt and SetDouble calls report failure; when empty, it matches only
    // a key with an empty name.
    std::string failKey;
    // Keys in the order of their first accepted write, without repeats. Keys written through
    // SetStringList are never recorded, so they never appear in Text or Position.
    std::vector<std::string> order;

    // "[SynthLibConfigInfo]" and one "key=value" line per key, in first-write order.
    std::string Text() {
        // Values are read back at render time, so a key written twice shows its last value at the
        // position of its first write.
        std::string text = std::string("[") + kSection + "]\n";
        for (const std::string& key : order) text += key + "=" + Value(key) + "\n";
        return text;
    }
    std::string Value(const std::string& key) {
        // A null result means the key is absent. "<missing>" keeps that case apart from a key that
        // holds an empty value, for example a key recorded but then rejected by the underlying
        // file.
        const char* value = m_ini.GetString(kSection, key.c_str(), INI_PATH_NONE, 0);
        return value ? value : "<missing>";
    }
    bool Has(const std::string& key) { return m_ini.GetString(kSection, key.c_str(), INI_PATH_NONE, 0) != nullptr; }
    // Linear search; npos is returned for an unwritten key. Because npos compares above every real
    // position, an EXPECT_LT passes whenever the left key is present and only the right key is
    // absent.
    size_t Position(const std::string& key) const {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == key) return i;
        return std::string::npos;
    }

    const char* GetFileName() override { return m_ini.GetFileName(); }
    const char* GetString(const char* s, const char* k, int type, int mode) override {
        return m_ini.GetString(s, k, type, mode);
    }
    I_CUStringList* GetStringList(const char* s, const char* k, int type, int mode) override {
        return m_ini.GetStringList(s, k, type, mode);
    }
    int GetInt(const char* s, const char* k, int d) override { return m_ini.GetInt(s, k, d); }
    double GetDouble(const char* s, const char* k, double d) override { return m_ini.GetDouble(s, k, d); }
    // Record runs first and short-circuits: a refused key never reaches the file and the call
    // returns 0, which is the failure the manager sees.
    int SetString(const char* s, const char* k, const char* v, int create, int rel, int r) override {
        return Record(k) && m_ini.SetString(s, k, v, create, rel, r);
    }
    // Not passed through Record, so failKey cannot fail a list write and list keys stay out of
    // order.
    int SetStringList(const char* s, const char* k, I_CUStringList* l, int c, int rel, int r) override {
        return m_ini.SetStringList(s, k, l, c, rel, r);
    }
    int SetInt(const char* s, const char* k, int v, int create) override {
        return Record(k) && m_ini.SetInt(s, k, v, create);
    }
    int SetDouble(const char* s, const char* k, double v, int create) override {
        return Record(k) && m_ini.SetDouble(s, k, v, create);
    }
    int GetErrorCode() override { return m_ini.GetErrorCode(); }
    const char* GetErrorText() override { return m_ini.GetErrorText(); }
    int GetSectionCount() override { return m_ini.GetSectionCount(); }
    const char* GetSectionName(int i) override { return m_ini.GetSectionName(i); }
    int ClearKey(const char* s, const char* k) override { return m_ini.ClearKey(s, k); }
    int DeleteSection(const char* s) override { return m_ini.DeleteSection(s); }
    const char* GetKeyName(int s, int k) override { return m_ini.GetKeyName(s, k); }
    int FindSection(const char* s) override { return m_ini.FindSection(s); }

private:
    // Compares the std::string with the C string by content. A refused key is returned before
    // insertion, so it is neither marked as seen nor ordered.
    bool Record(const char* key) {
        if (failKey == key) return false;
        // insert(...).second is true only for a new key, so later rewrites keep the key's first
        // position.
        if (m_seen.insert(key).second) order.push_back(key);
        return true;
    }

    // Holds the actual data; m_seen only deduplicates order.
    C_CUIniFile m_ini;
    std::set<std::string> m_seen;
};

// Callers end each line of the body with "\n" themselves; an empty body gives a section with no
// keys.
std::string Section(const std::string& body) { return std::string("[") + kSection + "]\n" + body; }

// A configuration in which every value differs from both of its defaults.
void SetEverything(I_SynthLibConfigInfoMgr& c) {
    // Channel 0 gets two speech formats and channel 1 gets one. The save writes these as
    // Channel00_SpeechFormat00, Channel00_SpeechFormat01 and Channel01_SpeechFormat00, each list
    // followed by a 0 entry.
    c.SetChannelNum(2);
    c.AddChannelSpeechFormat(0, static_cast<E_ResType>(8));
    c.AddChannelSpeechFormat(0, static_cast<E_ResType>(30));
    c.AddChannelSpeechFormat(1, static_cast<E_ResType>(47));
    c.SetPolyphonyNum(1);
    c.AddChannelMelodyFormat(0, static_cast<E_InstrumentType>(3));
    c.SetSpeechPanEnable(1);
    c.SetNeedAdjustSpeechVolume(1);
    c.SetNeedReduceSpeechVolume(2);
    c.SetNeedAdjustMelodyVolume(3);
    // 0x220 is 544, with bits 5 and 9 set; the init-table test loads the same number in decimal.
    c.SetOptionFunctionFlag(0x220);
    c.SetEVONums(2);
    c.SetEVOSR(16000);
    c.SetEnablePLAYE(1);
    c.SetEnableLCD(1);
    c.SetEnableLCDGray(1);
    c.SetSetSilenceCondition(1);
    c.SetSilencePCMRange(3);
    c.SetSilenceLimitLength(20);
    c.SetMultiChannelControl(1);
    c.SetEnableSIM(1);
    c.SetEnableStdSPI(1);
    c.SetSIMType(2);
    c.SetExtMemoryChipSelectPinNum(5);
    c.SetLibUsedRAM(100, 200);
    c.SetStackUsedRAM(64);
    c.SetCapability(7);
    c.SetToneMelodyNums(4);
    c.SetWinMelodyNums(5);
    c.SetVoiceMelodyNums(6);
    c.SetMultiMidiNums(2);
    c.SetMidiFormat(1);
    c.SetEnvelopeReleaseType(2);
    c.SetDefaultWaveTable(3);
    // Stores 120 down to 105, which differs from both the fresh ramp and the load default of 0.
    for (int i = 0; i < 16; ++i) c.SetLevelVelocity(i, 120 - i);
    for (int i = 0; i < 4; ++i) c.SetMidiChannelNum(i, 5 + i);
    c.SetCH10FixedToMidi1(1);
    c.SetSpeakerTypeValue(2);
    c.SetSpeakerSwitch(1);
    c.SetCH10UsedChannel(9);
    c.SetLouderSpeechEnable(0);
    c.SetLCDLIBTYPE(2);
    c.SetLCDCOMSEG(4);
    c.SetLCDFUNCTIONS(3);
    c.SetLCDSize(128, 64);
    c.SetUseSpecialLCDLib(1);
    c.SetUseLCDKeyScan(1);
    c.SetLCDKeyScanType(2);
    c.SetDynamicChannel(1);
    c.SetFWLibUsedPage0RamSize(40);
    c.SetFWLibUsedNonPage0RamSize(80);
    c.SetFWLibUsePage0Ram(0);
    c.SetEnable64MBitSPI(1);
    c.SetMidiFixCHEnable(1);
    // j % 3 + 1 cycles 1, 2, 3, which stays inside the 0 to 32 range the load accepts for these
    // keys.
    for (int j = 0; j < 16; ++j) c.SetMidiFixCHPolyphonyNum(j, j % 3 + 1);
    c.SetEnvSharpDecayAmount(6);
    c.SetSPIROMSelectPin("BP1.2");
    c.SetSPIFlashSelectPin("BP1.3");
    c.SetSwitchBankFlag(128);
    c.SetSIMChip("SC-01");
    c.SetSIMClock(4);
    c.SetMixPlaySpeechMidi(0);
    c.SetSupportSkipSegment(1);
    c.SetSupportGPIO_SPI(1);
    // Plain thresholds with mode 0, P-thresholds with mode 1.
    for (int mode = 0; mode <= 1; ++mode) {
        // The capsensor mode selects which family SetTouchKeyThreshold writes: mode 0 writes the
        // plain thresholds (100 + set*24 + key) and mode 1 the P-thresholds (500 + …). Set 2, key
        // 5 therefore gets 153 plain and 553 P. The argument order is (key, value, set), unlike
        // the other touch setters, and the loop leaves mode 1 set.
        c.SetCapsensorMode(mode);
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k) c.SetTouchKeyThreshold(k, (mode ? 500 : 100) + s * 24 + k, s);
    }
    for (int s = 0; s < kTouchKeySets; ++s) {
        for (int k = 0; k < kTouchKeysPerSet; ++k) {
            // Arguments are (key, set, port, pin). Set 0, key 5 gets port (0+5)%4 = 1 and pin 5,
            // which the save test expects as TouchKeyIndexPort0_5 = 1.
            c.SetTouchKeyIndexPortPin(k, s, (s + k) % 4, k % 8);
            // Argument order here is (set, key, value); set 0, key 3 gets 23.
            c.SetTouchKeyThresholdUntouched(s, k, 20 + k);
            c.SetTouchKeyThresholdNoiseFilter(s, k, 30 + s);
        }
        c.SetTouchPercentage(s, 50 + s);
    }
    c.SetUseAdvTouchTh(1);
    for (int s = 0; s < kTouchKeyModeSets; ++s) c.SetTouchKeyModePortPin(s, s + 1, s + 2);
    c.SetTouchKeyCurrentSource(2);
    c.SetTouchKeyWakeupKeyEnable(1);
    c.SetTouchKeyWakeupKeyNumber(3);
    c.SetTouchKeySleepTime(60);
    c.SetTouchKeyWakeupPinCount(2);
    c.SetTouchKeyWakeupPin(0, 1, 4);
    // Saved packed as port*65536 + pin: wake-up pin 1 becomes 2*65536 + 7 = 131079.
    c.SetTouchKeyWakeupPin(1, 2, 7);
    // Only the first four sleep times are set; the later ones keep the object's own value.
    for (int i = 0; i < 4; ++i) c.SetTouchKeyWakeupSleepTime(i, 70 + i);
    c.SetNotAdjustBaseLineWhenPlaying(0);
    c.SetTouchKeyScanNumber(8);
    c.SetForceDisableRTP(1);
    c.SetTouchDebounce(2);
    c.SetTouchChargeMode(1);
    c.SetUserDefinedStackSize(256);
    c.SetUserDefinedStackEnable(1);
    c.SetEnableSpeechDBAdjustment(1);
    // The save writes this double as "2.500000e+00".
    c.SetSpeechDBAdjustmentValue(2.5);
    c.SetPauseResumeEnable(1);
    c.SetPlayByIndexEnable(1);
    c.SetEnableGlobalSR(1);
    c.SetIsSupportSPICommand(1);
    c.SetSPIMode(3);
    c.SetIsSupportI2CCommand(1);
    c.SetI2CDeviceCount(2);
    c.SetI2CDevice(0, 1, 2, 3, 4);
    c.SetI2CDevice(1, 2, 6, 2, 7);
    c.SetProtectionPageMode(0);
    c.SetProtectionPageReservedSize(30);
    c.SetUartDeviceCount(2);
    // Device 0 receives two type entries. The save packs type 1 (0x12, 0x34) into the high half
    // and type 2 (0x56, 0x78) into the low half, giving 0x12345678.
    c.SetUartDevicePortPin(0, 1, 0x12, 0x34);
    c.SetUartDevicePortPin(0, 2, 0x56, 0x78);
    c.SetUartDevicePortPin(1, 2, 1, 2);
    c.SetUartBPS(9600);
    c.SetUART_ParityType(1);
    c.SetUART_Delay(5);
    c.SetLDOEnable(1);
    c.SetSPIClock(2);
    c.SetBR_Quori(0.125);
    for (int i = 0; i < 4; ++i) c.SetSPIUsedPortPin(i, i + 1, i + 4);
    c.SetHWEngineUsedSharedRAMSize(10);
    c.SetHWEngineUsedRAMSize(11);
    c.SetHWEngineUsedSharedRAMSize_Real(12);
    c.SetTimbreTableLocation(1);
    c.SetPitchOffsetEnabled(1);
    c.SetEnableBootLoader(1);
    c.SetAPPCodeOffsetFromROMCode(4096);
    c.SetEnableCustomizedBootLoader(1);
    // Absolute path under the INI file's directory, so the save stores both the relative and the
    // absolute form.
    c.SetCustomizedBootLoaderFile("/proj/boot/custom.bin");
    c.SetKorvaneBootLoaderName("KVBoot");
    c.SetEnableISP(1);
    c.SetUserProgSizeReserved(32768);
    c.SetUserDataSizeReserved(1024);
    c.SetPWMOutputRates(22050);
    // Expected to be the last key the save writes.
    c.SetMinimumPlayingRate(8000);
}

std::string GoldenText() {
    // Read from the source tree on each call; the tests compare it byte for byte with what the
    // recorder renders.
    return testing_support::ReadFileText(testing_support::SourceDir() + "/tests/data/synthlib/SynthLibConfigInfo.ini");
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // line counts the newlines in the common prefix, so it is the 1-based line of the first
    // differing character.
    size_t line = 1, at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        if (a[at] == '\n') ++line;
        ++at;
    }
    auto lineAt = [at](const std::string& t) {
        size_t begin = t.rfind('\n', at == 0 ? 0 : at - 1);
        begin = begin == std::string::npos ? 0 : begin + 1;
        return t.substr(begin, t.find('\n', begin) - begin);
    };
    return "line " + std::to_string(line) + ": \"" + lineAt(a) + "\" vs \"" + lineAt(b) + "\"";
}

TEST(SynthLibConfigIni, FullConfigurationSavesTheGoldenSection) {
    C_SynthLibConfigInfoMgr config;
    SetEverything(config);
    C_RecordingIni ini;
    ASSERT_EQ(config.SaveToIni(&ini), 1);
    const std::string golden = GoldenText();
    const std::string saved = ini.Text();
    // EXPECT_TRUE with == keeps the failure to the single line from FirstDifference instead of
    // printing both whole sections.
    EXPECT_TRUE(saved == golden) << FirstDifference(saved, golden);
}

TEST(SynthLibConfigIni, GoldenSectionLoadsAndSavesTheSameBytes) {
    const std::string golden = GoldenText();
    // Loads the golden text and saves it again. Matching bytes show that every key the save writes
    // is read back into the same value.
    C_RecordingIni source(golden);
    C_SynthLibConfigInfoMgr config;
    ASSERT_EQ(config.LoadFromIni(&source), 1);

    C_RecordingIni again;
    ASSERT_EQ(config.SaveToIni(&again), 1);
    const std::string saved = again.Text();
    EXPECT_TRUE(saved == golden) << FirstDifference(saved, golden);

    // The loaded object equals the one the file was made from.
    C_SynthLibConfigInfoMgr expected;
    SetEverything(expected);
    // Also compares the object itself against one built by the setters; 1 means equal.
    EXPECT_EQ(config.IsEqual(0, &expected, 0), 1);
    EXPECT_STREQ(config.GetSPIROMSelectPin(), "BP1.2");
}

TEST(SynthLibConfigIni, SaveWritesTheSpecialKeyForms) {
    C_SynthLibConfigInfoMgr config;
    SetEverything(config);
    C_RecordingIni ini;
    ASSERT_EQ(config.SaveToIni(&ini), 1);
    // Set 0 of the thresholds uses the key-only form, the other sets and families two numbers.
    EXPECT_EQ(ini.Value("TouchKeyThreshold5"), "105");
    EXPECT_FALSE(ini.Has("TouchKeyThreshold0_5"));
    EXPECT_EQ(ini.Value("TouchKeyThreshold2_5"), std::to_string(100 + 2 * 24 + 5));
    EXPECT_EQ(ini.Value("PTouchKeyThreshold5"), "505");
    EXPECT_EQ(ini.Value("TouchKeyIndexPort0_5"), "1");
    EXPECT_EQ(ini.Value("TouchKeyThreshold_Untouched0_3"), "23");
    // Packed words: wake-up pin port * 65536 + pin, UART type 1 in the high half.
    EXPECT_EQ(ini.Value("TouchKeyWKSelPortPin1"), std::to_string(2 * 65536 + 7));
    // 0x12345678 is 305419896 in decimal, the type-1 pair followed by the type-2 pair.
    EXPECT_EQ(ini.Value("UartDevPortPin0"), std::to_string(0x12345678));
    EXPECT_EQ(ini.Value("I2C1_SCLPin"), "7");
    EXPECT_EQ(ini.Value("SpeechDBAdjustmentValue"), "2.500000e+00");
    // The relative form comes first, then a comma, then the absolute path.
    EXPECT_EQ(ini.Value("CustomizedBootLoaderFile"), "./boot/custom.bin,/proj/boot/custom.bin");
    // Keys in the order of the section's key list.
    EXPECT_LT(ini.Position("ChannelNum"), ini.Position("Channel00_SpeechFormat00"));
    EXPECT_LT(ini.Position("Channel01_SpeechFormat01"), ini.Position("SpeechPanEnable"));
    EXPECT_LT(ini.Position("MidiFixCHEnable"), ini.Position("MidiFixCH1PolyphonyNum"));
    EXPECT_LT(ini.Position("TouchKeyThreshold_NoiseFilter15_23"), ini.Position("UseAdvTouchTh"));
    EXPECT_LT(ini.Position("UseAdvTouchTh"), ini.Position("TouchPercentage_0"));
    EXPECT_LT(ini.Position("UserProgSizeReserved"), ini.Position("PWMOutputRates"));
    EXPECT_EQ(ini.order.back(), "MinimumPlayingRate");
}

TEST(SynthLibConfigIni, ChannelFormatsEndAtZeroAndAppend) {
    // Channel 0's list ends at the first 0 entry (index 01), so index 02 = 9 is never read.
    // Channel 1 has no index 00 entry, so its list is empty and index 01 = 5 is ignored.
    C_RecordingIni source(
        Section("ChannelNum=2\nChannel00_SpeechFormat00=8\nChannel00_SpeechFormat01=0\n"
                "Channel00_SpeechFormat02=9\nChannel01_SpeechFormat01=5\n"));
    C_SynthLibConfigInfoMgr config;
    config.LoadFromIni(&source);
    ASSERT_EQ(config.GetChannelSpeechFormats(0)->GetCount(), 1);
    E_ResType id{};
    ASSERT_TRUE(config.GetChannelSpeechFormats(0)->GetAt(0, &id, nullptr));
    EXPECT_EQ(id, 8);
    EXPECT_EQ(config.GetChannelSpeechFormats(1)->GetCount(), 0);

    C_RecordingIni saved;
    config.SaveToIni(&saved);
    // The save writes each list followed by a 0 terminator, so channel 1 gets only "0".
    // ChannelNum=2 stops it before channel 2.
    EXPECT_EQ(saved.Value("Channel00_SpeechFormat00"), "8");
    EXPECT_EQ(saved.Value("Channel00_SpeechFormat01"), "0");
    EXPECT_EQ(saved.Value("Channel01_SpeechFormat00"), "0");
    EXPECT_FALSE(saved.Has("Channel00_SpeechFormat02"));
    EXPECT_FALSE(saved.Has("Channel02_SpeechFormat00"));

    // A second load keeps the formats already held in front.
    config.LoadFromIni(&source);
    EXPECT_EQ(config.GetChannelSpeechFormats(0)->GetCount(), 2);
}

TEST(SynthLibConfigIni, MidiFixedChannelsLoadOnlyWhenEnabled) {
    for (int enable : {0, 1}) {
        // Keys are 1-based: MidiFixCH1 maps to index 0 and MidiFixCH16 to index 15.
        C_RecordingIni source(Section("MidiFixCHEnable=" + std::to_string(enable) +
                                      "\nMidiFixCH1PolyphonyNum=3\nMidiFixCH16PolyphonyNum=5\n"));
        C_SynthLibConfigInfoMgr config;
        // Index 4 is set before the load and reads 0 afterwards in both cases, so the load resets
        // all 16 values whether fixing is on or off.
        config.SetMidiFixCHPolyphonyNum(4, 9);
        config.LoadFromIni(&source);
        EXPECT_EQ(config.GetMidiFixCHPolyphonyNum(0), enable ? 3 : 0) << enable;
        EXPECT_EQ(config.GetMidiFixCHPolyphonyNum(15), enable ? 5 : 0) << enable;
        EXPECT_EQ(config.GetMidiFixCHPolyphonyNum(4), 0) << enable;
    }
}

TEST(SynthLibConfigIni, WakeupCountSizesTheSleepTimes) {
    C_RecordingIni source(
        Section("TouchKeyWKSelPinCount=3\nTouchKeyWKSelPortPin1=131077\n"
                "TouchKeyWKSelSleepTime2=40\n"));
    C_SynthLibConfigInfoMgr config;
    config.LoadFromIni(&source);
    ASSERT_EQ(config.GetTouchKeyWakeupPinCount(), 3);
    int port = -1, pin = -1;
    ASSERT_EQ(config.GetTouchKeyWakeupPin(1, &port, &pin), 1);
    EXPECT_EQ(port, 2);
    EXPECT_EQ(pin, 5);
    // After a load, indexes 0 to 7 hold a value, with 79 for any missing one, while index 8 reads
    // 0; the save writes the same eight keys, 0 to 7.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(config.GetTouchKeyWakeupSleepTime(i), i == 2 ? 40 : 79) << i;
    EXPECT_EQ(config.GetTouchKeyWakeupSleepTime(8), 0);

    C_RecordingIni saved;
    config.SaveToIni(&saved);
    EXPECT_EQ(saved.Value("TouchKeyWKSelSleepTime7"), "79");
    EXPECT_FALSE(saved.Has("TouchKeyWKSelSleepTime8"));
}

TEST(SynthLibConfigIni, UntouchedAndNoiseFilterFallBackToTheKeyOnlyForm) {
    C_RecordingIni source(
        Section("TouchKeyThreshold_Untouched2_4=7\nTouchKeyThreshold_Untouched4=12\n"
                "TouchKeyThreshold_NoiseFilter3=6\nTouchKeyThreshold_NoiseFilter1_3=-1\n"));
    C_SynthLibConfigInfoMgr config;
    config.LoadFromIni(&source);
    EXPECT_EQ(config.GetTouchKeyThresholdUntouched(2, 4), 7);
    EXPECT_EQ(config.GetTouchKeyThresholdUntouched(5, 4), 12);
    EXPECT_EQ(config.GetTouchKeyThresholdUntouched(5, 5), 10);
    // A pair value of -1 counts as missing, so the key-only value 6 is used.
    EXPECT_EQ(config.GetTouchKeyThresholdNoiseFilter(1, 3), 6);  // -1 also falls back
    EXPECT_EQ(config.GetTouchKeyThresholdNoiseFilter(0, 0), 10);
}

// Values a malformed section could set out of all proportion are refused, not allocated.
TEST(SynthLibConfigIni, OversizedCountsLoadAsEmptyLists) {
    C_RecordingIni source(
        Section("ChannelNum=65537\nEVONums=70000\nTouchKeyWKSelPinCount=40\n"
                "I2C_DeviceNumber=100000000\nUartDevCount=-5\nChannel00_SpeechFormat00=4\n"));
    C_SynthLibConfigInfoMgr config;
    config.SetUartDeviceCount(3);
    // A 16-bit value past its field is refused as written, never cut.
    EXPECT_EQ(config.LoadFromIni(&source), 0);
    EXPECT_EQ(config.LoadRefusal(), "ChannelNum = 65537 is outside 0 to 65535; EVONums = 70000 is outside 0 to 65535");
    EXPECT_EQ(config.GetChannelNum(), 0);
    EXPECT_EQ(config.GetEVONums(), 0);
    EXPECT_EQ(config.GetTouchKeyWakeupPinCount(), 0);
    EXPECT_EQ(config.GetTouchKeyWakeupSleepTime(0), 79);
    EXPECT_EQ(config.GetI2CDeviceCount(), 0);
    EXPECT_EQ(config.GetUartDeviceCount(), 0);

    // 40 fits in 16 bits and is kept, but lists for channel 35 are not loaded, and the save writes
    // channel keys only up to Channel31.
    C_RecordingIni wide(Section("ChannelNum=40\nChannel35_SpeechFormat00=4\n"));
    C_SynthLibConfigInfoMgr many;
    many.LoadFromIni(&wide);
    EXPECT_EQ(many.GetChannelNum(), 40);
    EXPECT_EQ(many.GetChannelSpeechFormats(35)->GetCount(), 0);
    C_RecordingIni saved;
    EXPECT_EQ(many.SaveToIni(&saved), 1);
    EXPECT_TRUE(saved.Has("Channel31_SpeechFormat00"));
    EXPECT_FALSE(saved.Has("Channel32_SpeechFormat00"));
}

// Every integer key is read as written: decimal or 0x, checked against its field before anything
// cuts it; any other text is refused naming the key and the text, and an empty value reads as a
// missing key.
TEST(SynthLibConfigIni, IntegersAreReadAsWrittenOrRefused) {
    const struct {
        const char* line;
        const char* refusal;  // null: taken
    } cases[] = {
        {"PWMOutputRates=0x3E80", nullptr},
        {"PWMOutputRates=16000abc",
         "PWMOutputRates = \"16000abc\" is no integer (a decimal number, or 0x and hexadecimal digits)"},
        {"PWMOutputRates=4294967296", "PWMOutputRates = 4294967296 is outside -2147483648 to 2147483647"},
        {"PWMOutputRates=", nullptr},
        {"ChannelNum=65536", "ChannelNum = 65536 is outside 0 to 65535"},
        {"PolyphonyNum=65544", "PolyphonyNum = 65544 is outside 0 to 65535"},
        {"PolyphonyNum=-1", "PolyphonyNum = -1 is outside 0 to 65535"},
        {"EVONums=65536", "EVONums = 65536 is outside 0 to 65535"},
        {"EVONums=0x2", nullptr},
        {"MidiFixCHEnable=1\nMidiFixCH1PolyphonyNum=3x",
         "MidiFixCH1PolyphonyNum = \"3x\" is no integer (a decimal number, or 0x and hexadecimal digits)"},
        // A channel keeps at most the 32 voices a configuration holds; 255 would read "not fixed".
        {"MidiFixCHEnable=1\nMidiFixCH1PolyphonyNum=-5", "MidiFixCH1PolyphonyNum = -5 is outside 0 to 32"},
        {"MidiFixCHEnable=1\nMidiFixCH16PolyphonyNum=256", "MidiFixCH16PolyphonyNum = 256 is outside 0 to 32"},
        {"MidiFixCHEnable=1\nMidiFixCH2PolyphonyNum=300", "MidiFixCH2PolyphonyNum = 300 is outside 0 to 32"},
        {"MidiFixCHEnable=1\nMidiFixCH3PolyphonyNum=2147483647",
         "MidiFixCH3PolyphonyNum = 2147483647 is outside 0 to 32"},
        {"MidiFixCHEnable=1\nMidiFixCH3PolyphonyNum=255", "MidiFixCH3PolyphonyNum = 255 is outside 0 to 32"},
        {"MidiFixCHEnable=1\nMidiFixCH3PolyphonyNum=0x20", nullptr},
        {"MidiFixCHEnable=0\nMidiFixCH3PolyphonyNum=300", nullptr},  // not read while fixing is off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh object for each case keeps refusals from earlier cases out of LoadRefusal.
        C_RecordingIni source(Section(std::string(c.line) + "\n"));
        C_SynthLibConfigInfoMgr config;
        EXPECT_EQ(config.LoadFromIni(&source), c.refusal ? 0 : 1);
        EXPECT_EQ(config.LoadRefusal(), c.refusal ? c.refusal : "");
    }
    C_RecordingIni source(Section("PWMOutputRates=0x3E80\nEVONums=0x2\nChannelNum=\n"));
    C_SynthLibConfigInfoMgr config;
    // The empty value acts as a missing key and resets 9 to the load default of 0, while the two
    // hexadecimal values are taken.
    config.SetChannelNum(9);
    ASSERT_EQ(config.LoadFromIni(&source), 1);
    EXPECT_EQ(config.GetPWMOutputRates(), 16000);
    EXPECT_EQ(config.GetEVONums(), 2);
    EXPECT_EQ(config.GetChannelNum(), 0);  // as a missing key: the load default
}

TEST(SynthLibConfigIni, OnlyTheFirstKeysOfTheSaveAreChecked) {
    struct Case {
        const char* failKey;
        int result;
        const char* laterKey;  // written only when the save goes on
    };
    const Case cases[] = {
        {"ChannelNum", 0, "SpeechPanEnable"},
        {"Channel01_SpeechFormat00", 0, "SpeechPanEnable"},
        {"Channel00_SpeechFormat02", 1, "SpeechPanEnable"},  // a terminating entry
        {"Channel00_MelodyFormat00", 0, "NeedAdjustMelodyVolume"},
        {"EnableSIM", 0, "SIMType"},
        {"Capability", 0, "ToneMelodyNums"},
        {"ToneMelodyNums", 1, "WinMelodyNums"},
        {"TouchKeyThreshold3", 1, "MinimumPlayingRate"},
    };
    for (const Case& c : cases) {
        C_SynthLibConfigInfoMgr config;
        SetEverything(config);
        C_RecordingIni ini;
        ini.failKey = c.failKey;
        EXPECT_EQ(config.SaveToIni(&ini), c.result) << c.failKey;
        EXPECT_EQ(ini.Has(c.laterKey), c.result == 1) << c.failKey;
    }
    C_SynthLibConfigInfoMgr config;
    // A null file fails the save but counts as a successful load.
    EXPECT_EQ(config.SaveToIni(nullptr), 0);
    EXPECT_EQ(config.LoadFromIni(nullptr), 1);
}

// What a fresh object holds and what the load of an empty section gives.
TEST(SynthLibConfigIni, ConstructionAndLoadDefaults) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        int (*read)(C_SynthLibConfigInfoMgr&);
        int fresh;
        int loaded;
    };
    using C = C_SynthLibConfigInfoMgr;
    const Case cases[] = {
        {"PWMOutputRates", [](C& c) { return c.GetPWMOutputRates(); }, 16000, 16000},
        {"LCDWIDTH",
         [](C& c) {
             int w = 0, h = 0;
             c.GetLCDSize(&w, &h);
             return w;
         },
         64, 64},
        {"LCDHIGH",
         [](C& c) {
             int w = 0, h = 0;
             c.GetLCDSize(&w, &h);
             return h;
         },
         32, 32},
        {"SwitchBankFlag", [](C& c) { return c.GetSwitchBankFlag(); }, 192, 192},
        {"UserProgSizeReserved", [](C& c) { return c.GetUserProgSizeReserved(); }, 61440, 61440},
        {"MixPlaySpeechMidi", [](C& c) { return c.GetMixPlaySpeechMidi(); }, 1, 0},
        {"LouderSpeechEnable", [](C& c) { return c.GetLouderSpeechEnable(); }, 1, 1},
        {"LCDLIBTYPE", [](C& c) { return c.GetLCDLIBTYPE(); }, -1, -1},
        {"FWLibUsePage0Ram", [](C& c) { return c.GetFWLibUsePage0Ram(); }, 1, 1},
        {"ProtectionPageMode", [](C& c) { return c.GetProtectionPageMode(); }, 1, 1},
        {"ProtectionPageReservedSize", [](C& c) { return c.GetProtectionPageReservedSize(); }, 60, 60},
        {"TouchKeyCurrentSource", [](C& c) { return c.GetTouchKeyCurrentSource(); }, 3, 3},
        {"TouchKeySleepTime", [](C& c) { return c.GetTouchKeySleepTime(); }, 79, 79},
        {"NotAdjustBaseLineWhenPlaying", [](C& c) { return c.GetNotAdjustBaseLineWhenPlaying(); }, 1, 1},
        {"TouchKeyScanNumber", [](C& c) { return c.GetTouchKeyScanNumber(); }, 16, 16},
        {"LevelVelocity1", [](C& c) { return c.GetLevelVelocity(1); }, 8, 0},
        {"LevelVelocity15", [](C& c) { return c.GetLevelVelocity(15); }, 127, 0},
        {"MidiChannelNum4", [](C& c) { return c.GetMidiChannelNum(3); }, 4, 4},
        {"TouchKeyThreshold", [](C& c) { return c.GetTouchKeyThreshold(3, 2); }, 0, -1},
        {"TouchKeyThreshold_Untouched", [](C& c) { return c.GetTouchKeyThresholdUntouched(2, 3); }, 0, 10},
        {"TouchKeyThreshold_NoiseFilter", [](C& c) { return c.GetTouchKeyThresholdNoiseFilter(2, 3); }, 0, 10},
        {"TouchPercentage", [](C& c) { return c.GetTouchPercentage(7); }, 100, 100},
        {"TouchKeyIndexPort",
         [](C& c) {
             int p = 0, q = 0;
             c.GetTouchKeyIndexPortPin(0, 0, &p, &q);
             return p;
         },
         -1, -1},
        {"TouchKeyModePin",
         [](C& c) {
             int p = 0, q = 0;
             c.GetTouchKeyModePortPin(3, &p, &q);
             return q;
         },
         -1, -1},
        {"sleep times", [](C& c) { return c.GetTouchKeyWakeupSleepTime(0); }, 0, 79},
        {"SPIROMSelectPin", [](C& c) { return int(std::string(c.GetSPIROMSelectPin()).size()); }, 5, 0},
        {"SPIFlashSelectPin", [](C& c) { return int(std::string(c.GetSPIFlashSelectPin()) == "BP0.1"); }, 1, 0},
    };
    C_SynthLibConfigInfoMgr fresh;
    C_SynthLibConfigInfoMgr loaded;
    // Setting 16000 first makes the PWMOutputRates row read the same whether or not the load
    // touches it.
    loaded.SetPWMOutputRates(16000);
    C_RecordingIni empty(Section(""));
    ASSERT_EQ(loaded.LoadFromIni(&empty), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(fresh), c.fresh) << c.name;
        EXPECT_EQ(c.read(loaded), c.loaded) << c.name;
    }
    // Each entry is 127*i/15 rounded to the nearest integer; for example i = 2 gives 16.93, stored
    // as 17.
    const int ramp[16] = {0, 8, 17, 25, 34, 42, 51, 59, 68, 76, 85, 93, 102, 110, 119, 127};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fresh.GetLevelVelocity(i), ramp[i]) << i;

    // A missing PWMOutputRates keeps whatever the object held.
    C_SynthLibConfigInfoMgr custom;
    // A missing PWMOutputRates leaves 44100 in place, unlike ChannelNum, whose missing key loads
    // as 0.
    custom.SetPWMOutputRates(44100);
    custom.LoadFromIni(&empty);
    EXPECT_EQ(custom.GetPWMOutputRates(), 44100);
}

// The values the init-table generator reads through sub-interface 7 after the project's load.
TEST(SynthLibConfigIni, InitTableValuesThroughTheInterface) {
    C_RecordingIni source(
        Section("ChannelNum=2\nChannel00_SpeechFormat00=9\nChannel00_SpeechFormat01=61\nChannel01_SpeechFormat00=47\n"
                "PolyphonyNum=3\nOptionFunctionFlag=544\nMidiChannelNum1=6\nEVONums=2\nMidiFixCHEnable=1\n"
                "MidiFixCH1PolyphonyNum=3\nMidiFixCH10PolyphonyNum=2\nCH10FixedToMidi1=1\nMixPlaySpeechMidi=1\n"
                "TimbreTableLocation=1\nPWMOutputRates=32000\n"));
    C_ModuleStatInfoMgr model;
    // Loads through the model's own configuration object; the test then reads it only through the
    // interface the model hands out.
    model.SynthLibConfig().LoadFromIni(&source);

    I_ModuleStatInfoMgr& host = model;
    void* out = nullptr;
    // The sub-interface is returned as void* and cast to the type that kSubSynthLibConfig refers
    // to; 1 means it was found.
    ASSERT_EQ(host.GetSubInterface(kSubSynthLibConfig, &out), 1);
    I_SynthLibConfigInfoMgr* synth = static_cast<I_SynthLibConfigInfoMgr*>(out);
    ASSERT_EQ(synth->GetChannelNum(), 2);
    const std::vector<std::vector<int>> formats = {{9, 61}, {47}};
    for (int c = 0; c < synth->GetChannelNum(); ++c) {
        I_CUElementList<E_ResType>* list = synth->GetChannelSpeechFormats(static_cast<uint16_t>(c));
        ASSERT_NE(list, nullptr);
        std::vector<int> got;
        E_ResType id{};
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetAt(i, &id, nullptr)) got.push_back(id);
        EXPECT_EQ(got, formats[static_cast<size_t>(c)]) << c;
    }
    EXPECT_EQ(synth->GetPolyphonyNum(), 3);
    // 544 is 0x220, so bits 5 and 9 are set.
    EXPECT_EQ(synth->GetOptionFunctionFlag() & (1 << 5), 1 << 5);
    EXPECT_EQ(synth->GetOptionFunctionFlag() & (1 << 9), 1 << 9);
    // MidiChannelNum1 in the file maps to index 0.
    EXPECT_EQ(synth->GetMidiChannelNum(0), 6);
    EXPECT_EQ(synth->GetEVONums(), 2);
    EXPECT_EQ(synth->GetMidiFixCHEnable(), 1);
    EXPECT_EQ(synth->GetMidiFixCHPolyphonyNum(0), 3);
    // MidiFixCH10 in the file maps to index 9.
    EXPECT_EQ(synth->GetMidiFixCHPolyphonyNum(9), 2);
    EXPECT_EQ(synth->GetCH10FixedToMidi1(), 1);
    EXPECT_EQ(synth->GetMixPlaySpeechMidi(), 1);
    EXPECT_EQ(synth->GetTimbreTableLocation(), 1);
    EXPECT_EQ(synth->GetPWMOutputRates(), 32000);
}

}  // namespace
