// C_ModuleStatInfoMgr: the one object through which a build's module information is reached:
// the project statistics (the repository's lists), the settings managers (Cadenscript with its
// IR options, synthesizer library, LED/PWM pin map, IR protocols), the instrument index, the
// external-storage view, the resource-info manipulator and the build options' event-index
// records, through two interfaces with a fixed operation order. The converter uses only
// sub-interfaces 7 and 8; the init-table generator reads the same ids through the same slots.
//
//   C_ModuleStatInfoMgr info;                       // reads "spcust.ver" last, result unused
//   info.AddResInfo("Sound/a.wav", "main.asm", 3);
//   void* script = nullptr;
//   info.GetSubInterface(kSubCadenscriptInfo, &script);
#pragma once

#include <memory>
#include <string>

#include "common/CUString.h"
#include "converter/CadenscriptInfoMgr.h"
#include "converter/IRProtocol.h"
#include "converter/ModuleInfoObjects.h"
#include "converter/ResInfoRepository.h"
#include "converter/SynthLibConfigInfoMgr.h"
#include "interfaces/ModuleStatInfo.h"

// Every list operation of both interfaces is a one-line forward to a list held by m_repository, so
// the manager itself keeps only the two texts, the two values, the two event-index records, the
// settings managers and the attached pointers. Copying is deleted, so one instance stays the
// single owner of m_pinMap and of the repository's lists.
class C_ModuleStatInfoMgr : public I_ModuleStatInfoMgr, public I_ModuleStatInfoMgr2 {
public:
    // The program folder holds "spcust.ver", "Tarn.cfg" and the "IR" folder; empty: the
    // library's module folder.
    explicit C_ModuleStatInfoMgr(const std::string& programFolder = {});
    ~C_ModuleStatInfoMgr() override;
    C_ModuleStatInfoMgr(const C_ModuleStatInfoMgr&) = delete;
    C_ModuleStatInfoMgr& operator=(const C_ModuleStatInfoMgr&) = delete;

