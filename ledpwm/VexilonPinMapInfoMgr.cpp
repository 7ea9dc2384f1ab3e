/*
 * Holds a pin map in memory and moves it to and from one INI section. The map covers per-pin
 * output settings with their curve records, event colours, IO expanders, hardware PWM clocks, the
 * dynamic-curve and gamma point tables, colour-LED channel values and plain scalar settings.
 * Accessors ignore an out-of-range index on set and return 0 or null for it on get. SaveToIni,
 * LoadFromIni, CopyFrom and IsEqual each pass the kRows table to the section helpers; each row
 * carries a key, flags and its own save, load, copy and compare functions. A load gathers the
 * reader's refusals, and the load counts as successful only when none were recorded.
 */
#include "VexilonPinMapInfoMgr.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "common/CUIniFile.h"
#include "interfaces/VexilonServices.h"

namespace {

constexpr const char* kSection = kVexilonPinMapSection;
constexpr int kPins = kVexilonPinCount;
// Each IO expander keeps kGroups by kGroupSize values (3 × 8 = 24) of both clock source and
// current type. InGroup, the copy and compare helpers and the IOExpander row all index them with
// these two bounds.
constexpr int kGroups = 3;
constexpr int kGroupSize = 8;
// A list count read from a section is capped at what the list can hold in use, so a hand-edited
// count cannot make the load (and every later save, copy and compare) walk without limit.
constexpr int kMaxEventColors = 256;  // indexed by an event's main index, 0 .. 255
constexpr int kMaxPerPin = kPins;     // IO expanders and HW PWM source clocks: one per output pin
constexpr int kMaxLevelTable = 256;   // dynamic-curve colours and points over the levels 0 .. 255
// This is the largest colour of three bytes. LoadColour refuses an RGB value above it.
constexpr int64_t kRgbMost = 0xFFFFFF;

// Used where an over-long count is cut rather than refused. For example, a read event-colour count
// of 1000 becomes 256, and -5 becomes 0.
int ListCount(int value, int limit) { return std::clamp(value, 0, limit); }

// A colour as a section writes it (WrittenInteger): 32 bits, signed as the save writes it, or
// unsigned as a 0x hexadecimal colour reads.
std::optional<int32_t> ColourValue(std::string_view text) {
    // The accepted span runs from INT32_MIN up to UINT32_MAX, so both spellings of one 32-bit
    // pattern pass. A value outside that span yields nullopt, and LoadColour refuses it.
    const std::optional<int64_t> value = WrittenInteger(text);
    if (!value || *value < INT32_MIN || *value > UINT32_MAX) return std::nullopt;
    // The cast goes through uint32_t, so an unsigned reading keeps its bits. For example,
    // 4294967295 (0xFFFFFFFF) becomes -1, the same value a signed save of that colour writes.
    return static_cast<int32_t>(static_cast<uint32_t>(*value));
}

// Entries before the first negative one, at most 32.
int ListLength(const int32_t* values) {
    // Pairs with CopyList, which ends a shorter list with -1. A full list of kPins non-negative
    // entries has no end marker, and the loop stops at kPins instead.
    int n = 0;
    while (n < kPins && values[n] >= 0) ++n;
    return n;
}

// Copies at most kPins entries. When fewer are copied, it marks the end with -1 so that ListLength
// sees the new length. A null source leaves the target unchanged, while a count of 0 or less only
// writes the -1 at index 0.
void CopyList(int32_t* target, const int32_t* values, int count) {
    if (!values) return;
    int n = std::clamp(count, 0, kPins);
    std::copy(values, values + n, target);
    if (n < kPins) target[n] = -1;
}

// Returns an owned copy, so the caller's buffer may be freed or changed afterwards. A null pointer
// or a count of 0 or less gives an empty list.
std::vector<S_CurvePoint> CopyPoints(const S_CurvePoint* points, int count) {
    if (!points || count <= 0) return {};
    return std::vector<S_CurvePoint>(points, points + count);
}

// The pointer returned stays valid only until the vector is replaced or resized by the matching
// setter. An empty list reports count 0 and returns null rather than a pointer to no data.
const S_CurvePoint* PointsOut(const std::vector<S_CurvePoint>& points, int* count) {
    if (count) *count = static_cast<int>(points.size());
    return points.empty() ? nullptr : points.data();
}

// A point list of the section: "<prefix>Num", then "<prefix>%d_X" and "<prefix>%d_Y" per point.
bool SavePoints(section::C_SectionWriter& w, const std::string& prefix, const std::vector<S_CurvePoint>& points) {
    // With the prefix "Pin3_AdjustCurveCtrlPoint" and two points, this writes the keys
    // Pin3_AdjustCurveCtrlPointNum, then Pin3_AdjustCurveCtrlPoint0_X, ..._0_Y, ..._1_X and
    // ..._1_Y. The first write that fails ends the save with false, and later keys are not
    // written.
    if (!w.Int(prefix + "Num", static_cast<int64_t>(points.size()))) return false;
    for (size_t j = 0; j < points.size(); ++j) {
        const int n = static_cast<int>(j);
        if (!w.Int(section::Key("%s%d_X", prefix.c_str(), n), points[j].x) ||
            !w.Int(section::Key("%s%d_Y", prefix.c_str(), n), points[j].y))
            return false;
    }
    return true;
}

// What the points of a list take: a position from least to most, a level of one byte, and for a
// list the tables take whole, every point its count promises (a missing one would read as (0, 0),
// a point nobody wrote).
struct S_PointRules {
    // The defaults accept any 32-bit position and do not require every key. This lets a list such
    // as the gamma table pass with keys missing, which then read as the default 0.
    int64_t leastX = INT32_MIN;
    int64_t mostX = INT32_MAX;
    bool whole = false;
};

std::vector<S_CurvePoint> LoadPoints(section::C_SectionReader& r, const std::string& prefix, int count,
                                     S_PointRules rules = {}) {
    // The count must not be negative, because it sizes the vector directly. Every caller bounds it
    // first with LoadTableCount or ListCount.
    std::vector<S_CurvePoint> points(static_cast<size_t>(count));
    bool complete = true;
    for (int j = 0; j < count; ++j) {
        const std::string x = section::Key("%s%d_X", prefix.c_str(), j);
        const std::string y = section::Key("%s%d_Y", prefix.c_str(), j);
        // The first missing key is named; the points after it say nothing more.
        for (const std::string* key : {&x, &y}) {
            // A refusal is raised only for a list that must be whole, only while no key has been
            // refused yet, and only when the key's trimmed value is empty. So at most one key per
            // list is named, although several may be missing.
            if (!rules.whole || !complete || !section::C_SectionReader::Trimmed(r.Value(*key)).empty()) continue;
            r.Refuse(*key + " is missing (" + prefix + "Num = " + std::to_string(count) + ")");
            complete = false;
        }
        // The points are still read after a refusal. The reader's Integer call is given 0 as the
        // fallback and the rules' bounds as the range, so the returned list always has count
        // entries.
        points[j].x = static_cast<int32_t>(r.Integer(x, 0, rules.leastX, rules.mostX));
        // The level is bounded by kPinLevels before being narrowed to a byte.
        points[j].y = static_cast<uint8_t>(r.Integer(y, 0, kPinLevels.least, kPinLevels.most));
    }
    return points;
}

// The count key of a list the tables take whole: a count outside 0 to limit is refused (the list
// is left empty), never cut to fit.
int LoadTableCount(section::C_SectionReader& r, const std::string& key, int limit) {
    // Unlike ListCount, the range goes to the reader itself. An out-of-range count is therefore
    // recorded as a refusal, and the fallback 0 leaves the list empty.
    return static_cast<int>(r.Integer(key, 0, 0, limit));
}

// The three channel keys of a colour-LED setting: the row's pattern with "R", "G" and "B".
constexpr const char* kRgb[3] = {"R", "G", "B"};

// Two lists with a count of 0 or less are equal whatever their pointers. Otherwise both pointers
// must be non-null and the points must match byte for byte.
bool SamePoints(const S_CurvePoint* a, int countA, const S_CurvePoint* b, int countB) {
    if (countA != countB) return false;
    return countA <= 0 || (a && b && std::memcmp(a, b, sizeof(S_CurvePoint) * countA) == 0);
}

}  // namespace

// Every curve record starts with levelMaximum 1. This is the value PrepareCurveRecords also gives
// a pin of PWM type 0.
C_VexilonPinMapInfoMgr::C_VexilonPinMapInfoMgr() {
    for (auto& record : m_records) record.levelMaximum = 1;
}

