// The chip's output pins as Chipdex.cfg gives them, and the messages of each refusal.
#include "workbench/ChipPinList.h"

#include "platform/MessageBox.h"

#include "BoxRecorder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using testing_support::WriteFileText;

namespace {

using testing_support::shownBoxes;

// Each test gets a fresh folder, a BoxRecorder that collects message boxes into shownBoxes instead
// of showing them, and one pin list that every Read fills.
class ChipPinListTest : public testing::Test {
protected:
    // A catalogue with the chip KV3310 (in the second item list of the second series) whose program
    // section holds the given OutputPinPort lines.
    void WriteCatalogue(const std::string& ports) {
        // Chip_Info lists the series, each series lists item lists, and a chip section names the
        // section that holds its OutputPinPort lines; KX2300 has a section without that key and
        // KV3300 has none.
        WriteFileText(dir_.file("Chipdex.cfg"),
                      "[Chip_Info]\nChipSeries1=S1\nChipSeries2=S2\n"
                      "[S1]\nChipItemList1=L1\n[L1]\nChipItem1=KX2300\n"
                      "[S2]\nChipItemList1=L2\nChipItemList2=L3\n[L2]\nChipItem1=KV3300\n[L3]\nChipItem1=KV3310\n"
                      "[KV3310]\nChipItemProgramInfoSection=Prog\n[KX2300]\n[Prog]\n" +
                          ports);
    }
    // Returns 1 when the pins were read and 0 when a refusal was shown.
    int Read(const char* chip) { return ReadChipPinInfo(Folder(), QString::fromUtf8(chip), &pins_); }
    QString Folder() const { return QString::fromStdString(dir_.path().string()); }
    std::string Path() const { return dir_.file("Chipdex.cfg"); }

    testing_support::TempDir dir_;
    testing_support::BoxRecorder boxes_;
    ChipPinList pins_;
};

}  // namespace

TEST(ParsePinList, FiveTrimmedFieldsWithNonNumbersAsZero) {
    QString name;
    int a = -1, b = -1, c = -1, d = -1;
    // Exactly five comma fields are required; spaces and tabs are trimmed and a field that is not
    // a number becomes 0, as x does here.
    EXPECT_EQ(ParsePinList(" PA , 1,x ,\t3, 4 ", &name, &a, &b, &c, &d), 1);
    EXPECT_EQ(name, "PA");
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 0, 3, 4}));
    EXPECT_EQ(ParsePinList("PA,1,2,3", &name, &a, &b, &c, &d), 0);
    EXPECT_EQ(ParsePinList("PA,1,2,3,4,5", &name, &a, &b, &c, &d), 0);
}

