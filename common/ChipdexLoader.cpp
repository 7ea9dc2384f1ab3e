/*
 * Loads the Chipdex component from a folder and shares its one service object across every
 * C_ChipdexLoader through a mutex-guarded global cache. LoadFromFolder drops the cache when the
 * folder changes. It then tries the component's GetServiceInstance export and falls back to
 * CreateServiceInstance, storing the module and the service in the slot that matches how the
 * service was obtained. Each loader remembers its last pointer, and GetInstance checks it against
 * the cache before reusing it.
 */
#include "ChipdexLoader.h"

#include <mutex>

#include "CUDllFile.h"
#include "CUPath.h"

namespace {

const char* const kCaption = "Chipdex Loader";

using GetServiceFn = int (*)(int kind, const char* cfgPath, const char* name, void** service);
using CreateServiceFn = int (*)(int kind, void** service);

// What every loader of the process shares: one loaded component and its service.
struct S_ChipdexCache {
    std::string folder;
    ModuleHandle getModule = nullptr;
    I_ChipdexService* getService = nullptr;
    ModuleHandle createModule = nullptr;
    I_ChipdexService* createService = nullptr;

    // Only one of the two slots is filled after a successful load, because Drop clears both before
    // any reload.
    I_ChipdexService* Service() const { return getService ? getService : createService; }

    void Drop() {
        // A service handed out by GetServiceInstance belongs to the component.
        getService = nullptr;
        if (getModule) FreeDllLibrary(getModule);
        getModule = nullptr;
        // The created service is Released while its module is still loaded, since Release runs
        // code inside that module.
        if (createService) createService->Release();
        createService = nullptr;
        if (createModule) FreeDllLibrary(createModule);
        createModule = nullptr;
        folder.clear();
    }
};

std::mutex g_cacheMutex;
S_ChipdexCache g_cache;

// Compares two paths, folding case for ASCII letters only, so "C:/Tools" matches "c:/tools" but
// "C:/Tools/" does not.
bool SameFolder(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

I_ChipdexService* C_ChipdexLoader::GetInstance() {
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        // Another loader may have moved the cache to another folder, releasing what we held.
        if (service_ && service_ == g_cache.Service()) return service_;
        service_ = nullptr;
    }
    // Called after the lock is released, because LoadFromFolder takes the same non-recursive mutex
    // itself.
    Load(nullptr);
    return service_;
}

int C_ChipdexLoader::Load(platform::WindowHandle owner) { return LoadFromFolder(owner, GetModuleFolder(1).c_str()); }

int C_ChipdexLoader::LoadFromFolder(platform::WindowHandle owner, const char* folder) {
    if (!folder) return 0;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    // A different folder frees the old component first, so at most one Chipdex is loaded at a
    // time.
    if (!SameFolder(folder, g_cache.folder)) g_cache.Drop();
    if (I_ChipdexService* cached = g_cache.Service()) {
        service_ = cached;
        return 1;
    }
    service_ = nullptr;

    C_CUString dllPath = JoinPath(folder, "Chipdex.dll", nullptr);
    C_CUString cfgPath = JoinPath(folder, "Chipdex.cfg", nullptr);
    ModuleHandle module = LoadDllLibrary(dllPath.c_str(), kCaption, owner, 1);
    if (!module) return 0;

    auto get = reinterpret_cast<GetServiceFn>(GetDllProcAddress(module, "GetServiceInstance", kCaption, owner, 0));
    void* raw = nullptr;
    // Kind 8 takes the configuration path, and the name stays null. On success the component owns
    // the object, which is why Drop only forgets it.
    if (get && get(CHIPDEX_KIND_GET_SERVICE, cfgPath.c_str(), nullptr, &raw) && raw) {
        g_cache.getService = static_cast<I_ChipdexService*>(raw);
        g_cache.getModule = module;
    } else {
        auto create =
            reinterpret_cast<CreateServiceFn>(GetDllProcAddress(module, "CreateServiceInstance", kCaption, owner, 1));
        raw = nullptr;
        if (!create || !create(CHIPDEX_KIND_CREATE_SERVICE, &raw) || !raw) {
            // Nothing of it is kept, so it does not stay loaded either.
            FreeDllLibrary(module);
            return 0;
        }
        auto* service = static_cast<I_ChipdexService*>(raw);
        // The created service is given the configuration path before anything else can reach it
        // through the cache.
        service->LoadConfig(cfgPath.c_str());
        g_cache.createService = service;
        g_cache.createModule = module;
    }
    // The folder is recorded only on success. After a failure it stays empty, so the next call
    // with the same folder does not match and tries the load again.
    g_cache.folder = folder;
    service_ = g_cache.Service();
    return 1;
}

void C_ChipdexLoader::ReleaseCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.Drop();
}
