/*
 * Sends a table through text mode and back. IdtText writes the table as IDT text, an optional edit
 * changes that text, and the IDT reader reads it. MergeEditedTable then joins what was read with
 * the original table. The tests check three things: an unedited round trip changes nothing; edited
 * values win while what the text cannot carry is kept; and records the text drops are removed.
 */
#include "plugins/wavetable/TextModeSwitch.h"

#include "plugins/wavetable/IdtImport.h"
#include "plugins/wavetable/IdtWriter.h"
#include "plugins/wavetable/WaveTableJson.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace wavetable;
using testing_support::TempDir;
using wavetable_test::MakeWave;

namespace {

class TextModeSwitchTest : public ::testing::Test, protected wavetable_test::EventApp {
protected:
    // A table with what the text does not carry: a disabled instrument, extensions, an instrument
    // sample's rate, drum notes and a drum's second sample, reals the text rounds, the settings
    // beside Middle C, folders and flags.
    TextModeSwitchTest() {
        std::filesystem::create_directories(dir_.path() / "snd");
        testing_support::WriteFileText(dir_.file("snd/new.wax"), "x");
        table_.searchDirs << QString::fromStdString(dir_.file("snd"));
        // The first slot follows the MIDDLE_C line: the edit from C5 to C3 below turns 5 into 3.
        table_.settingValues = {5, 1, 1, 2};
        table_.instrumentsExpanded = 0;
        InstrumentEntry piano;
        piano.index = 3;
        piano.envelope = {0.01, 0.1, 1.0 / 3, 2};
        piano.vibrato = {0.1, 0.5, 5};
        piano.expanded = 0;
        // The high sample's DEFROOT line is deleted in an edit below, which leaves the piano with
        // only its first sample.
        piano.samples = {MakeWave("piano", 60, -5, 0, 131), MakeWave("high", 72, 0, 61, 131)};
        piano.samples[0].extension = ".wax";
        piano.samples[0].sampleRate = 32000;
        piano.samples[1].extension = ".wav";
        InstrumentEntry off;
        off.index = 4;
        off.enabled = 0;
        off.samples = {MakeWave("muted", 60, 0, 0, 131)};
        InstrumentEntry plain;
        plain.index = 7;
        table_.instruments = {piano, off, plain};
        DrumEntry kick;
        kick.index = 36;
        kick.envelope = {0, 0.25, 0, 0};
        kick.samples = {MakeWave("kick", 40), MakeWave("kick2", -1)};
        kick.samples[0].sampleRate = 22050;
        kick.samples[0].extension = ".wav";
        table_.drums = {kick};
    }

    // What the page gets back for a text: written from the table, edited, read by the reader.
    WaveTableDb ThroughText(const std::function<void(QByteArray&)>& edit = {}) {
        QByteArray text = IdtText(tpl_, CParseIDTFile{}, table_);
        if (edit) edit(text);
        testing_support::WriteFileText(dir_.file("t.idt"), text.toStdString());
        WaveTableDb read;
        EXPECT_EQ(ImportIdtWithReader(QString::fromStdString(dir_.file("t.idt")),
                                      {QString::fromStdString(testing_support::BinDir()), nullptr}, &read),
                  1);
        // Merging against table_ restores what the text did not carry, such as extensions, rates,
        // the disabled instrument and folders.
        return MergeEditedTable(tpl_, table_, read);
    }

