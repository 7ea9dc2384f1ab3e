#include "SerialLedMgr.h"

#include <cstring>
#include <string>

#include "common/CUIniFile.h"

namespace {

constexpr int kPinUseModes = 4;

std::string PinUseKey(int mode) { return "SerialLEDPinUse_Mode" + std::to_string(mode); }

}  // namespace

void C_VexilonSerialLEDMgr::SetSampleFreq(uint8_t value) {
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
    m_brightness = (value >= 1 && value <= 31) ? value : 31;
}

void C_VexilonSerialLEDMgr::SetClockRateMode(uint8_t value) { m_clockRateMode = value >= 4 ? 0 : value; }

uint8_t C_VexilonSerialLEDMgr::GetColorByteCount() {
    if (m_wireMode < 0 || m_wireMode > 3) return 0;
    if (m_colorType <= 2) return 3;
    if (m_colorType <= 4) return 2;
    return 0;
}

int C_VexilonSerialLEDMgr::CopySettings(I_VexilonSerialLEDMgr* source, I_VexilonSerialLEDMgr* target) {
    if (!source || !target || source == target) return 1;
    target->SetSampleFreq(source->GetSampleFreq());
    target->SetColorType(source->GetColorType());
    target->SetScanType(source->GetScanType());
    target->SetEnable(source->GetEnable());
    target->SetCount(source->GetCount());
    target->SetWireMode(source->GetWireMode());
    for (int i = 0; i < kPinUseModes; ++i) target->SetPinUseMode(source->GetPinUseMode(i), i);
    target->SetHighLevel0Time(source->GetHighLevel0Time());
    target->SetHighLevel1Time(source->GetHighLevel1Time());
    target->SetLowLevel0Time(source->GetLowLevel0Time());
    target->SetLowLevel1Time(source->GetLowLevel1Time());
    target->SetHighLevel0Tick(source->GetHighLevel0Tick());
    target->SetHighLevel1Tick(source->GetHighLevel1Tick());
    target->SetLowLevel0Tick(source->GetLowLevel0Tick());
    target->SetLevel1Tick(source->GetLevel1Tick());
    target->SetBrightnessLevel(source->GetBrightnessLevel());
    target->SetClockRateMode(source->GetClockRateMode());
    target->SetOrderBit(source->GetOrderBit());
    target->SetIsSupportConvertVXL(source->GetIsSupportConvertVXL());
    target->SetSWALEDSPIClock(source->GetSWALEDSPIClock());
    target->SetOneWireModeDeviceName(source->GetOneWireModeDeviceName());
    target->SetTwoWireModeDeviceName(source->GetTwoWireModeDeviceName());
    return 1;
}

int C_VexilonSerialLEDMgr::IsEqual(I_VexilonSerialLEDMgr* a, I_VexilonSerialLEDMgr* b) {
    if (!a || !b) return 1;
    bool same = a->GetSampleFreq() == b->GetSampleFreq() && a->GetColorType() == b->GetColorType() &&
                a->GetScanType() == b->GetScanType() && a->GetEnable() == b->GetEnable() &&
                a->GetCount() == b->GetCount() && a->GetWireMode() == b->GetWireMode() &&
                a->GetHighLevel0Time() == b->GetHighLevel0Time() && a->GetHighLevel1Time() == b->GetHighLevel1Time() &&
                a->GetLowLevel0Time() == b->GetLowLevel0Time() && a->GetLowLevel1Time() == b->GetLowLevel1Time() &&
                a->GetHighLevel0Tick() == b->GetHighLevel0Tick() && a->GetHighLevel1Tick() == b->GetHighLevel1Tick() &&
                a->GetLowLevel0Tick() == b->GetLowLevel0Tick() && a->GetLevel1Tick() == b->GetLevel1Tick() &&
                a->GetBrightnessLevel() == b->GetBrightnessLevel() && a->GetClockRateMode() == b->GetClockRateMode() &&
                a->GetOrderBit() == b->GetOrderBit() && a->GetIsSupportConvertVXL() == b->GetIsSupportConvertVXL() &&
                a->GetSWALEDSPIClock() == b->GetSWALEDSPIClock() &&
                std::strcmp(a->GetOneWireModeDeviceName(), b->GetOneWireModeDeviceName()) == 0 &&
                std::strcmp(a->GetTwoWireModeDeviceName(), b->GetTwoWireModeDeviceName()) == 0;
    for (int i = 0; same && i < kPinUseModes; ++i) same = a->GetPinUseMode(i) == b->GetPinUseMode(i);
    return same ? 1 : 0;
}

