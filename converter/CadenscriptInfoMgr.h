// C_CadenscriptInfoMgr: the Cadenscript settings of a chip project, stored in the section
// "CadenscriptInfo" of its settings file. It owns the project's IR options and forwards
// "EnableSIM" and "ExtMemoryChipSelectPinNum" to the synthesizer-library configuration it is
// built with, whose load and save it also runs after its own.
//
//   C_CadenscriptInfoMgr script(&synthConfig);
//   script.Load(&settings);        // meant for a fresh object: lists are appended to
//   script.Save(&settings);        // also copies "KDQVersion" from Tarn.cfg into [Project]
#pragma once

#include <string>
#include <vector>

#include "common/CUList.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "converter/QxIROptionsExInfoMgr.h"
#include "interfaces/CadenscriptInfo.h"
#include "interfaces/SynthLibConfig.h"

// Holds a chip project's Cadenscript settings in memory so that the I_CadenscriptInfoMgr2
// interface can edit them and Load and Save can move them to and from a settings file. Most scalar
// settings sit in one int32_t array addressed by E_Int, so each plain getter and setter is a
// single array access. Pins, name lists and name-value lists live in arrays of containers
// addressed by the other enums. EnableSIM and the external chip-select pin number are never stored
// here: they are read and written through the synthesizer configuration pointer.
// C_KeyEntryMapAction is the element of the key-entry map, a key name paired with an action name.
class C_KeyEntryMapAction : public C_CUItem, public I_KeyEntryMapAction {
public:
    C_KeyEntryMapAction(const char* keyName, const char* actionName) : m_key(keyName), m_action(actionName) {}
    virtual ~C_KeyEntryMapAction() = default;

    const char* GetKeyName() override { return m_key.c_str(); }
    const char* GetActionName() override { return m_action.c_str(); }
    void SetKeyName(const char* name) override { m_key = name; }
    void SetActionName(const char* name) override { m_action = name; }

private:
    C_CUString m_key;
    C_CUString m_action;
};

// Every list and record this class hands out by pointer (name lists, pin lists, key-entry map, IR
// options, power-detect record) is a member, so such a pointer stays usable only while the manager
// lives. The synthesizer configuration is the one outside object it depends on.
class C_CadenscriptInfoMgr : public I_CadenscriptInfoMgr2 {
public:
    // Load and Save use this as the section name, so changing it separates the manager from
    // settings already written under the old name.
    static constexpr const char* kSectionName = "CadenscriptInfo";

    // synth: the configuration the forwarded settings live in (may be null: they read 0). The
    // program folder holds "Tarn.cfg"; empty: the library's module folder.
    explicit C_CadenscriptInfoMgr(I_SynthLibConfigInfoMgr* synth, const std::string& programFolder = {});
    ~C_CadenscriptInfoMgr() override;
    // Copying is disabled; CopyFrom is the member that moves settings from one manager into
    // another.
    C_CadenscriptInfoMgr(const C_CadenscriptInfoMgr&) = delete;
    C_CadenscriptInfoMgr& operator=(const C_CadenscriptInfoMgr&) = delete;

