// C_VexilonPinMapInfoMgr (the pin map).
//
// The LED/PWM pin map: every light-output setting of a project. For each of the 32 output pins
// its port, port pin, PWM type, stop value, keep level, multipin mask and curve record (with its
// control points); then the firmware PWM timer, RAM figures, conversion method, event colours,
// dynamic curve, IO expanders, HW PWM source clocks, colour-LED mixing, the run-time envelope and
// the embedded serial-LED settings. All of it persists in the INI section "VexilonPinMapInfo".
//
//   C_VexilonPinMapInfoMgr pins;
//   pins.LoadFromIni(&projectIni);
//   S_PinCurveRecord* records = pins.PrepareCurveRecords();   // 32 records, owned by pins
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SerialLedMgr.h"
#include "interfaces/ModuleStatInfo.h"

// The INI section of the pin map and of its serial-LED settings.
inline constexpr const char* kVexilonPinMapSection = "VexilonPinMapInfo";

// The values a converting pin's settings take, read from a project's section or from a job's
// pins alike; a value outside is refused, never cut to its field.
struct S_PinSettingRange {
    int64_t least;
    int64_t most;
};
// A pin's output port and the pin of that port, as a project keeps them.
inline constexpr S_PinSettingRange kPinPorts{0, UINT16_MAX};
inline constexpr S_PinSettingRange kPinPortPins{0, UINT8_MAX};
// A kind: 0, 1 (hardware) or 2 (shared level resolution).
inline constexpr S_PinSettingRange kPinPwmTypes{0, 2};
// The stop value, the keep level and a control point's level are bytes.
inline constexpr S_PinSettingRange kPinLevels{0, UINT8_MAX};
// The sample frequency and the level resolution: the conversion takes no 0, and the curve table
// carries each in one byte. A converting pin without them is refused as one with 0.
inline constexpr S_PinSettingRange kPinResolutions{1, UINT8_MAX};
// A control point's sample position within the sound.
inline constexpr S_PinSettingRange kPinPointSamples{0, INT32_MAX};

// One event colour. Curve set and bound pins end at their first negative entry.
struct S_EventColor {
    int64_t type = 0;  // 0 none, 1 fixed colour, 2 curve set, 3 curve map, 4 speed, 5 level
    int32_t color = 0;
    int32_t level = 0;
    int32_t curveMap = 0;
    int32_t curveSet[kVexilonPinCount];
    int32_t boundPins[kVexilonPinCount];
    float speed = 0.0f;

    // A new colour has an empty curve set and no bound pins, as a section without its keys gives.
    S_EventColor() {
        std::fill(std::begin(curveSet), std::end(curveSet), -1);
        std::fill(std::begin(boundPins), std::end(boundPins), -1);
    }
};

// One IO expander: its name and 3 groups of 8 clock sources and current types.
struct S_IOExpander {
    std::string name;
    int32_t clockSource[3][8] = {};
    int32_t currentType[3][8] = {};
};

class C_VexilonPinMapInfoMgr : public I_VexilonPinMapInfoMgr {
public:
    using Row = section::S_SectionRow<C_VexilonPinMapInfoMgr, I_VexilonPinMapInfoMgr>;

    C_VexilonPinMapInfoMgr();
    ~C_VexilonPinMapInfoMgr() override = default;
    C_VexilonPinMapInfoMgr(const C_VexilonPinMapInfoMgr&) = delete;
    C_VexilonPinMapInfoMgr& operator=(const C_VexilonPinMapInfoMgr&) = delete;

