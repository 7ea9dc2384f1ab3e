/*
 * Reads infrared protocol descriptions from ".ir" ini files in the program's IR folder and checks
 * a record's IR options against them. C_IRProtocolInfoMgr scans that folder in name order, loads
 * each file into a C_IRProtocol it owns and deletes, and keeps only the protocols that support its
 * customer id. Each protocol holds value lists per category and pin lists per kind; each list has
 * a default index that may point past its end, in which case lookups fall back to entry 0. SetChip
 * reloads the files when the chip name changes and then replaces pin lists from the chip database
 * and IOMap.ini. AdaptToOptions and CheckOptions change state that later calls read: the narrowed
 * timer and frequency lists, and m_encodingKind.
 */
#include "IRProtocol.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "common/CUDllFile.h"
#include "common/CUIniFile.h"
#include "common/ChipdexLoader.h"
#include "common/NameCompare.h"
#include "common/TextFunctions.h"
#include "converter/QxIROptionsExInfoMgr.h"

namespace {

constexpr const char* kSection = "IRProtocol";
// Name reported for an index past the end of a list.
constexpr const char* kErrorName = "#ERROR#";
constexpr const char* kIOMapFile = "IOMap.ini";
constexpr const char* kIOMapSection = "Register Mapping";
constexpr const char* kIOMapPortsKey = "IOPort";
// Subfolder of the program folder, and the file extension, that the manager's Load scans for.
constexpr const char* kProtocolFolder = "IR";
constexpr const char* kProtocolExtension = ".ir";

// Timers fed by a divided clock and their divisors.
struct S_DividedTimer {
    int32_t timer;
    int32_t divisor;
};
// Timers driven through a clock divider. A divided timer is offered only when clock / divisor is
// exactly one of the allowed timer frequencies.
constexpr S_DividedTimer kDividedTimers[] = {{128, 1024}, {256, 8192}, {512, 32768}};

// The divisor of a divided timer, 0 for other timers.
int32_t DivisorOf(int32_t timer) {
    for (const S_DividedTimer& t : kDividedTimers)
        if (t.timer == timer) return t.divisor;
    return 0;
}

// clock / divisor, 0 unless the division is exact.
int32_t ExactQuotient(int32_t clock, int32_t divisor) {
    // For example, 8192000 / 8192 gives 1000, while 8000000 / 8192 leaves a remainder and so gives
    // 0.
    return divisor != 0 && clock % divisor == 0 ? clock / divisor : 0;
}

// value starts at 0, which is what comes back if ParseNumber leaves it untouched.
int32_t Number(const C_CUString& text) {
    int value = 0;
    ParseNumber(text.c_str(), value);
    return value;
}

// An empty folder is replaced by GetModuleFolder(1) as returned; any other folder gets a '/'
// appended unless it already ends in a separator.
std::string WithSlash(std::string folder) {
    if (folder.empty()) return GetModuleFolder(1);
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// Truncation of a 32-bit float towards zero, kept inside 32 bits.
int32_t Trunc(float value) {
    // NaN gives 0, and values at or below -2^31 or at or above 2^31 clamp to the int32 limits. The
    // cast is reached only for values inside the range, so it is always defined. For example,
    // -3.7f gives -3.
    if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0f) return INT32_MAX;
    return static_cast<int32_t>(value);
}

}  // namespace

C_IRProtocol::C_IRProtocol(const std::string& programFolder) : m_programFolder(WithSlash(programFolder)) {}

// A null path, a missing file or an ini that fails to open leaves the protocol as it was. m_path
// is set only after the open succeeds.
void C_IRProtocol::Load(const char* path) {
    if (!path || !FileExists(path)) return;
    C_CUIniFile ini(path);
    if (!ini.Open()) return;
    m_path = path;
    LoadFromIni(ini);
}

