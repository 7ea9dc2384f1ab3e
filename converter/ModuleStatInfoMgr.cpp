/*
 * Implements the module-information manager. It holds the statistics repository and the embedded
 * configuration objects, and hands them out by id through GetSubInterface. Each Add method finds
 * or creates a record by name and source place and returns the record's own interface. Removing a
 * source file drops every record left with no source place. MergeConfigFrom copies three
 * configuration parts from another manager, and the Take methods hand over the id resolver and the
 * attached objects, clearing them here.
 */
#include "ModuleStatInfoMgr.h"

#include "common/CUDllFile.h"
#include "common/TextFunctions.h"
#include "converter/VersionFile.h"
#include "interfaces/VexilonServices.h"

namespace {

constexpr const char* kVersionFile = "spcust.ver";

// An empty folder falls back to GetModuleFolder(1); otherwise a trailing separator is ensured, so
// "tools" becomes "tools/" while "tools/" stays as it is.
std::string ProgramFolder(const std::string& folder) {
    if (folder.empty()) return GetModuleFolder(1);
    return folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
}

// Deletes, from the end, every record of the list that has no source references left.
template <class List>
void DropUnreferenced(List& list) {
    // Walking from the end means RemoveAt never shifts a record that has not been checked yet.
    for (int i = list.GetCount() - 1; i >= 0; --i)
        if (list.ItemAt(i)->GetSrcFileLineList()->GetCount() == 0) delete list.RemoveAt(i);
}

// The record's own interface, through the primary one FindOrCreate answers.
template <class I>
I* View(I_PrjStatResUIDInfo* record, int id) {
    void* view = nullptr;
    // A null record or a refused query yields null.
    return record && record->QueryInterface(id, &view) ? static_cast<I*>(view) : nullptr;
}

}  // namespace

C_ModuleStatInfoMgr::C_ModuleStatInfoMgr(const std::string& programFolder)
    : m_manipulator(this),
      m_cadenscript(&m_synthLibConfig, ProgramFolder(programFolder)),
      m_pinMap(CreateVexilonPinMapInfoMgr()),
      m_extStorage(this, m_repository),
      m_irProtocols(ProgramFolder(programFolder)) {
    // The version file is read once, from the program folder, and only its result is kept.
    m_versionFileResult = ReadVersionFile(ProgramFolder(programFolder) + kVersionFile, nullptr);
}

C_ModuleStatInfoMgr::~C_ModuleStatInfoMgr() = default;

I_PrjStatResInfo* C_ModuleStatInfoMgr::AddResInfo(const char* name, const char* file, int line) {
    return View<I_PrjStatResInfo>(Resources().FindOrCreate(name, file, line), kPrjStatResInfo);
}

I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::AddAudioEquInfo(const char* name, const char* file, int line) {
    return View<I_PrjStatAudioEquInfo>(AudioEquations().FindOrCreate(name, file, line), kPrjStatAudioEquInfo);
}

I_PrjStatSectionInfo* C_ModuleStatInfoMgr::AddSection(const char* name, const char* file, int line) {
    return View<I_PrjStatSectionInfo>(m_repository.Sections()->FindOrCreate(name, file, line), kPrjStatSectionInfo);
}

int C_ModuleStatInfoMgr::RemoveSrcFile(const char* file) {
    // An unknown file returns 0 and drops nothing. The binaries list is not swept here.
    if (!m_repository.SrcFiles()->RemoveFile(file)) return 0;
    DropUnreferenced(Resources());
    DropUnreferenced(AudioEquations());
    DropUnreferenced(*m_repository.LabelCalls());
    DropUnreferenced(*m_repository.Sections());
    return 1;
}

int C_ModuleStatInfoMgr::ClearAllAliases() {
    // Returns the number of audio equations, not a count of the aliases cleared.
    for (int i = 0; C_PrjStatResInfo* record = Resources().ItemAt(i); ++i) record->ClearAlias();
    for (int i = 0; C_PrjStatAudioEquInfo* record = AudioEquations().ItemAt(i); ++i) record->ClearAlias();
    return AudioEquations().GetCount();
}

int C_ModuleStatInfoMgr::CollectRelatedSrcFiles(const char* file, I_CUStringList* files) {
    C_PrjStatSrcFileInfo* info = m_repository.SrcFiles()->FindByName(file);
    if (!info || !files) return 0;
    // Appends each referencing file name once, checking against the whole list, including names
    // the caller put there.
    auto collect = [files](I_SrcFileLineList* places) {
        for (int i = 0; I_SrcFileLine* place = places->GetAt(i); ++i)
            if (!IsStringInList(place->GetFileName(), files)) files->Add(place->GetFileName());
    };
    I_PrjStatResInfo* resource = nullptr;
    // Each loop stops at the first GetAt that fails.
    for (int i = 0; info->Resources().GetAt(i, &resource, nullptr); ++i) collect(resource->GetSrcFileLineList());
    I_PrjStatAudioEquInfo* equation = nullptr;
    for (int i = 0; info->AudioEquations().GetAt(i, &equation, nullptr); ++i) collect(equation->GetSrcFileLineList());
    return 1;
}