    // I_ModuleStatInfoMgr
    I_PrjStatResInfo* AddResInfo(const char* name, const char* file, int line) override;
    I_PrjStatAudioEquInfo* AddAudioEquInfo(const char* name, const char* file, int line) override;
    // m_text1 keeps its own copy of the text; GetText1 hands out a pointer into that member, not a
    // separate copy, so a caller that needs the text past a later SetText1 should copy it.
    void SetText1(const char* text) override { m_text1 = text; }
    const char* GetText1() override { return m_text1.c_str(); }
    void SetText2(const char* text) override { m_text2 = text; }
    const char* GetText2() override { return m_text2.c_str(); }
    // Lookups by name, base name and alias all go through Resources(), which dereferences the
    // repository's list pointer without a check.
    I_PrjStatResInfo* FindResInfo(const char* name) override { return Resources().FindByName(name); }
    I_PrjStatResInfoList* GetResInfoList() override { return &Resources(); }
    I_PrjStatAudioEquInfoList* GetAudioEquInfoList() override { return &AudioEquations(); }
    void SetValue1(int value) override { m_value1 = value; }
    int GetValue1() override { return m_value1; }
    int RemoveSrcFile(const char* file) override;
    // Source files, binaries, label calls, sections and RAM allocations are reached through the
    // repository's pointers directly, each call asking the repository again rather than keeping
    // the list.
    I_PrjStatSrcFileInfo* FindSrcFile(const char* file) override { return m_repository.SrcFiles()->FindByName(file); }
    I_PrjStatSrcFileInfoList* GetSrcFileList() override { return m_repository.SrcFiles(); }
    I_PrjStatAudioEquInfo* FindAudioEquInfo(const char* name) override { return AudioEquations().FindByName(name); }
    I_PrjStatAudioEquInfo* FindAudioEquInfoByKey(const char* key) override { return AudioEquations().FindByKey(key); }
    // The user-command record is reset, set and saved in place; GetUserCmdIndexInfo returns the
    // member's own address, so that pointer stays valid as long as this manager does.
    void ClearUserCmdIndexInfo() override { m_userCmdIndex.Clear(); }
    void SetUserCmdIndexInfo(const char* file, int line, int maxIndex) override {
        m_userCmdIndex.Set(file, line, maxIndex);
    }
    I_SrcEventIndexInfo* GetUserCmdIndexInfo() override { return &m_userCmdIndex; }
    // Returns whatever the record's Save answers, unchanged.
    int SaveUserCmdIndexInfo(I_CUIniFile* ini) override { return m_userCmdIndex.Save(ini); }
    I_PrjStatResInfo* FindResInfoByBaseName(const char* name) override { return Resources().FindByBaseName(name); }
    int ClearAllAliases() override;
    int GetSubInterface(int id, void** out) override;
    I_PrjStatResInfo* FindResInfoByAlias(const char* alias) override { return Resources().FindByAlias(alias); }
    I_PrjStatAudioEquInfo* FindAudioEquInfoByAlias(const char* alias) override {
        return AudioEquations().FindByAlias(alias);
    }
    int CollectRelatedSrcFiles(const char* file, I_CUStringList* files) override;
    int RemoveResInfo(const char* name) override { return Resources().Remove(name); }
    int RemoveResInfoSrcLine(const char* name, const char* file, int line) override {
        return Resources().RemoveSrcFileLine(name, file, line);
    }
    int RemoveAudioEquInfo(const char* name) override { return AudioEquations().Remove(name); }
    int RemoveAudioEquInfoSrcLine(const char* name, const char* file, int line) override {
        return AudioEquations().RemoveSrcFileLine(name, file, line);
    }
    void ClearInstrumentIndexInfo() override;
    // The instrument record works like the user-command one: file, line and maxIndex are handed to
    // it as they are, and the getter returns the member itself.
    void SetInstrumentIndexInfo(const char* file, int line, int maxIndex) override {
        m_instrumentEventIndex.Set(file, line, maxIndex);
    }
    I_SrcEventIndexInfo* GetInstrumentEventIndexInfo() override { return &m_instrumentEventIndex; }
    int SaveInstrumentIndexInfo(I_CUIniFile* ini) override { return m_instrumentEventIndex.Save(ini); }
    int GetValue2() override { return m_value2; }
    void SetValue2(int value) override { m_value2 = value; }
    I_PrjStatBinInfo* AddBinInfo(const char* name, const char* alias, int32_t pair1First, int32_t pair1Second,
                                 int32_t pair2First, int32_t pair2Second, int32_t uidValue, int32_t value2) override;
    I_PrjStatBinInfo* FindBinInfo(const char* name) override { return m_repository.Binaries()->FindByName(name); }
    I_PrjStatBinInfoList* GetBinInfoList() override { return m_repository.Binaries(); }
    int RemoveBinInfo(const char* name) override { return m_repository.Binaries()->Remove(name); }
    void MergeConfigFrom(int flag, I_ModuleStatInfoMgr* other) override;

