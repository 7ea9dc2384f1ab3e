// C_SrcEventIndexInfo, C_InstrumentIndexInfo, C_ExtStorageInfoMgr and
// C_ModuleStatResInfoManipulator: the small objects the module-information manager embeds and
// hands out (the build options' event-index records, the instrument index, the external-storage
// view of the statistics and the resource-info manipulator).
#pragma once

#include "common/CUList.h"
#include "common/CUString.h"
#include "converter/ResInfoRepository.h"
#include "interfaces/ModuleStatInfo.h"

// Where the highest event index of one kind is; saved in "BuildOption" as "<prefix>SrcFile",
// "<prefix>SrcLineNo" and "<prefix>MaxIndexNo".
class C_SrcEventIndexInfo : public I_SrcEventIndexInfo {
public:
    // The prefix is fixed for the object's life and names the three keys Save writes.
    explicit C_SrcEventIndexInfo(const char* prefix) : m_prefix(prefix) {}
    virtual ~C_SrcEventIndexInfo() = default;

    const char* GetSrcFile() override { return m_file.c_str(); }
    int32_t GetLine() override { return m_line; }
    int32_t GetMaxIndex() override { return m_maxIndex; }

    void Set(const char* file, int32_t line, int32_t maxIndex);
    // Source file "", line 0, maximum index -1.
    void Clear() { Set(nullptr, 0, -1); }
    // 1 when all three keys were set; stops at the first that fails.
    int Save(I_CUIniFile* ini);

private:
    C_CUString m_prefix;
    C_CUString m_file;
    int32_t m_line = 0;
    int32_t m_maxIndex = -1;
};

// The instrument index: a list of per-file records, each with one value, plus a table from
// instrument number to record, saved in the "Instrument Index Info" section.
class C_InstrumentIndexInfo : public I_InstrumentIndexInfo {
public:
    static constexpr const char* kSectionName = "Instrument Index Info";
    // Bounds every number check. Unsigned numbers of 256 or more are refused, and so are signed
    // ones that are negative.
    static constexpr int kNumbers = 256;

    C_InstrumentIndexInfo();

    int AddInstrument(I_CUElementList<int32_t>* numbers, const char* file, int32_t value) override;
    int SetInstrumentIndex(uint32_t number, const char* file, int32_t value) override;
    int SetInstrumentValue(const char* file, int32_t value) override;
    int GetInstrumentIndices(const char* file, I_CUElementList<int32_t>* numbers, int32_t* value) override;
    const char* GetInstrumentAt(uint32_t number, int32_t* value) override;
    int HasInstrumentAt(uint32_t number) override;
    int SaveInstrumentIndex(I_CUIniFile* ini) override;
    int LoadInstrumentIndex(I_CUIniFile* ini) override;

    // Forgets every file and number.
    void Clear();

private:
    // One file name and its value, shared by every instrument number that points at it; files are
    // matched with NamesEqual.
    class C_InstrumentInfo : public C_CUItem {
    public:
        C_InstrumentInfo(const char* file, int32_t value) : file(file), value(value) {}
        C_CUString file;
        int32_t value;
    };
    C_InstrumentInfo* Find(const char* file);
    // Appends a record with value 0 when the file is not found.
    C_InstrumentInfo* FindOrAppend(const char* file);

    // The record order gives the 1-based index n of each "InstrumentFile<n>_Index" key on save and
    // load.
    C_CUList<C_InstrumentInfo, C_InstrumentInfo, 1> m_records;
    C_InstrumentInfo* m_table[kNumbers];  // by instrument number; null: unassigned
};

// A view over the repository's external-storage lists; its sub-interface lookups go to the owning
// manager.
class C_ExtStorageInfoMgr : public I_ExtStorageInfoMgr {
public:
    C_ExtStorageInfoMgr(I_ModuleStatInfoMgr* owner, C_ResInfoRepository& repository)
        : m_owner(owner),
          m_resources(repository.ExtStorageResources()),
          m_audioEquations(repository.ExtStorageAudioEquations()) {}

    // Forwarding means that asking this view for an id yields the same objects as asking the
    // manager.
    int GetSubInterface(int id, void** out) override { return m_owner->GetSubInterface(id, out); }
    I_PrjStatResInfo* AddExtResInfo(const char* name, const char* file, int line) override;
    I_PrjStatAudioEquInfo* AddExtAudioEquInfoWithKey(const char* name, const char* key, const char* file,
                                                     int line) override {
        return m_audioEquations->FindOrCreateWithKey(name, key, file, line);
    }
    I_PrjStatResInfo* FindExtResInfo(const char* name) override { return m_resources->FindByName(name); }
    I_PrjStatResInfo* FindExtResInfoByBaseName(const char* name) override { return m_resources->FindByBaseName(name); }
    I_PrjStatResInfoList* GetExtResInfoList() override { return m_resources; }
    I_PrjStatAudioEquInfoList* GetExtAudioEquInfoList() override { return m_audioEquations; }
    I_PrjStatAudioEquInfo* FindExtAudioEquInfo(const char* name) override { return m_audioEquations->FindByName(name); }
    I_PrjStatAudioEquInfo* FindExtAudioEquInfoByKey(const char* key) override {
        return m_audioEquations->FindByKey(key);
    }
    I_PrjStatAudioEquInfo* FindExtAudioEquInfoByNameAndKey(const char* name, const char* key) override {
        return m_audioEquations->FindByNameAndKey(name, key);
    }
    int RemoveExtResInfo(const char* name) override { return m_resources->Remove(name); }
    int RemoveExtResInfoSrcLine(const char* name, const char* file, int line) override {
        return m_resources->RemoveSrcFileLine(name, file, line);
    }
    int RemoveExtAudioEquInfo(const char* name) override { return m_audioEquations->Remove(name); }
    int RemoveExtAudioEquInfoByNameAndKey(const char* name, const char* key) override {
        return m_audioEquations->RemoveByNameAndKey(name, key);
    }
    int RemoveExtAudioEquInfoSrcLine(const char* name, const char* file, int line) override {
        return m_audioEquations->RemoveSrcFileLine(name, file, line);
    }
    // The value is only stored here; no method of this class saves or loads it.
    void SetExtValue(int32_t value) override { m_value = value; }
    int32_t GetExtValue() override { return m_value; }

private:
    I_ModuleStatInfoMgr* m_owner;
    C_PrjStatResInfoList* m_resources;
    C_PrjStatAudioEquInfoList* m_audioEquations;
    int32_t m_value = 0;
};

class C_ModuleStatResInfoManipulator : public I_ResInfoManipulator {
public:
    explicit C_ModuleStatResInfoManipulator(I_ModuleStatInfoMgr* owner) : m_owner(owner) {}

    int CopyResInfoTo(const char* baseName, I_ResInfoHost* host) override;
    int CopyResInfoFrom(I_ResInfoHost* host, int32_t key1, int32_t key2) override;

private:
    // The manager whose records are copied; it is not owned.
    I_ModuleStatInfoMgr* m_owner;
};