// Keys are read in a fixed order. Protocol_KDQ, Protocol_Implementation, CustomerID, Name,
// CarrierFreq, Modulation, DataBit and ParityMethod are required: when one is missing, reading
// stops there and every later field keeps its earlier value. The other keys are optional.
void C_IRProtocol::LoadFromIni(C_CUIniFile& ini) {
    // A required key that is missing ends the reading there.
    auto text = [&](const char* key, C_CUString& out) {
        const char* value = ini.GetString(kSection, key, INI_PATH_NONE, 0);
        if (!value) return false;
        out = value;
        return true;
    };
    auto number = [&](const char* key, int32_t& out) {
        C_CUString value;
        if (!text(key, value)) return false;
        out = Number(value);
        return true;
    };
    // Empties the list and fills it from the numbered keys; false when there is no first key.
    // parse(item, entry) answers false for an item to skip.
    auto list = [&](const char* key, auto& target, auto parse) {
        target.clear();
        I_CUStringList* items = ini.GetStringList(kSection, key, INI_PATH_NONE, 0);
        int count = items ? items->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            // The entry type is taken from the target container, so one lambda fills lists of
            // S_Value, S_Pin and int32_t.
            typename std::decay_t<decltype(target)>::value_type entry{};
            if (parse(items->GetAt(i), entry)) target.push_back(entry);
        }
        return count > 0;
    };
    // Field 1 of the item is the name and field 2 the number.
    auto nameNumber = [](const char* item, S_Value& entry) {
        entry = {Number(GetListField(item, 2)), GetListField(item, 1)};
        return true;
    };
    // Field 2 is a name that the given table function turns into the value; items that the lookup
    // rejects are dropped from the list.
    auto nameTable = [](int (*lookup)(const char*, int32_t*)) {
        return [lookup](const char* item, S_Value& entry) {
            entry.name = GetListField(item, 1);
            return lookup(GetListField(item, 2).c_str(), &entry.value) != 0;
        };
    };
    // Fields are name, port and pin, in that order.
    auto pin = [](const char* item, S_Pin& entry) {
        entry = {Number(GetListField(item, 2)), Number(GetListField(item, 3)), GetListField(item, 1)};
        return true;
    };
    // Only field 1 is read. An id of 0 makes SupportsCustomer accept every customer.
    auto customer = [](const char* item, int32_t& id) {
        id = Number(GetListField(item, 1));
        return true;
    };

    if (!number("Protocol_KDQ", m_protocolNumber)) return;
    if (!number("Protocol_Implementation", m_implementation)) return;
    if (!list("CustomerID", m_customers, customer)) return;
    if (!text("Name", m_name)) return;
    if (!list("CarrierFreq", m_values[kIRCarrierFreq].entries, nameNumber)) return;
    // The full timer list is copied into m_allTimers, because AdaptToOptions later narrows the
    // working list and rebuilds it from this copy.
    list("TimerSelection", m_values[kIRTimerSelection].entries, nameTable(LookupIRTimerName));
    m_allTimers.entries = m_values[kIRTimerSelection].entries;
    if (!list("Modulation", m_values[kIRModulation].entries, nameTable(LookupIRModulationName))) return;
    if (!list("DataBit", m_values[kIRDataBit].entries, nameNumber)) return;
    if (!list("ParityMethod", m_values[kIRParityMethod].entries, nameTable(LookupIRParityName))) return;
    // Only the name is documented for a carrier timer; its value is the item's second field.
    list("CarrierTimerSelection", m_values[kIRCarrierTimerSelection].entries, nameNumber);
    // Each key gives a carry/non-carry pair from fields 1 and 2, stored at m_bitFormat[2*part] and
    // [2*part+1]. A missing key leaves its pair unchanged.
    static constexpr const char* kBitFormatKeys[] = {"BitFormatHead", "BitFormatData0", "BitFormatData1",
                                                     "BitFormatTailer"};
    for (int part = 0; part < 4; ++part) {
        C_CUString value;
        if (!text(kBitFormatKeys[part], value)) continue;
        m_bitFormat[2 * part] = Number(GetListField(value.c_str(), 1));
        m_bitFormat[2 * part + 1] = Number(GetListField(value.c_str(), 2));
    }
    list("TimerFrequencyTxOnly", m_frequenciesTxOnly.entries, nameNumber);
    list("TimerFrequencyRxEnabled", m_frequenciesRxEnabled.entries, nameNumber);
    list("BitFormatDeviationPercentage", m_values[kIRDeviation].entries, nameNumber);
    m_bitFormatEditable = ini.GetInt(kSection, "IsBitFormatEditable", 0);
    list("TxPin", m_pins[kIRTxPin].entries, pin);
    list("RxPin", m_pins[kIRRxPin].entries, pin);
    list("IRWakeupPin", m_pins[kIRWakeupPin].entries, pin);

    // Default indexes are read even for lists that are absent, and a missing key gives 0. Values
    // cast to uint16_t may exceed the list size; DefaultEntry and GetDefaultPin then fall back to
    // 0.
    struct S_DefaultKey {
        const char* key;
        uint16_t* index;
    } defaults[] = {
        {"DefaultCarrierFreq", &m_values[kIRCarrierFreq].defaultIndex},
        {"DefaultTimerSelection", &m_values[kIRTimerSelection].defaultIndex},
        {"DefaultModulation", &m_values[kIRModulation].defaultIndex},
        {"DefaultDataBit", &m_values[kIRDataBit].defaultIndex},
        {"DefaultParityMethod", &m_values[kIRParityMethod].defaultIndex},
        {"DefaultCarrierTimerSelection", &m_values[kIRCarrierTimerSelection].defaultIndex},
        {"DefaultTimerFrequencyTxOnly", &m_frequenciesTxOnly.defaultIndex},
        {"DefaultTimerFrequencyRxEnabled", &m_frequenciesRxEnabled.defaultIndex},
        {"DefaultBitFormatDeviationPercentage", &m_values[kIRDeviation].defaultIndex},
        {"DefaultTxPin", &m_pins[kIRTxPin].defaultIndex},
        {"DefaultRxPin", &m_pins[kIRRxPin].defaultIndex},
        {"DefaultIRWakeupPin", &m_pins[kIRWakeupPin].defaultIndex},
    };
    for (const S_DefaultKey& d : defaults) *d.index = static_cast<uint16_t>(ini.GetInt(kSection, d.key, 0));
    m_allTimers.defaultIndex = m_values[kIRTimerSelection].defaultIndex;
}

