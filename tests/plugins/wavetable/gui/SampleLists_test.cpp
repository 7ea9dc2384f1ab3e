// The instrument and drum sample lists: columns, rows, in-place editing checked like the grid.
#include "plugins/wavetable/gui/MainDlg.h"

#include "OffscreenApp.h"
#include "PageFixture.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

using namespace wavetable;

namespace {

// Collects the header text of every column, so a whole header line can be compared with one
// expectation.
QStringList Headers(QTreeWidget* list) {
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
    return headers;
}

// Reads every column of one top-level row; the row must exist, which is why the test asserts the
// row count before calling it.
QStringList Row(QTreeWidget* list, int row) {
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(row)->text(c);
    return cells;
}

}  // namespace

TEST(SampleLists, ColumnsAndRowsOfATwoInstrumentTable) {
    wavetable_test::PageFixture f;
    f.LoadSmallTable();
    InstrumentEntry organ;
    organ.index = 7;
    organ.samples.resize(1);
    organ.samples[0].title = "pipe";
    organ.samples[0].key = 72;
    f.page->Database().instruments.push_back(organ);
    // The list only reflects the organ entry after this notification, since pushing into the
    // database alone does not rebuild it.
    f.page->OnPluginNotify(kNotifyInstrumentList, 0);
    QTreeWidget* list = f.page->List();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(Headers(list),
              (QStringList{"Instruments", "Sample Name", "   Key   ", "   Cent   ", "Low Pitch", "High Pitch", ""}));
    // Three rows: the small table's INS2 has two samples (low, high), and the organ adds one; only
    // a row that starts an instrument names it.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(Row(list, 0), (QStringList{"INS2", "low", "C4", "-5", "C-1", "B9", ""}));
    EXPECT_EQ(Row(list, 1), (QStringList{"", "high", "C4", "-5", "C-1", "B9", ""}));
    // Key 72 shows as C5, an octave above the C4 of the small table's rows, and the unset pitch
    // cells stay empty.
    EXPECT_EQ(Row(list, 2), (QStringList{"INS7", "pipe", "C5", "0", "", "", ""}));

    // The same list widget is reused for drums, with its own columns replacing the instrument
    // ones.
    f.page->OnPluginNotify(kNotifyDrumList, 0);
    EXPECT_EQ(Headers(list), (QStringList{"Drums   ", "Sample Name", "Sample Rate", ""}));
    EXPECT_EQ(Row(list, 0), (QStringList{"DRUM36", "kick", "22050", ""}));
}

TEST(SampleLists, CellEditsAreStoredOrRefusedLikeTheGrid) {
    wavetable_test::PageFixture f;
    f.LoadSmallTable();
    f.page->OnPluginNotify(kNotifyInstrumentList, 0);
    QTreeWidget* list = f.page->List();
    WaveEntry& high = f.page->Database().instruments[0].samples[1];

    // Row 1, column 3 is the cent cell of the second sample, which opens the number editor.
    f.page->OnListDblClk(1, 3);  // the cent of "high"
    CMyNumberEdit* edit = f.page->NumberEdit();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->Decimal(), 1);
    EXPECT_EQ(edit->text(), "-5");
    QRect cell = list->visualItemRect(list->topLevelItem(1));
    // The editor must sit exactly over the cell, so the viewport's offset inside the list is added
    // to the cell's position.
    EXPECT_EQ(edit->geometry().top(), cell.top() + list->viewport()->y());
    EXPECT_EQ(edit->geometry().left(), list->header()->sectionViewportPosition(3) + list->viewport()->x());
    edit->setText("5");
    f.page->CommitNumberEdit();
    f.page->CommitNumberEdit();  // a second commit does nothing
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(high.cent, 5);
    EXPECT_EQ(list->topLevelItem(1)->text(3), "5");

    // Cleared so that only the refusal's message is checked below.
    f.frame.received.clear();
    f.page->OnListDblClk(1, 3);
    edit->setText("150");
    f.page->CommitNumberEdit();
    EXPECT_EQ(high.cent, 5);
    EXPECT_EQ(list->topLevelItem(1)->text(3), "5");
    EXPECT_EQ(f.frame.received, QStringList{"3045 [MIDI Wave Table] The value range is -99 ~ 99 48"});
    // The refused value stays in the open field, to be corrected.
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), "150");

    f.page->OnListDblClk(1, 4);  // low pitch: the note combo
    ASSERT_TRUE(f.page->NoteCombo()->isVisible());
    EXPECT_EQ(f.page->NoteCombo()->currentText(), "C-1");
    f.page->NoteCombo()->setCurrentText("D#2");
    f.page->CommitComboEdit();
    // Notes count from C-1 as 0: D#2 is three octaves up plus three semitones, 3 × 12 + 3 = 39.
    EXPECT_EQ(high.lowPitch, 39);
    EXPECT_EQ(list->topLevelItem(1)->text(4), "D#2");

    f.page->OnListDblClk(1, 1);  // the title is not edited here
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(f.page->NoteCombo()->isVisible());

    f.page->OnPluginNotify(kNotifyDrumList, 0);
    f.page->OnListDblClk(0, 2);
    EXPECT_EQ(edit->Decimal(), 0);
    // Zero is refused, so the stored rate stays 22050.
    edit->setText("0");
    f.page->CommitNumberEdit();
    EXPECT_EQ(f.page->Database().drums[0].samples[0].sampleRate, 22050);
    f.page->OnListDblClk(0, 2);
    edit->setText("8000");
    f.page->CommitNumberEdit();
    EXPECT_EQ(f.page->Database().drums[0].samples[0].sampleRate, 8000);
}

TEST(SampleLists, StoredColumnWidthsAreApplied) {
    // The stored widths are read from the settings text and applied to the drum columns in order.
    wavetable_test::PageFixture f("1", "[MIDIWaveTable]\nAllDrumsWidth=61,72,83\n");
    f.LoadSmallTable();
    f.page->OnPluginNotify(kNotifyDrumList, 0);
    EXPECT_EQ(f.page->List()->columnWidth(0), 61);
    EXPECT_EQ(f.page->List()->columnWidth(1), 72);
    EXPECT_EQ(f.page->List()->columnWidth(2), 83);
}