int C_VexilonSerialLEDMgr::SaveToIni(I_CUIniFile* ini) {
    if (!ini) return 0;
    const char* s = kVexilonPinMapSection;
    ini->SetInt(s, "SerialLEDSampleFreq", m_sampleFreq, 1);
    ini->SetInt(s, "SerialLEDColorType", m_colorType, 1);
    ini->SetInt(s, "SerialLEDScanType", m_scanType, 1);
    ini->SetInt(s, "SerialLEDEnable", m_enable, 1);
    ini->SetInt(s, "SerialLEDCount", m_count, 1);
    ini->SetInt(s, "SerialLEDWireMode", m_wireMode, 1);
    ini->SetDouble(s, "SerialLEDHighLevel0Time", m_highLevel0Time, 1);
    ini->SetDouble(s, "SerialLEDHighLevel1Time", m_highLevel1Time, 1);
    ini->SetDouble(s, "SerialLEDLowLevel0Time", m_lowLevel0Time, 1);
    ini->SetDouble(s, "SerialLEDLowLevel1Time", m_lowLevel1Time, 1);
    ini->SetInt(s, "SerialLEDHighLevel0Tick", m_highLevel0Tick, 1);
    ini->SetInt(s, "SerialLEDHighLevel1Tick", m_highLevel1Tick, 1);
    ini->SetInt(s, "SerialLEDLowLevel0Tick", m_lowLevel0Tick, 1);
    ini->SetInt(s, "SerialLEDLevel1Tick", m_level1Tick, 1);
    ini->SetInt(s, "BrightnessLevel", m_brightness, 1);
    ini->SetInt(s, "ClockRateMode", m_clockRateMode, 1);
    ini->SetInt(s, "OrderBit", m_orderBit, 1);
    ini->SetInt(s, "IsSupportConvertVXL", m_supportsConversion, 1);
    ini->SetInt(s, "SWALEDSPIClock", m_spiClock, 1);
    ini->SetString(s, "SLEDOneWireModeDeviceName", m_oneWireName.c_str(), 1, 0, 0);
    ini->SetString(s, "SLEDTwoWireModeDeviceName", m_twoWireName.c_str(), 1, 0, 0);
    for (int i = 0; i < kPinUseModes; ++i) ini->SetInt(s, PinUseKey(i).c_str(), m_pinUse[i], 1);
    return 1;
}

int C_VexilonSerialLEDMgr::LoadFromIni(I_CUIniFile* ini) {
    if (!ini) return 0;
    const char* s = kVexilonPinMapSection;
    auto u8 = [&](const char* key, int def) { return static_cast<uint8_t>(ini->GetInt(s, key, def)); };
    auto text = [&](const char* key) {
        const char* value = ini->GetString(s, key, 0, 0);
        return std::string(value ? value : "");
    };
    m_sampleFreq = u8("SerialLEDSampleFreq", 30);
    m_colorType = u8("SerialLEDColorType", 0);
    m_scanType = u8("SerialLEDScanType", 0);
    m_enable = ini->GetInt(s, "SerialLEDEnable", 0);
    m_count = ini->GetInt(s, "SerialLEDCount", 64);
    m_wireMode = ini->GetInt(s, "SerialLEDWireMode", 0);
    m_highLevel0Time = ini->GetDouble(s, "SerialLEDHighLevel0Time", 0.3);
    m_highLevel1Time = ini->GetDouble(s, "SerialLEDHighLevel1Time", 0.6);
    m_lowLevel0Time = ini->GetDouble(s, "SerialLEDLowLevel0Time", 0.9);
    m_lowLevel1Time = ini->GetDouble(s, "SerialLEDLowLevel1Time", 0.6);
    m_highLevel0Tick = u8("SerialLEDHighLevel0Tick", 6);
    m_highLevel1Tick = u8("SerialLEDHighLevel1Tick", 12);
    m_lowLevel0Tick = u8("SerialLEDLowLevel0Tick", 18);
    m_level1Tick = u8("SerialLEDLevel1Tick", 12);
    m_brightness = u8("BrightnessLevel", 31);
    m_clockRateMode = u8("ClockRateMode", 0);
    m_orderBit = u8("OrderBit", 1);
    m_supportsConversion = ini->GetInt(s, "IsSupportConvertVXL", m_enable);
    m_spiClock = ini->GetInt(s, "SWALEDSPIClock", m_spiClock);
    m_oneWireName = text("SLEDOneWireModeDeviceName");
    m_twoWireName = text("SLEDTwoWireModeDeviceName");
    for (int i = 0; i < kPinUseModes; ++i) m_pinUse[i] = u8(PinUseKey(i).c_str(), 0);
    return 1;
}
