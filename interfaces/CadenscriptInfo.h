// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// The Cadenscript settings of a chip project (section "CadenscriptInfo" of its settings file):
// pin counts and the physical pins of key-matrix, direct-trigger, mode, output and ADC pins,
// their names and debounce times, default sample rate and volumes, the volume meter, random
// ranges, power-detect and low-voltage settings, memory figures and the key-entry map. The
// module-information manager hands the object out as sub-interfaces 3 and 6; its IR options are
// sub-interface 13. The order of the virtual operations is part of each interface.
//
//   I_CadenscriptInfoMgr2* script = ...;            // GetSubInterface(kSubCadenscriptInfo, ...)
//   int32_t value;
//   for (int i = 0; const char* name = script->GetKeyMatrixDebounceTime(i, &value); ++i) ...
#pragma once

#include <cstdint>

#include "common/CUElementList.h"
#include "common/CUList.h"

class C_CUIniFile;
class I_CUStringList;
class I_QxIROptionsExInfoMgr;

// One entry of the key-entry map: a key and the action it triggers.
class I_KeyEntryMapAction {
public:
    virtual const char* GetKeyName() = 0;                                                       // 0
    virtual const char* GetActionName() = 0;                                                    // 1
    virtual void SetKeyName(const char* name) = 0;  // null stores ""                          // 2
    virtual void SetActionName(const char* name) = 0;                                           // 3

protected:
    ~I_KeyEntryMapAction() = default;
};

// A list of user-defined pins: {key order, port, pin} per entry.
class I_UserDefinedPinList {
public:
    virtual int GetCount() = 0;
    // 1 and the entry, or 0 for a bad index.
    virtual int GetAt(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) = 0;

protected:
    ~I_UserDefinedPinList() = default;
};

// The power-detect record.
struct S_PowerDetect {
    int32_t adcChannel;
    int32_t threshold;
    int32_t clapDetection;
    int32_t levelNumber;
    int32_t levels[4];
};

// Pin-list type codes of SetPinList and GetPinListItem.
enum E_CadenscriptPinList : int {
    kPinListADC = 1,
    kPinListKeyMatrix = 2,
    kPinListDirectTrigger = 5,
    kPinListOutput = 6,
    kPinListMode = 8,
};

