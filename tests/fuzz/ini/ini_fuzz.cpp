// Arbitrary bytes as an INI file: the in-memory reader with its lookups, path resolution and
// item views, and the in-place profile editor, must neither crash nor hang on any of them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CUIniFile.h"
#include "common/ItemProperty.h"
#include "platform/ProfileFile.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

// The lookup's answer, as a fixed line naming the refusal.
void ReportLookup(C_CUIniFile& ini) {
    // Skips the error-code switch entirely when reporting is off.
    if (!fuzz_report::Enabled()) return;
    switch (ini.GetErrorCode()) {
    case INI_OK: break;
    case INI_NO_SECTION: fuzz_report::Report("lookup refused: no section"); break;
    case INI_NO_KEY: fuzz_report::Report("lookup refused: no key"); break;
    case INI_NOT_A_FILE: fuzz_report::Report("lookup refused: not a file"); break;
    case INI_NOT_A_FOLDER: fuzz_report::Report("lookup refused: not a folder"); break;
    // Any code outside the five named ones shares one line, so the report stays a fixed set of
    // texts.
    default: fuzz_report::Report("lookup refused: another code"); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    // The text comes from LoadText below, not from reading this path.
    C_CUIniFile ini("/nonexistent/fuzz/set.ini");
    ini.LoadText(text);
    int sections = ini.GetSectionCount();
    // Only the first 8 sections and 8 keys of each are walked, which bounds the lookups per input
    // to a fixed count; a null key name ends a section's keys early.
    for (int s = 0; s < sections && s < 8; ++s) {
        std::string name = ini.GetSectionName(s);
        for (int k = 0; k < 8; ++k) {
            const char* key = ini.GetKeyName(s, k);
            if (!key) break;
            std::string keyName = key;
            for (int pathType : {0, 1, 3, 4, 5, 6}) {
                ini.GetString(name.c_str(), keyName.c_str(), pathType, 0);
                ReportLookup(ini);
            }
            ini.GetInt(name.c_str(), keyName.c_str(), 0);
            ini.GetDouble(name.c_str(), keyName.c_str(), 0);
        }
        // A fixed key name that the fuzzed text may or may not hold.
        ini.GetStringList(name.c_str(), "Item", 0, 0);
        ReportLookup(ini);
        ini.GetErrorText();

        // Views the section as an item and asks it for the fixed keys below, whether or not the
        // text holds them.
        C_ItemProperty item(&ini, name.c_str());
        item.IsA("Base");
        for (const char* key : {"ISA", "List", "Ref", "Items"}) {
            int n = 0;
            item.GetString(key);
            item.GetIntList(key, &n);
            item.GetBoolList(key, &n);
            item.GetItemList(key, &n);
            // A referenced item is read further only when GetItem returns one.
            if (I_ItemProperty* ref = item.GetItem(key)) ref->GetInt("Rate");
        }
    }
    // Runs after every read of ini; with no sections an empty name is passed.
    ini.DeleteSection(sections ? ini.GetSectionName(0) : "");

    // The profile editor gets its own load of the same text, apart from the INI object above.
    C_ProfileFile profile;
    profile.LoadText(text);
    for (const std::string& section : profile.GetSectionNames()) {
        profile.GetSection(section.c_str());
        profile.GetInt(section.c_str(), "Level", 0);
    }
    // One write adds a key, one passes a null value; Text then renders the edited profile.
    profile.WriteString("Fuzz", "Key", "Value");
    profile.WriteString("Setting", "Level", nullptr);
    profile.Text();
    return 0;
}
