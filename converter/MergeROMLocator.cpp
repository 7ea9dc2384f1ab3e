/*
 * Builds and tears down the conversion context. The constructor adds two play-table generators,
 * with modes 0 and 1. SetRunSettings resets the job fields for a new run. The destructor releases
 * the held outside service and then frees its module. It then empties just one temp-file list,
 * picked by the temp-file list choice.
 */
#include "MergeROMLocator.h"

#include <strings.h>

C_MergeROMLocator::C_MergeROMLocator() {
    m_generators.push_back(std::make_unique<C_PlayWTableGen>(0));
    m_generators.push_back(std::make_unique<C_PlayWTableGen>(1));
}

C_MergeROMLocator::~C_MergeROMLocator() {
    m_resourceTable.clear();
    if (m_service) m_service->Release();
    if (m_serviceModule) FreeDllLibrary(m_serviceModule);
    if (m_tempListChoice != 0) m_tempFiles1.RemoveFiles();
    else m_tempFiles2.RemoveFiles();
}

void C_MergeROMLocator::SetRunSettings(I_ModuleStatInfoMgr* moduleInfo, const std::string& projectPath,
                                       int32_t rebuildAll) {
    m_projectPath = projectPath;
    m_moduleInfo = moduleInfo;
    m_rebuildAll = rebuildAll;
    m_ownerWindow = nullptr;
    m_resourceTable.clear();
    m_pinMapCompareMode = 0;
    m_pinMapSettingsMode = 0;
    m_pinMapSettingsPath.clear();
    m_keepSerialLed = 0;
}

const S_ResourceEntry* C_MergeROMLocator::FindResourceEntry(const char* name) const {
    if (!name) return nullptr;
    for (const S_ResourceEntry& entry : m_resourceTable) {
        if (strcasecmp(entry.name.c_str(), name) == 0) return &entry;
    }
    return nullptr;
}

void C_MergeROMLocator::SetOutsideService(ModuleHandle module, I_OutsideService* service) {
    // The old service or module is released only when a different one replaces it, so passing the
    // held pair again keeps it alive, while passing null releases the held one and clears the
    // slot.
    if (m_service && m_service != service) m_service->Release();
    if (m_serviceModule && m_serviceModule != module) FreeDllLibrary(m_serviceModule);
    m_serviceModule = module;
    m_service = service;
}
