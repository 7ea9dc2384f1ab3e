#include "SynthLibConfigInfoMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/CUIniFile.h"
#include "common/SectionRows.h"

using I_Synth = I_SynthLibConfigInfoMgr;

namespace {

constexpr const char* kSection = C_SynthLibConfigInfoMgr::kSectionName;

// Texts read from another configuration through its buffer getters: the platform's path buffers
// are 2080 bytes; longer texts up to this size still pass.
constexpr int kTextBufferBytes = 4096;

constexpr int32_t kDefaultLevelVelocity[16] = {0, 8, 17, 25, 34, 42, 51, 59, 68, 76, 85, 93, 102, 110, 119, 127};
constexpr int32_t kDefaultMidiChannelNum = 4;
constexpr int32_t kDefaultTouchPercentage = 100;
constexpr int32_t kDefaultWakeupSleepTime = 79;
// Load defaults of the families (see the key table).
constexpr int32_t kLoadTouchThreshold = -1;
constexpr int32_t kLoadTouchAdvancedFallback = 10;
constexpr int32_t kLoadI2CDevice[4] = {2, 4, 2, 5};   // SDA port, SDA pin, SCL port, SCL pin
constexpr int32_t kLoadUartDevice = 65535;
// Keys of the list entries behind a family's count key (the count key is the family's row).
constexpr const char* kI2CKeys[4] = {"I2C%d_SDAPort", "I2C%d_SDAPin", "I2C%d_SCLPort", "I2C%d_SCLPin"};
constexpr const char* kWakeupPinKey = "TouchKeyWKSelPortPin%d";
constexpr const char* kWakeupSleepTimeKey = "TouchKeyWKSelSleepTime%d";
constexpr const char* kUartPinKey = "UartDevPortPin%d";

using section::Key;

// A per-set touch pattern ("...%d_%d": set, key) without its set index: the key of the first
// set, which older files also used for every set.
std::string WithoutSetIndex(const char* perSet) {
    std::string pattern = perSet;
    if (pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "_%d") == 0) pattern.resize(pattern.size() - 3);
    return pattern;
}

// The threshold keys: the first set's keys carry no set index.
std::string TouchKey(const char* perSet, int set, int key) {
    return set == 0 ? Key(WithoutSetIndex(perSet).c_str(), key) : Key(perSet, set, key);
}

bool InRange(int index, int count) { return index >= 0 && index < count; }

