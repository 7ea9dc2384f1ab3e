#include "CadenscriptInfoMgr.h"

#include <cstdio>
#include <iterator>

#include "common/CUDllFile.h"
#include "common/CUIniFile.h"
#include "common/NameCompare.h"
#include "common/SectionRows.h"
#include "platform/ProfileFile.h"

using M = C_CadenscriptInfoMgr;
using I_Script = I_CadenscriptInfoMgr2;

enum class C_CadenscriptInfoMgr::E_Family : int {
    None, RandomRanges, Names, ValueNames, ModePin, SynthesisLibrary, VolumeLevels, Pins, PowerDetect,
};

namespace {

using section::kRowChecked;
using section::kRowNoCompare;
using section::kRowNoCopy;
// A setting is saved checked and neither copied nor compared unless its row says otherwise.
constexpr uint8_t kSaved = kRowChecked | kRowNoCopy | kRowNoCompare;
constexpr uint8_t kCompared = kRowChecked;                // CopyFrom copies it and IsEqual compares it
constexpr uint8_t kCopied = kRowChecked | kRowNoCompare;  // CopyFrom copies it, IsEqual does not compare it

constexpr const char* kTarnFile = "Tarn.cfg";
constexpr const char* kTarnSection = "IDESystem";
constexpr const char* kVersionKey = "KDQVersion";
constexpr const char* kProjectSection = "Project";
// "KDQVersion" is read into a 128-byte buffer.
constexpr size_t kVersionBuffer = 128;

std::string Key(const char* prefix, int i, const char* suffix) {
    char text[160];
    std::snprintf(text, sizeof text, "%s%d%s", prefix, i, suffix);
    return text;
}

// The low-voltage levels: mask bit and name, in the order GetNextLVDLevel walks them.
struct S_LVDLevel {
    int32_t bit;
    const char* name;
};
constexpr S_LVDLevel kLVDLevels[] = {
    {0x20, "2.2V"}, {0x10, "2.4V"}, {0x01, "2.7V"}, {0x02, "3.3V"}, {0x04, "4.0V"},
    {0x08, "4.7V"}, {0x40, "2.9V"}, {0x80, "2.75V"}, {0x100, "2.3V"}, {0x200, "3.0V"},
};

constexpr S_PowerDetect kPowerDetectInit = {1, 25, 0, 4, {200, 400, 800, 1200}};
constexpr const char* kPowerDetectKeys[4] = {"PD_ADCChannel", "PD_Threshold", "PD_ClapDetetion", "PD_LevelNumber"};
constexpr const char* kPowerDetectLevelKey = "PD_LevelValue_%d";

// Pin-list type codes and the list each selects.
struct S_PinType {
    int type;
    int list;
};
constexpr S_PinType kPinTypes[] = {
    {kPinListADC, M::kADCPins},   {kPinListKeyMatrix, M::kKeyMatrixPins}, {kPinListDirectTrigger, M::kDirectTriggerPins},
    {kPinListOutput, M::kOutputPins}, {kPinListMode, M::kModePins},
};

// Counts read from a settings file or set by a host bound every loop over list items: a count
// past this many (a damaged or hostile file) walks no further than this.
constexpr int kMaxItems = 65536;
int Bounded(int64_t count) { return count < 0 ? 0 : count > kMaxItems ? kMaxItems : static_cast<int>(count); }
int64_t Product(int32_t a, int32_t b) { return int64_t{a} * b; }

// How many entries of a pin or value-name list IsEqual compares, from this object's counts;
// -1: the whole list (count and each entry).
int ComparedPins(int list, const int32_t* v) {
    switch (list) {
    case M::kKeyMatrixPins: return Bounded(Product(v[M::kKeyMatrixInputPinNum], v[M::kKeyMatrixOutputPinNum]));
    case M::kDirectTriggerPins: return Bounded(v[M::kDirectTriggerNum]);
    case M::kModePins: return Bounded(v[M::kModePinNum]);
    case M::kOutputPins: return Bounded(int64_t{v[M::kVolumeMeterPinNum]} + v[M::kOutputPinNum]);
    case M::kADCPins: return Bounded(v[M::kADCPinNum]);
    default: return -1;
    }
}
int ComparedValueNames(int list, const int32_t* v) {
    switch (list) {
    case M::kKeyMatrixDebounce: return Bounded(Product(v[M::kKeyMatrixInputPinNum], v[M::kKeyMatrixOutputPinNum]));
    case M::kDirectTriggerDebounce: return Bounded(v[M::kDirectTriggerNum]);
    default: return Bounded(v[M::kADCPinNum]);
    }
}

// A pin list of another object, read through its interface.
int OthersPin(I_Script& o, int list, int index, int32_t* keyOrder, int32_t* port, int32_t* pin) {
    *keyOrder = 0;
    switch (list) {
    case M::kKeyMatrixPins: return o.GetUserDefinedKeyMatrixPin(index, keyOrder, port, pin);
    case M::kDirectTriggerPins: return o.GetUserDefinedDirectTriggerPin(index, port, pin);
    case M::kModePins: return o.GetUserDefinedModePin(index, port, pin);
    case M::kOutputPins: return o.GetUserDefinedOutputPin(index, port, pin);
    case M::kADCPins: return o.GetUserDefinedADCPin(index, port, pin);
    default: return o.GetADCChannelPin(index, keyOrder, port, pin);
    }
}
const char* OthersValueName(I_Script& o, int list, int index, int32_t* value) {
    switch (list) {
    case M::kKeyMatrixDebounce: return o.GetKeyMatrixDebounceTime(index, value);
    case M::kDirectTriggerDebounce: return o.GetDirectTriggerDebounceTime(index, value);
    default: return o.GetADCConversionRate(index, value);
    }
}

}  // namespace