    // Writes the section; 0 after the first failed write of the pin and global keys, else 1.
    int SaveToIni(I_CUIniFile* ini) override;
    // Reads the section with the load defaults; missing keys never fail. 1; 0 without a file, or
    // when a value was refused (LoadRefusal says which: its setting keeps what it held).
    int LoadFromIni(I_CUIniFile* ini) override;
    // The values the last LoadFromIni refused, each as "KEY = value ..." with what the key takes,
    // joined by "; "; "" when it took every one.
    const std::string& LoadRefusal() const { return m_loadRefusal; }
    // The refusal of pin settings stored from elsewhere (a job's pins), in the same form.
    void SetLoadRefusal(std::string text) { m_loadRefusal = std::move(text); }
    int SetPinInfo(uint16_t pin, uint16_t port, uint8_t portPin, uint8_t pwmType, uint8_t stopValue, uint8_t keepLevel,
                   int64_t multipin, const S_PinCurveRecord* record) override;
    int SetPinInfo8(uint16_t pin, uint16_t port, uint8_t portPin, uint8_t pwmType, uint8_t stopValue, uint8_t keepLevel,
                    uint8_t multipin, const S_PinCurveRecord* record) override;
    const S_PinCurveRecord* GetPinInfo(uint16_t pin, uint16_t* port, uint8_t* portPin, uint8_t* pwmType,
                                       uint8_t* stopValue, uint8_t* keepLevel, int64_t* multipin) override;
    const S_PinCurveRecord* GetPinInfo8(uint16_t pin, uint16_t* port, uint8_t* portPin, uint8_t* pwmType,
                                        uint8_t* stopValue, uint8_t* keepLevel, uint8_t* multipin) override;
    // Sets each record's level maximum from its PWM type: 0 -> 1, 1 -> 255, 2 -> the largest Y
    // resolution of the converted type-2 pins. Returns the table of 32 records.
    S_PinCurveRecord* PrepareCurveRecords() override;
    void SetFirmwarePWMTimer(const char* timer) override { m_timer = timer ? timer : ""; }
    const char* GetFirmwarePWMTimer() override { return m_timer.c_str(); }
    void SetFirmwarePWMFrequency(int32_t value) override { m_firmwareFrequency = value; }
    int32_t GetFirmwarePWMFrequency() override { return m_firmwareFrequency; }
    void SetUsedRAMSize(uint16_t value) override { m_usedRam = value; }
    uint16_t GetUsedRAMSize() override { return m_usedRam; }
    void SetUsedStackSize(uint16_t value) override { m_usedStack = value; }
    uint16_t GetUsedStackSize() override { return m_usedStack; }
    void SetSampleAlign(int32_t value) override { m_sampleAlign = value; }
    int32_t GetSampleAlign() override { return m_sampleAlign; }
    void SetAppendVXLEndEvent(int32_t value) override { m_appendEndEvent = value; }
    int32_t GetAppendVXLEndEvent() override { return m_appendEndEvent; }
    void SetWizardOption1(int32_t value) override { m_wizard[0] = value; }
    int32_t GetWizardOption1() override { return m_wizard[0]; }
    void SetWizardOption2(int32_t value) override { m_wizard[1] = value; }
    int32_t GetWizardOption2() override { return m_wizard[1]; }
    void SetWizardOption3(int32_t value) override { m_wizard[2] = value; }
    int32_t GetWizardOption3() override { return m_wizard[2]; }
    void SetWizardOption4(int32_t value) override { m_wizard[3] = value; }
    int32_t GetWizardOption4() override { return m_wizard[3]; }
    void SetPinWizardOption(uint32_t index, int32_t value) override;
    int32_t GetPinWizardOption(uint32_t index) override;
    void SetWizardOption5(int32_t value) override { m_wizard[4] = value; }
    int32_t GetWizardOption5() override { return m_wizard[4]; }
    void SetWizardOption6(int32_t value) override { m_wizard[5] = value; }
    int32_t GetWizardOption6() override { return m_wizard[5]; }
    void SetWizardOption7(int32_t value) override { m_wizard[6] = value; }
    int32_t GetWizardOption7() override { return m_wizard[6]; }
    void SetWizardOption8(int32_t value) override { m_wizard[7] = value; }
    int32_t GetWizardOption8() override { return m_wizard[7]; }
    int32_t GetVXLConvertMethod() override { return m_convertMethod; }
    void SetVXLConvertMethod(int32_t value) override { m_convertMethod = value; }
    void SetHwPwmSourceClk(int index, int32_t value) override;
    // An empty clock list first becomes one entry long.
    void SetFirstHwPwmSourceClk(int32_t value) override;
    int32_t GetHwPwmSourceClk(int index) override;
    int32_t GetFirstHwPwmSourceClk() override { return m_hwClocks.empty() ? 0 : m_hwClocks[0]; }
    void SetEnableColorEvent(int32_t value) override { m_enableColorEvent = value; }
    int32_t GetEnableColorEvent() override { return m_enableColorEvent; }
    void SetEventColorCount(int count) override;
    int32_t GetEventColorCount() override { return static_cast<int32_t>(m_eventColors.size()); }
    void SetEventColorType(int n, int32_t type) override;
    int32_t GetEventColorType(int n) override;
    int32_t GetEventColor(int n) override;
    void SetEventColor(int n, int32_t color) override;
    int32_t GetEventColorCurveMap(int n) override;
    void SetEventColorCurveMap(int n, int32_t value) override;
    const int32_t* GetEventColorCurveSet(int n, int* count) override;
    void SetEventColorCurveSet(int n, const int32_t* values, int count) override;
    float GetEventColorSpeed(int n) override;
    void SetEventColorSpeed(int n, float speed) override;
    void SetIOExpanderNum(int count) override;
    int32_t GetIOExpanderNum() override { return static_cast<int32_t>(m_expanders.size()); }
    void SetIOExpanderName(int n, const char* name) override;
    const char* GetIOExpanderName(int n) override;
    void SetIOExpanderClkSource(int n, int group, int index, int32_t value) override;
    int32_t GetIOExpanderClkSource(int n, int group, int index) override;
    void SetIOExpanderCurrentType(int n, int group, int index, int32_t value) override;
    int32_t GetIOExpanderCurrentType(int n, int group, int index) override;
    void SetHwPwmSourceClkCount(int count) override;
    int32_t GetHwPwmSourceClkCount() override { return static_cast<int32_t>(m_hwClocks.size()); }
    void CopyFrom(int unused, const I_VexilonPinMapInfoMgr* source, int withEventColors) override;
    int IsEqual(int unused, const I_VexilonPinMapInfoMgr* other, int withEventColors) override;
    int32_t GetEventColorLevel(int n) override;
    void SetEventColorLevel(int n, int32_t level) override;
    const int32_t* GetEventColorBindedPins(int n, int* count) override;
    void SetEventColorBindedPins(int n, const int32_t* pins, int count) override;
    void SetDynamicCurveEnable(int32_t value) override { m_dynamicEnable = value; }
    int32_t GetDynamicCurveEnable() override { return m_dynamicEnable; }
    int32_t GetDynamicCurveNumber() override { return static_cast<int32_t>(m_dynamicColors.size()); }
    int SetDynamicCurveNumber(int count) override;
    void SetDynamicCurveColor(int i, int32_t color) override;
    int32_t GetDynamicCurveColor(int i) override;
    int SetDynamicCurveTable(const S_CurvePoint* points, int count) override;
    const S_CurvePoint* GetDynamicCurveTable(int* count) override;
    void SetDynamicCurveActiveHigh(int32_t value) override { m_dynamicActiveHigh = value; }
    int32_t GetDynamicCurveActiveHigh() override { return m_dynamicActiveHigh; }
    void SetDynamicCurveGroupNum(int32_t value) override { m_dynamicGroupNum = value; }
    int32_t GetDynamicCurveGroupNum() override { return m_dynamicGroupNum; }
    void SetWavLenColorLEDMixEn(int32_t value) override { m_mixEnable = value; }
    int32_t GetWavLenColorLEDMixEn() override { return m_mixEnable; }
    void SetLEDWaveLength(int r, int g, int b) override { m_waveLength = {r, g, b}; }
    int GetLEDWaveLength(int* r, int* g, int* b) override;
    void SetLEDMaxLumen(int r, int g, int b) override { m_maxLumen = {r, g, b}; }
    int GetLEDMaxLumen(int* r, int* g, int* b) override;
    void SetLEDMixingScale(double scale) override { m_mixingScale = scale; }
    double GetLEDMixingScale() override { return m_mixingScale; }
    void SetColorLEDParamSource(int32_t value) override { m_paramSource = value; }
    int32_t GetColorLEDParamSource() override { return m_paramSource; }
    void SetColorLEDx(double r, double g, double b) override { m_x = {r, g, b}; }
    int GetColorLEDx(double* rgb) override { return GetTriple(m_x, rgb); }
    void SetColorLEDy(double r, double g, double b) override { m_y = {r, g, b}; }
    int GetColorLEDy(double* rgb) override { return GetTriple(m_y, rgb); }
    void SetColorLEDBigY(double r, double g, double b) override { m_bigY = {r, g, b}; }
    int GetColorLEDBigY(double* rgb) override { return GetTriple(m_bigY, rgb); }
    void SetColorLEDComp(double r, double g, double b) override { m_comp = {r, g, b}; }
    int GetColorLEDComp(double* rgb) override { return GetTriple(m_comp, rgb); }
    I_VexilonSerialLEDMgr* GetSerialLEDMgr() override { return &m_serialLed; }
    int SetUserCtrlIOExpEnable(int32_t value) override;
    int32_t GetUserCtrlIOExpEnable() override { return m_userCtrlIOExp; }
    int SetRuntimeEnvelopEnabled(int32_t value) override;
    int32_t GetRuntimeEnvelopEnabled() override { return m_envelopeEnabled; }
    int SetRuntimeEnvelopSamplePerGroup(int32_t value) override;
    int32_t GetRuntimeEnvelopSamplePerGroup() override { return m_envelopeSamplesPerGroup; }
    int SetRuntimeEnvelopGammaTable(const S_CurvePoint* points, int count) override;
    const S_CurvePoint* GetRuntimeEnvelopGammaTable(int* count) override;
    int SetRuntimeEnvelopActiveHigh(int32_t value) override;
    int32_t GetRuntimeEnvelopActiveHigh() override { return m_envelopeActiveHigh; }

private:
    struct S_Pin {
        uint16_t port = 0xFFFF;
        uint8_t portPin = 255;
        uint8_t pwmType = 0;
        uint8_t stopValue = 0;
        uint8_t keepLevel = 0;
        int64_t multipin = 0;
        int32_t wizardOption = 0;
        std::vector<S_CurvePoint> points;  // the record's points; the record points into it
    };

