// Inside the platform layer: the descriptors behind ModuleHandle, one per loaded object, keyed by
// the dynamic loader's entry for it.
#pragma once

#include "Module.h"

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct StringResource;

class Module {
public:
    const void* linkMap = nullptr;  // the loader's entry (struct link_map*)
    std::string path;
    // Set while LoadModule holds the object open.
    void* dlHandle = nullptr;
    int loadCount = 0;
    std::span<const StringResource> strings;
};

class ModuleRegistry {
public:
    static ModuleRegistry& Instance();
    Module* ForLinkMap(const void* linkMap, bool isProgram);
    Module* ForHandle(void* dlHandle);
    // Forgets the descriptor's loader entry (it was unloaded); the descriptor itself stays allocated.
    void Retire(Module* module);

    std::mutex mutex;

private:
    std::map<const void*, Module*> byLinkMap;
    std::vector<std::unique_ptr<Module>> all;
};

}  // namespace platform