struct C_CadenscriptInfoMgr::S_KeyRow {
    const char* key;        // the INI key (a family's key or prefix); null: kept in memory only
    E_Family family;        // None: one integer setting
    int index;              // E_Int of a setting, or the list of a family
    int32_t init;
    int32_t loadDefault;
    uint8_t flags;
    int32_t (*get)(I_Script&);  // a setting's getter, for comparing with and copying from another object
};

namespace {

using Row = C_CadenscriptInfoMgr::S_KeyRow;
using F = C_CadenscriptInfoMgr::E_Family;

// A getter of another object's setting (declared in either interface).
template <auto Get>
int32_t Read(I_Script& other) {
    return (other.*Get)();
}

constexpr Row Int(const char* key, int index, int32_t (*get)(I_Script&), uint8_t flags = kSaved, int32_t init = 0,
                  int32_t loadDefault = 0) {
    return {key, F::None, index, init, loadDefault, flags, get};
}
constexpr Row Fam(const char* key, F family, int list = 0) { return {key, family, list, 0, 0, kRowChecked, nullptr}; }

// Every setting, in the order Save writes the keys and Load reads them.
constexpr Row kKeyRows[] = {
    Int("KeyMatrixInputPinNum", M::kKeyMatrixInputPinNum, Read<&I_Script::GetKeyMatrixInputPinNum>, kCompared),
    Int("KeyMatrixOutputPinNum", M::kKeyMatrixOutputPinNum, Read<&I_Script::GetKeyMatrixOutputPinNum>, kCompared),
    Int("ADCPinNum", M::kADCPinNum, Read<&I_Script::GetADCPinNum>, kCompared),
    Int("ModePinNum", M::kModePinNum, Read<&I_Script::GetModePinNum>, kCompared),
    Int("DirectTriggerNum", M::kDirectTriggerNum, Read<&I_Script::GetDirectTriggerNum>, kCompared),
    Int("OutputPinNum", M::kOutputPinNum, Read<&I_Script::GetOutputPinNum>, kCompared),
    Int("EventNum", M::kEventNum, Read<&I_Script::GetEventNum>, kCompared),
    Int("InstrumentNum", M::kInstrumentNum, Read<&I_Script::GetInstrumentNum>, kCompared),
    Int("DefaultSampleRate", M::kDefaultSampleRate, Read<&I_Script::GetDefaultSampleRate>),
    Int("DefaultLeftVolume", M::kDefaultLeftVolume, nullptr),
    Int("DefaultRightVolume", M::kDefaultRightVolume, nullptr),
    Int("SystemClockFrequency", M::kSystemClockFrequency, Read<&I_Script::GetSystemClockFrequency>),
    Int("SpeakerTypeValue", M::kSpeakerTypeValue, Read<&I_Script::GetSpeakerTypeValue>, kCompared),
    Int("ExtIndirectJumpTableSize", M::kExtIndirectJumpTableSize, Read<&I_Script::GetExtIndirectJumpTableSize>),
    Int("OptionalFunctionFlag", M::kOptionalFunctionFlag, Read<&I_Script::GetOptionalFunctionFlag>, kCompared),
    Fam("RandomRange", F::RandomRanges),
    Fam("KeyMatrixName", F::Names, M::kKeyMatrixNames),
    Fam("DirectTriggerName", F::Names, M::kDirectTriggerNames),
    Fam("OutputPinName", F::Names, M::kOutputPinNames),
    Fam("KeyMatrix_DebounceTime", F::ValueNames, M::kKeyMatrixDebounce),
    Fam("DirectTrigger_DebounceTime", F::ValueNames, M::kDirectTriggerDebounce),
    Fam("ModePin_DebounceTime", F::ModePin),
    Fam("SynthesisLibrary", F::SynthesisLibrary),
    Fam("ADCConversionRate", F::ValueNames, M::kADCConversionRate),
    Int("VolumeMeterPinNum", M::kVolumeMeterPinNum, Read<&I_Script::GetVolumeMeterPinNum>, kCompared),
    Int("VolumeMeterLEDOnValue", M::kVolumeMeterLEDOnValue, Read<&I_Script::GetVolumeMeterLEDOnValue>, kCompared, 0, 1),
    Fam("VolumeMeterVolumeLevel%d", F::VolumeLevels),
    Int("UserFunctionCallLevel", M::kUserFunctionCallLevel, Read<&I_Script::GetUserFunctionCallLevel>, kCompared, 2, 2),
    Int("UserTimerType", M::kUserTimerType, Read<&I_Script::GetUserTimerType>, 0, 0, 3),
    Int("KQUsedRamSize", M::kKQUsedRamSize, Read<&I_Script::GetKQUsedRamSize>, kRowNoCompare),
    Int("KQUsedStackSize", M::kKQUsedStackSize, Read<&I_Script::GetKQUsedStackSize>, kRowNoCompare),
    Int("KeyPadDetectDelay", M::kKeyPadDetectDelay, Read<&I_Script::GetKeyPadDetectDelay>, kCopied),
    Int("ScanDelayCount", M::kScanDelayCount, Read<&I_Script::GetScanDelayCount>, kCopied, 1, 1),
    Int("EnableLVDDetect", M::kEnableLVDDetect, Read<&I_Script::GetEnableLVDDetect>, kCopied),
    Int("LVDDetectDebounceItemIndex", M::kLVDDetectDebounceItemIndex, Read<&I_Script::GetLVDDetectDebounceItemIndex>,
        kCopied),
    Int("LVDExternal", M::kLVDExternal, Read<&I_Script::GetLVDExternal>, kCopied),
    Int("LVRCountEnteringSleep", M::kLVRCountEnteringSleep, Read<&I_Script::GetLVRCountEnteringSleep>, kCopied),
    Int("UserDefinedPinInfo", M::kUserDefinedPinInfo, Read<&I_Script::GetUserDefinedPinInfo>, kCompared),
    Fam("UserDefinedKeyMatrixInfo", F::Pins, M::kKeyMatrixPins),
    Fam("UserDefinedDirectTriggerInfo", F::Pins, M::kDirectTriggerPins),
    Fam("UserDefinedModePinInfo", F::Pins, M::kModePins),
    Fam("UserDefinedOutputPinInfo", F::Pins, M::kOutputPins),
    Fam("UserDefinedADCPinInfo", F::Pins, M::kADCPins),
    Fam("ADCChannelPinInfo", F::Pins, M::kADCChannelPins),
    Fam("PD_", F::PowerDetect),
    Int("SpeechAmplitudeTimerType", M::kSpeechAmplitudeTimerType, Read<&I_Script::GetSpeechAmplitudeTimerType>, kCopied, 0, 3),
    // Kept in memory only.
    Int(nullptr, M::kAuxValue1, Read<&I_Script::GetAuxValue1>),
    Int(nullptr, M::kAuxValue2, Read<&I_Script::GetAuxValue2>),
    Int(nullptr, M::kAuxValue3, Read<&I_Script::GetAuxValue3>, kCompared),
    Int(nullptr, M::kLVDLevelMask, Read<&I_Script::GetLVDLevelMask>),
};

constexpr bool EveryIntHasOneRow() {
    int rows[M::kIntCount] = {};
    for (const Row& row : kKeyRows)
        if (row.family == F::None) ++rows[row.index];
    for (int count : rows)
        if (count != 1) return false;
    return true;
}
static_assert(EveryIntHasOneRow(), "every setting needs exactly one row");

std::vector<int32_t> Values(I_CUElementList<int32_t>* list) {
    std::vector<int32_t> out;
    int32_t v = 0;
    for (int i = 0; list && list->GetAt(i, &v, nullptr); ++i) out.push_back(v);
    return out;
}

}  // namespace