// Copies a text with its terminator into a caller's buffer; false (and "" where possible) when
// it does not fit.
bool CopyToBuffer(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    if (text.size() + 1 > static_cast<size_t>(size)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Copies as much of a text as fits, always terminated (named entries answer cut texts).
void CopyCut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

uint32_t PackPortPin(int port, int pin) {
    return (static_cast<uint32_t>(port) & 0xFF) << 8 | (static_cast<uint32_t>(pin) & 0xFF);
}

// Readers of one value of another configuration, through its interface.
template <int (I_Synth::*Get)()>
int32_t ReadInt(I_Synth& other) {
    return (other.*Get)();
}
template <uint16_t (I_Synth::*Get)()>
int32_t ReadU16(I_Synth& other) {
    return (other.*Get)();
}
template <double (I_Synth::*Get)()>
double ReadDouble(I_Synth& other) {
    return (other.*Get)();
}
template <const char* (I_Synth::*Get)()>
bool ReadText(I_Synth& other, std::string& text) {
    const char* value = (other.*Get)();
    text = value ? value : "";
    return true;
}
template <int (I_Synth::*Get)(char*, int)>
bool ReadBuffer(I_Synth& other, std::string& text) {
    std::vector<char> buffer(kTextBufferBytes);
    if (!(other.*Get)(buffer.data(), kTextBufferBytes)) return false;
    text = buffer.data();
    return true;
}
int32_t ReadLibRamBefore(I_Synth& other) {
    uint16_t before = 0, after = 0;
    other.GetLibUsedRAM(&before, &after);
    return before;
}
int32_t ReadLibRamAfter(I_Synth& other) {
    uint16_t before = 0, after = 0;
    other.GetLibUsedRAM(&before, &after);
    return after;
}
int32_t ReadLcdWidth(I_Synth& other) {
    int width = 0, height = 0;
    other.GetLCDSize(&width, &height);
    return width;
}
int32_t ReadLcdHeight(I_Synth& other) {
    int width = 0, height = 0;
    other.GetLCDSize(&width, &height);
    return height;
}

}  // namespace

enum class C_SynthLibConfigInfoMgr::E_Family : int {
    SpeechFormats,
    MelodyFormats,
    LevelVelocity,
    MidiChannelNum,
    MidiFixCHPolyphonyNum,
    TouchThreshold,
    PTouchThreshold,
    TouchIndexPort,
    TouchIndexPin,
    TouchUntouched,
    TouchNoiseFilter,
    TouchPercentage,
    TouchModePort,
    TouchModePin,
    Wakeup,
    I2CDevices,
    UartDevices,
    SPIUsedPort,
    SPIUsedPin,
};

namespace {

enum class E_RowKind : uint8_t { Int, U16, Double, Text, Path, Family };

using section::kRowCaseless;
using section::kRowChecked;
using section::kRowKeepOnLoad;
using section::kRowNoCompare;
using section::kRowNoCopy;
constexpr uint8_t kEveryTouchSet = section::kRowOwn;  // the save writes the key once per touch set

}  // namespace

struct C_SynthLibConfigInfoMgr::S_KeyRow {
    const char* key;   // the INI key (the pattern of a family); null for a value kept in memory only
    E_RowKind kind;
    int index;         // value index of the kind, or the family
    double loadDefault;
    double initDefault;
    const char* loadText;
    const char* initText;
    uint8_t flags;
    int32_t (*readInt)(I_Synth&);
    double (*readDouble)(I_Synth&);
    bool (*readText)(I_Synth&, std::string&);
};

namespace {

using Row = C_SynthLibConfigInfoMgr::S_KeyRow;
using M = C_SynthLibConfigInfoMgr;

constexpr Row Int(const char* key, int index, int loadDefault, int initDefault, int32_t (*read)(I_Synth&),
                  uint8_t flags = 0) {
    return {key, E_RowKind::Int, index, double(loadDefault), double(initDefault), nullptr, nullptr, flags, read,
            nullptr, nullptr};
}
constexpr Row U16(const char* key, int index, int32_t (*read)(I_Synth&), uint8_t flags = 0) {
    return {key, E_RowKind::U16, index, 0, 0, nullptr, nullptr, flags, read, nullptr, nullptr};
}
constexpr Row Dbl(const char* key, int index, double (*read)(I_Synth&), uint8_t flags = 0) {
    return {key, E_RowKind::Double, index, 0, 0, nullptr, nullptr, flags, nullptr, read, nullptr};
}
constexpr Row Txt(const char* key, int index, const char* initText, bool (*read)(I_Synth&, std::string&),
                  uint8_t flags = 0, E_RowKind kind = E_RowKind::Text) {
    return {key, kind, index, 0, 0, "", initText, flags, nullptr, nullptr, read};
}
constexpr Row Mem(int index, int32_t (*read)(I_Synth&), uint8_t flags = 0) {
    return {nullptr, E_RowKind::Int, index, 0, 0, nullptr, nullptr, flags, read, nullptr, nullptr};
}
constexpr Row Fam(const char* pattern, M::E_Family family, uint8_t flags = 0) {
    return {pattern, E_RowKind::Family, static_cast<int>(family), 0, 0, nullptr, nullptr, flags, nullptr, nullptr,
            nullptr};
}

using Fm = M::E_Family;

// Every value of the configuration, in the order in which the save writes the keys. Plain values
// are handled by the row alone; family rows name their handler.
constexpr Row kKeyRows[] = {
    U16("ChannelNum", M::kChannelNum, ReadU16<&I_Synth::GetChannelNum>, kRowChecked),
    Fam("Channel%02d_SpeechFormat%02d", Fm::SpeechFormats, kRowChecked),
    Int("SpeechPanEnable", M::kSpeechPanEnable, 0, 0, ReadInt<&I_Synth::GetSpeechPanEnable>, kRowChecked),
    Int("NeedAdjustSpeechVolume", M::kNeedAdjustSpeechVolume, 0, 0, ReadInt<&I_Synth::GetNeedAdjustSpeechVolume>,
        kRowChecked),
    Int("NeedReduceSpeechVolume", M::kNeedReduceSpeechVolume, 0, 0, ReadInt<&I_Synth::GetNeedReduceSpeechVolume>,
        kRowChecked),
    U16("PolyphonyNum", M::kPolyphonyNum, ReadU16<&I_Synth::GetPolyphonyNum>, kRowChecked),
    Fam("Channel%02d_MelodyFormat%02d", Fm::MelodyFormats, kRowChecked),
    Int("NeedAdjustMelodyVolume", M::kNeedAdjustMelodyVolume, 0, 0, ReadInt<&I_Synth::GetNeedAdjustMelodyVolume>,
        kRowChecked),
    Int("OptionFunctionFlag", M::kOptionFunctionFlag, 0, 0, ReadInt<&I_Synth::GetOptionFunctionFlag>, kRowChecked),
    U16("EVONums", M::kEVONums, ReadInt<&I_Synth::GetEVONums>, kRowChecked),
    U16("EVOSR", M::kEVOSR, ReadInt<&I_Synth::GetEVOSR>, kRowChecked | kRowNoCompare),
    Int("EnablePLAYE", M::kEnablePLAYE, 0, 0, ReadInt<&I_Synth::GetEnablePLAYE>, kRowChecked),
    Int("EnableLCD", M::kEnableLCD, 0, 0, ReadInt<&I_Synth::GetEnableLCD>, kRowChecked | kRowNoCompare),
    Int("EnableLCDGray", M::kEnableLCDGray, 0, 0, ReadInt<&I_Synth::GetEnableLCDGray>, kRowChecked | kRowNoCompare),
    Int("SetSilenceCondition", M::kSetSilenceCondition, 0, 0, ReadInt<&I_Synth::GetSetSilenceCondition>, kRowChecked),
    Int("SilencePCMRange", M::kSilencePCMRange, 0, 0, ReadInt<&I_Synth::GetSilencePCMRange>, kRowChecked),
    Int("SilenceLimitLength", M::kSilenceLimitLength, 0, 0, ReadInt<&I_Synth::GetSilenceLimitLength>, kRowChecked),
    Int("MultiChannelControl", M::kMultiChannelControl, 0, 0, ReadInt<&I_Synth::GetMultiChannelControl>, kRowChecked),
    Int("EnableSIM", M::kEnableSIM, 0, 0, ReadInt<&I_Synth::GetEnableSIM>, kRowChecked),
    Int("EnableStdSPI", M::kEnableStdSPI, 0, 0, ReadInt<&I_Synth::GetEnableStdSPI>, kRowChecked | kRowNoCopy | kRowNoCompare),
    Int("SIMType", M::kSIMType, 0, 0, ReadInt<&I_Synth::GetSIMType>, kRowChecked),
    U16("ExtMemoryChipSelectPinNum", M::kExtMemoryChipSelectPinNum, ReadU16<&I_Synth::GetExtMemoryChipSelectPinNum>,
        kRowChecked),
    U16("LibUsedRAMBeforeUserRAM", M::kLibUsedRAMBeforeUserRAM, ReadLibRamBefore, kRowChecked),
    U16("LibUsedRAMAfterUserRAM", M::kLibUsedRAMAfterUserRAM, ReadLibRamAfter, kRowChecked),
    U16("StackUsedRAM", M::kStackUsedRAM, ReadU16<&I_Synth::GetStackUsedRAM>, kRowChecked),
    Int("Capability", M::kCapability, 0, 0, ReadInt<&I_Synth::GetCapability>, kRowChecked | kRowNoCompare),
    Int("ToneMelodyNums", M::kToneMelodyNums, 0, 0, ReadInt<&I_Synth::GetToneMelodyNums>),
    Int("WinMelodyNums", M::kWinMelodyNums, 0, 0, ReadInt<&I_Synth::GetWinMelodyNums>),
    Int("VoiceMelodyNums", M::kVoiceMelodyNums, 0, 0, ReadInt<&I_Synth::GetVoiceMelodyNums>),
    Int("MultiMidiNums", M::kMultiMidiNums, 0, 0, ReadInt<&I_Synth::GetMultiMidiNums>),
    Int("MidiFormat", M::kMidiFormat, 0, 0, ReadInt<&I_Synth::GetMidiFormat>),
    Int("EnvelopeReleaseType", M::kEnvelopeReleaseType, 0, 0, ReadInt<&I_Synth::GetEnvelopeReleaseType>),
    Int("DefaultWaveTable", M::kDefaultWaveTable, 0, 0, ReadInt<&I_Synth::GetDefaultWaveTable>),
    Fam("LevelVelocity%d", Fm::LevelVelocity),
    Fam("MidiChannelNum%d", Fm::MidiChannelNum),
    Int("CH10FixedToMidi1", M::kCH10FixedToMidi1, 0, 0, ReadInt<&I_Synth::GetCH10FixedToMidi1>),
    Int("SpeakerTypeValue", M::kSpeakerTypeValue, 0, 0, ReadInt<&I_Synth::GetSpeakerTypeValue>),
    Int("SpeakerSwitch", M::kSpeakerSwitch, 0, 0, ReadInt<&I_Synth::GetSpeakerSwitch>),
    Int("CH10UsedChannel", M::kCH10UsedChannel, 0, 0, ReadInt<&I_Synth::GetCH10UsedChannel>),
    Int("LouderSpeechEnable", M::kLouderSpeechEnable, 1, 1, ReadInt<&I_Synth::GetLouderSpeechEnable>),
    Int("LCDLIBTYPE", M::kLCDLIBTYPE, -1, -1, ReadInt<&I_Synth::GetLCDLIBTYPE>, kRowNoCompare),
    Int("LCDCOMSEG", M::kLCDCOMSEG, -1, -1, ReadInt<&I_Synth::GetLCDCOMSEG>, kRowNoCompare),
    Int("LCDFUNCTIONS", M::kLCDFUNCTIONS, 0, 0, ReadInt<&I_Synth::GetLCDFUNCTIONS>, kRowNoCompare),
    Int("LCDWIDTH", M::kLCDWIDTH, 64, 64, ReadLcdWidth, kRowNoCompare),
    Int("LCDHIGH", M::kLCDHIGH, 32, 32, ReadLcdHeight, kRowNoCompare),
    Int("UseSpecialLCDLib", M::kUseSpecialLCDLib, 0, 0, ReadInt<&I_Synth::GetUseSpecialLCDLib>, kRowNoCompare),
    Int("UseLCDKeyScan", M::kUseLCDKeyScan, 0, 0, ReadInt<&I_Synth::GetUseLCDKeyScan>, kRowNoCompare),
    Int("LCDKeyScanType", M::kLCDKeyScanType, 0, 0, ReadInt<&I_Synth::GetLCDKeyScanType>, kRowNoCompare),
    Int("DynamicChannel", M::kDynamicChannel, 0, 0, ReadInt<&I_Synth::GetDynamicChannel>),
    Int("FWLibUsedPage0RamSize", M::kFWLibUsedPage0RamSize, 0, 0, ReadInt<&I_Synth::GetFWLibUsedPage0RamSize>),
    Int("FWLibUsedNonPage0RamSize", M::kFWLibUsedNonPage0RamSize, 0, 0,
        ReadInt<&I_Synth::GetFWLibUsedNonPage0RamSize>),
    Int("FWLibUsePage0Ram", M::kFWLibUsePage0Ram, 1, 1, ReadInt<&I_Synth::GetFWLibUsePage0Ram>),
    Int("Enable64MBitSPI", M::kEnable64MBitSPI, 0, 0, ReadInt<&I_Synth::GetEnable64MBitSPI>),
    Int("MidiFixCHEnable", M::kMidiFixCHEnable, 0, 0, ReadInt<&I_Synth::GetMidiFixCHEnable>),
    Fam("MidiFixCH%dPolyphonyNum", Fm::MidiFixCHPolyphonyNum),
    Int("EnvSharpDecayAmount", M::kEnvSharpDecayAmount, 0, 0, ReadInt<&I_Synth::GetEnvSharpDecayAmount>),
    Txt("SPIROMSelectPin", M::kSPIROMSelectPin, "BP0.0", ReadText<&I_Synth::GetSPIROMSelectPin>,
        kRowNoCopy | kRowNoCompare),
    Txt("SPIFlashSelectPin", M::kSPIFlashSelectPin, "BP0.1", ReadText<&I_Synth::GetSPIFlashSelectPin>,
        kRowNoCopy | kRowNoCompare),
    Int("SwitchBankFlag", M::kSwitchBankFlag, 192, 192, ReadInt<&I_Synth::GetSwitchBankFlag>, kRowNoCopy | kRowNoCompare),
    Txt("SIMChip", M::kSIMChip, "", ReadText<&I_Synth::GetSIMChip>),
    Int("SIMClock", M::kSIMClock, 0, 0, ReadInt<&I_Synth::GetSIMClock>),
    Int("MixPlaySpeechMidi", M::kMixPlaySpeechMidi, 0, 1, ReadInt<&I_Synth::GetMixPlaySpeechMidi>),
    Int("SupportSkipSegment", M::kSupportSkipSegment, 0, 0, ReadInt<&I_Synth::GetSupportSkipSegment>),
    Int("SupportGPIO_SPI", M::kSupportGPIO_SPI, 0, 0, ReadInt<&I_Synth::GetSupportGPIO_SPI>),
    // The copy sets the mode itself while it copies the thresholds.
    Int("CapsensorMode", M::kCapsensorMode, 0, 0, ReadInt<&I_Synth::GetCapsensorMode>, kRowNoCopy),
    Fam("TouchKeyThreshold%d_%d", Fm::TouchThreshold),
    Fam("PTouchKeyThreshold%d_%d", Fm::PTouchThreshold),
    Fam("TouchKeyIndexPort%d_%d", Fm::TouchIndexPort),
    Fam("TouchKeyIndexPin%d_%d", Fm::TouchIndexPin),
    Fam("TouchKeyThreshold_Untouched%d_%d", Fm::TouchUntouched),
    Fam("TouchKeyThreshold_NoiseFilter%d_%d", Fm::TouchNoiseFilter),
    Int("UseAdvTouchTh", M::kUseAdvTouchTh, 0, 0, ReadInt<&I_Synth::GetUseAdvTouchTh>, kEveryTouchSet),
    Fam("TouchPercentage_%d", Fm::TouchPercentage),
    Fam("TouchKeyModePort%d", Fm::TouchModePort),
    Fam("TouchKeyModePin%d", Fm::TouchModePin),
    Int("TouchKeyCurrentSource", M::kTouchKeyCurrentSource, 3, 3, ReadInt<&I_Synth::GetTouchKeyCurrentSource>),
    Int("TouchKeyWakeupKeyEnable", M::kTouchKeyWakeupKeyEnable, 0, 0, ReadInt<&I_Synth::GetTouchKeyWakeupKeyEnable>),
    Int("TouchKeyWakeupKeyNumber", M::kTouchKeyWakeupKeyNumber, 0, 0, ReadInt<&I_Synth::GetTouchKeyWakeupKeyNumber>),
    Int("TouchKeySleepTime", M::kTouchKeySleepTime, 79, 79, ReadInt<&I_Synth::GetTouchKeySleepTime>),
    Fam("TouchKeyWKSelPinCount", Fm::Wakeup),
    Int("NotAdjustBaseLineWhenPlaying", M::kNotAdjustBaseLineWhenPlaying, 1, 1,
        ReadInt<&I_Synth::GetNotAdjustBaseLineWhenPlaying>),
    Int("TouchKeyScanNumber", M::kTouchKeyScanNumber, 16, 16, ReadInt<&I_Synth::GetTouchKeyScanNumber>),
    Int("ForceDisableRTP", M::kForceDisableRTP, 0, 0, ReadInt<&I_Synth::GetForceDisableRTP>, kRowNoCopy | kRowNoCompare),
    Int("TouchDebounce", M::kTouchDebounce, 0, 0, ReadInt<&I_Synth::GetTouchDebounce>),
    Int("TouchChargeMode", M::kTouchChargeMode, 0, 0, ReadInt<&I_Synth::GetTouchChargeMode>),
    Int("UserDefinedStackSize", M::kUserDefinedStackSize, 0, 0, ReadInt<&I_Synth::GetUserDefinedStackSize>),
    Int("UserDefinedStackEnable", M::kUserDefinedStackEnable, 0, 0, ReadInt<&I_Synth::GetUserDefinedStackEnable>),
    Int("EnableSpeechDBAdjustment", M::kEnableSpeechDBAdjustment, 0, 0,
        ReadInt<&I_Synth::GetEnableSpeechDBAdjustment>),
    Dbl("SpeechDBAdjustmentValue", M::kSpeechDBAdjustmentValue, ReadDouble<&I_Synth::GetSpeechDBAdjustmentValue>),
    Int("PauseResumeEnable", M::kPauseResumeEnable, 0, 0, ReadInt<&I_Synth::GetPauseResumeEnable>),
    Int("PlayByIndexEnable", M::kPlayByIndexEnable, 0, 0, ReadInt<&I_Synth::GetPlayByIndexEnable>, kRowNoCompare),
    Int("EnableGlobalSR", M::kEnableGlobalSR, 0, 0, ReadInt<&I_Synth::GetEnableGlobalSR>, kRowNoCompare),
    Int("IsSupportSPICommand", M::kIsSupportSPICommand, 0, 0, ReadInt<&I_Synth::GetIsSupportSPICommand>),
    Int("SPIMode", M::kSPIMode, 0, 0, ReadInt<&I_Synth::GetSPIMode>),
    Int("IsSupportI2CCommand", M::kIsSupportI2CCommand, 0, 0, ReadInt<&I_Synth::GetIsSupportI2CCommand>),
    Fam("I2C_DeviceNumber", Fm::I2CDevices, kRowNoCompare),
    Int("ProtectionPageMode", M::kProtectionPageMode, 1, 1, ReadInt<&I_Synth::GetProtectionPageMode>,
        kRowNoCopy | kRowNoCompare),
    Int("ProtectionPageReservedSize", M::kProtectionPageReservedSize, 60, 60,
        ReadInt<&I_Synth::GetProtectionPageReservedSize>, kRowNoCopy | kRowNoCompare),
    Fam("UartDevCount", Fm::UartDevices),
    Int("UartBPS", M::kUartBPS, 0, 0, ReadInt<&I_Synth::GetUartBPS>),
    Int("UART_ParityType", M::kUART_ParityType, 0, 0, ReadInt<&I_Synth::GetUART_ParityType>),
    Int("UART_Delay", M::kUART_Delay, 0, 0, ReadInt<&I_Synth::GetUART_Delay>),
    Int("LDOEnable", M::kLDOEnable, 0, 0, ReadInt<&I_Synth::GetLDOEnable>),
    Int("SPIClock", M::kSPIClock, 0, 0, ReadInt<&I_Synth::GetSPIClock>),
    Dbl("BR_Quori", M::kBR_Quori, ReadDouble<&I_Synth::GetBR_Quori>),
    Fam("SPIUsedPort%d", Fm::SPIUsedPort),
    Fam("SPIUsedPin%d", Fm::SPIUsedPin),
    Int("HWEngineUsedSharedRAMSize", M::kHWEngineUsedSharedRAMSize, 0, 0,
        ReadInt<&I_Synth::GetHWEngineUsedSharedRAMSize>, kRowNoCopy),
    Int("HWEngineUsedRAMSize", M::kHWEngineUsedRAMSize, 0, 0, ReadInt<&I_Synth::GetHWEngineUsedRAMSize>, kRowNoCopy),
    Int("HWEngineUsedSharedRAMSize_Real", M::kHWEngineUsedSharedRAMSize_Real, 0, 0,
        ReadInt<&I_Synth::GetHWEngineUsedSharedRAMSize_Real>, kRowNoCopy | kRowNoCompare),
    Int("TimbreTableLocation", M::kTimbreTableLocation, 0, 0, ReadInt<&I_Synth::GetTimbreTableLocation>),
    Int("PitchOffsetEnabled", M::kPitchOffsetEnabled, 0, 0, ReadInt<&I_Synth::GetPitchOffsetEnabled>),
    Int("EnableBootLoader", M::kEnableBootLoader, 0, 0, ReadInt<&I_Synth::GetEnableBootLoader>),
    Int("APPCodeOffsetFromROMCode", M::kAPPCodeOffsetFromROMCode, 0, 0,
        ReadInt<&I_Synth::GetAPPCodeOffsetFromROMCode>, kRowNoCopy | kRowNoCompare),
    Int("EnableCustomizedBootLoader", M::kEnableCustomizedBootLoader, 0, 0,
        ReadInt<&I_Synth::GetEnableCustomizedBootLoader>),
    Txt("CustomizedBootLoaderFile", M::kCustomizedBootLoaderFile, "",
        ReadBuffer<&I_Synth::GetCustomizedBootLoaderFile>, kRowCaseless, E_RowKind::Path),
    Txt("KorvaneBootLoaderName", M::kKorvaneBootLoaderName, "", ReadBuffer<&I_Synth::GetKorvaneBootLoaderName>,
        kRowCaseless),
    Int("EnableISP", M::kEnableISP, 0, 0, ReadInt<&I_Synth::GetEnableISP>),
    Int("UserProgSizeReserved", M::kUserProgSizeReserved, 61440, 61440, ReadInt<&I_Synth::GetUserProgSizeReserved>),
    Int("UserDataSizeReserved", M::kUserDataSizeReserved, 0, 0, ReadInt<&I_Synth::GetUserDataSizeReserved>),
    Int("PWMOutputRates", M::kPWMOutputRates, 0, 16000, ReadInt<&I_Synth::GetPWMOutputRates>, kRowKeepOnLoad),
    Int("MinimumPlayingRate", M::kMinimumPlayingRate, 0, 0, ReadInt<&I_Synth::GetMinimumPlayingRate>),
    // Values kept in memory only.
    Mem(M::kMemoryValue1, ReadInt<&I_Synth::GetMemoryValue1>),
    Mem(M::kMemoryValue2, ReadInt<&I_Synth::GetMemoryValue2>),
    Mem(M::kMemoryValue3, ReadInt<&I_Synth::GetMemoryValue3>),
    Mem(M::kMemoryValue4, ReadInt<&I_Synth::GetMemoryValue4>, kRowNoCompare),
    Mem(M::kMemoryValue5, ReadInt<&I_Synth::GetMemoryValue5>, kRowNoCompare),
};

// Every stored integer, double and text has exactly one row.
constexpr bool EveryValueHasOneRow() {
    int ints[M::kIntValueCount] = {}, doubles[M::kDoubleValueCount] = {}, texts[M::kTextValueCount] = {};
    for (const Row& row : kKeyRows) {
        if (row.kind == E_RowKind::Int || row.kind == E_RowKind::U16) ++ints[row.index];
        else if (row.kind == E_RowKind::Double) ++doubles[row.index];
        else if (row.kind == E_RowKind::Text || row.kind == E_RowKind::Path) ++texts[row.index];
    }
    for (int n : ints)
        if (n != 1) return false;
    for (int n : doubles)
        if (n != 1) return false;
    for (int n : texts)
        if (n != 1) return false;
    return true;
}
static_assert(EveryValueHasOneRow(), "each stored value needs exactly one key-table row");

int32_t Normalize(const Row& row, int32_t value) {
    return row.kind == E_RowKind::U16 ? static_cast<uint16_t>(value) : value;
}

}  // namespace

C_SynthLibConfigInfoMgr::C_SynthLibConfigInfoMgr() {
    for (const Row& row : kKeyRows) {
        switch (row.kind) {
        case E_RowKind::Int:
        case E_RowKind::U16:
            m_int[row.index] = static_cast<int32_t>(row.initDefault);
            break;
        case E_RowKind::Double:
            m_double[row.index] = row.initDefault;
            break;
        case E_RowKind::Text:
        case E_RowKind::Path:
            m_text[row.index] = row.initText;
            break;
        case E_RowKind::Family:
            break;
        }
    }
    std::memcpy(m_levelVelocity, kDefaultLevelVelocity, sizeof m_levelVelocity);
    for (int32_t& n : m_midiChannelNum) n = kDefaultMidiChannelNum;
    for (int32_t& n : m_midiFixCHPolyphonyNum) n = 0;
    for (int i = 0; i < 4; ++i) m_spiUsedPort[i] = m_spiUsedPin[i] = 0;
    for (S_TouchSet& set : m_touch) {
        for (int k = 0; k < kTouchKeysPerSet; ++k) {
            set.threshold[k] = set.pThreshold[k] = 0;
            set.indexPort[k] = set.indexPin[k] = -1;
            set.untouched[k] = set.noiseFilter[k] = 0;
        }
        set.percentage = kDefaultTouchPercentage;
        set.modePort = set.modePin = -1;
    }
}

C_SynthLibConfigInfoMgr::~C_SynthLibConfigInfoMgr() = default;

// ---- load and save -------------------------------------------------------------------------

int C_SynthLibConfigInfoMgr::LoadFromIni(I_CUIniFile* ini) {
    if (!ini) return 1;
    for (const Row& row : kKeyRows) {
        if (!row.key) continue;
        switch (row.kind) {
        case E_RowKind::Int:
        case E_RowKind::U16: {
            const int fallback = (row.flags & kRowKeepOnLoad) ? m_int[row.index] : static_cast<int>(row.loadDefault);
            m_int[row.index] = Normalize(row, ini->GetInt(kSection, row.key, fallback));
            break;
        }
        case E_RowKind::Double:
            m_double[row.index] = ini->GetDouble(kSection, row.key, row.loadDefault);
            break;
        case E_RowKind::Text: {
            const char* text = ini->GetString(kSection, row.key, INI_PATH_NONE, 0);
            m_text[row.index] = text ? text : row.loadText;
            break;
        }
        case E_RowKind::Path: {
            // An empty value stays empty rather than resolving to the INI file's folder.
            const char* stored = ini->GetString(kSection, row.key, INI_PATH_NONE, 0);
            if (!stored || !*stored) {
                m_text[row.index] = row.loadText;
                break;
            }
            const char* resolved = ini->GetString(kSection, row.key, INI_PATH_FILE_SHOULD_EXIST, 0);
            m_text[row.index] = resolved ? resolved : row.loadText;
            break;
        }
        case E_RowKind::Family:
            LoadFamily(static_cast<E_Family>(row.index), row.key, *ini);
            break;
        }
    }
    return 1;
}

int C_SynthLibConfigInfoMgr::SaveToIni(I_CUIniFile* ini) {
    if (!ini) return 0;
    for (const Row& row : kKeyRows) {
        if (!row.key) continue;
        const bool checked = (row.flags & kRowChecked) != 0;
        int written = 1;
        switch (row.kind) {
        case E_RowKind::Int:
        case E_RowKind::U16: {
            const int times = (row.flags & kEveryTouchSet) ? kTouchKeySets : 1;
            for (int i = 0; i < times; ++i) written = ini->SetInt(kSection, row.key, m_int[row.index], 1);
            break;
        }
        case E_RowKind::Double:
            written = ini->SetDouble(kSection, row.key, m_double[row.index], 1);
            break;
        case E_RowKind::Text:
            written = ini->SetString(kSection, row.key, m_text[row.index].c_str(), 1, 0, 0);
            break;
        case E_RowKind::Path: {
            const std::string& path = m_text[row.index];
            written = ini->SetString(kSection, row.key, path.c_str(), 1, path.empty() ? 0 : 1, 0);
            break;
        }
        case E_RowKind::Family:
            written = SaveFamily(static_cast<E_Family>(row.index), row.key, *ini, checked) ? 1 : 0;
            break;
        }
        if (checked && !written) return 0;
    }
    return 1;
}

void C_SynthLibConfigInfoMgr::LoadFamily(E_Family family, const char* pattern, I_CUIniFile& ini) {
    switch (family) {
    case E_Family::SpeechFormats:
    case E_Family::MelodyFormats: {
        const bool speech = family == E_Family::SpeechFormats;
        const int channels = std::min<int>(m_int[speech ? kChannelNum : kPolyphonyNum], kSynthLibChannelLists);
        for (int c = 0; c < channels; ++c) {
            for (int n = 0;; ++n) {
                const int value = ini.GetInt(kSection, Key(pattern, c, n).c_str(), 0);
                if (value == 0) break;
                if (speech) m_speechFormats[c].Add(static_cast<E_ResType>(value), nullptr);
                else m_melodyFormats[c].Add(static_cast<E_InstrumentType>(value), nullptr);
            }
        }
        break;
    }
    case E_Family::LevelVelocity:
        for (int i = 0; i < 16; ++i)
            m_levelVelocity[i] = ini.GetInt(kSection, Key(pattern, i + 1).c_str(), 0);
        break;
    case E_Family::MidiChannelNum:
        for (int i = 0; i < 4; ++i)
            m_midiChannelNum[i] = ini.GetInt(kSection, Key(pattern, i + 1).c_str(), kDefaultMidiChannelNum);
        break;
    case E_Family::MidiFixCHPolyphonyNum:
        for (int j = 0; j < 16; ++j)
            m_midiFixCHPolyphonyNum[j] =
                m_int[kMidiFixCHEnable] ? ini.GetInt(kSection, Key(pattern, j + 1).c_str(), 0) : 0;
        break;
    case E_Family::TouchThreshold:
    case E_Family::PTouchThreshold:
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k)
                TouchKeyValues(m_touch[s], family)[k] =
                    ini.GetInt(kSection, TouchKey(pattern, s, k).c_str(), kLoadTouchThreshold);
        break;
    case E_Family::TouchIndexPort:
    case E_Family::TouchIndexPin:
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k)
                TouchKeyValues(m_touch[s], family)[k] = ini.GetInt(kSection, Key(pattern, s, k).c_str(), -1);
        break;
    case E_Family::TouchUntouched:
    case E_Family::TouchNoiseFilter: {
        // Older files keep one value per key for every set.
        const std::string perKey = WithoutSetIndex(pattern);
        for (int s = 0; s < kTouchKeySets; ++s) {
            for (int k = 0; k < kTouchKeysPerSet; ++k) {
                int value = ini.GetInt(kSection, Key(pattern, s, k).c_str(), -1);
                if (value == -1)
                    value = ini.GetInt(kSection, Key(perKey.c_str(), k).c_str(), kLoadTouchAdvancedFallback);
                TouchKeyValues(m_touch[s], family)[k] = value;
            }
        }
        break;
    }
    case E_Family::TouchPercentage:
    case E_Family::TouchModePort:
    case E_Family::TouchModePin: {
        const int32_t fallback = family == E_Family::TouchPercentage ? kDefaultTouchPercentage : -1;
        for (int s = 0; s < kTouchKeySets; ++s)
            TouchSetValue(m_touch[s], family) = ini.GetInt(kSection, Key(pattern, s).c_str(), fallback);
        break;
    }
    case E_Family::Wakeup: {
        // A count the lists cannot take leaves them empty.
        if (!SetTouchKeyWakeupPinCount(ini.GetInt(kSection, pattern, 0))) ResizeWakeupLists(0);
        for (size_t i = 0; i < m_wakeupPins.size(); ++i)
            m_wakeupPins[i] = ini.GetInt(kSection, Key(kWakeupPinKey, int(i)).c_str(), 0);
        for (size_t i = 0; i < m_wakeupSleepTimes.size(); ++i)
            m_wakeupSleepTimes[i] =
                ini.GetInt(kSection, Key(kWakeupSleepTimeKey, int(i)).c_str(), kDefaultWakeupSleepTime);
        break;
    }
    case E_Family::I2CDevices: {
        if (!SetI2CDeviceCount(ini.GetInt(kSection, pattern, 0))) m_i2cDevices.clear();
        for (int i = 0; i < GetI2CDeviceCount(); ++i) {
            int v[4];
            for (int f = 0; f < 4; ++f) v[f] = ini.GetInt(kSection, Key(kI2CKeys[f], i).c_str(), kLoadI2CDevice[f]);
            SetI2CDevice(i, v[0], v[1], v[2], v[3]);
        }
        break;
    }
    case E_Family::UartDevices: {
        const int count = ini.GetInt(kSection, pattern, 0);
        m_uartDevices.clear();
        SetUartDeviceCount(count);
        for (size_t i = 0; i < m_uartDevices.size(); ++i)
            m_uartDevices[i] =
                static_cast<uint32_t>(ini.GetInt(kSection, Key(kUartPinKey, int(i)).c_str(), kLoadUartDevice));
        break;
    }
    case E_Family::SPIUsedPort:
        for (int i = 0; i < 4; ++i) m_spiUsedPort[i] = ini.GetInt(kSection, Key(pattern, i).c_str(), 0);
        break;
    case E_Family::SPIUsedPin:
        for (int i = 0; i < 4; ++i) m_spiUsedPin[i] = ini.GetInt(kSection, Key(pattern, i).c_str(), 0);
        break;
    }
}

