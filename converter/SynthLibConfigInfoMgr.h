// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// C_SynthLibConfigInfoMgr: the project's synthesizer-library configuration, the object behind
// sub-interface 7 of the module-information manager, stored as the INI section
// "SynthLibConfigInfo". Every key of the section is one row of a single key table (in the order
// the save writes them) that load, save, copy and compare walk; the rows name the stored value,
// its load and construction defaults and the getter that reads it from another configuration.
//
//   C_SynthLibConfigInfoMgr config;            // construction defaults
//   C_CUIniFile ini("/proj/game.twp");
//   if (ini.Open()) config.LoadFromIni(&ini);  // load defaults for missing keys
//   int rate = config.GetPWMOutputRates();
//
// Loading a section that lacks a key does not give the construction default: LevelVelocity,
// MixPlaySpeechMidi and the touch thresholds load as 0, 0 and -1, the SPI select pins as "", and
// the untouched and noise-filter thresholds as 10.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/CUElementList.h"
#include "common/CUStringList.h"
#include "interfaces/SynthLibConfig.h"

// Every scalar setting lives in one slot of m_int, m_double or m_text, chosen by the enums below.
// Each one-line accessor is therefore a single array read or write, and the key table can reach
// any value by its index alone. Settings that take an index, a pair or a list are kept in the
// fixed arrays, vectors and lists at the end of the class, and are reached through the out-of-line
// methods.
class C_SynthLibConfigInfoMgr : public I_SynthLibConfigInfoMgr {
public:
    // The INI section of the configuration.
    static constexpr const char* kSectionName = "SynthLibConfigInfo";

    C_SynthLibConfigInfoMgr();
    ~C_SynthLibConfigInfoMgr() override;
    // Copying is deleted, so values move from one configuration to another only through CopyFrom.
    // That path reads the source through its interface getters.
    C_SynthLibConfigInfoMgr(const C_SynthLibConfigInfoMgr&) = delete;
    C_SynthLibConfigInfoMgr& operator=(const C_SynthLibConfigInfoMgr&) = delete;

