#include "Module.h"
#include "ModuleRegistry.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {

namespace {

std::string ReadProgramPath() {
    std::string buf(PATH_MAX, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string CanonicalPath(const char* path) {
    if (!path || !*path) return {};
    char* real = ::realpath(path, nullptr);
    if (!real) return path;
    std::string s(real);
    std::free(real);
    return s;
}

}  // namespace

ModuleRegistry& ModuleRegistry::Instance() {
    // An object, not a leaked pointer: a shared object that links this layer gets its own registry,
    // which must go away when the object is unloaded. Statics that use it are made after it and so
    // destroyed before it.
    static ModuleRegistry registry;
    return registry;
}

Module* ModuleRegistry::ForLinkMap(const void* linkMap, bool isProgram) {
    std::lock_guard lock(mutex);
    auto it = byLinkMap.find(linkMap);
    if (it != byLinkMap.end()) return it->second;
    auto module = std::make_unique<Module>();
    module->linkMap = linkMap;
    if (isProgram) {
        module->path = ReadProgramPath();
    } else {
        module->path = CanonicalPath(static_cast<const struct link_map*>(linkMap)->l_name);
    }
    Module* raw = module.get();
    all.push_back(std::move(module));
    byLinkMap[linkMap] = raw;
    return raw;
}

void ModuleRegistry::Retire(Module* module) {
    std::lock_guard lock(mutex);
    auto it = byLinkMap.find(module->linkMap);
    if (it != byLinkMap.end() && it->second == module) byLinkMap.erase(it);
}

namespace {

// The program is the first entry of the loader's list (its name is empty there).
const void* ProgramLinkMap() {
    static const void* programMap = [] {
        void* self = ::dlopen(nullptr, RTLD_NOW);
        struct link_map* map = nullptr;
        if (self) {
            ::dlinfo(self, RTLD_DI_LINKMAP, &map);
            ::dlclose(self);
        }
        return static_cast<const void*>(map);
    }();
    return programMap;
}

}  // namespace

Module* ModuleRegistry::ForHandle(void* dlHandle) {
    struct link_map* map = nullptr;
    if (!dlHandle || ::dlinfo(dlHandle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    return ForLinkMap(map, map == ProgramLinkMap());
}

ModuleHandle ProgramModule() {
    const void* map = ProgramLinkMap();
    static char fallbackKey;  // no loader list: still one stable descriptor for the program
    return ModuleRegistry::Instance().ForLinkMap(map ? map : &fallbackKey, true);
}

ModuleHandle ModuleFromAddress(const void* address) {
    if (!address) return nullptr;
    Dl_info info{};
    struct link_map* map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) return nullptr;
    if (map == ProgramLinkMap()) return ProgramModule();
    return ModuleRegistry::Instance().ForLinkMap(map, false);
}

std::string ModuleFileName(ModuleHandle module) { return module ? module->path : std::string(); }

}  // namespace platform
