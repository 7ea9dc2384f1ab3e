// Chipdex: the chip-information component. It reads "Chipdex.cfg", an INI text file:
//
//   [Chip_Info]      ChipSeries1=Series_A ...          series sections, numbered until empty
//   [Series_A]       ChipItemList1=List_A1 ...          item-list sections
//   [List_A1]        ChipItem1=KX2300 ...               chip names
//   [KX2300]         ChipItemProgramInfoSection=KX2300_Prog
//   [KX2300_Prog]    OutputPinPort1=PA, 0, 7, 0, 7      (read by the workbench, not here)
//                    TxPinGroup1=PA, 0, 3               pin groups: port, first pin, last pin
//                    RxPinGroup1=PB, 4, 4
//                    WakeupPinGroup1=PB, 0, 7
//
// and answers GetServiceInstance(8, cfgPath, null, &service) with the chip service of that file
// (kept by the component until it is unloaded). GetServiceInstance(9, path, name, &item) answers
// the item property of the section `name` of the INI file at path (a chip description such as
// "ChipProperty.cfg"), also kept until the component is unloaded.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ChipdexLoader.h"
#include "common/ItemProperty.h"
#include "platform/ProfileFile.h"

namespace {

struct S_PinGroup {
    std::string port;
    uint8_t first = 0;
    uint8_t last = 0;
};

// Item number of a pin-group list and its key prefix in the program-information section.
struct S_GroupKey {
    int item;
    const char* prefix;
};
constexpr S_GroupKey kGroupKeys[] = {
    {CHIPDEX_ITEM_TX_PINS, "TxPinGroup"},
    {CHIPDEX_ITEM_RX_PINS, "RxPinGroup"},
    {CHIPDEX_ITEM_WAKEUP_PINS, "WakeupPinGroup"},
};

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool ParsePin(const std::string& text, uint8_t& pin) {
    if (text.empty() || text.size() > 3) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return false;
    pin = static_cast<uint8_t>(value);
    return true;
}

// "port, first, last": exactly three fields, pins 0-255, first not above last.
bool ParseGroup(const std::string& value, S_PinGroup& group) {
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        size_t comma = value.find(',', pos);
        fields.push_back(Trim(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    if (fields.size() != 3 || fields[0].empty()) return false;
    group.port = fields[0];
    return ParsePin(fields[1], group.first) && ParsePin(fields[2], group.last) && group.first <= group.last;
}

class C_PinInfo final : public I_ChipdexPinInfo {
public:
    std::map<int, std::vector<S_PinGroup>> groups;

    int GetGroupCount(int item) override {
        auto it = groups.find(item);
        return it == groups.end() ? 0 : static_cast<int>(it->second.size());
    }
    int GetGroup(int item, int index, const char** port, uint8_t* firstPin, uint8_t* lastPin) override {
        auto it = groups.find(item);
        if (it == groups.end() || index < 0 || index >= static_cast<int>(it->second.size())) return 0;
        const S_PinGroup& g = it->second[static_cast<size_t>(index)];
        if (port) *port = g.port.c_str();
        if (firstPin) *firstPin = g.first;
        if (lastPin) *lastPin = g.last;
        return 1;
    }
};

class C_Chip final : public I_ChipdexChip {
public:
    std::string name;
    C_PinInfo pins;
    bool hasPins = false;

    const char* GetName() override { return name.c_str(); }
    I_ChipdexPinInfo* GetPinInfo(int kind) override { return kind == CHIPDEX_DESC_PINS && hasPins ? &pins : nullptr; }
};

class C_ChipService final : public I_ChipdexService {
public:
    int GetVersion() override { return 1; }
    void Release() override { delete this; }

    // Reads the chips of a configuration; 0 when the file is missing or holds a malformed pin
    // group (the well-formed part is kept).
    int LoadConfig(const char* cfgPath) override {
        chips_.clear();
        if (!cfgPath) return 0;
        C_ProfileFile cfg;
        if (!cfg.Load(cfgPath) || !cfg.HasSection("Chip_Info")) return 0;
        bool clean = true;
        for (const std::string& series : Numbered(cfg, "Chip_Info", "ChipSeries"))
            for (const std::string& list : Numbered(cfg, series, "ChipItemList"))
                for (const std::string& name : Numbered(cfg, list, "ChipItem")) clean = AddChip(cfg, name) && clean;
        return clean ? 1 : 0;
    }

    I_ChipdexChip* FindChip(const char* chipName) override {
        if (!chipName) return nullptr;
        for (auto& chip : chips_)
            if (chip->name == chipName) return chip.get();
        return nullptr;
    }

private:
    ~C_ChipService() = default;

    static std::vector<std::string> Numbered(const C_ProfileFile& cfg, const std::string& section,
                                             const std::string& prefix) {
        std::vector<std::string> values;
        for (int n = 1;; ++n) {
            std::string key = prefix + std::to_string(n);
            std::string value = cfg.GetString(section.c_str(), key.c_str(), "", 1024);
            if (value.empty()) break;
            values.push_back(value);
        }
        return values;
    }

    bool AddChip(const C_ProfileFile& cfg, const std::string& name) {
        if (FindChip(name.c_str())) return true;
        auto chip = std::make_unique<C_Chip>();
        chip->name = name;
        bool clean = true;
        std::string program = cfg.GetString(name.c_str(), "ChipItemProgramInfoSection", "", 1024);
        if (!program.empty()) {
            for (const S_GroupKey& key : kGroupKeys) {
                for (const std::string& value : Numbered(cfg, program, key.prefix)) {
                    S_PinGroup group;
                    if (ParseGroup(value, group)) {
                        chip->pins.groups[key.item].push_back(group);
                        chip->hasPins = true;
                    } else {
                        clean = false;
                    }
                }
            }
        }
        chips_.push_back(std::move(chip));
        return clean;
    }

    std::vector<std::unique_ptr<C_Chip>> chips_;
};

// One service per configuration file, kept until the component is unloaded.
struct S_ServiceDeleter {
    void operator()(C_ChipService* s) const { s->Release(); }
};
std::mutex g_mutex;
std::map<std::string, std::unique_ptr<C_ChipService, S_ServiceDeleter>> g_services;

// Item properties by file and section name, kept until the component is unloaded.
struct S_ItemDeleter {
    void operator()(C_ItemProperty* item) const { item->Release(); }
};
std::map<std::pair<std::string, std::string>, std::unique_ptr<C_ItemProperty, S_ItemDeleter>> g_items;

// The item of a section of a file; null when the file cannot be read or lacks the section.
I_ItemProperty* ItemProperty(const char* path, const char* name) {
    auto key = std::make_pair(std::string(path), std::string(name));
    auto it = g_items.find(key);
    if (it == g_items.end()) {
        std::unique_ptr<C_ItemProperty, S_ItemDeleter> item(new C_ItemProperty(path, name));
        if (!item->Exists()) return nullptr;
        it = g_items.emplace(std::move(key), std::move(item)).first;
    }
    return it->second.get();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetServiceInstance(int kind, const char* cfgPath,
                                                                         const char* name, void** service) {
    if (!service) return 0;
    *service = nullptr;
    if (!cfgPath) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (kind == CHIPDEX_KIND_ITEM_PROPERTY) {
        I_ItemProperty* item = name ? ItemProperty(cfgPath, name) : nullptr;
        *service = item;
        return item ? 1 : 0;
    }
    if (kind != CHIPDEX_KIND_GET_SERVICE) return 0;
    auto it = g_services.find(cfgPath);
    if (it == g_services.end()) {
        std::unique_ptr<C_ChipService, S_ServiceDeleter> created(new C_ChipService);
        // A file that cannot be read gives no service; a malformed group only loses that group.
        C_ProfileFile probe;
        if (!probe.Load(cfgPath) || !probe.HasSection("Chip_Info")) return 0;
        created->LoadConfig(cfgPath);
        it = g_services.emplace(cfgPath, std::move(created)).first;
    }
    *service = static_cast<I_ChipdexService*>(it->second.get());
    return 1;
}
