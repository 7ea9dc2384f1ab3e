/*
 * Supplies the three cipher keys from the [Keys] section of Cipher.ini, found in a settable folder
 * or else beside the running module. One process-wide cache, guarded by its mutex, loads the file
 * lazily on the first GetCipherKey. It remembers either the values or a single load error.
 * SetCipherKeyFolder only marks the cache stale, and the next request reloads it.
 */
#include "CipherKeys.h"

#include "platform/Module.h"
#include "platform/ProfileFile.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

constexpr const char* kFileName = "Cipher.ini";
constexpr const char* kSection = "Keys";
constexpr std::array<const char*, 3> kKeyNames = {"Default", "Settings", "LedChunk"};

// present and values are indexed by the E_CipherKey ordinal, in the same order as kKeyNames.
struct S_KeyCache {
    std::mutex lock;
    std::string folder;  // set by SetCipherKeyFolder; empty: the module's folder
    bool loaded = false;
    std::string loadError;  // why the file could not be used, empty when it could
    std::array<bool, 3> present{};
    std::array<std::string, 3> values;
};

S_KeyCache& Cache() {
    // A function-local static is constructed exactly once, even when the first calls race.
    static S_KeyCache cache;
    return cache;
}

// Folder of the program or shared object this code was linked into.
std::string ModuleFolder() {
    std::string module = platform::ModuleFileName(platform::CurrentModule());
    // With no module name, the file is looked up relative to the current directory.
    if (module.empty()) return ".";
    return std::filesystem::path(module).parent_path().string();
}

std::string FilePathLocked(const S_KeyCache& cache) {
    std::string folder = cache.folder.empty() ? ModuleFolder() : cache.folder;
    return (std::filesystem::path(folder) / kFileName).string();
}

void LoadLocked(S_KeyCache& cache) {
    // loaded is set before any check, so a missing or unreadable file is reported from the cache
    // on every call. The file is not read again until the folder is set.
    cache.loaded = true;
    cache.loadError.clear();
    cache.present.fill(false);
    for (auto& v : cache.values) v.clear();

    std::string path = FilePathLocked(cache);
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    if (!std::filesystem::is_regular_file(path, ec)) {
        cache.loadError = "The cipher key file '" + path + "' is missing";
        return;
    }
    C_ProfileFile profile;
    if (!profile.Load(path)) {
        cache.loadError = "The cipher key file '" + path + "' cannot be read";
        return;
    }
    for (size_t i = 0; i < kKeyNames.size(); ++i) {
        if (!profile.HasKey(kSection, kKeyNames[i])) continue;
        cache.values[i] = profile.GetString(kSection, kKeyNames[i], "");
        // A key whose value is empty counts as missing.
        cache.present[i] = !cache.values[i].empty();
    }
}

}  // namespace

// which must be one of the three E_CipherKey values, because it indexes the array directly.
const char* CipherKeyName(E_CipherKey which) { return kKeyNames[static_cast<size_t>(which)]; }

bool GetCipherKey(E_CipherKey which, std::string& key, std::string* error) {
    S_KeyCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.loaded) LoadLocked(cache);
    size_t i = static_cast<size_t>(which);
    // The key is cleared up front, so every failing call leaves it empty.
    key.clear();
    if (!cache.loadError.empty()) {
        if (error) *error = cache.loadError;
        return false;
    }
    if (!cache.present[i]) {
        if (error) {
            *error = std::string("The cipher key '") + kKeyNames[i] + "' is missing from [" + kSection + "] in '" +
                     FilePathLocked(cache) + "'";
        }
        return false;
    }
    key = cache.values[i];
    return true;
}

void SetCipherKeyFolder(const std::string& folder) {
    S_KeyCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.folder = folder;
    // The old values stay in memory but are ignored until the next GetCipherKey reloads from the
    // new folder.
    cache.loaded = false;
}

std::string CipherKeyFilePath() {
    S_KeyCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    // Reports where the file would be read from without loading it.
    return FilePathLocked(cache);
}
