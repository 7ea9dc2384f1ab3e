// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// I_SynthLibConfigInfoMgr: the project's configuration of the chip's synthesizer library, one
// value per key of the INI section "SynthLibConfigInfo" (speech and melody channels with their
// formats, silence detection, speech gain, LCD/SIM/SPI/I2C/UART options, capacitive touch keys,
// RAM and boot-loader figures). The module-information manager hands it out as sub-interface 7;
// the converter and the init-table generator read it through this operation order, which is
// part of the interface and must not change.
//
//   I_SynthLibConfigInfoMgr* synth = ...;            // GetSubInterface(kSubSynthLibConfig, ...)
//   for (int c = 0; c < synth->GetChannelNum(); ++c) {
//       I_CUElementList<E_ResType>* formats = synth->GetChannelSpeechFormats(c);
//       E_ResType id;
//       for (int i = 0; formats && formats->GetAt(i, &id, nullptr); ++i) ...
//   }
//
// Indices marked "unchecked" below are limits the caller keeps; out of range, a setter changes
// nothing and a getter answers 0. Checked indices answer as each operation says.
#pragma once

#include <cstdint>

#include "common/CUElementList.h"

// Declared only by name: the interface uses them only as pointers, so their full definitions are
// needed only where they are called.
class I_CUIniFile;
class I_CUStringList;

// Format id of the audio-file registry; the element type of the speech-format lists.
enum E_ResType : int;
// Melody kind of the melody-format lists; stored and compared as a plain integer here.
enum E_InstrumentType : int;

// Limits of the configuration's data model.
constexpr int kSynthLibChannelLists = 32;   // speech and melody format lists
// 16 sets of 24 keys give 384 index pins, plain thresholds and untouched and noise-filter values;
// valid key indices are 0..23 and set indices 0..15.
constexpr int kTouchKeySets = 16;
constexpr int kTouchKeysPerSet = 24;
// Only sets 0..3 have a mode port/pin, so SetTouchKeyModePortPin(4, ...) answers 0 even though
// sets 4..15 hold keys.
constexpr int kTouchKeyModeSets = 4;        // sets whose mode port/pin the interface reaches
// The named-entry table holds at most 8 entries: the ninth AddNamedEntry without a
// ClearNamedEntries first is dropped without a result.
constexpr int kSynthLibNamedEntries = 8;
// The sleep-time list grows as a power of two: 3 wake-up pins give 8 sleep times, and the limit of
// 16 pins gives 65536.
constexpr int kMaxWakeupPins = 16;          // the sleep-time list holds 2^count entries
// A count of 256 is allowed, so device indices run 0..255; a count of 257 is refused.
constexpr int kMaxDeviceCount = 256;        // I2C and UART devices

