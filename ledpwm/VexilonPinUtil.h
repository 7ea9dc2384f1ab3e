// C_VexilonPinUtil, VexilonCurve (the job's pin settings).
//
// The job's LED/PWM pin settings as the job document and the project's [Json] Vexilon entry carry
// them: the object "VexilonWrapInfoMgr" with two PWM frequencies and up to 32 pin curves. Read it,
// write it, and move it into or out of a pin map (sub-interface 8 of a module-information model).
//
//   C_VexilonPinUtil pins;
//   pins.ReadJson(&job["Vexilon"]);
//   for (const std::string& name : pins.GetBadMembers()) ...   // members of the wrong type
//   pins.StoreToPinMap(&moduleInfo);
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/ModuleStatInfo.h"
#include "interfaces/VexilonServices.h"

// One output pin as exchanged in JSON.
class VexilonCurve {
public:
    virtual ~VexilonCurve() = default;
    virtual void SetEnable(int32_t value) { m_enable = value; }
    virtual int32_t GetEnable() const { return m_enable; }
    virtual void SetPortIdx(int32_t value) { m_portIdx = value; }
    virtual int32_t GetPortIdx() const { return m_portIdx; }
    virtual void SetPinIdx(int32_t value) { m_pinIdx = value; }
    virtual int32_t GetPinIdx() const { return m_pinIdx; }
    virtual void SetPWMType(int32_t value) { m_pwmType = value; }
    virtual int32_t GetPWMType() const { return m_pwmType; }
    virtual void SetLvlRes(int32_t value) { m_lvlRes = value; }
    virtual int32_t GetLvlRes() const { return m_lvlRes; }
    virtual void SetSmplFreq(int32_t value) { m_smplFreq = value; }
    virtual int32_t GetSmplFreq() const { return m_smplFreq; }
    virtual void SetOtpAlias(const char* alias) { m_otpAlias = alias ? alias : ""; }
    virtual const char* GetOtpAlias() const { return m_otpAlias.c_str(); }
    virtual void SetMultiPin(int64_t value) { m_multiPin = value; }
    virtual int64_t GetMultiPin() const { return m_multiPin; }
    virtual void SetKeepValue(uint8_t value) { m_keepValue = value; }
    virtual uint8_t GetKeepValue() const { return m_keepValue; }
    virtual void SetStopValue(uint8_t value) { m_stopValue = value; }
    virtual uint8_t GetStopValue() const { return m_stopValue; }
    // Stores n and resizes both point arrays to n (a negative n empties them).
    virtual void SetPointCount(int32_t n);
    virtual int32_t GetPointCount() const { return static_cast<int32_t>(m_samples.size()); }
    // Ignored for a negative index; grows both arrays to index + 1 when needed.
    virtual void SetPoint(int32_t index, int32_t sample, int32_t level);
    // 1 with the point, 0 when index is negative or beyond either array.
    virtual int GetPoint(int32_t index, int32_t* sample, int32_t* level) const;

private:
    int32_t m_enable = 0;
    int32_t m_portIdx = 0;
    int32_t m_pinIdx = 0;
    int32_t m_pwmType = 2;
    int32_t m_lvlRes = 63;
    int32_t m_smplFreq = 30;
    uint8_t m_stopValue = 0;
    uint8_t m_keepValue = 0;
    std::string m_otpAlias;
    int64_t m_multiPin = 0;
    int32_t m_pointCount = 0;
    std::vector<int32_t> m_samples;
    std::vector<int32_t> m_levels;
};

class C_VexilonPinUtil : public I_VexilonPinUtil {
public:
    C_VexilonPinUtil() = default;
    ~C_VexilonPinUtil() override = default;

    void SetFWPwmFrequency(int32_t value) override { m_fwFrequency = value; }
    int32_t GetFWPwmFrequency() const override { return m_fwFrequency; }
    void SetHWPwmFrequency(int32_t value) override { m_hwFrequency = value; }
    int32_t GetHWPwmFrequency() const override { return m_hwFrequency; }
    // The curve of output pin index (0 to 31); null outside that range.
    VexilonCurve* GetCurve(int index) override;
    // Reads v["VexilonWrapInfoMgr"]; missing members and members of the wrong type take their
    // defaults, and the latter are listed by GetBadMembers. 1.
    int ReadJson(Json::Value* v) override;
    const std::vector<std::string>& GetBadMembers() const override { return m_badMembers; }
    // A converting pin's settings outside what a project's pin map takes (the ranges beside the
    // pin map: PortIdx 0 to 65535; PinIdx 0 to 255; PWMType 0 to 2; LvlRes and SmplFreq 1 to 255,
    // and missing ones; StopValue, KeepValue and a point's CtpLev 0 to 255; CtpSmp 0 and more), or
    // not integers, each with its path and JSON text.
    const std::vector<std::string>& GetRefusedSettings() const override { return m_refused; }
    // Writes v["VexilonWrapInfoMgr"]: both frequencies and 32 pin objects. 1; 0 for a value that
    // is neither null nor an object.
    int WriteJson(Json::Value* v) override;
    // Takes the converted pins and the frequencies from sub-interface 8. 1; 0 without a pin map.
    int LoadFromPinMap(I_ModuleStatInfoMgr* moduleInfo) override;
    // Writes the 32 pins and the frequencies into sub-interface 8, and the refused settings as
    // the pin map's refusal. 1; 0 without a pin map.
    int StoreToPinMap(I_ModuleStatInfoMgr* moduleInfo) override;

private:
    int32_t m_fwFrequency = 0;
    int32_t m_hwFrequency = 0;
    std::array<VexilonCurve, kVexilonPinCount> m_curves;
    std::vector<std::string> m_badMembers;
    std::vector<std::string> m_refused;
};