    TempDir dir_;
    PropertyTemplate tpl_ = wavetable_test::ShippedTemplate();
    WaveTableDb table_;
};

// Text mode and back without an edit gives the table back exactly, so its file keeps every byte.
TEST_F(TextModeSwitchTest, ARoundTripWithoutEditsChangesNothing) {
    const WaveTableDb back = ThroughText();
    EXPECT_EQ(back, table_);
    // The JSON text for the same base path is identical, so the table's file would not change by a
    // byte.
    EXPECT_EQ(WaveTableJsonText(back, "/p/"), WaveTableJsonText(table_, "/p/"));
}

TEST_F(TextModeSwitchTest, EditsTakeTheTextsValuesAndKeepTheRest) {
    const WaveTableDb back = ThroughText([](QByteArray& text) {
        // The four edits change the piano's A, change Middle C, delete the high sample, and insert
        // instrument 5 after the INS7 header.
        text.replace("<A=0.01,", "<A=0.03,");
        text.replace("MIDDLE_C = C5", "MIDDLE_C = C3");
        text.replace("\tDEFROOT \"high\" <UNOTE=C5, CENT=0, LPITCH=C#4, HPITCH=B9>\r\n", "");
        text.replace("INS7:\t\t;INS7\r\n",
                     "INS7:\t\t;INS7\r\n\r\nINS5:\r\n\tDEFADSR <A=0.10, D=0.20, S=0.70, R=1.10>\r\n"
                     "\tDEFROOT \"new\" <UNOTE=C4, CENT=3, LPITCH=C-1, HPITCH=B9>\r\n");
    });
    ASSERT_EQ(back.instruments.size(), 4u);
    const InstrumentEntry& piano = back.instruments[0];
    EXPECT_EQ(piano.envelope, (std::array<double, 4>{0.03, 0.1, 1.0 / 3, 2}))
        << "the edited real is 0.03, not a float's noise";
    EXPECT_EQ(piano.vibrato, table_.instruments[0].vibrato);
    ASSERT_EQ(piano.samples.size(), 1u);
    EXPECT_EQ(piano.samples[0], table_.instruments[0].samples[0]) << "extension and rate kept";
    EXPECT_EQ(back.instruments[1], table_.instruments[1]) << "the disabled instrument stays";
    const InstrumentEntry& added = back.instruments[2];
    EXPECT_EQ(added.index, 5) << "a new record goes to its place by index";
    EXPECT_EQ(added.envelope, (std::array<double, 4>{0.1, 0.2, 0.7, 1.1}));
    ASSERT_EQ(added.samples.size(), 1u);
    // The new sample gets .wax because new.wax exists in the snd folder the fixture put on the
    // search path.
    EXPECT_EQ(added.samples[0].extension, ".wax") << "the file found on the search path";
    EXPECT_EQ(added.samples[0].cent, 3);
    EXPECT_EQ(back.instruments[3].index, 7);
    EXPECT_EQ(back.drums, table_.drums);
    EXPECT_EQ(back.settingValues, (std::array<double, 4>{3, 1, 1, 2}));
    EXPECT_EQ(back.searchDirs, table_.searchDirs);
    EXPECT_EQ(back.instrumentsExpanded, 0);

    const std::string json = WaveTableJsonText(back, "/p/").toStdString();
    // The JSON holds the edited values as 0.03 and 0.7.
    EXPECT_NE(json.find("0.03,"), std::string::npos) << json;
    EXPECT_NE(json.find("0.7,"), std::string::npos) << json;
}

// A real of more decimals than the text shows (A=0.015 shows 0.01) stays when another value of its
// line is edited.
TEST_F(TextModeSwitchTest, AnEditKeepsTheOtherValuesDecimalsTheTextRounds) {
    table_.instruments[0].envelope = {0.015, 0.1, 1.0 / 3, 2};
    const WaveTableDb back = ThroughText([](QByteArray& text) {
        // The text shows 0.015 as 0.01. Only D is edited, so A must come back as 0.015 and not as
        // the shown 0.01.
        ASSERT_TRUE(text.contains("<A=0.01, D=0.10,")) << text.toStdString();
        text.replace("<A=0.01, D=0.10,", "<A=0.01, D=0.20,");
    });
    EXPECT_EQ(back.instruments[0].envelope, (std::array<double, 4>{0.015, 0.2, 1.0 / 3, 2}));
}

// An enabled record the text no longer holds goes; a drum's sample the text renames is replaced.
TEST_F(TextModeSwitchTest, RecordsTheTextDropsGo) {
    const WaveTableDb back = ThroughText([](QByteArray& text) {
        // Removing INS7's header drops that enabled instrument, while the disabled instrument 4
        // stays.
        text.replace("\r\nINS7:\t\t;INS7\r\n", "\r\n");
        text.replace("DEFDRUM \"kick\"", "DEFDRUM \"snare\"");
    });
    ASSERT_EQ(back.instruments.size(), 2u);
    EXPECT_EQ(back.instruments[1].index, 4);
    ASSERT_EQ(back.drums.size(), 1u);
    ASSERT_EQ(back.drums[0].samples.size(), 2u);
    EXPECT_EQ(back.drums[0].samples[0].title, "snare");
    // The renamed drum sample keeps the old first sample's rate of 22050 but has key -1 instead of
    // 40. The second sample, kick2, is untouched.
    EXPECT_EQ(back.drums[0].samples[0].sampleRate, 22050);
    EXPECT_EQ(back.drums[0].samples[0].key, -1);
    EXPECT_EQ(back.drums[0].samples[1].title, "kick2");
}

}  // namespace
