/*
 * Holds a synth library configuration: integers, doubles, texts, per-channel format lists,
 * touch-key sets, wake-up pins, and I2C and UART device lists. One constexpr table, kKeyRows,
 * drives its reset, INI load and save, copy and compare. Each S_KeyRow bundles callbacks for those
 * operations: single values use the Int, Dbl and Txt row kinds, and grouped keys use Family with a
 * struct of static Save and Load and, in some, Copy and Same. Copy and compare read the other
 * object only through I_SynthLibConfigInfoMgr getters, while Self reaches this object's arrays. A
 * static_assert checks that every stored value has exactly one row, and some rows' loads read
 * values of rows placed earlier in the table.
 */
#include "SynthLibConfigInfoMgr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <strings.h>

#include "common/CUIniFile.h"
#include "common/SectionRows.h"
#include "jobformats/FormatTable.h"

using I_Synth = I_SynthLibConfigInfoMgr;

namespace {

constexpr const char* kSection = C_SynthLibConfigInfoMgr::kSectionName;

// Texts read from another configuration through its buffer getters: the platform's path buffers
// are 2080 bytes; longer texts up to this size still pass.
constexpr int kTextBufferBytes = 4096;

// The starting level velocities the constructor copies; a load without the "LevelVelocity%d" keys
// gives 0 instead, the LevelVelocity family's load default.
constexpr int32_t kDefaultLevelVelocity[16] = {0, 8, 17, 25, 34, 42, 51, 59, 68, 76, 85, 93, 102, 110, 119, 127};
// Both the constructor's starting value of each MIDI channel count and the MidiChannelNum load
// fallback.
constexpr int32_t kDefaultMidiChannelNum = 4;
// The upper bound MidiChannelNum's load hands to Integer, so counts run 0 to 16.
constexpr int kMidiPortChannels = 16;
constexpr int32_t kDefaultTouchPercentage = 100;
// Fills new sleep-time entries when the wake-up lists grow, and is the load fallback of each
// "TouchKeyWKSelSleepTime%d" key.
constexpr int32_t kDefaultWakeupSleepTime = 79;
// Load defaults of the families (see the key table).
constexpr int32_t kLoadTouchThreshold = -1;
// Used only when neither the per-set key nor the older per-key key gives an advanced threshold.
constexpr int32_t kLoadTouchAdvancedFallback = 10;
constexpr int32_t kLoadI2CDevice[4] = {2, 4, 2, 5};  // SDA port, SDA pin, SCL port, SCL pin
constexpr int32_t kLoadUartDevice = 65535;
// Keys of the list entries behind a family's count key (the count key is the family's row).
constexpr const char* kI2CKeys[4] = {"I2C%d_SDAPort", "I2C%d_SDAPin", "I2C%d_SCLPort", "I2C%d_SCLPin"};
// These list keys are fixed here rather than taken from the row, because the Wakeup and
// UartDevices rows' own key is their count key.
constexpr const char* kWakeupPinKey = "TouchKeyWKSelPortPin%d";
constexpr const char* kWakeupSleepTimeKey = "TouchKeyWKSelSleepTime%d";
constexpr const char* kUartPinKey = "UartDevPortPin%d";

using section::Key;

// A per-set touch pattern ("...%d_%d": set, key) without its set index: the key of the first
// set, which older files also used for every set.
std::string WithoutSetIndex(const char* perSet) {
    std::string pattern = perSet;
    // "TouchKeyThreshold_Untouched%d_%d" becomes "TouchKeyThreshold_Untouched%d"; a pattern
    // without a trailing "_%d" comes back unchanged.
    if (pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "_%d") == 0) pattern.resize(pattern.size() - 3);
    return pattern;
}

// The threshold keys: the first set's keys carry no set index.
std::string TouchKey(const char* perSet, int set, int key) {
    // Set 0 uses the stripped one-number pattern with just the key, and later sets use the full
    // pattern with set and key, so set 0 and set 1 of key 3 land under different key shapes.
    return set == 0 ? Key(WithoutSetIndex(perSet).c_str(), key) : Key(perSet, set, key);
}

// Half-open range: count itself is outside, as is any negative index.
bool InRange(int index, int count) { return index >= 0 && index < count; }