// Copies every element of the triple into rgb when rgb is not null, and always reports 1.
int C_VexilonPinMapInfoMgr::GetTriple(const Triple& t, double* rgb) {
    if (rgb) std::copy(t.begin(), t.end(), rgb);
    return 1;
}

// The only place that replaces a pin's points. It keeps the record's pointCount and points pointer
// aimed at the vector owned in m_pins. Changing m_pins[pin].points any other way would leave the
// record handed out by GetPinInfo pointing at freed storage. An empty list stores a null pointer.
void C_VexilonPinMapInfoMgr::SetPoints(int pin, std::vector<S_CurvePoint> points) {
    m_pins[pin].points = std::move(points);
    m_records[pin].pointCount = static_cast<uint32_t>(m_pins[pin].points.size());
    m_records[pin].points = m_pins[pin].points.empty() ? nullptr : m_pins[pin].points.data();
}

// ---- pins ----------------------------------------------------------------------------------

int C_VexilonPinMapInfoMgr::SetPinInfo(uint16_t pin, uint16_t port, uint8_t portPin, uint8_t pwmType, uint8_t stopValue,
                                       uint8_t keepLevel, int64_t multipin, const S_PinCurveRecord* record) {
    // An out-of-range pin or a null record is rejected with 0 and changes nothing. Otherwise the
    // call returns 1.
    if (pin >= kPins || !record) return 0;
    S_Pin& p = m_pins[pin];
    p.port = port;
    p.portPin = portPin;
    p.pwmType = pwmType;
    p.stopValue = stopValue;
    p.keepLevel = keepLevel;
    p.multipin = multipin;
    // Copy the points before touching the record: the caller may hand us our own record.
    std::vector<S_CurvePoint> points = CopyPoints(record->points, static_cast<int>(record->pointCount));
    // Only the record's plain fields are copied here. The record's points pointer and pointCount
    // are set by SetPoints from the owned copy.
    S_PinCurveRecord& r = m_records[pin];
    r.convert = record->convert;
    r.eventCode = record->eventCode;
    r.xResolution = record->xResolution;
    r.yResolution = record->yResolution;
    r.levelMaximum = record->levelMaximum;
    SetPoints(pin, std::move(points));
    return 1;
}

int C_VexilonPinMapInfoMgr::SetPinInfo8(uint16_t pin, uint16_t port, uint8_t portPin, uint8_t pwmType,
                                        uint8_t stopValue, uint8_t keepLevel, uint8_t multipin,
                                        const S_PinCurveRecord* record) {
    // The 8-bit multipin value widens to the 64-bit field unchanged.
    return SetPinInfo(pin, port, portPin, pwmType, stopValue, keepLevel, multipin, record);
}

const S_PinCurveRecord* C_VexilonPinMapInfoMgr::GetPinInfo(uint16_t pin, uint16_t* port, uint8_t* portPin,
                                                           uint8_t* pwmType, uint8_t* stopValue, uint8_t* keepLevel,
                                                           int64_t* multipin) {
    // An out-of-range pin returns null without writing any output. A null output pointer simply
    // skips that field.
    if (pin >= kPins) return nullptr;
    const S_Pin& p = m_pins[pin];
    if (port) *port = p.port;
    if (portPin) *portPin = p.portPin;
    if (pwmType) *pwmType = p.pwmType;
    if (stopValue) *stopValue = p.stopValue;
    if (keepLevel) *keepLevel = p.keepLevel;
    if (multipin) *multipin = p.multipin;
    // The returned record points into the manager's own storage. Its points stay valid until that
    // pin's points are set again.
    return &m_records[pin];
}

const S_PinCurveRecord* C_VexilonPinMapInfoMgr::GetPinInfo8(uint16_t pin, uint16_t* port, uint8_t* portPin,
                                                            uint8_t* pwmType, uint8_t* stopValue, uint8_t* keepLevel,
                                                            uint8_t* multipin) {
    // The wide value is fetched into a local first, so a null multipin pointer is still allowed.
    int64_t wide = 0;
    const S_PinCurveRecord* record = GetPinInfo(pin, port, portPin, pwmType, stopValue, keepLevel, &wide);
    // Narrowing keeps only the low byte. For example, a multipin of 0x1FF is reported as 0xFF.
    if (record && multipin) *multipin = static_cast<uint8_t>(wide);
    return record;
}

S_PinCurveRecord* C_VexilonPinMapInfoMgr::PrepareCurveRecords() {
    // First pass: finds the largest yResolution among converting pins of PWM type 2. If there are
    // none, the result is 0.
    uint8_t type2Max = 0;
    for (int i = 0; i < kPins; ++i)
        if (m_records[i].convert && m_pins[i].pwmType == 2) type2Max = std::max(type2Max, m_records[i].yResolution);
    // Second pass: sets levelMaximum from the PWM type. Type 0 gets 1 and type 1 gets 255. Every
    // type-2 pin, converting or not, gets the shared maximum; for example, converting type-2 pins
    // with yResolution 6 and 8 give all type-2 pins 8. Other types keep their value.
    for (int i = 0; i < kPins; ++i) {
        switch (m_pins[i].pwmType) {
        case 0: m_records[i].levelMaximum = 1; break;
        case 1: m_records[i].levelMaximum = 255; break;
        case 2: m_records[i].levelMaximum = type2Max; break;
        default: break;
        }
    }
    // Returns the whole record array, kPins entries in pin order. The caller may change it through
    // this pointer.
    return m_records.data();
}

void C_VexilonPinMapInfoMgr::SetPinWizardOption(uint32_t index, int32_t value) {
    // An index of kPins or above is ignored on set and reads back as 0.
    if (index < kPins) m_pins[index].wizardOption = value;
}

int32_t C_VexilonPinMapInfoMgr::GetPinWizardOption(uint32_t index) {
    return index < kPins ? m_pins[index].wizardOption : 0;
}

// ---- HW PWM clocks -------------------------------------------------------------------------

void C_VexilonPinMapInfoMgr::SetHwPwmSourceClk(int index, int32_t value) {
    // Only an existing clock is changed. SetHwPwmSourceClkCount must set the count first.
    if (index >= 0 && index < static_cast<int>(m_hwClocks.size())) m_hwClocks[index] = value;
}

void C_VexilonPinMapInfoMgr::SetFirstHwPwmSourceClk(int32_t value) {
    // Grows an empty list to one clock so that the first clock can always be set.
    if (m_hwClocks.empty()) m_hwClocks.resize(1);
    m_hwClocks[0] = value;
}

int32_t C_VexilonPinMapInfoMgr::GetHwPwmSourceClk(int index) {
    return (index >= 0 && index < static_cast<int>(m_hwClocks.size())) ? m_hwClocks[index] : 0;
}

// A negative count clears the list. Growing keeps the existing clocks and adds zeros.
void C_VexilonPinMapInfoMgr::SetHwPwmSourceClkCount(int count) { m_hwClocks.resize(std::max(count, 0)); }

// ---- event colours -------------------------------------------------------------------------

S_EventColor* C_VexilonPinMapInfoMgr::EventColor(int n) {
    // Every event-colour accessor goes through this bounds check. So an index outside the count
    // set by SetEventColorCount is a no-op on set and reads 0 or null on get.
    return (n >= 0 && n < static_cast<int>(m_eventColors.size())) ? &m_eventColors[n] : nullptr;
}

// Shrinking drops entries from the end. Growing adds default-built entries and keeps the existing
// ones.
void C_VexilonPinMapInfoMgr::SetEventColorCount(int count) { m_eventColors.resize(std::max(count, 0)); }

