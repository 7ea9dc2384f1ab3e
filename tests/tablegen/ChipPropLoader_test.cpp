// The chip-property loader on ChipProperty.cfg files written into temporary folders: the item
// cache, the messages of missing and unreadable files and sections, a folder change, and the
// Chipdex road with test doubles of the component and with the stand-in.
#include "tablegen/ChipPropLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "BoxRecorder.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

constexpr const char* kConfig = "[KX2300]\nIsSupportMIDI=1\n[KB100]\nIsSupportMIDI=0\n";

class ChipPropLoaderTest : public ::testing::Test {
protected:
    // Every box the loader shows is an error box.
    void TearDown() override {
        for (const testing_support::ShownBox& box : testing_support::shownBoxes) {
            EXPECT_EQ(box.caption, "Error") << box.text;
            EXPECT_EQ(box.type & 0xF0u, unsigned(platform::MB_ICONERROR)) << box.text;
        }
    }
    // A double of the component (answers or refuses) beside the folder's configuration.
    static void PlaceChipdex(const TempDir& dir, const std::string& kind) {
        std::filesystem::copy_file(std::string(TEST_BUILD_DIR) + "/tests/fakes/tablegen_" + kind + "/Chipdex.so",
                                   dir.file("Chipdex.so"));
    }

    C_ChipPropLoader loader;
    testing_support::BoxRecorder boxes_{platform::IDOK};
};

TEST_F(ChipPropLoaderTest, ItemsAreReadOnceAndKept) {
    TempDir dir;
    WriteFileText(dir.file("ChipProperty.cfg"), kConfig);
    I_ItemProperty* chip = loader.GetChipItemProperty("KX2300", (dir.path().string() + "/").c_str());
    EXPECT_TRUE(chip->Exists());
    EXPECT_TRUE(chip->GetBool("IsSupportMIDI"));
    EXPECT_EQ(loader.GetConfigPath(), dir.file("ChipProperty.cfg"));
    EXPECT_TRUE(loader.IsCfgLoaded(dir.file("ChipProperty.cfg").c_str()));
    EXPECT_TRUE(loader.IsCfgLoaded((dir.path().string() + "/./ChipProperty.cfg").c_str()));
    EXPECT_FALSE(loader.IsCfgLoaded(dir.file("chipproperty.cfg").c_str()));  // another file here

    std::filesystem::remove(dir.file("ChipProperty.cfg"));
    EXPECT_EQ(loader.GetChipItemProperty("KX2300", dir.path().c_str()), chip);
    EXPECT_FALSE(loader.GetChipItemProperty("KB100", dir.path().c_str())->GetBool("IsSupportMIDI"));
    EXPECT_TRUE(testing_support::shownBoxes.empty());
}

TEST_F(ChipPropLoaderTest, MissingFilesAndItemsShowTheirMessages) {
    TempDir dir;
    const std::string cfg = dir.file("ChipProperty.cfg");
    I_ItemProperty* missing = loader.GetChipItemProperty("KX2300", dir.path().c_str());
    EXPECT_FALSE(missing->Exists());
    EXPECT_FALSE(missing->GetBool("IsSupportMIDI"));
    EXPECT_EQ(loader.GetChipItemProperty("KX2300", dir.path().c_str()), missing);  // shown once per chip
    EXPECT_EQ(testing_support::BoxTexts(),
              std::vector<std::string>{"Cannot find file " + cfg + " to load chip item info[KX2300]"});

    TempDir damaged;
    WriteFileText(damaged.file("ChipProperty.cfg"), "WENC garbage");
    testing_support::shownBoxes.clear();
    EXPECT_FALSE(loader.GetChipItemProperty("KX2300", damaged.path().c_str())->Exists());
    EXPECT_EQ(testing_support::BoxTexts(),
              std::vector<std::string>{"Fail to load ini from " + damaged.file("ChipProperty.cfg")});

    TempDir other;
    WriteFileText(other.file("ChipProperty.cfg"), kConfig);
    testing_support::shownBoxes.clear();
    EXPECT_FALSE(loader.GetChipItemProperty("KX9999", other.path().c_str())->Exists());
    EXPECT_EQ(testing_support::BoxTexts(),
              std::vector<std::string>{"Fail to load chip item [KX9999] from file " + other.file("ChipProperty.cfg")});
}

TEST_F(ChipPropLoaderTest, AFolderChangeReadsTheNewFolder) {
    TempDir first, second;
    WriteFileText(first.file("ChipProperty.cfg"), kConfig);
    WriteFileText(second.file("ChipProperty.cfg"), "[KX2300]\nIsSupportMIDI=0\n");
    PlaceChipdex(first, "answers");
    EXPECT_TRUE(loader.GetChipItemProperty("KX2300", first.path().c_str())->GetBool("IsSupportMIDI"));
    EXPECT_FALSE(loader.GetChipItemProperty("KX2300", second.path().c_str())->GetBool("IsSupportMIDI"));
    EXPECT_EQ(loader.GetConfigPath(), second.file("ChipProperty.cfg"));
}

// The component's item is used: it says MIDI for a chip the file does not list. A component that
// answers 0, and no component at all, leave the file to answer.
TEST_F(ChipPropLoaderTest, ChipdexAnswersBeforeTheFile) {
    TempDir answers, refuses, none;
    for (const TempDir* dir : {&answers, &refuses, &none}) WriteFileText(dir->file("ChipProperty.cfg"), kConfig);
    PlaceChipdex(answers, "answers");
    PlaceChipdex(refuses, "refuses");
    EXPECT_TRUE(loader.GetChipItemProperty("KX7777", answers.path().c_str())->GetBool("IsSupportMIDI"));
    EXPECT_TRUE(testing_support::shownBoxes.empty());
    for (const TempDir* dir : {&refuses, &none}) {
        testing_support::shownBoxes.clear();
        EXPECT_TRUE(loader.GetChipItemProperty("KX2300", dir->path().c_str())->GetBool("IsSupportMIDI"));
        EXPECT_FALSE(loader.GetChipItemProperty("KX7777", dir->path().c_str())->Exists());
        EXPECT_EQ(testing_support::BoxTexts().size(), 1u);
    }
}

// The stand-in of the component answers kind 9 from the real file.
TEST_F(ChipPropLoaderTest, TheStandInAnswersFromTheFile) {
    TempDir dir;
    WriteFileText(dir.file("ChipProperty.cfg"), kConfig);
    std::filesystem::copy_file(testing_support::BinDir() + "/Chipdex.so", dir.file("Chipdex.so"));
    I_ItemProperty* chip = loader.GetChipItemProperty("KX2300", dir.path().c_str());
    EXPECT_TRUE(chip->GetBool("IsSupportMIDI"));
    EXPECT_FALSE(loader.IsCfgLoaded(dir.file("ChipProperty.cfg").c_str()));  // the component read it
    EXPECT_FALSE(loader.GetChipItemProperty("KX7777", dir.path().c_str())->Exists());
    EXPECT_EQ(testing_support::BoxTexts().size(), 1u);  // the file, asked after the component, lacks the chip
}

}  // namespace
