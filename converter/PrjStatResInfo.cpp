/*
 * Implements the resource record's default conversion parameters, its copy, its ascending index
 * set and its format change tracking. It also holds the resource list's lookups by name, base name
 * and alias, and the binary record's kind, which is taken from the file extension.
 */
#include "PrjStatResInfo.h"

#include <cstring>

#include "common/CUPath.h"
#include "common/CUStringList.h"

S_ConvertParams DefaultConvertParams() {
    S_ConvertParams params;
    // Zeroing the whole block first gives every field not set below the value 0.
    std::memset(&params, 0, sizeof params);
    params.percentage = 100;
    params.bitRate = 1.0f;
    return params;
}

C_PrjStatResInfo::C_PrjStatResInfo(const char* name, C_PrjStatSrcFileInfoList* context)
    : C_PrjStatInfoBase(context), m_name(name), m_convertParams(DefaultConvertParams()) {}

C_PrjStatResInfo::C_PrjStatResInfo(const C_PrjStatResInfo& other)
    : C_PrjStatInfoBase(other),
      m_name(other.m_name),
      m_extraText(other.m_extraText),
      m_userValue(other.m_userValue),
      m_format(other.m_format),
      m_events(other.m_events),
      m_convertParams(DefaultConvertParams()) {
    // AddList takes a non-const pointer, hence the cast.
    m_indices.AddList(const_cast<C_CUElementList<uint32_t>*>(&other.m_indices));
    GetSrcFileLineList()->MoveFirst();
}

int C_PrjStatResInfo::AddIndex(uint32_t value) {
    uint32_t present = 0;
    // The walk stops at the first larger index to keep ascending order: {2, 5, 9} plus 7 inserts
    // at 2, 12 is appended, and a present value answers the value itself.
    for (int i = 0; m_indices.GetAt(i, &present, nullptr); ++i) {
        if (present == value) return static_cast<int>(value);
        if (present > value) return m_indices.InsertAt(i, value, nullptr);
    }
    return m_indices.Add(value, nullptr);
}

void C_PrjStatResInfo::SetFormat(int32_t format) {
    // The flag is only raised here, never cleared; setting the same format again leaves it as it
    // was.
    if (format != m_format) m_modified = 1;
    m_format = format;
}

void C_PrjStatResInfo::ClearEventsAndIndices() {
    m_events.ClearEvents();
    m_indices.RemoveAll();
}

int C_PrjStatResInfoList::CopyNames(I_CUStringList* target) {
    if (!target) return 0;
    // Names are appended in list order to whatever the target already holds.
    for (C_PrjStatResInfo* record : m_items) target->Add(record->GetName());
    return 1;
}

C_PrjStatResInfo* C_PrjStatResInfoList::FindByBaseName(const char* text) const {
    if (!text) return nullptr;
    for (C_PrjStatResInfo* record : m_items)
        if (NamesEqual(C_CUPath(record->GetName()).GetName().c_str(), text)) return record;
    return nullptr;
}

C_PrjStatResInfo* C_PrjStatResInfoList::FindByAlias(const char* text) const {
    if (!text) return nullptr;
    for (C_PrjStatResInfo* record : m_items)
        if (NamesEqual(record->GetAlias(), text)) return record;
    return nullptr;
}

int C_PrjStatBinInfo::GetKind() {
    C_CUString ext = C_CUPath(m_name.c_str()).GetExt();
    // The extension is compared with its dot; a name with no extension or any other one answers
    // -1.
    if (NamesEqual(ext.c_str(), ".bin")) return 0;
    if (NamesEqual(ext.c_str(), ".oc")) return 1;
    return -1;
}