void C_VexilonPinMapInfoMgr::SetEventColorType(int n, int32_t type) {
    if (auto* c = EventColor(n)) c->type = type;
}
int32_t C_VexilonPinMapInfoMgr::GetEventColorType(int n) {
    auto* c = EventColor(n);
    return c ? static_cast<int32_t>(c->type) : 0;
}
int32_t C_VexilonPinMapInfoMgr::GetEventColor(int n) {
    auto* c = EventColor(n);
    return c ? c->color : 0;
}
void C_VexilonPinMapInfoMgr::SetEventColor(int n, int32_t color) {
    if (auto* c = EventColor(n)) c->color = color;
}
int32_t C_VexilonPinMapInfoMgr::GetEventColorCurveMap(int n) {
    auto* c = EventColor(n);
    return c ? c->curveMap : 0;
}
void C_VexilonPinMapInfoMgr::SetEventColorCurveMap(int n, int32_t value) {
    if (auto* c = EventColor(n)) c->curveMap = value;
}
const int32_t* C_VexilonPinMapInfoMgr::GetEventColorCurveSet(int n, int* count) {
    auto* c = EventColor(n);
    // The count is the number of entries before the first negative one, not the array's capacity.
    if (count) *count = c ? ListLength(c->curveSet) : 0;
    return c ? c->curveSet : nullptr;
}
void C_VexilonPinMapInfoMgr::SetEventColorCurveSet(int n, const int32_t* values, int count) {
    if (auto* c = EventColor(n)) CopyList(c->curveSet, values, count);
}
float C_VexilonPinMapInfoMgr::GetEventColorSpeed(int n) {
    auto* c = EventColor(n);
    return c ? c->speed : 0.0f;
}
void C_VexilonPinMapInfoMgr::SetEventColorSpeed(int n, float speed) {
    if (auto* c = EventColor(n)) c->speed = speed;
}
int32_t C_VexilonPinMapInfoMgr::GetEventColorLevel(int n) {
    auto* c = EventColor(n);
    return c ? c->level : 0;
}
void C_VexilonPinMapInfoMgr::SetEventColorLevel(int n, int32_t level) {
    if (auto* c = EventColor(n)) c->level = level;
}
const int32_t* C_VexilonPinMapInfoMgr::GetEventColorBindedPins(int n, int* count) {
    auto* c = EventColor(n);
    // As with the curve set, the count stops at the first negative bound pin.
    if (count) *count = c ? ListLength(c->boundPins) : 0;
    return c ? c->boundPins : nullptr;
}
void C_VexilonPinMapInfoMgr::SetEventColorBindedPins(int n, const int32_t* pins, int count) {
    if (auto* c = EventColor(n)) CopyList(c->boundPins, pins, count);
}

// ---- IO expanders --------------------------------------------------------------------------

S_IOExpander* C_VexilonPinMapInfoMgr::Expander(int n) {
    return (n >= 0 && n < static_cast<int>(m_expanders.size())) ? &m_expanders[n] : nullptr;
}

namespace {
// Accepts a group from 0 to 2 and an index from 0 to 7. Both the clock-source and current-type
// accessors check through it.
bool InGroup(int group, int index) { return group >= 0 && group < kGroups && index >= 0 && index < kGroupSize; }
}  // namespace

void C_VexilonPinMapInfoMgr::SetIOExpanderNum(int count) { m_expanders.resize(std::max(count, 0)); }
void C_VexilonPinMapInfoMgr::SetIOExpanderName(int n, const char* name) {
    // A null name is stored as an empty string.
    if (auto* e = Expander(n)) e->name = name ? name : "";
}
const char* C_VexilonPinMapInfoMgr::GetIOExpanderName(int n) {
    auto* e = Expander(n);
    // The pointer returned refers to the stored string. It stays valid until the name is set again
    // or the expander list is resized.
    return e ? e->name.c_str() : nullptr;
}
void C_VexilonPinMapInfoMgr::SetIOExpanderClkSource(int n, int group, int index, int32_t value) {
    auto* e = Expander(n);
    if (e && InGroup(group, index)) e->clockSource[group][index] = value;
}
int32_t C_VexilonPinMapInfoMgr::GetIOExpanderClkSource(int n, int group, int index) {
    auto* e = Expander(n);
    return (e && InGroup(group, index)) ? e->clockSource[group][index] : 0;
}
void C_VexilonPinMapInfoMgr::SetIOExpanderCurrentType(int n, int group, int index, int32_t value) {
    auto* e = Expander(n);
    if (e && InGroup(group, index)) e->currentType[group][index] = value;
}
int32_t C_VexilonPinMapInfoMgr::GetIOExpanderCurrentType(int n, int group, int index) {
    auto* e = Expander(n);
    return (e && InGroup(group, index)) ? e->currentType[group][index] : 0;
}

// ---- dynamic curve, colour LEDs, run-time envelope -----------------------------------------

int C_VexilonPinMapInfoMgr::SetDynamicCurveNumber(int count) {
    // A negative count empties the colour list. Growing adds colours of 0. The call always reports
    // 1.
    m_dynamicColors.resize(std::max(count, 0));
    return 1;
}
void C_VexilonPinMapInfoMgr::SetDynamicCurveColor(int i, int32_t color) {
    if (i >= 0 && i < static_cast<int>(m_dynamicColors.size())) m_dynamicColors[i] = color;
}
int32_t C_VexilonPinMapInfoMgr::GetDynamicCurveColor(int i) {
    return (i >= 0 && i < static_cast<int>(m_dynamicColors.size())) ? m_dynamicColors[i] : 0;
}
int C_VexilonPinMapInfoMgr::SetDynamicCurveTable(const S_CurvePoint* points, int count) {
    // The table is copied, so the caller keeps ownership of its buffer.
    m_dynamicTable = CopyPoints(points, count);
    return 1;
}
const S_CurvePoint* C_VexilonPinMapInfoMgr::GetDynamicCurveTable(int* count) {
    return PointsOut(m_dynamicTable, count);
}

// Each channel is written only through a non-null pointer. The values are stored in R, G, B order.
int C_VexilonPinMapInfoMgr::GetLEDWaveLength(int* r, int* g, int* b) {
    if (r) *r = m_waveLength[0];
    if (g) *g = m_waveLength[1];
    if (b) *b = m_waveLength[2];
    return 1;
}
int C_VexilonPinMapInfoMgr::GetLEDMaxLumen(int* r, int* g, int* b) {
    if (r) *r = m_maxLumen[0];
    if (g) *g = m_maxLumen[1];
    if (b) *b = m_maxLumen[2];
    return 1;
}

int C_VexilonPinMapInfoMgr::SetUserCtrlIOExpEnable(int32_t value) {
    m_userCtrlIOExp = value;
    return 1;
}
int C_VexilonPinMapInfoMgr::SetRuntimeEnvelopEnabled(int32_t value) {
    m_envelopeEnabled = value;
    return 1;
}
int C_VexilonPinMapInfoMgr::SetRuntimeEnvelopSamplePerGroup(int32_t value) {
    m_envelopeSamplesPerGroup = value;
    return 1;
}
// The gamma points are copied like the dynamic-curve table. PointsOut then hands the stored points
// back.
int C_VexilonPinMapInfoMgr::SetRuntimeEnvelopGammaTable(const S_CurvePoint* points, int count) {
    m_gammaTable = CopyPoints(points, count);
    return 1;
}
const S_CurvePoint* C_VexilonPinMapInfoMgr::GetRuntimeEnvelopGammaTable(int* count) {
    return PointsOut(m_gammaTable, count);
}
int C_VexilonPinMapInfoMgr::SetRuntimeEnvelopActiveHigh(int32_t value) {
    m_envelopeActiveHigh = value;
    return 1;
}

// ---- the section's rows --------------------------------------------------------------------

using section::kRowCaseless;
using section::kRowChecked;
using section::kRowKeepOnLoad;
using section::kRowNoCompare;
using section::kRowOptional;  // the event colours: copied and compared only when asked
using section::ValueRow;
using C_Map = C_VexilonPinMapInfoMgr;
using I_Map = I_VexilonPinMapInfoMgr;
using MapRow = C_VexilonPinMapInfoMgr::Row;

// With the pattern "ColorLED%sx", the keys written are ColorLEDRx, ColorLEDGx and ColorLEDBx.
// Write results are not checked, so the row always reports success.
template <auto Member>
bool C_VexilonPinMapInfoMgr::SaveChannels(C_Map& self, section::C_SectionWriter& w, const Row& row) {
    for (int c = 0; c < 3; ++c) section::SaveValue(w, section::Key(row.key, kRgb[c]), (self.*Member)[c]);
    return true;
}