C_CadenscriptInfoMgr::C_CadenscriptInfoMgr(I_SynthLibConfigInfoMgr* synth, const std::string& programFolder)
    : m_synth(synth), m_programFolder(programFolder.empty() ? std::string(GetModuleFolder(1)) : programFolder),
      m_powerDetect(kPowerDetectInit) {
    if (m_programFolder.back() != '/' && m_programFolder.back() != '\\') m_programFolder += '/';
    for (const Row& row : kKeyRows)
        if (row.family == F::None) m_int[row.index] = row.init;
}

C_CadenscriptInfoMgr::~C_CadenscriptInfoMgr() = default;

int C_CadenscriptInfoMgr::C_PinList::GetAt(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) {
    if (index < 0 || index >= GetCount()) return 0;
    const S_Pin& e = entries[static_cast<size_t>(index)];
    if (keyOrder) *keyOrder = e.keyOrder;
    if (port) *port = e.port;
    if (pin) *pin = e.pin;
    return 1;
}

int C_CadenscriptInfoMgr::GetRandomRange(int index, int32_t* lower, int32_t* upper) {
    if (index < 0 || index >= GetRandomRangeCount()) return 0;
    if (lower) *lower = m_randomRanges[static_cast<size_t>(index)].first;
    if (upper) *upper = m_randomRanges[static_cast<size_t>(index)].second;
    return 1;
}