bool C_SynthLibConfigInfoMgr::SaveFamily(E_Family family, const char* pattern, I_CUIniFile& ini, bool checked) {
    auto put = [&ini](const std::string& key, int value) { return ini.SetInt(kSection, key.c_str(), value, 1) != 0; };
    switch (family) {
    case E_Family::SpeechFormats:
    case E_Family::MelodyFormats: {
        const bool speech = family == E_Family::SpeechFormats;
        const int channels = std::min<int>(m_int[speech ? kChannelNum : kPolyphonyNum], kSynthLibChannelLists);
        for (int c = 0; c < channels; ++c) {
            const int count = speech ? m_speechFormats[c].GetCount() : m_melodyFormats[c].GetCount();
            for (int n = 0; n < count; ++n) {
                int value = 0;
                if (speech) {
                    E_ResType id{};
                    m_speechFormats[c].GetAt(n, &id, nullptr);
                    value = id;
                } else {
                    E_InstrumentType kind{};
                    m_melodyFormats[c].GetAt(n, &kind, nullptr);
                    value = kind;
                }
                if (!put(Key(pattern, c, n), value) && checked) return false;
            }
            // The terminating entry is not checked.
            put(Key(pattern, c, count), 0);
        }
        return true;
    }
    case E_Family::LevelVelocity:
        for (int i = 0; i < 16; ++i) put(Key(pattern, i + 1), m_levelVelocity[i]);
        return true;
    case E_Family::MidiChannelNum:
        for (int i = 0; i < 4; ++i) put(Key(pattern, i + 1), m_midiChannelNum[i]);
        return true;
    case E_Family::MidiFixCHPolyphonyNum:
        for (int j = 0; j < 16; ++j) put(Key(pattern, j + 1), m_midiFixCHPolyphonyNum[j]);
        return true;
    case E_Family::TouchThreshold:
    case E_Family::PTouchThreshold:
    case E_Family::TouchIndexPort:
    case E_Family::TouchIndexPin:
    case E_Family::TouchUntouched:
    case E_Family::TouchNoiseFilter: {
        const bool threshold = family == E_Family::TouchThreshold || family == E_Family::PTouchThreshold;
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k)
                put(threshold ? TouchKey(pattern, s, k) : Key(pattern, s, k), TouchKeyValues(m_touch[s], family)[k]);
        return true;
    }
    case E_Family::TouchPercentage:
    case E_Family::TouchModePort:
    case E_Family::TouchModePin:
        for (int s = 0; s < kTouchKeySets; ++s) put(Key(pattern, s), TouchSetValue(m_touch[s], family));
        return true;
    case E_Family::Wakeup:
        put(pattern, static_cast<int>(m_wakeupPins.size()));
        for (size_t i = 0; i < m_wakeupPins.size(); ++i) put(Key(kWakeupPinKey, int(i)), m_wakeupPins[i]);
        for (size_t i = 0; i < m_wakeupSleepTimes.size(); ++i)
            put(Key(kWakeupSleepTimeKey, int(i)), m_wakeupSleepTimes[i]);
        return true;
    case E_Family::I2CDevices:
        put(pattern, GetI2CDeviceCount());
        for (int i = 0; i < GetI2CDeviceCount(); ++i) {
            int v[4];
            GetI2CDevice(i, &v[0], &v[1], &v[2], &v[3]);
            for (int f = 0; f < 4; ++f) put(Key(kI2CKeys[f], i), v[f]);
        }
        return true;
    case E_Family::UartDevices:
        put(pattern, GetUartDeviceCount());
        for (size_t i = 0; i < m_uartDevices.size(); ++i)
            put(Key(kUartPinKey, int(i)), static_cast<int32_t>(m_uartDevices[i]));
        return true;
    case E_Family::SPIUsedPort:
        for (int i = 0; i < 4; ++i) put(Key(pattern, i), m_spiUsedPort[i]);
        return true;
    case E_Family::SPIUsedPin:
        for (int i = 0; i < 4; ++i) put(Key(pattern, i), m_spiUsedPin[i]);
        return true;
    }
    return true;
}