template <auto Member, const auto& Defaults, C_VexilonPinMapInfoMgr::E_ChannelCheck Check>
void C_VexilonPinMapInfoMgr::LoadChannels(C_Map& self, section::C_SectionReader& r, const Row& row) {
    using T = std::remove_reference_t<decltype((self.*Member)[0])>;
    // E_ChannelCheck selects the range. kAsType leaves it to the value's type. For floating
    // values, kUnit allows -1 to 1 and any other check allows 0 up to the largest double. An
    // integer member only compiles with kNotNegative, which bounds it from 0 to its type's
    // maximum.
    for (int c = 0; c < 3; ++c) {
        const std::string key = section::Key(row.key, kRgb[c]);
        T& value = (self.*Member)[c];
        if constexpr (Check == E_ChannelCheck::kAsType) {
            value = section::LoadValue(r, key, value, Defaults[c], false);
        } else if constexpr (std::is_floating_point_v<T>) {
            const bool unit = Check == E_ChannelCheck::kUnit;
            value = r.Real(key, Defaults[c], unit ? -1.0 : 0.0, unit ? 1.0 : std::numeric_limits<double>::max());
        } else {
            static_assert(Check == E_ChannelCheck::kNotNegative, "an integer is finite as its type reads it");
            value = section::LoadValue(r, key, value, Defaults[c], false, 0, std::numeric_limits<T>::max());
        }
    }
}

// Builds a row for three colour-LED channels that is never compared (kRowNoCompare, null compare).
// Its copy reads the source's three values into a double array through Get and passes them to Set
// one by one.
template <auto Member, const auto& Defaults, auto Get, auto Set, C_VexilonPinMapInfoMgr::E_ChannelCheck Check>
constexpr MapRow C_VexilonPinMapInfoMgr::ChannelRow(const char* pattern) {
    return {pattern,
            0,
            kRowNoCompare,
            SaveChannels<Member>,
            LoadChannels<Member, Defaults, Check>,
            [](I_Map& from, I_Map& to) {
                double rgb[3] = {};
                (from.*Get)(rgb);
                (to.*Set)(rgb[0], rgb[1], rgb[2]);
            },
            nullptr};
}

namespace {

constexpr const char* kPinConvertKey = "Pin%d_Convert";
constexpr const char* kPinPointsKey = "Pin%d_AdjustCurveCtrlPoint";

// A null record on one side makes the pins equal only when the other side is null too. Two pins
// that both do not convert count as equal whatever their other fields hold. Otherwise every
// setting, every record field and every point must match.
bool SamePin(I_Map& a, I_Map& b, uint16_t pin) {
    uint16_t portA = 0, portB = 0;
    uint8_t pinA = 0, pinB = 0, typeA = 0, typeB = 0, stopA = 0, stopB = 0, keepA = 0, keepB = 0;
    int64_t multiA = 0, multiB = 0;
    const S_PinCurveRecord* ra = a.GetPinInfo(pin, &portA, &pinA, &typeA, &stopA, &keepA, &multiA);
    const S_PinCurveRecord* rb = b.GetPinInfo(pin, &portB, &pinB, &typeB, &stopB, &keepB, &multiB);
    if (!ra || !rb) return ra == rb;
    if (!ra->convert && !rb->convert) return true;
    if (portA != portB || pinA != pinB || typeA != typeB || stopA != stopB || keepA != keepB || multiA != multiB ||
        ra->convert != rb->convert || ra->eventCode != rb->eventCode || ra->xResolution != rb->xResolution ||
        ra->yResolution != rb->yResolution || ra->pointCount != rb->pointCount)
        return false;
    for (uint32_t j = 0; j < ra->pointCount; ++j)
        if (ra->points[j].x != rb->points[j].x || ra->points[j].y != rb->points[j].y) return false;
    return true;
}

// Lists of different lengths differ. Two empty lists are equal even when a pointer is null.
bool SameList(const int32_t* a, int countA, const int32_t* b, int countB) {
    if (countA != countB) return false;
    return countA == 0 || (a && b && std::equal(a, a + countA, b));
}

// The value keys of the event-colour types; type 2 keeps a curve-set list instead.
constexpr const char* kEventColourTypeKey = "EventColorType%d";
// Indexed by event-colour type. Types 1, 3, 4 and 5 have a value key. Index 0 has none, and type 2
// uses kEventColourSetKey instead.
constexpr const char* kEventColourKeys[] = {
    nullptr, "EventColor%d", nullptr, "EventColorCurveMap%d", "EventColorSpeed%d", "EventColorLevel%d"};
constexpr const char* kEventColourSetKey = "EventColorCurveSet%d_%d";
constexpr const char* kEventColourPinsKey = "EventColorBindedPins%d_%d";
constexpr int32_t kWhite = 16777215;  // a fixed colour without its key

// Compares only the fields the colour's type uses. Types 1 and 5 also compare the bound pins. Type
// 0 and any type above 5 are equal once the types match.
bool SameEventColor(I_Map& a, I_Map& b, int n) {
    const int32_t type = a.GetEventColorType(n);
    if (type != b.GetEventColorType(n)) return false;
    int countA = 0, countB = 0;
    switch (type) {
    case 1:
        return a.GetEventColor(n) == b.GetEventColor(n) &&
               SameList(a.GetEventColorBindedPins(n, &countA), countA, b.GetEventColorBindedPins(n, &countB), countB);
    case 2: {
        const int32_t* setA = a.GetEventColorCurveSet(n, &countA);
        const int32_t* setB = b.GetEventColorCurveSet(n, &countB);
        return SameList(setA, countA, setB, countB);
    }
    case 3: return a.GetEventColorCurveMap(n) == b.GetEventColorCurveMap(n);
    case 4: return a.GetEventColorSpeed(n) == b.GetEventColorSpeed(n);
    case 5:
        return a.GetEventColorLevel(n) == b.GetEventColorLevel(n) &&
               SameList(a.GetEventColorBindedPins(n, &countA), countA, b.GetEventColorBindedPins(n, &countB), countB);
    default: return true;
    }
}

// The expander list without the user-controlled enable.
void CopyExpanderList(I_Map& source, I_Map& target) {
    // The target's expander count is set first. Otherwise the per-expander setters, which ignore
    // indexes past the count, would drop the values.
    const int count = source.GetIOExpanderNum();
    target.SetIOExpanderNum(count);
    for (int n = 0; n < count; ++n) {
        target.SetIOExpanderName(n, source.GetIOExpanderName(n));
        for (int g = 0; g < kGroups; ++g)
            for (int j = 0; j < kGroupSize; ++j) {
                target.SetIOExpanderClkSource(n, g, j, source.GetIOExpanderClkSource(n, g, j));
                target.SetIOExpanderCurrentType(n, g, j, source.GetIOExpanderCurrentType(n, g, j));
            }
    }
}

// A null name compares as an empty string, so a null name and "" are equal.
bool SameExpanders(I_Map& a, I_Map& b) {
    if (a.GetIOExpanderNum() != b.GetIOExpanderNum()) return false;
    for (int n = 0; n < a.GetIOExpanderNum(); ++n) {
        const char* nameA = a.GetIOExpanderName(n);
        const char* nameB = b.GetIOExpanderName(n);
        if (std::strcmp(nameA ? nameA : "", nameB ? nameB : "") != 0) return false;
        for (int g = 0; g < kGroups; ++g)
            for (int j = 0; j < kGroupSize; ++j)
                if (a.GetIOExpanderClkSource(n, g, j) != b.GetIOExpanderClkSource(n, g, j) ||
                    a.GetIOExpanderCurrentType(n, g, j) != b.GetIOExpanderCurrentType(n, g, j))
                    return false;
    }
    return true;
}

// Only the first a-count clocks are read, which is safe because the counts have already been found
// equal.
bool SameClocks(I_Map& a, I_Map& b) {
    if (a.GetHwPwmSourceClkCount() != b.GetHwPwmSourceClkCount()) return false;
    for (int i = 0; i < a.GetHwPwmSourceClkCount(); ++i)
        if (a.GetHwPwmSourceClk(i) != b.GetHwPwmSourceClk(i)) return false;
    return true;
}

}  // namespace