// Null for an empty list; a default index past the end selects the first entry.
const C_IRProtocol::S_Value* C_IRProtocol::DefaultEntry(const S_ValueList& list) {
    if (list.entries.empty()) return nullptr;
    return &list.entries[list.defaultIndex < list.entries.size() ? list.defaultIndex : 0];
}

const C_IRProtocol::S_Pin* C_IRProtocol::DefaultEntry(const S_PinList& list) {
    if (list.entries.empty()) return nullptr;
    return &list.entries[list.defaultIndex < list.entries.size() ? list.defaultIndex : 0];
}

bool C_IRProtocol::Holds(const S_ValueList& list, int32_t value) {
    return std::any_of(list.entries.begin(), list.entries.end(),
                       [value](const S_Value& e) { return e.value == value; });
}

bool C_IRProtocol::Holds(const S_PinList& list, int32_t port, int32_t pin) {
    return std::any_of(list.entries.begin(), list.entries.end(),
                       [&](const S_Pin& e) { return e.port == port && e.pin == pin; });
}

// An empty list places no constraint on its field. In mode 1, every value not on its list is
// replaced by the list's default and the result becomes 0. In any other mode, the first mismatch
// returns 0 at once, so later fields, and the bit-format copy, are left untouched. 1 means
// everything already matched.
int C_IRProtocol::NormalizeOptions(S_IROptionsEx* options, int mode) {
    if (!options) return 0;
    // Paired with m_values by position, so this order must match the category indexes.
    int32_t* const fields[kCategoryCount] = {
        &options->carrierFreq,    &options->timerSelection,      &options->modulation,
        &options->dataBit,        &options->parityMethod,        &options->carrierTimerSelection,
        &options->timerFrequency, &options->deviationPercentage,
    };
    int result = 1;
    for (int c = 0; c < kCategoryCount; ++c) {
        const S_ValueList& list = m_values[c];
        if (list.entries.empty() || Holds(list, *fields[c])) continue;
        if (mode != 1) return 0;
        *fields[c] = DefaultEntry(list)->value;
        result = 0;
    }
    struct S_PinField {
        int32_t* port;
        int32_t* pin;
    } pins[kPinKindCount] = {
        {&options->txPort, &options->txPin},
        {&options->rxPort, &options->rxPin},
        {&options->wakeupPort, &options->wakeupPin},
    };
    for (int kind = 0; kind < kPinKindCount; ++kind) {
        const S_PinList& list = m_pins[kind];
        if (list.entries.empty() || Holds(list, *pins[kind].port, *pins[kind].pin)) continue;
        // A wake-up pin is not checked when the protocol lists no Rx pins.
        if (kind == kIRWakeupPin && m_pins[kIRRxPin].entries.empty()) continue;
        if (mode != 1) return 0;
        const S_Pin* fallback = DefaultEntry(list);
        *pins[kind].port = fallback->port;
        *pins[kind].pin = fallback->pin;
        result = 0;
    }
    // When the bit format is not editable, the ini values overwrite the record's whenever this
    // point is reached; this does not change the result.
    if (!m_bitFormatEditable) {
        int32_t* const formats[8] = {&options->headCarry,     &options->headNonCarry, &options->data0Carry,
                                     &options->data0NonCarry, &options->data1Carry,   &options->data1NonCarry,
                                     &options->tailCarry,     &options->tailNonCarry};
        for (int i = 0; i < 8; ++i) *formats[i] = m_bitFormat[i];
    }
    return result;
}