int32_t* C_SynthLibConfigInfoMgr::TouchKeyValues(S_TouchSet& set, E_Family family) {
    switch (family) {
    case E_Family::PTouchThreshold: return set.pThreshold;
    case E_Family::TouchIndexPort: return set.indexPort;
    case E_Family::TouchIndexPin: return set.indexPin;
    case E_Family::TouchUntouched: return set.untouched;
    case E_Family::TouchNoiseFilter: return set.noiseFilter;
    default: return set.threshold;
    }
}

int32_t& C_SynthLibConfigInfoMgr::TouchSetValue(S_TouchSet& set, E_Family family) {
    switch (family) {
    case E_Family::TouchModePort: return set.modePort;
    case E_Family::TouchModePin: return set.modePin;
    default: return set.percentage;
    }
}

// ---- copy and compare ----------------------------------------------------------------------

int C_SynthLibConfigInfoMgr::CopyFrom(int, I_SynthLibConfigInfoMgr* other) {
    if (!other || other == this) return 0;
    for (const Row& row : kKeyRows) {
        if (row.flags & kRowNoCopy) continue;
        switch (row.kind) {
        case E_RowKind::Int:
        case E_RowKind::U16:
            m_int[row.index] = Normalize(row, row.readInt(*other));
            break;
        case E_RowKind::Double:
            m_double[row.index] = row.readDouble(*other);
            break;
        case E_RowKind::Text:
        case E_RowKind::Path: {
            // A text the other cannot hand over keeps this object's value.
            std::string text;
            if (row.readText(*other, text)) m_text[row.index] = text;
            break;
        }
        case E_RowKind::Family:
            CopyFamily(static_cast<E_Family>(row.index), *other);
            break;
        }
    }
    return 1;
}