// The keys of one pin after "Pin%d_Convert", in the order the save writes them (only for a pin
// that converts; the load reads them for every pin). The point list follows them.
const C_VexilonPinMapInfoMgr::S_PinKey C_VexilonPinMapInfoMgr::kPinKeys[] = {
    {"Pin%d_OutPortIndex", [](const S_PinFields& p) -> int64_t { return p.pin.port; },
     [](S_PinFields& p, int64_t v) { p.pin.port = static_cast<uint16_t>(v); }, kPinPorts},
    {"Pin%d_OutPortPinIndex", [](const S_PinFields& p) -> int64_t { return p.pin.portPin; },
     [](S_PinFields& p, int64_t v) { p.pin.portPin = static_cast<uint8_t>(v); }, kPinPortPins},
    {"Pin%d_OutPinPWMType", [](const S_PinFields& p) -> int64_t { return p.pin.pwmType; },
     [](S_PinFields& p, int64_t v) { p.pin.pwmType = static_cast<uint8_t>(v); }, kPinPwmTypes},
    {"Pin%d_OutPinStopValue", [](const S_PinFields& p) -> int64_t { return p.pin.stopValue; },
     [](S_PinFields& p, int64_t v) { p.pin.stopValue = static_cast<uint8_t>(v); }, kPinLevels},
    {"Pin%d_OutPinKeepLevel", [](const S_PinFields& p) -> int64_t { return p.pin.keepLevel; },
     [](S_PinFields& p, int64_t v) { p.pin.keepLevel = static_cast<uint8_t>(v); }, kPinLevels},
    {"Pin%d_OutPinMultiPinValue",
     [](const S_PinFields& p) -> int64_t { return p.pin.multipin; },
     [](S_PinFields& p, int64_t v) { p.pin.multipin = v; },
     {INT64_MIN, INT64_MAX}},
    {"Pin%d_MapEventIndex",
     [](const S_PinFields& p) -> int64_t { return p.record.eventCode; },
     [](S_PinFields& p, int64_t v) { p.record.eventCode = static_cast<uint8_t>(v); },
     {0, UINT8_MAX}},
    {"Pin%d_XResolution", [](const S_PinFields& p) -> int64_t { return p.record.xResolution; },
     [](S_PinFields& p, int64_t v) { p.record.xResolution = static_cast<uint16_t>(v); }, kPinResolutions, true},
    {"Pin%d_YResolution", [](const S_PinFields& p) -> int64_t { return p.record.yResolution; },
     [](S_PinFields& p, int64_t v) { p.record.yResolution = static_cast<uint8_t>(v); }, kPinResolutions, true},
};
// For every pin, Pin%d_Convert is written. A pin that converts then gets the kPinKeys values and
// its point list. For example, pin 3 writes Pin3_Convert, Pin3_OutPortIndex through
// Pin3_YResolution, then Pin3_AdjustCurveCtrlPointNum. The first failed write aborts the save.
bool C_VexilonPinMapInfoMgr::SavePins(C_Map& self, section::C_SectionWriter& w, const Row&) {
    for (int i = 0; i < kPins; ++i) {
        const S_PinFields fields{self.m_pins[i], self.m_records[i]};
        if (!w.Int(section::Key(kPinConvertKey, i), fields.record.convert)) return false;
        if (!fields.record.convert) continue;
        for (const S_PinKey& key : kPinKeys)
            if (!w.Int(section::Key(key.pattern, i), key.get(fields))) return false;
        if (!SavePoints(w, section::Key(kPinPointsKey, i), fields.pin.points)) return false;
    }
    return true;
}

// A refused key leaves the pin's field as it was; a missing one reads 0.
void C_VexilonPinMapInfoMgr::LoadPins(C_Map& self, section::C_SectionReader& r, const Row&) {
    for (int i = 0; i < kPins; ++i) {
        // The fields are references into the pin and its record, so each accepted read changes the
        // manager directly.
        S_PinFields fields{self.m_pins[i], self.m_records[i]};
        // The reader's refusal count is noted before the read, and the value is applied only when
        // the count has not grown. This is how a refused key keeps the field's earlier value.
        auto read = [&](const std::string& name, int64_t least, int64_t most, auto set) {
            const size_t refused = r.Refused().size();
            const int64_t value = r.Integer(name, 0, least, most);
            if (r.Refused().size() == refused) set(fields, value);
        };
        // A flag: the event count counts a pin only for 1.
        read(section::Key(kPinConvertKey, i), 0, 1,
             [](S_PinFields& p, int64_t v) { p.record.convert = static_cast<uint8_t>(v); });
        // Taken after the convert flag has been read, including its earlier value if the flag was
        // refused. This value governs the resolution checks and the point rules below.
        const bool converts = fields.record.convert != 0;
        for (const S_PinKey& key : kPinKeys) {
            const std::string name = section::Key(key.pattern, i);
            // A key marked zeroWhenIdle, the X and Y resolutions, may read 0 on a pin that does
            // not convert. A converting pin must reach the key's least.
            const int64_t least = key.zeroWhenIdle && !converts ? 0 : key.range.least;
            // A converting pin with an empty resolution key gets a refusal naming the expected
            // range, and its field is left as it was.
            if (key.zeroWhenIdle && converts && section::C_SectionReader::Trimmed(r.Value(name)).empty())
                r.Refuse(name + " is missing (a converting pin takes " + std::to_string(key.range.least) + " to " +
                         std::to_string(key.range.most) + ")");
            else read(name, least, key.range.most, key.set);
        }
        // A converting pin left without a resolution it can use (its key refused) is not taken as
        // converting: what the pin map then saves, it reads back.
        for (const S_PinKey& key : kPinKeys)
            if (converts && key.zeroWhenIdle && key.get(fields) < key.range.least) fields.record.convert = 0;
        // The point count is a 16-bit field; a converting pin's points lie within the sound, and
        // the curve table takes them whole.
        const std::string points = section::Key(kPinPointsKey, i);
        // A converting pin's point list must be whole, with positions within kPinPointSamples. Any
        // other pin takes the default rules. The choice follows converts even if the resolution
        // check has since cleared the flag.
        S_PointRules rules;
        if (converts) rules = {kPinPointSamples.least, kPinPointSamples.most, true};
        // The point count is refused above UINT16_MAX. SetPoints then points the record at the
        // newly loaded list.
        self.SetPoints(i, LoadPoints(r, points, LoadTableCount(r, points + "Num", UINT16_MAX), rules));
    }
}

bool C_VexilonPinMapInfoMgr::SaveEventColours(C_Map& self, section::C_SectionWriter& w, const Row&) {
    // Every entry writes its type and all kPins bound-pin keys, whatever the type. Write results
    // are not checked, so this row always reports success.
    for (size_t k = 0; k < self.m_eventColors.size(); ++k) {
        const S_EventColor& c = self.m_eventColors[k];
        const int n = static_cast<int>(k);
        w.Int(section::Key(kEventColourTypeKey, n), c.type);
        // Types beyond 32 bits have no value key.
        if ((static_cast<uint64_t>(c.type) >> 32) == 0) {
            // A type-2 entry writes its curve-set entries and then a -1 at the next index. For
            // example, the set {4, 7} of colour 0 gives EventColorCurveSet0_0 = 4,
            // EventColorCurveSet0_1 = 7 and EventColorCurveSet0_2 = -1.
            if (c.type == 2) {
                const int len = ListLength(c.curveSet);
                for (int j = 0; j < len; ++j) w.Int(section::Key(kEventColourSetKey, n, j), c.curveSet[j]);
                w.Int(section::Key(kEventColourSetKey, n, len), -1);
            } else if (c.type == 4) {
                w.Double(section::Key(kEventColourKeys[4], n), c.speed);
            } else if (c.type >= 1 && c.type <= 5) {
                // For types 1, 3 and 5, the key and value are chosen by type. Type 1 writes the
                // colour, type 3 the curve map and type 5 the level; type 5, for example, writes
                // EventColorLevel%d.
                const int32_t value = c.type == 1 ? c.color : c.type == 3 ? c.curveMap : c.level;
                w.Int(section::Key(kEventColourKeys[c.type], n), value);
            }
        }
        for (int j = 0; j < kPins; ++j) w.Int(section::Key(kEventColourPinsKey, n, j), c.boundPins[j]);
    }
    return true;
}

void C_VexilonPinMapInfoMgr::LoadEventColours(C_Map& self, section::C_SectionReader& r, const Row&) {
    // Walks only as many entries as m_eventColors already holds. The MaxEventColorNumber row comes
    // before this one in kRows, and its load sets that size.
    for (size_t k = 0; k < self.m_eventColors.size(); ++k) {
        const int n = static_cast<int>(k);
        // Each entry is built fresh and replaces the stored one whole. Fields the type does not
        // use therefore return to their defaults, except that the colour starts as kWhite.
        S_EventColor c;
        c.color = kWhite;
        // The type is read as 64 bits. A value with any of the upper 32 bits set reads no value
        // key, matching the save.
        c.type = r.Int64(section::Key(kEventColourTypeKey, n), 0);
        if ((static_cast<uint64_t>(c.type) >> 32) == 0) {
            switch (c.type) {
            case 1: c.color = LoadColour(r, section::Key(kEventColourKeys[1], n), kWhite); break;
            case 2:
                // Entries are read up to the first negative one, which is stored as -1 to end the
                // list. A missing key reads -1 and so also ends it. If all kPins entries are
                // non-negative, there is no end marker.
                for (int j = 0; j < kPins; ++j) {
                    c.curveSet[j] = r.Int(section::Key(kEventColourSetKey, n, j), -1);
                    if (c.curveSet[j] < 0) {
                        c.curveSet[j] = -1;
                        break;
                    }
                }
                break;
            case 3: c.curveMap = r.Int(section::Key(kEventColourKeys[3], n), 0); break;
            case 4: c.speed = static_cast<float>(r.Double(section::Key(kEventColourKeys[4], n), 0.0)); break;
            case 5: c.level = r.Int(section::Key(kEventColourKeys[5], n), 0); break;
            default: break;
            }
        }
        // All kPins bound-pin keys are read. A missing key reads -1, which ends the list for
        // ListLength.
        for (int j = 0; j < kPins; ++j) c.boundPins[j] = r.Int(section::Key(kEventColourPinsKey, n, j), -1);
        self.m_eventColors[k] = c;
    }
}

