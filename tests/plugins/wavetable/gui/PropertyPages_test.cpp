// The grid pages of the page: what each shows, edits checked and stored or reset, the title
// refresh, and grid rows selecting their tree items.
#include "plugins/wavetable/gui/MainDlg.h"

#include "plugins/wavetable/gui/NumberEdit.h"

#include "OffscreenApp.h"
#include "PageFixture.h"
#include "testkit/WavFileBuilder.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace wavetable;

namespace {

// Each test here starts from the small table shown in the tree with the panes enabled, and keeps
// the page's grid at hand.
struct PagesFixture : wavetable_test::PageFixture {
    CMyPropertyGridCtrl* grid = nullptr;
    PagesFixture() {
        LoadSmallTable();
        grid = page->Grid();
    }

    QStringList TopRows() {
        QStringList rows;
        // Collects column 0 of each top-level row, in order.
        for (int i = 0; i < grid->Tree()->topLevelItemCount(); ++i) rows << grid->Tree()->topLevelItem(i)->text(0);
        return rows;
    }
    // Gives each child as "name=value". A group that is not found gives an empty list, since the
    // loop stops on a null item.
    QStringList Children(const QString& group) {
        QStringList rows;
        QTreeWidgetItem* item = grid->FindRow(group);
        for (int i = 0; item && i < item->childCount(); ++i)
            rows << item->child(i)->text(0) + "=" + item->child(i)->text(1);
        return rows;
    }
};

}  // namespace

TEST(PropertyPages, InstrumentPageShowsEnvelopeVibratoAndOneGroupPerSample) {
    PagesFixture f;
    // Sample 1, "high", is chosen before the page is built, so its group becomes the grid's
    // current row.
    f.page->OnPluginNotify(kNotifySelectSample, 1);
    f.page->OnPluginNotify(kNotifyInstrumentPage, 2);
    EXPECT_EQ(f.grid->HeaderName(), "Instrument 2 Property");
    EXPECT_EQ(f.TopRows(), (QStringList{"Volume Envelop", "Vibrato", "low", "high"}));
    // The envelope 0.5, 1, 0.75, 2 is shown with two decimals.
    EXPECT_EQ(f.Children("Volume Envelop"), (QStringList{"Attack (second)=0.50", "Decay (second)=1.00",
                                                         "Sustain (level)=0.75", "Release (second)=2.00"}));
    EXPECT_EQ(f.Children("Vibrato"), (QStringList{"Delay (second)=0.10", "Depth (level)=0.20", "Frequency (Hz)=3.00"}));
    // Key 60 shows as C4, pitch 0 as C-1 and pitch 131 as B9, so note names count octaves from -1.
    EXPECT_EQ(f.Children("high"), (QStringList{"UNOTE=C4", "CENT=-5", "LPITCH=C-1", "HPITCH=B9"}));
    EXPECT_EQ(f.grid->Current()->text(0), "high");  // the selected sample's group
    // The note row offers one option per pitch from 0 to 131.
    EXPECT_EQ(CMyPropertyGridCtrl::Options(f.grid->FindRow("UNOTE")).size(), 132);
    f.grid->SetCurrent(f.grid->FindRow("Attack (second)"));
    EXPECT_TRUE(f.grid->DescriptionText().startsWith("The time taken for initial run-up"));
}

TEST(PropertyPages, DrumAndGlobalPages) {
    PagesFixture f;
    // A drum shows its envelope group and one group per sample. No sample was chosen, so the first
    // row is current.
    f.page->OnPluginNotify(kNotifyDrumPage, 36);
    EXPECT_EQ(f.grid->HeaderName(), "Drum 36 Property");
    EXPECT_EQ(f.TopRows(), (QStringList{"Volume Envelop", "kick"}));
    EXPECT_EQ(f.Children("kick"), QStringList{"SampleRate=22050"});
    EXPECT_EQ(f.grid->Current()->text(0), "Volume Envelop");

    f.page->OnPluginNotify(kNotifyGlobalPage, 0);
    EXPECT_EQ(f.grid->HeaderName(), "Global Setting");
    EXPECT_EQ(f.TopRows(), (QStringList{"Middle C", "Default Wave Table"}));  // 14 and 15 are not supported
    EXPECT_EQ(f.grid->Value(f.grid->FindRow("Middle C")), "C4");

    f.page->OnPluginNotify(kNotifyInstrumentPage, 99);  // no such instrument: an empty page
    EXPECT_TRUE(f.TopRows().isEmpty());
}

