// The track and event lists of the melody model: the library's owning item lists with the two
// operations the model adds, moving an item to another index and finding an event's time slot.
#pragma once

#include "MelodyEvent.h"
#include "common/CUList.h"

#include <cstdint>

template <class T, class I>
class C_MelodyItemList : public C_CUCustomList<I_CUList<I>, T, I, 1> {
    using Base = C_CUCustomList<I_CUList<I>, T, I, 1>;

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

    // Keeps the items keep(item) answers true for, in their order and with their ids, and takes
    // out the others (deleted, their ids back to the generator), all in one pass. The cursor
    // keeps its index as RemoveAt leaves it. The number of items taken out.
    template <class Keep>
    int KeepOnly(Keep keep) {
        size_t kept = 0;
        for (T* item : this->m_items) {
            if (keep(item)) {
                this->m_items[kept++] = item;
                continue;
            }
            this->m_idGen.ReleaseID(Base::AsItem(item)->id);
            delete item;
        }
        const int removed = static_cast<int>(this->m_items.size() - kept);
        this->m_items.resize(kept);
        if (this->m_cursor >= this->GetCount()) this->MoveLast();
        return removed;
    }

    // Puts the item at index (appends when index equals the count) and gives it the next id.
    // 1, or 0 when the index is outside 0 .. count.
    int PlaceAt(int index, T* item) {
        if (index == this->GetCount()) return this->Add(item);
        return this->InsertAt(index, item);
    }
};

class C_MelodyTrack;

using C_MelodyTrackList = C_MelodyItemList<C_MelodyTrack, I_MelodyTrack>;

class C_MelodyEventList : public C_MelodyItemList<C_MelodyEvent, I_MelodyEvent> {
public:
    // The number of events whose time is <= t: the index after every event at or before t, so
    // events of equal time stay in the order they were added. The list is kept in time order.
    int FindTimeSlot(uint32_t t) const {
        size_t lo = 0, hi = m_items.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (m_items[mid]->GetTime() <= t) lo = mid + 1;
            else hi = mid;
        }
        return static_cast<int>(lo);
    }
};
