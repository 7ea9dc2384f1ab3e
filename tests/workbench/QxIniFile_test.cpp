/*
 * Checks the INI reader on a CRLF fixture: comments from a semicolon on are cut, values are
 * trimmed, names match regardless of case, sections are listed in file order and comma lists are
 * split. ini_ is built before SetUp writes the file, so the tests rely on the file being read at
 * each call.
 */
#include "workbench/QxIniFile.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class QxIniFileTest : public testing::Test {
protected:
    void SetUp() override {
        testing_support::WriteFileText(path_,
                                       "[CHIP_A]\r\n"
                                       "Name=abc ;comment\r\n"
                                       "Pair=ab;cd\r\n"
                                       "Rates=8000, 16000 ,,32000,\r\n"
                                       "Empty=\r\n"
                                       "Only=;nothing before\r\n"
                                       "[chip_b]\r\n"
                                       "Plain=  spaced value  \r\n");
    }
    testing_support::TempDir dir_;
    // Declaration order sets build order: dir_, then path_, then ini_.
    std::string path_ = dir_.file("ChipProperty.cfg");
    C_QxIniFile ini_{QString::fromStdString(path_)};
};

}  // namespace

TEST_F(QxIniFileTest, ReadValueCutsTheCommentAndTrims) {
    struct Case {
        const char* section;
        const char* key;
        int result;
        const char* value;
    };
    // A read gives 1 only when text survives cutting and trimming; "Only" leaves nothing, so it
    // gives 0 like a missing key.
    const Case cases[] = {
        {"CHIP_A", "Name", 1, "abc"}, {"chip_a", "pair", 1, "ab"},  {"CHIP_A", "Empty", 0, ""},
        {"CHIP_A", "Only", 0, ""},    {"CHIP_A", "Missing", 0, ""}, {"CHIP_B", "Plain", 1, "spaced value"},
        {"NoSuch", "Name", 0, ""},
    };
    for (const Case& c : cases) {
        // Seeded so that a read giving 0 is seen to empty the output.
        QString value = "stale";
        EXPECT_EQ(ini_.ReadValue(c.section, c.key, &value), c.result) << c.key;
        EXPECT_EQ(value.toStdString(), c.value) << c.key;
        EXPECT_EQ(ini_.ReadString(c.section, c.key).toStdString(), c.value) << c.key;
    }
}

TEST_F(QxIniFileTest, SectionNamesInFileOrder) {
    QStringList names = {"old"};
    EXPECT_EQ(ini_.GetSectionNames(&names), 2);
    EXPECT_EQ(names, (QStringList{"CHIP_A", "chip_b"}));
    EXPECT_EQ(C_QxIniFile(QString::fromStdString(dir_.file("missing.cfg"))).GetSectionNames(&names), 0);
}

TEST_F(QxIniFileTest, ListsSplitOnCommas) {
    QStringList out = {"front"};
    // Appends and returns the new size: "front" plus a, b, the empty item and c is 5; the trailing
    // empty item is dropped.
    EXPECT_EQ(C_QxIniFile::SplitList("a, b,,c,", ",", &out), 5);
    EXPECT_EQ(out, (QStringList{"front", "a", "b", "", "c"}));

    out.clear();
    EXPECT_EQ(ini_.ReadList("CHIP_A", "Rates", &out), 4);
    EXPECT_EQ(out, (QStringList{"8000", "16000", "", "32000"}));
    out = {"kept"};
    EXPECT_EQ(ini_.ReadList("CHIP_A", "Empty", &out), 0);
    EXPECT_EQ(out, QStringList{"kept"});
}
