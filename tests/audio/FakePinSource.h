// A small stand-in for the LED/PWM pin map as the write parameters' extra object: a chosen event
// method and frame rate, and pin records set per pin (unused by default).
#pragma once

#include <array>
#include <cstdint>

#include "audio/model/WriteWavParam.h"

class FakePinSource : public I_EventMethodSource {
public:
    explicit FakePinSource(int32_t method = 1, uint32_t frameRate = 50) : method_(method), frameRate_(frameRate) {}

    int32_t GetVXLConvertMethod() override { return method_; }
    uint32_t GetFrameRate() override { return frameRate_; }
    bool GetPinRecord(uint16_t pin, S_EventPinRecord& record) override {
        if (pin >= pins_.size()) return false;
        record = pins_[pin];
        return true;
    }

    // Puts pin `pin` in use at image bit `bit` (stored above bit 7 of the multipin value).
    void UsePin(uint16_t pin, int bit, bool initialHigh = false) {
        pins_[pin] = {1, static_cast<uint8_t>(initialHigh ? 1 : 0), uint64_t{1} << (bit + 8)};
    }
    void SetMethod(int32_t method) { method_ = method; }
    void SetFrameRate(uint32_t rate) { frameRate_ = rate; }

private:
    int32_t method_;
    uint32_t frameRate_;
    std::array<S_EventPinRecord, 32> pins_{};
};
