// The track and event lists of the melody model: the library's item lists with the operations the
// model adds: moving an item to another index, and for events finding an event's time slot and
// keeping the events in blocks of the list's own rather than one allocation each.
#pragma once

#include "MelodyEvent.h"
#include "common/CUList.h"

#include <cstddef>
#include <cstdint>

template <class T, class I, int Owns = 1>
class C_MelodyItemList : public C_CUCustomList<I_CUList<I>, T, I, Owns> {
    using Base = C_CUCustomList<I_CUList<I>, T, I, Owns>;

public:
    // Takes the item at from out and puts it at index to; the item keeps its id and the cursor
    // its index. 0, with nothing moved, when either index is outside the list.
    int MoveItem(int from, int to) {
        const int count = this->GetCount();
        if (from < 0 || from >= count || to < 0 || to >= count) return 0;
        T* item = this->m_items[static_cast<size_t>(from)];
        this->m_items.erase(this->m_items.begin() + from);
        this->m_items.insert(this->m_items.begin() + to, item);
        return 1;
    }

    // The index of the item with the id, or -1.
    int IndexOfID(int id) const {
        for (size_t i = 0; i < this->m_items.size(); ++i)
            if (Base::AsItem(this->m_items[i])->id == id) return static_cast<int>(i);
        return -1;
    }

    // Room for that many items, so the next ones added do not move the list. Throws
    // std::bad_alloc when memory runs out.
    void Reserve(size_t count) { this->m_items.reserve(count); }

    // Puts the item at index (appends when index equals the count) and gives it the next id.
    // 1, or 0 when the index is outside 0 .. count.
    int PlaceAt(int index, T* item) {
        if (index == this->GetCount()) return this->Add(item);
        return this->InsertAt(index, item);
    }
};

class C_MelodyTrack;

using C_MelodyTrackList = C_MelodyItemList<C_MelodyTrack, I_MelodyTrack>;

// The events of one track. The list makes its events (Make) and ends them (Discard, RemoveAll,
// KeepOnly, and when it goes); their storage is a few blocks the list holds until it goes, and
// the slot of an event ended is the next one made.
class C_MelodyEventList : public C_MelodyItemList<C_MelodyEvent, I_MelodyEvent, 0> {
    using Base = C_MelodyItemList<C_MelodyEvent, I_MelodyEvent, 0>;

public:
    C_MelodyEventList();
    ~C_MelodyEventList() override { RemoveAll(); }

    // A copy of the record in the list's storage, not yet in the list (PlaceAt puts it there,
    // Discard ends it); null when the record cannot be an event. Throws std::bad_alloc when
    // memory runs out.
    C_MelodyEvent* Make(const MidiEventRecord* record);
    // Ends an event Make gave that is not in the list (RemoveAt takes one out).
    void Discard(C_MelodyEvent* event);
    // Room in the list for that many events, so the next ones added do not move it, and storage
    // sized by them: a list that expects few events takes a first block of that many slots (a
    // song of many short tracks pays for its events, not for a block each). Throws std::bad_alloc
    // when memory runs out.
    void Reserve(size_t count);
    // Ends every event, then empties the list as the library's lists do (ids from 1 again).
    void RemoveAll();

    // Keeps the events keep(event) answers true for, in their order and with their ids, and ends
    // the others (their ids back to the generator), all in one pass. The cursor keeps its index
    // as RemoveAt leaves it. The number of events taken out.
    template <class Keep>
    int KeepOnly(Keep keep) {
        size_t kept = 0;
        for (C_MelodyEvent* event : m_items) {
            if (keep(event)) {
                m_items[kept++] = event;
                continue;
            }
            m_idGen.ReleaseID(event->id);
            Discard(event);
        }
        const int removed = static_cast<int>(m_items.size() - kept);
        m_items.resize(kept);
        if (m_cursor >= GetCount()) MoveLast();
        return removed;
    }

    // The number of events whose time is <= t: the index after every event at or before t, so
    // events of equal time stay in the order they were added. The list is kept in time order.
    int FindTimeSlot(uint32_t t) const {
        // A file's events come in time order: each goes after the last.
        if (m_items.empty() || m_items.back()->GetTime() <= t) return static_cast<int>(m_items.size());
        size_t lo = 0, hi = m_items.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (m_items[mid]->GetTime() <= t) lo = mid + 1;
            else hi = mid;
        }
        return static_cast<int>(lo);
    }

private:
    // Raw room for one event: an event's storage while it lives, the link to the next free slot
    // once it has ended.
    union U_Slot {
        U_Slot() {}
        ~U_Slot() {}
        C_MelodyEvent event;
        U_Slot* nextFree;
    };
    // The head of a block, its slots right behind it: one allocation a block, chained back to the
    // block made before it (a list of a few events pays for one block and nothing else).
    struct S_BlockHead {
        S_BlockHead* previous;
        size_t size;
        U_Slot* Slots() { return reinterpret_cast<U_Slot*>(this + 1); }
    };
    static_assert(sizeof(S_BlockHead) % alignof(U_Slot) == 0);
    U_Slot* TakeSlot();
    void AddBlock(size_t size);
    void FreeBlocks();

    S_BlockHead* last_ = nullptr;  // the newest block
    U_Slot* freeSlots_ = nullptr;  // slots of ended events, the last ended first
    uint32_t used_ = 0;            // slots of the newest block handed out so far
    uint32_t firstBlock_;          // slots of the first block
};
