/*
 * Copies a MIDI event record into an event; SysEx and meta events own a payload buffer of exactly
 * their length, which SetLength resizes while keeping the leading bytes.
 */
#include "MelodyEvent.h"

#include <algorithm>
#include <cstring>
#include <exception>

bool C_MelodyEvent::Copyable(const MidiEventRecord* record) {
    // A payload status with a nonzero length but a null payload is refused, because the
    // constructor would copy from null.
    return record && !(HasPayloadStatus(record->status) && record->length != 0 && !record->payload);
}

C_MelodyEvent::C_MelodyEvent(const MidiEventRecord& record)
    : time_(record.time),
      delta_(record.delta),
      bytes_{record.status, record.data1, record.data2, record.spare},
      length_(record.length) {
    if (HasPayloadStatus(record.status) && record.length != 0) {
        payload_.reset(new uint8_t[record.length]);
        std::memcpy(payload_.get(), record.payload, record.length);
    }
}

void C_MelodyEvent::SetLength(uint32_t length) {
    if (HasPayloadStatus(bytes_[0]) && length != length_) {
        // The bytes kept, those added zero; no length, no payload.
        std::unique_ptr<uint8_t[]> payload;
        try {
            if (length) payload.reset(new uint8_t[length]());
        } catch (const std::exception&) {
            return;  // out of memory: the event stays as it was
        }
        // Going from length 3 to 5 copies 3 bytes, and two zeros follow.
        if (payload_ && payload) std::memcpy(payload.get(), payload_.get(), std::min(length, length_));
        payload_ = std::move(payload);
    }
    length_ = length;
}
