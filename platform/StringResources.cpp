/*
 * Stores each module's string table as a span on its module record, guarded by the registry mutex,
 * so registration, removal and lookup may run on different threads. Lookup scans the table in
 * order and returns the first entry with a matching id, reading a null text as empty. A null
 * module makes each call do nothing or fail.
 */
#include "StringResources.h"
#include "ModuleRegistry.h"

namespace platform {

void RegisterStringTable(ModuleHandle module, std::span<const StringResource> table) {
    if (!module) return;
    std::lock_guard lock(ModuleRegistry::Instance().mutex);
    module->strings = table;
}

void UnregisterStringTable(ModuleHandle module) {
    if (!module) return;
    std::lock_guard lock(ModuleRegistry::Instance().mutex);
    module->strings = {};
}

bool LoadStringResource(ModuleHandle module, unsigned int id, std::string& text) {
    if (!module) return false;
    std::lock_guard lock(ModuleRegistry::Instance().mutex);
    for (const StringResource& entry : module->strings) {
        if (entry.id == id) {
            text = entry.text ? entry.text : "";
            return true;
        }
    }
    return false;
}

StringTableRegistration::StringTableRegistration(ModuleHandle module, std::span<const StringResource> table)
    : module_(module) {
    RegisterStringTable(module_, table);
}

StringTableRegistration::~StringTableRegistration() { UnregisterStringTable(module_); }

}  // namespace platform