    using Triple = std::array<double, 3>;
    using Channels = std::array<int, 3>;
    // Defaults of the colour-LED settings (the maximum lumen loads as 255 when its key is missing).
    static constexpr Triple kDefaultX{0.662528233225, 0.222336598546, 0.126662160307};
    static constexpr Triple kDefaultY{0.33722098144, 0.760020004636, 0.053425919494};
    static constexpr Triple kDefaultBigY{128.0, 128.0, 128.0};
    static constexpr Triple kDefaultComp{0.0, 0.0, 0.0};
    static constexpr Channels kDefaultWaveLength{610, 540, 470};
    static constexpr Channels kDefaultMaxLumen{700, 700, 700};
    static constexpr Channels kLoadMaxLumen{255, 255, 255};

    // A pin's stored fields as the pin rows read and write them.
    struct S_PinFields {
        S_Pin& pin;
        S_PinCurveRecord& record;
    };
    // One key of a pin, "Pin%d_...".
    struct S_PinKey {
        const char* pattern;
        int64_t (*get)(const S_PinFields&);
        void (*set)(S_PinFields&, int64_t);
        // The values the key takes; a value outside is refused, never cut to the field.
        S_PinSettingRange range;
        // A pin that does not convert may also hold 0 (it is not converted with it); a converting
        // pin must have the key.
        bool zeroWhenIdle = false;
    };
    static const S_PinKey kPinKeys[];
    // A colour key read as a decimal or a 0x hexadecimal number; a missing key gives def, a text
    // that is neither is refused by the reader (and gives def). An RGB colour takes 0 to
    // 0xFFFFFF only; any other takes the 32 bits a save writes.
    static int32_t LoadColour(section::C_SectionReader& r, const std::string& key, int32_t def, bool rgb = false);
    // One row per setting or family of keys, walked by load, save, copy and compare.
    static const Row kRows[];
    static bool SavePins(C_VexilonPinMapInfoMgr& self, section::C_SectionWriter& w, const Row& row);
    static void LoadPins(C_VexilonPinMapInfoMgr& self, section::C_SectionReader& r, const Row& row);
    static bool SaveEventColours(C_VexilonPinMapInfoMgr& self, section::C_SectionWriter& w, const Row& row);
    static void LoadEventColours(C_VexilonPinMapInfoMgr& self, section::C_SectionReader& r, const Row& row);
    // The three channel keys of a colour-LED setting ("%s" in the row's key: R, G, B).
    template <auto Member>
    static bool SaveChannels(C_VexilonPinMapInfoMgr& self, section::C_SectionWriter& w, const Row& row);
    // What the load of a channel key takes: any value of its type, a number from -1 to 1 (a
    // compensation, which moves a wavelength at most to an end of the chip's range), or a finite
    // number that is not negative (the colour mixer's lumens and luminances).
    enum class E_ChannelCheck { kAsType, kUnit, kNotNegative };
    template <auto Member, const auto& Defaults, E_ChannelCheck Check = E_ChannelCheck::kAsType>
    static void LoadChannels(C_VexilonPinMapInfoMgr& self, section::C_SectionReader& r, const Row& row);
    template <auto Member, const auto& Defaults, auto Get, auto Set, E_ChannelCheck Check = E_ChannelCheck::kAsType>
    static constexpr Row ChannelRow(const char* pattern);