int C_CadenscriptInfoMgr::AddRandomRange(int32_t lower, int32_t upper) {
    m_randomRanges.emplace_back(lower, upper);
    return 1;
}

void C_CadenscriptInfoMgr::GetDefaultVolume(int32_t* left, int32_t* right) {
    if (left) *left = m_int[kDefaultLeftVolume];
    if (right) *right = m_int[kDefaultRightVolume];
}

void C_CadenscriptInfoMgr::SetDefaultVolume(int32_t left, int32_t right) {
    m_int[kDefaultLeftVolume] = left;
    m_int[kDefaultRightVolume] = right;
}

void C_CadenscriptInfoMgr::ReplaceNames(int list, I_CUStringList* names) {
    m_names[list].RemoveAll();
    if (names && names != &m_names[list]) m_names[list].AddList(names);
}

const char* C_CadenscriptInfoMgr::GetValueName(int list, int index, int32_t* value) {
    const std::vector<S_ValueName>& items = m_valueNames[list];
    bool ok = index >= 0 && static_cast<size_t>(index) < items.size();
    if (value) *value = ok ? items[static_cast<size_t>(index)].value : 0;
    return ok ? items[static_cast<size_t>(index)].name.c_str() : nullptr;
}

void C_CadenscriptInfoMgr::SetValueNames(int list, I_CUStringList* names, I_CUElementList<int32_t>* values) {
    std::vector<S_ValueName> items;
    int32_t value = 0;
    for (int i = 0; names && i < names->GetCount() && values && values->GetAt(i, &value, nullptr); ++i)
        items.push_back({names->GetAt(i), value});
    m_valueNames[list] = std::move(items);
}

const char* C_CadenscriptInfoMgr::GetModePinDebounceTime(int32_t* value) {
    if (value) *value = m_modePinDebounce.value;
    return m_modePinDebounce.name.c_str();
}

void C_CadenscriptInfoMgr::SetModePinDebounceTime(const char* name, const int32_t* value) {
    m_modePinDebounce.name = name;
    m_modePinDebounce.value = value ? *value : 0;
}

int32_t C_CadenscriptInfoMgr::GetVolumeMeterLevel(int index) {
    int32_t level = 0;
    return m_volumeMeterLevels.GetAt(index, &level, nullptr) ? level : 0;
}

void C_CadenscriptInfoMgr::SetVolumeMeterLevels(I_CUElementList<int32_t>* levels) {
    std::vector<int32_t> values = Values(levels);  // the list may be our own
    m_volumeMeterLevels.RemoveAll();
    for (int32_t v : values) m_volumeMeterLevels.Add(v, nullptr);
}

int C_CadenscriptInfoMgr::PinListOfType(int type) {
    for (const S_PinType& t : kPinTypes)
        if (t.type == type) return t.list;
    return -1;
}

