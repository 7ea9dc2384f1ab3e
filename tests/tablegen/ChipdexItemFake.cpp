// A test double of the chip-information component: kind 9 answers, for any chip name, an item
// whose "IsSupportMIDI" is true (CHIPDEX_FAKE_ANSWERS), or nothing at all (CHIPDEX_FAKE_REFUSES).
#include <map>
#include <memory>
#include <string>

#include "common/CUIniFile.h"
#include "common/ChipdexLoader.h"
#include "common/ItemProperty.h"

namespace {

struct S_Item {
    C_CUIniFile ini;
    std::unique_ptr<C_ItemProperty> item;
};
std::map<std::string, std::unique_ptr<S_Item>> g_items;

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetServiceInstance(int kind, const char*, const char* name,
                                                                         void** service) {
    if (!service) return 0;
    *service = nullptr;
#ifdef CHIPDEX_FAKE_ANSWERS
    if (kind != CHIPDEX_KIND_ITEM_PROPERTY || !name) return 0;
    auto& entry = g_items[name];
    if (!entry) {
        entry = std::make_unique<S_Item>();
        entry->ini.LoadText("[" + std::string(name) + "]\nIsSupportMIDI=1\n");
        entry->item = std::make_unique<C_ItemProperty>(&entry->ini, name);
    }
    *service = static_cast<I_ItemProperty*>(entry->item.get());
    return 1;
#else
    (void)kind;
    (void)name;
    return 0;
#endif
}
