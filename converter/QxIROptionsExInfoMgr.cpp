/*
 * Keeps one S_IROptionsEx record and moves it to and from the settings file through a table with
 * one row per field, which the section helpers walk to reset, load, save and compare it. Load
 * reads every key, then sets workingMode to 1 unless it is 1 or 2. Save and SetOptions first force
 * transceiver to 3 when workingMode is 2. The bit-format getters build on each other: Pair gives
 * raw durations, Ticks converts them to timer ticks, and Deviated widens or narrows those ticks by
 * the deviation percentage.
 */
#include "QxIROptionsExInfoMgr.h"

#include <cstdint>
#include <iterator>

#include "common/CUIniFile.h"
#include "common/NameCompare.h"
#include "common/SectionRows.h"

namespace {

// One field of the record: its key, load default and starting value. The table is in the order
// Load reads and Save writes the keys; compare walks it too.
using R = S_IROptionsEx;
using Row = section::S_SectionRow<R, const R>;

// Builds the row for one int32 member. The writer stores it with SetInt and reports success; the
// reader takes GetInt, using the row's default for a missing key; the comparer tests this member
// alone; the reset sets it to Init. Init and the load default may differ: transceiver starts at 0
// but loads as 3 when the key is missing, and deviationPercentage starts at 100 but loads as 0.
template <int32_t R::*F, int32_t Init>
constexpr Row Field(const char* key, int32_t loadDefault) {
    return {key,
            double(loadDefault),
            section::kRowNoCopy,
            [](R& self, section::C_SectionWriter& w, const Row& row) {
                return w.Ini()->SetInt(C_QxIROptionsExInfoMgr::kSectionName, row.key, self.*F, 1) != 0;
            },
            [](R& self, section::C_SectionReader& r, const Row& row) {
                self.*F =
                    r.Ini()->GetInt(C_QxIROptionsExInfoMgr::kSectionName, row.key, static_cast<int>(row.loadDefault));
            },
            nullptr,
            [](const R& a, const R& b, const Row&) { return a.*F == b.*F; },
            [](R& self, const Row&) { self.*F = Init; }};
}

// Row order fixes the order of keys in the saved section; a member added to S_IROptionsEx needs a
// row here, or the static_assert below fails.
constexpr Row kKeyRows[] = {
    Field<&R::transceiver, 0>("IRTransceiver", 3),
    Field<&R::dataBit, 0>("DataBit", 0),
    Field<&R::timerSelection, 0>("TimerSelection", 0),
    Field<&R::carrierFreq, 0>("CarrierFreq", 0),
    Field<&R::parityMethod, -1>("ParityMethod", -1),
    Field<&R::protocolKDQ, 0>("Protocol_KDQ", 0),
    Field<&R::protocolImplementation, -1>("Protocol_Implementation", -1),
    Field<&R::carrierTimerSelection, 0>("CarrierTimerSelection", 0),
    Field<&R::modulation, 0>("Modulation", 0),
    Field<&R::headCarry, 0>("BitFormatHeadNsCarry", 0),
    Field<&R::headNonCarry, 0>("BitFormatHeadNsNonCarry", 0),
    Field<&R::data0Carry, 0>("BitFormatData0NsCarry", 0),
    Field<&R::data0NonCarry, 0>("BitFormatData0NsNonCarry", 0),
    Field<&R::data1Carry, 0>("BitFormatData1NsCarry", 0),
    Field<&R::data1NonCarry, 0>("BitFormatData1NsNonCarry", 0),
    Field<&R::tailCarry, 0>("BitFormatTailerNsCarry", 0),
    Field<&R::tailNonCarry, 0>("BitFormatTailerNsNonCarry", 0),
    Field<&R::timerFrequency, 0>("TimerFrequency", 0),
    Field<&R::deviationPercentage, 100>("BitFormatDeviationPercentage", 0),
    Field<&R::txPort, -1>("TxPort", 0),
    Field<&R::txPin, -1>("TxPin", 0),
    Field<&R::rxPort, -1>("RxPort", 0),
    Field<&R::rxPin, -1>("RxPin", 0),
    Field<&R::isIRWakeup, 0>("IsIRWakeup", 0),
    Field<&R::wakeupStablePeriod, 0>("IRWakeupStablePeriod", 0),
    Field<&R::wakeupDetectPeriod, 0>("IRWakeupDetectPeriod", 0),
    Field<&R::wakeupStandByPeriod, 0>("IRWakeupStandByPeriod", 0),
    Field<&R::wakeupPort, -1>("IRWakeupPort", 0),
    Field<&R::wakeupPin, -1>("IRWakeupPin", 0),
    Field<&R::wakeupDelayTime, -1>("IRWakeupDelayTime", 0),
    Field<&R::debounceTime, -1>("IRDebounceTime", 0),
    Field<&R::workingMode, 1>("WorkingMode", 1),
};
// Holds only while S_IROptionsEx is made of int32_t fields with no padding, so a field left out of
// the table changes the count and stops the build.
static_assert(std::size(kKeyRows) * sizeof(int32_t) == sizeof(S_IROptionsEx), "one row per field");

struct S_NamedValue {
    const char* name;
    int32_t value;
};
constexpr S_NamedValue kTimerNames[] = {
    {"eTIMER_TM0", 1},     {"eTIMER_TM1", 2},     {"eTIMER_TMG0", 32}, {"eTIMER_TMG1", 64}, {"eTIMER_FXF10", 128},
    {"eTIMER_FXF13", 256}, {"eTIMER_FXF15", 512}, {"eTIMER_TMA", 8},   {"eTIMER_TMB", 16},
};
constexpr S_NamedValue kModulationNames[] = {{"eIR_MODULATION_LOW", 1}, {"eIR_MODULATION_HIGH", 2}};
constexpr S_NamedValue kParityNames[] = {
    {"eIR_PARITY_NONE", 1},
    {"eIR_PARITY_DATARESERVED", 0},
    {"eIR_PARITY_EVENCHECK", 2},
    {"eIR_PARITY_ODDCHECK", 3},
};

// Linear search in which the first matching entry wins; a null value pointer still gets 1 for a
// name that is found.
template <size_t N>
int Lookup(const S_NamedValue (&table)[N], const char* name, int32_t* value) {
    for (const S_NamedValue& entry : table)
        if (NamesEqual(entry.name, name)) {
            if (value) *value = entry.value;
            return 1;
        }
    return 0;
}

// Truncation towards zero; values outside 32 bits (absurd deviations) stop at its ends.
int32_t TruncToInt32(double value) {
    // The negated comparison also catches NaN, which maps to 0; anything at or below the lowest
    // int32 maps to INT32_MIN.
    if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

constexpr int kWorkingModeBoth = 2;
constexpr int32_t kBothTransceivers = 3;

void ForceTransceivers(S_IROptionsEx& options) {
    if (options.workingMode == kWorkingModeBoth) options.transceiver = kBothTransceivers;
}

}  // namespace

void InitIROptions(S_IROptionsEx& options) { section::ResetRows(kKeyRows, options); }

int IROptionsEqual(const S_IROptionsEx& a, const S_IROptionsEx& b) {
    return section::SameRows(kKeyRows, a, b, true) ? 1 : 0;
}

int LookupIRTimerName(const char* name, int32_t* value) { return Lookup(kTimerNames, name, value); }
int LookupIRModulationName(const char* name, int32_t* value) { return Lookup(kModulationNames, name, value); }
int LookupIRParityName(const char* name, int32_t* value) { return Lookup(kParityNames, name, value); }

// Example: duration 560 at frequency 38000 gives 21,280,000, divided by 1,000,000 gives 21.28,
// plus 0.5 gives 21.78, truncated to 21. The product is taken in 32 unsigned bits, so large inputs
// wrap before the division.
int32_t DurationToTicks(int32_t duration, int32_t frequency) {
    uint32_t product = static_cast<uint32_t>(duration) * static_cast<uint32_t>(frequency);
    return TruncToInt32(static_cast<double>(product) / 1000000.0 + 0.5);
}

void C_QxIROptionsExInfoMgr::Load(C_CUIniFile* ini) {
    if (!ini) return;
    section::C_SectionReader r(ini, kSectionName);
    section::LoadRows(kKeyRows, m_options, r);
    // Only modes 1 and 2 survive a load; transceiver is kept as read here and is forced only by
    // Save or SetOptions.
    if (m_options.workingMode != 1 && m_options.workingMode != kWorkingModeBoth) m_options.workingMode = 1;
}

void C_QxIROptionsExInfoMgr::Save(C_CUIniFile* ini) {
    if (!ini) return;
    ForceTransceivers(m_options);
    section::C_SectionWriter w(ini, kSectionName);
    section::SaveRows(kKeyRows, m_options, w);  // write results are not examined
}

void C_QxIROptionsExInfoMgr::SetOptions(const S_IROptionsEx* options) {
    if (!options) return;
    m_options = *options;
    ForceTransceivers(m_options);
}

// The rows follow E_Part order (head, data0, data1, tail), so reordering either one breaks the
// mapping; column 0 holds the carry duration and column 1 the non-carry duration.
void C_QxIROptionsExInfoMgr::Pair(E_Part part, int32_t* carry, int32_t* nonCarry) {
    static constexpr int32_t S_IROptionsEx::*kParts[][2] = {
        {&R::headCarry, &R::headNonCarry},
        {&R::data0Carry, &R::data0NonCarry},
        {&R::data1Carry, &R::data1NonCarry},
        {&R::tailCarry, &R::tailNonCarry},
    };
    Out(m_options.*kParts[part][0], m_options.*kParts[part][1], carry, nonCarry);
}

void C_QxIROptionsExInfoMgr::Ticks(E_Part part, int32_t* carry, int32_t* nonCarry) {
    int32_t on = 0, off = 0;
    Pair(part, &on, &off);
    Out(DurationToTicks(on, m_options.timerFrequency), DurationToTicks(off, m_options.timerFrequency), carry, nonCarry);
}

// Scales each tick count by 1 ± deviationPercentage/100, with the percentage read as unsigned, and
// returns the scaled sum rather than the sum of the scaled halves. With ticks 21 and 21 at 10
// percent, high gives 23 and 23 and returns 46 (42 × 1.1 = 46.2); low gives 18 and 18 and returns
// 37 (42 × 0.9 = 37.8).
int32_t C_QxIROptionsExInfoMgr::Deviated(E_Part part, int sign, int32_t* carry, int32_t* nonCarry) {
    int32_t on = 0, off = 0;
    Ticks(part, &on, &off);
    double factor = 1.0 + sign * static_cast<double>(static_cast<uint32_t>(m_options.deviationPercentage)) / 100.0;
    auto scale = [factor](double ticks) { return TruncToInt32(ticks * factor); };
    Out(scale(on), scale(off), carry, nonCarry);
    return scale(static_cast<double>(on) + off);
}