    int SaveToIni(I_CUIniFile* ini) override;
    // Reads the section with the load defaults. Integers are read as written (decimal or 0x) and
    // checked against the field they are kept in: 1; 0 when a value was refused (LoadRefusal
    // says which: its setting takes its load default).
    int LoadFromIni(I_CUIniFile* ini) override;
    // The values the last LoadFromIni refused, each with its key and the text as written, joined
    // by "; "; "" when it took every one.
    const std::string& LoadRefusal() const { return m_loadRefusal; }
    // The setter takes uint16_t and widens it into an int32_t slot, and the getter narrows it
    // back. Any value set through this pair reads back unchanged, for example 40000 in gives 40000
    // out.
    void SetChannelNum(uint16_t value) override { m_int[kChannelNum] = value; }
    uint16_t GetChannelNum() override { return static_cast<uint16_t>(m_int[kChannelNum]); }
    // These per-channel lists are stored in m_speechFormats, which has kSynthLibChannelLists
    // entries indexed by channel.
    void ClearChannelSpeechFormats(uint16_t channel) override;
    int AddChannelSpeechFormat(uint16_t channel, E_ResType format) override;
    // The returned pointer refers to a list owned by this object. The caller must not free it, and
    // it lives as long as the object does. For a channel past the data model, the list handed back
    // is emptied on every call, so anything added through it is lost on the next call.
    I_CUElementList<E_ResType>* GetChannelSpeechFormats(uint16_t channel) override;
    void SetNeedAdjustSpeechVolume(int value) override { m_int[kNeedAdjustSpeechVolume] = value; }
    int GetNeedAdjustSpeechVolume() override { return m_int[kNeedAdjustSpeechVolume]; }
    void SetNeedReduceSpeechVolume(int value) override { m_int[kNeedReduceSpeechVolume] = value; }
    int GetNeedReduceSpeechVolume() override { return m_int[kNeedReduceSpeechVolume]; }
    void SetPolyphonyNum(uint16_t value) override { m_int[kPolyphonyNum] = value; }
    uint16_t GetPolyphonyNum() override { return static_cast<uint16_t>(m_int[kPolyphonyNum]); }
    // This is the melody counterpart of the speech-format lists above, stored in m_melodyFormats
    // with the same channel range and the same fallback list.
    void ClearChannelMelodyFormats(uint16_t channel) override;
    int AddChannelMelodyFormat(uint16_t channel, E_InstrumentType format) override;
    I_CUElementList<E_InstrumentType>* GetChannelMelodyFormats(uint16_t channel) override;
    void SetNeedAdjustMelodyVolume(int value) override { m_int[kNeedAdjustMelodyVolume] = value; }
    int GetNeedAdjustMelodyVolume() override { return m_int[kNeedAdjustMelodyVolume]; }
    void SetOptionFunctionFlag(int value) override { m_int[kOptionFunctionFlag] = value; }
    int GetOptionFunctionFlag() override { return m_int[kOptionFunctionFlag]; }
    void SetEnableSIM(int value) override { m_int[kEnableSIM] = value; }
    int GetEnableSIM() override { return m_int[kEnableSIM]; }
    void SetSIMType(int value) override { m_int[kSIMType] = value; }
    int GetSIMType() override { return m_int[kSIMType]; }
    // Stored like the channel count: a uint16_t widened to int32_t and narrowed back on read.
    void SetExtMemoryChipSelectPinNum(uint16_t value) override { m_int[kExtMemoryChipSelectPinNum] = value; }
    uint16_t GetExtMemoryChipSelectPinNum() override {
        return static_cast<uint16_t>(m_int[kExtMemoryChipSelectPinNum]);
    }
    // Both halves go through out-of-line code. No inline accessor touches the
    // kLibUsedRAMBeforeUserRAM or kLibUsedRAMAfterUserRAM slots.
    void SetLibUsedRAM(uint16_t beforeUserRAM, uint16_t afterUserRAM) override;
    void GetLibUsedRAM(uint16_t* beforeUserRAM, uint16_t* afterUserRAM) override;
    void SetStackUsedRAM(uint16_t value) override { m_int[kStackUsedRAM] = value; }
    uint16_t GetStackUsedRAM() override { return static_cast<uint16_t>(m_int[kStackUsedRAM]); }
    void SetCapability(int value) override { m_int[kCapability] = value; }
    int GetCapability() override { return m_int[kCapability]; }
    void SetToneMelodyNums(int value) override { m_int[kToneMelodyNums] = value; }
    int GetToneMelodyNums() override { return m_int[kToneMelodyNums]; }
    void SetWinMelodyNums(int value) override { m_int[kWinMelodyNums] = value; }
    int GetWinMelodyNums() override { return m_int[kWinMelodyNums]; }
    void SetVoiceMelodyNums(int value) override { m_int[kVoiceMelodyNums] = value; }
    int GetVoiceMelodyNums() override { return m_int[kVoiceMelodyNums]; }
    void SetMultiMidiNums(int value) override { m_int[kMultiMidiNums] = value; }
    int GetMultiMidiNums() override { return m_int[kMultiMidiNums]; }
    void SetMidiFormat(int value) override { m_int[kMidiFormat] = value; }
    int GetMidiFormat() override { return m_int[kMidiFormat]; }
    void SetEnvelopeReleaseType(int value) override { m_int[kEnvelopeReleaseType] = value; }
    int GetEnvelopeReleaseType() override { return m_int[kEnvelopeReleaseType]; }
    void SetDefaultWaveTable(int value) override { m_int[kDefaultWaveTable] = value; }
    int GetDefaultWaveTable() override { return m_int[kDefaultWaveTable]; }
    // m_levelVelocity holds 16 entries, so an index into it runs from 0 to 15.
    void SetLevelVelocity(int index, int value) override;
    int GetLevelVelocity(int index) override;
    // m_midiChannelNum holds 4 entries, so an index into it runs from 0 to 3.
    void SetMidiChannelNum(int index, int value) override;
    int GetMidiChannelNum(int index) override;
    void SetSpeakerTypeValue(int value) override { m_int[kSpeakerTypeValue] = value; }
    int GetSpeakerTypeValue() override { return m_int[kSpeakerTypeValue]; }
    void SetSpeakerSwitch(int value) override { m_int[kSpeakerSwitch] = value; }
    int GetSpeakerSwitch() override { return m_int[kSpeakerSwitch]; }
    void SetSpeechPanEnable(int value) override { m_int[kSpeechPanEnable] = value; }
    int GetSpeechPanEnable() override { return m_int[kSpeechPanEnable]; }
    // Unlike the other int setters, this one narrows the value to uint16_t before storing it. A
    // value of 70000 reads back as 4464 (70000 - 65536), and -1 reads back as 65535.
    void SetEVONums(int value) override { m_int[kEVONums] = static_cast<uint16_t>(value); }
    int GetEVONums() override { return m_int[kEVONums]; }
    void SetEnablePLAYE(int value) override { m_int[kEnablePLAYE] = value; }
    int GetEnablePLAYE() override { return m_int[kEnablePLAYE]; }
    void SetMemoryValue1(int value) override { m_int[kMemoryValue1] = value; }
    int GetMemoryValue1() override { return m_int[kMemoryValue1]; }
    void SetEnableLCD(int value) override { m_int[kEnableLCD] = value; }
    int GetEnableLCD() override { return m_int[kEnableLCD]; }
    void SetEnableLCDGray(int value) override { m_int[kEnableLCDGray] = value; }
    int GetEnableLCDGray() override { return m_int[kEnableLCDGray]; }
    // The doubled "Set" is part of the accessor's name and matches the kSetSilenceCondition slot.
    void SetSetSilenceCondition(int value) override { m_int[kSetSilenceCondition] = value; }
    int GetSetSilenceCondition() override { return m_int[kSetSilenceCondition]; }
    void SetSilencePCMRange(int value) override { m_int[kSilencePCMRange] = value; }
    int GetSilencePCMRange() override { return m_int[kSilencePCMRange]; }
    void SetSilenceLimitLength(int value) override { m_int[kSilenceLimitLength] = value; }
    int GetSilenceLimitLength() override { return m_int[kSilenceLimitLength]; }
    void SetMultiChannelControl(int value) override { m_int[kMultiChannelControl] = value; }
    int GetMultiChannelControl() override { return m_int[kMultiChannelControl]; }
    void SetCH10UsedChannel(int value) override { m_int[kCH10UsedChannel] = value; }
    int GetCH10UsedChannel() override { return m_int[kCH10UsedChannel]; }
    void SetLouderSpeechEnable(int value) override { m_int[kLouderSpeechEnable] = value; }
    int GetLouderSpeechEnable() override { return m_int[kLouderSpeechEnable]; }
    void SetMemoryValue2(int value) override { m_int[kMemoryValue2] = value; }
    int GetMemoryValue2() override { return m_int[kMemoryValue2]; }
    void SetMemoryValue3(int value) override { m_int[kMemoryValue3] = value; }
    int GetMemoryValue3() override { return m_int[kMemoryValue3]; }
    I_CUStringList* GetStringList1() override;
    void ClearStringList1() override;
    I_CUStringList* GetStringList2() override;
    void ClearStringList2() override;
    I_CUStringList* GetStringList3() override;
    void ClearStringList3() override;
    void SetLCDLIBTYPE(int value) override { m_int[kLCDLIBTYPE] = value; }
    int GetLCDLIBTYPE() override { return m_int[kLCDLIBTYPE]; }
    void SetLCDCOMSEG(int value) override { m_int[kLCDCOMSEG] = value; }
    int GetLCDCOMSEG() override { return m_int[kLCDCOMSEG]; }
    void SetLCDFUNCTIONS(int value) override { m_int[kLCDFUNCTIONS] = value; }
    int GetLCDFUNCTIONS() override { return m_int[kLCDFUNCTIONS]; }
    // The width and height pair is handled out of line. No inline accessor touches the kLCDWIDTH
    // or kLCDHIGH slots.
    void SetLCDSize(int width, int height) override;
    void GetLCDSize(int* width, int* height) override;
    void SetUseSpecialLCDLib(int value) override { m_int[kUseSpecialLCDLib] = value; }
    int GetUseSpecialLCDLib() override { return m_int[kUseSpecialLCDLib]; }
    int GetUseLCDKeyScan() override { return m_int[kUseLCDKeyScan]; }
    void SetUseLCDKeyScan(int value) override { m_int[kUseLCDKeyScan] = value; }
    void SetLCDKeyScanType(int value) override { m_int[kLCDKeyScanType] = value; }
    int GetLCDKeyScanType() override { return m_int[kLCDKeyScanType]; }
    int GetDynamicChannel() override { return m_int[kDynamicChannel]; }
    void SetDynamicChannel(int value) override { m_int[kDynamicChannel] = value; }
    void SetFWLibUsedPage0RamSize(int value) override { m_int[kFWLibUsedPage0RamSize] = value; }
    int GetFWLibUsedPage0RamSize() override { return m_int[kFWLibUsedPage0RamSize]; }
    void SetFWLibUsedNonPage0RamSize(int value) override { m_int[kFWLibUsedNonPage0RamSize] = value; }
    int GetFWLibUsedNonPage0RamSize() override { return m_int[kFWLibUsedNonPage0RamSize]; }
    void SetMemoryValue4(int value) override { m_int[kMemoryValue4] = value; }
    int GetMemoryValue4() override { return m_int[kMemoryValue4]; }
    void SetMemoryValue5(int value) override { m_int[kMemoryValue5] = value; }
    int GetMemoryValue5() override { return m_int[kMemoryValue5]; }
    int GetFWLibUsePage0Ram() override { return m_int[kFWLibUsePage0Ram]; }
    void SetFWLibUsePage0Ram(int value) override { m_int[kFWLibUsePage0Ram] = value; }
    void SetEnable64MBitSPI(int value) override { m_int[kEnable64MBitSPI] = value; }
    int GetEnable64MBitSPI() override { return m_int[kEnable64MBitSPI]; }
    void SetMidiFixCHEnable(int value) override { m_int[kMidiFixCHEnable] = value; }
    int GetMidiFixCHEnable() override { return m_int[kMidiFixCHEnable]; }
    // m_midiFixCHPolyphonyNum holds 16 entries, so a channel index into it runs from 0 to 15.
    void SetMidiFixCHPolyphonyNum(int channel, int value) override;
    int GetMidiFixCHPolyphonyNum(int channel) override;
    void SetEnvSharpDecayAmount(int value) override { m_int[kEnvSharpDecayAmount] = value; }
    int GetEnvSharpDecayAmount() override { return m_int[kEnvSharpDecayAmount]; }
    void SetEnableStdSPI(int value) override { m_int[kEnableStdSPI] = value; }
    int GetEnableStdSPI() override { return m_int[kEnableStdSPI]; }
    void SetCH10FixedToMidi1(int value) override { m_int[kCH10FixedToMidi1] = value; }
    int GetCH10FixedToMidi1() override { return m_int[kCH10FixedToMidi1]; }
    // A null argument is stored as an empty string. The getter returns the stored std::string's
    // c_str(), so that pointer is valid only until this setting is set again or the object is
    // destroyed.
    void SetSPIROMSelectPin(const char* text) override { m_text[kSPIROMSelectPin] = text ? text : ""; }
    const char* GetSPIROMSelectPin() override { return m_text[kSPIROMSelectPin].c_str(); }
    void SetSPIFlashSelectPin(const char* text) override { m_text[kSPIFlashSelectPin] = text ? text : ""; }
    const char* GetSPIFlashSelectPin() override { return m_text[kSPIFlashSelectPin].c_str(); }
    void SetSwitchBankFlag(int value) override { m_int[kSwitchBankFlag] = value; }
    int GetSwitchBankFlag() override { return m_int[kSwitchBankFlag]; }
    // Same null handling and pointer lifetime as the SPI select-pin strings above.
    void SetSIMChip(const char* text) override { m_text[kSIMChip] = text ? text : ""; }
    const char* GetSIMChip() override { return m_text[kSIMChip].c_str(); }
    void SetSIMClock(int value) override { m_int[kSIMClock] = value; }
    int GetSIMClock() override { return m_int[kSIMClock]; }
    void SetMixPlaySpeechMidi(int value) override { m_int[kMixPlaySpeechMidi] = value; }
    int GetMixPlaySpeechMidi() override { return m_int[kMixPlaySpeechMidi]; }
    void SetSupportSkipSegment(int value) override { m_int[kSupportSkipSegment] = value; }
    int GetSupportSkipSegment() override { return m_int[kSupportSkipSegment]; }
    void SetSupportGPIO_SPI(int value) override { m_int[kSupportGPIO_SPI] = value; }
    int GetSupportGPIO_SPI() override { return m_int[kSupportGPIO_SPI]; }
    // The count is asked per touch-key set. The set index selects one of the kTouchKeySets entries
    // of m_touch.
    int GetUsableTouchKeyCount(int set) override;
    // The argument order here is key, value, set. SetTouchKeyThresholdUntouched and
    // SetTouchKeyThresholdNoiseFilter take set first, so mixing up the orders sends values to the
    // wrong key.
    int SetTouchKeyThreshold(int key, int value, int set) override;
    int GetTouchKeyThreshold(int key, int set) override;
    // Each key in a set has its own port and pin, held in the set's indexPort and indexPin arrays.
    int SetTouchKeyIndexPortPin(int key, int set, int port, int pin) override;
    int GetTouchKeyIndexPortPin(int key, int set, int* port, int* pin) override;
    // The mode port and pin are kept once per set, not per key, in modePort and modePin.
    int SetTouchKeyModePortPin(int set, int port, int pin) override;
    int GetTouchKeyModePortPin(int set, int* port, int* pin) override;
    // These scalar touch-key setters store any value and return 1 unconditionally. A caller that
    // checks their result never sees a refusal from them.
    int SetTouchKeyCurrentSource(int value) override { m_int[kTouchKeyCurrentSource] = value; return 1; }
    int GetTouchKeyCurrentSource() override { return m_int[kTouchKeyCurrentSource]; }
    int SetTouchKeyWakeupKeyEnable(int value) override { m_int[kTouchKeyWakeupKeyEnable] = value; return 1; }
    int GetTouchKeyWakeupKeyEnable() override { return m_int[kTouchKeyWakeupKeyEnable]; }
    int SetTouchKeyWakeupKeyNumber(int value) override { m_int[kTouchKeyWakeupKeyNumber] = value; return 1; }
    int GetTouchKeyWakeupKeyNumber() override { return m_int[kTouchKeyWakeupKeyNumber]; }
    int SetTouchKeySleepTime(int value) override { m_int[kTouchKeySleepTime] = value; return 1; }
    int GetTouchKeySleepTime() override { return m_int[kTouchKeySleepTime]; }
    int SetNotAdjustBaseLineWhenPlaying(int value) override { m_int[kNotAdjustBaseLineWhenPlaying] = value; return 1; }
    int GetNotAdjustBaseLineWhenPlaying() override { return m_int[kNotAdjustBaseLineWhenPlaying]; }
    int SetTouchKeyScanNumber(int value) override { m_int[kTouchKeyScanNumber] = value; return 1; }
    int GetTouchKeyScanNumber() override { return m_int[kTouchKeyScanNumber]; }
    void SetCapsensorMode(int value) override { m_int[kCapsensorMode] = value; }
    int GetCapsensorMode() override { return m_int[kCapsensorMode]; }
    // The percentage is a single value per set, kept in S_TouchSet::percentage.
    int SetTouchPercentage(int set, int value) override;
    int GetTouchPercentage(int set) override;
    void SetForceDisableRTP(int value) override { m_int[kForceDisableRTP] = value; }
    int GetForceDisableRTP() override { return m_int[kForceDisableRTP]; }
    void SetTouchDebounce(int value) override { m_int[kTouchDebounce] = value; }
    int GetTouchDebounce() override { return m_int[kTouchDebounce]; }
    void SetTouchChargeMode(int value) override { m_int[kTouchChargeMode] = value; }
    int GetTouchChargeMode() override { return m_int[kTouchChargeMode]; }
    // The count sizes both wakeup vectors. With a count of 3, the sleep-time list holds 2^3 = 8
    // entries.
    int SetTouchKeyWakeupPinCount(int count) override;
    int GetTouchKeyWakeupPinCount() override;
    // The port and pin are packed into one int32_t as described at m_wakeupPins. Only their low 8
    // bits survive.
    int SetTouchKeyWakeupPin(int index, int port, int pin) override;
    int GetTouchKeyWakeupPin(int index, int* port, int* pin) override;
    // The index here runs over the sleep-time list, which has 2^count entries, not over the pins.
    int SetTouchKeyWakeupSleepTime(int index, int value) override;
    int GetTouchKeyWakeupSleepTime(int index) override;
    int SetUseAdvTouchTh(int value) override { m_int[kUseAdvTouchTh] = value; return 1; }
    int GetUseAdvTouchTh() override { return m_int[kUseAdvTouchTh]; }
    // The untouched and noise-filter thresholds are per key within a set. The load default for
    // both is 10.
    int SetTouchKeyThresholdUntouched(int set, int key, int value) override;
    int GetTouchKeyThresholdUntouched(int set, int key) override;
    int SetTouchKeyThresholdNoiseFilter(int set, int key, int value) override;
    int GetTouchKeyThresholdNoiseFilter(int set, int key) override;
    void SetUserDefinedStackSize(int value) override { m_int[kUserDefinedStackSize] = value; }
    int GetUserDefinedStackSize() override { return m_int[kUserDefinedStackSize]; }
    void SetUserDefinedStackEnable(int value) override { m_int[kUserDefinedStackEnable] = value; }
    int GetUserDefinedStackEnable() override { return m_int[kUserDefinedStackEnable]; }
    void SetEnableSpeechDBAdjustment(int value) override { m_int[kEnableSpeechDBAdjustment] = value; }
    int GetEnableSpeechDBAdjustment() override { return m_int[kEnableSpeechDBAdjustment]; }
    // This is one of the two settings kept as double. It lives in m_double, not m_int.
    void SetSpeechDBAdjustmentValue(double value) override { m_double[kSpeechDBAdjustmentValue] = value; }
    double GetSpeechDBAdjustmentValue() override { return m_double[kSpeechDBAdjustmentValue]; }
    int GetPauseResumeEnable() override { return m_int[kPauseResumeEnable]; }
    void SetPauseResumeEnable(int value) override { m_int[kPauseResumeEnable] = value; }
    void SetEnableGlobalSR(int value) override { m_int[kEnableGlobalSR] = value; }
    int GetEnableGlobalSR() override { return m_int[kEnableGlobalSR]; }
    int GetEVOSR() override { return m_int[kEVOSR]; }
    // Narrowed to uint16_t exactly as in SetEVONums, so out-of-range values wrap the same way.
    void SetEVOSR(int value) override { m_int[kEVOSR] = static_cast<uint16_t>(value); }
    int GetIsSupportSPICommand() override { return m_int[kIsSupportSPICommand]; }
    void SetIsSupportSPICommand(int value) override { m_int[kIsSupportSPICommand] = value; }
    int GetSPIMode() override { return m_int[kSPIMode]; }
    void SetSPIMode(int value) override { m_int[kSPIMode] = value; }
    int GetIsSupportI2CCommand() override { return m_int[kIsSupportI2CCommand]; }
    void SetIsSupportI2CCommand(int value) override { m_int[kIsSupportI2CCommand] = value; }
    // Each I2C device occupies one uint32_t of m_i2cDevices. Each of the four port and pin numbers
    // has one byte, so only values from 0 to 255 fit.
    int SetI2CDeviceCount(int count) override;
    int GetI2CDeviceCount() override;
    int SetI2CDevice(int index, int sdaPort, int sdaPin, int sclPort, int sclPin) override;
    int GetI2CDevice(int index, int* sdaPort, int* sdaPin, int* sclPort, int* sclPin) override;
    void SetLDOEnable(int value) override { m_int[kLDOEnable] = value; }
    int GetLDOEnable() override { return m_int[kLDOEnable]; }
    // m_spiUsedPort and m_spiUsedPin hold 4 entries each, so the index runs from 0 to 3.
    int GetSPIUsedPortPin(int index, int* port, int* pin) override;
    int SetSPIUsedPortPin(int index, int port, int pin) override;
    void SetSPIClock(int value) override { m_int[kSPIClock] = value; }
    int GetSPIClock() override { return m_int[kSPIClock]; }
    // Kept as a double in m_double, like the speech dB adjustment value.
    void SetBR_Quori(double value) override { m_double[kBR_Quori] = value; }
    double GetBR_Quori() override { return m_double[kBR_Quori]; }
    void SetHWEngineUsedSharedRAMSize(int value) override { m_int[kHWEngineUsedSharedRAMSize] = value; }
    int GetHWEngineUsedSharedRAMSize() override { return m_int[kHWEngineUsedSharedRAMSize]; }
    void SetHWEngineUsedRAMSize(int value) override { m_int[kHWEngineUsedRAMSize] = value; }
    int GetHWEngineUsedRAMSize() override { return m_int[kHWEngineUsedRAMSize]; }
    void SetTimbreTableLocation(int value) override { m_int[kTimbreTableLocation] = value; }
    int GetTimbreTableLocation() override { return m_int[kTimbreTableLocation]; }
    // The source is read only through I_SynthLibConfigInfoMgr getters, so it may be any
    // implementation of the interface. The first parameter is named unused.
    int CopyFrom(int unused, I_SynthLibConfigInfoMgr* other) override;
    // Both extra parameters are named unused. The comparison is made against the other object
    // through its interface getters.
    int IsEqual(int unused1, I_SynthLibConfigInfoMgr* other, int unused2) override;
    void SetEnableBootLoader(int value) override { m_int[kEnableBootLoader] = value; }
    int GetEnableBootLoader() override { return m_int[kEnableBootLoader]; }
    void SetAPPCodeOffsetFromROMCode(int value) override { m_int[kAPPCodeOffsetFromROMCode] = value; }
    int GetAPPCodeOffsetFromROMCode() override { return m_int[kAPPCodeOffsetFromROMCode]; }
    void SetEnableCustomizedBootLoader(int value) override { m_int[kEnableCustomizedBootLoader] = value; }
    int GetEnableCustomizedBootLoader() override { return m_int[kEnableCustomizedBootLoader]; }
    void SetCustomizedBootLoaderFile(const char* path) override;
    // The stored path is copied into a caller-owned buffer whose capacity is size.
    int GetCustomizedBootLoaderFile(char* buffer, int size) override;
    void SetKorvaneBootLoaderName(const char* name) override;
    // Filled into a caller buffer the same way as GetCustomizedBootLoaderFile.
    int GetKorvaneBootLoaderName(char* buffer, int size) override;
    void ClearNamedEntries() override;
    int GetNamedEntryCount() override;
    // Each entry is a name with two values, appended to m_namedEntries.
    void AddNamedEntry(const char* name, const char* value1, const char* value2) override;
    // The lookup is by name. Both value1 and value2 are caller buffers given the same capacity,
    // size.
    int FindNamedEntry(const char* name, char* value1, char* value2, int size) override;
    // The lookup is by position in m_namedEntries. All three output buffers share the single size.
    int GetNamedEntry(int index, char* name, char* value1, char* value2, int size) override;
    void SetEnableISP(int value) override { m_int[kEnableISP] = value; }
    int GetEnableISP() override { return m_int[kEnableISP]; }
    int GetUserProgSizeReserved() override { return m_int[kUserProgSizeReserved]; }
    // Like the scalar touch setters, these reserved-size setters store any value and always return
    // 1.
    int SetUserProgSizeReserved(int value) override { m_int[kUserProgSizeReserved] = value; return 1; }
    int GetUserDataSizeReserved() override { return m_int[kUserDataSizeReserved]; }
    int SetUserDataSizeReserved(int value) override { m_int[kUserDataSizeReserved] = value; return 1; }
    int SetPitchOffsetEnabled(int value) override { m_int[kPitchOffsetEnabled] = value; return 1; }
    int GetPitchOffsetEnabled() override { return m_int[kPitchOffsetEnabled]; }
    int GetPlayByIndexEnable() override { return m_int[kPlayByIndexEnable]; }
    void SetPlayByIndexEnable(int value) override { m_int[kPlayByIndexEnable] = value; }
    // This count setter returns nothing, whereas SetI2CDeviceCount returns an int.
    void SetUartDeviceCount(int count) override;
    int GetUartDeviceCount() override;
    // The type chooses which half of a device's uint32_t entry holds this port and pin: type 1
    // uses the high half, type 2 the low half.
    int SetUartDevicePortPin(int index, int type, int port, int pin) override;
    int GetUartDevicePortPin(int index, int type, int* port, int* pin) override;
    void SetUartBPS(int value) override { m_int[kUartBPS] = value; }
    int GetUartBPS() override { return m_int[kUartBPS]; }
    void SetUART_ParityType(int value) override { m_int[kUART_ParityType] = value; }
    int GetUART_ParityType() override { return m_int[kUART_ParityType]; }
    void SetUART_Delay(int value) override { m_int[kUART_Delay] = value; }
    int GetUART_Delay() override { return m_int[kUART_Delay]; }
    void SetHWEngineUsedSharedRAMSize_Real(int value) override { m_int[kHWEngineUsedSharedRAMSize_Real] = value; }
    int GetHWEngineUsedSharedRAMSize_Real() override { return m_int[kHWEngineUsedSharedRAMSize_Real]; }
    // These setters also store the value unchecked and always return 1.
    int SetProtectionPageMode(int value) override { m_int[kProtectionPageMode] = value; return 1; }
    int GetProtectionPageMode() override { return m_int[kProtectionPageMode]; }
    int SetProtectionPageReservedSize(int value) override { m_int[kProtectionPageReservedSize] = value; return 1; }
    int GetProtectionPageReservedSize() override { return m_int[kProtectionPageReservedSize]; }
    int SetPWMOutputRates(int value) override { m_int[kPWMOutputRates] = value; return 1; }
    int GetPWMOutputRates() override { return m_int[kPWMOutputRates]; }
    int SetMinimumPlayingRate(int value) override { m_int[kMinimumPlayingRate] = value; return 1; }
    int GetMinimumPlayingRate() override { return m_int[kMinimumPlayingRate]; }