// Value-name getters answer the item's name and write its value (null and 0 for a bad index).
// Value-name setters empty the list, then pair each name with the value of the same index,
// stopping at the first index without a value. Pin getters answer 1, or 0 for a bad index; pin
// setters empty the list and append {key order (0 without key orders), port, pin} for each port,
// answering null when a list runs out first, else the list.
class I_CadenscriptInfoMgr {
public:
    virtual int32_t GetKeyMatrixInputPinNum() = 0;                                              // 0
    virtual int32_t GetKeyMatrixOutputPinNum() = 0;                                             // 1
    virtual void SetKeyMatrixInputPinNum(int32_t value) = 0;                                    // 2
    virtual void SetKeyMatrixOutputPinNum(int32_t value) = 0;                                   // 3
    virtual int32_t GetDirectTriggerNum() = 0;                                                  // 4
    virtual void SetDirectTriggerNum(int32_t value) = 0;                                        // 5
    virtual int32_t GetOutputPinNum() = 0;                                                      // 6
    virtual void SetOutputPinNum(int32_t value) = 0;                                            // 7
    virtual int GetRandomRangeCount() = 0;                                                      // 8
    virtual void ClearRandomRanges() = 0;                                                       // 9
    virtual int GetRandomRange(int index, int32_t* lower, int32_t* upper) = 0;                  // 10
    virtual int AddRandomRange(int32_t lower, int32_t upper) = 0;                               // 11
    virtual int32_t GetEventNum() = 0;                                                          // 12
    virtual void SetEventNum(int32_t value) = 0;                                                // 13
    virtual int32_t GetInstrumentNum() = 0;                                                     // 14
    virtual void SetInstrumentNum(int32_t value) = 0;                                           // 15
    virtual int32_t GetDefaultSampleRate() = 0;                                                 // 16
    virtual void SetDefaultSampleRate(int32_t value) = 0;                                       // 17
    virtual void GetDefaultVolume(int32_t* left, int32_t* right) = 0;                           // 18
    virtual void SetDefaultVolume(int32_t left, int32_t right) = 0;                             // 19
    virtual I_CUStringList* GetKeyMatrixNames() = 0;                                            // 20
    virtual void SetKeyMatrixNames(I_CUStringList* names) = 0;                                  // 21
    virtual I_CUStringList* GetDirectTriggerNames() = 0;                                        // 22
    virtual void SetDirectTriggerNames(I_CUStringList* names) = 0;                              // 23
    virtual I_CUStringList* GetOutputPinNames() = 0;                                            // 24
    virtual void SetOutputPinNames(I_CUStringList* names) = 0;                                  // 25
    virtual const char* GetSynthesisLibrary() = 0;                                              // 26
    virtual void SetSynthesisLibrary(const char* name) = 0;                                     // 27
    virtual const char* GetKeyMatrixDebounceTime(int index, int32_t* value) = 0;                // 28
    virtual void SetKeyMatrixDebounceTimes(I_CUStringList* names, I_CUElementList<int32_t>* values) = 0;  // 29
    virtual const char* GetDirectTriggerDebounceTime(int index, int32_t* value) = 0;            // 30
    virtual void SetDirectTriggerDebounceTimes(I_CUStringList* names, I_CUElementList<int32_t>* values) = 0;  // 31
    virtual int32_t GetSystemClockFrequency() = 0;                                              // 32
    virtual void SetSystemClockFrequency(int32_t value) = 0;                                    // 33
    virtual void SetAuxValue1(int32_t value) = 0;                                               // 34
    virtual int32_t GetAuxValue1() = 0;                                                         // 35
    virtual void SetAuxValue2(int32_t value) = 0;                                               // 36
    virtual int32_t GetAuxValue2() = 0;                                                         // 37
    virtual int32_t GetSpeakerTypeValue() = 0;                                                  // 38
    virtual int32_t SetSpeakerTypeValue(int32_t value) = 0;  // answers the value              // 39
    virtual void SetModePinNum(int32_t value) = 0;                                              // 40
    virtual int32_t GetModePinNum() = 0;                                                        // 41
    virtual const char* GetModePinDebounceTime(int32_t* value) = 0;                             // 42
    virtual void SetModePinDebounceTime(const char* name, const int32_t* value) = 0;            // 43
    virtual void SetExtIndirectJumpTableSize(int32_t value) = 0;                                // 44
    virtual int32_t GetExtIndirectJumpTableSize() = 0;                                          // 45
    virtual void SetOptionalFunctionFlag(int32_t value) = 0;                                    // 46
    virtual int32_t GetOptionalFunctionFlag() = 0;                                              // 47
    virtual void SetADCPinNum(int32_t value) = 0;                                               // 48
    virtual int32_t GetADCPinNum() = 0;                                                         // 49
    // Writes the section (and "KDQVersion" into [Project]), then the synthesizer-library
    // configuration, whose answer is the answer; 0 at the first failed write.
    virtual int Save(C_CUIniFile* ini) = 0;                                                     // 50
    // Reads the section (lists are appended to), then the synthesizer-library configuration.
    virtual int Load(C_CUIniFile* ini) = 0;                                                     // 51
    virtual const char* GetADCConversionRate(int index, int32_t* value) = 0;                    // 52
    virtual void SetADCConversionRates(I_CUStringList* names, I_CUElementList<int32_t>* values) = 0;  // 53
    virtual int32_t GetVolumeMeterPinNum() = 0;                                                 // 54
    virtual void SetVolumeMeterPinNum(int32_t value) = 0;                                       // 55
    virtual int32_t GetVolumeMeterLevel(int index) = 0;  // 0 when missing                     // 56
    virtual void SetVolumeMeterLevels(I_CUElementList<int32_t>* levels) = 0;                    // 57
    virtual int32_t GetVolumeMeterLEDOnValue() = 0;                                             // 58
    virtual void SetVolumeMeterLEDOnValue(int32_t value) = 0;                                   // 59
    virtual void SetEnableSIM(int32_t value) = 0;  // the synthesizer-library setting           // 60
    virtual int32_t GetEnableSIM() = 0;                                                         // 61
    virtual void SetUserTimerType(int32_t value) = 0;                                           // 62
    virtual int32_t GetUserTimerType() = 0;                                                     // 63
    virtual void SetAuxValue3(int32_t value) = 0;                                               // 64
    virtual int32_t GetAuxValue3() = 0;                                                         // 65
    virtual void SetKQUsedRamSize(int32_t value) = 0;                                           // 66
    virtual int32_t GetKQUsedRamSize() = 0;                                                     // 67
    virtual void SetKQUsedStackSize(int32_t value) = 0;                                         // 68
    virtual int32_t GetKQUsedStackSize() = 0;                                                   // 69
    virtual void SetSpeechAmplitudeTimerType(int32_t value) = 0;                                // 70
    virtual int32_t GetSpeechAmplitudeTimerType() = 0;                                          // 71

protected:
    ~I_CadenscriptInfoMgr() = default;
};