// Every setting of the section in the order the save writes its keys. The pins and the values
// up to the event-colour count are checked writes; a failed one ends the save.
const MapRow C_VexilonPinMapInfoMgr::kRows[] = {
    {"Pin%d_", 0, kRowChecked, SavePins, LoadPins,
     [](I_Map& from, I_Map& to) {
         // Each pin is copied through the interface, passing the source's own record. SetPinInfo
         // copies the points before it touches anything, so copying into the same manager would
         // not lose them.
         for (uint16_t i = 0; i < kPins; ++i) {
             S_PinSettings s;
             const S_PinCurveRecord* record =
                 from.GetPinInfo(i, &s.port, &s.portPin, &s.pwmType, &s.stopValue, &s.keepLevel, &s.multipin);
             to.SetPinInfo(i, s.port, s.portPin, s.pwmType, s.stopValue, s.keepLevel, s.multipin, record);
         }
     },
     [](I_Map& a, I_Map& b, const Row&) {
         for (uint16_t i = 0; i < kPins; ++i)
             if (!SamePin(a, b, i)) return false;
         return true;
     }},
    ValueRow<C_Map, I_Map, &C_Map::m_timer, &I_Map::GetFirmwarePWMTimer, &I_Map::SetFirmwarePWMTimer>(
        "FirmwarePWMTimer", 0, kRowChecked | kRowCaseless),
    ValueRow<C_Map, I_Map, &C_Map::m_firmwareFrequency, &I_Map::GetFirmwarePWMFrequency,
             &I_Map::SetFirmwarePWMFrequency>("FirmwarePWMFrequency", 0, kRowChecked),
    ValueRow<C_Map, I_Map, &C_Map::m_usedRam, &I_Map::GetUsedRAMSize, &I_Map::SetUsedRAMSize>("UsedRAMSize", 0,
                                                                                            kRowChecked),
    ValueRow<C_Map, I_Map, &C_Map::m_usedStack, &I_Map::GetUsedStackSize, &I_Map::SetUsedStackSize>(
        "UsedStackSize", 0, kRowChecked | kRowNoCompare),
    ValueRow<C_Map, I_Map, &C_Map::m_convertMethod, &I_Map::GetVXLConvertMethod, &I_Map::SetVXLConvertMethod>(
        "VXLConvertMethod", 1, kRowChecked),
    ValueRow<C_Map, I_Map, &C_Map::m_sampleAlign, &I_Map::GetSampleAlign, &I_Map::SetSampleAlign>("SampleAlign", 0,
                                                                                                kRowChecked),
    ValueRow<C_Map, I_Map, &C_Map::m_appendEndEvent, &I_Map::GetAppendVXLEndEvent, &I_Map::SetAppendVXLEndEvent>(
        "AppendVXLEndEvent", 0, kRowChecked),
    {"MaxEventColorNumber", 0, kRowChecked | kRowOptional,
     [](C_Map& self, section::C_SectionWriter& w, const Row& row) {
         // Writes the entry count, which the EventColor row's save then walks.
         return w.Int(row.key, static_cast<int64_t>(self.m_eventColors.size()));
     },
     [](C_Map& self, section::C_SectionReader& r, const Row& row) {
         // The count is cut to 0 to 256 rather than refused. The entries are resized here and
         // filled by the EventColor row that follows.
         self.m_eventColors.resize(ListCount(r.Int(row.key, 0), kMaxEventColors));
     },
     [](I_Map& from, I_Map& to) { to.SetEventColorCount(from.GetEventColorCount()); },
     [](I_Map& a, I_Map& b, const Row&) { return a.GetEventColorCount() == b.GetEventColorCount(); }},
    ValueRow<C_Map, I_Map, &C_Map::m_enableColorEvent, &I_Map::GetEnableColorEvent, &I_Map::SetEnableColorEvent>(
        "EnableColorEvent", 0, kRowOptional),
    {"EventColor", 0, kRowOptional, SaveEventColours, LoadEventColours,
     [](I_Map& from, I_Map& to) {
         // Every field is copied whatever the type. The set calls do nothing for an index past the
         // target's count, so the count must already have been copied by the MaxEventColorNumber
         // row.
         for (int n = 0; n < from.GetEventColorCount(); ++n) {
             to.SetEventColorType(n, from.GetEventColorType(n));
             to.SetEventColor(n, from.GetEventColor(n));
             to.SetEventColorCurveMap(n, from.GetEventColorCurveMap(n));
             to.SetEventColorSpeed(n, from.GetEventColorSpeed(n));
             to.SetEventColorLevel(n, from.GetEventColorLevel(n));
             int len = 0;
             const int32_t* set = from.GetEventColorCurveSet(n, &len);
             to.SetEventColorCurveSet(n, set, len);
             const int32_t* pins = from.GetEventColorBindedPins(n, &len);
             to.SetEventColorBindedPins(n, pins, len);
         }
     },
     [](I_Map& a, I_Map& b, const Row&) {
         // Only a's entries are walked. The MaxEventColorNumber row compares the counts.
         for (int n = 0; n < a.GetEventColorCount(); ++n)
             if (!SameEventColor(a, b, n)) return false;
         return true;
     }},
    // Flags take 0 and 1: the tables write them as bytes and test them both as zero and as one.
    ValueRow<C_Map, I_Map, &C_Map::m_dynamicEnable, &I_Map::GetDynamicCurveEnable, &I_Map::SetDynamicCurveEnable>(
        "DynamicCurveEnable", 0, kRowNoCompare, 0, 1),
    {"DynamicCurve", 0, kRowNoCompare,
     [](C_Map& self, section::C_SectionWriter& w, const Row& row) {
         // Writes DynamicCurveNumber, then DynamicCurveColor0, DynamicCurveColor1 and so on, one
         // per colour.
         w.Int(std::string(row.key) + "Number", static_cast<int64_t>(self.m_dynamicColors.size()));
         for (size_t k = 0; k < self.m_dynamicColors.size(); ++k)
             w.Int(section::Key("%sColor%d", row.key, static_cast<int>(k)), self.m_dynamicColors[k]);
         return true;
     },
     [](C_Map& self, section::C_SectionReader& r, const Row& row) {
         // A count outside 0 to 256 is refused and leaves no colours. Each colour is read as three
         // bytes, so a value above 0xFFFFFF or below 0 is refused and reads 0.
         self.m_dynamicColors.assign(LoadTableCount(r, std::string(row.key) + "Number", kMaxLevelTable), 0);
         for (size_t k = 0; k < self.m_dynamicColors.size(); ++k)
             self.m_dynamicColors[k] =
                 LoadColour(r, section::Key("%sColor%d", row.key, static_cast<int>(k)), 0, true);
     },
     [](I_Map& from, I_Map& to) {
         const int count = from.GetDynamicCurveNumber();
         to.SetDynamicCurveNumber(count);
         for (int i = 0; i < count; ++i) to.SetDynamicCurveColor(i, from.GetDynamicCurveColor(i));
     },
     nullptr},
    {"DynamicCurveTableCP", 0, kRowNoCompare,
     [](C_Map& self, section::C_SectionWriter& w, const Row& row) { return SavePoints(w, row.key, self.m_dynamicTable); },
     [](C_Map& self, section::C_SectionReader& r, const Row& row) {
         // The table spans the levels 0 .. 255 and is taken whole.
         self.m_dynamicTable = LoadPoints(r, row.key, LoadTableCount(r, std::string(row.key) + "Num", kMaxLevelTable),
                                          {0, kMaxLevelTable - 1, true});
     },
     [](I_Map& from, I_Map& to) {
         // The source's table is copied, so the two managers never share a points buffer.
         int count = 0;
         const S_CurvePoint* table = from.GetDynamicCurveTable(&count);
         to.SetDynamicCurveTable(table, count);
     },
     nullptr},
    ValueRow<C_Map, I_Map, &C_Map::m_dynamicActiveHigh, &I_Map::GetDynamicCurveActiveHigh,
             &I_Map::SetDynamicCurveActiveHigh>("DynamicCurveActiveHigh", 0, kRowNoCompare, 0, 1),
    ValueRow<C_Map, I_Map, &C_Map::m_dynamicGroupNum, &I_Map::GetDynamicCurveGroupNum,
             &I_Map::SetDynamicCurveGroupNum>("DynamicCurveGroupNum", 0, kRowNoCompare),
    {"IOExpander", 0, 0,
     [](C_Map& self, section::C_SectionWriter& w, const Row& row) {
         // Writes IOExpanderNum and a name key per expander, such as IOExpander0. It then writes
         // 24 clock-source and 24 current-type keys, named like IOExpander_ClkSource0.1.7 for
         // expander 0, group 1, index 7.
         w.Int(std::string(row.key) + "Num", static_cast<int64_t>(self.m_expanders.size()));
         for (size_t k = 0; k < self.m_expanders.size(); ++k) {
             const S_IOExpander& e = self.m_expanders[k];
             const int n = static_cast<int>(k);
             w.Text(section::Key("%s%d", row.key, n), e.name);
             for (int g = 0; g < kGroups; ++g)
                 for (int j = 0; j < kGroupSize; ++j) {
                     w.Int(section::Key("%s_ClkSource%d.%d.%d", row.key, n, g, j), e.clockSource[g][j]);
                     w.Int(section::Key("%s_CurrentType%d.%d.%d", row.key, n, g, j), e.currentType[g][j]);
                 }
         }
         return true;
     },
     [](C_Map& self, section::C_SectionReader& r, const Row& row) {
         // The expander count is cut to kMaxPerPin. Each expander is reset to S_IOExpander{}
         // before its keys are read, so a missing key reads 0 rather than an earlier value.
         self.m_expanders.assign(ListCount(r.Int(std::string(row.key) + "Num", 0), kMaxPerPin), S_IOExpander{});
         for (size_t k = 0; k < self.m_expanders.size(); ++k) {
             S_IOExpander& e = self.m_expanders[k];
             const int n = static_cast<int>(k);
             e.name = r.Text(section::Key("%s%d", row.key, n));
             for (int g = 0; g < kGroups; ++g)
                 for (int j = 0; j < kGroupSize; ++j) {
                     e.clockSource[g][j] = r.Int(section::Key("%s_ClkSource%d.%d.%d", row.key, n, g, j), 0);
                     e.currentType[g][j] = r.Int(section::Key("%s_CurrentType%d.%d.%d", row.key, n, g, j), 0);
                 }
         }
     },
     CopyExpanderList, [](I_Map& a, I_Map& b, const Row&) { return SameExpanders(a, b); }},
    ValueRow<C_Map, I_Map, &C_Map::m_userCtrlIOExp, &I_Map::GetUserCtrlIOExpEnable, &I_Map::SetUserCtrlIOExpEnable>(
        "UserCtrlIOExpEnable", 0, kRowKeepOnLoad),
    {"HwPwmSourceClk", 0, 0,
     [](C_Map& self, section::C_SectionWriter& w, const Row& row) {
         // Writes HwPwmSourceClkGrpNum, then HwPwmSourceClk_0, HwPwmSourceClk_1 and so on.
         w.Int(std::string(row.key) + "GrpNum", static_cast<int64_t>(self.m_hwClocks.size()));
         for (size_t k = 0; k < self.m_hwClocks.size(); ++k)
             w.Int(section::Key("%s_%d", row.key, static_cast<int>(k)), self.m_hwClocks[k]);
         return true;
     },
     [](C_Map& self, section::C_SectionReader& r, const Row& row) {
         // The raw count is kept before clamping, so that a count of 0, a negative count or a
         // missing count can each trigger the fallback below.
         const int clocks = r.Int(std::string(row.key) + "GrpNum", 0);
         self.m_hwClocks.assign(ListCount(clocks, kMaxPerPin), 0);
         for (size_t k = 0; k < self.m_hwClocks.size(); ++k)
             self.m_hwClocks[k] = r.Int(section::Key("%s_%d", row.key, static_cast<int>(k)), 0);
         if (clocks < 1) {
             // Sections of older projects keep one clock under this key.
             const int older = r.Int("HWPwmClockSource", -1);
             // The fallback key defaults to -1, so it replaces the list only when present and not
             // negative. For example, GrpNum 0 with HWPwmClockSource = 4 loads one clock of 4.
             if (older >= 0) self.m_hwClocks.assign(1, older);
         }
     },
     [](I_Map& from, I_Map& to) { CopyHwPwmSourceClocks(&from, &to); },
     [](I_Map& a, I_Map& b, const Row&) { return SameClocks(a, b); }},
    ValueRow<C_Map, I_Map, &C_Map::m_mixEnable, &I_Map::GetWavLenColorLEDMixEn, &I_Map::SetWavLenColorLEDMixEn>(
        "WavLenColorLEDMixEn", 0, kRowNoCompare, 0, 1),
    {"LEDWaveLength_%s", 0, kRowNoCompare, SaveChannels<&C_Map::m_waveLength>,
     LoadChannels<&C_Map::m_waveLength, kDefaultWaveLength>,
     [](I_Map& from, I_Map& to) {
         // The three channels pass through an int array because the getter reports them through
         // pointers and the setter takes three values.
         int rgb[3] = {};
         from.GetLEDWaveLength(&rgb[0], &rgb[1], &rgb[2]);
         to.SetLEDWaveLength(rgb[0], rgb[1], rgb[2]);
     },
     nullptr},
    {"LEDMaxLumen_%s", 0, kRowNoCompare, SaveChannels<&C_Map::m_maxLumen>,
     LoadChannels<&C_Map::m_maxLumen, kLoadMaxLumen, C_Map::E_ChannelCheck::kNotNegative>,
     [](I_Map& from, I_Map& to) {
         int rgb[3] = {};
         from.GetLEDMaxLumen(&rgb[0], &rgb[1], &rgb[2]);
         to.SetLEDMaxLumen(rgb[0], rgb[1], rgb[2]);
     },
     nullptr},
    ValueRow<C_Map, I_Map, &C_Map::m_mixingScale, &I_Map::GetLEDMixingScale, &I_Map::SetLEDMixingScale>(
        "LEDMixingScale", 1.0, kRowNoCompare),
    ValueRow<C_Map, I_Map, &C_Map::m_paramSource, &I_Map::GetColorLEDParamSource, &I_Map::SetColorLEDParamSource>(
        "ColorLEDParamSource", 0, kRowNoCompare),
    ChannelRow<&C_Map::m_x, kDefaultX, &I_Map::GetColorLEDx, &I_Map::SetColorLEDx>("ColorLED%sx"),
    ChannelRow<&C_Map::m_y, kDefaultY, &I_Map::GetColorLEDy, &I_Map::SetColorLEDy>("ColorLED%sy"),
    // The colour mixer's luminances are lumens; a compensation below 0 moves a wavelength the
    // other way, and one of 1 (or -1) to the end of the chip's range.
    ChannelRow<&C_Map::m_bigY, kDefaultBigY, &I_Map::GetColorLEDBigY, &I_Map::SetColorLEDBigY,
               C_Map::E_ChannelCheck::kNotNegative>("ColorLED%sBigY"),
    ChannelRow<&C_Map::m_comp, kDefaultComp, &I_Map::GetColorLEDComp, &I_Map::SetColorLEDComp,
               C_Map::E_ChannelCheck::kUnit>("ColorLED%sComp"),
    {"SerialLED", 0, 0,
     [](C_Map& self, section::C_SectionWriter& w, const Row&) { return self.m_serialLed.SaveToIni(w.Ini()) != 0; },
     [](C_Map& self, section::C_SectionReader& r, const Row&) { self.m_serialLed.Load(r); },
     [](I_Map& from, I_Map& to) { C_VexilonSerialLEDMgr().CopySettings(from.GetSerialLEDMgr(), to.GetSerialLEDMgr()); },
     [](I_Map& a, I_Map& b, const Row&) {
         // A temporary serial-LED manager is built only to call IsEqual on the two maps' managers.
         // Its nonzero result means equal.
         return C_VexilonSerialLEDMgr().IsEqual(a.GetSerialLEDMgr(), b.GetSerialLEDMgr()) != 0;
     }},
    {"RuntimeEnvelopGammaCP", 0, 0,
     [](C_Map& self, section::C_SectionWriter& w, const Row& row) { return SavePoints(w, row.key, self.m_gammaTable); },
     [](C_Map& self, section::C_SectionReader& r, const Row& row) {
         // Unlike the dynamic table, the gamma count is cut to 256 rather than refused. The points
         // take the default rules, so a missing key is not refused and reads 0.
         self.m_gammaTable = LoadPoints(r, row.key, ListCount(r.Int(std::string(row.key) + "Num", 0), kMaxLevelTable));
     },
     [](I_Map& from, I_Map& to) {
         int count = 0;
         const S_CurvePoint* gamma = from.GetRuntimeEnvelopGammaTable(&count);
         to.SetRuntimeEnvelopGammaTable(gamma, count);
     },
     [](I_Map& a, I_Map& b, const Row&) {
         // Compares both counts and then the points byte for byte through SamePoints.
         int countA = 0, countB = 0;
         const S_CurvePoint* gammaA = a.GetRuntimeEnvelopGammaTable(&countA);
         const S_CurvePoint* gammaB = b.GetRuntimeEnvelopGammaTable(&countB);
         return SamePoints(gammaA, countA, gammaB, countB);
     }},
    ValueRow<C_Map, I_Map, &C_Map::m_envelopeSamplesPerGroup, &I_Map::GetRuntimeEnvelopSamplePerGroup,
             &I_Map::SetRuntimeEnvelopSamplePerGroup>("RuntimeEnvelopSamplePerGroup", 0, kRowKeepOnLoad),
    ValueRow<C_Map, I_Map, &C_Map::m_envelopeEnabled, &I_Map::GetRuntimeEnvelopEnabled,
             &I_Map::SetRuntimeEnvelopEnabled>("RuntimeEnvelopEnabled", 0, kRowKeepOnLoad),
    ValueRow<C_Map, I_Map, &C_Map::m_envelopeActiveHigh, &I_Map::GetRuntimeEnvelopActiveHigh,
             &I_Map::SetRuntimeEnvelopActiveHigh>("RuntimeEnvelopActiveHigh", 0, kRowKeepOnLoad),
};