// The trailing numbers are the virtual slot indices that callers built against this header rely
// on. Inserting, removing or reordering any declaration moves every slot after it, and those
// callers would then reach the wrong operation. Pairs are not always Set before Get (98/99,
// 102/103, 112/113, 191/192, 195/196 and others); keep them as they stand. New operations can only
// go after the last slot.
class I_SynthLibConfigInfoMgr {
public:
    // Writes every value into the section "SynthLibConfigInfo"; 1 unless one of the checked first
    // writes (ChannelNum, the format entries, "SpeechPanEnable" ... "Capability") failed.
    virtual int SaveToIni(I_CUIniFile* ini) = 0;                                            // 0
    // Reads every value from the section (missing keys give the load defaults); appends to the
    // format lists. Always 1.
    virtual int LoadFromIni(I_CUIniFile* ini) = 0;                                          // 1
    // The parameter is 16 bits, so an int above 65535 wraps on the way in: 70000 is stored as
    // 4464. A count above kSynthLibChannelLists still drives the usage loop, and channels 32 and
    // up then read as empty lists. SaveToIni's result depends on writing this value first.
    virtual void SetChannelNum(uint16_t count) = 0;                                         // 2
    virtual uint16_t GetChannelNum() = 0;                                                   // 3
    // LoadFromIni appends to the format lists, so clear every channel before loading again;
    // otherwise a second load lists each format id twice.
    virtual void ClearChannelSpeechFormats(uint16_t channel) = 0;                           // 4
    // Appends a format id to a channel's list; the list's add result, 0 for a channel >= 32.
    virtual int AddChannelSpeechFormat(uint16_t channel, E_ResType format) = 0;             // 5
    // The channel's list; for a channel >= 32 an empty list that holds nothing added to it.
    virtual I_CUElementList<E_ResType>* GetChannelSpeechFormats(uint16_t channel) = 0;      // 6
    // The speech volume flags are plain ints, saved and loaded like the other single values of the
    // section.
    virtual void SetNeedAdjustSpeechVolume(int value) = 0;                                  // 7
    virtual int GetNeedAdjustSpeechVolume() = 0;                                            // 8
    virtual void SetNeedReduceSpeechVolume(int value) = 0;                                  // 9
    virtual int GetNeedReduceSpeechVolume() = 0;                                            // 10
    // 16-bit like the channel count: a value above 65535 wraps when passed from an int.
    virtual void SetPolyphonyNum(uint16_t count) = 0;                                       // 11
    virtual uint16_t GetPolyphonyNum() = 0;                                                 // 12
    // The melody lists mirror the speech lists, with E_InstrumentType elements compared as plain
    // integers, and they are kept in the same 32 lists per channel.
    virtual void ClearChannelMelodyFormats(uint16_t channel) = 0;                           // 13
    virtual int AddChannelMelodyFormat(uint16_t channel, E_InstrumentType format) = 0;      // 14
    virtual I_CUElementList<E_InstrumentType>* GetChannelMelodyFormats(uint16_t channel) = 0;  // 15
    virtual void SetNeedAdjustMelodyVolume(int value) = 0;                                  // 16
    virtual int GetNeedAdjustMelodyVolume() = 0;                                            // 17
    virtual void SetOptionFunctionFlag(int value) = 0;                                      // 18
    virtual int GetOptionFunctionFlag() = 0;                                                // 19
    virtual void SetEnableSIM(int value) = 0;                                               // 20
    virtual int GetEnableSIM() = 0;                                                         // 21
    virtual void SetSIMType(int value) = 0;                                                 // 22
    virtual int GetSIMType() = 0;                                                           // 23
    // 16-bit like the other uint16_t values of this interface; larger ints wrap.
    virtual void SetExtMemoryChipSelectPinNum(uint16_t value) = 0;                          // 24
    virtual uint16_t GetExtMemoryChipSelectPinNum() = 0;                                    // 25
    // The two RAM figures are set as a pair: to change only one, read both with GetLibUsedRAM
    // first and pass the other back unchanged.
    virtual void SetLibUsedRAM(uint16_t beforeUserRAM, uint16_t afterUserRAM) = 0;          // 26
    virtual void GetLibUsedRAM(uint16_t* beforeUserRAM, uint16_t* afterUserRAM) = 0;        // 27
    virtual void SetStackUsedRAM(uint16_t value) = 0;                                       // 28
    virtual uint16_t GetStackUsedRAM() = 0;                                                 // 29
    // Capability closes the run of checked writes that begins with SpeechPanEnable, so a failed
    // write of this key makes SaveToIni answer 0.
    virtual void SetCapability(int value) = 0;                                              // 30
    virtual int GetCapability() = 0;                                                        // 31
    virtual void SetToneMelodyNums(int value) = 0;                                          // 32
    virtual int GetToneMelodyNums() = 0;                                                    // 33
    virtual void SetWinMelodyNums(int value) = 0;                                           // 34
    virtual int GetWinMelodyNums() = 0;                                                     // 35
    virtual void SetVoiceMelodyNums(int value) = 0;                                         // 36
    virtual int GetVoiceMelodyNums() = 0;                                                   // 37
    virtual void SetMultiMidiNums(int value) = 0;                                           // 38
    virtual int GetMultiMidiNums() = 0;                                                     // 39
    virtual void SetMidiFormat(int value) = 0;                                              // 40
    virtual int GetMidiFormat() = 0;                                                        // 41
    virtual void SetEnvelopeReleaseType(int value) = 0;                                     // 42
    virtual int GetEnvelopeReleaseType() = 0;                                               // 43
    virtual void SetDefaultWaveTable(int value) = 0;                                        // 44
    virtual int GetDefaultWaveTable() = 0;                                                  // 45
    // The velocity table has 16 entries; index 16 or a negative one changes nothing and reads back
    // as 0.
    virtual void SetLevelVelocity(int index, int value) = 0;                                // 46 (0..15, unchecked)
    virtual int GetLevelVelocity(int index) = 0;                                            // 47
    // Four MIDI channel entries, indices 0..3.
    virtual void SetMidiChannelNum(int index, int value) = 0;                               // 48 (0..3, unchecked)
    virtual int GetMidiChannelNum(int index) = 0;                                           // 49
    virtual void SetSpeakerTypeValue(int value) = 0;                                        // 50
    virtual int GetSpeakerTypeValue() = 0;                                                  // 51
    virtual void SetSpeakerSwitch(int value) = 0;                                           // 52
    virtual int GetSpeakerSwitch() = 0;                                                     // 53
    // The first of the checked writes that SaveToIni's result covers, together with the channel
    // count and the format entries.
    virtual void SetSpeechPanEnable(int value) = 0;                                         // 54
    virtual int GetSpeechPanEnable() = 0;                                                   // 55
    // Only 16 bits survive, so a value that does not fit in 16 bits does not read back as it was
    // set.
    virtual void SetEVONums(int value) = 0;                                                 // 56 (kept as 16 bits)
    virtual int GetEVONums() = 0;                                                           // 57
    virtual void SetEnablePLAYE(int value) = 0;                                             // 58
    virtual int GetEnablePLAYE() = 0;                                                       // 59
    virtual void SetMemoryValue1(int value) = 0;                                            // 60 (memory only)
    virtual int GetMemoryValue1() = 0;                                                      // 61
    virtual void SetEnableLCD(int value) = 0;                                               // 62
    virtual int GetEnableLCD() = 0;                                                         // 63
    virtual void SetEnableLCDGray(int value) = 0;                                           // 64
    virtual int GetEnableLCDGray() = 0;                                                     // 65
    // The three silence values work together: the condition, the PCM range a sample must stay
    // within, and the length a silence must reach.
    virtual void SetSetSilenceCondition(int value) = 0;                                     // 66
    virtual int GetSetSilenceCondition() = 0;                                               // 67
    virtual void SetSilencePCMRange(int value) = 0;                                         // 68
    virtual int GetSilencePCMRange() = 0;                                                   // 69
    virtual void SetSilenceLimitLength(int value) = 0;                                      // 70
    virtual int GetSilenceLimitLength() = 0;                                                // 71
    virtual void SetMultiChannelControl(int value) = 0;                                     // 72
    virtual int GetMultiChannelControl() = 0;                                               // 73
    virtual void SetCH10UsedChannel(int value) = 0;                                         // 74
    virtual int GetCH10UsedChannel() = 0;                                                   // 75
    virtual void SetLouderSpeechEnable(int value) = 0;                                      // 76
    virtual int GetLouderSpeechEnable() = 0;                                                // 77
    virtual void SetMemoryValue2(int value) = 0;                                            // 78
    virtual int GetMemoryValue2() = 0;                                                      // 79
    virtual void SetMemoryValue3(int value) = 0;                                            // 80
    virtual int GetMemoryValue3() = 0;                                                      // 81
    // Each Get hands out one of the object's three string lists for the caller to fill or read;
    // the Clear that follows it empties that same list.
    virtual I_CUStringList* GetStringList1() = 0;                                           // 82
    virtual void ClearStringList1() = 0;                                                    // 83
    virtual I_CUStringList* GetStringList2() = 0;                                           // 84
    virtual void ClearStringList2() = 0;                                                    // 85
    virtual I_CUStringList* GetStringList3() = 0;                                           // 86
    virtual void ClearStringList3() = 0;                                                    // 87
    virtual void SetLCDLIBTYPE(int value) = 0;                                              // 88
    virtual int GetLCDLIBTYPE() = 0;                                                        // 89
    virtual void SetLCDCOMSEG(int value) = 0;                                               // 90
    virtual int GetLCDCOMSEG() = 0;                                                         // 91
    virtual void SetLCDFUNCTIONS(int value) = 0;                                            // 92
    virtual int GetLCDFUNCTIONS() = 0;                                                      // 93
    // Width and height are set together: to change one, read both with GetLCDSize and pass the
    // other back.
    virtual void SetLCDSize(int width, int height) = 0;                                     // 94 LCDWIDTH, LCDHIGH
    virtual void GetLCDSize(int* width, int* height) = 0;                                   // 95
    virtual void SetUseSpecialLCDLib(int value) = 0;                                        // 96
    virtual int GetUseSpecialLCDLib() = 0;                                                  // 97
    virtual int GetUseLCDKeyScan() = 0;                                                     // 98
    virtual void SetUseLCDKeyScan(int value) = 0;                                           // 99
    virtual void SetLCDKeyScanType(int value) = 0;                                          // 100
    virtual int GetLCDKeyScanType() = 0;                                                    // 101
    virtual int GetDynamicChannel() = 0;                                                    // 102
    virtual void SetDynamicChannel(int value) = 0;                                          // 103
    // Page-0 and non-page-0 RAM sizes are separate values, kept apart from the HWEngine RAM
    // figures further down.
    virtual void SetFWLibUsedPage0RamSize(int value) = 0;                                   // 104
    virtual int GetFWLibUsedPage0RamSize() = 0;                                             // 105
    virtual void SetFWLibUsedNonPage0RamSize(int value) = 0;                                // 106
    virtual int GetFWLibUsedNonPage0RamSize() = 0;                                          // 107
    virtual void SetMemoryValue4(int value) = 0;                                            // 108
    virtual int GetMemoryValue4() = 0;                                                      // 109
    virtual void SetMemoryValue5(int value) = 0;                                            // 110
    virtual int GetMemoryValue5() = 0;                                                      // 111
    // Get comes before Set here, as in several other pairs: keep the slot order.
    virtual int GetFWLibUsePage0Ram() = 0;                                                  // 112
    virtual void SetFWLibUsePage0Ram(int value) = 0;                                        // 113
    virtual void SetEnable64MBitSPI(int value) = 0;                                         // 114
    virtual int GetEnable64MBitSPI() = 0;                                                   // 115
    virtual void SetMidiFixCHEnable(int value) = 0;                                         // 116
    virtual int GetMidiFixCHEnable() = 0;                                                   // 117
    // 16 MIDI channels, indices 0..15; out of range the setter changes nothing and the getter
    // answers 0.
    virtual void SetMidiFixCHPolyphonyNum(int channel, int value) = 0;                      // 118 (0..15, unchecked)
    virtual int GetMidiFixCHPolyphonyNum(int channel) = 0;                                  // 119
    virtual void SetEnvSharpDecayAmount(int value) = 0;                                     // 120
    virtual int GetEnvSharpDecayAmount() = 0;                                               // 121
    virtual void SetEnableStdSPI(int value) = 0;                                            // 122
    virtual int GetEnableStdSPI() = 0;                                                      // 123
    virtual void SetCH10FixedToMidi1(int value) = 0;                                        // 124
    virtual int GetCH10FixedToMidi1() = 0;                                                  // 125
    // A null text is stored as "", so reading back never gives null for a null that was set.
    virtual void SetSPIROMSelectPin(const char* text) = 0;                                  // 126 (null = "")
    virtual const char* GetSPIROMSelectPin() = 0;                                           // 127
    virtual void SetSPIFlashSelectPin(const char* text) = 0;                                // 128
    virtual const char* GetSPIFlashSelectPin() = 0;                                         // 129
    virtual void SetSwitchBankFlag(int value) = 0;                                          // 130
    virtual int GetSwitchBankFlag() = 0;                                                    // 131
    virtual void SetSIMChip(const char* text) = 0;                                          // 132
    virtual const char* GetSIMChip() = 0;                                                   // 133
    virtual void SetSIMClock(int value) = 0;                                                // 134
    virtual int GetSIMClock() = 0;                                                          // 135
    virtual void SetMixPlaySpeechMidi(int value) = 0;                                       // 136
    virtual int GetMixPlaySpeechMidi() = 0;                                                 // 137
    virtual void SetSupportSkipSegment(int value) = 0;                                      // 138
    virtual int GetSupportSkipSegment() = 0;                                                // 139
    virtual void SetSupportGPIO_SPI(int value) = 0;                                         // 140
    virtual int GetSupportGPIO_SPI() = 0;                                                   // 141
    // Number of leading keys of the set whose index port and pin are both >= 0.
    virtual int GetUsableTouchKeyCount(int set) = 0;                                        // 142
    // Stores the P-threshold with CapsensorMode != 0, else the plain threshold; 1, or 0 out of range.
    virtual int SetTouchKeyThreshold(int key, int value, int set) = 0;                      // 143
    // With CapsensorMode != 0: round(TouchPercentage(set) * PTouchKeyThreshold(0, key) / 100);
    // else the plain threshold; -1 out of range.
    virtual int GetTouchKeyThreshold(int key, int set) = 0;                                 // 144
    // Answers 0 for a key outside 0..23 or a set outside 0..15. A negative port or pin marks the
    // key unusable, which ends GetUsableTouchKeyCount's leading run: with keys 0..4 set and key 5
    // at -1, the count is 5 even if keys 6..23 are set. The argument order is key, set.
    virtual int SetTouchKeyIndexPortPin(int key, int set, int port, int pin) = 0;           // 145: 1 or 0
    // 0 out of range, else 1 when port and pin are both >= 0.
    virtual int GetTouchKeyIndexPortPin(int key, int set, int* port, int* pin) = 0;         // 146
    // The set must be 0..3 (kTouchKeyModeSets).
    virtual int SetTouchKeyModePortPin(int set, int port, int pin) = 0;                     // 147 (set 0..3): 1 or 0
    virtual int GetTouchKeyModePortPin(int set, int* port, int* pin) = 0;                   // 148
    // These touch-key setters answer 1 whatever the value, so their result says nothing about
    // whether the value fits.
    virtual int SetTouchKeyCurrentSource(int value) = 0;                                    // 149: 1
    virtual int GetTouchKeyCurrentSource() = 0;                                             // 150
    virtual int SetTouchKeyWakeupKeyEnable(int value) = 0;                                  // 151: 1
    virtual int GetTouchKeyWakeupKeyEnable() = 0;                                           // 152
    virtual int SetTouchKeyWakeupKeyNumber(int value) = 0;                                  // 153: 1
    virtual int GetTouchKeyWakeupKeyNumber() = 0;                                           // 154
    virtual int SetTouchKeySleepTime(int value) = 0;                                        // 155: 1
    virtual int GetTouchKeySleepTime() = 0;                                                 // 156
    virtual int SetNotAdjustBaseLineWhenPlaying(int value) = 0;                             // 157: 1
    virtual int GetNotAdjustBaseLineWhenPlaying() = 0;                                      // 158
    virtual int SetTouchKeyScanNumber(int value) = 0;                                       // 159: 1
    virtual int GetTouchKeyScanNumber() = 0;                                                // 160
    // The mode decides which threshold SetTouchKeyThreshold and GetTouchKeyThreshold reach, so set
    // the mode before thresholds. A threshold written under one mode is not what the getter
    // reports under the other. With a mode other than 0, a percentage of 80 and a P-threshold of
    // 125, the getter reports round(80 * 125 / 100) = 100.
    virtual void SetCapsensorMode(int value) = 0;                                           // 161
    virtual int GetCapsensorMode() = 0;                                                     // 162
    // The per-set percentage scales GetTouchKeyThreshold's answer while CapsensorMode is not 0; 0
    // for a set out of range.
    virtual int SetTouchPercentage(int set, int value) = 0;                                 // 163: 1 or 0
    virtual int GetTouchPercentage(int set) = 0;                                            // 164: 0 out of range
    virtual void SetForceDisableRTP(int value) = 0;                                         // 165
    virtual int GetForceDisableRTP() = 0;                                                   // 166
    virtual void SetTouchDebounce(int value) = 0;                                           // 167
    virtual int GetTouchDebounce() = 0;                                                     // 168
    virtual void SetTouchChargeMode(int value) = 0;                                         // 169
    virtual int GetTouchChargeMode() = 0;                                                   // 170
    // Resizes the wake-up pin list to count (new pins 0) and the sleep-time list to 2^count (new
    // times 79); 1, or 0 and no change for a count outside 0 .. kMaxWakeupPins.
    virtual int SetTouchKeyWakeupPinCount(int count) = 0;                                   // 171
    // Reports the count the last accepted SetTouchKeyWakeupPinCount left; a refused count leaves
    // it unchanged.
    virtual int GetTouchKeyWakeupPinCount() = 0;                                            // 172
    // Answers the index on success and 0 out of range (so pin 0 answers 0 either way).
    virtual int SetTouchKeyWakeupPin(int index, int port, int pin) = 0;                     // 173
    virtual int GetTouchKeyWakeupPin(int index, int* port, int* pin) = 0;                   // 174: 1 or 0
    // Indices run 0 .. 2^count - 1: with 2 wake-up pins, 0..3. Index 0 has the same ambiguous
    // result as SetTouchKeyWakeupPin.
    virtual int SetTouchKeyWakeupSleepTime(int index, int value) = 0;                       // 175: index or 0
    virtual int GetTouchKeyWakeupSleepTime(int index) = 0;                                  // 176: 0 out of range
    virtual int SetUseAdvTouchTh(int value) = 0;                                            // 177: 1
    virtual int GetUseAdvTouchTh() = 0;                                                     // 178
    // These per-key values take set before key, unlike SetTouchKeyThreshold and the index port/pin
    // operations, which take key before set; swapping them is not caught while both stay in range.
    virtual int SetTouchKeyThresholdUntouched(int set, int key, int value) = 0;             // 179: 1 or 0
    virtual int GetTouchKeyThresholdUntouched(int set, int key) = 0;                        // 180
    virtual int SetTouchKeyThresholdNoiseFilter(int set, int key, int value) = 0;           // 181: 1 or 0
    virtual int GetTouchKeyThresholdNoiseFilter(int set, int key) = 0;                      // 182
    virtual void SetUserDefinedStackSize(int value) = 0;                                    // 183
    virtual int GetUserDefinedStackSize() = 0;                                              // 184
    virtual void SetUserDefinedStackEnable(int value) = 0;                                  // 185
    virtual int GetUserDefinedStackEnable() = 0;                                            // 186
    virtual void SetEnableSpeechDBAdjustment(int value) = 0;                                // 187
    virtual int GetEnableSpeechDBAdjustment() = 0;                                          // 188
    // The dB adjustment is a double, unlike the int values around it; EnableSpeechDBAdjustment is
    // a separate flag.
    virtual void SetSpeechDBAdjustmentValue(double value) = 0;                              // 189
    virtual double GetSpeechDBAdjustmentValue() = 0;                                        // 190
    virtual int GetPauseResumeEnable() = 0;                                                 // 191
    virtual void SetPauseResumeEnable(int value) = 0;                                       // 192
    virtual void SetEnableGlobalSR(int value) = 0;                                          // 193
    virtual int GetEnableGlobalSR() = 0;                                                    // 194
    virtual int GetEVOSR() = 0;                                                             // 195
    // Only 16 bits are kept, like EVONums.
    virtual void SetEVOSR(int value) = 0;                                                   // 196 (kept as 16 bits)
    virtual int GetIsSupportSPICommand() = 0;                                               // 197
    virtual void SetIsSupportSPICommand(int value) = 0;                                     // 198
    virtual int GetSPIMode() = 0;                                                           // 199
    virtual void SetSPIMode(int value) = 0;                                                 // 200
    virtual int GetIsSupportI2CCommand() = 0;                                               // 201
    virtual void SetIsSupportI2CCommand(int value) = 0;                                     // 202
    // Resizes the I2C list (new devices 0); 1, or 0 and no change outside 0 .. kMaxDeviceCount.
    virtual int SetI2CDeviceCount(int count) = 0;                                           // 203
    virtual int GetI2CDeviceCount() = 0;                                                    // 204
    // The index must be below the current I2C device count; raise the count first, or the write
    // answers 0.
    virtual int SetI2CDevice(int index, int sdaPort, int sdaPin, int sclPort, int sclPin) = 0;  // 205: 1 or 0
    virtual int GetI2CDevice(int index, int* sdaPort, int* sdaPin, int* sclPort, int* sclPin) = 0;  // 206
    virtual void SetLDOEnable(int value) = 0;                                               // 207
    virtual int GetLDOEnable() = 0;                                                         // 208
    // Four SPI port/pin pairs, indices 0..3; Get precedes Set in the slot order.
    virtual int GetSPIUsedPortPin(int index, int* port, int* pin) = 0;                      // 209 (0..3): 1 or 0
    virtual int SetSPIUsedPortPin(int index, int port, int pin) = 0;                        // 210
    virtual void SetSPIClock(int value) = 0;                                                // 211
    virtual int GetSPIClock() = 0;                                                          // 212
    virtual void SetBR_Quori(double value) = 0;                                             // 213
    virtual double GetBR_Quori() = 0;                                                       // 214
    // A separate pair from HWEngineUsedSharedRAMSize_Real (258/259); callers choose by slot, and
    // the two are different operations.
    virtual void SetHWEngineUsedSharedRAMSize(int value) = 0;                               // 215
    virtual int GetHWEngineUsedSharedRAMSize() = 0;                                         // 216
    virtual void SetHWEngineUsedRAMSize(int value) = 0;                                     // 217
    virtual int GetHWEngineUsedRAMSize() = 0;                                               // 218
    virtual void SetTimbreTableLocation(int value) = 0;                                     // 219
    virtual int GetTimbreTableLocation() = 0;                                               // 220
    // Takes the other configuration's values (some settings of the chip stay this object's);
    // nothing happens for a null other or this object. Answers 1 when it copied.
    virtual int CopyFrom(int unused, I_SynthLibConfigInfoMgr* other) = 0;                   // 221
    // 1 when every compared value equals the other's, else 0.
    virtual int IsEqual(int unused1, I_SynthLibConfigInfoMgr* other, int unused2) = 0;      // 222
    // The boot-loader settings: enable flag, the application code's offset from the ROM code, and
    // a customized loader chosen by file path.
    virtual void SetEnableBootLoader(int value) = 0;                                        // 223
    virtual int GetEnableBootLoader() = 0;                                                  // 224
    virtual void SetAPPCodeOffsetFromROMCode(int value) = 0;                                // 225
    virtual int GetAPPCodeOffsetFromROMCode() = 0;                                          // 226
    virtual void SetEnableCustomizedBootLoader(int value) = 0;                              // 227
    virtual int GetEnableCustomizedBootLoader() = 0;                                        // 228
    virtual void SetCustomizedBootLoaderFile(const char* path) = 0;                         // 229 (null = "")
    // Copies the text with its terminator into the buffer: 1, or 0 (and "" when size > 0) for a
    // null buffer or one that is too small.
    virtual int GetCustomizedBootLoaderFile(char* buffer, int size) = 0;                    // 230
    // A separate name value from the customized boot-loader file; its getter takes a buffer and
    // size the same way.
    virtual void SetKorvaneBootLoaderName(const char* name) = 0;                            // 231
    virtual int GetKorvaneBootLoaderName(char* buffer, int size) = 0;                       // 232
    // Empties the table so AddNamedEntry can hold 8 again.
    virtual void ClearNamedEntries() = 0;                                                   // 233
    virtual int GetNamedEntryCount() = 0;                                                   // 234
    // Appends {name, value1, value2} (null = ""); ignored once kSynthLibNamedEntries are held.
    virtual void AddNamedEntry(const char* name, const char* value1, const char* value2) = 0;  // 235
    // 1 and both values (cut to the buffer size) for the first entry named exactly so, else 0.
    virtual int FindNamedEntry(const char* name, char* value1, char* value2, int size) = 0;  // 236
    // Indices run 0 .. GetNamedEntryCount() - 1, in the order the entries were added.
    virtual int GetNamedEntry(int index, char* name, char* value1, char* value2, int size) = 0;  // 237
    virtual void SetEnableISP(int value) = 0;                                               // 238
    virtual int GetEnableISP() = 0;                                                         // 239
    virtual int GetUserProgSizeReserved() = 0;                                              // 240
    // These reservation setters answer 1 whatever the value.
    virtual int SetUserProgSizeReserved(int value) = 0;                                     // 241: 1
    virtual int GetUserDataSizeReserved() = 0;                                              // 242
    virtual int SetUserDataSizeReserved(int value) = 0;                                     // 243: 1
    virtual int SetPitchOffsetEnabled(int value) = 0;                                       // 244: 1
    virtual int GetPitchOffsetEnabled() = 0;                                                // 245
    virtual int GetPlayByIndexEnable() = 0;                                                 // 246
    virtual void SetPlayByIndexEnable(int value) = 0;                                       // 247
    // Resizes the UART list (new devices 0); a count outside 0 .. kMaxDeviceCount is ignored.
    virtual void SetUartDeviceCount(int count) = 0;                                         // 248
    virtual int GetUartDeviceCount() = 0;                                                   // 249
    // One port/pin pair of a device: type 1 the high half of its word, type 2 the low half;
    // 1, or 0 for another type or an index out of range.
    virtual int SetUartDevicePortPin(int index, int type, int port, int pin) = 0;           // 250
    virtual int GetUartDevicePortPin(int index, int type, int* port, int* pin) = 0;         // 251
    virtual void SetUartBPS(int value) = 0;                                                 // 252
    virtual int GetUartBPS() = 0;                                                           // 253
    virtual void SetUART_ParityType(int value) = 0;                                         // 254
    virtual int GetUART_ParityType() = 0;                                                   // 255
    virtual void SetUART_Delay(int value) = 0;                                              // 256
    virtual int GetUART_Delay() = 0;                                                        // 257
    // Distinct from the pair at slots 215/216; the two values are stored and read separately.
    virtual void SetHWEngineUsedSharedRAMSize_Real(int value) = 0;                          // 258
    virtual int GetHWEngineUsedSharedRAMSize_Real() = 0;                                    // 259
    // The protection page and PWM/playing-rate setters answer 1 whatever the value.
    virtual int SetProtectionPageMode(int value) = 0;                                       // 260: 1
    virtual int GetProtectionPageMode() = 0;                                                // 261
    virtual int SetProtectionPageReservedSize(int value) = 0;                               // 262: 1
    virtual int GetProtectionPageReservedSize() = 0;                                        // 263
    virtual int SetPWMOutputRates(int value) = 0;                                           // 264: 1
    virtual int GetPWMOutputRates() = 0;                                                    // 265
    virtual int SetMinimumPlayingRate(int value) = 0;                                       // 266: 1
    virtual int GetMinimumPlayingRate() = 0;                                                // 267
    // Declared last, so its table entries come after every operation and move none of them. Being
    // public and virtual, it lets a holder of the interface delete the object through this
    // pointer.
    virtual ~I_SynthLibConfigInfoMgr() = default;                                           // 268
};