    // Indices of the stored values (the key table refers to them).
    enum E_IntValue : int {
        // kIntValueCount sizes m_int, so a new value must go before it. A value also needs a
        // key-table row to be loaded, saved, copied and compared. The save order comes from the
        // table, not from this enum.
        kChannelNum, kNeedAdjustSpeechVolume, kNeedReduceSpeechVolume, kPolyphonyNum, kNeedAdjustMelodyVolume,
        kOptionFunctionFlag, kEnableSIM, kSIMType, kExtMemoryChipSelectPinNum, kStackUsedRAM, kCapability,
        kToneMelodyNums, kWinMelodyNums, kVoiceMelodyNums, kMultiMidiNums, kMidiFormat, kEnvelopeReleaseType,
        kDefaultWaveTable, kSpeakerTypeValue, kSpeakerSwitch, kSpeechPanEnable, kEVONums, kEnablePLAYE,
        kMemoryValue1, kEnableLCD, kEnableLCDGray, kSetSilenceCondition, kSilencePCMRange, kSilenceLimitLength,
        kMultiChannelControl, kCH10UsedChannel, kLouderSpeechEnable, kMemoryValue2, kMemoryValue3, kLCDLIBTYPE,
        kLCDCOMSEG, kLCDFUNCTIONS, kUseSpecialLCDLib, kUseLCDKeyScan, kLCDKeyScanType, kDynamicChannel,
        kFWLibUsedPage0RamSize, kFWLibUsedNonPage0RamSize, kMemoryValue4, kMemoryValue5, kFWLibUsePage0Ram,
        kEnable64MBitSPI, kMidiFixCHEnable, kEnvSharpDecayAmount, kEnableStdSPI, kCH10FixedToMidi1,
        kSwitchBankFlag, kSIMClock, kMixPlaySpeechMidi, kSupportSkipSegment, kSupportGPIO_SPI,
        kTouchKeyCurrentSource, kTouchKeyWakeupKeyEnable, kTouchKeyWakeupKeyNumber, kTouchKeySleepTime,
        kNotAdjustBaseLineWhenPlaying, kTouchKeyScanNumber, kCapsensorMode, kForceDisableRTP, kTouchDebounce,
        kTouchChargeMode, kUseAdvTouchTh, kUserDefinedStackSize, kUserDefinedStackEnable,
        kEnableSpeechDBAdjustment, kPauseResumeEnable, kEnableGlobalSR, kEVOSR, kIsSupportSPICommand, kSPIMode,
        kIsSupportI2CCommand, kLDOEnable, kSPIClock, kHWEngineUsedSharedRAMSize, kHWEngineUsedRAMSize,
        kTimbreTableLocation, kEnableBootLoader, kAPPCodeOffsetFromROMCode, kEnableCustomizedBootLoader,
        kEnableISP, kUserProgSizeReserved, kUserDataSizeReserved, kPitchOffsetEnabled, kPlayByIndexEnable,
        kUartBPS, kUART_ParityType, kUART_Delay, kHWEngineUsedSharedRAMSize_Real, kProtectionPageMode,
        // The last four slots, from kLibUsedRAMBeforeUserRAM to kLCDHIGH, have no one-line
        // accessor. They are read and written only by out-of-line code.
        kProtectionPageReservedSize, kPWMOutputRates, kMinimumPlayingRate, kLibUsedRAMBeforeUserRAM,
        kLibUsedRAMAfterUserRAM, kLCDWIDTH, kLCDHIGH,
        kIntValueCount
    };
    enum E_DoubleValue : int {
        // kDoubleValueCount sizes m_double, and new double settings go before it.
        kSpeechDBAdjustmentValue, kBR_Quori,
        kDoubleValueCount
    };
    enum E_TextValue : int {
        // kTextValueCount sizes m_text. The first three slots have inline setters that map null to
        // an empty string, while the boot-loader file and name slots are set out of line.
        kSPIROMSelectPin, kSPIFlashSelectPin, kSIMChip, kCustomizedBootLoaderFile, kKorvaneBootLoaderName,
        kTextValueCount
    };

