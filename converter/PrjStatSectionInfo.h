// The two small record kinds of the project statistics: C_PrjStatSectionInfo names a section of
// the project; C_PrjStatRamAllocateInfo a block of RAM with its size, which its list lays out
// one block after another from address 0 after every change.
#pragma once

#include "common/CUString.h"
#include "converter/PrjStatInfoBase.h"
#include "interfaces/PrjStatInfo.h"

class C_PrjStatSectionInfo
    : public C_PrjStatInfoBase<I_PrjStatNamedUIDInfo, I_PrjStatSectionInfo, kPrjStatSectionInfo> {
public:
    C_PrjStatSectionInfo(const char* name, C_PrjStatSrcFileInfoList* context)
        : C_PrjStatInfoBase(context), m_name(name) {}
    C_PrjStatSectionInfo(const C_PrjStatSectionInfo& other) = default;

    const char* GetName() override { return m_name.c_str(); }
    const char* GetItemName() override { return m_name.c_str(); }

private:
    C_CUString m_name;
};

class C_PrjStatSectionInfoList : public C_PrjStatInfoListBase<I_PrjStatSectionInfoList, C_PrjStatSectionInfo,
                                                              I_PrjStatSectionInfo, C_PrjStatSectionInfoList> {
public:
    using C_PrjStatInfoListBase::C_PrjStatInfoListBase;
};

class C_PrjStatRamAllocateInfo
    : public C_PrjStatInfoBase<I_PrjStatNamedUIDInfo, I_PrjStatRamAllocateInfo, kPrjStatRamAllocateInfo> {
public:
    // A block of size 1.
    C_PrjStatRamAllocateInfo(const char* name, C_PrjStatSrcFileInfoList* context)
        : C_PrjStatRamAllocateInfo(name, 1, context) {}
    C_PrjStatRamAllocateInfo(const char* name, int32_t size, C_PrjStatSrcFileInfoList* context)
        : C_PrjStatInfoBase(context), m_name(name), m_size(size) {}
    C_PrjStatRamAllocateInfo(const C_PrjStatRamAllocateInfo& other) = default;

    const char* GetName() override { return m_name.c_str(); }
    const char* GetItemName() override { return m_name.c_str(); }
    void GetRange(int32_t* start, int32_t* end) override {
        if (start) *start = m_start;
        if (end) *end = m_end;
    }

    int32_t GetSize() const { return m_size; }
    // Places the block at the address; answers the address after it.
    int32_t LayOutAt(int32_t address);

private:
    C_CUString m_name;
    int32_t m_size;
    int32_t m_start = 0;
    int32_t m_end = 0;
};

class C_PrjStatRamAllocateInfoList
    : public C_PrjStatInfoListBase<I_PrjStatRamAllocateInfoList, C_PrjStatRamAllocateInfo, I_PrjStatRamAllocateInfo,
                                   C_PrjStatRamAllocateInfoList> {
public:
    using C_PrjStatInfoListBase::C_PrjStatInfoListBase;

    int32_t GetTotalSize() override;
    I_PrjStatResUIDInfo* FindOrCreate(const char* name, const char* file, int32_t line) override;
    int Remove(const char* name) override;
    int RemoveSrcFileLine(const char* name, const char* file, int32_t line) override;

    // A new block of that size placed in name order (a known name keeps its old size); the place
    // is added when a file is given; the layout follows. Null for a null name.
    C_PrjStatRamAllocateInfo* AddAllocation(const char* name, int32_t size, const char* file, int32_t line);
    // Lays the blocks out in list order from address 0.
    void RecomputeLayout();
};