I_UserDefinedPinList* C_CadenscriptInfoMgr::FillPins(int list, I_CUElementList<int32_t>* keyOrders,
                                                     I_CUElementList<int32_t>* ports,
                                                     I_CUElementList<int32_t>* pins) {
    // Read the sources first: they may be lists this object handed out.
    const std::vector<int32_t> orders = Values(keyOrders), portValues = Values(ports), pinValues = Values(pins);
    C_PinList& target = m_pins[list];
    target.entries.clear();
    for (size_t i = 0; i < portValues.size(); ++i) {
        if (i >= pinValues.size() || (!orders.empty() && i >= orders.size())) return nullptr;
        target.entries.push_back({orders.empty() ? 0 : orders[i], portValues[i], pinValues[i]});
    }
    return &target;
}

I_UserDefinedPinList* C_CadenscriptInfoMgr::SetPinList(int type, I_CUElementList<int32_t>* keyOrders,
                                                       I_CUElementList<int32_t>* ports,
                                                       I_CUElementList<int32_t>* pins) {
    int list = PinListOfType(type);
    return list < 0 ? nullptr : FillPins(list, keyOrders, ports, pins);
}

int C_CadenscriptInfoMgr::GetPinListItem(int type, int index, int32_t* keyOrder, int32_t* port, int32_t* pin) {
    int list = PinListOfType(type);
    return list < 0 ? 0 : m_pins[list].GetAt(index, keyOrder, port, pin);
}

I_KeyEntryMapAction* C_CadenscriptInfoMgr::FindKeyEntryMapAction(const char* keyName) {
    if (!keyName) return nullptr;
    for (int i = 0; C_KeyEntryMapAction* entry = m_keyEntryMap.ItemAt(i); ++i)
        if (NamesEqual(entry->GetKeyName(), keyName)) return entry;
    return nullptr;
}

int C_CadenscriptInfoMgr::AddKeyEntryMapAction(I_KeyEntryMapAction* entry) {
    if (!entry) return 0;
    return m_keyEntryMap.Add(new C_KeyEntryMapAction(entry->GetKeyName(), entry->GetActionName()));
}

const char* C_CadenscriptInfoMgr::GetNextLVDLevel(uint8_t* index) {
    if (!index) return nullptr;
    for (size_t i = *index; i < std::size(kLVDLevels); ++i)
        if (m_int[kLVDLevelMask] & kLVDLevels[i].bit) {
            *index = static_cast<uint8_t>(i + 1);
            return kLVDLevels[i].name;
        }
    return nullptr;
}

int C_CadenscriptInfoMgr::Save(C_CUIniFile* ini) {
    if (!ini) return 0;
    C_ProfileFile tarn;
    tarn.Load(m_programFolder + kTarnFile);
    std::string version = tarn.GetString(kTarnSection, kVersionKey, "", kVersionBuffer);
    if (!ini->SetString(kProjectSection, kVersionKey, version.c_str(), 1, 0, 0)) return 0;
    for (const Row& row : kKeyRows) {
        if (!row.key) continue;
        int ok = row.family == F::None ? ini->SetInt(kSectionName, row.key, m_int[row.index], 1) : SaveFamily(*ini, row);
        if (!ok && (row.flags & kRowChecked)) return 0;
    }
    return m_synth ? m_synth->SaveToIni(ini) : 1;
}

