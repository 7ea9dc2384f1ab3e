/*
 * Maps stored module paths to shared objects, then loads, looks up and releases them through
 * dlopen, dlsym and dlclose. Each registry entry keeps one loader handle and a load count, both
 * guarded by the registry mutex. LoadModule keeps the handle of the first load and closes the
 * handles of later loads. ModuleSymbol uses the kept handle, or opens one just for the lookup.
 * FreeModule closes the kept handle at zero and retires the entry once the object is gone.
 */
#include "DynamicLoader.h"
#include "ModuleRegistry.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {

// A string shorter than the suffix never matches; the comparison ignores case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && ::strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// A null `error` means the caller wants no report; a null text is stored as empty.
void SetError(LoadError* error, unsigned long code, const char* text) {
    if (!error) return;
    error->code = code;
    error->text = text ? text : "";
}

// A file that exists but does not start like an ELF object.
bool IsNotAnObject(const std::string& path) {
    // A file that cannot be opened is not called a non-object, so the caller reports it as not
    // found.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char magic[4] = {};
    size_t n = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    // Fewer than four bytes read, as in an empty file, also counts as not an object.
    return n < 4 || std::memcmp(magic,
                                "\x7f"
                                "ELF",
                                4) != 0;
}

}  // namespace

std::string SharedObjectPath(const std::string& dllPath) {
    // "lib/Fmt.DLL" becomes "lib/Fmt.so": the four suffix characters are replaced in any case.
    if (EndsWithNoCase(dllPath, ".dll")) return dllPath.substr(0, dllPath.size() - 4) + ".so";
    size_t slash = dllPath.find_last_of("/\\");
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Only the last component is searched for a dot, so "a.b/tool" becomes "a.b/tool.so". A path
    // ending in a separator is kept as it is.
    if (dllPath.find('.', nameStart) == std::string::npos && nameStart < dllPath.size()) return dllPath + ".so";
    return dllPath;
}

ModuleHandle LoadModule(const std::string& path, LoadError* error, const std::string& folder) {
    std::string file = SharedObjectPath(path);
    // The separators are unified after the mapping, so a stored path may use either kind.
    for (char& c : file) {
        if (c == '\\') c = '/';
    }
    if (file.empty()) {
        SetError(error, kErrorModNotFound, "empty module path");
        return nullptr;
    }
    if (file.find('/') == std::string::npos) {
        // Never let the library search path decide which object a bare name loads.
        std::string dir = folder.empty() ? std::string(".") : folder;
        // With folder "lib", "Fmt.so" becomes "lib/Fmt.so"; with an empty folder it becomes
        // "./Fmt.so".
        if (dir.back() != '/' && dir.back() != '\\') dir += '/';
        file = dir + file;
    }
    ::dlerror();
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than at a
    // later call. RTLD_LOCAL keeps the object's symbols out of the global namespace.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = ::dlerror();
        struct stat st {};
        bool exists = ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        // kErrorBadExeFormat is reported only for an existing regular file with the wrong first
        // bytes. A missing file or a failed dependency gives kErrorModNotFound.
        SetError(error, exists && IsNotAnObject(file) ? kErrorBadExeFormat : kErrorModNotFound,
                 text ? text : "cannot load module");
        return nullptr;
    }
    Module* module = ModuleRegistry::Instance().ForHandle(handle);
    if (!module) {
        ::dlclose(handle);
        SetError(error, kErrorModNotFound, "loader has no entry for the module");
        return nullptr;
    }
    std::lock_guard lock(ModuleRegistry::Instance().mutex);
    // The first load keeps its handle, so each entry holds one dlopen reference however often it
    // was loaded.
    if (module->loadCount == 0) {
        module->dlHandle = handle;
    } else {
        ::dlclose(handle);  // one loader reference per descriptor is enough; we count the rest
    }
    ++module->loadCount;
    // Success clears a report left by an earlier failure.
    SetError(error, 0, "");
    return module;
}

void* ModuleSymbol(ModuleHandle module, const char* name, LoadError* error) {
    if (!module || !name) {
        SetError(error, kErrorProcNotFound, "no module or no symbol name");
        return nullptr;
    }
    void* handle = nullptr;
    bool ownHandle = false;
    {
        std::lock_guard lock(ModuleRegistry::Instance().mutex);
        // Only the handle is read under the lock; the lookup runs outside it.
        handle = module->dlHandle;
    }
    if (!handle) {
        // The program or an object loaded by other means: open it for the lookup only.
        handle = module == ProgramModule() ? ::dlopen(nullptr, RTLD_NOW)
                                           : ::dlopen(module->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        // A handle opened here is closed after the lookup, so the object's reference count ends
        // where it began.
        ownHandle = handle != nullptr;
        if (!handle) {
            SetError(error, kErrorModNotFound, "module is not loaded");
            return nullptr;
        }
    }
    ::dlerror();
    void* symbol = ::dlsym(handle, name);
    const char* text = ::dlerror();
    if (ownHandle) ::dlclose(handle);
    if (!symbol) {
        SetError(error, kErrorProcNotFound, text ? text : "symbol not found");
        return nullptr;
    }
    SetError(error, 0, "");
    return symbol;
}

bool FreeModule(ModuleHandle module) {
    if (!module) return false;
    void* handle = nullptr;
    {
        std::lock_guard lock(ModuleRegistry::Instance().mutex);
        if (module->loadCount <= 0) return false;
        // After two loads, the first free only counts down and returns true; the last one goes on
        // to close.
        if (--module->loadCount > 0) return true;
        handle = module->dlHandle;
        // Cleared under the lock, so a concurrent ModuleSymbol no longer uses a handle about to be
        // closed.
        module->dlHandle = nullptr;
    }
    ::dlclose(handle);
    // Once unloaded, the loader may reuse its entry for another object: forget the entry.
    void* still = ::dlopen(module->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still) {
        ::dlclose(still);
    } else {
        ModuleRegistry::Instance().Retire(module);
    }
    return true;
}

}  // namespace platform
