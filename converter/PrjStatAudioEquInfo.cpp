/*
 * Implements insertion, lookup and removal for the list of audio equation records. Both inserts
 * first take the item over as a concrete record through Own, answering 0 if that fails. They then
 * place it at an index found by halving with a key comparison through CompareNames. Every lookup
 * scans m_items in order with NamesEqual and answers the first match or null.
 */
#include "PrjStatAudioEquInfo.h"

int C_PrjStatAudioEquInfoList::InsertSorted(I_PrjStatAudioEquInfo* item) {
    C_PrjStatAudioEquInfo* record = Own(item);
    if (!record) return 0;
    C_CUString key = record->GetKey();
    key.TrimLeft();
    key.TrimRight();
    // The search predicate holds while the new key compares greater than item i's key.
    if (GetCount() == 0 || key.empty()) return Add(record);
    return Place(
        SortedInsertIndex(GetCount(), [&](int i) { return CompareNames(key.c_str(), ItemAt(i)->GetKey()) > 0; }),
        record);
}

int C_PrjStatAudioEquInfoList::InsertBetween(I_PrjStatAudioEquInfo* item, int low, int high) {
    C_PrjStatAudioEquInfo* record = Own(item);
    // Both bounds must lie inside the list; otherwise nothing is placed and 0 is answered.
    if (!record || low < 0 || high >= GetCount()) return 0;
    return Place(
        InsertBetweenIndex(low, high, [&](int i) { return CompareNames(record->GetKey(), ItemAt(i)->GetKey()) > 0; }),
        record);
}

C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindOrCreateWithKey(const char* name, const char* key,
                                                                      const char* file, int32_t line) {
    if (!name) return nullptr;
    // Any record of the pair is the one, not only the first of the name: a name may carry
    // several keys, and a pair met again must not make a second equal record.
    C_PrjStatAudioEquInfo* record = FindByNameAndKey(name, key ? key : "");
    if (!record) {
        record = new C_PrjStatAudioEquInfo(name, GetContext());
        record->SetKey(key);
        Add(record);
    }
    // The place is added whether the record was found or just created, so a pair met again
    // collects every place.
    if (file) record->AddSrcFileLine(file, line);
    return record;
}

C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindByKey(const char* key) const {
    if (!key) return nullptr;
    for (C_PrjStatAudioEquInfo* record : m_items)
        if (NamesEqual(record->GetKey(), key)) return record;
    return nullptr;
}

C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindByAlias(const char* alias) const {
    if (!alias) return nullptr;
    for (C_PrjStatAudioEquInfo* record : m_items)
        if (NamesEqual(record->GetAlias(), alias)) return record;
    return nullptr;
}

C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindByNameAndKey(const char* name, const char* key) const {
    if (!name || !key) return nullptr;
    for (C_PrjStatAudioEquInfo* record : m_items)
        if (NamesEqual(record->GetName(), name) && NamesEqual(record->GetKey(), key)) return record;
    return nullptr;
}

int C_PrjStatAudioEquInfoList::RemoveByNameAndKey(const char* name, const char* key) {
    C_PrjStatAudioEquInfo* record = FindByNameAndKey(name, key);
    // A record whose places cannot all be removed stays in the list; it is deleted only after
    // TakeOut unlinks it.
    if (!record || !record->RemoveAllSrcFileLines()) return 0;
    delete TakeOut(record);
    return 1;
}