TEST(PropertyPages, EditsAreCheckedStoredOrResetAndTheTitleRefreshes) {
    PagesFixture f;
    f.page->OnPluginNotify(kNotifyInstrumentPage, 2);
    QTreeWidgetItem* attack = f.grid->FindRow("Attack (second)");
    f.frame.received.clear();
    // 300 lies outside 0.00 ~ 255.00, so the cell goes back to 0.50 and the frame gets the range
    // message at level 48, followed by a 3066 line.
    f.grid->EditValue(attack, "300");
    EXPECT_EQ(f.grid->Value(attack), "0.50");
    EXPECT_EQ(f.frame.received, (QStringList{"3045 [MIDI Wave Table] The value range is 0.00 ~ 255.00 48", "3066  0"}));
    f.frame.received.clear();
    // A value in range is stored in the table, and only the 3066 line is sent.
    f.grid->EditValue(attack, "1.5");
    EXPECT_EQ(f.grid->Value(attack), "1.50");
    EXPECT_EQ(f.page->Database().instruments[0].envelope[0], 1.5);
    EXPECT_EQ(f.frame.received, QStringList{"3066  0"});

    QTreeWidgetItem* cent = f.grid->FindRow("low")->child(1);
    f.frame.received.clear();
    // Eleven digits are refused as too long, and the cell keeps -5.
    f.grid->EditValue(cent, "12345678901");
    EXPECT_EQ(f.frame.received.front(), "3045 [MIDI Wave Table] The value string is too bigger. 48");
    EXPECT_EQ(f.grid->Value(cent), "-5");
    // The note row takes a name: D4 is two semitones above C4, so the key becomes 62.
    f.grid->EditValue(f.grid->FindRow("low")->child(0), "D4");
    EXPECT_EQ(f.page->Database().instruments[0].samples[0].key, 62);
}

// A value of more decimals than the grid shows stays as it is when another value of its record is edited.
TEST(PropertyPages, AnEditKeepsTheOtherValuesDecimalsTheGridRounds) {
    PagesFixture f;
    // 0.015 shows as 0.01. Editing another value of the envelope must not write the shown 0.01
    // back over it.
    f.page->Database().instruments[0].envelope[0] = 0.015;
    f.page->OnPluginNotify(kNotifyInstrumentPage, 2);
    ASSERT_EQ(f.grid->Value(f.grid->FindRow("Attack (second)")), "0.01");
    f.grid->EditValue(f.grid->FindRow("Decay (second)"), "0.7");
    EXPECT_EQ(f.page->Database().instruments[0].envelope[1], 0.7);
    EXPECT_EQ(f.page->Database().instruments[0].envelope[0], 0.015);
    // Building the page again from the table and editing once more still keeps the stored 0.015.
    f.page->OnPluginNotify(kNotifyInstrumentPage, 2);  // shown again from the table
    f.grid->EditValue(f.grid->FindRow("Release (second)"), "1.2");
    EXPECT_EQ(f.page->Database().instruments[0].envelope[0], 0.015);
}

