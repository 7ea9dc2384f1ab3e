/*
 * Lays RAM blocks out back to back from address 0, in list order. The layout is redone after the
 * list's finds, removals and allocations.
 */
#include "PrjStatSectionInfo.h"

int32_t C_PrjStatRamAllocateInfo::LayOutAt(int32_t address) {
    // Two's-complement wrap keeps a host's absurd sizes from being undefined behaviour.
    auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    m_start = address;
    // Example: address 16 and size 32 give start 16, end 47 and next address 48; size 0 gives end
    // 15.
    m_end = wrap(int64_t{address} + m_size - 1);
    return wrap(int64_t{address} + m_size);
}

int32_t C_PrjStatRamAllocateInfoList::GetTotalSize() {
    uint32_t total = 0;
    // Summing in uint32_t wraps past 2^31 instead of overflowing a signed int.
    for (C_PrjStatRamAllocateInfo* record : m_items) total += static_cast<uint32_t>(record->GetSize());
    return static_cast<int32_t>(total);
}

void C_PrjStatRamAllocateInfoList::RecomputeLayout() {
    int32_t address = 0;
    for (C_PrjStatRamAllocateInfo* record : m_items) address = record->LayOutAt(address);
}

I_PrjStatResUIDInfo* C_PrjStatRamAllocateInfoList::FindOrCreate(const char* name, const char* file, int32_t line) {
    I_PrjStatResUIDInfo* record = C_PrjStatInfoListBase::FindOrCreate(name, file, line);
    // A block made here has size 1 and is appended, not sorted by name.
    if (record) RecomputeLayout();
    return record;
}

int C_PrjStatRamAllocateInfoList::Remove(const char* name) {
    int removed = C_PrjStatInfoListBase::Remove(name);
    // The layout is redone even when nothing was removed.
    RecomputeLayout();
    return removed;
}

int C_PrjStatRamAllocateInfoList::RemoveSrcFileLine(const char* name, const char* file, int32_t line) {
    int removed = C_PrjStatInfoListBase::RemoveSrcFileLine(name, file, line);
    RecomputeLayout();
    return removed;
}

C_PrjStatRamAllocateInfo* C_PrjStatRamAllocateInfoList::AddAllocation(const char* name, int32_t size, const char* file,
                                                                      int32_t line) {
    if (!name) return nullptr;
    C_PrjStatRamAllocateInfo* record = FindByName(name);
    if (!record) {
        record = new C_PrjStatRamAllocateInfo(name, size, GetContext());
        // InsertSorted's result is not checked; the layout below runs for a known name too.
        InsertSorted(record);
    }
    if (file) record->AddSrcFileLine(file, line);
    RecomputeLayout();
    return record;
}
