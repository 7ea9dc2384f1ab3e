// C_MergeROMLocator: the conversion context of a converter run. It carries what the pipeline
// needs from one job to the next: the run's module information, the project path (whose folder
// receives the outputs and holds "BuildInfo.bin"), the run flags, the audio-service handles of
// the resampling step while it runs, and two lists of files to delete when the context ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/CUDllFile.h"
#include "converter/FileRemover.h"
#include "interfaces/ModuleStatInfo.h"
#include "platform/MessageTarget.h"

namespace platform {
class CommitGroup;
}
namespace buildoutput {
class C_OutputRules;
}

// An item of a play-table generator; deleted through its own destructor.
class C_PlayWTableItem {
public:
    virtual ~C_PlayWTableItem() = default;
};

// A play-table generator: a mode word and the items it owns.
class C_PlayWTableGen {
public:
    explicit C_PlayWTableGen(int32_t mode) : m_mode(mode) {}
    virtual ~C_PlayWTableGen() = default;
    int32_t GetMode() const { return m_mode; }
    std::vector<std::unique_ptr<C_PlayWTableItem>>& Items() { return m_items; }

private:
    int32_t m_mode;
    std::vector<std::unique_ptr<C_PlayWTableItem>> m_items;
};

// Helper of the new output layout; it holds no data.
class C_NewFormatHelper {};

// An outside service object the context may hold; released through itself.
class I_OutsideService {
public:
    virtual void Release() = 0;

protected:
    ~I_OutsideService() = default;
};

// One entry of the per-resource table: a resource name and a line number.
struct S_ResourceEntry {
    std::string name;
    int32_t line = 0;
};

class C_MergeROMLocator {
public:
    C_MergeROMLocator();
    virtual ~C_MergeROMLocator();
    C_MergeROMLocator(const C_MergeROMLocator&) = delete;
    C_MergeROMLocator& operator=(const C_MergeROMLocator&) = delete;

    // The first pass of a run: the run's manager, project path and rebuild-all flag; every job
    // field goes back to its empty state.
    void SetRunSettings(I_ModuleStatInfoMgr* moduleInfo, const std::string& projectPath, int32_t rebuildAll);

    I_ModuleStatInfoMgr* GetModuleInfo() const { return m_moduleInfo; }
    const std::string& GetProjectPath() const { return m_projectPath; }
    int32_t GetRebuildAll() const { return m_rebuildAll; }
    platform::WindowHandle GetOwnerWindow() const { return m_ownerWindow; }
    // Where the jobs hand their finished outputs for the run to commit several at once; null (the
    // default) commits each output as its job writes it. Not owned.
    platform::CommitGroup* GetOutputCommits() const { return m_outputCommits; }
    void SetOutputCommits(platform::CommitGroup* group) { m_outputCommits = group; }
    // Whose files the job document's names are (its sources and the tool project's files): a job
    // whose output would take one's place is refused before any step runs. Null (the default) checks
    // nothing but the file kinds. Not owned.
    const buildoutput::C_OutputRules* GetOutputRules() const { return m_outputRules; }
    void SetOutputRules(const buildoutput::C_OutputRules* rules) { m_outputRules = rules; }
    int32_t GetKeepSerialLed() const { return m_keepSerialLed; }
    int32_t GetTempListChoice() const { return m_tempListChoice; }
    void SetTempListChoice(int32_t choice) { m_tempListChoice = choice; }

    // The per-resource table entry whose name equals the given one without regard to case.
    const S_ResourceEntry* FindResourceEntry(const char* name) const;
    std::vector<S_ResourceEntry>& ResourceTable() { return m_resourceTable; }

    // Takes over an outside service and the module it came from; both are released at the end.
    void SetOutsideService(ModuleHandle module, I_OutsideService* service);

    // The two temp-file lists; the destructor empties the first when the temp-file list choice
    // is not 0, the second otherwise.
    C_FileRemover& TempFiles(int which) { return which == 0 ? m_tempFiles1 : m_tempFiles2; }
    const std::vector<std::unique_ptr<C_PlayWTableGen>>& PlayTableGenerators() const { return m_generators; }

    // Handles of the audio services, filled and released by the resampling step of one job.
    struct S_AudioServices {
        ModuleHandle module = nullptr;
        void* resampler = nullptr;
        void* reader = nullptr;
        void* writer = nullptr;
        void* factory = nullptr;
    };
    S_AudioServices& AudioServices() { return m_audio; }
    C_NewFormatHelper& NewFormat() { return m_newFormat; }

private:
    std::vector<std::unique_ptr<C_PlayWTableGen>> m_generators;
    I_ModuleStatInfoMgr* m_moduleInfo = nullptr;
    platform::WindowHandle m_ownerWindow = nullptr;
    platform::CommitGroup* m_outputCommits = nullptr;
    const buildoutput::C_OutputRules* m_outputRules = nullptr;
    std::vector<S_ResourceEntry> m_resourceTable;
    ModuleHandle m_serviceModule = nullptr;
    I_OutsideService* m_service = nullptr;
    int32_t m_rebuildAll = 0;
    S_AudioServices m_audio;
    std::string m_projectPath;
    int32_t m_pinMapCompareMode = 0;
    int32_t m_pinMapSettingsMode = 0;
    std::string m_pinMapSettingsPath;
    int32_t m_keepSerialLed = 0;
    C_NewFormatHelper m_newFormat;
    int32_t m_tempListChoice = 0;
    C_FileRemover m_tempFiles1;
    C_FileRemover m_tempFiles2;
};
