#include "MelodyLists.h"

#include <algorithm>
#include <cstdint>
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
    if (!last_) firstBlock_ = static_cast<uint32_t>(std::clamp(count, size_t{1}, kFirstBlock));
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
    FreeBlocks();
    firstBlock_ = kFirstBlock;
}

C_MelodyEventList::U_Slot* C_MelodyEventList::TakeSlot() {
    if (U_Slot* slot = freeSlots_) {
        freeSlots_ = slot->nextFree;
        return slot;
    }
    // Each block after the first is twice the one before (at least the first a list is given
    // when it expects nothing), up to the largest.
    if (!last_) AddBlock(firstBlock_);
    else if (used_ == last_->size) AddBlock(std::clamp(2 * last_->size, kFirstBlock, kLargestBlock));
    return new (&last_->Slots()[used_++]) U_Slot;
}

void C_MelodyEventList::AddBlock(size_t size) {
    void* room = ::operator new(sizeof(S_BlockHead) + size * sizeof(U_Slot));
    last_ = new (room) S_BlockHead{last_, size};
    used_ = 0;
}

void C_MelodyEventList::FreeBlocks() {
    while (S_BlockHead* block = last_) {
        last_ = block->previous;
        ::operator delete(block);
    }
    used_ = 0;
    freeSlots_ = nullptr;
}
