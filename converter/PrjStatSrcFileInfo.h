// C_PrjStatSrcFileInfo and C_PrjStatSrcFileInfoList: the reverse index of the project
// statistics. One record per source file lists, per record kind and in record-name order, the
// records that name the file. Records register themselves when they gain their first place in
// a file and unregister when they lose their last one; a file record lives while a resource or
// an audio equation names it (label calls, sections, RAM blocks and binaries do not keep it).
#pragma once

#include "common/CUElementList.h"
#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/PrjStatInfo.h"

class C_SrcFileLineList;

// What the index needs of a record besides its interface: its own list of places.
class I_PrjStatSrcRefHolder {
public:
    virtual C_SrcFileLineList* OwnSrcFileLines() = 0;

protected:
    ~I_PrjStatSrcRefHolder() = default;
};

class C_PrjStatSrcFileInfo : public C_CUItem, public I_PrjStatSrcFileInfo {
public:
    explicit C_PrjStatSrcFileInfo(const char* name) : m_name(name) {}

    const char* GetName() override { return m_name.c_str(); }
    I_CUElementList<I_PrjStatResInfo*>* GetResourceRefs() override { return &m_resources; }
    I_CUElementList<I_PrjStatAudioEquInfo*>* GetAudioEquationRefs() override { return &m_audioEquations; }
    I_CUElementList<I_PrjStatBinInfo*>* GetBinaryRefs() override { return &m_binaries; }

    C_CUElementList<I_PrjStatResInfo*>& Resources() { return m_resources; }
    C_CUElementList<I_PrjStatAudioEquInfo*>& AudioEquations() { return m_audioEquations; }
    C_CUElementList<I_PrjStatLabelCallInfo*>& LabelCalls() { return m_labelCalls; }
    C_CUElementList<I_PrjStatSectionInfo*>& Sections() { return m_sections; }
    C_CUElementList<I_PrjStatRamAllocateInfo*>& RamAllocations() { return m_ramAllocations; }
    C_CUElementList<I_PrjStatBinInfo*>& Binaries() { return m_binaries; }

    // True while a resource or an audio equation names the file.
    bool IsKeptAlive() { return m_resources.GetCount() > 0 || m_audioEquations.GetCount() > 0; }

private:
    C_CUElementList<I_PrjStatResInfo*> m_resources;
    C_CUElementList<I_PrjStatAudioEquInfo*> m_audioEquations;
    C_CUElementList<I_PrjStatLabelCallInfo*> m_labelCalls;
    C_CUElementList<I_PrjStatSectionInfo*> m_sections;
    C_CUElementList<I_PrjStatRamAllocateInfo*> m_ramAllocations;
    C_CUElementList<I_PrjStatBinInfo*> m_binaries;
    C_CUString m_name;
};

class C_PrjStatSrcFileInfoList
    : public C_CUCustomList<I_PrjStatSrcFileInfoList, C_PrjStatSrcFileInfo, I_PrjStatSrcFileInfo, 1> {
public:
    // The first record of the file, or null.
    C_PrjStatSrcFileInfo* FindByName(const char* file);

    // Find or create the file's record and add the record to that kind's references unless it
    // is there; 1, or 0 for a null file or record.
    int Register(const char* file, I_PrjStatResInfo* record) { return Add(file, record); }
    int Register(const char* file, I_PrjStatAudioEquInfo* record) { return Add(file, record); }
    int Register(const char* file, I_PrjStatLabelCallInfo* record) { return Add(file, record); }
    int Register(const char* file, I_PrjStatSectionInfo* record) { return Add(file, record); }
    int Register(const char* file, I_PrjStatRamAllocateInfo* record) { return Add(file, record); }
    int Register(const char* file, I_PrjStatBinInfo* record) { return Add(file, record); }

    // Take the record out of that kind's references; the file record goes when no resource or
    // audio equation is left. 1 (also when the file has no record).
    int Unregister(const char* file, I_PrjStatResInfo* record) { return Drop(file, record); }
    int Unregister(const char* file, I_PrjStatAudioEquInfo* record) { return Drop(file, record); }
    int Unregister(const char* file, I_PrjStatLabelCallInfo* record) { return Drop(file, record); }
    int Unregister(const char* file, I_PrjStatSectionInfo* record) { return Drop(file, record); }
    int Unregister(const char* file, I_PrjStatRamAllocateInfo* record) { return Drop(file, record); }
    int Unregister(const char* file, I_PrjStatBinInfo* record) { return Drop(file, record); }

    // Deletes the places in this file of every resource, audio equation, label call and section
    // that names it (the records stay), then the file record itself. 1.
    int RemoveFile(const char* file);

private:
    template <class I>
    int Add(const char* file, I* record);
    template <class I>
    int Drop(const char* file, I* record);
    int IndexOf(C_PrjStatSrcFileInfo* info) const;
};