    // One row of the key table, and the row kinds that build it (each row holds its own load,
    // save, copy and compare); both are defined with the table in the source file.
    struct S_KeyRow;
    struct S_Rows;

private:
    // These private helpers handle the per-set touch arrays and the sizing of the two wakeup
    // vectors, which the inline accessors never touch.
    void CopyTouchThresholds(I_SynthLibConfigInfoMgr& other);
    bool CompareTouchThresholds(I_SynthLibConfigInfoMgr& other);
    void ResizeWakeupLists(int count);

    // Every int setting lives here, including those exposed as uint16_t. They are indexed by
    // E_IntValue.
    int32_t m_int[kIntValueCount];
    double m_double[kDoubleValueCount];
    // These strings back the text settings. Getters hand out c_str() pointers into them.
    std::string m_text[kTextValueCount];
    std::string m_loadRefusal;

    // There is one list per channel up to kSynthLibChannelLists. The two arrays are indexed alike,
    // speech formats in one and melody formats in the other.
    C_CUElementList<E_ResType> m_speechFormats[kSynthLibChannelLists];
    C_CUElementList<E_InstrumentType> m_melodyFormats[kSynthLibChannelLists];
    // Answered for a channel beyond the data model; emptied whenever it is handed out.
    C_CUElementList<E_ResType> m_noSpeechFormats;
    // The melody counterpart of m_noSpeechFormats, handed out for a channel beyond the data model.
    C_CUElementList<E_InstrumentType> m_noMelodyFormats;

