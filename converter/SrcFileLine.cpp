/*
 * Keeps (file, line) places as owned C_SrcFileLine entries in a C_CUList. Compare orders them by
 * CompareNames, then by unsigned line. Add rejects duplicates by a linear scan and places sorted
 * entries with SortedInsertIndex, and the removers delete each entry they take out of the list.
 */
#include "SrcFileLine.h"

#include "common/NameCompare.h"
#include "converter/SortedInsert.h"

int C_SrcFileLine::Compare(const char* fileA, int32_t lineA, const char* fileB, int32_t lineB) {
    int byFile = CompareNames(fileA, fileB);
    if (byFile != 0) return byFile;
    uint32_t a = static_cast<uint32_t>(lineA), b = static_cast<uint32_t>(lineB);
    return a < b ? -1 : (a > b ? 1 : 0);
}

C_SrcFileLineList::C_SrcFileLineList(const C_SrcFileLineList& other) : C_CUList() {
    for (C_SrcFileLine* entry : other.m_items) C_CUList::Add(new C_SrcFileLine(entry->GetFileName(), entry->GetLine()));
}

int C_SrcFileLineList::Add(const char* file, int32_t line, int sorted) {
    if (!file) return 0;
    for (C_SrcFileLine* entry : m_items)
        if (C_SrcFileLine::Compare(entry->GetFileName(), entry->GetLine(), file, line) == 0) return 1;
    auto* entry = new C_SrcFileLine(file, line);
    int count = GetCount();
    // greaterAt(i) means the new place is above entry i: a place equal to the first is not greater
    // and goes to index 0, and one above the last is appended.
    int at = sorted ? SortedInsertIndex(count,
                                        [&](int i) {
                                            return C_SrcFileLine::Compare(
                                                       file, line, m_items[static_cast<size_t>(i)]->GetFileName(),
                                                       m_items[static_cast<size_t>(i)]->GetLine()) > 0;
                                        })
                    : count;
    int placed = at == count ? C_CUList::Add(entry) : InsertAt(at, entry);
    // When neither the append nor InsertAt takes the entry, it is deleted here and their 0 is
    // returned.
    if (!placed) delete entry;
    return placed;
}

int C_SrcFileLineList::Remove(const char* file, int32_t line) {
    if (!file) return 0;
    for (int i = 0; i < GetCount(); ++i) {
        C_SrcFileLine* entry = m_items[static_cast<size_t>(i)];
        if (C_SrcFileLine::Compare(entry->GetFileName(), entry->GetLine(), file, line) == 0) {
            // RemoveAt hands back the taken entry, which the list no longer frees, so it is
            // deleted here.
            delete RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

bool C_SrcFileLineList::HasFile(const char* file) const {
    for (C_SrcFileLine* entry : m_items)
        if (NamesEqual(entry->GetFileName(), file)) return true;
    return false;
}

void C_SrcFileLineList::RemoveFile(const char* file) {
    // Walking from the end keeps the indices still to visit valid while entries are removed.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (NamesEqual(m_items[static_cast<size_t>(i)]->GetFileName(), file)) delete RemoveAt(i);
}