uint16_t C_IRProtocol::GetValueCount(int category) {
    if (category < 0 || category >= kCategoryCount) return 0;
    return static_cast<uint16_t>(m_values[category].entries.size());
}

// An out-of-range category returns 0 without touching *name. An out-of-range index sets *name to
// "#ERROR#".
int32_t C_IRProtocol::GetValue(int category, uint16_t index, C_CUString* name) {
    if (category < 0 || category >= kCategoryCount) return 0;
    const std::vector<S_Value>& entries = m_values[category].entries;
    if (index >= entries.size()) {
        if (name) *name = kErrorName;
        return 0;
    }
    if (name) *name = entries[index].name;
    return entries[index].value;
}

uint16_t C_IRProtocol::GetDefaultIndex(int category) {
    if (category < 0 || category >= kCategoryCount) return 0;
    return m_values[category].defaultIndex;
}

// Parts 0 to 3 follow the key order: head, data 0, data 1, tailer. Any other part gives 0, 0.
void C_IRProtocol::GetDefaultBitFormat(int part, int32_t* carry, int32_t* nonCarry) {
    bool known = part >= 0 && part < 4;
    if (carry) *carry = known ? m_bitFormat[2 * part] : 0;
    if (nonCarry) *nonCarry = known ? m_bitFormat[2 * part + 1] : 0;
}

// An empty customer list supports no one, so a file whose CustomerID key is missing is dropped by
// the manager.
int C_IRProtocol::SupportsCustomer(int32_t customerId) {
    for (int32_t id : m_customers)
        if (id == 0 || id == customerId) return 1;
    return 0;
}

// Transceiver bits 1 select the Tx-only frequencies and 2 or 3 the Rx-enabled ones; 0 changes
// nothing. The timer list is rebuilt from m_allTimers: an undivided timer is always kept, a
// divided one only when the clock divides exactly to an offered frequency. For example, a clock of
// 8192000 with 1000 offered keeps timer 256.
int C_IRProtocol::AdaptToOptions(int32_t clock, const S_IROptionsEx* options) {
    if (!options) return 0;
    int32_t bits = options->transceiver & 3;
    if (bits == 0) return 0;
    const S_ValueList& chosen = bits == 1 ? m_frequenciesTxOnly : m_frequenciesRxEnabled;

    // Compares only values, in order; names are ignored. A change that only renames entries sets
    // no flag.
    auto sameValues = [](const std::vector<S_Value>& a, const std::vector<S_Value>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const S_Value& x, const S_Value& y) { return x.value == y.value; });
    };
    int flags = 0;

    S_ValueList& timers = m_values[kIRTimerSelection];
    std::vector<S_Value> rebuilt;
    for (const S_Value& timer : m_allTimers.entries) {
        int32_t divisor = DivisorOf(timer.value);
        if (divisor == 0 || Holds(chosen, ExactQuotient(clock, divisor))) rebuilt.push_back(timer);
    }
    if (!sameValues(rebuilt, timers.entries)) flags |= kIRTimersChanged;
    timers.entries = std::move(rebuilt);

    // The record's timer, or the new default when it is no longer offered, decides the frequency
    // list below.
    int32_t recordTimer = options->timerSelection;
    if (!Holds(timers, recordTimer)) {
        const S_Value* fallback = DefaultEntry(timers);
        recordTimer = fallback ? fallback->value : 0;
    }

    S_ValueList& frequencies = m_values[kIRTimerFrequency];
    std::vector<S_Value> chosenFrequencies;
    uint16_t defaultIndex = chosen.defaultIndex;
    // A divided timer allows exactly one frequency, clock / divisor, so the list shrinks to that
    // single entry (or to none) with default 0. Otherwise the whole chosen list and its default
    // are used.
    if (int32_t divisor = DivisorOf(recordTimer)) {
        int32_t quotient = ExactQuotient(clock, divisor);
        for (const S_Value& f : chosen.entries)
            if (f.value == quotient) {
                chosenFrequencies.push_back(f);
                break;
            }
        defaultIndex = 0;
    } else {
        chosenFrequencies = chosen.entries;
    }
    if (!sameValues(chosenFrequencies, frequencies.entries)) flags |= kIRFrequenciesChanged;
    frequencies.entries = std::move(chosenFrequencies);
    frequencies.defaultIndex = defaultIndex;
    return flags;
}