// Copies a text with its terminator into a caller's buffer; false (and "" where possible) when
// it does not fit.
bool CopyToBuffer(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    // Needs room for the terminator: "abc" fits a size of 4 but not 3, and a refused copy leaves
    // an empty text.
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
    // Keeps at most size - 1 characters: "abcdef" with size 4 answers "abc".
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

uint32_t PackPortPin(int port, int pin) {
    // The port's low byte goes to bits 8-15 and the pin's to bits 0-7: port 2, pin 5 gives 0x0205,
    // and a port of 0x102 keeps only 0x02.
    return (static_cast<uint32_t>(port) & 0xFF) << 8 | (static_cast<uint32_t>(pin) & 0xFF);
}

// Readers of one value of another configuration, through its interface.
template <int (I_Synth::*Get)()>
int32_t ReadInt(I_Synth& other) {
    // These adapters give every row a Read(from) of one shape, whatever the getter's signature;
    // ReadU16 widens the 16-bit result to int32_t.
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
    // A null text reads as empty, and this reader never fails, so Txt rows fed by it always copy.
    text = value ? value : "";
    return true;
}
template <int (I_Synth::*Get)(char*, int)>
bool ReadBuffer(I_Synth& other, std::string& text) {
    // A zeroed buffer of kTextBufferBytes; when the other's getter answers 0, the reader fails,
    // and the Txt row then keeps its own value on copy and counts as different on compare.
    std::vector<char> buffer(kTextBufferBytes);
    if (!(other.*Get)(buffer.data(), kTextBufferBytes)) return false;
    text = buffer.data();
    return true;
}
int32_t ReadLibRamBefore(I_Synth& other) {
    uint16_t before = 0, after = 0;
    // The paired getter fills both halves; each reader keeps one, with 0 if the getter leaves it
    // unset.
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

namespace {

using section::kRowCaseless;
using section::kRowChecked;
using section::kRowKeepOnLoad;
using section::kRowNoCompare;
using section::kRowNoCopy;

// Which stored value a row holds (for the check that each has exactly one row).
enum class E_Slot : uint8_t { None, Int, Double, Text };

// Starting texts of the text rows.
constexpr char kNoText[] = "";
// Starting texts the reset gives the two SPI select pin rows; loading a missing key gives ""
// instead, since the Txt load has no default.
constexpr char kROMSelectPinInit[] = "BP0.0";
constexpr char kFlashSelectPinInit[] = "BP0.1";

// An Int row whose starting value is its load default.
constexpr int kInitAsLoad = INT32_MIN;

}  // namespace

struct C_SynthLibConfigInfoMgr::S_KeyRow : section::S_SectionRow<C_SynthLibConfigInfoMgr, I_Synth> {
    // Which stored array and entry the row fills. EveryValueHasOneRow counts these, and family
    // rows carry E_Slot::None.
    E_Slot slot;
    int index;
};

// The row kinds of the key table. Copy and compare are handed this object as `to` and `a` (the
// walks are called with it), so the rows reach its stored values through Self.
struct C_SynthLibConfigInfoMgr::S_Rows {
    using M = C_SynthLibConfigInfoMgr;
    using Base = section::S_SectionRow<M, I_Synth>;
    using W = section::C_SectionWriter;
    using Rd = section::C_SectionReader;

    // A downcast from the interface that holds only for this class's objects, which is why copy
    // and compare apply it only to `to` and `a`.
    static M& Self(I_Synth& mine) { return static_cast<M&>(mine); }
    template <bool Short>
    static int32_t Fit(int32_t value) {
        // Short rows cut values to the unsigned 16-bit range, on copy and in the compare alike:
        // 70000 becomes 4464 and -1 becomes 65535.
        return Short ? static_cast<uint16_t>(value) : value;
    }

    // ---- one stored value ----

    // An integer (Short: kept as 16 bits); a row without a key is kept in memory only.
    template <int I, auto Read, int Init = kInitAsLoad, bool Short = false>
    static constexpr S_KeyRow Int(const char* key, int loadDefault, uint8_t flags = 0) {
        // loadDefault is stored as a double in the base row and cast back for the load fallback; a
        // keyless row's save succeeds without writing.
        return {{key, double(loadDefault), flags,
                 [](M& self, W& w, const Base& row) { return !row.key || w.Int(row.key, self.m_int[I]); },
                 [](M& self, Rd& r, const Base& row) {
                     // Memory-only rows have no key, so the load leaves their value as it is.
                     if (!row.key) return;
                     // With kRowKeepOnLoad, a missing key keeps the current value. PWMOutputRates
                     // holds 16000 after a reset and keeps it through a load without its key,
                     // where other rows fall back on loadDefault.
                     const int fallback =
                         (row.flags & kRowKeepOnLoad) ? self.m_int[I] : static_cast<int>(row.loadDefault);
                     // A 16-bit value is checked as written, before the field cuts it.
                     self.m_int[I] = static_cast<int32_t>(Short ? r.Integer(row.key, fallback, 0, UINT16_MAX)
                                                                : r.Int(row.key, fallback));
                 },
                 [](I_Synth& from, I_Synth& to) { Self(to).m_int[I] = Fit<Short>(Read(from)); },
                 [](I_Synth& a, I_Synth& b, const Base&) { return Self(a).m_int[I] == Fit<Short>(Read(b)); },
                 [](M& self, const Base& row) {
                     // Init chooses the starting value: MixPlaySpeechMidi starts at 1, while its
                     // load default is 0.
                     self.m_int[I] = Init == kInitAsLoad ? static_cast<int32_t>(row.loadDefault) : Init;
                 }},
                E_Slot::Int,
                I};
    }
    template <int I, auto Read>
    static constexpr S_KeyRow U16(const char* key, uint8_t flags = 0) {
        // A 16-bit row's load default is 0, and so is its starting value.
        return Int<I, Read, kInitAsLoad, true>(key, 0, flags);
    }
    template <int I, auto Read>
    static constexpr S_KeyRow Mem(uint8_t flags = 0) {
        // A Mem row has no key and a load default of 0, so it starts at 0 and changes only through
        // setters and copies.
        return Int<I, Read>(nullptr, 0, flags);
    }

    template <int I, auto Read>
    static constexpr S_KeyRow Dbl(const char* key, uint8_t flags = 0) {
        return {{key, 0, flags,
                 [](M& self, W& w, const Base& row) {
                     // The double goes to and from the INI file directly rather than through the
                     // section writer's Int; its load default is the row's 0, and the reset also
                     // gives 0.
                     return w.Ini()->SetDouble(kSection, row.key, self.m_double[I], 1) != 0;
                 },
                 [](M& self, Rd& r, const Base& row) {
                     self.m_double[I] = r.Ini()->GetDouble(kSection, row.key, row.loadDefault);
                 },
                 [](I_Synth& from, I_Synth& to) { Self(to).m_double[I] = Read(from); },
                 [](I_Synth& a, I_Synth& b, const Base&) { return Self(a).m_double[I] == Read(b); },
                 [](M& self, const Base&) { self.m_double[I] = 0; }},
                E_Slot::Double,
                I};
    }

    // A text; a Path is stored relative to the INI file's folder and read back resolved, while an
    // empty value stays empty rather than resolving to that folder.
    template <int I, auto Read, const char* Init, bool Path = false>
    static constexpr S_KeyRow Txt(const char* key, uint8_t flags = 0) {
        return {{key, 0, flags,
                 [](M& self, W& w, const Base& row) {
                     const std::string& text = self.m_text[I];
                     // The path flag is set only for a non-empty Path text, so an empty value is
                     // written as an empty string.
                     return w.Ini()->SetString(kSection, row.key, text.c_str(), 1, Path && !text.empty() ? 1 : 0, 0) !=
                            0;
                 },
                 [](M& self, Rd& r, const Base& row) {
                     // The value is read first without path handling; only a non-empty Path value
                     // is read again with INI_PATH_FILE_SHOULD_EXIST.
                     const char* text = r.Ini()->GetString(kSection, row.key, INI_PATH_NONE, 0);
                     if (Path && text && *text)
                         text = r.Ini()->GetString(kSection, row.key, INI_PATH_FILE_SHOULD_EXIST, 0);
                     // A missing key gives "", not the row's Init text.
                     self.m_text[I] = text ? text : "";
                 },
                 // A text the other cannot hand over keeps this object's value.
                 [](I_Synth& from, I_Synth& to) {
                     std::string text;
                     // Only a ReadBuffer reader can fail; when it does, this object's text stays.
                     if (Read(from, text)) Self(to).m_text[I] = text;
                 },
                 [](I_Synth& a, I_Synth& b, const Base& row) {
                     std::string text;
                     // A text the other cannot hand over counts as different.
                     if (!Read(b, text)) return false;
                     const std::string& mine = Self(a).m_text[I];
                     // kRowCaseless rows, the boot loader file and name, compare with strcasecmp.
                     return (row.flags & kRowCaseless) ? strcasecmp(mine.c_str(), text.c_str()) == 0 : mine == text;
                 },
                 [](M& self, const Base&) { self.m_text[I] = Init; }},
                E_Slot::Text,
                I};
    }
    template <int I, auto Read, const char* Init>
    static constexpr S_KeyRow Path(const char* key, uint8_t flags = 0) {
        return Txt<I, Read, Init, true>(key, flags);
    }

    // ---- a family of keys ----

    template <class F>
    static constexpr S_KeyRow Family(const char* pattern, uint8_t flags = 0) {
        // The family struct supplies the callbacks, and E_Slot::None keeps the row out of the
        // one-row check.
        return {section::FamilyRow<M, I_Synth, F>(pattern, flags), E_Slot::None, 0};
    }

    // The format lists of the first Count channels ("pattern" channel, entry), each ended by a 0
    // entry; the load stops a channel at its first 0, and refuses an entry Known does not take.
    static bool AnyFormat(int) { return true; }
    // T is the element type, Lists this object's array of lists, Others the interface getter of
    // the other's list for a channel, Count the m_int index holding the channel count, and Known
    // the load's filter.
    template <class T, auto Lists, auto Others, int Count, bool (*Known)(int) = AnyFormat>
    struct Formats {
        // The channel count comes from the count row's stored value (ChannelNum or PolyphonyNum),
        // capped at the size of the list array. The count row comes before its family in kKeyRows,
        // and with a count of 0 nothing is saved or loaded.
        static int Channels(M& self) { return std::min<int>(self.m_int[Count], kSynthLibChannelLists); }
        static bool Save(M& self, W& w, const Base& row) {
            // For example, channel 0 holding formats 3 and 7 is saved as key (0,0) = 3 and key
            // (0,1) = 7, and key (0,2) = 0 ends the list.
            for (int c = 0; c < Channels(self); ++c) {
                C_CUElementList<T>& list = (self.*Lists)[c];
                const int count = list.GetCount();
                for (int n = 0; n < count; ++n) {
                    T value{};
                    list.GetAt(n, &value, nullptr);
                    // A failed write ends the save with false only on a kRowChecked row; otherwise
                    // the later entries are still written.
                    if (!w.Int(Key(row.key, c, n), value) && (row.flags & kRowChecked)) return false;
                }
                // The terminating entry is not checked.
                w.Int(Key(row.key, c, count), 0);
            }
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            for (int c = 0; c < Channels(self); ++c) {
                // Entries are read until the first 0, which is also the fallback for a missing
                // key, so a list ends at its terminator or at a gap.
                for (int n = 0;; ++n) {
                    const std::string key = Key(row.key, c, n);
                    const int value = r.Int(key, 0);
                    if (value == 0) break;
                    // A refused entry is reported to the reader and skipped, and reading goes on
                    // with the next number, so one unknown code does not end the list; LoadFromIni
                    // then answers 0.
                    if (!Known(value)) {
                        r.Refuse(key + " = " + std::to_string(value) + " is no format the converter converts");
                        continue;
                    }
                    (self.*Lists)[c].Add(static_cast<T>(value), nullptr);
                }
            }
        }
        static void Copy(I_Synth& from, I_Synth& to) {
            // The copy covers every list, not just the first Channels ones, replacing each with
            // the other's list for that channel.
            for (int c = 0; c < kSynthLibChannelLists; ++c) {
                C_CUElementList<T>& mine = (Self(to).*Lists)[c];
                mine.RemoveAll();
                mine.AddList((from.*Others)(static_cast<uint16_t>(c)));
            }
        }
        static bool Same(I_Synth& a, I_Synth& b, const Base&) {
            // Like the copy, the compare covers every list, not only the counted channels.
            for (int c = 0; c < kSynthLibChannelLists; ++c) {
                C_CUElementList<T>& mine = (Self(a).*Lists)[c];
                I_CUElementList<T>* theirs = (b.*Others)(static_cast<uint16_t>(c));
                // A null list from the other counts as empty.
                const int count = theirs ? theirs->GetCount() : 0;
                if (mine.GetCount() != count) return false;
                for (int i = 0; i < count; ++i) {
                    T x{}, y{};
                    // Lists match only with the same count and the same values in the same order.
                    if (!mine.GetAt(i, &x, nullptr) || !theirs->GetAt(i, &y, nullptr) || x != y) return false;
                }
            }
            return true;
        }
    };
    // A speech channel's formats size its buffers by the codec of each: a code the converter's
    // format table does not hold would give the channel no buffer at all.
    static bool ConvertedFormat(int format) { return FindFormatEntry(format) != nullptr; }
    using SpeechFormats =
        Formats<E_ResType, &M::m_speechFormats, &I_Synth::GetChannelSpeechFormats, kChannelNum, ConvertedFormat>;
    using MelodyFormats =
        Formats<E_InstrumentType, &M::m_melodyFormats, &I_Synth::GetChannelMelodyFormats, kPolyphonyNum>;

    // An array of values, key "pattern" with the entry's number counted from First.
    template <auto Array, int First, int LoadDefault>
    struct Indexed {
        // The entry count follows from the array member's size in int32_t units.
        static constexpr int kCount = sizeof(std::declval<M&>().*Array) / sizeof(int32_t);
        static bool Save(M& self, W& w, const Base& row) {
            // Keys count from First, so with First 1, entry 0 is saved under number 1. Write
            // results are not checked, and the save answers true.
            for (int i = 0; i < kCount; ++i) w.Int(Key(row.key, i + First), (self.*Array)[i]);
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            // A missing key gives LoadDefault for that entry alone.
            for (int i = 0; i < kCount; ++i) (self.*Array)[i] = r.Int(Key(row.key, i + First), LoadDefault);
        }
    };
    // ... copied and compared entry by entry through the interface's getter.
    template <auto Array, int First, int LoadDefault, auto Getter>
    struct IndexedCopied : Indexed<Array, First, LoadDefault> {
        using Indexed<Array, First, LoadDefault>::kCount;
        static void Copy(I_Synth& from, I_Synth& to) {
            // Entry i of the other is read through Getter(i), so the other's range checks apply.
            for (int i = 0; i < kCount; ++i) (Self(to).*Array)[i] = (from.*Getter)(i);
        }
        static bool Same(I_Synth& a, I_Synth& b, const Base&) {
            for (int i = 0; i < kCount; ++i)
                if ((Self(a).*Array)[i] != (b.*Getter)(i)) return false;
            return true;
        }
    };
    using LevelVelocity = IndexedCopied<&M::m_levelVelocity, 1, 0, &I_Synth::GetLevelVelocity>;
    // A count of MIDI channels: 0 to the 16 a MIDI port has.
    struct MidiChannelNum
        : IndexedCopied<&M::m_midiChannelNum, 1, kDefaultMidiChannelNum, &I_Synth::GetMidiChannelNum> {
        static void Load(M& self, Rd& r, const Base& row) {
            // Each count goes through Integer with the range 0 to kMidiPortChannels and
            // kDefaultMidiChannelNum as fallback.
            for (int i = 0; i < kCount; ++i)
                self.m_midiChannelNum[i] =
                    static_cast<int32_t>(r.Integer(Key(row.key, i + 1), kDefaultMidiChannelNum, 0, kMidiPortChannels));
        }
    };
    // Loaded only while the fixed channels are enabled; 0 otherwise. A channel keeps a count of
    // the polyphony's voices, of which a configuration holds at most one per melody list.
    struct MidiFixCHPolyphonyNum
        : IndexedCopied<&M::m_midiFixCHPolyphonyNum, 1, 0, &I_Synth::GetMidiFixCHPolyphonyNum> {
        // The load reads m_int[kMidiFixCHEnable], so the MidiFixCHEnable row must load first, and
        // it comes before this family in kKeyRows. With fixed channels off, every entry becomes 0
        // and the keys are not read.
        static void Load(M& self, Rd& r, const Base& row) {
            for (int j = 0; j < kCount; ++j)
                self.m_midiFixCHPolyphonyNum[j] =
                    self.m_int[kMidiFixCHEnable]
                        ? static_cast<int32_t>(r.Integer(Key(row.key, j + 1), 0, 0, kSynthLibChannelLists))
                        : 0;
        }
    };
    // The SPI pins travel and compare as port and pin pairs with the ports' row.
    struct SPIUsedPort : Indexed<&M::m_spiUsedPort, 0, 0> {
        static void Copy(I_Synth& from, I_Synth& to) {
            // Four pairs travel, and a pair the other refuses leaves this object's pair as it was.
            // SPIUsedPin has no Copy or Same of its own, because this row carries both halves.
            for (int i = 0; i < 4; ++i) {
                int port = 0, pin = 0;
                if (from.GetSPIUsedPortPin(i, &port, &pin)) Self(to).SetSPIUsedPortPin(i, port, pin);
            }
        }
        static bool Same(I_Synth& a, I_Synth& b, const Base&) {
            for (int i = 0; i < 4; ++i) {
                int port = 0, pin = 0;
                // The getter's answer is ignored, so a refused pair compares as 0, 0.
                b.GetSPIUsedPortPin(i, &port, &pin);
                if (Self(a).m_spiUsedPort[i] != port || Self(a).m_spiUsedPin[i] != pin) return false;
            }
            return true;
        }
    };
    using SPIUsedPin = Indexed<&M::m_spiUsedPin, 0, 0>;

    // A value per touch key of every set ("pattern" set, key); FirstSetPlain: the first set's keys
    // carry no set index.
    template <auto Values, bool FirstSetPlain, int LoadDefault>
    struct TouchKeys {
        static std::string KeyOf(const char* pattern, int set, int key) {
            // FirstSetPlain chooses TouchKey's unindexed set-0 keys over the plain two-number
            // pattern.
            return FirstSetPlain ? TouchKey(pattern, set, key) : Key(pattern, set, key);
        }
        static bool Save(M& self, W& w, const Base& row) {
            // Every set and key is written: kTouchKeySets x kTouchKeysPerSet keys per row.
            for (int s = 0; s < kTouchKeySets; ++s)
                for (int k = 0; k < kTouchKeysPerSet; ++k) w.Int(KeyOf(row.key, s, k), (self.m_touch[s].*Values)[k]);
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            for (int s = 0; s < kTouchKeySets; ++s)
                for (int k = 0; k < kTouchKeysPerSet; ++k)
                    (self.m_touch[s].*Values)[k] = r.Int(KeyOf(row.key, s, k), LoadDefault);
        }
    };
    // The thresholds travel and compare together, with the P-thresholds.
    struct TouchThreshold : TouchKeys<&S_TouchSet::threshold, true, kLoadTouchThreshold> {
        // Copy and compare go through CopyTouchThresholds and CompareTouchThresholds, which handle
        // plain and P-thresholds together, so PTouchThreshold has none of its own.
        static void Copy(I_Synth& from, I_Synth& to) { Self(to).CopyTouchThresholds(from); }
        static bool Same(I_Synth& a, I_Synth& b, const Base&) { return Self(a).CompareTouchThresholds(b); }
    };
    using PTouchThreshold = TouchKeys<&S_TouchSet::pThreshold, true, kLoadTouchThreshold>;
    // Only the first set's index pins travel and compare, as port and pin pairs with the ports' row.
    struct TouchIndexPort : TouchKeys<&S_TouchSet::indexPort, false, -1> {
        // Only set 0 travels. Port and pin start at -1 and are copied even when the getter answers
        // 0, because the getter fills both whenever key and set are in range.
        static void Copy(I_Synth& from, I_Synth& to) {
            for (int k = 0; k < kTouchKeysPerSet; ++k) {
                int port = -1, pin = -1;
                from.GetTouchKeyIndexPortPin(k, 0, &port, &pin);
                Self(to).SetTouchKeyIndexPortPin(k, 0, port, pin);
            }
        }
        // Like the copy, only set 0's pairs are compared.
        static bool Same(I_Synth& a, I_Synth& b, const Base&) {
            for (int k = 0; k < kTouchKeysPerSet; ++k) {
                int port = -1, pin = -1;
                b.GetTouchKeyIndexPortPin(k, 0, &port, &pin);
                if (Self(a).m_touch[0].indexPort[k] != port || Self(a).m_touch[0].indexPin[k] != pin) return false;
            }
            return true;
        }
    };
    using TouchIndexPin = TouchKeys<&S_TouchSet::indexPin, false, -1>;
    // The advanced thresholds: older files keep one value per key for every set. Copied, never
    // compared on their own (the thresholds' compare takes them).
    template <auto Values, auto Getter>
    struct TouchAdvanced : TouchKeys<Values, false, kLoadTouchAdvancedFallback> {
        static void Load(M& self, Rd& r, const Base& row) {
            // The older one-number key, such as "TouchKeyThreshold_Untouched%d" for
            // "TouchKeyThreshold_Untouched%d_%d".
            const std::string perKey = WithoutSetIndex(row.key);
            for (int s = 0; s < kTouchKeySets; ++s) {
                for (int k = 0; k < kTouchKeysPerSet; ++k) {
                    // -1 marks a missing per-set key, so a stored -1 also falls back. Set 1, key 2
                    // reads the (1, 2) key, then the per-key key 2, then
                    // kLoadTouchAdvancedFallback. The save writes only per-set keys.
                    int value = r.Int(Key(row.key, s, k), -1);
                    if (value == -1) value = r.Int(Key(perKey.c_str(), k), kLoadTouchAdvancedFallback);
                    (self.m_touch[s].*Values)[k] = value;
                }
            }
        }
        static void Copy(I_Synth& from, I_Synth& to) {
            for (int s = 0; s < kTouchKeySets; ++s)
                for (int k = 0; k < kTouchKeysPerSet; ++k) (Self(to).m_touch[s].*Values)[k] = (from.*Getter)(s, k);
        }
    };
    using TouchUntouched = TouchAdvanced<&S_TouchSet::untouched, &I_Synth::GetTouchKeyThresholdUntouched>;
    using TouchNoiseFilter = TouchAdvanced<&S_TouchSet::noiseFilter, &I_Synth::GetTouchKeyThresholdNoiseFilter>;

    // One value per touch set ("pattern" set).
    template <auto Value, int LoadDefault>
    struct PerSet {
        static bool Save(M& self, W& w, const Base& row) {
            // One key per set, such as "TouchPercentage_%d" with the set number.
            for (int s = 0; s < kTouchKeySets; ++s) w.Int(Key(row.key, s), self.m_touch[s].*Value);
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            for (int s = 0; s < kTouchKeySets; ++s) self.m_touch[s].*Value = r.Int(Key(row.key, s), LoadDefault);
        }
    };
    // Copied, not compared on its own (the thresholds' compare takes it).
    struct TouchPercentage : PerSet<&S_TouchSet::percentage, kDefaultTouchPercentage> {
        static void Copy(I_Synth& from, I_Synth& to) {
            // Percentages are compared only inside CompareTouchThresholds, and only while the mode
            // is nonzero.
            for (int s = 0; s < kTouchKeySets; ++s) Self(to).m_touch[s].percentage = from.GetTouchPercentage(s);
        }
    };
    // The mode pins travel and compare as port and pin pairs with the ports' row.
    struct TouchModePort : PerSet<&S_TouchSet::modePort, -1> {
        static void Copy(I_Synth& from, I_Synth& to) {
            // Mode pairs cover kTouchKeyModeSets sets, and a refused pair keeps this object's
            // values.
            for (int s = 0; s < kTouchKeyModeSets; ++s) {
                int port = -1, pin = -1;
                if (from.GetTouchKeyModePortPin(s, &port, &pin)) Self(to).SetTouchKeyModePortPin(s, port, pin);
            }
        }
        static bool Same(I_Synth& a, I_Synth& b, const Base&) {
            for (int s = 0; s < kTouchKeyModeSets; ++s) {
                int port = -1, pin = -1;
                b.GetTouchKeyModePortPin(s, &port, &pin);
                if (Self(a).m_touch[s].modePort != port || Self(a).m_touch[s].modePin != pin) return false;
            }
            return true;
        }
    };
    using TouchModePin = PerSet<&S_TouchSet::modePin, -1>;

    // The wake-up pins: the count key, then the pins and the 2^count sleep times.
    struct Wakeup {
        static bool Save(M& self, W& w, const Base& row) {
            // The count goes first, then each pin's packed word, then every sleep time, so a count
            // of 2 writes 2 pin keys and 4 sleep-time keys.
            w.Int(row.key, static_cast<int>(self.m_wakeupPins.size()));
            for (size_t i = 0; i < self.m_wakeupPins.size(); ++i)
                w.Int(Key(kWakeupPinKey, int(i)), self.m_wakeupPins[i]);
            for (size_t i = 0; i < self.m_wakeupSleepTimes.size(); ++i)
                w.Int(Key(kWakeupSleepTimeKey, int(i)), self.m_wakeupSleepTimes[i]);
            return true;
        }
        // A refused count (negative or above kMaxWakeupPins) resizes the lists to 0 pins, which
        // still leaves one sleep time (2^0), read from its key like the rest.
        static void Load(M& self, Rd& r, const Base& row) {
            // A count the lists cannot take leaves them empty.
            if (!self.SetTouchKeyWakeupPinCount(r.Int(row.key, 0))) self.ResizeWakeupLists(0);
            // Pins come back as the packed words SetTouchKeyWakeupPin stores.
            for (size_t i = 0; i < self.m_wakeupPins.size(); ++i)
                self.m_wakeupPins[i] = r.Int(Key(kWakeupPinKey, int(i)), 0);
            for (size_t i = 0; i < self.m_wakeupSleepTimes.size(); ++i)
                self.m_wakeupSleepTimes[i] = r.Int(Key(kWakeupSleepTimeKey, int(i)), kDefaultWakeupSleepTime);
        }
        static void Copy(I_Synth& from, I_Synth& to) {
            M& self = Self(to);
            // A count this object refuses leaves the lists untouched and ends the copy.
            if (!self.SetTouchKeyWakeupPinCount(from.GetTouchKeyWakeupPinCount())) return;
            for (size_t i = 0; i < self.m_wakeupPins.size(); ++i) {
                int port = 0, pin = 0;
                // Pins go through the other's unpacking getter and this object's packing setter; a
                // pin the other refuses keeps the value it holds after the resize.
                if (from.GetTouchKeyWakeupPin(int(i), &port, &pin)) self.SetTouchKeyWakeupPin(int(i), port, pin);
            }
            for (size_t i = 0; i < self.m_wakeupSleepTimes.size(); ++i)
                self.m_wakeupSleepTimes[i] = from.GetTouchKeyWakeupSleepTime(int(i));
        }
        static bool Same(I_Synth& a, I_Synth& b, const Base&) {
            M& self = Self(a);
            // The count is compared first, then each pin pair, then all sleep times, each through
            // the other's getters.
            if (self.GetTouchKeyWakeupPinCount() != b.GetTouchKeyWakeupPinCount()) return false;
            for (int i = 0; i < self.GetTouchKeyWakeupPinCount(); ++i) {
                int x[2] = {}, y[2] = {};
                self.GetTouchKeyWakeupPin(i, &x[0], &x[1]);
                b.GetTouchKeyWakeupPin(i, &y[0], &y[1]);
                if (x[0] != y[0] || x[1] != y[1]) return false;
            }
            for (size_t i = 0; i < self.m_wakeupSleepTimes.size(); ++i)
                if (self.m_wakeupSleepTimes[i] != b.GetTouchKeyWakeupSleepTime(int(i))) return false;
            return true;
        }
    };

    // The I2C devices: the count key, then four port and pin keys a device. Not compared.
    struct I2CDevices {
        static bool Save(M& self, W& w, const Base& row) {
            // The device count goes first, then each device's four fields under the I2C%d keys,
            // numbered from 0.
            w.Int(row.key, self.GetI2CDeviceCount());
            for (int i = 0; i < self.GetI2CDeviceCount(); ++i) {
                int v[4];
                self.GetI2CDevice(i, &v[0], &v[1], &v[2], &v[3]);
                for (int f = 0; f < 4; ++f) w.Int(Key(kI2CKeys[f], i), v[f]);
            }
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            // An out-of-range count empties the list, and each device's fields fall back on
            // kLoadI2CDevice one by one.
            if (!self.SetI2CDeviceCount(r.Int(row.key, 0))) self.m_i2cDevices.clear();
            for (int i = 0; i < self.GetI2CDeviceCount(); ++i) {
                int v[4];
                for (int f = 0; f < 4; ++f) v[f] = r.Int(Key(kI2CKeys[f], i), kLoadI2CDevice[f]);
                self.SetI2CDevice(i, v[0], v[1], v[2], v[3]);
            }
        }
        static void Copy(I_Synth& from, I_Synth& to) {
            M& self = Self(to);
            // A refused count leaves this list as it is, and a device the other refuses keeps its
            // current word (0 for a new entry).
            if (!self.SetI2CDeviceCount(from.GetI2CDeviceCount())) return;
            for (int i = 0; i < self.GetI2CDeviceCount(); ++i) {
                int v[4] = {};
                if (from.GetI2CDevice(i, &v[0], &v[1], &v[2], &v[3])) self.SetI2CDevice(i, v[0], v[1], v[2], v[3]);
            }
        }
    };

    // The UART devices: the count key, then one packed pin word a device.
    struct UartDevices {
        static bool Save(M& self, W& w, const Base& row) {
            w.Int(row.key, self.GetUartDeviceCount());
            // Each device's packed word is written as stored, one half per pin type.
            for (size_t i = 0; i < self.m_uartDevices.size(); ++i)
                w.Int(Key(kUartPinKey, int(i)), static_cast<int32_t>(self.m_uartDevices[i]));
            return true;
        }
        static void Load(M& self, Rd& r, const Base& row) {
            const int count = r.Int(row.key, 0);
            // The list is cleared before the count is set, so a count SetUartDeviceCount refuses
            // leaves no devices. Otherwise every word starts at 0 and then takes its key or the
            // fallback.
            self.m_uartDevices.clear();
            self.SetUartDeviceCount(count);
            for (size_t i = 0; i < self.m_uartDevices.size(); ++i)
                self.m_uartDevices[i] = static_cast<uint32_t>(r.Int(Key(kUartPinKey, int(i)), kLoadUartDevice));
        }
        // Pair by pair for every type the interface could name; both sides refuse 3 and 4.
        static void Copy(I_Synth& from, I_Synth& to) {
            M& self = Self(to);
            // A refused count leaves the list unchanged, and the loop runs over whatever it holds.
            self.SetUartDeviceCount(from.GetUartDeviceCount());
            for (int i = 0; i < self.GetUartDeviceCount(); ++i) {
                for (int type = 1; type <= 4; ++type) {
                    int port = 0, pin = 0;
                    if (from.GetUartDevicePortPin(i, type, &port, &pin)) self.SetUartDevicePortPin(i, type, port, pin);
                }
            }
        }
        static bool Same(I_Synth& a, I_Synth& b, const Base&) {
            M& self = Self(a);
            if (self.GetUartDeviceCount() != b.GetUartDeviceCount()) return false;
            for (int i = 0; i < self.GetUartDeviceCount(); ++i) {
                for (int type = 1; type <= 4; ++type) {
                    int x[2] = {}, y[2] = {};
                    const int mine = self.GetUartDevicePortPin(i, type, &x[0], &x[1]);
                    const int theirs = b.GetUartDevicePortPin(i, type, &y[0], &y[1]);
                    // Pairs match when both sides refuse the type, or when both answer with equal
                    // port and pin.
                    if (mine != theirs || (mine && (x[0] != y[0] || x[1] != y[1]))) return false;
                }
            }
            return true;
        }
    };
};

namespace {

using Row = C_SynthLibConfigInfoMgr::S_KeyRow;
using M = C_SynthLibConfigInfoMgr;
using R = C_SynthLibConfigInfoMgr::S_Rows;

// Every value of the configuration, in the order in which the save writes the keys.
constexpr Row kKeyRows[] = {
    R::U16<M::kChannelNum, ReadU16<&I_Synth::GetChannelNum>>("ChannelNum", kRowChecked),
    R::Family<R::SpeechFormats>("Channel%02d_SpeechFormat%02d", kRowChecked),
    R::Int<M::kSpeechPanEnable, ReadInt<&I_Synth::GetSpeechPanEnable>>("SpeechPanEnable", 0, kRowChecked),
    R::Int<M::kNeedAdjustSpeechVolume, ReadInt<&I_Synth::GetNeedAdjustSpeechVolume>>("NeedAdjustSpeechVolume", 0,
                                                                                     kRowChecked),
    R::Int<M::kNeedReduceSpeechVolume, ReadInt<&I_Synth::GetNeedReduceSpeechVolume>>("NeedReduceSpeechVolume", 0,
                                                                                     kRowChecked),
    R::U16<M::kPolyphonyNum, ReadU16<&I_Synth::GetPolyphonyNum>>("PolyphonyNum", kRowChecked),
    R::Family<R::MelodyFormats>("Channel%02d_MelodyFormat%02d", kRowChecked),
    R::Int<M::kNeedAdjustMelodyVolume, ReadInt<&I_Synth::GetNeedAdjustMelodyVolume>>("NeedAdjustMelodyVolume", 0,
                                                                                     kRowChecked),
    R::Int<M::kOptionFunctionFlag, ReadInt<&I_Synth::GetOptionFunctionFlag>>("OptionFunctionFlag", 0, kRowChecked),
    R::U16<M::kEVONums, ReadInt<&I_Synth::GetEVONums>>("EVONums", kRowChecked),
    R::U16<M::kEVOSR, ReadInt<&I_Synth::GetEVOSR>>("EVOSR", kRowChecked | kRowNoCompare),
    R::Int<M::kEnablePLAYE, ReadInt<&I_Synth::GetEnablePLAYE>>("EnablePLAYE", 0, kRowChecked),
    R::Int<M::kEnableLCD, ReadInt<&I_Synth::GetEnableLCD>>("EnableLCD", 0, kRowChecked | kRowNoCompare),
    R::Int<M::kEnableLCDGray, ReadInt<&I_Synth::GetEnableLCDGray>>("EnableLCDGray", 0, kRowChecked | kRowNoCompare),
    R::Int<M::kSetSilenceCondition, ReadInt<&I_Synth::GetSetSilenceCondition>>("SetSilenceCondition", 0, kRowChecked),
    R::Int<M::kSilencePCMRange, ReadInt<&I_Synth::GetSilencePCMRange>>("SilencePCMRange", 0, kRowChecked),
    R::Int<M::kSilenceLimitLength, ReadInt<&I_Synth::GetSilenceLimitLength>>("SilenceLimitLength", 0, kRowChecked),
    R::Int<M::kMultiChannelControl, ReadInt<&I_Synth::GetMultiChannelControl>>("MultiChannelControl", 0, kRowChecked),
    R::Int<M::kEnableSIM, ReadInt<&I_Synth::GetEnableSIM>>("EnableSIM", 0, kRowChecked),
    R::Int<M::kEnableStdSPI, ReadInt<&I_Synth::GetEnableStdSPI>>("EnableStdSPI", 0,
                                                                 kRowChecked | kRowNoCopy | kRowNoCompare),
    R::Int<M::kSIMType, ReadInt<&I_Synth::GetSIMType>>("SIMType", 0, kRowChecked),
    R::U16<M::kExtMemoryChipSelectPinNum, ReadU16<&I_Synth::GetExtMemoryChipSelectPinNum>>("ExtMemoryChipSelectPinNum",
                                                                                           kRowChecked),
    R::U16<M::kLibUsedRAMBeforeUserRAM, ReadLibRamBefore>("LibUsedRAMBeforeUserRAM", kRowChecked),
    R::U16<M::kLibUsedRAMAfterUserRAM, ReadLibRamAfter>("LibUsedRAMAfterUserRAM", kRowChecked),
    R::U16<M::kStackUsedRAM, ReadU16<&I_Synth::GetStackUsedRAM>>("StackUsedRAM", kRowChecked),
    R::Int<M::kCapability, ReadInt<&I_Synth::GetCapability>>("Capability", 0, kRowChecked | kRowNoCompare),
    R::Int<M::kToneMelodyNums, ReadInt<&I_Synth::GetToneMelodyNums>>("ToneMelodyNums", 0),
    R::Int<M::kWinMelodyNums, ReadInt<&I_Synth::GetWinMelodyNums>>("WinMelodyNums", 0),
    R::Int<M::kVoiceMelodyNums, ReadInt<&I_Synth::GetVoiceMelodyNums>>("VoiceMelodyNums", 0),
    R::Int<M::kMultiMidiNums, ReadInt<&I_Synth::GetMultiMidiNums>>("MultiMidiNums", 0),
    R::Int<M::kMidiFormat, ReadInt<&I_Synth::GetMidiFormat>>("MidiFormat", 0),
    R::Int<M::kEnvelopeReleaseType, ReadInt<&I_Synth::GetEnvelopeReleaseType>>("EnvelopeReleaseType", 0),
    R::Int<M::kDefaultWaveTable, ReadInt<&I_Synth::GetDefaultWaveTable>>("DefaultWaveTable", 0),
    R::Family<R::LevelVelocity>("LevelVelocity%d"),
    R::Family<R::MidiChannelNum>("MidiChannelNum%d"),
    R::Int<M::kCH10FixedToMidi1, ReadInt<&I_Synth::GetCH10FixedToMidi1>>("CH10FixedToMidi1", 0),
    R::Int<M::kSpeakerTypeValue, ReadInt<&I_Synth::GetSpeakerTypeValue>>("SpeakerTypeValue", 0),
    R::Int<M::kSpeakerSwitch, ReadInt<&I_Synth::GetSpeakerSwitch>>("SpeakerSwitch", 0),
    R::Int<M::kCH10UsedChannel, ReadInt<&I_Synth::GetCH10UsedChannel>>("CH10UsedChannel", 0),
    R::Int<M::kLouderSpeechEnable, ReadInt<&I_Synth::GetLouderSpeechEnable>>("LouderSpeechEnable", 1),
    R::Int<M::kLCDLIBTYPE, ReadInt<&I_Synth::GetLCDLIBTYPE>>("LCDLIBTYPE", -1, kRowNoCompare),
    R::Int<M::kLCDCOMSEG, ReadInt<&I_Synth::GetLCDCOMSEG>>("LCDCOMSEG", -1, kRowNoCompare),
    R::Int<M::kLCDFUNCTIONS, ReadInt<&I_Synth::GetLCDFUNCTIONS>>("LCDFUNCTIONS", 0, kRowNoCompare),
    R::Int<M::kLCDWIDTH, ReadLcdWidth>("LCDWIDTH", 64, kRowNoCompare),
    R::Int<M::kLCDHIGH, ReadLcdHeight>("LCDHIGH", 32, kRowNoCompare),
    R::Int<M::kUseSpecialLCDLib, ReadInt<&I_Synth::GetUseSpecialLCDLib>>("UseSpecialLCDLib", 0, kRowNoCompare),
    R::Int<M::kUseLCDKeyScan, ReadInt<&I_Synth::GetUseLCDKeyScan>>("UseLCDKeyScan", 0, kRowNoCompare),
    R::Int<M::kLCDKeyScanType, ReadInt<&I_Synth::GetLCDKeyScanType>>("LCDKeyScanType", 0, kRowNoCompare),
    R::Int<M::kDynamicChannel, ReadInt<&I_Synth::GetDynamicChannel>>("DynamicChannel", 0),
    R::Int<M::kFWLibUsedPage0RamSize, ReadInt<&I_Synth::GetFWLibUsedPage0RamSize>>("FWLibUsedPage0RamSize", 0),
    R::Int<M::kFWLibUsedNonPage0RamSize, ReadInt<&I_Synth::GetFWLibUsedNonPage0RamSize>>("FWLibUsedNonPage0RamSize", 0),
    R::Int<M::kFWLibUsePage0Ram, ReadInt<&I_Synth::GetFWLibUsePage0Ram>>("FWLibUsePage0Ram", 1),
    R::Int<M::kEnable64MBitSPI, ReadInt<&I_Synth::GetEnable64MBitSPI>>("Enable64MBitSPI", 0),
    R::Int<M::kMidiFixCHEnable, ReadInt<&I_Synth::GetMidiFixCHEnable>>("MidiFixCHEnable", 0),
    R::Family<R::MidiFixCHPolyphonyNum>("MidiFixCH%dPolyphonyNum"),
    R::Int<M::kEnvSharpDecayAmount, ReadInt<&I_Synth::GetEnvSharpDecayAmount>>("EnvSharpDecayAmount", 0),
    R::Txt<M::kSPIROMSelectPin, ReadText<&I_Synth::GetSPIROMSelectPin>, kROMSelectPinInit>("SPIROMSelectPin",
                                                                                           kRowNoCopy | kRowNoCompare),
    R::Txt<M::kSPIFlashSelectPin, ReadText<&I_Synth::GetSPIFlashSelectPin>, kFlashSelectPinInit>(
        "SPIFlashSelectPin", kRowNoCopy | kRowNoCompare),
    R::Int<M::kSwitchBankFlag, ReadInt<&I_Synth::GetSwitchBankFlag>>("SwitchBankFlag", 192, kRowNoCopy | kRowNoCompare),
    R::Txt<M::kSIMChip, ReadText<&I_Synth::GetSIMChip>, kNoText>("SIMChip"),
    R::Int<M::kSIMClock, ReadInt<&I_Synth::GetSIMClock>>("SIMClock", 0),
    R::Int<M::kMixPlaySpeechMidi, ReadInt<&I_Synth::GetMixPlaySpeechMidi>, 1>("MixPlaySpeechMidi", 0),
    R::Int<M::kSupportSkipSegment, ReadInt<&I_Synth::GetSupportSkipSegment>>("SupportSkipSegment", 0),
    R::Int<M::kSupportGPIO_SPI, ReadInt<&I_Synth::GetSupportGPIO_SPI>>("SupportGPIO_SPI", 0),
    // The copy sets the mode itself while it copies the thresholds.
    R::Int<M::kCapsensorMode, ReadInt<&I_Synth::GetCapsensorMode>>("CapsensorMode", 0, kRowNoCopy),
    R::Family<R::TouchThreshold>("TouchKeyThreshold%d_%d"),
    R::Family<R::PTouchThreshold>("PTouchKeyThreshold%d_%d"),
    R::Family<R::TouchIndexPort>("TouchKeyIndexPort%d_%d"),
    R::Family<R::TouchIndexPin>("TouchKeyIndexPin%d_%d"),
    R::Family<R::TouchUntouched>("TouchKeyThreshold_Untouched%d_%d"),
    R::Family<R::TouchNoiseFilter>("TouchKeyThreshold_NoiseFilter%d_%d"),
    R::Int<M::kUseAdvTouchTh, ReadInt<&I_Synth::GetUseAdvTouchTh>>("UseAdvTouchTh", 0),
    R::Family<R::TouchPercentage>("TouchPercentage_%d"),
    R::Family<R::TouchModePort>("TouchKeyModePort%d"),
    R::Family<R::TouchModePin>("TouchKeyModePin%d"),
    R::Int<M::kTouchKeyCurrentSource, ReadInt<&I_Synth::GetTouchKeyCurrentSource>>("TouchKeyCurrentSource", 3),
    R::Int<M::kTouchKeyWakeupKeyEnable, ReadInt<&I_Synth::GetTouchKeyWakeupKeyEnable>>("TouchKeyWakeupKeyEnable", 0),
    R::Int<M::kTouchKeyWakeupKeyNumber, ReadInt<&I_Synth::GetTouchKeyWakeupKeyNumber>>("TouchKeyWakeupKeyNumber", 0),
    R::Int<M::kTouchKeySleepTime, ReadInt<&I_Synth::GetTouchKeySleepTime>>("TouchKeySleepTime", 79),
    R::Family<R::Wakeup>("TouchKeyWKSelPinCount"),
    R::Int<M::kNotAdjustBaseLineWhenPlaying, ReadInt<&I_Synth::GetNotAdjustBaseLineWhenPlaying>>(
        "NotAdjustBaseLineWhenPlaying", 1),
    R::Int<M::kTouchKeyScanNumber, ReadInt<&I_Synth::GetTouchKeyScanNumber>>("TouchKeyScanNumber", 16),
    R::Int<M::kForceDisableRTP, ReadInt<&I_Synth::GetForceDisableRTP>>("ForceDisableRTP", 0,
                                                                       kRowNoCopy | kRowNoCompare),
    R::Int<M::kTouchDebounce, ReadInt<&I_Synth::GetTouchDebounce>>("TouchDebounce", 0),
    R::Int<M::kTouchChargeMode, ReadInt<&I_Synth::GetTouchChargeMode>>("TouchChargeMode", 0),
    R::Int<M::kUserDefinedStackSize, ReadInt<&I_Synth::GetUserDefinedStackSize>>("UserDefinedStackSize", 0),
    R::Int<M::kUserDefinedStackEnable, ReadInt<&I_Synth::GetUserDefinedStackEnable>>("UserDefinedStackEnable", 0),
    R::Int<M::kEnableSpeechDBAdjustment, ReadInt<&I_Synth::GetEnableSpeechDBAdjustment>>("EnableSpeechDBAdjustment", 0),
    R::Dbl<M::kSpeechDBAdjustmentValue, ReadDouble<&I_Synth::GetSpeechDBAdjustmentValue>>("SpeechDBAdjustmentValue"),
    R::Int<M::kPauseResumeEnable, ReadInt<&I_Synth::GetPauseResumeEnable>>("PauseResumeEnable", 0),
    R::Int<M::kPlayByIndexEnable, ReadInt<&I_Synth::GetPlayByIndexEnable>>("PlayByIndexEnable", 0, kRowNoCompare),
    R::Int<M::kEnableGlobalSR, ReadInt<&I_Synth::GetEnableGlobalSR>>("EnableGlobalSR", 0, kRowNoCompare),
    R::Int<M::kIsSupportSPICommand, ReadInt<&I_Synth::GetIsSupportSPICommand>>("IsSupportSPICommand", 0),
    R::Int<M::kSPIMode, ReadInt<&I_Synth::GetSPIMode>>("SPIMode", 0),
    R::Int<M::kIsSupportI2CCommand, ReadInt<&I_Synth::GetIsSupportI2CCommand>>("IsSupportI2CCommand", 0),
    R::Family<R::I2CDevices>("I2C_DeviceNumber", kRowNoCompare),
    R::Int<M::kProtectionPageMode, ReadInt<&I_Synth::GetProtectionPageMode>>("ProtectionPageMode", 1,
                                                                             kRowNoCopy | kRowNoCompare),
    R::Int<M::kProtectionPageReservedSize, ReadInt<&I_Synth::GetProtectionPageReservedSize>>(
        "ProtectionPageReservedSize", 60, kRowNoCopy | kRowNoCompare),
    R::Family<R::UartDevices>("UartDevCount"),
    R::Int<M::kUartBPS, ReadInt<&I_Synth::GetUartBPS>>("UartBPS", 0),
    R::Int<M::kUART_ParityType, ReadInt<&I_Synth::GetUART_ParityType>>("UART_ParityType", 0),
    R::Int<M::kUART_Delay, ReadInt<&I_Synth::GetUART_Delay>>("UART_Delay", 0),
    R::Int<M::kLDOEnable, ReadInt<&I_Synth::GetLDOEnable>>("LDOEnable", 0),
    R::Int<M::kSPIClock, ReadInt<&I_Synth::GetSPIClock>>("SPIClock", 0),
    R::Dbl<M::kBR_Quori, ReadDouble<&I_Synth::GetBR_Quori>>("BR_Quori"),
    R::Family<R::SPIUsedPort>("SPIUsedPort%d"),
    R::Family<R::SPIUsedPin>("SPIUsedPin%d"),
    R::Int<M::kHWEngineUsedSharedRAMSize, ReadInt<&I_Synth::GetHWEngineUsedSharedRAMSize>>("HWEngineUsedSharedRAMSize",
                                                                                           0, kRowNoCopy),
    R::Int<M::kHWEngineUsedRAMSize, ReadInt<&I_Synth::GetHWEngineUsedRAMSize>>("HWEngineUsedRAMSize", 0, kRowNoCopy),
    R::Int<M::kHWEngineUsedSharedRAMSize_Real, ReadInt<&I_Synth::GetHWEngineUsedSharedRAMSize_Real>>(
        "HWEngineUsedSharedRAMSize_Real", 0, kRowNoCopy | kRowNoCompare),
    R::Int<M::kTimbreTableLocation, ReadInt<&I_Synth::GetTimbreTableLocation>>("TimbreTableLocation", 0),
    R::Int<M::kPitchOffsetEnabled, ReadInt<&I_Synth::GetPitchOffsetEnabled>>("PitchOffsetEnabled", 0),
    R::Int<M::kEnableBootLoader, ReadInt<&I_Synth::GetEnableBootLoader>>("EnableBootLoader", 0),
    R::Int<M::kAPPCodeOffsetFromROMCode, ReadInt<&I_Synth::GetAPPCodeOffsetFromROMCode>>("APPCodeOffsetFromROMCode", 0,
                                                                                         kRowNoCopy | kRowNoCompare),
    R::Int<M::kEnableCustomizedBootLoader, ReadInt<&I_Synth::GetEnableCustomizedBootLoader>>(
        "EnableCustomizedBootLoader", 0),
    R::Path<M::kCustomizedBootLoaderFile, ReadBuffer<&I_Synth::GetCustomizedBootLoaderFile>, kNoText>(
        "CustomizedBootLoaderFile", kRowCaseless),
    R::Txt<M::kKorvaneBootLoaderName, ReadBuffer<&I_Synth::GetKorvaneBootLoaderName>, kNoText>("KorvaneBootLoaderName",
                                                                                               kRowCaseless),
    R::Int<M::kEnableISP, ReadInt<&I_Synth::GetEnableISP>>("EnableISP", 0),
    R::Int<M::kUserProgSizeReserved, ReadInt<&I_Synth::GetUserProgSizeReserved>>("UserProgSizeReserved", 61440),
    R::Int<M::kUserDataSizeReserved, ReadInt<&I_Synth::GetUserDataSizeReserved>>("UserDataSizeReserved", 0),
    R::Int<M::kPWMOutputRates, ReadInt<&I_Synth::GetPWMOutputRates>, 16000>("PWMOutputRates", 0, kRowKeepOnLoad),
    R::Int<M::kMinimumPlayingRate, ReadInt<&I_Synth::GetMinimumPlayingRate>>("MinimumPlayingRate", 0),
    // Values kept in memory only.
    R::Mem<M::kMemoryValue1, ReadInt<&I_Synth::GetMemoryValue1>>(),
    R::Mem<M::kMemoryValue2, ReadInt<&I_Synth::GetMemoryValue2>>(),
    R::Mem<M::kMemoryValue3, ReadInt<&I_Synth::GetMemoryValue3>>(),
    R::Mem<M::kMemoryValue4, ReadInt<&I_Synth::GetMemoryValue4>>(kRowNoCompare),
    R::Mem<M::kMemoryValue5, ReadInt<&I_Synth::GetMemoryValue5>>(kRowNoCompare),
};

// Every stored integer, double and text has exactly one row.
constexpr bool EveryValueHasOneRow() {
    // A tally per slot. A row whose index lies outside its array makes the constant evaluation
    // fail, so that also stops the build.
    int ints[M::kIntValueCount] = {}, doubles[M::kDoubleValueCount] = {}, texts[M::kTextValueCount] = {};
    for (const Row& row : kKeyRows) {
        if (row.slot == E_Slot::Int) ++ints[row.index];
        else if (row.slot == E_Slot::Double) ++doubles[row.index];
        else if (row.slot == E_Slot::Text) ++texts[row.index];
    }
    for (int n : ints)
        if (n != 1) return false;
    for (int n : doubles)
        if (n != 1) return false;
    for (int n : texts)
        if (n != 1) return false;
    return true;
}
// Adding a stored value without a row, or giving two rows one index, fails compilation here.
static_assert(EveryValueHasOneRow(), "each stored value needs exactly one key-table row");

}  // namespace

C_SynthLibConfigInfoMgr::C_SynthLibConfigInfoMgr() {
    // Starts the row values through the key table; the arrays the family rows fill are set
    // explicitly below.
    section::ResetRows(kKeyRows, *this);
    // Starting velocities come from kDefaultLevelVelocity, unlike the load's 0 fallback.
    std::memcpy(m_levelVelocity, kDefaultLevelVelocity, sizeof m_levelVelocity);
    // Each MIDI channel count starts at its load fallback.
    for (int32_t& n : m_midiChannelNum) n = kDefaultMidiChannelNum;
    // Fixed-channel voice counts start at 0, matching what the load gives while fixed channels are
    // off.
    for (int32_t& n : m_midiFixCHPolyphonyNum) n = 0;
    for (int i = 0; i < 4; ++i) m_spiUsedPort[i] = m_spiUsedPin[i] = 0;
    for (S_TouchSet& set : m_touch) {
        for (int k = 0; k < kTouchKeysPerSet; ++k) {
            set.threshold[k] = set.pThreshold[k] = 0;
            // -1 marks an unset index pin, so GetUsableTouchKeyCount counts 0 keys and
            // GetTouchKeyIndexPortPin answers 0.
            set.indexPort[k] = set.indexPin[k] = -1;
            set.untouched[k] = set.noiseFilter[k] = 0;
        }
        // 100 percent leaves P-thresholds unscaled: lround(100 x p / 100) = p.
        set.percentage = kDefaultTouchPercentage;
        // Mode pins start unset, like the index pins.
        set.modePort = set.modePin = -1;
    }
}

C_SynthLibConfigInfoMgr::~C_SynthLibConfigInfoMgr() = default;

// ---- load, save, copy and compare ----------------------------------------------------------

int C_SynthLibConfigInfoMgr::LoadFromIni(I_CUIniFile* ini) {
    // Cleared before the null check, so an earlier refusal does not outlive this call; a null INI
    // loads nothing and answers 1.
    m_loadRefusal.clear();
    if (!ini) return 1;
    section::C_SectionReader r(ini, kSection, true);
    // Values are loaded even when entries get refused. The answer is 0 when any refusal was
    // collected, and the reasons stay in m_loadRefusal.
    section::LoadRows(kKeyRows, *this, r);
    m_loadRefusal = r.Refused();
    return m_loadRefusal.empty() ? 1 : 0;
}

int C_SynthLibConfigInfoMgr::SaveToIni(I_CUIniFile* ini) {
    // A null INI saves nothing and answers 0.
    if (!ini) return 0;
    section::C_SectionWriter w(ini, kSection);
    return section::SaveRows(kKeyRows, *this, w) ? 1 : 0;
}

int C_SynthLibConfigInfoMgr::CopyFrom(int, I_SynthLibConfigInfoMgr* other) {
    // Copying from itself is refused. The other is the `from` side, and this object the `to` side
    // that Self casts.
    if (!other || other == this) return 0;
    section::CopyRows(kKeyRows, *other, *this, true);
    return 1;
}

int C_SynthLibConfigInfoMgr::IsEqual(int, I_SynthLibConfigInfoMgr* other, int) {
    // A null other is never equal.
    if (!other) return 0;
    // An object equals itself without walking the rows.
    if (other == this) return 1;
    return section::SameRows(kKeyRows, *this, *other, true) ? 1 : 0;
}

// The thresholds travel through the getters and setters of both objects: first with
// CapsensorMode 0 (the plain thresholds), then with 1, which gives every set of this object the
// other's set-0 P-thresholds scaled by the other's percentage of that set. Both objects end with
// the mode the other had.
void C_SynthLibConfigInfoMgr::CopyTouchThresholds(I_SynthLibConfigInfoMgr& other) {
    const int otherMode = other.GetCapsensorMode();
    // For example, the other's set-0 P-threshold 40 and set-2 percentage 50 give this object's
    // set-2 pThreshold 20 in the mode-1 pass, while the mode-0 pass copies plain thresholds as
    // they stand.
    for (int mode = 0; mode <= 1; ++mode) {
        // The other's mode makes its GetTouchKeyThreshold answer plain values in pass 0 and scaled
        // P-values in pass 1; this object's mode picks the array its setter writes.
        other.SetCapsensorMode(mode);
        SetCapsensorMode(mode);
        for (int s = 0; s < kTouchKeySets; ++s)
            for (int k = 0; k < kTouchKeysPerSet; ++k) SetTouchKeyThreshold(k, other.GetTouchKeyThreshold(k, s), s);
    }
    other.SetCapsensorMode(otherMode);
    SetCapsensorMode(otherMode);
}

bool C_SynthLibConfigInfoMgr::CompareTouchThresholds(I_SynthLibConfigInfoMgr& other) {
    // Advanced values are compared only when this object has UseAdvTouchTh set, whatever the
    // other's flag.
    const bool advanced = m_int[kUseAdvTouchTh] != 0;
    // Both advanced arrays of one set, read through the other's (set, key) getters.
    auto sameAdvanced = [&](int s) {
        for (int k = 0; k < kTouchKeysPerSet; ++k)
            if (m_touch[s].noiseFilter[k] != other.GetTouchKeyThresholdNoiseFilter(s, k) ||
                m_touch[s].untouched[k] != other.GetTouchKeyThresholdUntouched(s, k))
                return false;
        return true;
    };
    // In P mode, percentages are compared per set, then only set 0's thresholds, which
    // GetTouchKeyThreshold scales by set 0's percentage; the other sets follow from set 0 and
    // their percentages.
    if (m_int[kCapsensorMode] != 0) {
        for (int s = 0; s < kTouchKeySets; ++s) {
            if (m_touch[s].percentage != other.GetTouchPercentage(s)) return false;
            if (advanced && !sameAdvanced(s)) return false;
        }
        for (int k = 0; k < kTouchKeysPerSet; ++k)
            if (GetTouchKeyThreshold(k, 0) != other.GetTouchKeyThreshold(k, 0)) return false;
        return true;
    }
    // In plain mode, each set's stored thresholds face the other's getter, which answers scaled
    // P-values if the other is in P mode.
    for (int s = 0; s < kTouchKeySets; ++s) {
        for (int k = 0; k < kTouchKeysPerSet; ++k)
            if (m_touch[s].threshold[k] != other.GetTouchKeyThreshold(k, s)) return false;
        if (advanced && !sameAdvanced(s)) return false;
    }
    return true;
}

// ---- channels and formats ------------------------------------------------------------------

void C_SynthLibConfigInfoMgr::ClearChannelSpeechFormats(uint16_t channel) {
    // An out-of-range channel is ignored.
    if (channel < kSynthLibChannelLists) m_speechFormats[channel].RemoveAll();
}

int C_SynthLibConfigInfoMgr::AddChannelSpeechFormat(uint16_t channel, E_ResType format) {
    // Answers the list's Add result, or 0 for an out-of-range channel.
    return channel < kSynthLibChannelLists ? m_speechFormats[channel].Add(format, nullptr) : 0;
}

I_CUElementList<E_ResType>* C_SynthLibConfigInfoMgr::GetChannelSpeechFormats(uint16_t channel) {
    // An out-of-range channel gets a shared spare list that is emptied on each such call. Callers
    // never get null, and anything added to the spare list is lost at the next call.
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
    // An out-of-range channel gets the emptied spare list, as with speech formats.
    if (channel < kSynthLibChannelLists) return &m_melodyFormats[channel];
    m_noMelodyFormats.RemoveAll();
    return &m_noMelodyFormats;
}

// ---- paired and indexed values -------------------------------------------------------------

void C_SynthLibConfigInfoMgr::SetLibUsedRAM(uint16_t beforeUserRAM, uint16_t afterUserRAM) {
    // Kept as ints in m_int so the U16 rows save them; the getter cuts them back to 16 bits.
    m_int[kLibUsedRAMBeforeUserRAM] = beforeUserRAM;
    m_int[kLibUsedRAMAfterUserRAM] = afterUserRAM;
}

void C_SynthLibConfigInfoMgr::GetLibUsedRAM(uint16_t* beforeUserRAM, uint16_t* afterUserRAM) {
    // Null outputs are skipped.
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
    // Out-of-range indices are ignored, and the getter answers 0 for them.
    if (InRange(index, 16)) m_levelVelocity[index] = value;
}
int C_SynthLibConfigInfoMgr::GetLevelVelocity(int index) { return InRange(index, 16) ? m_levelVelocity[index] : 0; }

void C_SynthLibConfigInfoMgr::SetMidiChannelNum(int index, int value) {
    if (InRange(index, 4)) m_midiChannelNum[index] = value;
}
// Outside 0 to 3 the getter answers 0, the same as a stored 0.
int C_SynthLibConfigInfoMgr::GetMidiChannelNum(int index) { return InRange(index, 4) ? m_midiChannelNum[index] : 0; }

void C_SynthLibConfigInfoMgr::SetMidiFixCHPolyphonyNum(int channel, int value) {
    // Indices outside 0 to 15 are ignored; the getter answers 0 for them.
    if (InRange(channel, 16)) m_midiFixCHPolyphonyNum[channel] = value;
}
int C_SynthLibConfigInfoMgr::GetMidiFixCHPolyphonyNum(int channel) {
    return InRange(channel, 16) ? m_midiFixCHPolyphonyNum[channel] : 0;
}

int C_SynthLibConfigInfoMgr::GetSPIUsedPortPin(int index, int* port, int* pin) {
    // An in-range index answers 1, whatever the pair holds.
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
    // A null path is stored as "".
    m_text[kCustomizedBootLoaderFile] = path ? path : "";
}
int C_SynthLibConfigInfoMgr::GetCustomizedBootLoaderFile(char* buffer, int size) {
    // Answers 0, writing "" where it can, when the buffer cannot hold the text and its terminator.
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
    // Entries beyond kSynthLibNamedEntries are dropped without notice; names may repeat, and nulls
    // are stored as "".
    if (m_namedEntries.size() >= static_cast<size_t>(kSynthLibNamedEntries)) return;
    m_namedEntries.push_back({name ? name : "", value1 ? value1 : "", value2 ? value2 : ""});
}

int C_SynthLibConfigInfoMgr::FindNamedEntry(const char* name, char* value1, char* value2, int size) {
    // A null name looks for an entry named "".
    const std::string wanted = name ? name : "";
    for (const S_NamedEntry& entry : m_namedEntries) {
        // The first entry with the name wins. Its values are cut to size, and a null output is
        // skipped.
        if (entry.name != wanted) continue;
        CopyCut(entry.value1, value1, size);
        CopyCut(entry.value2, value2, size);
        return 1;
    }
    return 0;
}

int C_SynthLibConfigInfoMgr::GetNamedEntry(int index, char* name, char* value1, char* value2, int size) {
    // An index outside 0 to count - 1 answers 0 and leaves the buffers as they were.
    if (!InRange(index, GetNamedEntryCount())) return 0;
    const S_NamedEntry& entry = m_namedEntries[static_cast<size_t>(index)];
    // Each output is cut to size, and a null one is skipped.
    CopyCut(entry.name, name, size);
    CopyCut(entry.value1, value1, size);
    CopyCut(entry.value2, value2, size);
    return 1;
}

// ---- touch keys ----------------------------------------------------------------------------

int C_SynthLibConfigInfoMgr::GetUsableTouchKeyCount(int set) {
    if (!InRange(set, kTouchKeySets)) return 0;
    int count = 0;
    while (count < kTouchKeysPerSet && m_touch[set].indexPort[count] >= 0 && m_touch[set].indexPin[count] >= 0) ++count;
    return count;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyThreshold(int key, int value, int set) {
    // The current CapsensorMode picks the array: plain thresholds in mode 0, P-thresholds
    // otherwise. The key comes before value and set here.
    if (!InRange(key, kTouchKeysPerSet) || !InRange(set, kTouchKeySets)) return 0;
    (m_int[kCapsensorMode] ? m_touch[set].pThreshold : m_touch[set].threshold)[key] = value;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyThreshold(int key, int set) {
    // Out-of-range key or set answers -1.
    if (!InRange(key, kTouchKeysPerSet) || !InRange(set, kTouchKeySets)) return -1;
    // In P mode, set 0's P-threshold is scaled and rounded by lround: percentage 75 and threshold
    // 30 give 22.5, which rounds to 23.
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
    // Port and pin are written even for an unset pair; the answer is 1 only when both are
    // non-negative.
    return m_touch[set].indexPort[key] >= 0 && m_touch[set].indexPin[key] >= 0 ? 1 : 0;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyModePortPin(int set, int port, int pin) {
    // Mode pins cover kTouchKeyModeSets sets, and the getter answers 1 for any in-range set, set
    // or not.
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
    // Pins get count entries and sleep times 2^count, so a count of 3 gives 3 pins and 8 sleep
    // times. New entries take 0 and kDefaultWakeupSleepTime, and shrinking drops the tail.
    m_wakeupPins.resize(static_cast<size_t>(count), 0);
    m_wakeupSleepTimes.resize(size_t{1} << count, kDefaultWakeupSleepTime);
}

int C_SynthLibConfigInfoMgr::SetTouchKeyWakeupPinCount(int count) {
    // A refused count answers 0 and leaves both lists as they were.
    if (count < 0 || count > kMaxWakeupPins) return 0;
    ResizeWakeupLists(count);
    return 1;
}

// The pin count is the pin list's length, and the sleep-time list follows from it.
int C_SynthLibConfigInfoMgr::GetTouchKeyWakeupPinCount() { return static_cast<int>(m_wakeupPins.size()); }

int C_SynthLibConfigInfoMgr::SetTouchKeyWakeupPin(int index, int port, int pin) {
    if (!InRange(index, GetTouchKeyWakeupPinCount())) return 0;
    // The port's low byte goes to bits 16-23 and the pin's to bits 0-7, unlike PackPortPin's
    // layout: port 3, pin 9 gives 0x030009. The answer is the index, not 1.
    m_wakeupPins[static_cast<size_t>(index)] =
        static_cast<int32_t>((static_cast<uint32_t>(port) & 0xFF) << 16 | (static_cast<uint32_t>(pin) & 0xFF));
    return index;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyWakeupPin(int index, int* port, int* pin) {
    if (!InRange(index, GetTouchKeyWakeupPinCount())) return 0;
    const int32_t packed = m_wakeupPins[static_cast<size_t>(index)];
    // Unpacks the layout SetTouchKeyWakeupPin uses.
    if (port) *port = (packed >> 16) & 0xFF;
    if (pin) *pin = packed & 0xFF;
    return 1;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyWakeupSleepTime(int index, int value) {
    // Sleep-time indices run over the 2^count entries, and the answer is the index.
    if (!InRange(index, static_cast<int>(m_wakeupSleepTimes.size()))) return 0;
    m_wakeupSleepTimes[static_cast<size_t>(index)] = value;
    return index;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyWakeupSleepTime(int index) {
    // Out-of-range indices answer 0.
    return InRange(index, static_cast<int>(m_wakeupSleepTimes.size())) ? m_wakeupSleepTimes[static_cast<size_t>(index)]
                                                                       : 0;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyThresholdUntouched(int set, int key, int value) {
    // Unlike the threshold setter, the set comes first here.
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
    // New devices start as word 0, and a refused count answers 0 and keeps the list.
    m_i2cDevices.resize(static_cast<size_t>(count), 0);
    return 1;
}

int C_SynthLibConfigInfoMgr::GetI2CDeviceCount() { return static_cast<int>(m_i2cDevices.size()); }

int C_SynthLibConfigInfoMgr::SetI2CDevice(int index, int sdaPort, int sdaPin, int sclPort, int sclPin) {
    if (!InRange(index, GetI2CDeviceCount())) return 0;
    // The SDA pair goes in the high 16 bits and the SCL pair in the low 16: 2, 4, 2, 5 gives
    // 0x02040205.
    m_i2cDevices[static_cast<size_t>(index)] = PackPortPin(sdaPort, sdaPin) << 16 | PackPortPin(sclPort, sclPin);
    return 1;
}

int C_SynthLibConfigInfoMgr::GetI2CDevice(int index, int* sdaPort, int* sdaPin, int* sclPort, int* sclPin) {
    if (!InRange(index, GetI2CDeviceCount())) return 0;
    const uint32_t word = m_i2cDevices[static_cast<size_t>(index)];
    // Each field is one byte of the word, from the SDA port at the top down to the SCL pin.
    if (sdaPort) *sdaPort = static_cast<int>(word >> 24 & 0xFF);
    if (sdaPin) *sdaPin = static_cast<int>(word >> 16 & 0xFF);
    if (sclPort) *sclPort = static_cast<int>(word >> 8 & 0xFF);
    if (sclPin) *sclPin = static_cast<int>(word & 0xFF);
    return 1;
}

void C_SynthLibConfigInfoMgr::SetUartDeviceCount(int count) {
    // A refused count is ignored without an answer, leaving the list as it is.
    if (count < 0 || count > kMaxDeviceCount) return;
    m_uartDevices.resize(static_cast<size_t>(count), 0);
}

int C_SynthLibConfigInfoMgr::GetUartDeviceCount() { return static_cast<int>(m_uartDevices.size()); }

int C_SynthLibConfigInfoMgr::SetUartDevicePortPin(int index, int type, int port, int pin) {
    // Only types 1 and 2 are accepted; 3, 4 and any other type answer 0.
    if (!InRange(index, GetUartDeviceCount()) || (type != 1 && type != 2)) return 0;
    uint32_t& word = m_uartDevices[static_cast<size_t>(index)];
    const uint32_t pair = PackPortPin(port, pin);
    // Type 1 sets the high half and type 2 the low half, each keeping the other. From 0, type 1
    // with port 3, pin 7 gives 0x03070000; then type 2 with port 1, pin 2 gives 0x03070102.
    word = type == 1 ? (word & 0x0000FFFFu) | pair << 16 : (word & 0xFFFF0000u) | pair;
    return 1;
}

int C_SynthLibConfigInfoMgr::GetUartDevicePortPin(int index, int type, int* port, int* pin) {
    if (!InRange(index, GetUartDeviceCount()) || (type != 1 && type != 2)) return 0;
    const uint32_t word = m_uartDevices[static_cast<size_t>(index)];
    // Picks the half by type and splits it into port (high byte) and pin (low byte).
    const uint32_t pair = type == 1 ? word >> 16 : word & 0xFFFF;
    if (port) *port = static_cast<int>(pair >> 8 & 0xFF);
    if (pin) *pin = static_cast<int>(pair & 0xFF);
    return 1;
}
