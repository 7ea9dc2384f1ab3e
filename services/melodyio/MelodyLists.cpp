#include "MelodyLists.h"

#include <algorithm>
#include <new>

namespace {

// Blocks grow with the list, from this many slots (or the fewer a list expects) to at most that
// many at a time.
constexpr size_t kFirstBlock = 64;
constexpr size_t kLargestBlock = size_t{1} << 16;

}  // namespace

C_MelodyEventList::C_MelodyEventList() : firstBlock_(kFirstBlock) {}

void C_MelodyEventList::Reserve(size_t count) {
    m_items.reserve(count);
    if (blocks_.empty()) firstBlock_ = std::clamp(count, size_t{1}, kFirstBlock);
}

C_MelodyEvent* C_MelodyEventList::Make(const MidiEventRecord* record) {
    if (!C_MelodyEvent::Copyable(record)) return nullptr;
    U_Slot* slot = TakeSlot();
    try {
        return new (&slot->event) C_MelodyEvent(*record);
    } catch (...) {
        slot->nextFree = freeSlots_;
        freeSlots_ = slot;
        throw;
    }
}

void C_MelodyEventList::Discard(C_MelodyEvent* event) {
    if (!event) return;
    // An event is the only member of its slot, at the slot's start.
    U_Slot* slot = reinterpret_cast<U_Slot*>(event);
    event->~C_MelodyEvent();
    slot->nextFree = freeSlots_;
    freeSlots_ = slot;
}

void C_MelodyEventList::RemoveAll() {
    for (C_MelodyEvent* event : m_items) event->~C_MelodyEvent();
    Base::RemoveAll();
    // Every event has ended: the storage goes with them.
    blocks_.clear();
    used_ = capacity_ = 0;
    firstBlock_ = kFirstBlock;
    freeSlots_ = nullptr;
}

C_MelodyEventList::U_Slot* C_MelodyEventList::TakeSlot() {
    if (U_Slot* slot = freeSlots_) {
        freeSlots_ = slot->nextFree;
        return slot;
    }
    // Each block after the first doubles the storage, up to the largest.
    if (blocks_.empty() || used_ == blocks_.back().size)
        AddBlock(blocks_.empty() ? firstBlock_ : std::clamp(capacity_, kFirstBlock, kLargestBlock));
    return &blocks_.back().slots[used_++];
}

void C_MelodyEventList::AddBlock(size_t size) {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back({std::unique_ptr<U_Slot[]>(new U_Slot[size]), size});
    used_ = 0;
    capacity_ += size;
}
