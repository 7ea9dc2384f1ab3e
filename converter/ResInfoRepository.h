// C_ResInfoRepository: the store of a build's project statistics inside the module-information
// manager: nine lists made once, every record list sharing the source-file index as context.
#pragma once

#include "converter/PrjStatAudioEquInfo.h"
#include "converter/PrjStatLabelCallInfo.h"
#include "converter/PrjStatResInfo.h"
#include "converter/PrjStatSectionInfo.h"
#include "converter/PrjStatSrcFileInfo.h"

class C_ResInfoRepository {
public:
    // Builds the index, then the record lists in table order with the index as their context.
    C_ResInfoRepository();
    // Binaries, the index, then rows 7 to 1: lists never touch the index when they go.
    virtual ~C_ResInfoRepository();
    C_ResInfoRepository(const C_ResInfoRepository&) = delete;
    C_ResInfoRepository& operator=(const C_ResInfoRepository&) = delete;

    C_PrjStatResInfoList* Resources() { return m_resources; }
    C_PrjStatAudioEquInfoList* AudioEquations() { return m_audioEquations; }
    C_PrjStatLabelCallInfoList* LabelCalls() { return m_labelCalls; }
    C_PrjStatSectionInfoList* Sections() { return m_sections; }
    C_PrjStatRamAllocateInfoList* RamAllocations() { return m_ramAllocations; }
    C_PrjStatResInfoList* ExtStorageResources() { return m_extResources; }
    C_PrjStatAudioEquInfoList* ExtStorageAudioEquations() { return m_extAudioEquations; }
    C_PrjStatSrcFileInfoList* SrcFiles() { return m_srcFiles; }
    C_PrjStatBinInfoList* Binaries() { return m_binaries; }

private:
    C_PrjStatSrcFileInfoList* m_srcFiles;
    C_PrjStatResInfoList* m_resources;
    C_PrjStatAudioEquInfoList* m_audioEquations;
    C_PrjStatLabelCallInfoList* m_labelCalls;
    C_PrjStatSectionInfoList* m_sections;
    C_PrjStatRamAllocateInfoList* m_ramAllocations;
    C_PrjStatResInfoList* m_extResources;
    C_PrjStatAudioEquInfoList* m_extAudioEquations;
    C_PrjStatBinInfoList* m_binaries;
};