TEST_F(ChipPinListTest, TwoPortsGiveTheirPinsInOrder) {
    // The second and third fields give the local pins, the last two the numbers in the pin names,
    // and the port's position gives its index: PA yields local 1 and 2 named OUT3 and OUT4.
    WriteCatalogue("OutputPinPort1=PA, 1, 2, 3, 4\nOutputPinPort2=PB, 1, 2, 7, 8\n");
    EXPECT_EQ(Read("KV3310"), 1);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_EQ(pins_.count, 4);
    EXPECT_EQ(pins_.portIndices, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(pins_.localPins, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(pins_.pinNames, (std::vector<std::string>{"OUT3", "OUT4", "OUT7", "OUT8"}));
    ASSERT_EQ(pins_.namePointers.size(), 4u);
    // namePointers point at the strings in pinNames, so they stay valid only while pinNames is
    // left unchanged.
    for (size_t i = 0; i < 4; ++i) EXPECT_STREQ(pins_.namePointers[i], pins_.pinNames[i].c_str());
}

TEST_F(ChipPinListTest, EachRefusalHasItsMessageAndCaption) {
    const std::string path = Path();
    const struct {
        const char* chip;
        const char* ports;  // null: no catalogue at all
        std::string text;
        const char* caption;
        int pinsKept;
    } cases[] = {
        {"KV3310", nullptr, "Path doesn't exit.\r\nPath:\"" + path + "\"", "Path doesn't exist", 0},
        {"kv3310", "OutputPinPort1=PA,1,2,1,2\n", "Cn't find chip item [kv3310] on file [" + path + "]",
         "ChipItem doesn't exist", 0},
        {"KX2300", "", "Can't find section [ChipItemProgramInfoSection] for chip item [KX2300] on file [" + path + "]",
         "Property doesn't exist", 0},
        {"KV3310", "OutputPinPort1=PA,1,2,1,2\nOutputPinPort2=PB, 1, 2, 3\n",
         "Extract Output Pin Information Fail\r\nFile:" + path + "\r\nChip:KV3310\r\nInformation:PB, 1, 2, 3\r\n",
         "Property doesn't exist", 2},
        {"KV3310", "OutputPinPort1=PA, 1, 4, 1, 5\n",
         "Local pin count is not equal to gloal pin count.\r\nFile:" + path +
             "\r\nChip:KV3310\r\nInformation:PA, 1, 4, 1, 5\r\n",
         "Property Invalid", 0},
        {"KV3310", "OutputPinPort1=PA, 4, 1, 4, 1\n",
         "Output pin range is invalid.\r\nFile:" + path + "\r\nChip:KV3310\r\nInformation:PA, 4, 1, 4, 1\r\n",
         "Property Invalid", 0},
        {"KV3310", "OutputPinPort1=PA, 0, 256, 0, 256\n",
         "Output pin range is invalid.\r\nFile:" + path + "\r\nChip:KV3310\r\nInformation:PA, 0, 256, 0, 256\r\n",
         "Property Invalid", 0},
        {"KV3310", "OutputPinPort1=PA, -2147483648, 2147483647, 0, 1\n",
         "Output pin range is invalid.\r\nFile:" + path +
             "\r\nChip:KV3310\r\nInformation:PA, -2147483648, 2147483647, 0, 1\r\n",
         "Property Invalid", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The first case needs no catalogue at all, so the file is removed before every case and
        // written again only when ports are given.
        std::filesystem::remove(Path());
        if (c.ports) WriteCatalogue(c.ports);
        shownBoxes.clear();
        // Every refusal returns 0 and shows exactly one box, whose text and caption must match.
        EXPECT_EQ(Read(c.chip), 0);
        ASSERT_EQ(shownBoxes.size(), 1u);
        EXPECT_EQ(shownBoxes[0].text, c.text);
        EXPECT_EQ(shownBoxes[0].caption, c.caption);
        EXPECT_EQ(pins_.count, c.pinsKept);
    }
}

TEST_F(ChipPinListTest, AFullPortOf256PinsIsAccepted) {
    // Local and global ranges of 0 to 255 give 256 pins, the most the range check accepts, since 0
    // to 256 is refused.
    WriteCatalogue("OutputPinPort1=PA, 0, 255, 0, 255\n");
    EXPECT_EQ(Read("KV3310"), 1);
    EXPECT_EQ(pins_.count, 256);
    EXPECT_EQ(pins_.pinNames.back(), "OUT255");
}

// Pins the pin counts of the installed Chipdex.cfg for each chip of the shipped catalogue.
TEST(InstalledChipdex, EveryCatalogueChipHasOutputPins) {
    const QString bin = QString::fromStdString(testing_support::BinDir());
    const struct {
        const char* chip;
        int pins;
    } chips[] = {{"KV3310", 8}, {"KV3320", 16}, {"KX2300", 8}};
    for (const auto& c : chips) {
        ChipPinList pins;
        EXPECT_EQ(ReadChipPinInfo(bin, c.chip, &pins), 1) << c.chip;
        EXPECT_EQ(pins.count, c.pins) << c.chip;
    }
}
