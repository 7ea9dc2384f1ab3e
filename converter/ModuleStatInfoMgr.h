// C_ModuleStatInfoMgr: the one object through which a build's module information is reached.
// This is its frame: the two interfaces with their fixed operation order, the texts, values,
// attached objects and id resolver, and the settings managers the converter needs (sub-interface
// 7, the synthesizer-library configuration, and 8, the LED/PWM pin map when the engine provides
// one). The project statistics lists and the other settings managers are not held yet: their
// lookups answer null or 0, and GetSubInterface answers 0 for their ids.
#pragma once

#include <memory>

#include "common/CUString.h"
#include "converter/SynthLibConfigInfoMgr.h"
#include "interfaces/ModuleStatInfo.h"

class C_ModuleStatInfoMgr : public I_ModuleStatInfoMgr, public I_ModuleStatInfoMgr2 {
public:
    C_ModuleStatInfoMgr();
    ~C_ModuleStatInfoMgr() override;
    C_ModuleStatInfoMgr(const C_ModuleStatInfoMgr&) = delete;
    C_ModuleStatInfoMgr& operator=(const C_ModuleStatInfoMgr&) = delete;

    // I_ModuleStatInfoMgr
    I_PrjStatResInfo* AddResInfo(const char* name, const char* file, int line) override;
    I_PrjStatAudioEquInfo* AddAudioEquInfo(const char* name, const char* file, int line) override;
    void SetText1(const char* text) override { m_text1 = text; }
    const char* GetText1() override { return m_text1.c_str(); }
    void SetText2(const char* text) override { m_text2 = text; }
    const char* GetText2() override { return m_text2.c_str(); }
    I_PrjStatResInfo* FindResInfo(const char* name) override;
    I_PrjStatResInfoList* GetResInfoList() override { return nullptr; }
    I_PrjStatAudioEquInfoList* GetAudioEquInfoList() override { return nullptr; }
    void SetValue1(int value) override { m_value1 = value; }
    int GetValue1() override { return m_value1; }
    int RemoveSrcFile(const char* file) override;
    I_PrjStatSrcFileInfo* FindSrcFile(const char* file) override;
    I_PrjStatSrcFileInfoList* GetSrcFileList() override { return nullptr; }
    I_PrjStatAudioEquInfo* FindAudioEquInfo(const char* name) override;
    I_PrjStatAudioEquInfo* FindAudioEquInfoByKey(const char* key) override;
    void ClearUserCmdIndexInfo() override {}
    void SetUserCmdIndexInfo(const char*, int, int) override {}
    I_SrcEventIndexInfo* GetUserCmdIndexInfo() override { return nullptr; }
    int SaveUserCmdIndexInfo(I_CUIniFile*) override { return 0; }
    I_PrjStatResInfo* FindResInfoByBaseName(const char* name) override;
    int ClearAllAliases() override { return 0; }
    int GetSubInterface(int id, void** out) override;
    I_PrjStatResInfo* FindResInfoByAlias(const char* alias) override;
    I_PrjStatAudioEquInfo* FindAudioEquInfoByAlias(const char* alias) override;
    int CollectRelatedSrcFiles(const char* file, I_CUStringList* files) override;
    int RemoveResInfo(const char* name) override;
    int RemoveResInfoSrcLine(const char* name, const char* file, int line) override;
    int RemoveAudioEquInfo(const char* name) override;
    int RemoveAudioEquInfoSrcLine(const char* name, const char* file, int line) override;
    void ClearInstrumentIndexInfo() override {}
    void SetInstrumentIndexInfo(const char*, int, int) override {}
    I_SrcEventIndexInfo* GetInstrumentEventIndexInfo() override { return nullptr; }
    int SaveInstrumentIndexInfo(I_CUIniFile*) override { return 0; }
    int GetValue2() override { return m_value2; }
    void SetValue2(int value) override { m_value2 = value; }
    I_PrjStatBinInfo* AddBinInfo(const char* name, const char* alias, int32_t pair1First, int32_t pair1Second,
                                 int32_t pair2First, int32_t pair2Second, int32_t uidValue, int32_t value2) override;
    I_PrjStatBinInfo* FindBinInfo(const char* name) override;
    I_PrjStatBinInfoList* GetBinInfoList() override { return nullptr; }
    int RemoveBinInfo(const char* name) override;
    void MergeConfigFrom(int flag, I_ModuleStatInfoMgr* other) override;

    // I_ModuleStatInfoMgr2
    I_PrjStatAudioEquInfo* AddAudioEquInfoWithKey(const char* name, const char* key, const char* file,
                                                  int line) override;
    I_PrjStatAudioEquInfo* FindAudioEquInfoByNameAndKey(const char* name, const char* key) override;
    int RemoveAudioEquInfoByNameAndKey(const char* name, const char* key) override;
    I_PrjStatLabelCallInfo* AddLabelCall(const char* name, int type, const char* file, int line) override;
    int RemoveLabelCall(const char* name) override;
    int RemoveLabelCallSrcLine(const char* name, const char* file, int line) override;
    I_PrjStatLabelCallInfo* FindLabelCall(const char* name) override;
    I_PrjStatLabelCallInfoList* GetLabelCallList() override { return nullptr; }
    I_PrjStatSectionInfo* AddSection(const char* name, const char* file, int line) override;
    int RemoveSection(const char* name) override;
    int RemoveSectionSrcLine(const char* name, const char* file, int line) override;
    I_PrjStatSectionInfo* FindSection(const char* name) override;
    I_PrjStatSectionInfoList* GetSectionList() override { return nullptr; }
    I_PrjStatRamAllocateInfo* AddRamAllocation(const char* name, int size, const char* file, int line) override;
    int RemoveRamAllocation(const char* name) override;
    int RemoveRamAllocationSrcLine(const char* name, const char* file, int line) override;
    I_PrjStatRamAllocateInfo* FindRamAllocation(const char* name) override;
    I_PrjStatRamAllocateInfoList* GetRamAllocationList() override { return nullptr; }
    void SetIdResolver(I_SubInterfaceResolver* resolver) override { m_idResolver = resolver; }
    I_SubInterfaceResolver* TakeIdResolver() override;
    void SetAttachedObject10(void* object) override { m_attached10 = object; }
    void* TakeAttachedObject10() override;
    void SetAttachedObject11(void* object) override { m_attached11 = object; }
    void* TakeAttachedObject11() override;
    void ClearBinInfoList() override {}

    C_SynthLibConfigInfoMgr& SynthLibConfig() { return m_synthLibConfig; }
    // Null when the LED/PWM engine is not part of the build.
    I_VexilonPinMapInfoMgr* PinMap() { return m_pinMap.get(); }

private:
    C_SynthLibConfigInfoMgr m_synthLibConfig;
    std::unique_ptr<I_VexilonPinMapInfoMgr> m_pinMap;
    I_SubInterfaceResolver* m_idResolver = nullptr;
    void* m_attached10 = nullptr;
    void* m_attached11 = nullptr;
    C_CUString m_text1;
    C_CUString m_text2;
    int m_value1 = 0;
    int m_value2 = 0;
};