    // The fixed sizes here set the valid index ranges of the indexed accessors: 16 level
    // velocities, 4 MIDI channel numbers, 16 fixed-channel polyphony counts, and 4 SPI port/pin
    // pairs.
    int32_t m_levelVelocity[16];
    int32_t m_midiChannelNum[4];
    int32_t m_midiFixCHPolyphonyNum[16];
    int32_t m_spiUsedPort[4];
    int32_t m_spiUsedPin[4];

    // There is one S_TouchSet per touch-key set. The six arrays give each of the kTouchKeysPerSet
    // keys its own thresholds and index port and pin. The last three fields hold one value for the
    // whole set.
    struct S_TouchSet {
        int32_t threshold[kTouchKeysPerSet];
        int32_t pThreshold[kTouchKeysPerSet];
        int32_t indexPort[kTouchKeysPerSet];
        int32_t indexPin[kTouchKeysPerSet];
        int32_t untouched[kTouchKeysPerSet];
        int32_t noiseFilter[kTouchKeysPerSet];
        int32_t percentage;
        int32_t modePort;
        int32_t modePin;
    };
    // Indexed by the set argument of the touch-key accessors, from 0 to kTouchKeySets - 1.
    S_TouchSet m_touch[kTouchKeySets];
    // For example, port 2 and pin 5 pack to (2 << 16) | 5 = 131077. A port of 0x1FF loses its top
    // bit and is stored as 0xFF.
    std::vector<int32_t> m_wakeupPins;         // (port & 0xFF) << 16 | (pin & 0xFF)
    // This list grows as a power of two in the pin count: 0 pins give 1 entry, and 4 pins give 16.
    std::vector<int32_t> m_wakeupSleepTimes;   // 2^pin count entries

    // There is one uint32_t per I2C device, so the vector's length is the device count.
    std::vector<uint32_t> m_i2cDevices;        // SDA port, SDA pin, SCL port, SCL pin, one byte each
    // There is one uint32_t per UART device. Its two 16-bit halves keep the port and pin of the
    // two types apart.
    std::vector<uint32_t> m_uartDevices;       // type 1 pair in the high half, type 2 in the low half

    // These back GetStringList1 to GetStringList3 and the matching Clear methods, one list each.
    C_CUStringList m_stringLists[3];
    struct S_NamedEntry {
        std::string name, value1, value2;
    };
    // Insertion order is kept, and it gives the index GetNamedEntry uses. FindNamedEntry searches
    // this same vector by name.
    std::vector<S_NamedEntry> m_namedEntries;
};