class I_CadenscriptInfoMgr2 : public I_CadenscriptInfoMgr {
public:
    // Copies the settings IsEqual compares (the pin lists only with the flag) and a few more
    // from the source; nothing for a null source or this object.
    virtual void CopyFrom(int unused, I_CadenscriptInfoMgr2* source, int withPins) = 0;         // 72
    virtual int IsEqual(int unused, I_CadenscriptInfoMgr2* other, int withPins) = 0;            // 73
    virtual void SetUserFunctionCallLevel(int32_t value) = 0;                                   // 74
    virtual int32_t GetUserFunctionCallLevel() = 0;                                             // 75
    virtual void SetUserDefinedPinInfo(int32_t value) = 0;                                      // 76
    virtual int32_t GetUserDefinedPinInfo() = 0;                                                // 77
    virtual I_UserDefinedPinList* SetUserDefinedKeyMatrixPins(I_CUElementList<int32_t>* keyOrders,
                                                              I_CUElementList<int32_t>* ports,
                                                              I_CUElementList<int32_t>* pins) = 0;  // 78
    virtual int GetUserDefinedKeyMatrixPin(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) = 0;  // 79
    virtual I_UserDefinedPinList* SetUserDefinedDirectTriggerPins(I_CUElementList<int32_t>* ports,
                                                                  I_CUElementList<int32_t>* pins) = 0;  // 80
    virtual int GetUserDefinedDirectTriggerPin(int index, int32_t* port, int32_t* pin) = 0;     // 81
    virtual I_UserDefinedPinList* SetUserDefinedModePins(I_CUElementList<int32_t>* ports,
                                                         I_CUElementList<int32_t>* pins) = 0;   // 82
    virtual int GetUserDefinedModePin(int index, int32_t* port, int32_t* pin) = 0;              // 83
    virtual I_UserDefinedPinList* SetUserDefinedOutputPins(I_CUElementList<int32_t>* ports,
                                                           I_CUElementList<int32_t>* pins) = 0;  // 84
    virtual int GetUserDefinedOutputPin(int index, int32_t* port, int32_t* pin) = 0;            // 85
    virtual I_UserDefinedPinList* SetUserDefinedADCPins(I_CUElementList<int32_t>* ports,
                                                        I_CUElementList<int32_t>* pins) = 0;    // 86
    virtual int GetUserDefinedADCPin(int index, int32_t* port, int32_t* pin) = 0;               // 87
    virtual int GetADCChannelPinCount() = 0;                                                    // 88
    virtual I_UserDefinedPinList* SetADCChannelPins(I_CUElementList<int32_t>* keyOrders, I_CUElementList<int32_t>* ports,
                                                    I_CUElementList<int32_t>* pins) = 0;        // 89
    virtual int GetADCChannelPin(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) = 0;  // 90
    virtual void SetExtMemoryChipSelectPinNum(uint16_t value) = 0;  // the synthesizer-library setting  // 91
    virtual uint16_t GetExtMemoryChipSelectPinNum() = 0;                                        // 92
    // The output pins, as SetPinList and GetPinListItem with kPinListOutput.
    virtual I_UserDefinedPinList* SetOutputPinList(I_CUElementList<int32_t>* keyOrders, I_CUElementList<int32_t>* ports,
                                                   I_CUElementList<int32_t>* pins) = 0;         // 93
    virtual int GetOutputPinListItem(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) = 0;  // 94
    virtual I_CUList<I_KeyEntryMapAction>* GetKeyEntryMap() = 0;                                // 95
    // The first entry of the key (without regard to case), or null.
    virtual I_KeyEntryMapAction* FindKeyEntryMapAction(const char* keyName) = 0;                // 96
    // Appends a new entry with the key and action names of the given object; 1.
    virtual int AddKeyEntryMapAction(I_KeyEntryMapAction* entry) = 0;                           // 97
    virtual I_QxIROptionsExInfoMgr* GetIROptionsEx() = 0;                                       // 98
    virtual int32_t GetKeyPadDetectDelay() = 0;                                                 // 99
    virtual void SetKeyPadDetectDelay(int32_t value) = 0;                                       // 100
    virtual int32_t GetScanDelayCount() = 0;                                                    // 101
    virtual void SetScanDelayCount(int32_t value) = 0;                                          // 102
    // From *index on, the name of the first low-voltage level in the mask, *index set past it;
    // null at the end (an index of 10 or more included).
    virtual const char* GetNextLVDLevel(uint8_t* index) = 0;                                    // 103
    virtual int32_t GetLVDLevelMask() = 0;                                                      // 104
    virtual void SetLVDLevelMask(int32_t mask) = 0;                                             // 105
    virtual void AddLVDLevels(int32_t mask) = 0;                                                // 106
    virtual void ClearLVDLevels() = 0;                                                          // 107
    virtual int32_t GetEnableLVDDetect() = 0;                                                   // 108
    virtual void SetEnableLVDDetect(int32_t value) = 0;                                         // 109
    virtual int32_t GetLVDDetectDebounceItemIndex() = 0;                                        // 110
    virtual void SetLVDDetectDebounceItemIndex(int32_t value) = 0;                              // 111
    virtual int32_t GetLVDExternal() = 0;                                                       // 112
    virtual void SetLVDExternal(int32_t value) = 0;                                             // 113
    virtual int32_t GetLVRCountEnteringSleep() = 0;                                             // 114
    virtual void SetLVRCountEnteringSleep(int32_t value) = 0;                                   // 115
    virtual void GetPowerDetect(S_PowerDetect* out) = 0;                                        // 116
    virtual const S_PowerDetect* SetPowerDetect(const S_PowerDetect* record) = 0;               // 117
    // Pin lists by type code (E_CadenscriptPinList); other codes select nothing (null, 0).
    virtual I_UserDefinedPinList* SetPinList(int type, I_CUElementList<int32_t>* keyOrders,
                                             I_CUElementList<int32_t>* ports, I_CUElementList<int32_t>* pins) = 0;  // 118
    virtual int GetPinListItem(int type, int index, int32_t* keyOrder, int32_t* port, int32_t* pin) = 0;  // 119
    virtual ~I_CadenscriptInfoMgr2() = default;                                                 // 120
};