    // The scalar settings, by index.
    enum E_Int : int {
        // Each enumerator is an index into m_int, and kIntCount gives the array its size, so a new
        // scalar setting must go before kIntCount. The accessors below pass fixed enumerators and
        // do no range check.
        kKeyMatrixInputPinNum,
        kKeyMatrixOutputPinNum,
        kADCPinNum,
        kModePinNum,
        kDirectTriggerNum,
        kOutputPinNum,
        kEventNum,
        kInstrumentNum,
        kDefaultSampleRate,
        kDefaultLeftVolume,
        kDefaultRightVolume,
        kSystemClockFrequency,
        kAuxValue1,
        kAuxValue2,
        kSpeakerTypeValue,
        kExtIndirectJumpTableSize,
        kOptionalFunctionFlag,
        kVolumeMeterLEDOnValue,
        kUserTimerType,
        kVolumeMeterPinNum,
        kUserFunctionCallLevel,
        kUserDefinedPinInfo,
        kAuxValue3,
        kKQUsedRamSize,
        kKQUsedStackSize,
        kSpeechAmplitudeTimerType,
        kKeyPadDetectDelay,
        kScanDelayCount,
        kLVDLevelMask,
        kEnableLVDDetect,
        kLVDDetectDebounceItemIndex,
        kLVDExternal,
        kLVRCountEnteringSleep,
        kIntCount
    };
    // The lists of pins, the value-name lists and the name lists, by index.
    enum E_PinList : int {
        // Indexes m_pins, which kPinListCount sizes. The named pin setters and getters pass a
        // fixed enumerator. SetPinList and GetPinListItem take a type code instead, which
        // PinListOfType turns into one of these indices.
        kKeyMatrixPins,
        kDirectTriggerPins,
        kModePins,
        kOutputPins,
        kADCPins,
        kADCChannelPins,
        kPinListCount
    };
    // kValueNamesCount sizes m_valueNames and kNamesCount sizes m_names. Each value-name list
    // pairs a name with a number and is read back one entry at a time by index.
    enum E_ValueNames : int { kKeyMatrixDebounce, kDirectTriggerDebounce, kADCConversionRate, kValueNamesCount };
    enum E_Names : int { kKeyMatrixNames, kDirectTriggerNames, kOutputPinNames, kNamesCount };

