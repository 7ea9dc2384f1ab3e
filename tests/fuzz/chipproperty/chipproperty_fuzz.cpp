// Any text as "ChipProperty.cfg": the colour mixer's ranges and the item-property reader over the
// same file (typed values, lists, item references and "ISA" chains) answer without crashing or
// looping, whatever the file holds.
#include <cstddef>
#include <cstdint>

#include "common/ItemProperty.h"
#include "ledpwm/ColorMixer.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("ChipProperty.cfg", data, size);
    C_VXLColorMixer mixer(fuzz_files::Folder());

    for (const char* itemName : {"ColorMixing", "Chip", "Base"}) {
        C_ItemProperty item(path.c_str(), itemName);
        for (const char* key : {"RedRange", "Rate", "Flags", "Ref", "ISA", "Name"}) {
            item.GetInt(key);
            item.GetString(key);
            item.GetBool(key);
            int n = 0;
            item.GetIntList(key, &n);
            item.GetBoolList(key, &n);
            item.GetStringList(key, &n);
            item.GetItemList(key, &n);
            if (I_ItemProperty* other = item.GetItem(key)) other->GetInt("Rate");
        }
        item.IsA("Base");
    }
    return 0;
}
