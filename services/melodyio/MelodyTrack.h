// C_MelodyTrack: one track of the melody model: its events in time order (as far as the editing
// operations keep them so) and an action-event manager of its own for the host (made when the host
// first asks for it). Taking events out, putting them in and moving them keep every other event at
// its absolute tick: the deltas around the place are mended (an event put in keeps its own time).
#pragma once

#include "MelodyLists.h"
#include "audio/model/ActionEvent.h"
#include "interfaces/MelodyService.h"

#include <functional>
#include <memory>

class C_MelodyTrack : public C_CUItem, public I_MelodyTrack {
public:
    C_MelodyTrack();
    ~C_MelodyTrack() override;
    C_MelodyTrack(const C_MelodyTrack&) = delete;
    C_MelodyTrack& operator=(const C_MelodyTrack&) = delete;

    int GetID() override { return id; }
    I_CUList<I_MelodyEvent>* GetEventList() override { return events_; }
    // Made on first use: most tracks of a song never get action events, and a song may hold
    // 65,535 tracks.
    I_ActionEventMgr* GetActionEventMgr() override;
    int AddEvent(const MidiEventRecord* record) override;
    int AddEventBefore(const MidiEventRecord* record, int id) override;
    int AddEventAfter(const MidiEventRecord* record, int id) override;
    int SetEventValue(int id, int value) override;
    int InsertEventAt(int index, const MidiEventRecord* record) override;
    int InsertEventBefore(int id, const MidiEventRecord* record) override;
    int RemoveEventAt(int index) override;
    int RemoveEvent(int id) override;
    int MoveEvent(int fromIndex, int toIndex) override;
    int MoveEventAt(int fromIndex, int toIndex) override;
    void RemoveAllEvents() override;

    C_MelodyEventList& Events() { return *events_; }
    // Takes out every event drop(event) answers true for, in one pass, each other event staying
    // at its absolute tick as RemoveEventAt keeps it (a delta past 32 bits is held at its top).
    // The number of events taken out.
    int RemoveEventsWhere(const std::function<bool(I_MelodyEvent*)>& drop);

private:
    // Makes an event of the record and places it at index (index == count appends). The new id,
    // or -1 when the record or the index is refused or memory runs out.
    int PlaceEvent(const MidiEventRecord* record, int index);
    // Mend the deltas before the event at index goes, and after one came in at index.
    void BridgeGap(int index);
    void TimeAround(int index);

    // Reference counted like every item list; the track holds the one reference it was made with.
    C_MelodyEventList* events_;
    std::unique_ptr<C_ActionEventMgr> actionEvents_;
};
