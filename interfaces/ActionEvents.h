// The action-event interfaces: user action events and silence regions of one sound as the
// audio library keeps them (audio/model/ActionEvent.h, C_ActionEventMgr) and as the melody service hands
// a track's events to its hosts. An event is a point at which the chip firmware is told something
// (main and sub index, an optional name), kept either by time in ms or by sample position; a
// silence region is a stretch {start, length} in samples that the user declared silent. Virtual
// slot orders cross module boundaries: keep them.
#pragma once

#include <cstdint>

#include "common/CUList.h"

class I_ActionEvent {
public:
    virtual int GetId() = 0;
    virtual int GetMainIndex() = 0;
    virtual void SetMainIndex(int mainIndex) = 0;
    // The stored time, or position x 1000 / rate (truncated) for an event kept by position.
    virtual int GetTimeMs() = 0;
    // Stores the time; from now on the time is the event's truth.
    virtual void SetTimeMs(int timeMs) = 0;
    virtual const char* GetName() = 0;
    // A null name stores "".
    virtual void SetName(const char* name) = 0;
    virtual int GetSubIndex() = 0;
    virtual void SetSubIndex(int subIndex) = 0;
    // The stored position, or rate x time / 1000 (truncated) for an event kept by time.
    virtual uint32_t GetSamplePos() = 0;
    // Stores the position; from now on the position is the event's truth.
    virtual void SetSamplePos(uint32_t samplePos) = 0;
    virtual int GetSampleRate() = 0;
    virtual void SetSampleRate(int rate) = 0;
    virtual int GetUserValue() = 0;
    virtual void SetUserValue(int value) = 0;
    virtual ~I_ActionEvent() = default;
};

class I_ActionSilenceRegion {
public:
    virtual int GetId() = 0;
    virtual void SetStart(uint32_t start) = 0;
    virtual uint32_t GetStart() = 0;
    virtual void SetLength(uint32_t length) = 0;
    virtual uint32_t GetLength() = 0;
    virtual void SetValue(int value) = 0;
    virtual int GetValue() = 0;
    virtual ~I_ActionSilenceRegion() = default;
};

class I_ActionEventMgr {
public:
    // New event kept by time, inserted in time order; null when it cannot be added.
    virtual I_ActionEvent* AddEventByTime(int mainIndex, int timeMs, const char* name, int subIndex) = 0;
    // 1 when the event with that id was removed and deleted, 0 when no event has it.
    virtual int RemoveEvent(int id) = 0;
    // Deletes every event; ids restart at 1.
    virtual void ClearEvents() = 0;
    virtual I_ActionEvent* FindEvent(int id) = 0;
    // The events whose time equals timeMs, in list order. The answer is a view owned by the
    // manager, valid until the next find of events; the events keep their ids.
    virtual I_CUList<I_ActionEvent>* FindEventsByTime(int timeMs) = 0;
    // The events with that main index, in list order (same view as FindEventsByTime).
    virtual I_CUList<I_ActionEvent>* FindEventsByMainIndex(int mainIndex) = 0;
    // The manager's sorted event list; borrowed.
    virtual I_CUList<I_ActionEvent>* GetEventList() = 0;
    // Adds every event of the list by time (main index, time, name, sub index); 0 at the first
    // failure (the events added so far stay), else 1.
    virtual int AppendEvents(I_CUList<I_ActionEvent>* list) = 0;
    // New event kept by sample position, placed before every event of equal position unless it
    // goes at the end; null when it cannot be added.
    virtual I_ActionEvent* AddEventBySamplePos(int mainIndex, uint32_t samplePos, const char* name, int subIndex) = 0;
    // The run of events at that sample position, in list order (same view as FindEventsByTime).
    virtual I_CUList<I_ActionEvent>* FindEventsBySamplePos(uint32_t samplePos) = 0;
    // Stores the rate and passes it to every event; nothing when it is the current rate.
    virtual void SetSampleRate(int rate) = 0;
    virtual int GetSampleRate() = 0;
    // New region {start, length, value 0}, kept sorted by start; null when it cannot be added.
    virtual I_ActionSilenceRegion* AddSilenceRegion(uint32_t start, uint32_t length) = 0;
    virtual int RemoveSilenceRegion(int id) = 0;
    virtual void ClearSilenceRegions() = 0;
    virtual I_ActionSilenceRegion* FindSilenceRegion(int id) = 0;
    // The regions starting at that sample, in list order; a view owned by the manager, valid
    // until the next call of this operation; the regions keep their ids.
    virtual I_CUList<I_ActionSilenceRegion>* FindSilenceRegionsByStart(uint32_t start) = 0;
    // The manager's region list sorted by start; borrowed.
    virtual I_CUList<I_ActionSilenceRegion>* GetSilenceRegionList() = 0;
    // Adds every region of the list (start, length); 0 at the first failure, else 1.
    virtual int AppendSilenceRegions(I_CUList<I_ActionSilenceRegion>* list) = 0;
    virtual ~I_ActionEventMgr() = default;
};