// Durations are turned into timer ticks as d * timerFrequency / 1000000, truncated; for example,
// 560 at 38000 Hz gives 21 ticks. m_encodingKind is 0 when data 0 and data 1 are mirror images
// with on and off swapped, 1 when their carrier-on lengths match, and -1 otherwise, which also
// raises the unknown-encoding flag.
int C_IRProtocol::CheckOptions(int32_t clock, const S_IROptionsEx* options) {
    if (!options) return 0;
    const int64_t f = options->timerFrequency;
    auto ticks = [f](int32_t d) { return static_cast<int32_t>(static_cast<int64_t>(d) * f / 1000000); };
    struct S_Part {
        int32_t on, off;
    } parts[4] = {
        {ticks(options->headCarry), ticks(options->headNonCarry)},
        {ticks(options->data0Carry), ticks(options->data0NonCarry)},
        {ticks(options->data1Carry), ticks(options->data1NonCarry)},
        {ticks(options->tailCarry), ticks(options->tailNonCarry)},
    };
    const S_Part &head = parts[0], &data0 = parts[1], &data1 = parts[2], &tail = parts[3];
    int flags = 0;

    if (data0.on == data1.off && data1.on == data0.off) {
        m_encodingKind = 0;
    } else if (data0.on == data1.on) {
        m_encodingKind = 1;
    } else {
        m_encodingKind = -1;
        flags |= kIRUnknownEncoding;
    }
    // A part with fewer than 3 ticks of carrier-off raises the short-carrier-off flag.
    for (const S_Part& p : parts)
        if (p.off < 3) flags |= kIRShortCarrierOff;

    // In double: host values may be large enough to overflow 64-bit integer products.
    const double longer =
        std::max(static_cast<double>(data0.on) + data0.off, static_cast<double>(data1.on) + data1.off);
    const double dataBits = options->dataBit;
    double parity;
    // Parity costs dataBits longest bits for method 0, nothing for method 1, one longest bit for
    // methods 2 and 3, and data 0's off time for any other method. The frame is flagged as too
    // long when its total reaches the tail's off time.
    switch (options->parityMethod) {
    case 0: parity = dataBits * longer; break;
    case 1: parity = 0; break;
    case 2:
    case 3: parity = longer; break;
    default: parity = data0.off; break;
    }
    if (parity + longer * dataBits + tail.on + head.on + head.off >= tail.off) flags |= kIRFrameTooLong;

    // Each part's tolerance window is the box of (carrier-on, carrier-off) tick pairs
    // [a0, a1] x [b0, b1); a part whose box meets an earlier part's adds a pair already there.
    const float p = static_cast<float>(options->deviationPercentage & 0xFFFF) / 100.0f;
    struct S_Box {
        int32_t a0, a1, b0, b1;
    } boxes[4];
    for (int i = 0; i < 4; ++i) {
        const float on = static_cast<float>(parts[i].on), off = static_cast<float>(parts[i].off);
        boxes[i] = {Trunc(on - on * p + 0.5f), Trunc(on + on * p + 0.5f), Trunc(off - off * p + 0.5f),
                    Trunc(off + off * p + 0.5f)};
        const S_Box& mine = boxes[i];
        // Empty boxes are skipped. For example, a part with 0 off ticks has b0 = b1 = 0 and can
        // never overlap.
        if (mine.a0 > mine.a1 || mine.b0 >= mine.b1) continue;
        for (int j = 0; j < i; ++j) {
            const S_Box& other = boxes[j];
            if (other.a0 > other.a1 || other.b0 >= other.b1) continue;
            // The carrier-on ranges are closed and the carrier-off ranges half-open, matching how
            // each box is defined.
            if (std::max(mine.a0, other.a0) <= std::min(mine.a1, other.a1) &&
                std::max(mine.b0, other.b0) < std::min(mine.b1, other.b1))
                flags |= kIRPartsOverlap;
        }
    }

    // The head must outlast 8192 clock periods (in the durations' unit, microseconds).
    const double headLength = static_cast<double>(options->headCarry) + options->headNonCarry;
    // A clock of 0 always raises the flag. With a clock of 8192000 the minimum is 1000, so a head
    // of 9000 + 4500 passes.
    if (clock == 0 || headLength < 8192.0 / clock * 1000000.0) flags |= kIRHeadTooShort;
    return flags;
}