int C_SynthLibConfigInfoMgr::IsEqual(int, I_SynthLibConfigInfoMgr* other, int) {
    if (!other) return 0;
    if (other == this) return 1;
    for (const Row& row : kKeyRows) {
        if (row.flags & kRowNoCompare) continue;
        switch (row.kind) {
        case E_RowKind::Int:
        case E_RowKind::U16:
            if (m_int[row.index] != Normalize(row, row.readInt(*other))) return 0;
            break;
        case E_RowKind::Double:
            if (m_double[row.index] != row.readDouble(*other)) return 0;
            break;
        case E_RowKind::Text:
        case E_RowKind::Path: {
            std::string text;
            if (!row.readText(*other, text)) return 0;
            const bool same = (row.flags & kRowCaseless) ? strcasecmp(m_text[row.index].c_str(), text.c_str()) == 0
                                                      : m_text[row.index] == text;
            if (!same) return 0;
            break;
        }
        case E_RowKind::Family:
            if (!CompareFamily(static_cast<E_Family>(row.index), *other)) return 0;
            break;
        }
    }
    return 1;
}

namespace {

template <class T>
void CopyList(C_CUElementList<T>& mine, I_CUElementList<T>* theirs) {
    mine.RemoveAll();
    mine.AddList(theirs);
}

template <class T>
bool SameList(I_CUElementList<T>& mine, I_CUElementList<T>* theirs) {
    const int count = theirs ? theirs->GetCount() : 0;
    if (mine.GetCount() != count) return false;
    for (int i = 0; i < count; ++i) {
        T a{}, b{};
        if (!mine.GetAt(i, &a, nullptr) || !theirs->GetAt(i, &b, nullptr) || a != b) return false;
    }
    return true;
}

}  // namespace

