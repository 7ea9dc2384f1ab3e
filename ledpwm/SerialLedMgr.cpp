/*
 * Holds the serial-LED settings, range-checks them in the setters, and drives saving, loading,
 * copying and comparing through the kRows table. Each row carries a key, defaults, a writer, a
 * reader, a copier and a comparer, and every operation walks the rows in table order. Saving and
 * loading use the pin-map section of the INI file.
 */
#include "SerialLedMgr.h"

#include <cstring>
#include <string>

#include "common/CUIniFile.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"

namespace {

constexpr int kPinUseModes = 4;

}  // namespace

void C_VexilonSerialLEDMgr::SetSampleFreq(uint8_t value) {
    // Out-of-range values are ignored, and the previous value stays.
    if (value >= 1 && value <= 100) m_sampleFreq = value;
}

void C_VexilonSerialLEDMgr::SetCount(int32_t value) {
    if (value >= 1 && value <= 500) m_count = value;
}

void C_VexilonSerialLEDMgr::SetPinUseMode(uint8_t value, int index) {
    if (index >= 0 && index < kPinUseModes) m_pinUse[index] = value;
}

uint8_t C_VexilonSerialLEDMgr::GetPinUseMode(int index) {
    return (index >= 0 && index < kPinUseModes) ? m_pinUse[index] : 0;
}

void C_VexilonSerialLEDMgr::SetBrightnessLevel(uint8_t value) {
    // Unlike the other setters, an out-of-range brightness is replaced by 31 rather than ignored.
    m_brightness = (value >= 1 && value <= 31) ? value : 31;
}

// Example: mode 5 becomes 0, while 3 is kept.
void C_VexilonSerialLEDMgr::SetClockRateMode(uint8_t value) { m_clockRateMode = value >= 4 ? 0 : value; }

// A wire mode outside 0..3 gives 0 bytes. Otherwise colour types up to 2 give 3 bytes, 3 and 4
// give 2 bytes, and higher types give 0.
uint8_t C_VexilonSerialLEDMgr::GetColorByteCount() {
    if (m_wireMode < 0 || m_wireMode > 3) return 0;
    if (m_colorType <= 2) return 3;
    if (m_colorType <= 4) return 2;
    return 0;
}

using section::kRowKeepOnLoad;
using section::ValueRow;
using C_Led = C_VexilonSerialLEDMgr;
using I_Led = I_VexilonSerialLEDMgr;
using LedRow = section::S_SectionRow<C_Led, I_Led>;

namespace {

// The pin-use mode of one index as a row family member.
template <int Index>
constexpr LedRow PinUseRow() {
    return {"SerialLEDPinUse_Mode%d",
            0,
            0,
            [](C_Led& self, section::C_SectionWriter& w, const LedRow& row) {
                // The row's key pattern is completed with the index, so the four rows save under
                // four separate keys.
                return w.Int(section::Key(row.key, Index), self.GetPinUseMode(Index));
            },
            [](C_Led& self, section::C_SectionReader& r, const LedRow& row) {
                // Unlike the value rows, the pin-use rows store through the setter on load, which
                // keeps only indices 0..3.
                self.SetPinUseMode(static_cast<uint8_t>(r.Integer(section::Key(row.key, Index), 0, 0, UINT8_MAX)),
                                   Index);
            },
            [](I_Led& from, I_Led& to) { to.SetPinUseMode(from.GetPinUseMode(Index), Index); },
            [](I_Led& a, I_Led& b, const LedRow&) { return a.GetPinUseMode(Index) == b.GetPinUseMode(Index); }};
}

}  // namespace

