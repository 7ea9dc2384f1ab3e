/*
 * Keeps the reverse index from a source file to the records that name it: one file record per
 * file, holding a name-ordered reference list for each record kind. Records register through Add
 * and unregister through Drop, both templates instantiated at the end for each kind. A file record
 * is made by its first registration, and Drop takes it away unless it is kept alive. RemoveFile
 * goes the other way: it strips the file's places from the records it references, then deletes the
 * file record.
 */
#include "PrjStatSrcFileInfo.h"

#include "common/NameCompare.h"
#include "converter/SortedInsert.h"
#include "converter/SrcFileLine.h"

namespace {

// The reference list of a kind inside a file record.
C_CUElementList<I_PrjStatResInfo*>& RefsOf(C_PrjStatSrcFileInfo& f, I_PrjStatResInfo*) { return f.Resources(); }
// The unused second argument only picks the overload, so the record's static type chooses the
// list.
C_CUElementList<I_PrjStatAudioEquInfo*>& RefsOf(C_PrjStatSrcFileInfo& f, I_PrjStatAudioEquInfo*) {
    return f.AudioEquations();
}
C_CUElementList<I_PrjStatLabelCallInfo*>& RefsOf(C_PrjStatSrcFileInfo& f, I_PrjStatLabelCallInfo*) {
    return f.LabelCalls();
}
C_CUElementList<I_PrjStatSectionInfo*>& RefsOf(C_PrjStatSrcFileInfo& f, I_PrjStatSectionInfo*) { return f.Sections(); }
C_CUElementList<I_PrjStatRamAllocateInfo*>& RefsOf(C_PrjStatSrcFileInfo& f, I_PrjStatRamAllocateInfo*) {
    return f.RamAllocations();
}
C_CUElementList<I_PrjStatBinInfo*>& RefsOf(C_PrjStatSrcFileInfo& f, I_PrjStatBinInfo*) { return f.Binaries(); }

template <class I>
I* RefAt(C_CUElementList<I*>& refs, int index) {
    // record starts null, so an index that GetAt does not fill answers null.
    I* record = nullptr;
    refs.GetAt(index, &record, nullptr);
    return record;
}

// Deletes the record's places in the file from its own list of places.
template <class I>
void DropPlaces(C_CUElementList<I*>& refs, const char* file) {
    // Records that are not I_PrjStatSrcRefHolder are skipped; the places go, but the record is not
    // unregistered, since the file record itself is deleted next.
    for (int i = 0, n = refs.GetCount(); i < n; ++i)
        if (auto* holder = dynamic_cast<I_PrjStatSrcRefHolder*>(RefAt(refs, i)))
            holder->OwnSrcFileLines()->RemoveFile(file);
}

}  // namespace

C_PrjStatSrcFileInfo* C_PrjStatSrcFileInfoList::FindByName(const char* file) {
    for (C_PrjStatSrcFileInfo* info : m_items)
        if (NamesEqual(info->GetName(), file)) return info;
    return nullptr;
}

int C_PrjStatSrcFileInfoList::IndexOf(C_PrjStatSrcFileInfo* info) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == info) return static_cast<int>(i);
    return -1;
}

template <class I>
int C_PrjStatSrcFileInfoList::Add(const char* file, I* record) {
    if (!file || !record) return 0;
    C_PrjStatSrcFileInfo* info = FindByName(file);
    if (!info) {
        info = new C_PrjStatSrcFileInfo(file);
        C_CUCustomList::Add(info);
    }
    C_CUElementList<I*>& refs = RefsOf(*info, record);
    int count = refs.GetCount();
    for (int i = 0; i < count; ++i)
        if (RefAt(refs, i) == record) return 1;
    const char* name = record->GetName();
    // The insertion index comes from comparing the record's name with each listed name, keeping
    // the list in name order.
    int at = SortedInsertIndex(count, [&](int i) { return CompareNames(name, RefAt(refs, i)->GetName()) > 0; });
    if (at == count) return refs.Add(record, nullptr);
    return refs.InsertAt(at, record, nullptr);
}

template <class I>
int C_PrjStatSrcFileInfoList::Drop(const char* file, I* record) {
    C_PrjStatSrcFileInfo* info = FindByName(file);
    // An unknown file answers 1: there is nothing to unregister.
    if (!info) return 1;
    C_CUElementList<I*>& refs = RefsOf(*info, record);
    for (int i = 0, n = refs.GetCount(); i < n; ++i)
        if (RefAt(refs, i) == record) {
            refs.RemoveAt(i);
            break;
        }
    // Unless IsKeptAlive says so, the file record is taken out and deleted here; the answer is 0
    // only when RemoveAt refuses.
    if (info->IsKeptAlive()) return 1;
    C_PrjStatSrcFileInfo* removed = RemoveAt(IndexOf(info));
    if (!removed) return 0;
    delete removed;
    return 1;
}

int C_PrjStatSrcFileInfoList::RemoveFile(const char* file) {
    C_PrjStatSrcFileInfo* info = FindByName(file);
    // An unknown file answers 1, as in Drop.
    if (!info) return 1;
    DropPlaces(info->Resources(), file);
    DropPlaces(info->AudioEquations(), file);
    DropPlaces(info->LabelCalls(), file);
    DropPlaces(info->Sections(), file);
    delete RemoveAt(IndexOf(info));
    return 1;
}

// The kinds Register and Unregister take.
template int C_PrjStatSrcFileInfoList::Add(const char*, I_PrjStatResInfo*);
template int C_PrjStatSrcFileInfoList::Add(const char*, I_PrjStatAudioEquInfo*);
template int C_PrjStatSrcFileInfoList::Add(const char*, I_PrjStatLabelCallInfo*);
template int C_PrjStatSrcFileInfoList::Add(const char*, I_PrjStatSectionInfo*);
template int C_PrjStatSrcFileInfoList::Add(const char*, I_PrjStatRamAllocateInfo*);
template int C_PrjStatSrcFileInfoList::Add(const char*, I_PrjStatBinInfo*);
// Drop's definition also lives only in this file, so each kind it is called with needs its
// instantiation here.
template int C_PrjStatSrcFileInfoList::Drop(const char*, I_PrjStatResInfo*);
template int C_PrjStatSrcFileInfoList::Drop(const char*, I_PrjStatAudioEquInfo*);
template int C_PrjStatSrcFileInfoList::Drop(const char*, I_PrjStatLabelCallInfo*);
template int C_PrjStatSrcFileInfoList::Drop(const char*, I_PrjStatSectionInfo*);
template int C_PrjStatSrcFileInfoList::Drop(const char*, I_PrjStatRamAllocateInfo*);
template int C_PrjStatSrcFileInfoList::Drop(const char*, I_PrjStatBinInfo*);