int C_CadenscriptInfoMgr::SaveFamily(C_CUIniFile& ini, const Row& row) {
    const char* s = kSectionName;
    switch (row.family) {
    case F::RandomRanges: {
        if (!ini.SetInt(s, "RandomRangeNum", GetRandomRangeCount(), 1)) return 0;
        for (int i = 1; i <= GetRandomRangeCount(); ++i) {
            const auto& range = m_randomRanges[static_cast<size_t>(i - 1)];
            if (!ini.SetInt(s, Key("RandomRange", i, "_LowerBound").c_str(), range.first, 1) ||
                !ini.SetInt(s, Key("RandomRange", i, "_UpperBound").c_str(), range.second, 1))
                return 0;
        }
        return 1;
    }
    case F::Names: return ini.SetStringList(s, row.key, &m_names[row.index], 1, 0, 0);
    case F::ValueNames: {
        const std::vector<S_ValueName>& items = m_valueNames[row.index];
        if (!ini.SetInt(s, (std::string(row.key) + "Num").c_str(), static_cast<int>(items.size()), 1)) return 0;
        for (size_t i = 0; i < items.size(); ++i) {
            int n = static_cast<int>(i + 1);
            if (!ini.SetString(s, Key(row.key, n, "_Name").c_str(), items[i].name.c_str(), 1, 0, 0) ||
                !ini.SetInt(s, Key(row.key, n, "_Value").c_str(), items[i].value, 1))
                return 0;
        }
        return 1;
    }
    case F::ModePin:
        return ini.SetString(s, (std::string(row.key) + "_Name").c_str(), m_modePinDebounce.name.c_str(), 1, 0, 0) &&
               ini.SetInt(s, (std::string(row.key) + "_Value").c_str(), m_modePinDebounce.value, 1);
    case F::SynthesisLibrary: return ini.SetString(s, row.key, m_synthesisLibrary.c_str(), 1, 0, 0);
    case F::VolumeLevels:
        for (int i = 1, n = Bounded(m_int[kVolumeMeterPinNum]); i <= n; ++i) {
            char key[64];
            std::snprintf(key, sizeof key, row.key, i);
            if (!ini.SetInt(s, key, GetVolumeMeterLevel(i - 1), 1)) return 0;
        }
        return 1;
    case F::Pins: {
        static constexpr const char* kFields[] = {"_KeyOrder", "_PortIndex", "_PinIndex"};
        const std::vector<S_Pin>& entries = m_pins[row.index].entries;
        if (!ini.SetInt(s, (std::string(row.key) + "Num").c_str(), static_cast<int>(entries.size()), 1)) return 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const int32_t values[3] = {entries[i].keyOrder, entries[i].port, entries[i].pin};
            for (int f = 0; f < 3; ++f)
                if (!ini.SetInt(s, Key(row.key, static_cast<int>(i + 1), kFields[f]).c_str(), values[f], 1)) return 0;
        }
        // One stale item of a longer list goes, in memory and in the file on disk, so that a later
        // save of either does not bring it back.
        const std::string path = ini.GetFileName();
        for (const char* field : kFields) {
            std::string key = Key(row.key, static_cast<int>(entries.size() + 1), field);
            ini.ClearKey(s, key.c_str());
            if (!path.empty() && FileExists(path)) WriteProfileString(path, s, key.c_str(), nullptr);
        }
        return 1;
    }
    case F::PowerDetect: {
        const int32_t values[4] = {m_powerDetect.adcChannel, m_powerDetect.threshold, m_powerDetect.clapDetection,
                                   m_powerDetect.levelNumber};
        for (int i = 0; i < 4; ++i)
            if (!ini.SetInt(s, kPowerDetectKeys[i], values[i], 1)) return 0;
        for (int i = 0; i < 4; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, kPowerDetectLevelKey, i);
            if (!ini.SetInt(s, key, m_powerDetect.levels[i], 1)) return 0;
        }
        return 1;
    }
    case F::None: break;
    }
    return 0;
}

int C_CadenscriptInfoMgr::Load(C_CUIniFile* ini) {
    if (!ini) return 0;
    for (const Row& row : kKeyRows) {
        if (!row.key) continue;
        if (row.family == F::None) m_int[row.index] = ini->GetInt(kSectionName, row.key, row.loadDefault);
        else LoadFamily(*ini, row);
    }
    return m_synth ? m_synth->LoadFromIni(ini) : 1;
}

void C_CadenscriptInfoMgr::LoadFamily(C_CUIniFile& ini, const Row& row) {
    const char* s = kSectionName;
    auto text = [&](const std::string& key) {
        const char* value = ini.GetString(s, key.c_str(), INI_PATH_NONE, 0);
        return C_CUString(value);
    };
    switch (row.family) {
    case F::RandomRanges: {
        int n = Bounded(ini.GetInt(s, "RandomRangeNum", 0));
        for (int i = 1; i <= n; ++i)
            AddRandomRange(ini.GetInt(s, Key("RandomRange", i, "_LowerBound").c_str(), 0),
                           ini.GetInt(s, Key("RandomRange", i, "_UpperBound").c_str(), 0));
        break;
    }
    case F::Names: ReplaceNames(row.index, ini.GetStringList(s, row.key, INI_PATH_NONE, 0)); break;
    case F::ValueNames: {
        int n = Bounded(ini.GetInt(s, (std::string(row.key) + "Num").c_str(), 0));
        for (int i = 1; i <= n; ++i)
            m_valueNames[row.index].push_back(
                {text(Key(row.key, i, "_Name")), ini.GetInt(s, Key(row.key, i, "_Value").c_str(), 0)});
        break;
    }
    case F::ModePin:
        m_modePinDebounce = {text(std::string(row.key) + "_Name"),
                             ini.GetInt(s, (std::string(row.key) + "_Value").c_str(), 0)};
        break;
    case F::SynthesisLibrary: m_synthesisLibrary = text(row.key); break;
    case F::VolumeLevels:
        m_volumeMeterLevels.RemoveAll();
        for (int i = 1, n = Bounded(m_int[kVolumeMeterPinNum]); i <= n; ++i) {
            char key[64];
            std::snprintf(key, sizeof key, row.key, i);
            m_volumeMeterLevels.Add(ini.GetInt(s, key, 0), nullptr);
        }
        break;
    case F::Pins: {
        int n = Bounded(ini.GetInt(s, (std::string(row.key) + "Num").c_str(), 0));
        for (int i = 1; i <= n; ++i)
            m_pins[row.index].entries.push_back({ini.GetInt(s, Key(row.key, i, "_KeyOrder").c_str(), 0),
                                                 ini.GetInt(s, Key(row.key, i, "_PortIndex").c_str(), 0),
                                                 ini.GetInt(s, Key(row.key, i, "_PinIndex").c_str(), 0)});
        break;
    }
    case F::PowerDetect: {
        m_powerDetect = kPowerDetectInit;
        int32_t* fields[4] = {&m_powerDetect.adcChannel, &m_powerDetect.threshold, &m_powerDetect.clapDetection,
                              &m_powerDetect.levelNumber};
        for (int i = 0; i < 4; ++i) *fields[i] = ini.GetInt(s, kPowerDetectKeys[i], *fields[i]);
        for (int i = 0; i < 4; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, kPowerDetectLevelKey, i);
            m_powerDetect.levels[i] = ini.GetInt(s, key, 0);
        }
        break;
    }
    case F::None: break;
    }
}