    // I_CadenscriptInfoMgr
    int32_t GetKeyMatrixInputPinNum() override { return m_int[kKeyMatrixInputPinNum]; }
    int32_t GetKeyMatrixOutputPinNum() override { return m_int[kKeyMatrixOutputPinNum]; }
    void SetKeyMatrixInputPinNum(int32_t value) override { m_int[kKeyMatrixInputPinNum] = value; }
    void SetKeyMatrixOutputPinNum(int32_t value) override { m_int[kKeyMatrixOutputPinNum] = value; }
    int32_t GetDirectTriggerNum() override { return m_int[kDirectTriggerNum]; }
    void SetDirectTriggerNum(int32_t value) override { m_int[kDirectTriggerNum] = value; }
    int32_t GetOutputPinNum() override { return m_int[kOutputPinNum]; }
    void SetOutputPinNum(int32_t value) override { m_int[kOutputPinNum] = value; }
    // Ranges are kept as (lower, upper) pairs in m_randomRanges; this count bounds the index given
    // to GetRandomRange.
    int GetRandomRangeCount() override { return static_cast<int>(m_randomRanges.size()); }
    void ClearRandomRanges() override { m_randomRanges.clear(); }
    int GetRandomRange(int index, int32_t* lower, int32_t* upper) override;
    int AddRandomRange(int32_t lower, int32_t upper) override;
    int32_t GetEventNum() override { return m_int[kEventNum]; }
    void SetEventNum(int32_t value) override { m_int[kEventNum] = value; }
    int32_t GetInstrumentNum() override { return m_int[kInstrumentNum]; }
    void SetInstrumentNum(int32_t value) override { m_int[kInstrumentNum] = value; }
    int32_t GetDefaultSampleRate() override { return m_int[kDefaultSampleRate]; }
    void SetDefaultSampleRate(int32_t value) override { m_int[kDefaultSampleRate] = value; }
    void GetDefaultVolume(int32_t* left, int32_t* right) override;
    void SetDefaultVolume(int32_t left, int32_t right) override;
    // Returns the stored list itself, so a caller's edits go straight into the settings and the
    // pointer lasts as long as the manager. The Set forms go through ReplaceNames instead.
    I_CUStringList* GetKeyMatrixNames() override { return &m_names[kKeyMatrixNames]; }
    void SetKeyMatrixNames(I_CUStringList* names) override { ReplaceNames(kKeyMatrixNames, names); }
    I_CUStringList* GetDirectTriggerNames() override { return &m_names[kDirectTriggerNames]; }
    void SetDirectTriggerNames(I_CUStringList* names) override { ReplaceNames(kDirectTriggerNames, names); }
    I_CUStringList* GetOutputPinNames() override { return &m_names[kOutputPinNames]; }
    void SetOutputPinNames(I_CUStringList* names) override { ReplaceNames(kOutputPinNames, names); }
    const char* GetSynthesisLibrary() override { return m_synthesisLibrary.c_str(); }
    void SetSynthesisLibrary(const char* name) override { m_synthesisLibrary = name; }
    // Returns the name at index in the key-matrix debounce list and writes its number through
    // value. The list is only ever set whole, from parallel name and value lists.
    const char* GetKeyMatrixDebounceTime(int index, int32_t* value) override {
        return GetValueName(kKeyMatrixDebounce, index, value);
    }
    void SetKeyMatrixDebounceTimes(I_CUStringList* names, I_CUElementList<int32_t>* values) override {
        SetValueNames(kKeyMatrixDebounce, names, values);
    }
    const char* GetDirectTriggerDebounceTime(int index, int32_t* value) override {
        return GetValueName(kDirectTriggerDebounce, index, value);
    }
    void SetDirectTriggerDebounceTimes(I_CUStringList* names, I_CUElementList<int32_t>* values) override {
        SetValueNames(kDirectTriggerDebounce, names, values);
    }
    int32_t GetSystemClockFrequency() override { return m_int[kSystemClockFrequency]; }
    void SetSystemClockFrequency(int32_t value) override { m_int[kSystemClockFrequency] = value; }
    void SetAuxValue1(int32_t value) override { m_int[kAuxValue1] = value; }
    int32_t GetAuxValue1() override { return m_int[kAuxValue1]; }
    void SetAuxValue2(int32_t value) override { m_int[kAuxValue2] = value; }
    int32_t GetAuxValue2() override { return m_int[kAuxValue2]; }
    int32_t GetSpeakerTypeValue() override { return m_int[kSpeakerTypeValue]; }
    // Unlike the other setters, this one returns the value it has just stored.
    int32_t SetSpeakerTypeValue(int32_t value) override { return m_int[kSpeakerTypeValue] = value; }
    void SetModePinNum(int32_t value) override { m_int[kModePinNum] = value; }
    int32_t GetModePinNum() override { return m_int[kModePinNum]; }
    // The mode-pin debounce is one name-value pair in m_modePinDebounce, not a list like the
    // key-matrix and direct-trigger debounce times.
    const char* GetModePinDebounceTime(int32_t* value) override;
    void SetModePinDebounceTime(const char* name, const int32_t* value) override;
    void SetExtIndirectJumpTableSize(int32_t value) override { m_int[kExtIndirectJumpTableSize] = value; }
    int32_t GetExtIndirectJumpTableSize() override { return m_int[kExtIndirectJumpTableSize]; }
    void SetOptionalFunctionFlag(int32_t value) override { m_int[kOptionalFunctionFlag] = value; }
    int32_t GetOptionalFunctionFlag() override { return m_int[kOptionalFunctionFlag]; }
    void SetADCPinNum(int32_t value) override { m_int[kADCPinNum] = value; }
    int32_t GetADCPinNum() override { return m_int[kADCPinNum]; }
    int Save(C_CUIniFile* ini) override;
    int Load(C_CUIniFile* ini) override;
    const char* GetADCConversionRate(int index, int32_t* value) override {
        return GetValueName(kADCConversionRate, index, value);
    }
    void SetADCConversionRates(I_CUStringList* names, I_CUElementList<int32_t>* values) override {
        SetValueNames(kADCConversionRate, names, values);
    }
    int32_t GetVolumeMeterPinNum() override { return m_int[kVolumeMeterPinNum]; }
    void SetVolumeMeterPinNum(int32_t value) override { m_int[kVolumeMeterPinNum] = value; }
    int32_t GetVolumeMeterLevel(int index) override;
    void SetVolumeMeterLevels(I_CUElementList<int32_t>* levels) override;
    int32_t GetVolumeMeterLEDOnValue() override { return m_int[kVolumeMeterLEDOnValue]; }
    void SetVolumeMeterLEDOnValue(int32_t value) override { m_int[kVolumeMeterLEDOnValue] = value; }
    // Nothing is kept here. With no synthesizer configuration the value is discarded, and
    // GetEnableSIM then reads 0 whatever was set.
    void SetEnableSIM(int32_t value) override {
        if (m_synth) m_synth->SetEnableSIM(value);
    }
    int32_t GetEnableSIM() override { return m_synth ? m_synth->GetEnableSIM() : 0; }
    void SetUserTimerType(int32_t value) override { m_int[kUserTimerType] = value; }
    int32_t GetUserTimerType() override { return m_int[kUserTimerType]; }
    void SetAuxValue3(int32_t value) override { m_int[kAuxValue3] = value; }
    int32_t GetAuxValue3() override { return m_int[kAuxValue3]; }
    void SetKQUsedRamSize(int32_t value) override { m_int[kKQUsedRamSize] = value; }
    int32_t GetKQUsedRamSize() override { return m_int[kKQUsedRamSize]; }
    void SetKQUsedStackSize(int32_t value) override { m_int[kKQUsedStackSize] = value; }
    int32_t GetKQUsedStackSize() override { return m_int[kKQUsedStackSize]; }
    void SetSpeechAmplitudeTimerType(int32_t value) override { m_int[kSpeechAmplitudeTimerType] = value; }
    int32_t GetSpeechAmplitudeTimerType() override { return m_int[kSpeechAmplitudeTimerType]; }