void C_ModuleStatInfoMgr::ClearInstrumentIndexInfo() {
    m_instrumentEventIndex.Clear();
    m_instrumentIndex.Clear();
}

I_PrjStatBinInfo* C_ModuleStatInfoMgr::AddBinInfo(const char* name, const char* alias, int32_t pair1First,
                                                  int32_t pair1Second, int32_t pair2First, int32_t pair2Second,
                                                  int32_t uidValue, int32_t value2) {
    I_PrjStatBinInfo* record =
        View<I_PrjStatBinInfo>(m_repository.Binaries()->FindOrCreate(name, nullptr, 0), kPrjStatBinInfo);
    if (!record) return nullptr;
    record->SetAlias(alias);
    record->SetPair1(pair1First, pair1Second);
    record->SetPair2(pair2First, pair2Second);
    record->SetValue2(value2);
    void* uid = nullptr;
    // The UID value is set only when the record answers the UID interface; the other fields are
    // set either way.
    if (record->QueryInterface(kPrjStatUIDInfo, &uid) && uid)
        static_cast<I_PrjStatResUIDInfo*>(uid)->SetUidValue1(uidValue);
    return record;
}

void C_ModuleStatInfoMgr::ClearBinInfoList() {
    // Take every binary out of the source-file index before it goes, so that no file record
    // keeps a pointer to a deleted record.
    C_PrjStatBinInfoList& binaries = *m_repository.Binaries();
    for (int i = 0; C_PrjStatBinInfo* record = binaries.ItemAt(i); ++i) record->RemoveAllSrcFileLines();
    binaries.RemoveAll();
}

int C_ModuleStatInfoMgr::GetSubInterface(int id, void** out) {
    if (!out) return 0;
    *out = nullptr;
    switch (id) {
    // Most ids answer 1; the pin map answers 0 when it was not created.
    case kSubModuleStatInfoMgr: *out = static_cast<I_ModuleStatInfoMgr*>(this); return 1;
    case kSubResInfoManipulator: *out = static_cast<I_ResInfoManipulator*>(&m_manipulator); return 1;
    case kSubCadenscriptInfo:
    case kSubCadenscriptInfoAlias: *out = static_cast<I_CadenscriptInfoMgr2*>(&m_cadenscript); return 1;
    case kSubModuleStatInfoMgr2: *out = static_cast<I_ModuleStatInfoMgr2*>(this); return 1;
    case kSubInstrumentIndexInfo: *out = static_cast<I_InstrumentIndexInfo*>(&m_instrumentIndex); return 1;
    case kSubSynthLibConfig: *out = static_cast<I_SynthLibConfigInfoMgr*>(&m_synthLibConfig); return 1;
    case kSubVexilonPinMap: *out = m_pinMap.get(); return m_pinMap ? 1 : 0;
    case kSubExtStorageInfo: *out = static_cast<I_ExtStorageInfoMgr*>(&m_extStorage); return 1;
    // The attached objects answer 1 even when they are null or have been taken.
    case kSubAttachedObject10: *out = m_attached10; return 1;
    case kSubAttachedObject11: *out = m_attached11; return 1;
    case kSubIRProtocolInfo: *out = static_cast<I_IRProtocolInfoMgr*>(&m_irProtocols); return 1;
    // The IR options come through the cadenscript object, looked up by its alias id.
    case kSubIROptionsEx: {
        void* script = nullptr;
        if (!GetSubInterface(kSubCadenscriptInfoAlias, &script) || !script) return 0;
        *out = static_cast<I_CadenscriptInfoMgr2*>(script)->GetIROptionsEx();
        return 1;
    }
    // Any other id goes to the resolver; with none set, the lookup fails.
    default: return m_idResolver ? m_idResolver->Resolve(id, out) : 0;
    }
}

void C_ModuleStatInfoMgr::MergeConfigFrom(int flag, I_ModuleStatInfoMgr* other) {
    // Merging from itself or from null does nothing.
    if (!other || other == static_cast<I_ModuleStatInfoMgr*>(this)) return;
    void* theirs = nullptr;
    // Each part is copied only when the other manager answers its id; the pin map is also skipped
    // when this manager has none.
    if (other->GetSubInterface(kSubCadenscriptInfo, &theirs) && theirs)
        m_cadenscript.CopyFrom(flag, static_cast<I_CadenscriptInfoMgr2*>(theirs), 1);
    theirs = nullptr;
    if (other->GetSubInterface(kSubSynthLibConfig, &theirs) && theirs)
        m_synthLibConfig.CopyFrom(flag, static_cast<I_SynthLibConfigInfoMgr*>(theirs));
    theirs = nullptr;
    if (m_pinMap && other->GetSubInterface(kSubVexilonPinMap, &theirs) && theirs)
        m_pinMap->CopyFrom(flag, static_cast<I_VexilonPinMapInfoMgr*>(theirs), 1);
}

// Ownership passes to the caller; afterwards, ids not handled above fail.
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