int C_CadenscriptInfoMgr::IsEqual(int, I_CadenscriptInfoMgr2* other, int withPins) {
    if (!other) return 0;
    if (other == this) return 1;
    // Key-entry map: each of the other's entries at the same index here, names exactly equal.
    I_CUList<I_KeyEntryMapAction>* theirs = other->GetKeyEntryMap();
    for (int i = 0; theirs && i < theirs->GetCount(); ++i) {
        I_KeyEntryMapAction* a = theirs->GetAt(i);
        C_KeyEntryMapAction* mine = m_keyEntryMap.ItemAt(i);
        if (!a || !mine || std::string(mine->GetKeyName()) != a->GetKeyName() ||
            std::string(mine->GetActionName()) != a->GetActionName())
            return 0;
    }
    if (GetEnableSIM() != other->GetEnableSIM()) return 0;
    if (GetExtMemoryChipSelectPinNum() != other->GetExtMemoryChipSelectPinNum()) return 0;
    for (const Row& row : kKeyRows) {
        if (row.family == F::None) {
            if (!(row.flags & kRowNoCompare) && m_int[row.index] != row.get(*other)) return 0;
        } else if (!FamilyEqual(row, *other, withPins)) {
            return 0;
        }
    }
    S_IROptionsEx mine, others;
    m_irOptions.GetOptions(&mine);
    I_QxIROptionsExInfoMgr* theirOptions = other->GetIROptionsEx();
    if (!theirOptions) return 0;
    theirOptions->GetOptions(&others);
    return IROptionsEqual(mine, others);
}

bool C_CadenscriptInfoMgr::FamilyEqual(const Row& row, I_CadenscriptInfoMgr2& other, int withPins) {
    switch (row.family) {
    case F::RandomRanges: {
        if (GetRandomRangeCount() != other.GetRandomRangeCount()) return false;
        for (int i = 0; i < GetRandomRangeCount(); ++i) {
            int32_t a = 0, b = 0, c = 0, d = 0;
            GetRandomRange(i, &a, &b);
            other.GetRandomRange(i, &c, &d);
            if (a != c || b != d) return false;
        }
        return true;
    }
    case F::ValueNames:
        for (int i = 0, n = ComparedValueNames(row.index, m_int); i < n; ++i) {
            int32_t a = 0, b = 0;
            GetValueName(row.index, i, &a);
            OthersValueName(other, row.index, i, &b);
            if (a != b) return false;
        }
        return true;
    case F::ModePin: {
        int32_t value = 0;
        other.GetModePinDebounceTime(&value);
        return value == m_modePinDebounce.value;
    }
    case F::SynthesisLibrary: {
        const char* theirs = other.GetSynthesisLibrary();
        return m_synthesisLibrary == (theirs ? theirs : "");
    }
    case F::VolumeLevels:
        for (int i = 0, n = Bounded(m_int[kVolumeMeterPinNum]); i < n; ++i)
            if (GetVolumeMeterLevel(i) != other.GetVolumeMeterLevel(i)) return false;
        return true;
    case F::Pins: {
        int n = ComparedPins(row.index, m_int);
        if (n >= 0 && !withPins) return true;
        if (n < 0) {
            n = m_pins[row.index].GetCount();
            if (n != other.GetADCChannelPinCount()) return false;
        }
        for (int i = 0; i < n; ++i) {
            int32_t a[3] = {}, b[3] = {};
            int okA = m_pins[row.index].GetAt(i, &a[0], &a[1], &a[2]);
            int okB = OthersPin(other, row.index, i, &b[0], &b[1], &b[2]);
            if (okA != okB || a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) return false;
        }
        return true;
    }
    case F::PowerDetect: {
        S_PowerDetect theirs{};
        other.GetPowerDetect(&theirs);
        const S_PowerDetect& mine = m_powerDetect;
        if (mine.adcChannel != theirs.adcChannel || mine.threshold != theirs.threshold ||
            mine.clapDetection != theirs.clapDetection || mine.levelNumber != theirs.levelNumber)
            return false;
        for (int i = 0; i < 4; ++i)
            if (mine.levels[i] != theirs.levels[i]) return false;
        return true;
    }
    case F::Names:  // the name lists are not compared
    case F::None: break;
    }
    return true;
}

