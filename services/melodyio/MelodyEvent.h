// C_MelodyEvent: one MIDI event of a melody track, a copy of the record it was made from. SysEx
// and meta events keep their own copy of the payload.
#pragma once

#include "common/CUList.h"
#include "interfaces/MelodyService.h"

#include <cstdint>
#include <memory>
#include <vector>

// True for the statuses whose record carries a payload: SysEx (0xF0, 0xF7) and meta (0xFF).
inline bool HasPayloadStatus(uint8_t status) { return status == 0xF0 || status == 0xF7 || status == 0xFF; }

class C_MelodyEvent : public C_CUItem, public I_MelodyEvent {
public:
    // A copy of the record, or null when it cannot be one: no record, or a SysEx or meta record
    // whose length has no payload behind it. Throws std::bad_alloc when memory runs out.
    static std::unique_ptr<C_MelodyEvent> FromRecord(const MidiEventRecord* record);

    int GetID() override { return id; }
    void SetTime(uint32_t time) override { time_ = time; }
    void SetDelta(uint32_t delta) override { delta_ = delta; }
    uint8_t GetStatus() override { return bytes_[0]; }
    uint8_t GetChannelNumber() override { return static_cast<uint8_t>(bytes_[0] & 0x0F); }
    uint32_t GetTime() override { return time_; }
    uint32_t GetDelta() override { return delta_; }
    uint32_t GetLength() override { return length_; }
    uint8_t* GetBytes() override { return bytes_; }
    const uint8_t* GetPayload() override { return payload_.empty() ? nullptr : payload_.data(); }
    void SetLength(uint32_t length) override;

private:
    C_MelodyEvent() = default;

    uint32_t time_ = 0;
    uint32_t delta_ = 0;
    uint8_t bytes_[4] = {};
    uint32_t length_ = 0;
    // SysEx and meta only; always exactly length_ bytes for them, so a writer can trust length_.
    std::vector<uint8_t> payload_;
};
