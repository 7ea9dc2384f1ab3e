// User action events and silence regions of one sound, kept sorted by C_ActionEventMgr.
// An event is a point at which the chip firmware is told something (main and sub index, an
// optional name); it is kept either by time in ms or by sample position, and the other value is
// derived from the manager's sample rate whenever it is asked for. A silence region is a stretch
// {start, length} in samples that the user declared silent. WAV files carry both as cue points.
//
//   C_ActionEventMgr mgr;
//   mgr.SetSampleRate(16000);
//   mgr.AddEventByTime(1, 250, "knock", 0);        // reports sample 4000
//   mgr.AddEventBySamplePos(2, 8000, nullptr, 3);  // reports 500 ms
//   I_CUList<I_ActionEvent>* hits = mgr.FindEventsByTime(500);
#pragma once

#include <cstdint>
#include <vector>

#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/ActionEvents.h"

class C_ActionEvent : public C_CUItem, public I_ActionEvent {
public:
    C_ActionEvent(int mainIndex, int timeMs, const char* name, int subIndex, int rate);
    // Field-by-field copy; the copy gets its id from the list it is added to.
    C_ActionEvent(const C_ActionEvent& other);
    C_ActionEvent& operator=(const C_ActionEvent&) = delete;

    int GetId() override;
    int GetMainIndex() override { return mainIndex_; }
    void SetMainIndex(int mainIndex) override { mainIndex_ = mainIndex; }
    int GetTimeMs() override;
    void SetTimeMs(int timeMs) override;
    const char* GetName() override { return name_.c_str(); }
    void SetName(const char* name) override { name_.Assign(name); }
    int GetSubIndex() override { return subIndex_; }
    void SetSubIndex(int subIndex) override { subIndex_ = subIndex; }
    uint32_t GetSamplePos() override;
    void SetSamplePos(uint32_t samplePos) override;
    int GetSampleRate() override { return rate_; }
    void SetSampleRate(int rate) override { rate_ = rate; }
    int GetUserValue() override { return userValue_; }
    void SetUserValue(int value) override { userValue_ = value; }
    // 1 when the sample position is the stored truth, 0 when the time is.
    int IsBySample() const { return bySample_; }

private:
    int mainIndex_;
    int timeMs_;
    uint32_t samplePos_ = 0;
    C_CUString name_;
    int subIndex_;
    int rate_;
    int userValue_ = 0;
    int bySample_ = 0;
};

class C_ActionSilenceRegion : public C_CUItem, public I_ActionSilenceRegion {
public:
    C_ActionSilenceRegion(uint32_t start, uint32_t length) : start_(start), length_(length) {}

    int GetId() override;
    void SetStart(uint32_t start) override { start_ = start; }
    uint32_t GetStart() override { return start_; }
    void SetLength(uint32_t length) override { length_ = length; }
    uint32_t GetLength() override { return length_; }
    void SetValue(int value) override { value_ = value; }
    int GetValue() override { return value_; }

private:
    uint32_t start_;
    uint32_t length_;
    int value_ = 0;
};

// A read-only list over items that belong to another list. Unlike an item list it never writes
// the items' ids, so an item found through a view is still found under its id by its owner.
template <class I>
class C_ItemView : public I_CUList<I> {
public:
    int GetCount() override { return static_cast<int>(items_.size()); }
    void MoveFirst() override { cursor_ = -1; }
    int MoveLast() override {
        cursor_ = GetCount();
        return cursor_;
    }
    I* GetNext() override {
        if (cursor_ >= GetCount() - 1) return nullptr;
        return items_[++cursor_];
    }
    I* GetPrev() override {
        if (cursor_ <= 0) return nullptr;
        return items_[--cursor_];
    }
    I* GetAt(int index) override {
        if (index < 0 || index >= GetCount()) return nullptr;
        return items_[index];
    }
    I* FindByID(int id) override {
        for (I* item : items_)
            if (item->GetId() == id) return item;
        return nullptr;
    }
    int AddRef() override { return ++refs_; }
    int Release() override {
        int left = --refs_;
        if (left <= 0) delete this;
        return left;
    }

    void Clear() {
        items_.clear();
        cursor_ = 0;
    }
    void Append(I* item) { items_.push_back(item); }
    // Forgets an item its owner is about to delete.
    void Remove(I* item) {
        std::erase(items_, item);
        if (cursor_ > GetCount()) cursor_ = GetCount();
    }

private:
    std::vector<I*> items_;
    int cursor_ = 0;
    int refs_ = 1;
};

class C_ActionEventMgr : public I_ActionEventMgr {
public:
    using EventList = C_CUList<C_ActionEvent, I_ActionEvent, 0>;
    using RegionList = C_CUList<C_ActionSilenceRegion, I_ActionSilenceRegion, 0>;

    C_ActionEventMgr();
    // Deep copy of the other manager's events in list order with fresh ids; no regions, rate 0.
    C_ActionEventMgr(const C_ActionEventMgr& other);
    C_ActionEventMgr& operator=(const C_ActionEventMgr&) = delete;
    ~C_ActionEventMgr() override;

    I_ActionEvent* AddEventByTime(int mainIndex, int timeMs, const char* name, int subIndex) override;
    int RemoveEvent(int id) override;
    void ClearEvents() override;
    I_ActionEvent* FindEvent(int id) override;
    I_CUList<I_ActionEvent>* FindEventsByTime(int timeMs) override;
    I_CUList<I_ActionEvent>* FindEventsByMainIndex(int mainIndex) override;
    I_CUList<I_ActionEvent>* GetEventList() override;
    int AppendEvents(I_CUList<I_ActionEvent>* list) override;
    I_ActionEvent* AddEventBySamplePos(int mainIndex, uint32_t samplePos, const char* name, int subIndex) override;
    I_CUList<I_ActionEvent>* FindEventsBySamplePos(uint32_t samplePos) override;
    void SetSampleRate(int rate) override;
    int GetSampleRate() override { return rate_; }
    I_ActionSilenceRegion* AddSilenceRegion(uint32_t start, uint32_t length) override;
    int RemoveSilenceRegion(int id) override;
    void ClearSilenceRegions() override;
    I_ActionSilenceRegion* FindSilenceRegion(int id) override;
    I_CUList<I_ActionSilenceRegion>* FindSilenceRegionsByStart(uint32_t start) override;
    I_CUList<I_ActionSilenceRegion>* GetSilenceRegionList() override;
    int AppendSilenceRegions(I_CUList<I_ActionSilenceRegion>* list) override;

private:
    // Places a new event at index (appends when index equals the count); the event is deleted
    // and null answered when the list refuses it.
    I_ActionEvent* Place(C_ActionEvent* event, int index);
    C_ActionEvent* EventAt(int index);

    // The lists are reference counted: the manager holds one reference and lets callers that
    // AddRef a list keep it.
    EventList* events_;
    C_ItemView<I_ActionEvent>* found_;
    RegionList* regions_;
    C_ItemView<I_ActionSilenceRegion>* foundRegions_;
    int rate_ = 0;
};