    // I_ModuleStatInfoMgr2
    I_PrjStatAudioEquInfo* AddAudioEquInfoWithKey(const char* name, const char* key, const char* file,
                                                  int line) override {
        // Unlike AddAudioEquInfo, this path identifies an entry by name and key together;
        // FindAudioEquInfoByNameAndKey and RemoveAudioEquInfoByNameAndKey look it up by the same
        // pair.
        return AudioEquations().FindOrCreateWithKey(name, key, file, line);
    }
    I_PrjStatAudioEquInfo* FindAudioEquInfoByNameAndKey(const char* name, const char* key) override {
        return AudioEquations().FindByNameAndKey(name, key);
    }
    int RemoveAudioEquInfoByNameAndKey(const char* name, const char* key) override {
        return AudioEquations().RemoveByNameAndKey(name, key);
    }
    // Label calls carry a type besides the name and source position. Removal is either of the
    // whole entry by name or of one file and line under it, as for resources, audio equations,
    // sections and RAM allocations.
    I_PrjStatLabelCallInfo* AddLabelCall(const char* name, int type, const char* file, int line) override {
        return m_repository.LabelCalls()->AddCall(name, type, file, line);
    }
    int RemoveLabelCall(const char* name) override { return m_repository.LabelCalls()->Remove(name); }
    int RemoveLabelCallSrcLine(const char* name, const char* file, int line) override {
        return m_repository.LabelCalls()->RemoveSrcFileLine(name, file, line);
    }
    I_PrjStatLabelCallInfo* FindLabelCall(const char* name) override {
        return m_repository.LabelCalls()->FindByName(name);
    }
    I_PrjStatLabelCallInfoList* GetLabelCallList() override { return m_repository.LabelCalls(); }
    I_PrjStatSectionInfo* AddSection(const char* name, const char* file, int line) override;
    int RemoveSection(const char* name) override { return m_repository.Sections()->Remove(name); }
    int RemoveSectionSrcLine(const char* name, const char* file, int line) override {
        return m_repository.Sections()->RemoveSrcFileLine(name, file, line);
    }
    I_PrjStatSectionInfo* FindSection(const char* name) override { return m_repository.Sections()->FindByName(name); }
    I_PrjStatSectionInfoList* GetSectionList() override { return m_repository.Sections(); }
    // The size goes to the RAM-allocation list together with the name and source position; nothing
    // here checks it.
    I_PrjStatRamAllocateInfo* AddRamAllocation(const char* name, int size, const char* file, int line) override {
        return m_repository.RamAllocations()->AddAllocation(name, size, file, line);
    }
    int RemoveRamAllocation(const char* name) override { return m_repository.RamAllocations()->Remove(name); }
    int RemoveRamAllocationSrcLine(const char* name, const char* file, int line) override {
        return m_repository.RamAllocations()->RemoveSrcFileLine(name, file, line);
    }
    I_PrjStatRamAllocateInfo* FindRamAllocation(const char* name) override {
        return m_repository.RamAllocations()->FindByName(name);
    }
    I_PrjStatRamAllocateInfoList* GetRamAllocationList() override { return m_repository.RamAllocations(); }
    // The resolver is stored as a plain pointer; setting it again overwrites the previous one, and
    // the setter releases nothing.
    void SetIdResolver(I_SubInterfaceResolver* resolver) override { m_idResolver = resolver; }
    I_SubInterfaceResolver* TakeIdResolver() override;
    // The two attached objects are untyped pointers; the setters only store them, overwriting any
    // earlier one, until the matching Take method is called.
    void SetAttachedObject10(void* object) override { m_attached10 = object; }
    void* TakeAttachedObject10() override;
    void SetAttachedObject11(void* object) override { m_attached11 = object; }
    void* TakeAttachedObject11() override;
    void ClearBinInfoList() override;

    // These accessors are not part of either interface and return references to members, valid for
    // this manager's lifetime.
    C_SynthLibConfigInfoMgr& SynthLibConfig() { return m_synthLibConfig; }
    // Null when the LED/PWM engine is not part of the build.
    I_VexilonPinMapInfoMgr* PinMap() { return m_pinMap.get(); }
    C_CadenscriptInfoMgr& Cadenscript() { return m_cadenscript; }
    C_ResInfoRepository& Repository() { return m_repository; }
    // What reading "spcust.ver" at construction answered (the contents are not used).
    int GetVersionFileResult() const { return m_versionFileResult; }

private:
    // Both helpers dereference the repository's list pointers, so every resource and
    // audio-equation call above needs those lists to exist.
    C_PrjStatResInfoList& Resources() { return *m_repository.Resources(); }
    C_PrjStatAudioEquInfoList& AudioEquations() { return *m_repository.AudioEquations(); }

    // Declared first, so it is built before, and destroyed after, every other member.
    C_ResInfoRepository m_repository;
    // Each event-index record is built with its own name, which keeps the user-command and
    // instrument records apart.
    C_SrcEventIndexInfo m_userCmdIndex{"UserCmd"};
    C_SrcEventIndexInfo m_instrumentEventIndex{"Instrument"};
    C_InstrumentIndexInfo m_instrumentIndex;
    C_ModuleStatResInfoManipulator m_manipulator;
    C_CadenscriptInfoMgr m_cadenscript;
    C_SynthLibConfigInfoMgr m_synthLibConfig;
    // Owned through unique_ptr, so it is deleted with the manager; PinMap returns it without
    // giving up ownership.
    std::unique_ptr<I_VexilonPinMapInfoMgr> m_pinMap;
    C_ExtStorageInfoMgr m_extStorage;
    // The resolver and the two attached objects start as null until their setters are called.
    I_SubInterfaceResolver* m_idResolver = nullptr;
    void* m_attached10 = nullptr;
    void* m_attached11 = nullptr;
    C_IRProtocolInfoMgr m_irProtocols;
    C_CUString m_text1;
    C_CUString m_text2;
    // Plain ints with no range checked here: any value given to SetValue1 or SetValue2 comes back
    // unchanged from the getter.
    int m_value1 = 0;
    int m_value2 = 0;
    // Zero until the constructor stores the answer.
    int m_versionFileResult = 0;
};
