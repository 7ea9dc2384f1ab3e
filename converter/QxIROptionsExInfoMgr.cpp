#include "QxIROptionsExInfoMgr.h"

#include <cstdint>
#include <iterator>

#include "common/CUIniFile.h"
#include "common/NameCompare.h"

namespace {

// One field of the record: its key, construction value and load default. The table is in the
// order Load reads and Save writes the keys.
struct S_IRKeyRow {
    const char* key;
    int32_t S_IROptionsEx::*field;
    int32_t init;
    int32_t loadDefault;
};

using R = S_IROptionsEx;
constexpr S_IRKeyRow kKeyRows[] = {
    {"IRTransceiver", &R::transceiver, 0, 3},
    {"DataBit", &R::dataBit, 0, 0},
    {"TimerSelection", &R::timerSelection, 0, 0},
    {"CarrierFreq", &R::carrierFreq, 0, 0},
    {"ParityMethod", &R::parityMethod, -1, -1},
    {"Protocol_KDQ", &R::protocolKDQ, 0, 0},
    {"Protocol_Implementation", &R::protocolImplementation, -1, -1},
    {"CarrierTimerSelection", &R::carrierTimerSelection, 0, 0},
    {"Modulation", &R::modulation, 0, 0},
    {"BitFormatHeadNsCarry", &R::headCarry, 0, 0},
    {"BitFormatHeadNsNonCarry", &R::headNonCarry, 0, 0},
    {"BitFormatData0NsCarry", &R::data0Carry, 0, 0},
    {"BitFormatData0NsNonCarry", &R::data0NonCarry, 0, 0},
    {"BitFormatData1NsCarry", &R::data1Carry, 0, 0},
    {"BitFormatData1NsNonCarry", &R::data1NonCarry, 0, 0},
    {"BitFormatTailerNsCarry", &R::tailCarry, 0, 0},
    {"BitFormatTailerNsNonCarry", &R::tailNonCarry, 0, 0},
    {"TimerFrequency", &R::timerFrequency, 0, 0},
    {"BitFormatDeviationPercentage", &R::deviationPercentage, 100, 0},
    {"TxPort", &R::txPort, -1, 0},
    {"TxPin", &R::txPin, -1, 0},
    {"RxPort", &R::rxPort, -1, 0},
    {"RxPin", &R::rxPin, -1, 0},
    {"IsIRWakeup", &R::isIRWakeup, 0, 0},
    {"IRWakeupStablePeriod", &R::wakeupStablePeriod, 0, 0},
    {"IRWakeupDetectPeriod", &R::wakeupDetectPeriod, 0, 0},
    {"IRWakeupStandByPeriod", &R::wakeupStandByPeriod, 0, 0},
    {"IRWakeupPort", &R::wakeupPort, -1, 0},
    {"IRWakeupPin", &R::wakeupPin, -1, 0},
    {"IRWakeupDelayTime", &R::wakeupDelayTime, -1, 0},
    {"IRDebounceTime", &R::debounceTime, -1, 0},
    {"WorkingMode", &R::workingMode, 1, 1},
};
static_assert(std::size(kKeyRows) * sizeof(int32_t) == sizeof(S_IROptionsEx), "one row per field");

struct S_NamedValue {
    const char* name;
    int32_t value;
};
constexpr S_NamedValue kTimerNames[] = {
    {"eTIMER_TM0", 1},      {"eTIMER_TM1", 2},      {"eTIMER_TMG0", 32},
    {"eTIMER_TMG1", 64},    {"eTIMER_FXF10", 128},  {"eTIMER_FXF13", 256},
    {"eTIMER_FXF15", 512},  {"eTIMER_TMA", 8},      {"eTIMER_TMB", 16},
};
constexpr S_NamedValue kModulationNames[] = {{"eIR_MODULATION_LOW", 1}, {"eIR_MODULATION_HIGH", 2}};
constexpr S_NamedValue kParityNames[] = {
    {"eIR_PARITY_NONE", 1},
    {"eIR_PARITY_DATARESERVED", 0},
    {"eIR_PARITY_EVENCHECK", 2},
    {"eIR_PARITY_ODDCHECK", 3},
};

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

void InitIROptions(S_IROptionsEx& options) {
    for (const S_IRKeyRow& row : kKeyRows) options.*row.field = row.init;
}

int IROptionsEqual(const S_IROptionsEx& a, const S_IROptionsEx& b) {
    for (const S_IRKeyRow& row : kKeyRows)
        if (a.*row.field != b.*row.field) return 0;
    return 1;
}

int LookupIRTimerName(const char* name, int32_t* value) { return Lookup(kTimerNames, name, value); }
int LookupIRModulationName(const char* name, int32_t* value) { return Lookup(kModulationNames, name, value); }
int LookupIRParityName(const char* name, int32_t* value) { return Lookup(kParityNames, name, value); }

int32_t DurationToTicks(int32_t duration, int32_t frequency) {
    uint32_t product = static_cast<uint32_t>(duration) * static_cast<uint32_t>(frequency);
    return TruncToInt32(static_cast<double>(product) / 1000000.0 + 0.5);
}

void C_QxIROptionsExInfoMgr::Load(C_CUIniFile* ini) {
    if (!ini) return;
    for (const S_IRKeyRow& row : kKeyRows) m_options.*row.field = ini->GetInt(kSectionName, row.key, row.loadDefault);
    if (m_options.workingMode != 1 && m_options.workingMode != kWorkingModeBoth) m_options.workingMode = 1;
}

void C_QxIROptionsExInfoMgr::Save(C_CUIniFile* ini) {
    if (!ini) return;
    ForceTransceivers(m_options);
    for (const S_IRKeyRow& row : kKeyRows) ini->SetInt(kSectionName, row.key, m_options.*row.field, 1);
}

void C_QxIROptionsExInfoMgr::SetOptions(const S_IROptionsEx* options) {
    if (!options) return;
    m_options = *options;
    ForceTransceivers(m_options);
}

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
    Out(DurationToTicks(on, m_options.timerFrequency), DurationToTicks(off, m_options.timerFrequency), carry,
        nonCarry);
}

int32_t C_QxIROptionsExInfoMgr::Deviated(E_Part part, int sign, int32_t* carry, int32_t* nonCarry) {
    int32_t on = 0, off = 0;
    Ticks(part, &on, &off);
    double factor = 1.0 + sign * static_cast<double>(static_cast<uint32_t>(m_options.deviationPercentage)) / 100.0;
    auto scale = [factor](double ticks) { return TruncToInt32(ticks * factor); };
    Out(scale(on), scale(off), carry, nonCarry);
    return scale(static_cast<double>(on) + off);
}