    static int GetTriple(const Triple& t, double* rgb);
    S_EventColor* EventColor(int n);
    S_IOExpander* Expander(int n);
    // Replaces a pin's points and keeps its record's count and pointer in step.
    void SetPoints(int pin, std::vector<S_CurvePoint> points);

    std::array<S_Pin, kVexilonPinCount> m_pins;
    std::array<S_PinCurveRecord, kVexilonPinCount> m_records{};
    std::string m_timer;
    std::string m_loadRefusal;
    int32_t m_firmwareFrequency = 0;
    uint16_t m_usedRam = 0;
    uint16_t m_usedStack = 0;
    int32_t m_convertMethod = 1;
    int32_t m_sampleAlign = 0;
    int32_t m_appendEndEvent = 0;
    int32_t m_enableColorEvent = 0;
    std::vector<S_EventColor> m_eventColors;
    int32_t m_dynamicEnable = 0;
    std::vector<int32_t> m_dynamicColors;
    std::vector<S_CurvePoint> m_dynamicTable;
    int32_t m_dynamicActiveHigh = 0;
    int32_t m_dynamicGroupNum = 0;
    std::vector<S_IOExpander> m_expanders;
    int32_t m_userCtrlIOExp = 0;
    std::vector<int32_t> m_hwClocks;
    int32_t m_mixEnable = 0;
    Channels m_waveLength{kDefaultWaveLength};
    Channels m_maxLumen{kDefaultMaxLumen};
    double m_mixingScale = 1.0;
    int32_t m_paramSource = 0;
    Triple m_x{kDefaultX};
    Triple m_y{kDefaultY};
    Triple m_bigY{kDefaultBigY};
    Triple m_comp{kDefaultComp};
    std::vector<S_CurvePoint> m_gammaTable;
    int32_t m_envelopeSamplesPerGroup = 256;
    int32_t m_envelopeEnabled = 0;
    int32_t m_envelopeActiveHigh = 1;
    std::array<int32_t, 8> m_wizard{0, 0, 0, 0, 1, 0, 1, 2};
    C_VexilonSerialLEDMgr m_serialLed;
};

// Copies the IO expanders (count, names, clock sources, current types) and the user-controlled
// expander enable. 0 when either manager is null, else 1.
int CopyIOExpanders(I_VexilonPinMapInfoMgr* source, I_VexilonPinMapInfoMgr* target);
// Copies the HW PWM source clocks. 0 when either manager is null, else 1.
int CopyHwPwmSourceClocks(I_VexilonPinMapInfoMgr* source, I_VexilonPinMapInfoMgr* target);

// One pin's settings as GetPinInfo answers them, for read-modify-write passes over a pin map.
struct S_PinSettings {
    uint16_t port = 0;
    uint8_t portPin = 0;
    uint8_t pwmType = 0;
    uint8_t stopValue = 0;
    uint8_t keepLevel = 0;
    int64_t multipin = 0;
};
// Walks pins 0-31 that have a record: `edit` may change the settings and answers the record to
// write back with them, or null to leave the pin as it is.
using PinEdit =
    std::function<const S_PinCurveRecord*(uint16_t pin, S_PinSettings& settings, const S_PinCurveRecord* record)>;
void RewritePins(I_VexilonPinMapInfoMgr* pinMap, const PinEdit& edit);
