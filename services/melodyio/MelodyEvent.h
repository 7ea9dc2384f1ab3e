// C_MelodyEvent: one MIDI event of a melody track, a copy of the record it was made from. SysEx
// and meta events keep their own copy of the payload. Events are made and ended by their track's
// event list, which keeps them in blocks of its own (a song may hold millions).
#pragma once

#include "common/CUList.h"
#include "interfaces/MelodyService.h"

#include <cstdint>
#include <memory>

// True for the statuses whose record carries a payload: SysEx (0xF0, 0xF7) and meta (0xFF).
inline bool HasPayloadStatus(uint8_t status) { return status == 0xF0 || status == 0xF7 || status == 0xFF; }

class C_MelodyEventList;

class C_MelodyEvent final : public C_CUItem, public I_MelodyEvent {
public:
    // False when the record cannot be an event: no record, or a SysEx or meta record whose length
    // has no payload behind it.
    static bool Copyable(const MidiEventRecord* record);

    int GetID() override { return id; }
    void SetTime(uint32_t time) override { time_ = time; }
    void SetDelta(uint32_t delta) override { delta_ = delta; }
    uint8_t GetStatus() override { return bytes_[0]; }
    uint8_t GetChannelNumber() override { return static_cast<uint8_t>(bytes_[0] & 0x0F); }
    uint32_t GetTime() override { return time_; }
    uint32_t GetDelta() override { return delta_; }
    uint32_t GetLength() override { return length_; }
    uint8_t* GetBytes() override { return bytes_; }
    const uint8_t* GetPayload() override { return payload_.get(); }
    void SetLength(uint32_t length) override;

private:
    friend class C_MelodyEventList;
    // A copy of a record Copyable accepts. Throws std::bad_alloc when memory runs out.
    explicit C_MelodyEvent(const MidiEventRecord& record);

    uint32_t time_ = 0;
    uint32_t delta_ = 0;
    uint8_t bytes_[4] = {};
    uint32_t length_ = 0;
    // SysEx and meta only, and only with a length: always exactly length_ bytes for them, so a
    // writer can trust length_.
    std::unique_ptr<uint8_t[]> payload_;
};