void C_SynthLibConfigInfoMgr::CopyFamily(E_Family family, I_SynthLibConfigInfoMgr& other) {
    switch (family) {
    case E_Family::SpeechFormats:
        for (int c = 0; c < kSynthLibChannelLists; ++c)
            CopyList(m_speechFormats[c], other.GetChannelSpeechFormats(static_cast<uint16_t>(c)));
        break;
    case E_Family::MelodyFormats:
        for (int c = 0; c < kSynthLibChannelLists; ++c)
            CopyList(m_melodyFormats[c], other.GetChannelMelodyFormats(static_cast<uint16_t>(c)));
        break;
    case E_Family::LevelVelocity:
        for (int i = 0; i < 16; ++i) m_levelVelocity[i] = other.GetLevelVelocity(i);
        break;
    case E_Family::MidiChannelNum:
        for (int i = 0; i < 4; ++i) m_midiChannelNum[i] = other.GetMidiChannelNum(i);
        break;
    case E_Family::MidiFixCHPolyphonyNum:
        for (int j = 0; j < 16; ++j) m_midiFixCHPolyphonyNum[j] = other.GetMidiFixCHPolyphonyNum(j);
        break;
    case E_Family::TouchThreshold:
        CopyTouchThresholds(other);
        break;
    case E_Family::TouchIndexPort:
        // Only the first set's index pins travel.
        for (int k = 0; k < kTouchKeysPerSet; ++k) {
            int port = -1, pin = -1;
            other.GetTouchKeyIndexPortPin(k, 0, &port, &pin);
            SetTouchKeyIndexPortPin(k, 0, port, pin);
        }
        break;
    case E_Family::TouchUntouched:
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k)
                m_touch[s].untouched[k] = other.GetTouchKeyThresholdUntouched(s, k);
        break;
    case E_Family::TouchNoiseFilter:
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k)
                m_touch[s].noiseFilter[k] = other.GetTouchKeyThresholdNoiseFilter(s, k);
        break;
    case E_Family::TouchPercentage:
        for (int s = 0; s < kTouchKeySets; ++s) m_touch[s].percentage = other.GetTouchPercentage(s);
        break;
    case E_Family::TouchModePort:
        for (int s = 0; s < kTouchKeyModeSets; ++s) {
            int port = -1, pin = -1;
            if (other.GetTouchKeyModePortPin(s, &port, &pin)) SetTouchKeyModePortPin(s, port, pin);
        }
        break;
    case E_Family::Wakeup: {
        if (!SetTouchKeyWakeupPinCount(other.GetTouchKeyWakeupPinCount())) break;
        for (size_t i = 0; i < m_wakeupPins.size(); ++i) {
            int port = 0, pin = 0;
            if (other.GetTouchKeyWakeupPin(int(i), &port, &pin)) SetTouchKeyWakeupPin(int(i), port, pin);
        }
        for (size_t i = 0; i < m_wakeupSleepTimes.size(); ++i)
            m_wakeupSleepTimes[i] = other.GetTouchKeyWakeupSleepTime(int(i));
        break;
    }
    case E_Family::I2CDevices:
        if (!SetI2CDeviceCount(other.GetI2CDeviceCount())) break;
        for (int i = 0; i < GetI2CDeviceCount(); ++i) {
            int v[4] = {};
            if (other.GetI2CDevice(i, &v[0], &v[1], &v[2], &v[3])) SetI2CDevice(i, v[0], v[1], v[2], v[3]);
        }
        break;
    case E_Family::UartDevices:
        SetUartDeviceCount(other.GetUartDeviceCount());
        for (int i = 0; i < GetUartDeviceCount(); ++i) {
            // Pair by pair for every type the interface could name; both sides refuse 3 and 4.
            for (int type = 1; type <= 4; ++type) {
                int port = 0, pin = 0;
                if (other.GetUartDevicePortPin(i, type, &port, &pin)) SetUartDevicePortPin(i, type, port, pin);
            }
        }
        break;
    case E_Family::SPIUsedPort:
        for (int i = 0; i < 4; ++i) {
            int port = 0, pin = 0;
            if (other.GetSPIUsedPortPin(i, &port, &pin)) SetSPIUsedPortPin(i, port, pin);
        }
        break;
    case E_Family::PTouchThreshold:   // copied with the plain thresholds
    case E_Family::TouchIndexPin:     // copied with the ports
    case E_Family::TouchModePin:
    case E_Family::SPIUsedPin:
        break;
    }
}

bool C_SynthLibConfigInfoMgr::CompareFamily(E_Family family, I_SynthLibConfigInfoMgr& other) {
    switch (family) {
    case E_Family::SpeechFormats:
        for (int c = 0; c < kSynthLibChannelLists; ++c)
            if (!SameList<E_ResType>(m_speechFormats[c], other.GetChannelSpeechFormats(static_cast<uint16_t>(c))))
                return false;
        return true;
    case E_Family::MelodyFormats:
        for (int c = 0; c < kSynthLibChannelLists; ++c)
            if (!SameList<E_InstrumentType>(m_melodyFormats[c],
                                            other.GetChannelMelodyFormats(static_cast<uint16_t>(c))))
                return false;
        return true;
    case E_Family::LevelVelocity:
        for (int i = 0; i < 16; ++i)
            if (m_levelVelocity[i] != other.GetLevelVelocity(i)) return false;
        return true;
    case E_Family::MidiChannelNum:
        for (int i = 0; i < 4; ++i)
            if (m_midiChannelNum[i] != other.GetMidiChannelNum(i)) return false;
        return true;
    case E_Family::MidiFixCHPolyphonyNum:
        for (int j = 0; j < 16; ++j)
            if (m_midiFixCHPolyphonyNum[j] != other.GetMidiFixCHPolyphonyNum(j)) return false;
        return true;
    case E_Family::TouchThreshold:
        return CompareTouchThresholds(other);
    case E_Family::TouchIndexPort:
        for (int k = 0; k < kTouchKeysPerSet; ++k) {
            int port = -1, pin = -1;
            other.GetTouchKeyIndexPortPin(k, 0, &port, &pin);
            if (m_touch[0].indexPort[k] != port || m_touch[0].indexPin[k] != pin) return false;
        }
        return true;
    case E_Family::TouchModePort:
        for (int s = 0; s < kTouchKeyModeSets; ++s) {
            int port = -1, pin = -1;
            other.GetTouchKeyModePortPin(s, &port, &pin);
            if (m_touch[s].modePort != port || m_touch[s].modePin != pin) return false;
        }
        return true;
    case E_Family::Wakeup:
        if (GetTouchKeyWakeupPinCount() != other.GetTouchKeyWakeupPinCount()) return false;
        for (int i = 0; i < GetTouchKeyWakeupPinCount(); ++i) {
            int a[2] = {}, b[2] = {};
            GetTouchKeyWakeupPin(i, &a[0], &a[1]);
            other.GetTouchKeyWakeupPin(i, &b[0], &b[1]);
            if (a[0] != b[0] || a[1] != b[1]) return false;
        }
        for (size_t i = 0; i < m_wakeupSleepTimes.size(); ++i)
            if (m_wakeupSleepTimes[i] != other.GetTouchKeyWakeupSleepTime(int(i))) return false;
        return true;
    case E_Family::UartDevices:
        if (GetUartDeviceCount() != other.GetUartDeviceCount()) return false;
        for (int i = 0; i < GetUartDeviceCount(); ++i) {
            for (int type = 1; type <= 4; ++type) {
                int a[2] = {}, b[2] = {};
                const int mine = GetUartDevicePortPin(i, type, &a[0], &a[1]);
                const int theirs = other.GetUartDevicePortPin(i, type, &b[0], &b[1]);
                if (mine != theirs || (mine && (a[0] != b[0] || a[1] != b[1]))) return false;
            }
        }
        return true;
    case E_Family::SPIUsedPort:
        for (int i = 0; i < 4; ++i) {
            int port = 0, pin = 0;
            other.GetSPIUsedPortPin(i, &port, &pin);
            if (m_spiUsedPort[i] != port || m_spiUsedPin[i] != pin) return false;
        }
        return true;
    case E_Family::PTouchThreshold:   // compared with the plain thresholds
    case E_Family::TouchIndexPin:
    case E_Family::TouchUntouched:
    case E_Family::TouchNoiseFilter:
    case E_Family::TouchPercentage:
    case E_Family::TouchModePin:
    case E_Family::I2CDevices:
    case E_Family::SPIUsedPin:
        return true;
    }
    return true;
}