int C_IRProtocol::HasValue(int32_t value, int category) {
    if (category < 0 || category >= kCategoryCount) return 0;
    return Holds(m_values[category], value) ? 1 : 0;
}

uint16_t C_IRProtocol::GetPinCount(int kind) {
    if (kind < 0 || kind >= kPinKindCount) return 0;
    return static_cast<uint16_t>(m_pins[kind].entries.size());
}

// An invalid kind or index sets zeros and "#ERROR#" and returns 0.
int C_IRProtocol::GetPin(int kind, uint16_t index, int32_t* port, int32_t* pin, C_CUString* name) {
    const S_Pin* entry = nullptr;
    if (kind >= 0 && kind < kPinKindCount && index < m_pins[kind].entries.size()) entry = &m_pins[kind].entries[index];
    if (port) *port = entry ? entry->port : 0;
    if (pin) *pin = entry ? entry->pin : 0;
    if (name) *name = entry ? entry->name : C_CUString(kErrorName);
    return entry ? 1 : 0;
}

int C_IRProtocol::GetDefaultPin(int kind, int32_t* port, int32_t* pin, C_CUString* name) {
    if (kind < 0 || kind >= kPinKindCount) return 0;
    const S_PinList& list = m_pins[kind];
    // A default past the end falls back to index 0. An empty list still fails in GetPin.
    uint16_t index = list.defaultIndex < list.entries.size() ? list.defaultIndex : 0;
    return GetPin(kind, index, port, pin, name);
}

// IOPort lists the port names, and each name is also a key holding that port's address. A port's
// number is (position - 1) << 16 plus its address minus the first port's address, computed
// unsigned so any wrap is defined. For example, A at 0x20 and B at 0x23 give 0 and 65539. The scan
// stops at the first empty field.
std::vector<std::pair<std::string, int32_t>> C_IRProtocol::ReadPortMap(const std::string& folder) {
    std::vector<std::pair<std::string, int32_t>> ports;
    C_CUIniFile ini((WithSlash(folder) + kIOMapFile).c_str());
    if (!ini.Open()) return ports;
    const char* names = ini.GetString(kIOMapSection, kIOMapPortsKey, INI_PATH_NONE, 0);
    if (!names) return ports;
    // One walk over the list: a long list of ports reads in time linear in its length.
    S_FieldTokenizer fields(names);
    int32_t base = 0;
    for (int i = 1;; ++i) {
        C_CUString port = fields.GetField(i);
        if (port.empty()) break;
        const char* address = ini.GetString(kIOMapSection, port.c_str(), INI_PATH_NONE, 0);
        int32_t value = address ? Number(address) : 0;
        if (i == 1) base = value;
        uint32_t number =
            (static_cast<uint32_t>(i - 1) << 16) + static_cast<uint32_t>(value) - static_cast<uint32_t>(base);
        ports.emplace_back(port, static_cast<int32_t>(number));
    }
    return ports;
}

