#include "MelodyTrack.h"

#include <exception>

C_MelodyTrack::C_MelodyTrack() : events_(new C_MelodyEventList) {}

// A file holds a track as the first event's time and each event's delta to the next, and the
// writer writes them so: every operation that takes an event out or puts one in mends the deltas
// around it, so each other event stays at its absolute tick.

void C_MelodyTrack::BridgeGap(int index) {
    // The event at index goes: the one before it now reaches the one after it.
    if (index <= 0 || index >= events_->GetCount()) return;
    I_MelodyEvent* before = events_->GetAt(index - 1);
    const uint64_t sum = uint64_t{before->GetDelta()} + events_->GetAt(index)->GetDelta();
    before->SetDelta(sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum));
}

void C_MelodyTrack::TimeAround(int index) {
    // The event at index came in at its own time: the one before it reaches it, and it reaches
    // the one after it. Where the list is out of time order there, the delta is 0.
    I_MelodyEvent* event = events_->GetAt(index);
    if (!event) return;
    const uint32_t time = event->GetTime();
    if (index > 0) {
        I_MelodyEvent* before = events_->GetAt(index - 1);
        before->SetDelta(time >= before->GetTime() ? time - before->GetTime() : 0);
    }
    if (index + 1 < events_->GetCount()) {
        const uint32_t next = events_->GetAt(index + 1)->GetTime();
        event->SetDelta(next >= time ? next - time : 0);
    }
}

C_MelodyTrack::~C_MelodyTrack() {
    if (actionEvents_) actionEvents_->ClearEvents();
    events_->Release();
}

I_ActionEventMgr* C_MelodyTrack::GetActionEventMgr() {
    if (!actionEvents_) actionEvents_ = std::make_unique<C_ActionEventMgr>();
    return actionEvents_.get();
}

int C_MelodyTrack::PlaceEvent(const MidiEventRecord* record, int index) {
    if (index < 0 || index > events_->GetCount()) return -1;
    C_MelodyEvent* event = nullptr;
    try {
        event = events_->Make(record);
        if (!event) return -1;
        if (!events_->PlaceAt(index, event)) {
            events_->Discard(event);
            return -1;
        }
    } catch (const std::exception&) {
        events_->Discard(event);
        return -1;
    }
    TimeAround(index);
    return event->GetID();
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
    BridgeGap(index);
    C_MelodyEvent* event = events_->RemoveAt(index);
    if (!event) return 0;
    events_->Discard(event);
    return 1;
}

int C_MelodyTrack::RemoveEventsWhere(const std::function<bool(I_MelodyEvent*)>& drop) {
    // What RemoveEventAt does for each, from the first: the last event kept before a dropped one
    // reaches the one after it.
    C_MelodyEvent* lastKept = nullptr;
    return events_->KeepOnly([&](C_MelodyEvent* event) {
        if (!drop(event)) {
            lastKept = event;
            return true;
        }
        if (lastKept) {
            const uint64_t sum = uint64_t{lastKept->GetDelta()} + event->GetDelta();
            lastKept->SetDelta(sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum));
        }
        return false;
    });
}

int C_MelodyTrack::RemoveEvent(int id) {
    const int index = events_->IndexOfID(id);
    return index < 0 ? 0 : RemoveEventAt(index);
}

int C_MelodyTrack::MoveEvent(int fromIndex, int toIndex) {
    const int count = events_->GetCount();
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex >= count) return 0;
    BridgeGap(fromIndex);
    if (!events_->MoveItem(fromIndex, toIndex)) return 0;
    TimeAround(toIndex);
    return 1;
}

int C_MelodyTrack::MoveEventAt(int fromIndex, int toIndex) { return MoveEvent(fromIndex, toIndex); }

void C_MelodyTrack::RemoveAllEvents() { events_->RemoveAll(); }