    // I_CadenscriptInfoMgr2
    void CopyFrom(int unused, I_CadenscriptInfoMgr2* source, int withPins) override;
    int IsEqual(int unused, I_CadenscriptInfoMgr2* other, int withPins) override;
    void SetUserFunctionCallLevel(int32_t value) override { m_int[kUserFunctionCallLevel] = value; }
    int32_t GetUserFunctionCallLevel() override { return m_int[kUserFunctionCallLevel]; }
    void SetUserDefinedPinInfo(int32_t value) override { m_int[kUserDefinedPinInfo] = value; }
    int32_t GetUserDefinedPinInfo() override { return m_int[kUserDefinedPinInfo]; }
    // Key-matrix and ADC-channel pins carry a key order with each port and pin, so their setters
    // take three parallel lists. The other pin lists are filled with no key-order list, and their
    // getters ask for no key order back.
    I_UserDefinedPinList* SetUserDefinedKeyMatrixPins(I_CUElementList<int32_t>* keyOrders,
                                                      I_CUElementList<int32_t>* ports,
                                                      I_CUElementList<int32_t>* pins) override {
        return FillPins(kKeyMatrixPins, keyOrders, ports, pins);
    }
    int GetUserDefinedKeyMatrixPin(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) override {
        return m_pins[kKeyMatrixPins].GetAt(index, keyOrder, port, pin);
    }
    I_UserDefinedPinList* SetUserDefinedDirectTriggerPins(I_CUElementList<int32_t>* ports,
                                                          I_CUElementList<int32_t>* pins) override {
        return FillPins(kDirectTriggerPins, nullptr, ports, pins);
    }
    int GetUserDefinedDirectTriggerPin(int index, int32_t* port, int32_t* pin) override {
        return m_pins[kDirectTriggerPins].GetAt(index, nullptr, port, pin);
    }
    I_UserDefinedPinList* SetUserDefinedModePins(I_CUElementList<int32_t>* ports,
                                                 I_CUElementList<int32_t>* pins) override {
        return FillPins(kModePins, nullptr, ports, pins);
    }
    int GetUserDefinedModePin(int index, int32_t* port, int32_t* pin) override {
        return m_pins[kModePins].GetAt(index, nullptr, port, pin);
    }
    I_UserDefinedPinList* SetUserDefinedOutputPins(I_CUElementList<int32_t>* ports,
                                                   I_CUElementList<int32_t>* pins) override {
        return FillPins(kOutputPins, nullptr, ports, pins);
    }
    int GetUserDefinedOutputPin(int index, int32_t* port, int32_t* pin) override {
        return m_pins[kOutputPins].GetAt(index, nullptr, port, pin);
    }
    I_UserDefinedPinList* SetUserDefinedADCPins(I_CUElementList<int32_t>* ports,
                                                I_CUElementList<int32_t>* pins) override {
        return FillPins(kADCPins, nullptr, ports, pins);
    }
    int GetUserDefinedADCPin(int index, int32_t* port, int32_t* pin) override {
        return m_pins[kADCPins].GetAt(index, nullptr, port, pin);
    }
    // Only the ADC-channel list has a count accessor here; it is the bound for the index given to
    // GetADCChannelPin.
    int GetADCChannelPinCount() override { return m_pins[kADCChannelPins].GetCount(); }
    I_UserDefinedPinList* SetADCChannelPins(I_CUElementList<int32_t>* keyOrders, I_CUElementList<int32_t>* ports,
                                            I_CUElementList<int32_t>* pins) override {
        return FillPins(kADCChannelPins, keyOrders, ports, pins);
    }
    int GetADCChannelPin(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) override {
        return m_pins[kADCChannelPins].GetAt(index, keyOrder, port, pin);
    }
    // Forwarded like EnableSIM: dropped without a synthesizer configuration, and read back as 0 in
    // that case.
    void SetExtMemoryChipSelectPinNum(uint16_t value) override {
        if (m_synth) m_synth->SetExtMemoryChipSelectPinNum(value);
    }
    uint16_t GetExtMemoryChipSelectPinNum() override { return m_synth ? m_synth->GetExtMemoryChipSelectPinNum() : 0; }
    // Reaches its list through the type-code path, with SetPinList and kPinListOutput turned into
    // an index by PinListOfType. It does not use a fixed E_PinList index the way
    // SetUserDefinedOutputPins does.
    I_UserDefinedPinList* SetOutputPinList(I_CUElementList<int32_t>* keyOrders, I_CUElementList<int32_t>* ports,
                                           I_CUElementList<int32_t>* pins) override {
        return SetPinList(kPinListOutput, keyOrders, ports, pins);
    }
    int GetOutputPinListItem(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) override {
        return GetPinListItem(kPinListOutput, index, keyOrder, port, pin);
    }
    // Entries of the returned list are C_KeyEntryMapAction objects owned by m_keyEntryMap, exposed
    // through I_KeyEntryMapAction.
    I_CUList<I_KeyEntryMapAction>* GetKeyEntryMap() override { return &m_keyEntryMap; }
    I_KeyEntryMapAction* FindKeyEntryMapAction(const char* keyName) override;
    int AddKeyEntryMapAction(I_KeyEntryMapAction* entry) override;
    // The IR options object is a member, so this pointer is never null and lives as long as the
    // manager.
    I_QxIROptionsExInfoMgr* GetIROptionsEx() override { return &m_irOptions; }
    int32_t GetKeyPadDetectDelay() override { return m_int[kKeyPadDetectDelay]; }
    void SetKeyPadDetectDelay(int32_t value) override { m_int[kKeyPadDetectDelay] = value; }
    int32_t GetScanDelayCount() override { return m_int[kScanDelayCount]; }
    void SetScanDelayCount(int32_t value) override { m_int[kScanDelayCount] = value; }
    const char* GetNextLVDLevel(uint8_t* index) override;
    int32_t GetLVDLevelMask() override { return m_int[kLVDLevelMask]; }
    void SetLVDLevelMask(int32_t mask) override { m_int[kLVDLevelMask] = mask; }
    // LVD levels are bits in the kLVDLevelMask slot, and AddLVDLevels ORs new bits into those
    // already set. For example, a mask of 0x1 followed by AddLVDLevels(0x4) gives 0x5, and adding
    // 0x1 again leaves 0x5. SetLVDLevelMask and ClearLVDLevels replace the whole mask.
    void AddLVDLevels(int32_t mask) override { m_int[kLVDLevelMask] |= mask; }
    void ClearLVDLevels() override { m_int[kLVDLevelMask] = 0; }
    int32_t GetEnableLVDDetect() override { return m_int[kEnableLVDDetect]; }
    void SetEnableLVDDetect(int32_t value) override { m_int[kEnableLVDDetect] = value; }
    int32_t GetLVDDetectDebounceItemIndex() override { return m_int[kLVDDetectDebounceItemIndex]; }
    void SetLVDDetectDebounceItemIndex(int32_t value) override { m_int[kLVDDetectDebounceItemIndex] = value; }
    int32_t GetLVDExternal() override { return m_int[kLVDExternal]; }
    void SetLVDExternal(int32_t value) override { m_int[kLVDExternal] = value; }
    int32_t GetLVRCountEnteringSleep() override { return m_int[kLVRCountEnteringSleep]; }
    void SetLVRCountEnteringSleep(int32_t value) override { m_int[kLVRCountEnteringSleep] = value; }
    // A null out pointer is ignored, and the stored record is left unchanged.
    void GetPowerDetect(S_PowerDetect* out) override {
        if (out) *out = m_powerDetect;
    }
    // A null record leaves the stored record as it was. Either way the result points at the member
    // record, so SetPowerDetect(nullptr) gives read access to it by pointer.
    const S_PowerDetect* SetPowerDetect(const S_PowerDetect* record) override {
        if (record) m_powerDetect = *record;
        return &m_powerDetect;
    }
    // type is a type code rather than an E_PinList index; PinListOfType turns it into the list to
    // fill.
    I_UserDefinedPinList* SetPinList(int type, I_CUElementList<int32_t>* keyOrders, I_CUElementList<int32_t>* ports,
                                     I_CUElementList<int32_t>* pins) override;
    int GetPinListItem(int type, int index, int32_t* keyOrder, int32_t* port, int32_t* pin) override;