// The thresholds travel through the getters and setters of both objects: first with
// CapsensorMode 0 (the plain thresholds), then with 1, which gives every set of this object the
// other's set-0 P-thresholds scaled by the other's percentage of that set. Both objects end with
// the mode the other had.
void C_SynthLibConfigInfoMgr::CopyTouchThresholds(I_SynthLibConfigInfoMgr& other) {
    const int otherMode = other.GetCapsensorMode();
    for (int mode = 0; mode <= 1; ++mode) {
        other.SetCapsensorMode(mode);
        SetCapsensorMode(mode);
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k) SetTouchKeyThreshold(k, other.GetTouchKeyThreshold(k, s), s);
    }
    other.SetCapsensorMode(otherMode);
    SetCapsensorMode(otherMode);
}

bool C_SynthLibConfigInfoMgr::CompareTouchThresholds(I_SynthLibConfigInfoMgr& other) {
    const bool advanced = m_int[kUseAdvTouchTh] != 0;
    auto sameAdvanced = [&](int s) {
        for (int k = 0; k < kTouchKeysPerSet; ++k)
            if (m_touch[s].noiseFilter[k] != other.GetTouchKeyThresholdNoiseFilter(s, k) ||
                m_touch[s].untouched[k] != other.GetTouchKeyThresholdUntouched(s, k))
                return false;
        return true;
    };
    if (m_int[kCapsensorMode] != 0) {
        for (int s = 0; s < kTouchKeySets; ++s) {
            if (m_touch[s].percentage != other.GetTouchPercentage(s)) return false;
            if (advanced && !sameAdvanced(s)) return false;
        }
        for (int k = 0; k < kTouchKeysPerSet; ++k)
            if (GetTouchKeyThreshold(k, 0) != other.GetTouchKeyThreshold(k, 0)) return false;
        return true;
    }
    for (int s = 0; s < kTouchKeySets; ++s) {
        for (int k = 0; k < kTouchKeysPerSet; ++k)
            if (m_touch[s].threshold[k] != other.GetTouchKeyThreshold(k, s)) return false;
        if (advanced && !sameAdvanced(s)) return false;
    }
    return true;
}

// ---- channels and formats ------------------------------------------------------------------

void C_SynthLibConfigInfoMgr::ClearChannelSpeechFormats(uint16_t channel) {
    if (channel < kSynthLibChannelLists) m_speechFormats[channel].RemoveAll();
}

int C_SynthLibConfigInfoMgr::AddChannelSpeechFormat(uint16_t channel, E_ResType format) {
    return channel < kSynthLibChannelLists ? m_speechFormats[channel].Add(format, nullptr) : 0;
}

I_CUElementList<E_ResType>* C_SynthLibConfigInfoMgr::GetChannelSpeechFormats(uint16_t channel) {
    if (channel < kSynthLibChannelLists) return &m_speechFormats[channel];
    m_noSpeechFormats.RemoveAll();
    return &m_noSpeechFormats;
}

void C_SynthLibConfigInfoMgr::ClearChannelMelodyFormats(uint16_t channel) {
    if (channel < kSynthLibChannelLists) m_melodyFormats[channel].RemoveAll();
}

int C_SynthLibConfigInfoMgr::AddChannelMelodyFormat(uint16_t channel, E_InstrumentType format) {
    return channel < kSynthLibChannelLists ? m_melodyFormats[channel].Add(format, nullptr) : 0;
}

I_CUElementList<E_InstrumentType>* C_SynthLibConfigInfoMgr::GetChannelMelodyFormats(uint16_t channel) {
    if (channel < kSynthLibChannelLists) return &m_melodyFormats[channel];
    m_noMelodyFormats.RemoveAll();
    return &m_noMelodyFormats;
}

// ---- paired and indexed values -------------------------------------------------------------

void C_SynthLibConfigInfoMgr::SetLibUsedRAM(uint16_t beforeUserRAM, uint16_t afterUserRAM) {
    m_int[kLibUsedRAMBeforeUserRAM] = beforeUserRAM;
    m_int[kLibUsedRAMAfterUserRAM] = afterUserRAM;
}

void C_SynthLibConfigInfoMgr::GetLibUsedRAM(uint16_t* beforeUserRAM, uint16_t* afterUserRAM) {
    if (beforeUserRAM) *beforeUserRAM = static_cast<uint16_t>(m_int[kLibUsedRAMBeforeUserRAM]);
    if (afterUserRAM) *afterUserRAM = static_cast<uint16_t>(m_int[kLibUsedRAMAfterUserRAM]);
}

void C_SynthLibConfigInfoMgr::SetLCDSize(int width, int height) {
    m_int[kLCDWIDTH] = width;
    m_int[kLCDHIGH] = height;
}

void C_SynthLibConfigInfoMgr::GetLCDSize(int* width, int* height) {
    if (width) *width = m_int[kLCDWIDTH];
    if (height) *height = m_int[kLCDHIGH];
}

void C_SynthLibConfigInfoMgr::SetLevelVelocity(int index, int value) {
    if (InRange(index, 16)) m_levelVelocity[index] = value;
}
int C_SynthLibConfigInfoMgr::GetLevelVelocity(int index) { return InRange(index, 16) ? m_levelVelocity[index] : 0; }

void C_SynthLibConfigInfoMgr::SetMidiChannelNum(int index, int value) {
    if (InRange(index, 4)) m_midiChannelNum[index] = value;
}
int C_SynthLibConfigInfoMgr::GetMidiChannelNum(int index) { return InRange(index, 4) ? m_midiChannelNum[index] : 0; }

void C_SynthLibConfigInfoMgr::SetMidiFixCHPolyphonyNum(int channel, int value) {
    if (InRange(channel, 16)) m_midiFixCHPolyphonyNum[channel] = value;
}
int C_SynthLibConfigInfoMgr::GetMidiFixCHPolyphonyNum(int channel) {
    return InRange(channel, 16) ? m_midiFixCHPolyphonyNum[channel] : 0;
}

int C_SynthLibConfigInfoMgr::GetSPIUsedPortPin(int index, int* port, int* pin) {
    if (!InRange(index, 4)) return 0;
    if (port) *port = m_spiUsedPort[index];
    if (pin) *pin = m_spiUsedPin[index];
    return 1;
}

int C_SynthLibConfigInfoMgr::SetSPIUsedPortPin(int index, int port, int pin) {
    if (!InRange(index, 4)) return 0;
    m_spiUsedPort[index] = port;
    m_spiUsedPin[index] = pin;
    return 1;
}

// ---- string lists and texts ----------------------------------------------------------------

I_CUStringList* C_SynthLibConfigInfoMgr::GetStringList1() { return &m_stringLists[0]; }
void C_SynthLibConfigInfoMgr::ClearStringList1() { m_stringLists[0].RemoveAll(); }
I_CUStringList* C_SynthLibConfigInfoMgr::GetStringList2() { return &m_stringLists[1]; }
void C_SynthLibConfigInfoMgr::ClearStringList2() { m_stringLists[1].RemoveAll(); }
I_CUStringList* C_SynthLibConfigInfoMgr::GetStringList3() { return &m_stringLists[2]; }
void C_SynthLibConfigInfoMgr::ClearStringList3() { m_stringLists[2].RemoveAll(); }

void C_SynthLibConfigInfoMgr::SetCustomizedBootLoaderFile(const char* path) {
    m_text[kCustomizedBootLoaderFile] = path ? path : "";
}
int C_SynthLibConfigInfoMgr::GetCustomizedBootLoaderFile(char* buffer, int size) {
    return CopyToBuffer(m_text[kCustomizedBootLoaderFile], buffer, size) ? 1 : 0;
}
void C_SynthLibConfigInfoMgr::SetKorvaneBootLoaderName(const char* name) {
    m_text[kKorvaneBootLoaderName] = name ? name : "";
}
int C_SynthLibConfigInfoMgr::GetKorvaneBootLoaderName(char* buffer, int size) {
    return CopyToBuffer(m_text[kKorvaneBootLoaderName], buffer, size) ? 1 : 0;
}

void C_SynthLibConfigInfoMgr::ClearNamedEntries() { m_namedEntries.clear(); }
int C_SynthLibConfigInfoMgr::GetNamedEntryCount() { return static_cast<int>(m_namedEntries.size()); }

void C_SynthLibConfigInfoMgr::AddNamedEntry(const char* name, const char* value1, const char* value2) {
    if (m_namedEntries.size() >= static_cast<size_t>(kSynthLibNamedEntries)) return;
    m_namedEntries.push_back({name ? name : "", value1 ? value1 : "", value2 ? value2 : ""});
}

