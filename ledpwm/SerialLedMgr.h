// C_VexilonSerialLEDMgr (serial-LED settings).
//
// Serial-LED settings: the frame rate, colour and scan type, chain length, wire mode and the bit
// timing of an addressable LED chain driven by the chip. The pin map embeds one manager and keeps
// its keys in its own INI section "VexilonPinMapInfo".
//
//   C_VexilonSerialLEDMgr led;
//   led.LoadFromIni(&ini);            // missing keys take their defaults
//   uint8_t bytesPerLed = led.GetColorByteCount();
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/ModuleStatInfo.h"
#include "common/SectionRows.h"

class C_VexilonSerialLEDMgr : public I_VexilonSerialLEDMgr {
public:
    C_VexilonSerialLEDMgr() = default;

    int CopySettings(I_VexilonSerialLEDMgr* source, I_VexilonSerialLEDMgr* target) override;
    int IsEqual(I_VexilonSerialLEDMgr* a, I_VexilonSerialLEDMgr* b) override;
    // Writes the keys into the section (created when missing); write results are not examined. 1.
    int SaveToIni(I_CUIniFile* ini) override;
    // Reads the keys with their load defaults, storing the values without the setters' limits.
    // Integers are read as written (section::C_SectionReader): 1, or 0 when a value was refused.
    int LoadFromIni(I_CUIniFile* ini) override;
    // Reads the keys through a reader of the pin-map section, which keeps what it refused.
    void Load(section::C_SectionReader& r);

    void SetSampleFreq(uint8_t value) override;
    uint8_t GetSampleFreq() override { return m_sampleFreq; }
    void SetColorType(uint8_t value) override { m_colorType = value; }
    uint8_t GetColorType() override { return m_colorType; }
    void SetScanType(uint8_t value) override { m_scanType = value; }
    uint8_t GetScanType() override { return m_scanType; }
    void SetEnable(int32_t value) override { m_enable = value; }
    int32_t GetEnable() override { return m_enable; }
    void SetCount(int32_t value) override;
    int32_t GetCount() override { return m_count; }
    void SetWireMode(int32_t value) override { m_wireMode = value; }
    int32_t GetWireMode() override { return m_wireMode; }
    void SetPinUseMode(uint8_t value, int index) override;
    uint8_t GetPinUseMode(int index) override;
    void SetHighLevel0Time(double value) override { m_highLevel0Time = value; }
    double GetHighLevel0Time() override { return m_highLevel0Time; }
    void SetHighLevel1Time(double value) override { m_highLevel1Time = value; }
    double GetHighLevel1Time() override { return m_highLevel1Time; }
    void SetLowLevel0Time(double value) override { m_lowLevel0Time = value; }
    double GetLowLevel0Time() override { return m_lowLevel0Time; }
    void SetLowLevel1Time(double value) override { m_lowLevel1Time = value; }
    double GetLowLevel1Time() override { return m_lowLevel1Time; }
    void SetHighLevel0Tick(uint8_t value) override { m_highLevel0Tick = value; }
    uint8_t GetHighLevel0Tick() override { return m_highLevel0Tick; }
    void SetHighLevel1Tick(uint8_t value) override { m_highLevel1Tick = value; }
    uint8_t GetHighLevel1Tick() override { return m_highLevel1Tick; }
    void SetLowLevel0Tick(uint8_t value) override { m_lowLevel0Tick = value; }
    uint8_t GetLowLevel0Tick() override { return m_lowLevel0Tick; }
    void SetLevel1Tick(uint8_t value) override { m_level1Tick = value; }
    uint8_t GetLevel1Tick() override { return m_level1Tick; }
    void SetBrightnessLevel(uint8_t value) override;
    uint8_t GetBrightnessLevel() override { return m_brightness; }
    void SetClockRateMode(uint8_t value) override;
    uint8_t GetClockRateMode() override { return m_clockRateMode; }
    void SetOrderBit(uint8_t value) override { m_orderBit = value; }
    uint8_t GetOrderBit() override { return m_orderBit; }
    void SetIsSupportConvertVXL(int32_t value) override { m_supportsConversion = value; }
    int32_t GetIsSupportConvertVXL() override { return m_supportsConversion; }
    uint8_t GetColorByteCount() override;
    void SetSWALEDSPIClock(int32_t value) override { m_spiClock = value; }
    int32_t GetSWALEDSPIClock() override { return m_spiClock; }
    void SetOneWireModeDeviceName(const char* name) override { m_oneWireName = name ? name : ""; }
    const char* GetOneWireModeDeviceName() override { return m_oneWireName.c_str(); }
    void SetTwoWireModeDeviceName(const char* name) override { m_twoWireName = name ? name : ""; }
    const char* GetTwoWireModeDeviceName() override { return m_twoWireName.c_str(); }

private:
    // One row per setting, walked by load, save, copy and compare.
    static const section::S_SectionRow<C_VexilonSerialLEDMgr, I_VexilonSerialLEDMgr> kRows[];

    double m_highLevel0Time = 0.3;
    double m_highLevel1Time = 0.6;
    double m_lowLevel0Time = 0.9;
    double m_lowLevel1Time = 0.6;
    uint8_t m_sampleFreq = 30;
    uint8_t m_colorType = 0;
    uint8_t m_scanType = 0;
    int32_t m_enable = 0;
    int32_t m_count = 64;
    int32_t m_wireMode = 0;
    uint8_t m_pinUse[4] = {0, 0, 0, 0};
    uint8_t m_orderBit = 1;
    uint8_t m_highLevel0Tick = 6;
    uint8_t m_highLevel1Tick = 12;
    uint8_t m_lowLevel0Tick = 18;
    uint8_t m_level1Tick = 12;
    uint8_t m_brightness = 31;
    uint8_t m_clockRateMode = 0;
    int32_t m_supportsConversion = 1;
    int32_t m_spiClock = 0;
    std::string m_oneWireName;
    std::string m_twoWireName;
};