    // One row of the key table, and the row kinds that build it (each row holds its own load,
    // save, copy and compare); both are defined with the table in the source file.
    struct S_KeyRow;
    struct S_Rows;

private:
    // One entry of a pin list. For lists filled without key orders, keyOrder is never returned,
    // because their getters pass no key-order output.
    struct S_Pin {
        int32_t keyOrder, port, pin;
    };
    // entries is public so the manager fills the vector directly, and GetCount is simply its size.
    class C_PinList : public I_UserDefinedPinList {
    public:
        int GetCount() override { return static_cast<int>(entries.size()); }
        int GetAt(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) override;
        std::vector<S_Pin> entries;
    };
    // A name paired with a number. It is used for the debounce and conversion-rate lists and for
    // the single mode-pin debounce.
    struct S_ValueName {
        C_CUString name;
        int32_t value;
    };

    // The pin list of a type code, or -1.
    static int PinListOfType(int type);
    // list is an E_PinList index. keyOrders is null for the lists whose entries carry only a port
    // and a pin.
    I_UserDefinedPinList* FillPins(int list, I_CUElementList<int32_t>* keyOrders, I_CUElementList<int32_t>* ports,
                                   I_CUElementList<int32_t>* pins);
    // Backs every name-list setter; list is an E_Names index.
    void ReplaceNames(int list, I_CUStringList* names);
    // list is an E_ValueNames index. The returned name belongs to the stored entry, and value
    // receives that entry's number.
    const char* GetValueName(int list, int index, int32_t* value);
    // Sets a whole value-name list from parallel name and value lists, indexed by E_ValueNames.
    void SetValueNames(int list, I_CUStringList* names, I_CUElementList<int32_t>* values);

