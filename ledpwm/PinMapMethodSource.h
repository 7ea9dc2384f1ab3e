// PinMapMethodSource: the LED/PWM pin map as the write parameters' extra object. The container
// writers ask it for the event conversion method, the pin output's frame rate (the firmware PWM
// frequency) and each pin's record (in use, initial level high, multipin value).
//
//   PinMapMethodSource method(pinMap);
//   sound.GetWriteParam()->SetExtraObject(&method);   // borrowed: detach before it goes
#pragma once

#include "audio/model/WriteWavParam.h"
#include "interfaces/ModuleStatInfo.h"

class PinMapMethodSource : public I_EventMethodSource {
public:
    explicit PinMapMethodSource(I_VexilonPinMapInfoMgr* pinMap) : m_pinMap(pinMap) {}

    int32_t GetVXLConvertMethod() override { return m_pinMap->GetVXLConvertMethod(); }
    uint32_t GetFrameRate() override { return static_cast<uint32_t>(m_pinMap->GetFirmwarePWMFrequency()); }
    bool GetPinRecord(uint16_t pin, S_EventPinRecord& record) override {
        uint16_t port = 0;
        uint8_t portPin = 0, pwmType = 0, stopValue = 0, keepLevel = 0;
        int64_t multipin = 0;
        const S_PinCurveRecord* curve =
            m_pinMap->GetPinInfo(pin, &port, &portPin, &pwmType, &stopValue, &keepLevel, &multipin);
        if (!curve) return false;
        record.used = curve->convert;
        record.initialHigh = keepLevel;  // the fourth byte of the pin's settings
        record.multipin = static_cast<uint64_t>(multipin);
        return true;
    }

private:
    I_VexilonPinMapInfoMgr* m_pinMap;
};