int C_VexilonPinMapInfoMgr::SaveToIni(I_CUIniFile* ini) {
    // A null file fails with 0. Otherwise the result is 1 only when every checked row saves.
    if (!ini) return 0;
    section::C_SectionWriter w(ini, kSection);
    return section::SaveRows(kRows, *this, w) ? 1 : 0;
}

int C_VexilonPinMapInfoMgr::LoadFromIni(I_CUIniFile* ini) {
    // Earlier refusals are cleared first, so a failed call with a null file leaves none behind.
    m_loadRefusal.clear();
    if (!ini) return 0;
    section::C_SectionReader r(ini, kSection, true);
    section::LoadRows(kRows, *this, r);
    // The refusals are kept for the caller after every load. Values that were accepted stay loaded
    // even when the result is 0.
    m_loadRefusal = r.Refused();
    return m_loadRefusal.empty() ? 1 : 0;
}

int32_t C_VexilonPinMapInfoMgr::LoadColour(section::C_SectionReader& r, const std::string& key, int32_t def, bool rgb) {
    // A key without a value reads as a missing one, as the other keys of the section do.
    const std::string_view stored = section::C_SectionReader::Trimmed(r.Value(key));
    // An empty value returns the default without a refusal.
    if (stored.empty()) return def;
    // In RGB mode a number outside 0 to 0xFFFFFF is refused before the 32-bit check. For example,
    // 0x1000000 or -1 is refused, and the default is returned.
    if (rgb) {
        // Red, green and blue of a byte each: a 25th bit is cut by every table, a negative value
        // is white there.
        const std::optional<int64_t> value = WrittenInteger(stored);
        if (value && (*value < 0 || *value > kRgbMost)) {
            r.Refuse(key + " = " + std::string(stored) + " is outside 0 to 0xFFFFFF (a colour of three bytes)");
            return def;
        }
    }
    // Outside RGB mode any 32-bit spelling is taken. For example, 0xFFFFFFFF and -1 both read as
    // -1. Text that is not a number is refused and returns the default.
    std::optional<int32_t> colour = ColourValue(stored);
    if (colour) return *colour;
    r.Refuse(key + " = \"" + std::string(stored) +
             "\" is no colour (a decimal number, or 0x and up to 8 hexadecimal digits)");
    return def;
}