    I_SynthLibConfigInfoMgr* m_synth;  // not owned
    std::string m_programFolder;
    // Scalar settings by E_Int index; the size is fixed by kIntCount.
    int32_t m_int[kIntCount];
    // Returned by pointer from SetPowerDetect and copied out whole by GetPowerDetect.
    S_PowerDetect m_powerDetect;
    C_CUString m_synthesisLibrary;
    // Each pair is (lower, upper) in the order the ranges were stored.
    std::vector<std::pair<int32_t, int32_t>> m_randomRanges;
    C_CUStringList m_names[kNamesCount];
    std::vector<S_ValueName> m_valueNames[kValueNamesCount];
    // Kept apart from m_valueNames because the mode pin has one debounce entry rather than a list.
    S_ValueName m_modePinDebounce{"", 0};
    C_CUElementList<int32_t> m_volumeMeterLevels;
    // Indexed by E_PinList; the ADC-channel and key-matrix lists are the ones that carry key
    // orders.
    C_PinList m_pins[kPinListCount];
    // Holds C_KeyEntryMapAction objects and exposes them as I_KeyEntryMapAction through
    // GetKeyEntryMap.
    C_CUList<C_KeyEntryMapAction, I_KeyEntryMapAction, 1> m_keyEntryMap;
    // Held by value, so GetIROptionsEx always returns the same object for the life of the manager.
    C_QxIROptionsExInfoMgr m_irOptions;
};
