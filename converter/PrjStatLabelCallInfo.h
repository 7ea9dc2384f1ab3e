// C_PrjStatLabelCallInfo: a label named by the project's label calls, with its derived
// table-index label, a kind and a used flag. C_PrjStatLabelCallInfoList keeps its records
// grouped by kind (0, 1, 2, 3), by name inside a group, and records calls through AddCall.
//
// A call type t: 0 marks the label used; 1 and 3 give kind 1, 2 kind 2, 4 kind 3; other types
// change nothing.
#pragma once

#include "common/CUString.h"
#include "converter/PrjStatInfoBase.h"
#include "interfaces/PrjStatInfo.h"

class C_PrjStatLabelCallInfo
    : public C_PrjStatInfoBase<I_PrjStatNamedUIDInfo, I_PrjStatLabelCallInfo, kPrjStatLabelCallInfo> {
public:
    // A label of kind 1.
    C_PrjStatLabelCallInfo(const char* name, C_PrjStatSrcFileInfoList* context);
    // A label of kind 0 with the call type applied.
    C_PrjStatLabelCallInfo(const char* name, int type, C_PrjStatSrcFileInfoList* context);
    C_PrjStatLabelCallInfo(const C_PrjStatLabelCallInfo& other) = default;

    const char* GetName() override { return m_name.c_str(); }
    const char* GetItemName() override { return m_name.c_str(); }
    const char* GetTableIndexLabel() override { return m_tableIndexLabel.c_str(); }
    int32_t GetKind() override { return m_kind; }
    int32_t GetUsed() override { return m_used; }

    void ApplyCallType(int type);
    // The group a call type files a label under (-1: none, the label goes to the end).
    static int GroupOfCallType(int type);

private:
    C_CUString m_name;
    C_CUString m_tableIndexLabel;
    int32_t m_used = 0;
    int32_t m_kind = 0;
};

class C_PrjStatLabelCallInfoList : public C_PrjStatInfoListBase<I_PrjStatLabelCallInfoList, C_PrjStatLabelCallInfo,
                                                                I_PrjStatLabelCallInfo, C_PrjStatLabelCallInfoList> {
public:
    using C_PrjStatInfoListBase::C_PrjStatInfoListBase;

    // Records a call of the label: a new label is made with the type and placed in its group;
    // type 0 marks a known label used; a known label of kind 0 (or of kind 3 and a type other
    // than 4) takes the type and moves to its new group; anything else leaves it. The place is
    // added when a file is given. Null for a null name.
    C_PrjStatLabelCallInfo* AddCall(const char* name, int type, const char* file, int32_t line);

private:
    // Inserts the record where its group and name put it (type above 4: at the end).
    void PlaceInGroup(C_PrjStatLabelCallInfo* record, int type);
};