TEST(PropertyPages, ARowsNameSelectsItsTreeItemAndItsValuePostsNothing) {
    PagesFixture f;
    f.page->OnPluginNotify(kNotifyInstrumentPage, 2);
    QTreeWidgetItem* high = f.grid->FindRow("high");
    // A click on the value column (1) selects nothing in the tree, even after the events run.
    f.grid->ClickAt(high, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.page->Tree()->GetSelectedItems().size(), 1);
    EXPECT_EQ(f.page->Tree()->GetSelectedItems().front()->text(0), "Global Setting");
    // A click on the name column posts the row's click, which in turn posts the tree selection, so
    // two rounds of events pass before "high" is selected.
    f.grid->ClickAt(high, 0);
    EXPECT_EQ(f.page->Tree()->GetSelectedItems().front()->text(0), "Global Setting");  // posted, not yet
    QCoreApplication::processEvents();  // the row's click, then the tree selection, both posted
    QCoreApplication::processEvents();
    EXPECT_EQ(f.page->Tree()->GetSelectedItems().front()->text(0), "high");
}

// Built without the fixture, so the layout file holds only a stored name-column width of 140.
TEST(PropertyPages, ResizingKeepsTheStoredNameColumnWidth) {
    testing_support::TempDir dir;
    const wavetable_test::PrivateConfigFolder config(dir.file("config"));
    std::filesystem::create_directories(std::filesystem::path(config.LayoutFile()).parent_path());
    testing_support::WriteFileText(config.LayoutFile(), "[MIDIWaveTable]\nLeftWidthForGlobalSetting=140\n");
    QWidget area;
    area.resize(900, 700);
    area.show();
    CMainDlg page(&area, QString::fromStdString(dir.file("wavetabler.so")));
    page.CreatePluginWindow();
    page.ShowPageMaximized();
    page.OnPluginNotify(kNotifyGlobalPage, 0);
    EXPECT_EQ(page.Grid()->NameColumnWidth(), 140);
    // The column is narrowed by hand. After the area shrinks and the page lays out again, the
    // stored 140 is back.
    page.Grid()->Tree()->setColumnWidth(0, 60);
    area.resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.Grid()->NameColumnWidth(), 140);
}

TEST(NumberEdit, CharacterRuleAndEnter) {
    QWidget owner;
    CMyNumberEdit edit(&owner);
    owner.show();
    int commits = 0;
    edit.SetCommit([&] { ++commits; });
    // Without decimals only digits are taken: "12a-+," leaves "12".
    QTest::keyClicks(&edit, "12a-+,");
    EXPECT_EQ(edit.text(), "12");
    edit.clear();
    // With decimals set, letters, the minus sign, the point and the slash are accepted, while +
    // and , are still dropped.
    edit.SetDecimal(1);
    QTest::keyClicks(&edit, "12a");
    EXPECT_EQ(edit.text(), "12a");
    edit.clear();
    QTest::keyClicks(&edit, "-1.5/+,");
    EXPECT_EQ(edit.text(), "-1.5/");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "-1.5");
    // Return posts the commit, so it runs only when events are processed.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(commits, 0);  // posted
    QCoreApplication::processEvents();
    EXPECT_EQ(commits, 1);
}

TEST(PropertyPages, SampleGroupsDescribeTheirFile) {
    PagesFixture f;
    testing_support::TempDir samples;
    // A mono 16-bit file at 8000 Hz with 800 samples plays for 800 / 8000 = 0.100 sec.
    wav_test::Write(samples, "high.wav",
                    riff_test::RiffBuilder()
                        .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
                        .Chunk("data", wav_test::Pcm16(wav_test::Ramp(800)))
                        .Build());
    f.page->Database().searchDirs = QStringList{QString::fromStdString(samples.path().string())};
    f.page->OnPluginNotify(kNotifyInstrumentPage, 2);
    f.grid->SetCurrent(f.grid->FindRow("high"));
    EXPECT_TRUE(f.grid->DescriptionText().startsWith("File: " + QString::fromStdString(samples.file("high.wav"))));
    EXPECT_TRUE(f.grid->DescriptionText().endsWith("Play Length:  0.100 sec"));
    // Only "high.wav" is written, so "low" has no file on the search path and an empty
    // description.
    f.grid->SetCurrent(f.grid->FindRow("low"));  // not found on the search path
    EXPECT_EQ(f.grid->DescriptionText(), "");
}
