/*
 * Implements the small objects the module-information manager hands out. The event-index record
 * writes its three build-option keys. The instrument index maps instrument numbers 0 to 255 to
 * per-file records and saves or loads them as INI string lists. The external-storage view looks up
 * resources, and the manipulator copies a resource record's identity values to or from a host
 * object. The instrument records sit in one list, and the 256-slot table only points into it, so
 * several numbers can share one file's record and its value.
 */
#include "ModuleInfoObjects.h"

#include <cstdlib>

#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "common/NameCompare.h"

namespace {

constexpr const char* kBuildOptionSection = "BuildOption";
constexpr const char* kInstrumentFilesKey = "InstrumentFile";
constexpr const char* kInstrumentIndexKey = "InstrumentFile%d_Index";

// The primary interface of a resource record (what its QueryInterface answers for id 3).
I_PrjStatResUIDInfo* UidOf(I_PrjStatResInfo* record) { return dynamic_cast<I_PrjStatResUIDInfo*>(record); }

}  // namespace

void C_SrcEventIndexInfo::Set(const char* file, int32_t line, int32_t maxIndex) {
    m_file = file;
    m_line = line;
    m_maxIndex = maxIndex;
}

int C_SrcEventIndexInfo::Save(I_CUIniFile* ini) {
    if (!ini) return 0;
    // The prefix is copied into a std::string so each key can be built with +; with a prefix "Ev"
    // the keys would be "EvSrcFile", "EvSrcLineNo" and "EvMaxIndexNo".
    const std::string prefix = m_prefix;
    return ini->SetString(kBuildOptionSection, (prefix + "SrcFile").c_str(), m_file.c_str(), 1, 0, 0) &&
                   ini->SetInt(kBuildOptionSection, (prefix + "SrcLineNo").c_str(), m_line, 1) &&
                   ini->SetInt(kBuildOptionSection, (prefix + "MaxIndexNo").c_str(), m_maxIndex, 1)
               ? 1
               : 0;
}

C_InstrumentIndexInfo::C_InstrumentIndexInfo() { Clear(); }

void C_InstrumentIndexInfo::Clear() {
    m_records.RemoveAll();
    for (C_InstrumentInfo*& entry : m_table) entry = nullptr;
}

C_InstrumentIndexInfo::C_InstrumentInfo* C_InstrumentIndexInfo::Find(const char* file) {
    if (!file) return nullptr;
    // NamesEqual decides the match; the loop ends at the first null ItemAt, which is past the last
    // record.
    for (int i = 0; C_InstrumentInfo* record = m_records.ItemAt(i); ++i)
        if (NamesEqual(record->file.c_str(), file)) return record;
    return nullptr;
}

C_InstrumentIndexInfo::C_InstrumentInfo* C_InstrumentIndexInfo::FindOrAppend(const char* file) {
    C_InstrumentInfo* record = Find(file);
    if (!record) {
        // A new record starts with value 0; every caller of FindOrAppend overwrites it straight
        // after.
        record = new C_InstrumentInfo(file, 0);
        m_records.Add(record);
    }
    return record;
}

int C_InstrumentIndexInfo::AddInstrument(I_CUElementList<int32_t>* numbers, const char* file, int32_t value) {
    if (!file) return 0;
    C_InstrumentInfo* record = FindOrAppend(file);
    record->value = value;
    int32_t number = 0;
    // Numbers outside 0 to 255 are skipped without failing, so the call returns 1 and updates the
    // file's value even when no number lands. A slot already held by another file is taken over,
    // and that file's record stays in the list even when no number points to it any more.
    for (int i = 0; numbers && numbers->GetAt(i, &number, nullptr); ++i)
        if (number >= 0 && number < kNumbers) m_table[number] = record;
    return 1;
}

int C_InstrumentIndexInfo::SetInstrumentIndex(uint32_t number, const char* file, int32_t value) {
    if (number >= kNumbers || !file) return 0;
    C_InstrumentInfo* record = FindOrAppend(file);
    record->value = value;
    m_table[number] = record;
    return 1;
}

int C_InstrumentIndexInfo::SetInstrumentValue(const char* file, int32_t value) {
    C_InstrumentInfo* record = Find(file);
    if (!record) return 0;
    record->value = value;
    return 1;
}

int C_InstrumentIndexInfo::GetInstrumentIndices(const char* file, I_CUElementList<int32_t>* numbers, int32_t* value) {
    C_InstrumentInfo* record = Find(file);
    if (!record) return 0;
    // Numbers are appended in ascending order, after whatever the caller's list already holds.
    for (int n = 0; n < kNumbers; ++n)
        if (m_table[n] == record && numbers) numbers->Add(n, nullptr);
    if (value) *value = record->value;
    return 1;
}

