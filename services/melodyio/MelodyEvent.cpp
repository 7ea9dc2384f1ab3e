#include "MelodyEvent.h"

#include <exception>

std::unique_ptr<C_MelodyEvent> C_MelodyEvent::FromRecord(const MidiEventRecord* record) {
    if (!record) return nullptr;
    const bool hasPayload = HasPayloadStatus(record->status) && record->length != 0;
    if (hasPayload && !record->payload) return nullptr;
    std::unique_ptr<C_MelodyEvent> event(new C_MelodyEvent);
    event->time_ = record->time;
    event->delta_ = record->delta;
    event->bytes_[0] = record->status;
    event->bytes_[1] = record->data1;
    event->bytes_[2] = record->data2;
    event->bytes_[3] = record->spare;
    event->length_ = record->length;
    if (hasPayload) event->payload_.assign(record->payload, record->payload + record->length);
    return event;
}

void C_MelodyEvent::SetLength(uint32_t length) {
    if (HasPayloadStatus(bytes_[0])) {
        try {
            payload_.resize(length);
        } catch (const std::exception&) {
            return;  // out of memory: the event stays as it was
        }
    }
    length_ = length;
}
