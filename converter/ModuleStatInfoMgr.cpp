#include "ModuleStatInfoMgr.h"

#include "interfaces/VexilonServices.h"

C_ModuleStatInfoMgr::C_ModuleStatInfoMgr() : m_pinMap(CreateVexilonPinMapInfoMgr()) {}

C_ModuleStatInfoMgr::~C_ModuleStatInfoMgr() = default;

int C_ModuleStatInfoMgr::GetSubInterface(int id, void** out) {
    if (!out) return 0;
    *out = nullptr;
    switch (id) {
    case kSubModuleStatInfoMgr:
        *out = static_cast<I_ModuleStatInfoMgr*>(this);
        return 1;
    case kSubModuleStatInfoMgr2:
        *out = static_cast<I_ModuleStatInfoMgr2*>(this);
        return 1;
    case kSubSynthLibConfig:
        *out = static_cast<I_SynthLibConfigInfoMgr*>(&m_synthLibConfig);
        return 1;
    case kSubVexilonPinMap:
        *out = m_pinMap.get();
        return m_pinMap ? 1 : 0;
    case kSubAttachedObject10:
        *out = m_attached10;
        return 1;
    case kSubAttachedObject11:
        *out = m_attached11;
        return 1;
    case kSubResInfoManipulator:
    case kSubCadenscriptInfo:
    case kSubInstrumentIndexInfo:
    case kSubCadenscriptInfoAlias:
    case kSubExtStorageInfo:
    case kSubIRProtocolInfo:
    case kSubIROptionsEx:
        // Managers this build does not hold yet.
        return 0;
    default:
        return m_idResolver ? m_idResolver->Resolve(id, out) : 0;
    }
}

void C_ModuleStatInfoMgr::MergeConfigFrom(int flag, I_ModuleStatInfoMgr* other) {
    if (!other || other == static_cast<I_ModuleStatInfoMgr*>(this)) return;
    void* theirs = nullptr;
    if (other->GetSubInterface(kSubSynthLibConfig, &theirs) && theirs)
        m_synthLibConfig.CopyFrom(flag, static_cast<I_SynthLibConfigInfoMgr*>(theirs));
    theirs = nullptr;
    if (m_pinMap && other->GetSubInterface(kSubVexilonPinMap, &theirs) && theirs)
        m_pinMap->CopyFrom(flag, static_cast<I_VexilonPinMapInfoMgr*>(theirs), 1);
}

I_SubInterfaceResolver* C_ModuleStatInfoMgr::TakeIdResolver() {
    I_SubInterfaceResolver* resolver = m_idResolver;
    m_idResolver = nullptr;
    return resolver;
}

void* C_ModuleStatInfoMgr::TakeAttachedObject10() {
    void* object = m_attached10;
    m_attached10 = nullptr;
    return object;
}

void* C_ModuleStatInfoMgr::TakeAttachedObject11() {
    void* object = m_attached11;
    m_attached11 = nullptr;
    return object;
}

// The statistics lists are not held yet: nothing is found, added or removed.
I_PrjStatResInfo* C_ModuleStatInfoMgr::AddResInfo(const char*, const char*, int) { return nullptr; }
I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::AddAudioEquInfo(const char*, const char*, int) { return nullptr; }
I_PrjStatResInfo* C_ModuleStatInfoMgr::FindResInfo(const char*) { return nullptr; }
int C_ModuleStatInfoMgr::RemoveSrcFile(const char*) { return 0; }
I_PrjStatSrcFileInfo* C_ModuleStatInfoMgr::FindSrcFile(const char*) { return nullptr; }
I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfo(const char*) { return nullptr; }
I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfoByKey(const char*) { return nullptr; }
I_PrjStatResInfo* C_ModuleStatInfoMgr::FindResInfoByBaseName(const char*) { return nullptr; }
I_PrjStatResInfo* C_ModuleStatInfoMgr::FindResInfoByAlias(const char*) { return nullptr; }
I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfoByAlias(const char*) { return nullptr; }
int C_ModuleStatInfoMgr::CollectRelatedSrcFiles(const char*, I_CUStringList*) { return 0; }
int C_ModuleStatInfoMgr::RemoveResInfo(const char*) { return 0; }
int C_ModuleStatInfoMgr::RemoveResInfoSrcLine(const char*, const char*, int) { return 0; }
int C_ModuleStatInfoMgr::RemoveAudioEquInfo(const char*) { return 0; }
int C_ModuleStatInfoMgr::RemoveAudioEquInfoSrcLine(const char*, const char*, int) { return 0; }
I_PrjStatBinInfo* C_ModuleStatInfoMgr::AddBinInfo(const char*, const char*, int32_t, int32_t, int32_t, int32_t,
                                                  int32_t, int32_t) {
    return nullptr;
}
I_PrjStatBinInfo* C_ModuleStatInfoMgr::FindBinInfo(const char*) { return nullptr; }
int C_ModuleStatInfoMgr::RemoveBinInfo(const char*) { return 0; }
I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::AddAudioEquInfoWithKey(const char*, const char*, const char*, int) {
    return nullptr;
}
I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfoByNameAndKey(const char*, const char*) { return nullptr; }
int C_ModuleStatInfoMgr::RemoveAudioEquInfoByNameAndKey(const char*, const char*) { return 0; }
I_PrjStatLabelCallInfo* C_ModuleStatInfoMgr::AddLabelCall(const char*, int, const char*, int) { return nullptr; }
int C_ModuleStatInfoMgr::RemoveLabelCall(const char*) { return 0; }
int C_ModuleStatInfoMgr::RemoveLabelCallSrcLine(const char*, const char*, int) { return 0; }
I_PrjStatLabelCallInfo* C_ModuleStatInfoMgr::FindLabelCall(const char*) { return nullptr; }
I_PrjStatSectionInfo* C_ModuleStatInfoMgr::AddSection(const char*, const char*, int) { return nullptr; }
int C_ModuleStatInfoMgr::RemoveSection(const char*) { return 0; }
int C_ModuleStatInfoMgr::RemoveSectionSrcLine(const char*, const char*, int) { return 0; }
I_PrjStatSectionInfo* C_ModuleStatInfoMgr::FindSection(const char*) { return nullptr; }
I_PrjStatRamAllocateInfo* C_ModuleStatInfoMgr::AddRamAllocation(const char*, int, const char*, int) { return nullptr; }
int C_ModuleStatInfoMgr::RemoveRamAllocation(const char*) { return 0; }
int C_ModuleStatInfoMgr::RemoveRamAllocationSrcLine(const char*, const char*, int) { return 0; }
I_PrjStatRamAllocateInfo* C_ModuleStatInfoMgr::FindRamAllocation(const char*) { return nullptr; }
