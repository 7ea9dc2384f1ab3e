// Any text as "ChipProperty.cfg": the colour mixer's ranges and the item-property reader over the
// same file (typed values, lists, item references and "ISA" chains) answer without crashing or
// looping, whatever the file holds. Neither reader refuses a file: the report says whether the
// ranges changed from their defaults, and whether each item was found and takes a base item.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/ItemProperty.h"
#include "ledpwm/ColorMixer.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("ChipProperty.cfg", data, size);
    C_VXLColorMixer mixer(fuzz_files::Folder());
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const C_VXLColorMixer::S_Range range = mixer.GetRange(i);
        const C_VXLColorMixer::S_Range fallback = C_VXLColorMixer::kDefaultRanges[static_cast<size_t>(i)];
        changed |= range.minimum != fallback.minimum || range.maximum != fallback.maximum;
    }
    fuzz_report::Report(changed ? "ranges: values changed" : "ranges: defaults kept");

    for (const char* itemName : {"ColorMixing", "Chip", "Base"}) {
        C_ItemProperty item(path.c_str(), itemName);
        fuzz_report::Report(item.Exists() ? "item: found" : "item: missing");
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
        if (item.IsA("Base") && std::strcmp(itemName, "Base") != 0) fuzz_report::Report("item: takes a base item");
    }
    return 0;
}