void C_CadenscriptInfoMgr::CopyFrom(int, I_CadenscriptInfoMgr2* source, int withPins) {
    if (!source || source == this) return;
    I_CUList<I_KeyEntryMapAction>* theirs = source->GetKeyEntryMap();
    for (int i = 0, n = theirs ? theirs->GetCount() : 0; i < n; ++i) AddKeyEntryMapAction(theirs->GetAt(i));
    SetEnableSIM(source->GetEnableSIM());
    SetExtMemoryChipSelectPinNum(source->GetExtMemoryChipSelectPinNum());
    for (const Row& row : kKeyRows) {
        if (row.family == F::None) {
            if (!(row.flags & kRowNoCopy)) m_int[row.index] = row.get(*source);
        } else {
            CopyFamily(row, *source, withPins);
        }
    }
    if (I_QxIROptionsExInfoMgr* options = source->GetIROptionsEx()) {
        S_IROptionsEx record;
        options->GetOptions(&record);
        m_irOptions.SetOptions(&record);
    }
}

void C_CadenscriptInfoMgr::CopyFamily(const Row& row, I_CadenscriptInfoMgr2& source, int withPins) {
    switch (row.family) {
    case F::RandomRanges: {
        std::vector<std::pair<int32_t, int32_t>> ranges;
        for (int i = 0, n = source.GetRandomRangeCount(); i < n; ++i) {
            int32_t lower = 0, upper = 0;
            source.GetRandomRange(i, &lower, &upper);
            ranges.emplace_back(lower, upper);
        }
        m_randomRanges = std::move(ranges);
        break;
    }
    case F::ValueNames: {
        C_CUStringList names;
        C_CUElementList<int32_t> values;
        int32_t value = 0;
        for (int i = 0; const char* name = OthersValueName(source, row.index, i, &value); ++i) {
            names.Add(name);
            values.Add(value, nullptr);
        }
        SetValueNames(row.index, &names, &values);
        break;
    }
    case F::ModePin: {
        int32_t value = 0;
        const char* name = source.GetModePinDebounceTime(&value);
        SetModePinDebounceTime(name, &value);
        break;
    }
    case F::SynthesisLibrary: SetSynthesisLibrary(source.GetSynthesisLibrary()); break;
    case F::VolumeLevels: {
        C_CUElementList<int32_t> levels;
        for (int i = 0, n = Bounded(source.GetVolumeMeterPinNum()); i < n; ++i)
            levels.Add(source.GetVolumeMeterLevel(i), nullptr);
        SetVolumeMeterLevels(&levels);
        break;
    }
    case F::Pins: {
        if (ComparedPins(row.index, m_int) >= 0 && !withPins) break;
        C_CUElementList<int32_t> orders, ports, pins;
        int32_t keyOrder = 0, port = 0, pin = 0;
        for (int i = 0; OthersPin(source, row.index, i, &keyOrder, &port, &pin); ++i) {
            orders.Add(keyOrder, nullptr);
            ports.Add(port, nullptr);
            pins.Add(pin, nullptr);
        }
        FillPins(row.index, &orders, &ports, &pins);
        break;
    }
    case F::PowerDetect: {
        S_PowerDetect record{};
        source.GetPowerDetect(&record);
        SetPowerDetect(&record);
        break;
    }
    case F::Names:  // the name lists are not copied
    case F::None: break;
    }
}
