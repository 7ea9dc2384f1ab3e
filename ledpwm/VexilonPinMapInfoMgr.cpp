#include "VexilonPinMapInfoMgr.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/CUIniFile.h"
#include "interfaces/VexilonServices.h"

namespace {

constexpr const char* kSection = kVexilonPinMapSection;
constexpr int kPins = kVexilonPinCount;
constexpr int kGroups = 3;
constexpr int kGroupSize = 8;
// A list count read from a section is capped at what the list can hold in use, so a hand-edited
// count cannot make the load (and every later save, copy and compare) walk without limit.
constexpr int kMaxEventColors = 256;   // indexed by an event's main index, 0 .. 255
constexpr int kMaxPerPin = kPins;      // IO expanders and HW PWM source clocks: one per output pin
constexpr int kMaxLevelTable = 256;    // dynamic-curve colours and points over the levels 0 .. 255

std::string Key(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Key(const char* format, ...) {
    char buffer[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

int ListCount(int value, int limit) { return std::clamp(value, 0, limit); }

// Entries before the first negative one, at most 32.
int ListLength(const int32_t* values) {
    int n = 0;
    while (n < kPins && values[n] >= 0) ++n;
    return n;
}

void CopyList(int32_t* target, const int32_t* values, int count) {
    if (!values) return;
    int n = std::clamp(count, 0, kPins);
    std::copy(values, values + n, target);
    if (n < kPins) target[n] = -1;
}

std::vector<S_CurvePoint> CopyPoints(const S_CurvePoint* points, int count) {
    if (!points || count <= 0) return {};
    return std::vector<S_CurvePoint>(points, points + count);
}

const S_CurvePoint* PointsOut(const std::vector<S_CurvePoint>& points, int* count) {
    if (count) *count = static_cast<int>(points.size());
    return points.empty() ? nullptr : points.data();
}

bool SameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Writes through the INI object and reports whether the write took.
class C_SectionWriter {
public:
    explicit C_SectionWriter(I_CUIniFile* ini) : m_ini(ini) {}
    bool Int(const std::string& key, int64_t value) { return Text(key, std::to_string(value)); }
    bool Double(const std::string& key, double value) { return m_ini->SetDouble(kSection, key.c_str(), value, 1) != 0; }
    bool Text(const std::string& key, const std::string& value) {
        return m_ini->SetString(kSection, key.c_str(), value.c_str(), 1, 0, 0) != 0;
    }

private:
    I_CUIniFile* m_ini;
};

class C_SectionReader {
public:
    explicit C_SectionReader(I_CUIniFile* ini) : m_ini(ini) {}
    int Int(const std::string& key, int def) { return m_ini->GetInt(kSection, key.c_str(), def); }
    double Double(const std::string& key, double def) { return m_ini->GetDouble(kSection, key.c_str(), def); }
    std::string Text(const std::string& key) {
        const char* value = m_ini->GetString(kSection, key.c_str(), 0, 0);
        return value ? value : "";
    }
    // A signed 64-bit decimal; def when missing.
    int64_t Int64(const std::string& key, int64_t def) {
        const char* value = m_ini->GetString(kSection, key.c_str(), 0, 0);
        return value ? std::strtoll(value, nullptr, 10) : def;
    }
    std::vector<S_CurvePoint> Points(const char* prefix, int count) {
        std::vector<S_CurvePoint> points(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j) {
            points[j].x = Int(Key("%s%d_X", prefix, j), 0);
            points[j].y = static_cast<uint8_t>(Int(Key("%s%d_Y", prefix, j), 0));
        }
        return points;
    }

private:
    I_CUIniFile* m_ini;
};

}  // namespace

C_VexilonPinMapInfoMgr::C_VexilonPinMapInfoMgr() {
    for (auto& record : m_records) record.levelMaximum = 1;
}

int C_VexilonPinMapInfoMgr::GetTriple(const Triple& t, double* rgb) {
    if (rgb) std::copy(t.begin(), t.end(), rgb);
    return 1;
}

void C_VexilonPinMapInfoMgr::SetPoints(int pin, std::vector<S_CurvePoint> points) {
    m_pins[pin].points = std::move(points);
    m_records[pin].pointCount = static_cast<uint32_t>(m_pins[pin].points.size());
    m_records[pin].points = m_pins[pin].points.empty() ? nullptr : m_pins[pin].points.data();
}

// ---- pins ----------------------------------------------------------------------------------

int C_VexilonPinMapInfoMgr::SetPinInfo(uint16_t pin, uint16_t port, uint8_t portPin, uint8_t pwmType,
                                       uint8_t stopValue, uint8_t keepLevel, int64_t multipin,
                                       const S_PinCurveRecord* record) {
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
    return SetPinInfo(pin, port, portPin, pwmType, stopValue, keepLevel, multipin, record);
}

const S_PinCurveRecord* C_VexilonPinMapInfoMgr::GetPinInfo(uint16_t pin, uint16_t* port, uint8_t* portPin,
                                                           uint8_t* pwmType, uint8_t* stopValue,
                                                           uint8_t* keepLevel, int64_t* multipin) {
    if (pin >= kPins) return nullptr;
    const S_Pin& p = m_pins[pin];
    if (port) *port = p.port;
    if (portPin) *portPin = p.portPin;
    if (pwmType) *pwmType = p.pwmType;
    if (stopValue) *stopValue = p.stopValue;
    if (keepLevel) *keepLevel = p.keepLevel;
    if (multipin) *multipin = p.multipin;
    return &m_records[pin];
}

const S_PinCurveRecord* C_VexilonPinMapInfoMgr::GetPinInfo8(uint16_t pin, uint16_t* port, uint8_t* portPin,
                                                            uint8_t* pwmType, uint8_t* stopValue,
                                                            uint8_t* keepLevel, uint8_t* multipin) {
    int64_t wide = 0;
    const S_PinCurveRecord* record = GetPinInfo(pin, port, portPin, pwmType, stopValue, keepLevel, &wide);
    if (record && multipin) *multipin = static_cast<uint8_t>(wide);
    return record;
}

S_PinCurveRecord* C_VexilonPinMapInfoMgr::PrepareCurveRecords() {
    uint8_t type2Max = 0;
    for (int i = 0; i < kPins; ++i)
        if (m_records[i].convert && m_pins[i].pwmType == 2) type2Max = std::max(type2Max, m_records[i].yResolution);
    for (int i = 0; i < kPins; ++i) {
        switch (m_pins[i].pwmType) {
        case 0: m_records[i].levelMaximum = 1; break;
        case 1: m_records[i].levelMaximum = 255; break;
        case 2: m_records[i].levelMaximum = type2Max; break;
        default: break;
        }
    }
    return m_records.data();
}

void C_VexilonPinMapInfoMgr::SetPinWizardOption(uint32_t index, int32_t value) {
    if (index < kPins) m_pins[index].wizardOption = value;
}

int32_t C_VexilonPinMapInfoMgr::GetPinWizardOption(uint32_t index) {
    return index < kPins ? m_pins[index].wizardOption : 0;
}

// ---- HW PWM clocks -------------------------------------------------------------------------

void C_VexilonPinMapInfoMgr::SetHwPwmSourceClk(int index, int32_t value) {
    if (index >= 0 && index < static_cast<int>(m_hwClocks.size())) m_hwClocks[index] = value;
}

void C_VexilonPinMapInfoMgr::SetFirstHwPwmSourceClk(int32_t value) {
    if (m_hwClocks.empty()) m_hwClocks.resize(1);
    m_hwClocks[0] = value;
}

int32_t C_VexilonPinMapInfoMgr::GetHwPwmSourceClk(int index) {
    return (index >= 0 && index < static_cast<int>(m_hwClocks.size())) ? m_hwClocks[index] : 0;
}

void C_VexilonPinMapInfoMgr::SetHwPwmSourceClkCount(int count) { m_hwClocks.resize(std::max(count, 0)); }

// ---- event colours -------------------------------------------------------------------------

S_EventColor* C_VexilonPinMapInfoMgr::EventColor(int n) {
    return (n >= 0 && n < static_cast<int>(m_eventColors.size())) ? &m_eventColors[n] : nullptr;
}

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
bool InGroup(int group, int index) { return group >= 0 && group < kGroups && index >= 0 && index < kGroupSize; }
}  // namespace

void C_VexilonPinMapInfoMgr::SetIOExpanderNum(int count) { m_expanders.resize(std::max(count, 0)); }
void C_VexilonPinMapInfoMgr::SetIOExpanderName(int n, const char* name) {
    if (auto* e = Expander(n)) e->name = name ? name : "";
}
const char* C_VexilonPinMapInfoMgr::GetIOExpanderName(int n) {
    auto* e = Expander(n);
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
    m_dynamicTable = CopyPoints(points, count);
    return 1;
}
const S_CurvePoint* C_VexilonPinMapInfoMgr::GetDynamicCurveTable(int* count) { return PointsOut(m_dynamicTable, count); }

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

// ---- INI -----------------------------------------------------------------------------------

int C_VexilonPinMapInfoMgr::SavePinsAndGlobals(I_CUIniFile* ini) {
    C_SectionWriter w(ini);
    for (int i = 0; i < kPins; ++i) {
        const S_Pin& p = m_pins[i];
        const S_PinCurveRecord& r = m_records[i];
        if (!w.Int(Key("Pin%d_Convert", i), r.convert)) return 0;
        if (!r.convert) continue;
        bool ok = w.Int(Key("Pin%d_OutPortIndex", i), p.port) && w.Int(Key("Pin%d_OutPortPinIndex", i), p.portPin) &&
                  w.Int(Key("Pin%d_OutPinPWMType", i), p.pwmType) &&
                  w.Int(Key("Pin%d_OutPinStopValue", i), p.stopValue) &&
                  w.Int(Key("Pin%d_OutPinKeepLevel", i), p.keepLevel) &&
                  w.Int(Key("Pin%d_OutPinMultiPinValue", i), p.multipin) &&
                  w.Int(Key("Pin%d_MapEventIndex", i), r.eventCode) &&
                  w.Int(Key("Pin%d_XResolution", i), r.xResolution) &&
                  w.Int(Key("Pin%d_YResolution", i), r.yResolution) &&
                  w.Int(Key("Pin%d_AdjustCurveCtrlPointNum", i), r.pointCount);
        for (size_t j = 0; ok && j < p.points.size(); ++j) {
            int jj = static_cast<int>(j);
            ok = w.Int(Key("Pin%d_AdjustCurveCtrlPoint%d_X", i, jj), p.points[j].x) &&
                 w.Int(Key("Pin%d_AdjustCurveCtrlPoint%d_Y", i, jj), p.points[j].y);
        }
        if (!ok) return 0;
    }
    bool ok = w.Text("FirmwarePWMTimer", m_timer) && w.Int("FirmwarePWMFrequency", m_firmwareFrequency) &&
              w.Int("UsedRAMSize", m_usedRam) && w.Int("UsedStackSize", m_usedStack) &&
              w.Int("VXLConvertMethod", m_convertMethod) && w.Int("SampleAlign", m_sampleAlign) &&
              w.Int("AppendVXLEndEvent", m_appendEndEvent) &&
              w.Int("MaxEventColorNumber", static_cast<int64_t>(m_eventColors.size()));
    return ok ? 1 : 0;
}

int C_VexilonPinMapInfoMgr::SaveToIni(I_CUIniFile* ini) {
    if (!ini || !SavePinsAndGlobals(ini)) return 0;
    C_SectionWriter w(ini);
    // From here on write results are not examined.
    w.Int("EnableColorEvent", m_enableColorEvent);
    for (size_t k = 0; k < m_eventColors.size(); ++k) {
        const S_EventColor& c = m_eventColors[k];
        int n = static_cast<int>(k);
        w.Int(Key("EventColorType%d", n), c.type);
        if ((static_cast<uint64_t>(c.type) >> 32) == 0) {
            switch (c.type) {
            case 1: w.Int(Key("EventColor%d", n), c.color); break;
            case 2: {
                int len = ListLength(c.curveSet);
                for (int j = 0; j < len; ++j) w.Int(Key("EventColorCurveSet%d_%d", n, j), c.curveSet[j]);
                w.Int(Key("EventColorCurveSet%d_%d", n, len), -1);
                break;
            }
            case 3: w.Int(Key("EventColorCurveMap%d", n), c.curveMap); break;
            case 4: w.Double(Key("EventColorSpeed%d", n), c.speed); break;
            case 5: w.Int(Key("EventColorLevel%d", n), c.level); break;
            default: break;
            }
        }
        for (int j = 0; j < kPins; ++j) w.Int(Key("EventColorBindedPins%d_%d", n, j), c.boundPins[j]);
    }

    w.Int("DynamicCurveEnable", m_dynamicEnable);
    w.Int("DynamicCurveNumber", static_cast<int64_t>(m_dynamicColors.size()));
    for (size_t k = 0; k < m_dynamicColors.size(); ++k)
        w.Int(Key("DynamicCurveColor%d", static_cast<int>(k)), m_dynamicColors[k]);
    w.Int("DynamicCurveTableCPNum", static_cast<int64_t>(m_dynamicTable.size()));
    for (size_t k = 0; k < m_dynamicTable.size(); ++k) {
        w.Int(Key("DynamicCurveTableCP%d_X", static_cast<int>(k)), m_dynamicTable[k].x);
        w.Int(Key("DynamicCurveTableCP%d_Y", static_cast<int>(k)), m_dynamicTable[k].y);
    }
    w.Int("DynamicCurveActiveHigh", m_dynamicActiveHigh);
    w.Int("DynamicCurveGroupNum", m_dynamicGroupNum);

    w.Int("IOExpanderNum", static_cast<int64_t>(m_expanders.size()));
    for (size_t k = 0; k < m_expanders.size(); ++k) {
        const S_IOExpander& e = m_expanders[k];
        int n = static_cast<int>(k);
        w.Text(Key("IOExpander%d", n), e.name);
        for (int g = 0; g < kGroups; ++g)
            for (int j = 0; j < kGroupSize; ++j) {
                w.Int(Key("IOExpander_ClkSource%d.%d.%d", n, g, j), e.clockSource[g][j]);
                w.Int(Key("IOExpander_CurrentType%d.%d.%d", n, g, j), e.currentType[g][j]);
            }
    }

    w.Int("UserCtrlIOExpEnable", m_userCtrlIOExp);
    w.Int("HwPwmSourceClkGrpNum", static_cast<int64_t>(m_hwClocks.size()));
    for (size_t k = 0; k < m_hwClocks.size(); ++k) w.Int(Key("HwPwmSourceClk_%d", static_cast<int>(k)), m_hwClocks[k]);

    w.Int("WavLenColorLEDMixEn", m_mixEnable);
    w.Int("LEDWaveLength_R", m_waveLength[0]);
    w.Int("LEDWaveLength_G", m_waveLength[1]);
    w.Int("LEDWaveLength_B", m_waveLength[2]);
    w.Int("LEDMaxLumen_R", m_maxLumen[0]);
    w.Int("LEDMaxLumen_G", m_maxLumen[1]);
    w.Int("LEDMaxLumen_B", m_maxLumen[2]);
    w.Double("LEDMixingScale", m_mixingScale);
    w.Int("ColorLEDParamSource", m_paramSource);
    static constexpr const char* kRgb[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c) w.Double(Key("ColorLED%sx", kRgb[c]), m_x[c]);
    for (int c = 0; c < 3; ++c) w.Double(Key("ColorLED%sy", kRgb[c]), m_y[c]);
    for (int c = 0; c < 3; ++c) w.Double(Key("ColorLED%sBigY", kRgb[c]), m_bigY[c]);
    for (int c = 0; c < 3; ++c) w.Double(Key("ColorLED%sComp", kRgb[c]), m_comp[c]);

    m_serialLed.SaveToIni(ini);

    w.Int("RuntimeEnvelopGammaCPNum", static_cast<int64_t>(m_gammaTable.size()));
    for (size_t k = 0; k < m_gammaTable.size(); ++k) {
        w.Int(Key("RuntimeEnvelopGammaCP%d_X", static_cast<int>(k)), m_gammaTable[k].x);
        w.Int(Key("RuntimeEnvelopGammaCP%d_Y", static_cast<int>(k)), m_gammaTable[k].y);
    }
    w.Int("RuntimeEnvelopSamplePerGroup", m_envelopeSamplesPerGroup);
    w.Int("RuntimeEnvelopEnabled", m_envelopeEnabled);
    w.Int("RuntimeEnvelopActiveHigh", m_envelopeActiveHigh);
    return 1;
}

void C_VexilonPinMapInfoMgr::LoadEventColors(I_CUIniFile* ini) {
    C_SectionReader r(ini);
    m_enableColorEvent = r.Int("EnableColorEvent", 0);
    for (size_t k = 0; k < m_eventColors.size(); ++k) {
        int n = static_cast<int>(k);
        S_EventColor c;
        c.color = 16777215;
        c.curveSet[0] = -1;
        c.type = r.Int64(Key("EventColorType%d", n), 0);
        if ((static_cast<uint64_t>(c.type) >> 32) == 0) {
            switch (c.type) {
            case 1: c.color = r.Int(Key("EventColor%d", n), 16777215); break;
            case 2:
                for (int j = 0; j < kPins; ++j) {
                    c.curveSet[j] = r.Int(Key("EventColorCurveSet%d_%d", n, j), -1);
                    if (c.curveSet[j] < 0) {
                        c.curveSet[j] = -1;
                        break;
                    }
                }
                break;
            case 3: c.curveMap = r.Int(Key("EventColorCurveMap%d", n), 0); break;
            case 4: c.speed = static_cast<float>(r.Double(Key("EventColorSpeed%d", n), 0.0)); break;
            case 5: c.level = r.Int(Key("EventColorLevel%d", n), 0); break;
            default: break;
            }
        }
        for (int j = 0; j < kPins; ++j) c.boundPins[j] = r.Int(Key("EventColorBindedPins%d_%d", n, j), -1);
        m_eventColors[k] = c;
    }
}

int C_VexilonPinMapInfoMgr::LoadFromIni(I_CUIniFile* ini) {
    if (!ini) return 0;
    C_SectionReader r(ini);
    for (int i = 0; i < kPins; ++i) {
        S_Pin& p = m_pins[i];
        S_PinCurveRecord& rec = m_records[i];
        rec.convert = static_cast<uint8_t>(r.Int(Key("Pin%d_Convert", i), 0));
        p.port = static_cast<uint16_t>(r.Int(Key("Pin%d_OutPortIndex", i), 0));
        p.portPin = static_cast<uint8_t>(r.Int(Key("Pin%d_OutPortPinIndex", i), 0));
        p.pwmType = static_cast<uint8_t>(r.Int(Key("Pin%d_OutPinPWMType", i), 0));
        p.stopValue = static_cast<uint8_t>(r.Int(Key("Pin%d_OutPinStopValue", i), 0));
        p.keepLevel = static_cast<uint8_t>(r.Int(Key("Pin%d_OutPinKeepLevel", i), 0));
        p.multipin = r.Int64(Key("Pin%d_OutPinMultiPinValue", i), 0);
        rec.eventCode = static_cast<uint8_t>(r.Int(Key("Pin%d_MapEventIndex", i), 0));
        rec.xResolution = static_cast<uint16_t>(r.Int(Key("Pin%d_XResolution", i), 0));
        rec.yResolution = static_cast<uint8_t>(r.Int(Key("Pin%d_YResolution", i), 0));
        int count = static_cast<uint16_t>(r.Int(Key("Pin%d_AdjustCurveCtrlPointNum", i), 0));
        SetPoints(i, r.Points(Key("Pin%d_AdjustCurveCtrlPoint", i).c_str(), count));
    }
    m_timer = r.Text("FirmwarePWMTimer");
    m_firmwareFrequency = r.Int("FirmwarePWMFrequency", 0);
    m_usedRam = static_cast<uint16_t>(r.Int("UsedRAMSize", 0));
    m_usedStack = static_cast<uint16_t>(r.Int("UsedStackSize", 0));
    m_convertMethod = r.Int("VXLConvertMethod", 1);
    m_sampleAlign = r.Int("SampleAlign", 0);
    m_appendEndEvent = r.Int("AppendVXLEndEvent", 0);
    m_eventColors.resize(ListCount(r.Int("MaxEventColorNumber", 0), kMaxEventColors));
    LoadEventColors(ini);

    m_dynamicEnable = r.Int("DynamicCurveEnable", 0);
    m_dynamicColors.assign(ListCount(r.Int("DynamicCurveNumber", 0), kMaxLevelTable), 0);
    for (size_t k = 0; k < m_dynamicColors.size(); ++k)
        m_dynamicColors[k] = r.Int(Key("DynamicCurveColor%d", static_cast<int>(k)), 0);
    m_dynamicTable = r.Points("DynamicCurveTableCP", ListCount(r.Int("DynamicCurveTableCPNum", 0), kMaxLevelTable));
    m_dynamicActiveHigh = r.Int("DynamicCurveActiveHigh", 0);
    m_dynamicGroupNum = r.Int("DynamicCurveGroupNum", 0);

    m_expanders.assign(ListCount(r.Int("IOExpanderNum", 0), kMaxPerPin), S_IOExpander{});
    for (size_t k = 0; k < m_expanders.size(); ++k) {
        S_IOExpander& e = m_expanders[k];
        int n = static_cast<int>(k);
        e.name = r.Text(Key("IOExpander%d", n));
        for (int g = 0; g < kGroups; ++g)
            for (int j = 0; j < kGroupSize; ++j) {
                e.clockSource[g][j] = r.Int(Key("IOExpander_ClkSource%d.%d.%d", n, g, j), 0);
                e.currentType[g][j] = r.Int(Key("IOExpander_CurrentType%d.%d.%d", n, g, j), 0);
            }
    }
    m_userCtrlIOExp = r.Int("UserCtrlIOExpEnable", m_userCtrlIOExp);

    int clocks = r.Int("HwPwmSourceClkGrpNum", 0);
    m_hwClocks.assign(ListCount(clocks, kMaxPerPin), 0);
    for (size_t k = 0; k < m_hwClocks.size(); ++k) m_hwClocks[k] = r.Int(Key("HwPwmSourceClk_%d", static_cast<int>(k)), 0);
    if (clocks < 1) {
        // Sections of older projects keep one clock under this key.
        int older = r.Int("HWPwmClockSource", -1);
        if (older >= 0) m_hwClocks.assign(1, older);
    }

    m_mixEnable = r.Int("WavLenColorLEDMixEn", 0);
    m_waveLength = {r.Int("LEDWaveLength_R", 610), r.Int("LEDWaveLength_G", 540), r.Int("LEDWaveLength_B", 470)};
    m_maxLumen = {r.Int("LEDMaxLumen_R", 255), r.Int("LEDMaxLumen_G", 255), r.Int("LEDMaxLumen_B", 255)};
    m_mixingScale = r.Double("LEDMixingScale", 1.0);
    m_paramSource = r.Int("ColorLEDParamSource", 0);
    const C_VexilonPinMapInfoMgr defaults;
    static constexpr const char* kRgb[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c) m_x[c] = r.Double(Key("ColorLED%sx", kRgb[c]), defaults.m_x[c]);
    for (int c = 0; c < 3; ++c) m_y[c] = r.Double(Key("ColorLED%sy", kRgb[c]), defaults.m_y[c]);
    for (int c = 0; c < 3; ++c) m_bigY[c] = r.Double(Key("ColorLED%sBigY", kRgb[c]), defaults.m_bigY[c]);
    for (int c = 0; c < 3; ++c) m_comp[c] = r.Double(Key("ColorLED%sComp", kRgb[c]), defaults.m_comp[c]);

    m_serialLed.LoadFromIni(ini);

    m_gammaTable = r.Points("RuntimeEnvelopGammaCP", ListCount(r.Int("RuntimeEnvelopGammaCPNum", 0), kMaxLevelTable));
    m_envelopeSamplesPerGroup = r.Int("RuntimeEnvelopSamplePerGroup", m_envelopeSamplesPerGroup);
    m_envelopeEnabled = r.Int("RuntimeEnvelopEnabled", m_envelopeEnabled);
    m_envelopeActiveHigh = r.Int("RuntimeEnvelopActiveHigh", m_envelopeActiveHigh);
    return 1;
}

// ---- copy and compare ----------------------------------------------------------------------

int CopyIOExpanders(I_VexilonPinMapInfoMgr* source, I_VexilonPinMapInfoMgr* target) {
    if (!source || !target) return 0;
    int count = source->GetIOExpanderNum();
    target->SetIOExpanderNum(count);
    for (int n = 0; n < count; ++n) {
        target->SetIOExpanderName(n, source->GetIOExpanderName(n));
        for (int g = 0; g < kGroups; ++g)
            for (int j = 0; j < kGroupSize; ++j) {
                target->SetIOExpanderClkSource(n, g, j, source->GetIOExpanderClkSource(n, g, j));
                target->SetIOExpanderCurrentType(n, g, j, source->GetIOExpanderCurrentType(n, g, j));
            }
    }
    target->SetUserCtrlIOExpEnable(source->GetUserCtrlIOExpEnable());
    return 1;
}

int CopyHwPwmSourceClocks(I_VexilonPinMapInfoMgr* source, I_VexilonPinMapInfoMgr* target) {
    if (!source || !target) return 0;
    int count = source->GetHwPwmSourceClkCount();
    target->SetHwPwmSourceClkCount(count);
    for (int i = 0; i < count; ++i) target->SetHwPwmSourceClk(i, source->GetHwPwmSourceClk(i));
    return 1;
}

void C_VexilonPinMapInfoMgr::CopyFrom(int, const I_VexilonPinMapInfoMgr* constSource, int withEventColors) {
    // The interface's getters are not const; reading through them changes nothing.
    auto* src = const_cast<I_VexilonPinMapInfoMgr*>(constSource);
    if (!src || src == this) return;
    for (uint16_t i = 0; i < kPins; ++i) {
        uint16_t port = 0;
        uint8_t portPin = 0, pwmType = 0, stop = 0, keep = 0;
        int64_t multipin = 0;
        const S_PinCurveRecord* record = src->GetPinInfo(i, &port, &portPin, &pwmType, &stop, &keep, &multipin);
        SetPinInfo(i, port, portPin, pwmType, stop, keep, multipin, record);
    }
    if (withEventColors) {
        m_enableColorEvent = src->GetEnableColorEvent();
        int count = src->GetEventColorCount();
        SetEventColorCount(count);
        for (int n = 0; n < count; ++n) {
            SetEventColorType(n, src->GetEventColorType(n));
            SetEventColor(n, src->GetEventColor(n));
            SetEventColorCurveMap(n, src->GetEventColorCurveMap(n));
            SetEventColorSpeed(n, src->GetEventColorSpeed(n));
            SetEventColorLevel(n, src->GetEventColorLevel(n));
            int len = 0;
            const int32_t* set = src->GetEventColorCurveSet(n, &len);
            SetEventColorCurveSet(n, set, len);
            const int32_t* pins = src->GetEventColorBindedPins(n, &len);
            SetEventColorBindedPins(n, pins, len);
        }
    }
    m_dynamicEnable = src->GetDynamicCurveEnable();
    int dynamicCount = src->GetDynamicCurveNumber();
    SetDynamicCurveNumber(dynamicCount);
    for (int i = 0; i < dynamicCount; ++i) SetDynamicCurveColor(i, src->GetDynamicCurveColor(i));
    m_dynamicActiveHigh = src->GetDynamicCurveActiveHigh();
    int tableCount = 0;
    const S_CurvePoint* table = src->GetDynamicCurveTable(&tableCount);
    SetDynamicCurveTable(table, tableCount);
    m_dynamicGroupNum = src->GetDynamicCurveGroupNum();

    CopyIOExpanders(src, this);
    SetFirmwarePWMTimer(src->GetFirmwarePWMTimer());
    m_firmwareFrequency = src->GetFirmwarePWMFrequency();
    m_usedRam = src->GetUsedRAMSize();
    m_usedStack = src->GetUsedStackSize();
    m_convertMethod = src->GetVXLConvertMethod();
    SetFirstHwPwmSourceClk(src->GetFirstHwPwmSourceClk());
    m_sampleAlign = src->GetSampleAlign();
    m_appendEndEvent = src->GetAppendVXLEndEvent();
    CopyHwPwmSourceClocks(src, this);

    src->GetLEDWaveLength(&m_waveLength[0], &m_waveLength[1], &m_waveLength[2]);
    src->GetLEDMaxLumen(&m_maxLumen[0], &m_maxLumen[1], &m_maxLumen[2]);
    m_mixingScale = src->GetLEDMixingScale();
    m_mixEnable = src->GetWavLenColorLEDMixEn();
    m_paramSource = src->GetColorLEDParamSource();
    src->GetColorLEDx(m_x.data());
    src->GetColorLEDy(m_y.data());
    src->GetColorLEDBigY(m_bigY.data());
    src->GetColorLEDComp(m_comp.data());
    m_serialLed.CopySettings(src->GetSerialLEDMgr(), &m_serialLed);

    m_envelopeEnabled = src->GetRuntimeEnvelopEnabled();
    m_envelopeSamplesPerGroup = src->GetRuntimeEnvelopSamplePerGroup();
    m_envelopeActiveHigh = src->GetRuntimeEnvelopActiveHigh();
    int gammaCount = 0;
    const S_CurvePoint* gamma = src->GetRuntimeEnvelopGammaTable(&gammaCount);
    SetRuntimeEnvelopGammaTable(gamma, gammaCount);
}

namespace {

bool SamePin(I_VexilonPinMapInfoMgr* a, I_VexilonPinMapInfoMgr* b, uint16_t pin) {
    uint16_t portA = 0, portB = 0;
    uint8_t pinA = 0, pinB = 0, typeA = 0, typeB = 0, stopA = 0, stopB = 0, keepA = 0, keepB = 0;
    int64_t multiA = 0, multiB = 0;
    const S_PinCurveRecord* ra = a->GetPinInfo(pin, &portA, &pinA, &typeA, &stopA, &keepA, &multiA);
    const S_PinCurveRecord* rb = b->GetPinInfo(pin, &portB, &pinB, &typeB, &stopB, &keepB, &multiB);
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

bool SameList(const int32_t* a, int countA, const int32_t* b, int countB) {
    if (countA != countB) return false;
    return countA == 0 || (a && b && std::equal(a, a + countA, b));
}

bool SameEventColor(I_VexilonPinMapInfoMgr* a, I_VexilonPinMapInfoMgr* b, int n) {
    int32_t type = a->GetEventColorType(n);
    if (type != b->GetEventColorType(n)) return false;
    int countA = 0, countB = 0;
    switch (type) {
    case 1:
        if (a->GetEventColor(n) != b->GetEventColor(n)) return false;
        break;
    case 2: {
        const int32_t* setA = a->GetEventColorCurveSet(n, &countA);
        const int32_t* setB = b->GetEventColorCurveSet(n, &countB);
        if (!SameList(setA, countA, setB, countB)) return false;
        break;
    }
    case 3:
        if (a->GetEventColorCurveMap(n) != b->GetEventColorCurveMap(n)) return false;
        break;
    case 4:
        if (a->GetEventColorSpeed(n) != b->GetEventColorSpeed(n)) return false;
        break;
    case 5:
        if (a->GetEventColorLevel(n) != b->GetEventColorLevel(n)) return false;
        break;
    default: break;
    }
    if (type == 1 || type == 5) {
        const int32_t* pinsA = a->GetEventColorBindedPins(n, &countA);
        const int32_t* pinsB = b->GetEventColorBindedPins(n, &countB);
        if (!SameList(pinsA, countA, pinsB, countB)) return false;
    }
    return true;
}

}  // namespace

int C_VexilonPinMapInfoMgr::IsEqual(int, const I_VexilonPinMapInfoMgr* constOther, int withEventColors) {
    auto* o = const_cast<I_VexilonPinMapInfoMgr*>(constOther);
    if (!o) return 0;
    if (o == this) return 1;
    for (uint16_t i = 0; i < kPins; ++i)
        if (!SamePin(this, o, i)) return 0;
    if (withEventColors == 1) {
        if (m_enableColorEvent != o->GetEnableColorEvent()) return 0;
        int count = GetEventColorCount();
        if (count != o->GetEventColorCount()) return 0;
        for (int n = 0; n < count; ++n)
            if (!SameEventColor(this, o, n)) return 0;
    }
    if (strcasecmp(m_timer.c_str(), o->GetFirmwarePWMTimer() ? o->GetFirmwarePWMTimer() : "") != 0) return 0;
    if (m_firmwareFrequency != o->GetFirmwarePWMFrequency() || GetFirstHwPwmSourceClk() != o->GetFirstHwPwmSourceClk() ||
        m_convertMethod != o->GetVXLConvertMethod() || m_usedRam != o->GetUsedRAMSize() ||
        GetIOExpanderNum() != o->GetIOExpanderNum())
        return 0;
    if (!m_serialLed.IsEqual(&m_serialLed, o->GetSerialLEDMgr())) return 0;
    if (m_sampleAlign != o->GetSampleAlign() || m_appendEndEvent != o->GetAppendVXLEndEvent()) return 0;
    for (int n = 0; n < GetIOExpanderNum(); ++n) {
        if (!SameText(GetIOExpanderName(n), o->GetIOExpanderName(n))) return 0;
        for (int g = 0; g < kGroups; ++g)
            for (int j = 0; j < kGroupSize; ++j)
                if (GetIOExpanderClkSource(n, g, j) != o->GetIOExpanderClkSource(n, g, j) ||
                    GetIOExpanderCurrentType(n, g, j) != o->GetIOExpanderCurrentType(n, g, j))
                    return 0;
    }
    if (m_userCtrlIOExp != o->GetUserCtrlIOExpEnable() || GetHwPwmSourceClkCount() != o->GetHwPwmSourceClkCount())
        return 0;
    for (int i = 0; i < GetHwPwmSourceClkCount(); ++i)
        if (GetHwPwmSourceClk(i) != o->GetHwPwmSourceClk(i)) return 0;
    if (m_envelopeEnabled != o->GetRuntimeEnvelopEnabled() ||
        m_envelopeSamplesPerGroup != o->GetRuntimeEnvelopSamplePerGroup() ||
        m_envelopeActiveHigh != o->GetRuntimeEnvelopActiveHigh())
        return 0;
    int gammaCount = 0;
    const S_CurvePoint* gamma = o->GetRuntimeEnvelopGammaTable(&gammaCount);
    if (gammaCount != static_cast<int>(m_gammaTable.size())) return 0;
    if (gammaCount > 0 && std::memcmp(gamma, m_gammaTable.data(), sizeof(S_CurvePoint) * gammaCount) != 0) return 0;
    return 1;
}

// ---- services of the engine ----------------------------------------------------------------

std::unique_ptr<I_VexilonPinMapInfoMgr> CreateVexilonPinMapInfoMgr() {
    return std::make_unique<C_VexilonPinMapInfoMgr>();
}

void RewritePins(I_VexilonPinMapInfoMgr* pinMap, const PinEdit& edit) {
    if (!pinMap) return;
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
    RewritePins(pinMap, [](uint16_t, S_PinSettings& s, const S_PinCurveRecord* record) -> const S_PinCurveRecord* {
        if (s.pwmType != 1) return nullptr;
        s.pwmType = 2;
        return record;
    });
}
