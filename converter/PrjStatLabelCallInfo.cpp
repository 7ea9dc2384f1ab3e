/*
 * Builds label records that derive a table-index label and a kind from a call type, and keeps
 * their list grouped by kind and in name order within a group. AddCall decides whether a call
 * creates, marks or re-files a label, and PlaceInGroup picks the index that Place inserts at.
 */
#include "PrjStatLabelCallInfo.h"

namespace {

constexpr const char* kTableIndexFormat = "_$$_TableIndex_$$_%s";

}  // namespace

C_PrjStatLabelCallInfo::C_PrjStatLabelCallInfo(const char* name, C_PrjStatSrcFileInfoList* context)
    : C_PrjStatLabelCallInfo(name, 1, context) {}

C_PrjStatLabelCallInfo::C_PrjStatLabelCallInfo(const char* name, int type, C_PrjStatSrcFileInfoList* context)
    : C_PrjStatInfoBase(context), m_name(name) {
    m_tableIndexLabel.Format(kTableIndexFormat, m_name.c_str());
    // Type 0 leaves a new label at kind 0 and marks it used; type 2 gives kind 2.
    ApplyCallType(type);
}

int C_PrjStatLabelCallInfo::GroupOfCallType(int type) {
    static constexpr int kGroups[] = {0, 1, 2, 1, 3};
    // The unsigned cast makes negative types fail the range test, so -1 answers -1 instead of
    // indexing the table.
    return static_cast<unsigned>(type) <= 4 ? kGroups[type] : -1;
}

void C_PrjStatLabelCallInfo::ApplyCallType(int type) {
    if (type == 0) m_used = 1;
    else if (int group = GroupOfCallType(type); group > 0) m_kind = group;
}

C_PrjStatLabelCallInfo* C_PrjStatLabelCallInfoList::AddCall(const char* name, int type, const char* file,
                                                            int32_t line) {
    if (!name) return nullptr;
    C_PrjStatLabelCallInfo* record = FindByName(name);
    if (!record) {
        record = new C_PrjStatLabelCallInfo(name, type, GetContext());
        PlaceInGroup(record, type);
    } else if (type == 0) {
        record->ApplyCallType(0);
    } else if (record->GetKind() == 0 || (record->GetKind() == 3 && type != 4)) {
        // TakeOut only unlinks the record, so it keeps its places and is re-inserted with a fresh
        // id.
        TakeOut(record);
        record->ApplyCallType(type);
        PlaceInGroup(record, type);
    }
    if (file) record->AddSrcFileLine(file, line);
    return record;
}

void C_PrjStatLabelCallInfoList::PlaceInGroup(C_PrjStatLabelCallInfo* record, int type) {
    int group = C_PrjStatLabelCallInfo::GroupOfCallType(type);
    int count = GetCount();
    int at = count;
    if (group >= 0) {
        int firstNotSmaller = -1, lastOfGroup = -1, firstHigher = -1;
        for (int i = 0; i < count; ++i) {
            C_PrjStatLabelCallInfo* other = ItemAt(i);
            if (other->GetKind() == group) {
                // Inserting kind 1 named C among 0 A, 1 B, 1 D, 2 C puts it at D's index 2; a
                // kind-1 E would follow the last kind-1 record, at 3.
                if (firstNotSmaller < 0 && CompareNames(other->GetName(), record->GetName()) >= 0) firstNotSmaller = i;
                lastOfGroup = i;
            } else if (other->GetKind() > group && firstHigher < 0) {
                firstHigher = i;
            }
        }
        if (firstNotSmaller >= 0) at = firstNotSmaller;
        else if (lastOfGroup >= 0) at = lastOfGroup + 1;
        else if (firstHigher >= 0) at = firstHigher;
    }
    Place(at, record);
}