// Returns 0 when there is no chip name, the chip database does not load or the chip is unknown;
// otherwise it returns 1, even when the chip has no pin information.
int C_IRProtocol::LoadIOMap(const char* chipName) {
    C_ChipdexLoader loader;
    if (!chipName || !loader.LoadFromFolder(nullptr, m_programFolder.c_str())) return 0;
    I_ChipdexService* service = loader.GetInstance();
    I_ChipdexChip* chip = service ? service->FindChip(chipName) : nullptr;
    if (!chip) return 0;
    const auto ports = ReadPortMap(m_programFolder);
    I_ChipdexPinInfo* info = chip->GetPinInfo(CHIPDEX_DESC_PINS);
    if (!info) return 1;
    static constexpr int kGroupItems[kPinKindCount] = {CHIPDEX_ITEM_TX_PINS, CHIPDEX_ITEM_RX_PINS,
                                                       CHIPDEX_ITEM_WAKEUP_PINS};
    // A kind that has pin groups has its ini list replaced, with the default reset to 0. A kind
    // without groups keeps the list read from the ini.
    for (int kind = 0; kind < kPinKindCount; ++kind) {
        int groups = info->GetGroupCount(kGroupItems[kind]);
        if (groups <= 0) continue;
        S_PinList& list = m_pins[kind];
        list.defaultIndex = 0;
        list.entries.clear();
        for (int g = 0; g < groups; ++g) {
            const char* portName = nullptr;
            uint8_t first = 0, last = 0;
            if (!info->GetGroup(kGroupItems[kind], g, &portName, &first, &last) || !portName) continue;
            auto port = std::find_if(ports.begin(), ports.end(),
                                     [&](const auto& entry) { return NamesEqual(entry.first.c_str(), portName); });
            // A port that "IOMap.ini" does not list has no number: its pins are left out.
            if (port == ports.end()) continue;
            // p is unsigned so the loop ends even when last is 255, which a uint8_t counter could
            // never exceed. Pins are named "<port>.<n>".
            for (unsigned p = first; p <= last; ++p) {
                C_CUString name;
                name.Format("%s.%u", portName, p);
                list.entries.push_back({port->second, static_cast<int32_t>(p), name});
            }
        }
    }
    return 1;
}

C_IRProtocolInfoMgr::C_IRProtocolInfoMgr(const std::string& programFolder)
    : m_programFolder(WithSlash(programFolder)) {}

C_IRProtocolInfoMgr::~C_IRProtocolInfoMgr() { Clear(); }

// The manager owns the protocols, so Clear deletes each one before emptying the list.
void C_IRProtocolInfoMgr::Clear() {
    for (C_IRProtocol* protocol : m_protocols) delete protocol;
    m_protocols.clear();
}

// A missing or unreadable folder simply ends the scan, and directories are skipped. The return
// value is 1 when any ".ir" file was found, even if no protocol supports the customer.
int C_IRProtocolInfoMgr::Load(int32_t customerId) {
    m_customerId = customerId;
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(m_programFolder) / kProtocolFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error)) continue;
        if (NamesEqual(it->path().extension().string().c_str(), kProtocolExtension))
            paths.push_back(it->path().string());
    }
    // Directory order is the file system's; name order makes the scan the same everywhere.
    std::sort(paths.begin(), paths.end());
    Clear();
    for (const std::string& path : paths) {
        auto* protocol = new C_IRProtocol(m_programFolder);
        protocol->Load(path.c_str());
        if (protocol->SupportsCustomer(customerId)) m_protocols.push_back(protocol);
        else delete protocol;
    }
    return paths.empty() ? 0 : 1;
}

// An empty list triggers a reload, so when no protocol matches the customer every call scans the
// folder again.
int C_IRProtocolInfoMgr::GetCount() {
    if (m_protocols.empty()) Load(m_customerId);
    return static_cast<int>(m_protocols.size());
}

I_IRProtocol* C_IRProtocolInfoMgr::GetAt(uint16_t index) {
    return index < m_protocols.size() ? m_protocols[index] : nullptr;
}

// Returns the first match in file-name order.
I_IRProtocol* C_IRProtocolInfoMgr::FindByNumber(int32_t protocolNumber, int32_t implementation) {
    for (C_IRProtocol* protocol : m_protocols)
        if (protocol->GetProtocolNumber() == protocolNumber && protocol->GetImplementation() == implementation)
            return protocol;
    return nullptr;
}

I_IRProtocol* C_IRProtocolInfoMgr::FindByName(const char* name) {
    if (!name) return nullptr;
    for (C_IRProtocol* protocol : m_protocols)
        if (NamesEqual(protocol->GetName().c_str(), name)) return protocol;
    return nullptr;
}

// A null name leaves everything unchanged. A new name reloads the protocols from disk, which
// discards any narrowing done by AdaptToOptions; the same name keeps them. The IO map is applied
// again on every call.
int C_IRProtocolInfoMgr::SetChip(const char* chipName) {
    if (!chipName) return static_cast<int>(m_protocols.size());
    if (m_chipName != chipName) {
        m_chipName = chipName;
        Clear();
        Load(m_customerId);
    }
    for (C_IRProtocol* protocol : m_protocols) protocol->LoadIOMap(m_chipName.c_str());
    return static_cast<int>(m_protocols.size());
}
