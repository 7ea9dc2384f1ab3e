// GCC 12 reports a false "may be used uninitialized" inside <regex>'s automaton builder when
// optimising; the warning concerns the library's own temporaries, not this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "audio/model/CueFormatConverter.h"

#include "common/CUDllFile.h"
#include "common/ItemProperty.h"

namespace {

// Releases an item property on every path, also when a rule throws.
struct ItemGuard {
    C_ItemProperty* item;
    ~ItemGuard() { item->Release(); }
};

}  // namespace

C_CueFormatConverter* C_CueFormatConverter::GetInstance() {
    // A throwing first construction leaves no instance; the next call tries again.
    static C_CueFormatConverter instance(std::string(GetModuleFolder(0)) + "/" + kFileName);
    return &instance;
}

C_CueFormatConverter::C_CueFormatConverter(const std::string& path) {
    if (!FileExists(path.c_str())) return;
    ItemGuard root{new C_ItemProperty(path.c_str(), "Regex")};
    int count = 0;
    I_ItemProperty* const* items = root.item->GetItemList("ExpList", &count);
    for (int i = 0; i < count; ++i) {
        I_ItemProperty* item = items[i];
        const char* expression = item->GetString("Regex");
        if (!expression) throw C_CueRuleError(std::string(kFileName) + ": rule [" + item->GetName() + "] has no Regex");
        const char* replacement = item->GetString("Repl");
        rules_.push_back({std::regex(expression, std::regex::ECMAScript), replacement ? replacement : ""});
    }
}

bool C_CueFormatConverter::Apply(const S_Rule& rule, const std::string& label, std::vector<std::string>& out) {
    bool matched = false;
    for (std::sregex_iterator it(label.begin(), label.end(), rule.expression), end; it != end; ++it) {
        out.push_back(it->format(rule.replacement));
        matched = true;
    }
    return matched;
}

int C_CueFormatConverter::Convert(const char* label, std::vector<std::string>& out) {
    if (rules_.empty()) return 0;
    const std::string text = label ? label : "";
    if (cursor_ >= 0 && Apply(rules_[static_cast<size_t>(cursor_)], text, out)) return 1;
    for (size_t i = 0; i < rules_.size(); ++i) {
        if (Apply(rules_[i], text, out)) {
            cursor_ = static_cast<int>(i);
            return 1;
        }
    }
    return 0;
}