int C_SynthLibConfigInfoMgr::FindNamedEntry(const char* name, char* value1, char* value2, int size) {
    const std::string wanted = name ? name : "";
    for (const S_NamedEntry& entry : m_namedEntries) {
        if (entry.name != wanted) continue;
        CopyCut(entry.value1, value1, size);
        CopyCut(entry.value2, value2, size);
        return 1;
    }
    return 0;
}

int C_SynthLibConfigInfoMgr::GetNamedEntry(int index, char* name, char* value1, char* value2, int size) {
    if (!InRange(index, GetNamedEntryCount())) return 0;
    const S_NamedEntry& entry = m_namedEntries[static_cast<size_t>(index)];
    CopyCut(entry.name, name, size);
    CopyCut(entry.value1, value1, size);
    CopyCut(entry.value2, value2, size);
    return 1;
}

// ---- touch keys ----------------------------------------------------------------------------

int C_SynthLibConfigInfoMgr::GetUsableTouchKeyCount(int set) {
    if (!InRange(set, kTouchKeySets)) return 0;
    int count = 0;
    while (count < kTouchKeysPerSet && m_touch[set].indexPort[count] >= 0 && m_touch[set].indexPin[count] >= 0)
        ++count;
    return count;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyThreshold(int key, int value, int set) {
    if (!InRange(key, kTouchKeysPerSet) || !InRange(set, kTouchKeySets)) return 0;
    (m_int[kCapsensorMode] ? m_touch[set].pThreshold : m_touch[set].threshold)[key] = value;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyThreshold(int key, int set) {
    if (!InRange(key, kTouchKeysPerSet) || !InRange(set, kTouchKeySets)) return -1;
    if (m_int[kCapsensorMode] == 0) return m_touch[set].threshold[key];
    // The P-thresholds of every set follow the first set's, scaled by the set's percentage.
    return static_cast<int>(
        std::lround(static_cast<double>(m_touch[set].percentage) * m_touch[0].pThreshold[key] / 100.0));
}

int C_SynthLibConfigInfoMgr::SetTouchKeyIndexPortPin(int key, int set, int port, int pin) {
    if (!InRange(key, kTouchKeysPerSet) || !InRange(set, kTouchKeySets)) return 0;
    m_touch[set].indexPort[key] = port;
    m_touch[set].indexPin[key] = pin;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyIndexPortPin(int key, int set, int* port, int* pin) {
    if (!InRange(key, kTouchKeysPerSet) || !InRange(set, kTouchKeySets)) return 0;
    if (port) *port = m_touch[set].indexPort[key];
    if (pin) *pin = m_touch[set].indexPin[key];
    return m_touch[set].indexPort[key] >= 0 && m_touch[set].indexPin[key] >= 0 ? 1 : 0;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyModePortPin(int set, int port, int pin) {
    if (!InRange(set, kTouchKeyModeSets)) return 0;
    m_touch[set].modePort = port;
    m_touch[set].modePin = pin;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyModePortPin(int set, int* port, int* pin) {
    if (!InRange(set, kTouchKeyModeSets)) return 0;
    if (port) *port = m_touch[set].modePort;
    if (pin) *pin = m_touch[set].modePin;
    return 1;
}

int C_SynthLibConfigInfoMgr::SetTouchPercentage(int set, int value) {
    if (!InRange(set, kTouchKeySets)) return 0;
    m_touch[set].percentage = value;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchPercentage(int set) {
    return InRange(set, kTouchKeySets) ? m_touch[set].percentage : 0;
}

void C_SynthLibConfigInfoMgr::ResizeWakeupLists(int count) {
    m_wakeupPins.resize(static_cast<size_t>(count), 0);
    m_wakeupSleepTimes.resize(size_t{1} << count, kDefaultWakeupSleepTime);
}

int C_SynthLibConfigInfoMgr::SetTouchKeyWakeupPinCount(int count) {
    if (count < 0 || count > kMaxWakeupPins) return 0;
    ResizeWakeupLists(count);
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyWakeupPinCount() { return static_cast<int>(m_wakeupPins.size()); }

int C_SynthLibConfigInfoMgr::SetTouchKeyWakeupPin(int index, int port, int pin) {
    if (!InRange(index, GetTouchKeyWakeupPinCount())) return 0;
    m_wakeupPins[static_cast<size_t>(index)] =
        static_cast<int32_t>((static_cast<uint32_t>(port) & 0xFF) << 16 | (static_cast<uint32_t>(pin) & 0xFF));
    return index;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyWakeupPin(int index, int* port, int* pin) {
    if (!InRange(index, GetTouchKeyWakeupPinCount())) return 0;
    const int32_t packed = m_wakeupPins[static_cast<size_t>(index)];
    if (port) *port = (packed >> 16) & 0xFF;
    if (pin) *pin = packed & 0xFF;
    return 1;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyWakeupSleepTime(int index, int value) {
    if (!InRange(index, static_cast<int>(m_wakeupSleepTimes.size()))) return 0;
    m_wakeupSleepTimes[static_cast<size_t>(index)] = value;
    return index;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyWakeupSleepTime(int index) {
    return InRange(index, static_cast<int>(m_wakeupSleepTimes.size())) ? m_wakeupSleepTimes[static_cast<size_t>(index)]
                                                                       : 0;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyThresholdUntouched(int set, int key, int value) {
    if (!InRange(set, kTouchKeySets) || !InRange(key, kTouchKeysPerSet)) return 0;
    m_touch[set].untouched[key] = value;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyThresholdUntouched(int set, int key) {
    return InRange(set, kTouchKeySets) && InRange(key, kTouchKeysPerSet) ? m_touch[set].untouched[key] : 0;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyThresholdNoiseFilter(int set, int key, int value) {
    if (!InRange(set, kTouchKeySets) || !InRange(key, kTouchKeysPerSet)) return 0;
    m_touch[set].noiseFilter[key] = value;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyThresholdNoiseFilter(int set, int key) {
    return InRange(set, kTouchKeySets) && InRange(key, kTouchKeysPerSet) ? m_touch[set].noiseFilter[key] : 0;
}

// ---- device lists --------------------------------------------------------------------------

int C_SynthLibConfigInfoMgr::SetI2CDeviceCount(int count) {
    if (count < 0 || count > kMaxDeviceCount) return 0;
    m_i2cDevices.resize(static_cast<size_t>(count), 0);
    return 1;
}

int C_SynthLibConfigInfoMgr::GetI2CDeviceCount() { return static_cast<int>(m_i2cDevices.size()); }

int C_SynthLibConfigInfoMgr::SetI2CDevice(int index, int sdaPort, int sdaPin, int sclPort, int sclPin) {
    if (!InRange(index, GetI2CDeviceCount())) return 0;
    m_i2cDevices[static_cast<size_t>(index)] = PackPortPin(sdaPort, sdaPin) << 16 | PackPortPin(sclPort, sclPin);
    return 1;
}

int C_SynthLibConfigInfoMgr::GetI2CDevice(int index, int* sdaPort, int* sdaPin, int* sclPort, int* sclPin) {
    if (!InRange(index, GetI2CDeviceCount())) return 0;
    const uint32_t word = m_i2cDevices[static_cast<size_t>(index)];
    if (sdaPort) *sdaPort = static_cast<int>(word >> 24 & 0xFF);
    if (sdaPin) *sdaPin = static_cast<int>(word >> 16 & 0xFF);
    if (sclPort) *sclPort = static_cast<int>(word >> 8 & 0xFF);
    if (sclPin) *sclPin = static_cast<int>(word & 0xFF);
    return 1;
}

void C_SynthLibConfigInfoMgr::SetUartDeviceCount(int count) {
    if (count < 0 || count > kMaxDeviceCount) return;
    m_uartDevices.resize(static_cast<size_t>(count), 0);
}

int C_SynthLibConfigInfoMgr::GetUartDeviceCount() { return static_cast<int>(m_uartDevices.size()); }

int C_SynthLibConfigInfoMgr::SetUartDevicePortPin(int index, int type, int port, int pin) {
    if (!InRange(index, GetUartDeviceCount()) || (type != 1 && type != 2)) return 0;
    uint32_t& word = m_uartDevices[static_cast<size_t>(index)];
    const uint32_t pair = PackPortPin(port, pin);
    word = type == 1 ? (word & 0x0000FFFFu) | pair << 16 : (word & 0xFFFF0000u) | pair;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetUartDevicePortPin(int index, int type, int* port, int* pin) {
    if (!InRange(index, GetUartDeviceCount()) || (type != 1 && type != 2)) return 0;
    const uint32_t word = m_uartDevices[static_cast<size_t>(index)];
    const uint32_t pair = type == 1 ? word >> 16 : word & 0xFFFF;
    if (port) *port = static_cast<int>(pair >> 8 & 0xFF);
    if (pin) *pin = static_cast<int>(pair & 0xFF);
    return 1;
}
