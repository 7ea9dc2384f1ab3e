// The Chipdex stand-in as the loader and the IR pin mapping use it: loaded from a folder beside
// its Chipdex.cfg, asked for chips and their pin groups.
#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "BoxRecorder.h"
#include "common/ChipdexLoader.h"
#include "common/ItemProperty.h"
#include "platform/MessageBox.h"
#include "test_support.h"

using testing_support::BinDir;
using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

// A chip list in INI form with CRLF lines. Chip_Info names series, each series names item lists,
// and each list names chips. A chip's ChipItemProgramInfoSection points to its pin groups, written
// as port, first, last. KX2301 has two bad groups and one good one; KB100 has no program section.
const char* const kCfg =
    "[Chip_Info]\r\n"
    "ChipSeries1=Series_A\r\n"
    "ChipSeries2=Series_B\r\n"
    "[Series_A]\r\n"
    "ChipItemList1=List_A1\r\n"
    "[List_A1]\r\n"
    "ChipItem1=KX2300\r\n"
    "ChipItem2=KX2301\r\n"
    "[Series_B]\r\n"
    "ChipItemList1=List_B1\r\n"
    "[List_B1]\r\n"
    "ChipItem1=KB100\r\n"
    "[KX2300]\r\n"
    "ChipItemProgramInfoSection=KX2300_Prog\r\n"
    "[KX2300_Prog]\r\n"
    "OutputPinPort1=PA, 0, 7, 0, 7\r\n"
    "TxPinGroup1=PA, 0, 3\r\n"
    "TxPinGroup2=PB, 6, 7\r\n"
    "RxPinGroup1=PB, 4, 4\r\n"
    "WakeupPinGroup1=PC, 0, 255\r\n"
    "[KX2301]\r\n"
    "ChipItemProgramInfoSection=KX2301_Prog\r\n"
    "[KX2301_Prog]\r\n"
    "TxPinGroup1=PA, 0\r\n"     // malformed: skipped
    "TxPinGroup2=PA, 7, 3\r\n"  // malformed: first above last
    "RxPinGroup1=PD, 1, 2\r\n";

// The defaulted == lets vectors of groups compare in EXPECT_EQ.
struct S_Group {
    std::string port;
    int first, last;
    bool operator==(const S_Group&) const = default;
};

// Walks every group of an item; each GetGroup must succeed, and the port text is copied into a
// std::string at once.
std::vector<S_Group> Groups(I_ChipdexPinInfo* pins, int item) {
    std::vector<S_Group> out;
    for (int i = 0; i < pins->GetGroupCount(item); ++i) {
        const char* port = nullptr;
        uint8_t first = 0, last = 0;
        EXPECT_EQ(pins->GetGroup(item, i, &port, &first, &last), 1);
        out.push_back({port, first, last});
    }
    return out;
}

class ChipdexStandIn : public testing::Test {
protected:
    void SetUp() override {
        C_ChipdexLoader::ReleaseCache();
        std::filesystem::copy_file(BinDir() + "/Chipdex.so", dir.file("Chipdex.so"));
    }
    void TearDown() override { C_ChipdexLoader::ReleaseCache(); }
    TempDir dir;
    testing_support::BoxRecorder boxes{platform::IDOK};
};

TEST_F(ChipdexStandIn, AnswersChipsAndPinGroupsThroughTheLoader) {
    WriteFileText(dir.file("Chipdex.cfg"), kCfg);
    C_ChipdexLoader loader;
    ASSERT_EQ(loader.LoadFromFolder(nullptr, dir.path().c_str()), 1);
    I_ChipdexService* service = loader.GetInstance();
    ASSERT_NE(service, nullptr);

    I_ChipdexChip* chip = service->FindChip("KX2300");
    ASSERT_NE(chip, nullptr);
    EXPECT_STREQ(chip->GetName(), "KX2300");
    // Only the pin description answers; kind 3 gives null.
    EXPECT_EQ(chip->GetPinInfo(3), nullptr);
    I_ChipdexPinInfo* pins = chip->GetPinInfo(CHIPDEX_DESC_PINS);
    ASSERT_NE(pins, nullptr);
    EXPECT_EQ(Groups(pins, CHIPDEX_ITEM_TX_PINS), (std::vector<S_Group>{{"PA", 0, 3}, {"PB", 6, 7}}));
    EXPECT_EQ(Groups(pins, CHIPDEX_ITEM_RX_PINS), (std::vector<S_Group>{{"PB", 4, 4}}));
    EXPECT_EQ(Groups(pins, CHIPDEX_ITEM_WAKEUP_PINS), (std::vector<S_Group>{{"PC", 0, 255}}));
    // An item with no groups counts 0. Asking for a second RX group when only one exists returns
    // 0, even with null out-pointers.
    EXPECT_EQ(pins->GetGroupCount(24), 0);
    EXPECT_EQ(pins->GetGroup(CHIPDEX_ITEM_RX_PINS, 1, nullptr, nullptr, nullptr), 0);

    // Malformed groups are left out, the rest of the chip stays.
    I_ChipdexChip* partial = service->FindChip("KX2301");
    ASSERT_NE(partial, nullptr);
    I_ChipdexPinInfo* partialPins = partial->GetPinInfo(CHIPDEX_DESC_PINS);
    ASSERT_NE(partialPins, nullptr);
    // Both TX lines are bad (a missing last pin, and first above last), so TX has no groups while
    // the RX group stays.
    EXPECT_EQ(partialPins->GetGroupCount(CHIPDEX_ITEM_TX_PINS), 0);
    EXPECT_EQ(Groups(partialPins, CHIPDEX_ITEM_RX_PINS), (std::vector<S_Group>{{"PD", 1, 2}}));

    // A chip without a program section has no pin description; names compare exactly.
    ASSERT_NE(service->FindChip("KB100"), nullptr);
    // KB100 is listed but has no pin description. Names compare with case, and a null name finds
    // nothing.
    EXPECT_EQ(service->FindChip("KB100")->GetPinInfo(CHIPDEX_DESC_PINS), nullptr);
    EXPECT_EQ(service->FindChip("kx2300"), nullptr);
    EXPECT_EQ(service->FindChip(nullptr), nullptr);
}

