// String resources: per-module tables of id -> text that a module's code looks its texts up in.
// A module registers its table once, usually from a static object in its own code:
//
//   static const platform::StringResource kStrings[] = {{40960, "Error"}, {41218, "No file %s"}};
//   static platform::StringTableRegistration reg(platform::CurrentModule(), kStrings);
//
// A shared object that links this layer keeps its own registry, so a module reads its own tables
// (the library reads those of g_CULibModule, which is the module it is linked into).
#pragma once

#include "Module.h"

#include <cstddef>
#include <span>
#include <string>

namespace platform {

struct StringResource {
    unsigned int id;
    const char* text;
};

// Adds (or replaces) the module's table; the entries must outlive the registration.
void RegisterStringTable(ModuleHandle module, std::span<const StringResource> table);
void UnregisterStringTable(ModuleHandle module);

// The text of resource `id` of the module; false when the module or the id is unknown.
bool LoadStringResource(ModuleHandle module, unsigned int id, std::string& text);

// Registers a table for the lifetime of the object (unregisters when a shared object unloads).
class StringTableRegistration {
public:
    StringTableRegistration(ModuleHandle module, std::span<const StringResource> table);
    ~StringTableRegistration();
    StringTableRegistration(const StringTableRegistration&) = delete;
    StringTableRegistration& operator=(const StringTableRegistration&) = delete;

private:
    ModuleHandle module_;
};

}  // namespace platform