// The expander list goes with the user-control enable. The kRows copy leaves that flag to its own
// UserCtrlIOExpEnable row.
int CopyIOExpanders(I_VexilonPinMapInfoMgr* source, I_VexilonPinMapInfoMgr* target) {
    if (!source || !target) return 0;
    CopyExpanderList(*source, *target);
    target->SetUserCtrlIOExpEnable(source->GetUserCtrlIOExpEnable());
    return 1;
}

int CopyHwPwmSourceClocks(I_VexilonPinMapInfoMgr* source, I_VexilonPinMapInfoMgr* target) {
    if (!source || !target) return 0;
    int count = source->GetHwPwmSourceClkCount();
    // The target count is set before the values, because SetHwPwmSourceClk ignores an index past
    // the count.
    target->SetHwPwmSourceClkCount(count);
    for (int i = 0; i < count; ++i) target->SetHwPwmSourceClk(i, source->GetHwPwmSourceClk(i));
    return 1;
}

// The first argument is not used. A null source or the manager itself is left alone. A nonzero
// withEventColors also copies the rows marked kRowOptional.
void C_VexilonPinMapInfoMgr::CopyFrom(int, const I_VexilonPinMapInfoMgr* constSource, int withEventColors) {
    // The interface's getters are not const; reading through them changes nothing.
    auto* src = const_cast<I_VexilonPinMapInfoMgr*>(constSource);
    if (!src || src == this) return;
    section::CopyRows(kRows, *src, static_cast<I_VexilonPinMapInfoMgr&>(*this), withEventColors != 0);
}

// The first argument is not used. A null map compares unequal and the manager itself compares
// equal. The optional event-colour rows are compared only when withEventColors is exactly 1.
int C_VexilonPinMapInfoMgr::IsEqual(int, const I_VexilonPinMapInfoMgr* constOther, int withEventColors) {
    auto* o = const_cast<I_VexilonPinMapInfoMgr*>(constOther);
    if (!o) return 0;
    if (o == this) return 1;
    return section::SameRows(kRows, static_cast<I_VexilonPinMapInfoMgr&>(*this), *o, withEventColors == 1) ? 1 : 0;
}

// ---- services of the engine ----------------------------------------------------------------

std::unique_ptr<I_VexilonPinMapInfoMgr> CreateVexilonPinMapInfoMgr() {
    return std::make_unique<C_VexilonPinMapInfoMgr>();
}

void RewritePins(I_VexilonPinMapInfoMgr* pinMap, const PinEdit& edit) {
    if (!pinMap) return;
    // Each pin's settings and record go to the edit. A null result leaves the pin unchanged. A
    // returned record is written back with the edited settings, and SetPinInfo copies its points
    // first.
    for (uint16_t pin = 0; pin < kPins; ++pin) {
        S_PinSettings s;
        const S_PinCurveRecord* record =
            pinMap->GetPinInfo(pin, &s.port, &s.portPin, &s.pwmType, &s.stopValue, &s.keepLevel, &s.multipin);
        if (!record) continue;
        if (const S_PinCurveRecord* write = edit(pin, s, record))
            pinMap->SetPinInfo(pin, s.port, s.portPin, s.pwmType, s.stopValue, s.keepLevel, s.multipin, write);
    }
}

void UpgradePinPwmTypes(I_VexilonPinMapInfoMgr* pinMap) {
    // Only pins of PWM type 1 change, to type 2, with their record kept. PrepareCurveRecords then
    // gives such a pin the largest type-2 yResolution as its level maximum instead of 255.
    RewritePins(pinMap, [](uint16_t, S_PinSettings& s, const S_PinCurveRecord* record) -> const S_PinCurveRecord* {
        if (s.pwmType != 1) return nullptr;
        s.pwmType = 2;
        return record;
    });
}