const char* C_InstrumentIndexInfo::GetInstrumentAt(uint32_t number, int32_t* value) {
    if (number >= kNumbers || !m_table[number]) return nullptr;
    if (value) *value = m_table[number]->value;
    return m_table[number]->file.c_str();
}

int C_InstrumentIndexInfo::HasInstrumentAt(uint32_t number) { return number < kNumbers && m_table[number] ? 1 : 0; }

int C_InstrumentIndexInfo::SaveInstrumentIndex(I_CUIniFile* ini) {
    if (!ini) return 0;
    C_CUStringList files;
    // File i is saved under key "InstrumentFile<i+1>_Index" with its numbers as decimal strings;
    // the second file holding numbers 3 and 7 writes the strings "3" and "7" under
    // "InstrumentFile2_Index". The file list itself is written last, so a failed number list
    // returns 0 and leaves "InstrumentFile" unwritten.
    for (int i = 0; C_InstrumentInfo* record = m_records.ItemAt(i); ++i) {
        files.Add(record->file.c_str());
        C_CUStringList numbers;
        for (int n = 0; n < kNumbers; ++n)
            if (m_table[n] == record) numbers.Add(std::to_string(n).c_str());
        C_CUString key;
        key.Format(kInstrumentIndexKey, i + 1);
        if (!ini->SetStringList(kSectionName, key.c_str(), &numbers, 1, 0, 0)) return 0;
    }
    return ini->SetStringList(kSectionName, kInstrumentFilesKey, &files, 1, 0, 0) ? 1 : 0;
}

int C_InstrumentIndexInfo::LoadInstrumentIndex(I_CUIniFile* ini) {
    Clear();
    if (!ini) return 0;
    // The INI object's result list is reused by the next read: keep a copy of the names.
    C_CUStringList files;
    files.AddList(ini->GetStringList(kSectionName, kInstrumentFilesKey, 0, 0));
    // A missing or empty file list gives 0 after Clear has already emptied the index.
    if (files.GetCount() == 0) return 0;
    for (int i = 0; i < files.GetCount(); ++i) {
        // The record at position i reads key i+1, the order SaveInstrumentIndex wrote. A number
        // listed under two files ends up with the later file, and atoi turns a non-numeric entry
        // into 0, which assigns number 0.
        auto* record = new C_InstrumentInfo(files.GetAt(i), 0);
        m_records.Add(record);
        C_CUString key;
        key.Format(kInstrumentIndexKey, i + 1);
        I_CUStringList* numbers = ini->GetStringList(kSectionName, key.c_str(), 0, 0);
        for (int j = 0; numbers && j < numbers->GetCount(); ++j) {
            int number = std::atoi(numbers->GetAt(j));
            if (number >= 0 && number < kNumbers) m_table[number] = record;
        }
    }
    return 1;
}

I_PrjStatResInfo* C_ExtStorageInfoMgr::AddExtResInfo(const char* name, const char* file, int line) {
    // The result comes from a fresh lookup by name, not from FindOrCreate's return value.
    m_resources->FindOrCreate(name, file, line);
    return m_resources->FindByName(name);
}

int C_ModuleStatResInfoManipulator::CopyResInfoTo(const char* baseName, I_ResInfoHost* host) {
    if (!host) return 0;
    I_PrjStatResInfo* record = m_owner->FindResInfoByBaseName(baseName);
    // The cast gives null both for a missing record and for one without the UID interface, and
    // then the host is left untouched.
    I_PrjStatResUIDInfo* uid = UidOf(record);
    if (!uid) return 0;
    host->SetUidValue1(uid->GetUidValue1());
    host->SetUidValue2(uid->GetUidValue2());
    host->SetBaseName(baseName);
    host->SetUidValue5(uid->GetUidValue5());
    host->SetFormat(record->GetFormat());
    host->SetResourceName(record->GetName());
    host->SetUidValue3(uid->GetUidValue3());
    return 1;
}

int C_ModuleStatResInfoManipulator::CopyResInfoFrom(I_ResInfoHost* host, int32_t key1, int32_t key2) {
    if (!host) return 0;
    // The host picks the record through its two keys. Only UID values 1 to 4 and the format are
    // written back; the name, base name and value 5 stay as they are.
    I_PrjStatResInfo* record = m_owner->FindResInfo(host->LookupResource(key1, key2));
    I_PrjStatResUIDInfo* uid = UidOf(record);
    if (!uid) return 0;
    uid->SetUidValue1(host->GetUidValue1());
    uid->SetUidValue2(host->GetUidValue2());
    record->SetFormat(host->GetFormat());
    uid->SetUidValue4(host->GetUidValue4());
    uid->SetUidValue3(host->GetUidValue3());
    return 1;
}
