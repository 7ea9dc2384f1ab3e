// A module-information model for the LED/PWM tests: it answers only sub-interface 8 with the
// pin map it is given; every other operation is a no-op.
#pragma once

#include "interfaces/ModuleStatInfo.h"

// Hands the pin map it was built with to any caller that asks for kSubVexilonPinMap. Every other
// method returns null or 0, or does nothing, so code under test sees an empty module apart from
// that map.
class C_PinMapOnlyModuleInfo : public I_ModuleStatInfoMgr {
public:
    // The pointer is neither owned nor checked. It may be null, in which case the pin-map request
    // reports failure.
    explicit C_PinMapOnlyModuleInfo(I_VexilonPinMapInfoMgr* pinMap) : m_pinMap(pinMap) {}

    int GetSubInterface(int id, void** out) override {
        // A null out pointer gives 0 and nothing is written.
        if (!out) return 0;
        *out = id == kSubVexilonPinMap ? m_pinMap : nullptr;
        // Returns 1 only when a non-null interface was handed out, so a null pin map looks the
        // same as an unknown id.
        return *out ? 1 : 0;
    }
    // Add methods return null, so no resource or equation info is created.
    I_PrjStatResInfo* AddResInfo(const char*, const char*, int) override { return nullptr; }
    I_PrjStatAudioEquInfo* AddAudioEquInfo(const char*, const char*, int) override { return nullptr; }
    void SetText1(const char*) override {}
    const char* GetText1() override { return nullptr; }
    void SetText2(const char*) override {}
    const char* GetText2() override { return nullptr; }
    I_PrjStatResInfo* FindResInfo(const char*) override { return nullptr; }
    I_PrjStatResInfoList* GetResInfoList() override { return nullptr; }
    I_PrjStatAudioEquInfoList* GetAudioEquInfoList() override { return nullptr; }
    void SetValue1(int) override {}
    int GetValue1() override { return 0; }
    // Removals report 0 and there is nothing to remove.
    int RemoveSrcFile(const char*) override { return 0; }
    I_PrjStatSrcFileInfo* FindSrcFile(const char*) override { return nullptr; }
    I_PrjStatSrcFileInfoList* GetSrcFileList() override { return nullptr; }
    I_PrjStatAudioEquInfo* FindAudioEquInfo(const char*) override { return nullptr; }
    I_PrjStatAudioEquInfo* FindAudioEquInfoByKey(const char*) override { return nullptr; }
    void ClearUserCmdIndexInfo() override {}
    void SetUserCmdIndexInfo(const char*, int, int) override {}
    I_SrcEventIndexInfo* GetUserCmdIndexInfo() override { return nullptr; }
    // Save methods write nothing to the given ini file and return 0.
    int SaveUserCmdIndexInfo(I_CUIniFile*) override { return 0; }
    I_PrjStatResInfo* FindResInfoByBaseName(const char*) override { return nullptr; }
    int ClearAllAliases() override { return 0; }
    I_PrjStatResInfo* FindResInfoByAlias(const char*) override { return nullptr; }
    I_PrjStatAudioEquInfo* FindAudioEquInfoByAlias(const char*) override { return nullptr; }
    int CollectRelatedSrcFiles(const char*, I_CUStringList*) override { return 0; }
    int RemoveResInfo(const char*) override { return 0; }
    int RemoveResInfoSrcLine(const char*, const char*, int) override { return 0; }
    int RemoveAudioEquInfo(const char*) override { return 0; }
    int RemoveAudioEquInfoSrcLine(const char*, const char*, int) override { return 0; }
    void ClearInstrumentIndexInfo() override {}
    void SetInstrumentIndexInfo(const char*, int, int) override {}
    I_SrcEventIndexInfo* GetInstrumentEventIndexInfo() override { return nullptr; }
    int SaveInstrumentIndexInfo(I_CUIniFile*) override { return 0; }
    int GetValue2() override { return 0; }
    void SetValue2(int) override {}
    // Bin info is never stored; adding returns null and all the numeric arguments are ignored.
    I_PrjStatBinInfo* AddBinInfo(const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t) override {
        return nullptr;
    }
    I_PrjStatBinInfo* FindBinInfo(const char*) override { return nullptr; }
    I_PrjStatBinInfoList* GetBinInfoList() override { return nullptr; }
    int RemoveBinInfo(const char*) override { return 0; }
    // Merging from another module does nothing, so the pin map given here is the only state this
    // object has.
    void MergeConfigFrom(int, I_ModuleStatInfoMgr*) override {}

private:
    // Kept exactly as passed to the constructor and returned by GetSubInterface.
    I_VexilonPinMapInfoMgr* m_pinMap;
};