// Every setting in the order the save writes its key; loads store without the setters' limits,
// copies go through the setters.
const LedRow C_VexilonSerialLEDMgr::kRows[] = {
    ValueRow<C_Led, I_Led, &C_Led::m_sampleFreq, &I_Led::GetSampleFreq, &I_Led::SetSampleFreq>("SerialLEDSampleFreq",
                                                                                               30),
    ValueRow<C_Led, I_Led, &C_Led::m_colorType, &I_Led::GetColorType, &I_Led::SetColorType>("SerialLEDColorType", 0),
    ValueRow<C_Led, I_Led, &C_Led::m_scanType, &I_Led::GetScanType, &I_Led::SetScanType>("SerialLEDScanType", 0),
    // A flag: the event count counts the LEDs only for 1.
    ValueRow<C_Led, I_Led, &C_Led::m_enable, &I_Led::GetEnable, &I_Led::SetEnable>("SerialLEDEnable", 0, 0, 0, 1),
    ValueRow<C_Led, I_Led, &C_Led::m_count, &I_Led::GetCount, &I_Led::SetCount>("SerialLEDCount", 64),
    ValueRow<C_Led, I_Led, &C_Led::m_wireMode, &I_Led::GetWireMode, &I_Led::SetWireMode>("SerialLEDWireMode", 0),
    ValueRow<C_Led, I_Led, &C_Led::m_highLevel0Time, &I_Led::GetHighLevel0Time, &I_Led::SetHighLevel0Time>(
        "SerialLEDHighLevel0Time", 0.3),
    ValueRow<C_Led, I_Led, &C_Led::m_highLevel1Time, &I_Led::GetHighLevel1Time, &I_Led::SetHighLevel1Time>(
        "SerialLEDHighLevel1Time", 0.6),
    ValueRow<C_Led, I_Led, &C_Led::m_lowLevel0Time, &I_Led::GetLowLevel0Time, &I_Led::SetLowLevel0Time>(
        "SerialLEDLowLevel0Time", 0.9),
    ValueRow<C_Led, I_Led, &C_Led::m_lowLevel1Time, &I_Led::GetLowLevel1Time, &I_Led::SetLowLevel1Time>(
        "SerialLEDLowLevel1Time", 0.6),
    ValueRow<C_Led, I_Led, &C_Led::m_highLevel0Tick, &I_Led::GetHighLevel0Tick, &I_Led::SetHighLevel0Tick>(
        "SerialLEDHighLevel0Tick", 6),
    ValueRow<C_Led, I_Led, &C_Led::m_highLevel1Tick, &I_Led::GetHighLevel1Tick, &I_Led::SetHighLevel1Tick>(
        "SerialLEDHighLevel1Tick", 12),
    ValueRow<C_Led, I_Led, &C_Led::m_lowLevel0Tick, &I_Led::GetLowLevel0Tick, &I_Led::SetLowLevel0Tick>(
        "SerialLEDLowLevel0Tick", 18),
    ValueRow<C_Led, I_Led, &C_Led::m_level1Tick, &I_Led::GetLevel1Tick, &I_Led::SetLevel1Tick>("SerialLEDLevel1Tick",
                                                                                               12),
    ValueRow<C_Led, I_Led, &C_Led::m_brightness, &I_Led::GetBrightnessLevel, &I_Led::SetBrightnessLevel>(
        "BrightnessLevel", 31),
    ValueRow<C_Led, I_Led, &C_Led::m_clockRateMode, &I_Led::GetClockRateMode, &I_Led::SetClockRateMode>("ClockRateMode",
                                                                                                        0),
    ValueRow<C_Led, I_Led, &C_Led::m_orderBit, &I_Led::GetOrderBit, &I_Led::SetOrderBit>("OrderBit", 1),
    // Without its key a section supports conversion when serial LEDs are enabled.
    {"IsSupportConvertVXL", 0, 0,
     [](C_Led& self, section::C_SectionWriter& w, const LedRow& row) {
         return w.Int(row.key, self.m_supportsConversion);
     },
     [](C_Led& self, section::C_SectionReader& r, const LedRow& row) {
         // Without the key, the default is the enable flag already loaded. This relies on the
         // SerialLEDEnable row coming earlier in the table.
         self.m_supportsConversion = r.Int(row.key, self.m_enable);
     },
     [](I_Led& from, I_Led& to) { to.SetIsSupportConvertVXL(from.GetIsSupportConvertVXL()); },
     [](I_Led& a, I_Led& b, const LedRow&) { return a.GetIsSupportConvertVXL() == b.GetIsSupportConvertVXL(); }},
    ValueRow<C_Led, I_Led, &C_Led::m_spiClock, &I_Led::GetSWALEDSPIClock, &I_Led::SetSWALEDSPIClock>("SWALEDSPIClock",
                                                                                                     0, kRowKeepOnLoad),
    ValueRow<C_Led, I_Led, &C_Led::m_oneWireName, &I_Led::GetOneWireModeDeviceName, &I_Led::SetOneWireModeDeviceName>(
        "SLEDOneWireModeDeviceName", 0),
    ValueRow<C_Led, I_Led, &C_Led::m_twoWireName, &I_Led::GetTwoWireModeDeviceName, &I_Led::SetTwoWireModeDeviceName>(
        "SLEDTwoWireModeDeviceName", 0),
    PinUseRow<0>(),
    PinUseRow<1>(),
    PinUseRow<2>(),
    PinUseRow<3>(),
};

int C_VexilonSerialLEDMgr::CopySettings(I_VexilonSerialLEDMgr* source, I_VexilonSerialLEDMgr* target) {
    // The answer is 1 in every case, including null pointers and a source that is its own target,
    // which copies nothing.
    if (!source || !target || source == target) return 1;
    section::CopyRows(kRows, *source, *target, true);
    return 1;
}

int C_VexilonSerialLEDMgr::IsEqual(I_VexilonSerialLEDMgr* a, I_VexilonSerialLEDMgr* b) {
    // A null pointer on either side counts as equal.
    if (!a || !b) return 1;
    return section::SameRows(kRows, *a, *b, true) ? 1 : 0;
}

int C_VexilonSerialLEDMgr::SaveToIni(I_CUIniFile* ini) {
    if (!ini) return 0;
    section::C_SectionWriter w(ini, kVexilonPinMapSection);
    section::SaveRows(kRows, *this, w);  // write results are not examined
    return 1;
}

int C_VexilonSerialLEDMgr::LoadFromIni(I_CUIniFile* ini) {
    if (!ini) return 0;
    // Load reads every row first; the answer is 0 when the reader reports any refused key.
    section::C_SectionReader r(ini, kVexilonPinMapSection, true);
    Load(r);
    return r.Refused().empty() ? 1 : 0;
}

void C_VexilonSerialLEDMgr::Load(section::C_SectionReader& r) { section::LoadRows(kRows, *this, r); }
