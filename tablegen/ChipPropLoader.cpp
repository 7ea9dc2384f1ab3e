/*
 * Finds a chip's property item for a folder's configuration file. It tries a cached direct read
 * first, then the Chipdex module's service export, then reading the file itself. The singleton
 * tracks the current folder and config path, and a change of folder unloads Chipdex. Direct reads
 * are cached twice: the parsed files by canonical path, and the resulting items (including empty
 * ones for failures) by a path-and-name key, together with any failure text. Cached items live as
 * long as the loader, so the returned pointers stay valid.
 */
#include "tablegen/ChipPropLoader.h"

#include <filesystem>

#include "common/ChipdexLoader.h"
#include "common/CUString.h"
#include "platform/MessageBox.h"

namespace {

constexpr const char* kConfigName = "ChipProperty.cfg";
constexpr const char* kChipdexName = "Chipdex.dll";
constexpr const char* kServiceExport = "GetServiceInstance";
constexpr const char* kLoaderCaption = "ChipProp Loader";

// Both separators read, "/" written, "." and ".." folded; the case is kept (file names differ by
// case here).
std::string CanonicalPath(const std::string& path) {
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    // For example, "a\\b/../c.cfg" becomes "a/c.cfg".
    return std::filesystem::path(slashed).lexically_normal().string();
}

std::string WithoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

void ShowError(const std::string& text) {
    platform::ShowMessageBox(nullptr, text, "Error", platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

C_ChipPropLoader& C_ChipPropLoader::Instance() {
    // A function-local static is created on the first call and destroyed at process exit, and its
    // destructor frees Chipdex.
    static C_ChipPropLoader loader;
    return loader;
}

C_ChipPropLoader::~C_ChipPropLoader() { FreeChipdex(); }

void C_ChipPropLoader::FreeChipdex() {
    if (m_chipdex) FreeDllLibrary(m_chipdex);
    // Both handles are cleared, so the next lookup loads the module again.
    m_chipdex = nullptr;
    m_service = nullptr;
}

I_ItemProperty* C_ChipPropLoader::GetChipItemProperty(const char* chipName, std::string* failure) {
    return GetChipItemProperty(chipName, GetModuleFolder(1).c_str(), failure);
}

I_ItemProperty* C_ChipPropLoader::GetChipItemProperty(const char* chipName, const char* folder, std::string* failure) {
    if (failure) failure->clear();
    const std::string name = chipName ? chipName : "";
    const std::string current = WithoutTrailingSeparator(folder ? folder : "");
    // The first call (empty config path) or a change of folder rebuilds the config path and drops
    // the Chipdex loaded for the old folder.
    if (current != m_folder || m_configPath.empty()) {
        m_folder = current;
        m_configPath = m_folder + "/" + kConfigName;
        FreeChipdex();
    }
    // Once this file has been read directly, later lookups keep using the cache and never load
    // Chipdex.
    if (IsCfgLoaded(m_configPath.c_str())) return LoadChipItemFromCfg(m_configPath.c_str(), name.c_str(), failure);
    if (!m_chipdex) {
        m_chipdex = LoadDllLibrary((m_folder + "/" + kChipdexName).c_str(), kLoaderCaption, nullptr, 0);
        m_service =
            reinterpret_cast<ServiceFn>(GetDllProcAddress(m_chipdex, kServiceExport, kLoaderCaption, nullptr, 0));
        // If the export is not found, the module is freed, so the next call tries to load it
        // again.
        if (!m_service) FreeChipdex();
    }
    if (!m_service) return LoadChipItemFromCfg(m_configPath.c_str(), name.c_str(), failure);
    void* item = nullptr;
    // The service's item is used only when the call returns nonzero and gives a non-null item;
    // otherwise the file is read directly.
    if (m_service(CHIPDEX_KIND_ITEM_PROPERTY, m_configPath.c_str(), name.c_str(), &item) && item)
        return static_cast<I_ItemProperty*>(item);
    return LoadChipItemFromCfg(m_configPath.c_str(), name.c_str(), failure);
}

bool C_ChipPropLoader::IsCfgLoaded(const char* path) const { return path && m_files.count(CanonicalPath(path)) != 0; }

I_ItemProperty* C_ChipPropLoader::LoadChipItemFromCfg(const char* path, const char* item, std::string* failure) {
    const std::string file = path ? path : "";
    const std::string name = item ? item : "";
    const std::string canonical = CanonicalPath(file);
    // The key joins path and name, for example "<dir/ChipProperty.cfg><KX2300>".
    const std::string key = "<" + canonical + "><" + name + ">";
    if (failure) failure->clear();
    if (auto found = m_items.find(key); found != m_items.end()) {
        // A cached item returns the same pointer each time and repeats its stored failure text, so
        // the error box appears only on the first lookup.
        if (auto said = m_failures.find(key); failure && said != m_failures.end()) *failure = said->second;
        return found->second.get();
    }

    I_CUIniFile* ini = nullptr;
    std::string message;
    if (auto cached = m_files.find(canonical); cached != m_files.end()) {
        ini = cached->second.get();
    } else if (FileExists(file)) {
        auto opened = std::make_unique<C_CUIniFile>(file.c_str());
        // Only files that open successfully are cached; a failed open is tried again on the next
        // lookup of a new item.
        if (opened->Open()) ini = m_files.emplace(canonical, std::move(opened)).first->second.get();
        else message = StringFormat("Fail to load ini from %s", file.c_str());
    } else {
        message = StringFormat("Cannot find file %s to load chip item info[%s]", file.c_str(), name.c_str());
    }
    std::unique_ptr<C_ItemProperty> property;
    if (ini) {
        property = std::make_unique<C_ItemProperty>(ini, name.c_str());
        if (!property->Exists())
            message = StringFormat("Fail to load chip item [%s] from file %s", name.c_str(), file.c_str());
    }
    if (!message.empty()) {
        ShowError(message);
        m_failures[key] = message;
        if (failure) *failure = message;
    }
    // On failure an empty item with no ini file is cached under the key, so the result is never
    // null.
    if (!property) property = std::make_unique<C_ItemProperty>(static_cast<I_CUIniFile*>(nullptr), name.c_str());
    return m_items.emplace(key, std::move(property)).first->second.get();
}