TEST_F(ChipdexStandIn, ExportsOnlyTheFactoryAndRefusesWhatItCannotServe) {
    // Opened directly to check its exports and the factory's refusals.
    void* so = dlopen(dir.file("Chipdex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(so, nullptr) << dlerror();
    EXPECT_EQ(dlsym(so, "CreateServiceInstance"), nullptr);
    using GetFn = int (*)(int, const char*, const char*, void**);
    auto get = reinterpret_cast<GetFn>(dlsym(so, "GetServiceInstance"));
    ASSERT_NE(get, nullptr);

    // Preset to a non-null value so the first refusal can be seen setting it to null.
    void* service = reinterpret_cast<void*>(1);
    std::string cfg = dir.file("Chipdex.cfg");
    // The next five calls fail: no file, a file without Chip_Info, kind 3, a null config path, and
    // a null out-pointer.
    EXPECT_EQ(get(CHIPDEX_KIND_GET_SERVICE, cfg.c_str(), nullptr, &service), 0);  // no file yet
    EXPECT_EQ(service, nullptr);
    WriteFileText(cfg, "[Other]\nx=1\n");
    EXPECT_EQ(get(CHIPDEX_KIND_GET_SERVICE, cfg.c_str(), nullptr, &service), 0);  // not a chip list
    WriteFileText(cfg, kCfg);
    EXPECT_EQ(get(3, cfg.c_str(), nullptr, &service), 0);
    EXPECT_EQ(get(CHIPDEX_KIND_GET_SERVICE, nullptr, nullptr, &service), 0);
    EXPECT_EQ(get(CHIPDEX_KIND_GET_SERVICE, cfg.c_str(), nullptr, nullptr), 0);
    // Two good calls hand back the same service.
    ASSERT_EQ(get(CHIPDEX_KIND_GET_SERVICE, cfg.c_str(), nullptr, &service), 1);
    void* again = nullptr;
    ASSERT_EQ(get(CHIPDEX_KIND_GET_SERVICE, cfg.c_str(), nullptr, &again), 1);
    EXPECT_EQ(again, service);  // kept by the component
    dlclose(so);
}

// Kind 9: the item property of a section of the file, kept by the component; nothing for a file
// that cannot be read or lacks the section.
TEST_F(ChipdexStandIn, AnswersTheItemOfAChipDescription) {
    void* so = dlopen(dir.file("Chipdex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(so, nullptr) << dlerror();
    using GetFn = int (*)(int, const char*, const char*, void**);
    auto get = reinterpret_cast<GetFn>(dlsym(so, "GetServiceInstance"));
    ASSERT_NE(get, nullptr);
    const std::string cfg = dir.file("ChipProperty.cfg");
    // The item kind fails for a missing file, an unknown section or a null name. The KX2300
    // section comes back as an I_ItemProperty with its name and keys, and a second call returns
    // the same object.
    void* item = nullptr;
    EXPECT_EQ(get(CHIPDEX_KIND_ITEM_PROPERTY, cfg.c_str(), "KX2300", &item), 0);  // no file yet
    EXPECT_EQ(item, nullptr);
    WriteFileText(cfg, "[KX2300]\nIsSupportMIDI=1\n");
    EXPECT_EQ(get(CHIPDEX_KIND_ITEM_PROPERTY, cfg.c_str(), "KX9999", &item), 0);
    EXPECT_EQ(get(CHIPDEX_KIND_ITEM_PROPERTY, cfg.c_str(), nullptr, &item), 0);
    ASSERT_EQ(get(CHIPDEX_KIND_ITEM_PROPERTY, cfg.c_str(), "KX2300", &item), 1);
    auto* chip = static_cast<I_ItemProperty*>(item);
    EXPECT_STREQ(chip->GetName(), "KX2300");
    EXPECT_TRUE(chip->GetBool("IsSupportMIDI"));
    void* again = nullptr;
    ASSERT_EQ(get(CHIPDEX_KIND_ITEM_PROPERTY, cfg.c_str(), "KX2300", &again), 1);
    EXPECT_EQ(again, item);  // kept by the component
    dlclose(so);
}

}  // namespace
