#include "MelodyTrack.h"

#include <exception>

C_MelodyTrack::C_MelodyTrack() : events_(new C_MelodyEventList) {}

C_MelodyTrack::~C_MelodyTrack() {
    actionEvents_.ClearEvents();
    events_->Release();
}

int C_MelodyTrack::PlaceEvent(const MidiEventRecord* record, int index) {
    if (index < 0 || index > events_->GetCount()) return -1;
    try {
        std::unique_ptr<C_MelodyEvent> event = C_MelodyEvent::FromRecord(record);
        if (!event || !events_->PlaceAt(index, event.get())) return -1;
        return event.release()->GetID();
    } catch (const std::exception&) {
        return -1;
    }
}

int C_MelodyTrack::AddEvent(const MidiEventRecord* record) {
    if (!record) return -1;
    return PlaceEvent(record, events_->FindTimeSlot(record->time));
}

int C_MelodyTrack::AddEventBefore(const MidiEventRecord* record, int id) {
    const int index = events_->IndexOfID(id);
    return PlaceEvent(record, index < 0 ? events_->GetCount() : index);
}

int C_MelodyTrack::AddEventAfter(const MidiEventRecord* record, int id) {
    const int index = events_->IndexOfID(id);
    return PlaceEvent(record, index < 0 ? events_->GetCount() : index + 1);
}

int C_MelodyTrack::SetEventValue(int id, int value) {
    I_MelodyEvent* event = events_->FindByID(id);
    if (!event) return 0;
    uint8_t* bytes = event->GetBytes();
    bytes[2] = static_cast<uint8_t>(value >> 7);
    bytes[3] = static_cast<uint8_t>(value % 128);
    return 1;
}

int C_MelodyTrack::InsertEventAt(int index, const MidiEventRecord* record) {
    // Inserting goes before an existing event; only an empty list takes index 0 as an append.
    const int count = events_->GetCount();
    if (count == 0 ? index != 0 : (index < 0 || index >= count)) return -1;
    return PlaceEvent(record, index);
}

int C_MelodyTrack::InsertEventBefore(int id, const MidiEventRecord* record) {
    const int index = events_->IndexOfID(id);
    if (index < 0) return -1;
    return PlaceEvent(record, index);
}

int C_MelodyTrack::RemoveEventAt(int index) {
    C_MelodyEvent* event = events_->RemoveAt(index);
    if (!event) return 0;
    delete event;
    return 1;
}

int C_MelodyTrack::RemoveEvent(int id) {
    C_MelodyEvent* event = events_->RemoveByID(id);
    if (!event) return 0;
    delete event;
    return 1;
}

int C_MelodyTrack::MoveEvent(int fromIndex, int toIndex) { return events_->MoveItem(fromIndex, toIndex); }

int C_MelodyTrack::MoveEventAt(int fromIndex, int toIndex) { return events_->MoveItem(fromIndex, toIndex); }

void C_MelodyTrack::RemoveAllEvents() { events_->RemoveAll(); }
