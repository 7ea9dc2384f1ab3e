/*
 * Keeps a script project's settings in memory: an integer array indexed by the kIntCount
 * enumeration, pin lists, name lists, value-name lists, random ranges, a power-detect record and a
 * few strings. It moves them between an ini section and another object of the same interface, and
 * compares them with one. A constexpr table, kKeyRows, drives most of this work: each row carries
 * save, load and reset functions and, where it applies, copy and compare functions. The section
 * helpers walk the table for Save, Load, the constructor's reset, CopyFrom and IsEqual. Integer
 * rows come from S_Rows::Int, given an index and a getter on the other object's interface;
 * list-shaped settings use family rows built from S_Rows' nested structs. A static_assert checks
 * at compile time that each integer index has exactly one row.
 */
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

namespace {

using section::kRowChecked;
using section::kRowNoCompare;
using section::kRowNoCopy;
// A setting is saved checked and neither copied nor compared unless its row says otherwise.
constexpr uint8_t kSaved = kRowChecked | kRowNoCopy | kRowNoCompare;
constexpr uint8_t kCompared = kRowChecked;                // CopyFrom copies it and IsEqual compares it
constexpr uint8_t kCopied = kRowChecked | kRowNoCompare;  // CopyFrom copies it, IsEqual does not compare it

// Save copies the version key from [IDESystem] in the program folder's Tarn.cfg into the project's
// [Project] section.
constexpr const char* kTarnFile = "Tarn.cfg";
constexpr const char* kTarnSection = "IDESystem";
constexpr const char* kVersionKey = "KDQVersion";
constexpr const char* kProjectSection = "Project";
// "KDQVersion" is read into a 128-byte buffer.
constexpr size_t kVersionBuffer = 128;

// Builds keys such as RandomRange3_LowerBound; snprintf truncates anything past 159 characters
// instead of overrunning.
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
// The bits are not in ascending order, so GetNextLVDLevel reports names in this table's order, not
// by bit value.
constexpr S_LVDLevel kLVDLevels[] = {
    {0x20, "2.2V"}, {0x10, "2.4V"}, {0x01, "2.7V"},  {0x02, "3.3V"},  {0x04, "4.0V"},
    {0x08, "4.7V"}, {0x40, "2.9V"}, {0x80, "2.75V"}, {0x100, "2.3V"}, {0x200, "3.0V"},
};

// Power-detect defaults: ADC channel 1, threshold 25, clap detection 0, level number 4, and levels
// 200 to 1200. The constructor and each load start from this record.
constexpr S_PowerDetect kPowerDetectInit = {1, 25, 0, 4, {200, 400, 800, 1200}};
// These keys are indexed in step with the four fields that PowerDetect::Save and Load list in the
// same order.
constexpr const char* kPowerDetectKeys[4] = {"PD_ADCChannel", "PD_Threshold", "PD_ClapDetetion", "PD_LevelNumber"};
// A printf format given a level index from 0, so the keys run from PD_LevelValue_0 to
// PD_LevelValue_3.
constexpr const char* kPowerDetectLevelKey = "PD_LevelValue_%d";

// Pin-list type codes and the list each selects.
struct S_PinType {
    int type;
    int list;
};
// Maps the public type codes onto the internal list indices; a type missing from the table makes
// PinListOfType give -1.
constexpr S_PinType kPinTypes[] = {
    {kPinListADC, M::kADCPins},
    {kPinListKeyMatrix, M::kKeyMatrixPins},
    {kPinListDirectTrigger, M::kDirectTriggerPins},
    {kPinListOutput, M::kOutputPins},
    {kPinListMode, M::kModePins},
};

// Counts read from a settings file or set by a host bound every loop over list items: a count
// past this many (a damaged or hostile file) walks no further than this.
constexpr int kMaxItems = 65536;
// Example: a file stating 100000 items walks 65536 of them, and a negative count walks none.
int Bounded(int64_t count) { return count < 0 ? 0 : count > kMaxItems ? kMaxItems : static_cast<int>(count); }
// Multiplies in 64 bits, so two large int32 pin counts cannot overflow before Bounded clamps the
// result.
int64_t Product(int32_t a, int32_t b) { return int64_t{a} * b; }

// How many entries of a pin or value-name list IsEqual compares, from this object's counts;
// -1: the whole list (count and each entry).
int ComparedPins(int list, const int32_t* v) {
    // Example: a key matrix of 4 inputs by 3 outputs compares 12 pins. The output list compares
    // the volume-meter pins plus the output pins.
    switch (list) {
    case M::kKeyMatrixPins: return Bounded(Product(v[M::kKeyMatrixInputPinNum], v[M::kKeyMatrixOutputPinNum]));
    case M::kDirectTriggerPins: return Bounded(v[M::kDirectTriggerNum]);
    case M::kModePins: return Bounded(v[M::kModePinNum]);
    case M::kOutputPins: return Bounded(int64_t{v[M::kVolumeMeterPinNum]} + v[M::kOutputPinNum]);
    case M::kADCPins: return Bounded(v[M::kADCPinNum]);
    default: return -1;
    }
}
// Lists other than the two debounce lists, such as the ADC conversion rates that kKeyRows also
// uses, follow the ADC pin count.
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
    // Only the key-matrix and ADC-channel getters receive keyOrder. The other cases leave the zero
    // set above, so copies and comparisons see 0 for them.
    switch (list) {
    case M::kKeyMatrixPins: return o.GetUserDefinedKeyMatrixPin(index, keyOrder, port, pin);
    case M::kDirectTriggerPins: return o.GetUserDefinedDirectTriggerPin(index, port, pin);
    case M::kModePins: return o.GetUserDefinedModePin(index, port, pin);
    case M::kOutputPins: return o.GetUserDefinedOutputPin(index, port, pin);
    case M::kADCPins: return o.GetUserDefinedADCPin(index, port, pin);
    // The default case serves kADCChannelPins, the one list read through GetADCChannelPin rather
    // than a user-defined getter.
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

// Adds to the generic row the index of the integer the row owns, which EveryIntHasOneRow counts.
struct C_CadenscriptInfoMgr::S_KeyRow : section::S_SectionRow<C_CadenscriptInfoMgr, I_CadenscriptInfoMgr2> {
    int intIndex;  // E_Int of a setting's row; -1 for a family
};

// The row kinds of the key table. Copy and compare are handed this object as `to` and `a` (the
// walks are called with it), so the rows reach its values through Self.
struct C_CadenscriptInfoMgr::S_Rows {
    using Base = section::S_SectionRow<M, I_Script>;
    using W = section::C_SectionWriter;
    using Rd = section::C_SectionReader;
    static constexpr const char* s = kSectionName;

    // The walks pass this object as `to` or `a`, so the downcast is made only on those parameters.
    // `from` and `b` are read through the interface alone.
    static M& Self(I_Script& mine) { return static_cast<M&>(mine); }
    static C_CUString Text(Rd& r, const std::string& key) {
        return C_CUString(r.Ini()->GetString(s, key.c_str(), INI_PATH_NONE, 0));
    }
    static std::string Suffixed(const Base& row, const char* suffix) { return std::string(row.key) + suffix; }

    // One integer setting; without a getter it is neither copied nor compared, without a key it
    // is kept in memory only.
    template <int I, auto Getter, int32_t Init = 0>
    static constexpr S_KeyRow Int(const char* key, uint8_t flags = kSaved, int32_t loadDefault = 0) {
        // Save succeeds without writing when there is no key, so rows kept only in memory never
        // fail a save. Reset puts Init back.
        S_KeyRow row{{key, double(loadDefault), flags,
                      [](M& self, W& w, const Base& row) { return !row.key || w.Int(row.key, self.m_int[I]); },
                      [](M& self, Rd& r, const Base& row) {
                          // Without a key the load leaves the value as it was.
                          if (row.key) self.m_int[I] = r.Int(row.key, static_cast<int>(row.loadDefault));
                      },
                      nullptr, nullptr, [](M& self, const Base&) { self.m_int[I] = Init; }},
                     I};
        // A nullptr getter has type std::nullptr_t, so the test is decided at compile time and
        // such rows get no copy or compare.
        if constexpr (!std::is_null_pointer_v<decltype(Getter)>) {
            row.copy = [](I_Script& from, I_Script& to) { Self(to).m_int[I] = Getter(from); };
            row.same = [](I_Script& a, I_Script& b, const Base&) { return Self(a).m_int[I] == Getter(b); };
        }
        return row;
    }

    template <class F>
    static constexpr S_KeyRow Family(const char* key, uint8_t flags = kRowChecked) {
        return {section::FamilyRow<M, I_Script, F>(key, flags), -1};
    }

    // "RandomRangeNum", then a lower and an upper bound a range.
    struct RandomRanges {
        static bool Save(M& self, W& w, const Base&) {
            // The count is written first, then the ranges numbered from 1.
            if (!w.Int("RandomRangeNum", self.GetRandomRangeCount())) return false;
            for (int i = 1; i <= self.GetRandomRangeCount(); ++i) {
                const auto& range = self.m_randomRanges[static_cast<size_t>(i - 1)];
                if (!w.Int(Key("RandomRange", i, "_LowerBound"), range.first) ||
                    !w.Int(Key("RandomRange", i, "_UpperBound"), range.second))
                    return false;
            }
            return true;
        }
        static void Load(M& self, Rd& r, const Base&) {
            // Ranges are appended to those already held, not put in their place.
            int n = Bounded(r.Int("RandomRangeNum", 0));
            for (int i = 1; i <= n; ++i)
                self.AddRandomRange(r.Int(Key("RandomRange", i, "_LowerBound"), 0),
                                    r.Int(Key("RandomRange", i, "_UpperBound"), 0));
        }
        static void Copy(I_Script& from, I_Script& to) {
            // The ranges are collected into a local vector and moved in whole, replacing this
            // object's ranges.
            std::vector<std::pair<int32_t, int32_t>> ranges;
            for (int i = 0, n = from.GetRandomRangeCount(); i < n; ++i) {
                int32_t lower = 0, upper = 0;
                from.GetRandomRange(i, &lower, &upper);
                ranges.emplace_back(lower, upper);
            }
            Self(to).m_randomRanges = std::move(ranges);
        }
        static bool Same(I_Script& a, I_Script& b, const Base&) {
            if (a.GetRandomRangeCount() != b.GetRandomRangeCount()) return false;
            for (int i = 0; i < a.GetRandomRangeCount(); ++i) {
                int32_t w = 0, x = 0, y = 0, z = 0;
                a.GetRandomRange(i, &w, &x);
                b.GetRandomRange(i, &y, &z);
                if (w != y || x != z) return false;
            }
            return true;
        }
    };

    // A name list under a key prefix; neither copied nor compared.
    template <int List>
    struct Names {
        static bool Save(M& self, W& w, const Base& row) {
            // Writes the whole list under the row's key prefix; SetStringList decides the layout
            // of the keys.
            return w.Ini()->SetStringList(s, row.key, &self.m_names[List], 1, 0, 0) != 0;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            self.ReplaceNames(List, r.Ini()->GetStringList(s, row.key, INI_PATH_NONE, 0));
        }
    };

    // "<key>Num", then a name and a value an item; the load adds to the list.
    template <int List>
    struct ValueNames {
        static bool Save(M& self, W& w, const Base& row) {
            const std::vector<S_ValueName>& items = self.m_valueNames[List];
            // Example: two items under KeyMatrix_DebounceTime write KeyMatrix_DebounceTimeNum=2,
            // then KeyMatrix_DebounceTime1_Name, KeyMatrix_DebounceTime1_Value, and so on for item
            // 2.
            if (!w.Int(Suffixed(row, "Num"), static_cast<int>(items.size()))) return false;
            for (size_t i = 0; i < items.size(); ++i) {
                int n = static_cast<int>(i + 1);
                if (!w.Ini()->SetString(s, Key(row.key, n, "_Name").c_str(), items[i].name.c_str(), 1, 0, 0) ||
                    !w.Int(Key(row.key, n, "_Value"), items[i].value))
                    return false;
            }
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            // Items are appended to the list already held; a missing value reads 0.
            int n = Bounded(r.Int(Suffixed(row, "Num"), 0));
            for (int i = 1; i <= n; ++i)
                self.m_valueNames[List].push_back(
                    {Text(r, Key(row.key, i, "_Name")), r.Int(Key(row.key, i, "_Value"), 0)});
        }
        static void Copy(I_Script& from, I_Script& to) {
            C_CUStringList names;
            C_CUElementList<int32_t> values;
            int32_t value = 0;
            // Walks the other object until its getter returns a null name, so the other's item
            // count is never asked for.
            for (int i = 0; const char* name = OthersValueName(from, List, i, &value); ++i) {
                names.Add(name);
                values.Add(value, nullptr);
            }
            Self(to).SetValueNames(List, &names, &values);
        }
        // The values of the items this object's counts name.
        static bool Same(I_Script& a, I_Script& b, const Base&) {
            M& self = Self(a);
            // Only values are compared, and only up to this object's count; items the other holds
            // beyond that count do not matter.
            for (int i = 0, n = ComparedValueNames(List, self.m_int); i < n; ++i) {
                int32_t x = 0, y = 0;
                self.GetValueName(List, i, &x);
                OthersValueName(b, List, i, &y);
                if (x != y) return false;
            }
            return true;
        }
    };

    // "<key>_Name" and "<key>_Value"; compared by the value.
    struct ModePin {
        static bool Save(M& self, W& w, const Base& row) {
            const std::string name = Suffixed(row, "_Name");
            return w.Ini()->SetString(s, name.c_str(), self.m_modePinDebounce.name.c_str(), 1, 0, 0) &&
                   w.Int(Suffixed(row, "_Value"), self.m_modePinDebounce.value);
        }
        static void Load(M& self, Rd& r, const Base& row) {
            // Both fields replace the held pair; a missing value reads 0.
            self.m_modePinDebounce = {Text(r, Suffixed(row, "_Name")), r.Int(Suffixed(row, "_Value"), 0)};
        }
        static void Copy(I_Script& from, I_Script& to) {
            int32_t value = 0;
            const char* name = from.GetModePinDebounceTime(&value);
            Self(to).SetModePinDebounceTime(name, &value);
        }
        static bool Same(I_Script& a, I_Script& b, const Base&) {
            int32_t value = 0;
            b.GetModePinDebounceTime(&value);
            // Only the value is compared, so the names may differ.
            return value == Self(a).m_modePinDebounce.value;
        }
    };

    struct SynthesisLibrary {
        static bool Save(M& self, W& w, const Base& row) {
            return w.Ini()->SetString(s, row.key, self.m_synthesisLibrary.c_str(), 1, 0, 0) != 0;
        }
        static void Load(M& self, Rd& r, const Base& row) { self.m_synthesisLibrary = Text(r, row.key); }
        static void Copy(I_Script& from, I_Script& to) { Self(to).SetSynthesisLibrary(from.GetSynthesisLibrary()); }
        static bool Same(I_Script& a, I_Script& b, const Base&) {
            const char* theirs = b.GetSynthesisLibrary();
            // A null library name from the other side counts as empty.
            return Self(a).m_synthesisLibrary == (theirs ? theirs : "");
        }
    };

    // One level a volume-meter pin ("<key>" with the pin's number).
    struct VolumeLevels {
        // row.key is itself the printf format VolumeMeterVolumeLevel%d, so pin 3 gives
        // VolumeMeterVolumeLevel3.
        static std::string LevelKey(const Base& row, int i) {
            char key[64];
            std::snprintf(key, sizeof key, row.key, i);
            return key;
        }
        static bool Save(M& self, W& w, const Base& row) {
            // Writes one key per pin, numbered from 1, for as many pins as the count states.
            for (int i = 1, n = Bounded(self.m_int[kVolumeMeterPinNum]); i <= n; ++i)
                if (!w.Int(LevelKey(row, i), self.GetVolumeMeterLevel(i - 1))) return false;
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            self.m_volumeMeterLevels.RemoveAll();
            // Depends on VolumeMeterPinNum already being loaded; its row sits before this one in
            // kKeyRows.
            for (int i = 1, n = Bounded(self.m_int[kVolumeMeterPinNum]); i <= n; ++i)
                self.m_volumeMeterLevels.Add(r.Int(LevelKey(row, i), 0), nullptr);
        }
        static void Copy(I_Script& from, I_Script& to) {
            C_CUElementList<int32_t> levels;
            // Takes the count from the other object, clamped like every count that comes from
            // outside.
            for (int i = 0, n = Bounded(from.GetVolumeMeterPinNum()); i < n; ++i)
                levels.Add(from.GetVolumeMeterLevel(i), nullptr);
            Self(to).SetVolumeMeterLevels(&levels);
        }
        static bool Same(I_Script& a, I_Script& b, const Base&) {
            M& self = Self(a);
            for (int i = 0, n = Bounded(self.m_int[kVolumeMeterPinNum]); i < n; ++i)
                if (self.GetVolumeMeterLevel(i) != b.GetVolumeMeterLevel(i)) return false;
            return true;
        }
    };

    // A pin list: "<key>Num", then key order, port and pin an item; the load adds to the list.
    template <int List>
    struct Pins {
        // The field suffixes, in the order each entry's three values are written.
        static constexpr const char* kFields[] = {"_KeyOrder", "_PortIndex", "_PinIndex"};
        static bool Save(M& self, W& w, const Base& row) {
            const std::vector<S_Pin>& entries = self.m_pins[List].entries;
            if (!w.Int(Suffixed(row, "Num"), static_cast<int>(entries.size()))) return false;
            for (size_t i = 0; i < entries.size(); ++i) {
                const int32_t values[3] = {entries[i].keyOrder, entries[i].port, entries[i].pin};
                for (int f = 0; f < 3; ++f)
                    if (!w.Int(Key(row.key, static_cast<int>(i + 1), kFields[f]), values[f])) return false;
            }
            // One stale item of a longer list goes, in memory and in the file on disk, so that a
            // later save of either does not bring it back.
            const std::string path = w.Ini()->GetFileName();
            // Example: after saving 3 entries, the keys UserDefinedKeyMatrixInfo4_KeyOrder,
            // 4_PortIndex and 4_PinIndex are cleared.
            for (const char* field : kFields) {
                std::string key = Key(row.key, static_cast<int>(entries.size() + 1), field);
                w.Ini()->ClearKey(s, key.c_str());
                // Only a file that already exists is rewritten, so a save to a new path creates
                // nothing at this step.
                if (!path.empty() && FileExists(path)) WriteProfileString(path, s, key.c_str(), nullptr);
            }
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            int n = Bounded(r.Int(Suffixed(row, "Num"), 0));
            // Items are appended; a missing field reads 0.
            for (int i = 1; i <= n; ++i)
                self.m_pins[List].entries.push_back({r.Int(Key(row.key, i, "_KeyOrder"), 0),
                                                     r.Int(Key(row.key, i, "_PortIndex"), 0),
                                                     r.Int(Key(row.key, i, "_PinIndex"), 0)});
        }
        static void Copy(I_Script& from, I_Script& to) {
            C_CUElementList<int32_t> orders, ports, pins;
            int32_t keyOrder = 0, port = 0, pin = 0;
            // Stops at the first index the other object's getter refuses.
            for (int i = 0; OthersPin(from, List, i, &keyOrder, &port, &pin); ++i) {
                orders.Add(keyOrder, nullptr);
                ports.Add(port, nullptr);
                pins.Add(pin, nullptr);
            }
            // FillPins replaces the whole list, and it reads these local lists before clearing the
            // target.
            Self(to).FillPins(List, &orders, &ports, &pins);
        }
        // The items this object's counts name; the ADC channel pins as a whole list.
        static bool Same(I_Script& a, I_Script& b, const Base&) {
            M& self = Self(a);
            // For the ADC channel pins ComparedPins gives -1. The counts of both sides must then
            // match before any item is compared.
            int n = ComparedPins(List, self.m_int);
            if (n < 0) {
                n = self.m_pins[List].GetCount();
                if (n != b.GetADCChannelPinCount()) return false;
            }
            for (int i = 0; i < n; ++i) {
                int32_t x[3] = {}, y[3] = {};
                int okX = self.m_pins[List].GetAt(i, &x[0], &x[1], &x[2]);
                int okY = OthersPin(b, List, i, &y[0], &y[1], &y[2]);
                // The success flags are compared too, so an item present on one side only fails
                // the match.
                if (okX != okY || x[0] != y[0] || x[1] != y[1] || x[2] != y[2]) return false;
            }
            return true;
        }
    };

    // "PD_..." keys: four fields and four level values.
    struct PowerDetect {
        static std::string LevelKey(int i) {
            char key[32];
            std::snprintf(key, sizeof key, kPowerDetectLevelKey, i);
            return key;
        }
        static bool Save(M& self, W& w, const Base&) {
            const S_PowerDetect& pd = self.m_powerDetect;
            const int32_t values[4] = {pd.adcChannel, pd.threshold, pd.clapDetection, pd.levelNumber};
            for (int i = 0; i < 4; ++i)
                if (!w.Int(kPowerDetectKeys[i], values[i])) return false;
            for (int i = 0; i < 4; ++i)
                if (!w.Int(LevelKey(i), pd.levels[i])) return false;
            return true;
        }
        static void Load(M& self, Rd& r, const Base&) {
            S_PowerDetect& pd = self.m_powerDetect;
            // Starts from the defaults, so a missing field keeps its default, while a missing
            // level value reads 0.
            pd = kPowerDetectInit;
            int32_t* fields[4] = {&pd.adcChannel, &pd.threshold, &pd.clapDetection, &pd.levelNumber};
            for (int i = 0; i < 4; ++i) *fields[i] = r.Int(kPowerDetectKeys[i], *fields[i]);
            for (int i = 0; i < 4; ++i) pd.levels[i] = r.Int(LevelKey(i), 0);
        }
        static void Copy(I_Script& from, I_Script& to) {
            // Zero-initialised before the other object fills it in.
            S_PowerDetect record{};
            from.GetPowerDetect(&record);
            Self(to).SetPowerDetect(&record);
        }
        static bool Same(I_Script& a, I_Script& b, const Base&) {
            S_PowerDetect theirs{};
            b.GetPowerDetect(&theirs);
            const S_PowerDetect& mine = Self(a).m_powerDetect;
            if (mine.adcChannel != theirs.adcChannel || mine.threshold != theirs.threshold ||
                mine.clapDetection != theirs.clapDetection || mine.levelNumber != theirs.levelNumber)
                return false;
            for (int i = 0; i < 4; ++i)
                if (mine.levels[i] != theirs.levels[i]) return false;
            return true;
        }
    };
};

namespace {

using Row = C_CadenscriptInfoMgr::S_KeyRow;
using R = C_CadenscriptInfoMgr::S_Rows;
// A pin list copied and compared only when the caller asks for the pins.
constexpr uint8_t kWithPins = kRowChecked | section::kRowOptional;

// A getter of another object's setting (declared in either interface).
template <auto Get>
int32_t Read(I_Script& other) {
    // Calls a member-function pointer on the other object. Read<&I_Script::GetX> is a plain
    // function that Int can take as its Getter template argument.
    return (other.*Get)();
}

// Every setting, in the order Save writes the keys and Load reads them.
constexpr Row kKeyRows[] = {
    R::Int<M::kKeyMatrixInputPinNum, Read<&I_Script::GetKeyMatrixInputPinNum>>("KeyMatrixInputPinNum", kCompared),
    R::Int<M::kKeyMatrixOutputPinNum, Read<&I_Script::GetKeyMatrixOutputPinNum>>("KeyMatrixOutputPinNum", kCompared),
    R::Int<M::kADCPinNum, Read<&I_Script::GetADCPinNum>>("ADCPinNum", kCompared),
    R::Int<M::kModePinNum, Read<&I_Script::GetModePinNum>>("ModePinNum", kCompared),
    R::Int<M::kDirectTriggerNum, Read<&I_Script::GetDirectTriggerNum>>("DirectTriggerNum", kCompared),
    R::Int<M::kOutputPinNum, Read<&I_Script::GetOutputPinNum>>("OutputPinNum", kCompared),
    R::Int<M::kEventNum, Read<&I_Script::GetEventNum>>("EventNum", kCompared),
    R::Int<M::kInstrumentNum, Read<&I_Script::GetInstrumentNum>>("InstrumentNum", kCompared),
    R::Int<M::kDefaultSampleRate, Read<&I_Script::GetDefaultSampleRate>>("DefaultSampleRate"),
    R::Int<M::kDefaultLeftVolume, nullptr>("DefaultLeftVolume"),
    R::Int<M::kDefaultRightVolume, nullptr>("DefaultRightVolume"),
    R::Int<M::kSystemClockFrequency, Read<&I_Script::GetSystemClockFrequency>>("SystemClockFrequency"),
    R::Int<M::kSpeakerTypeValue, Read<&I_Script::GetSpeakerTypeValue>>("SpeakerTypeValue", kCompared),
    R::Int<M::kExtIndirectJumpTableSize, Read<&I_Script::GetExtIndirectJumpTableSize>>("ExtIndirectJumpTableSize"),
    R::Int<M::kOptionalFunctionFlag, Read<&I_Script::GetOptionalFunctionFlag>>("OptionalFunctionFlag", kCompared),
    R::Family<R::RandomRanges>("RandomRange"),
    R::Family<R::Names<M::kKeyMatrixNames>>("KeyMatrixName"),
    R::Family<R::Names<M::kDirectTriggerNames>>("DirectTriggerName"),
    R::Family<R::Names<M::kOutputPinNames>>("OutputPinName"),
    R::Family<R::ValueNames<M::kKeyMatrixDebounce>>("KeyMatrix_DebounceTime"),
    R::Family<R::ValueNames<M::kDirectTriggerDebounce>>("DirectTrigger_DebounceTime"),
    R::Family<R::ModePin>("ModePin_DebounceTime"),
    R::Family<R::SynthesisLibrary>("SynthesisLibrary"),
    R::Family<R::ValueNames<M::kADCConversionRate>>("ADCConversionRate"),
    R::Int<M::kVolumeMeterPinNum, Read<&I_Script::GetVolumeMeterPinNum>>("VolumeMeterPinNum", kCompared),
    R::Int<M::kVolumeMeterLEDOnValue, Read<&I_Script::GetVolumeMeterLEDOnValue>>("VolumeMeterLEDOnValue", kCompared, 1),
    R::Family<R::VolumeLevels>("VolumeMeterVolumeLevel%d"),
    R::Int<M::kUserFunctionCallLevel, Read<&I_Script::GetUserFunctionCallLevel>, 2>("UserFunctionCallLevel", kCompared,
                                                                                    2),
    R::Int<M::kUserTimerType, Read<&I_Script::GetUserTimerType>>("UserTimerType", 0, 3),
    R::Int<M::kKQUsedRamSize, Read<&I_Script::GetKQUsedRamSize>>("KQUsedRamSize", kRowNoCompare),
    R::Int<M::kKQUsedStackSize, Read<&I_Script::GetKQUsedStackSize>>("KQUsedStackSize", kRowNoCompare),
    R::Int<M::kKeyPadDetectDelay, Read<&I_Script::GetKeyPadDetectDelay>>("KeyPadDetectDelay", kCopied),
    R::Int<M::kScanDelayCount, Read<&I_Script::GetScanDelayCount>, 1>("ScanDelayCount", kCopied, 1),
    R::Int<M::kEnableLVDDetect, Read<&I_Script::GetEnableLVDDetect>>("EnableLVDDetect", kCopied),
    R::Int<M::kLVDDetectDebounceItemIndex, Read<&I_Script::GetLVDDetectDebounceItemIndex>>("LVDDetectDebounceItemIndex",
                                                                                           kCopied),
    R::Int<M::kLVDExternal, Read<&I_Script::GetLVDExternal>>("LVDExternal", kCopied),
    R::Int<M::kLVRCountEnteringSleep, Read<&I_Script::GetLVRCountEnteringSleep>>("LVRCountEnteringSleep", kCopied),
    R::Int<M::kUserDefinedPinInfo, Read<&I_Script::GetUserDefinedPinInfo>>("UserDefinedPinInfo", kCompared),
    R::Family<R::Pins<M::kKeyMatrixPins>>("UserDefinedKeyMatrixInfo", kWithPins),
    R::Family<R::Pins<M::kDirectTriggerPins>>("UserDefinedDirectTriggerInfo", kWithPins),
    R::Family<R::Pins<M::kModePins>>("UserDefinedModePinInfo", kWithPins),
    R::Family<R::Pins<M::kOutputPins>>("UserDefinedOutputPinInfo", kWithPins),
    R::Family<R::Pins<M::kADCPins>>("UserDefinedADCPinInfo", kWithPins),
    R::Family<R::Pins<M::kADCChannelPins>>("ADCChannelPinInfo"),
    R::Family<R::PowerDetect>("PD_"),
    R::Int<M::kSpeechAmplitudeTimerType, Read<&I_Script::GetSpeechAmplitudeTimerType>>("SpeechAmplitudeTimerType",
                                                                                       kCopied, 3),
    // Kept in memory only.
    R::Int<M::kAuxValue1, Read<&I_Script::GetAuxValue1>>(nullptr),
    R::Int<M::kAuxValue2, Read<&I_Script::GetAuxValue2>>(nullptr),
    R::Int<M::kAuxValue3, Read<&I_Script::GetAuxValue3>>(nullptr, kCompared),
    R::Int<M::kLVDLevelMask, Read<&I_Script::GetLVDLevelMask>>(nullptr),
};

// Counts the rows of each integer index at compile time; a duplicate or forgotten row fails the
// static_assert below.
constexpr bool EveryIntHasOneRow() {
    int rows[M::kIntCount] = {};
    for (const Row& row : kKeyRows)
        if (row.intIndex >= 0) ++rows[row.intIndex];
    for (int count : rows)
        if (count != 1) return false;
    return true;
}
static_assert(EveryIntHasOneRow(), "every setting needs exactly one row");

// Copies an element list into a vector up to the first index GetAt refuses; a null list gives an
// empty vector.
std::vector<int32_t> Values(I_CUElementList<int32_t>* list) {
    std::vector<int32_t> out;
    int32_t v = 0;
    for (int i = 0; list && list->GetAt(i, &v, nullptr); ++i) out.push_back(v);
    return out;
}

}  // namespace

C_CadenscriptInfoMgr::C_CadenscriptInfoMgr(I_SynthLibConfigInfoMgr* synth, const std::string& programFolder)
    : m_synth(synth),
      m_programFolder(programFolder.empty() ? std::string(GetModuleFolder(1)) : programFolder),
      m_powerDetect(kPowerDetectInit) {
    // A folder without a trailing separator gets '/', so that m_programFolder + kTarnFile forms a
    // path.
    if (m_programFolder.back() != '/' && m_programFolder.back() != '\\') m_programFolder += '/';
    // Resets every row. Integer rows take their Init values: ScanDelayCount 1,
    // UserFunctionCallLevel 2, and 0 for the rest.
    section::ResetRows(kKeyRows, *this);
}

C_CadenscriptInfoMgr::~C_CadenscriptInfoMgr() = default;

int C_CadenscriptInfoMgr::C_PinList::GetAt(int index, int32_t* keyOrder, int32_t* port, int32_t* pin) {
    // An index out of range returns 0 with the outputs untouched; any output pointer may be null.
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
    // An index out of range gives value 0 and a null name; the null name is what ends the walk in
    // ValueNames::Copy.
    if (value) *value = ok ? items[static_cast<size_t>(index)].value : 0;
    return ok ? items[static_cast<size_t>(index)].name.c_str() : nullptr;
}

void C_CadenscriptInfoMgr::SetValueNames(int list, I_CUStringList* names, I_CUElementList<int32_t>* values) {
    std::vector<S_ValueName> items;
    int32_t value = 0;
    // Pairs names with values by index and stops at the end of the shorter list, or at once if
    // either list is null.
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
    // An index past the list reads 0, so VolumeLevels::Same sees a missing level as 0.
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
                                                     I_CUElementList<int32_t>* ports, I_CUElementList<int32_t>* pins) {
    // Read the sources first: they may be lists this object handed out.
    const std::vector<int32_t> orders = Values(keyOrders), portValues = Values(ports), pinValues = Values(pins);
    C_PinList& target = m_pins[list];
    target.entries.clear();
    for (size_t i = 0; i < portValues.size(); ++i) {
        // The ports set the count. With too few pins, or with key orders given but too few, it
        // returns nullptr and keeps the entries filled so far. Example: 3 ports and 2 pins keep
        // two entries. An empty key-order list stands for all zeros.
        if (i >= pinValues.size() || (!orders.empty() && i >= orders.size())) return nullptr;
        target.entries.push_back({orders.empty() ? 0 : orders[i], portValues[i], pinValues[i]});
    }
    return &target;
}

I_UserDefinedPinList* C_CadenscriptInfoMgr::SetPinList(int type, I_CUElementList<int32_t>* keyOrders,
                                                       I_CUElementList<int32_t>* ports,
                                                       I_CUElementList<int32_t>* pins) {
    // An unknown type gives nullptr and leaves every list untouched.
    int list = PinListOfType(type);
    return list < 0 ? nullptr : FillPins(list, keyOrders, ports, pins);
}

int C_CadenscriptInfoMgr::GetPinListItem(int type, int index, int32_t* keyOrder, int32_t* port, int32_t* pin) {
    int list = PinListOfType(type);
    return list < 0 ? 0 : m_pins[list].GetAt(index, keyOrder, port, pin);
}

I_KeyEntryMapAction* C_CadenscriptInfoMgr::FindKeyEntryMapAction(const char* keyName) {
    if (!keyName) return nullptr;
    // Walks until ItemAt returns null and matches with NamesEqual, while IsEqual below compares
    // names exactly.
    for (int i = 0; C_KeyEntryMapAction* entry = m_keyEntryMap.ItemAt(i); ++i)
        if (NamesEqual(entry->GetKeyName(), keyName)) return entry;
    return nullptr;
}

int C_CadenscriptInfoMgr::AddKeyEntryMapAction(I_KeyEntryMapAction* entry) {
    if (!entry) return 0;
    // Stores a fresh copy of the two names, not the caller's entry, and does not look for an
    // existing entry of the same key.
    return m_keyEntryMap.Add(new C_KeyEntryMapAction(entry->GetKeyName(), entry->GetActionName()));
}

const char* C_CadenscriptInfoMgr::GetNextLVDLevel(uint8_t* index) {
    if (!index) return nullptr;
    // *index is both the start and the resume point; it is set just past each match. Example: mask
    // 0x21 gives 2.2V with index 1, then 2.7V with index 3, then null.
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
    // The result of the load is not checked, and the version falls back to the empty default,
    // which is still written.
    tarn.Load(m_programFolder + kTarnFile);
    std::string version = tarn.GetString(kTarnSection, kVersionKey, "", kVersionBuffer);
    if (!ini->SetString(kProjectSection, kVersionKey, version.c_str(), 1, 0, 0)) return 0;
    section::C_SectionWriter w(ini, kSectionName);
    // Rows are written in kKeyRows order. A failed write ends the save with 0 before the synth
    // settings are saved.
    if (!section::SaveRows(kKeyRows, *this, w)) return 0;
    // Without a synth manager the save ends here with success.
    return m_synth ? m_synth->SaveToIni(ini) : 1;
}

int C_CadenscriptInfoMgr::Load(C_CUIniFile* ini) {
    if (!ini) return 0;
    section::C_SectionReader r(ini, kSectionName);
    // The result depends only on the synth manager; the row load reports nothing.
    section::LoadRows(kKeyRows, *this, r);
    return m_synth ? m_synth->LoadFromIni(ini) : 1;
}

int C_CadenscriptInfoMgr::IsEqual(int, I_CadenscriptInfoMgr2* other, int withPins) {
    if (!other) return 0;
    if (other == this) return 1;
    // Key-entry map: each of the other's entries at the same index here, names exactly equal.
    I_CUList<I_KeyEntryMapAction>* theirs = other->GetKeyEntryMap();
    // Only the other's entries are walked, so extra entries held here beyond the other's count do
    // not make the objects unequal.
    for (int i = 0; theirs && i < theirs->GetCount(); ++i) {
        I_KeyEntryMapAction* a = theirs->GetAt(i);
        C_KeyEntryMapAction* mine = m_keyEntryMap.ItemAt(i);
        if (!a || !mine || std::string(mine->GetKeyName()) != a->GetKeyName() ||
            std::string(mine->GetActionName()) != a->GetActionName())
            return 0;
    }
    if (GetEnableSIM() != other->GetEnableSIM()) return 0;
    if (GetExtMemoryChipSelectPinNum() != other->GetExtMemoryChipSelectPinNum()) return 0;
    // The table walk follows the key-map, SIM and chip-select checks, whose values the table does
    // not hold.
    if (!section::SameRows(kKeyRows, *this, *other, withPins != 0)) return 0;
    S_IROptionsEx mine, others;
    m_irOptions.GetOptions(&mine);
    I_QxIROptionsExInfoMgr* theirOptions = other->GetIROptionsEx();
    // An other object without IR options counts as unequal.
    if (!theirOptions) return 0;
    theirOptions->GetOptions(&others);
    return IROptionsEqual(mine, others);
}

void C_CadenscriptInfoMgr::CopyFrom(int, I_CadenscriptInfoMgr2* source, int withPins) {
    if (!source || source == this) return;
    I_CUList<I_KeyEntryMapAction>* theirs = source->GetKeyEntryMap();
    // Entries are appended to the map already held, not put in its place.
    for (int i = 0, n = theirs ? theirs->GetCount() : 0; i < n; ++i) AddKeyEntryMapAction(theirs->GetAt(i));
    SetEnableSIM(source->GetEnableSIM());
    SetExtMemoryChipSelectPinNum(source->GetExtMemoryChipSelectPinNum());
    // The table copy follows the SIM and chip-select values, whose values the table does not hold.
    section::CopyRows(kKeyRows, *source, *this, withPins != 0);
    // Without IR options on the source, this object's options stay as they were.
    if (I_QxIROptionsExInfoMgr* options = source->GetIROptionsEx()) {
        S_IROptionsEx record;
        options->GetOptions(&record);
        m_irOptions.SetOptions(&record);
    }
}
