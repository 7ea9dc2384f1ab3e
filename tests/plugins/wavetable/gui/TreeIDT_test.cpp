// The wave-table tree offscreen: its items, its own multi-selection, what it tells the page, and
// the reader's records in the host's panes.
#include "plugins/wavetable/gui/TreeIDT.h"

#include "plugins/wavetable/PageMessages.h"
#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include <QKeyEvent>
#include <QTest>

#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wavetable;

namespace {

// An empty table, with the tree wired to a log sink, a page double and a counter for play-worker
// starts.
struct TreeFixture {
    WaveTableDb db;
    CTreeIDT tree{nullptr};
    wavetable_test::RecordingSink sink;
    wavetable_test::RecordingPageReports page;
    std::vector<std::string>& notified = page.reports;
    int playStarts = 0;

    TreeFixture() {
        tree.SetDatabase(&db);
        tree.SetLogSink(&sink);
        tree.SetPageReports(&page);
        tree.SetPlayWorkerStarter([this] { ++playStarts; });
        tree.resize(400, 900);
        tree.show();
    }

    // Samples get titles only. Records must be added before Initialize, which builds the items
    // from the table.
    void AddInstrument(int index, QStringList titles, int enabled = 1, int expanded = 0) {
        InstrumentEntry entry;
        entry.index = index;
        entry.enabled = enabled;
        entry.expanded = expanded;
        for (const QString& title : titles) {
            WaveEntry sample;
            sample.title = title;
            entry.samples.push_back(sample);
        }
        db.instruments.push_back(entry);
    }

    QTreeWidgetItem* Find(const QString& text) {
        const auto items = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.front();
    }
    void Click(QTreeWidgetItem* item, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, keys, tree.LabelRect(item).center());
    }
    // Texts in the order GetSelectedItems gives them; the tests expect tree order, so "Drums"
    // comes after the instruments.
    QStringList Selected() {
        QStringList texts;
        for (QTreeWidgetItem* item : tree.GetSelectedItems()) texts << item->text(0);
        return texts;
    }
};

}  // namespace

TEST(TreeIDT, AnEmptyTableShowsTheFourGroups) {
    TreeFixture f;
    f.db.instrumentsExpanded = 0;
    f.db.drumsExpanded = 1;
    f.tree.Initialize();
    ASSERT_EQ(f.tree.topLevelItemCount(), 4);
    const char* texts[] = {"Global Setting", "Resource Directory", "Instruments", "Drums"};
    const int images[] = {6, 5, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.tree.topLevelItem(i)->text(0), texts[i]);
        EXPECT_EQ(CTreeIDT::ItemImage(f.tree.topLevelItem(i)), images[i]);
        EXPECT_EQ(f.tree.topLevelItem(i)->childCount(), 0);
    }
    // "Global Setting" is selected from the start.
    EXPECT_EQ(f.Selected(), QStringList{"Global Setting"});
    EXPECT_FALSE(f.tree.topLevelItem(2)->isExpanded());
    EXPECT_TRUE(f.tree.topLevelItem(3)->isExpanded());
    // Initialize starts the play worker exactly once.
    EXPECT_EQ(f.playStarts, 1);
    // 11 octaves (-1 to 9) times 12 notes gives 132 choices, numbered 000 to 131.
    EXPECT_EQ(f.tree.NoteChoices().size(), 132);
    EXPECT_EQ(f.tree.NoteChoices().front(), "C-1(000)");
    EXPECT_EQ(f.tree.NoteChoices().back(), "B9(131)");
}

TEST(TreeIDT, RecordsAndSamplesWithKindsImagesAndHandles) {
    TreeFixture f;
    f.AddInstrument(3, {"INSTRUMENTS", "DRUMLOOP"}, 1, 1);
    f.AddInstrument(4, {"quiet"}, 0, 1);
    f.tree.Initialize();
    QTreeWidgetItem* ins3 = f.Find("INS3");
    ASSERT_NE(ins3, nullptr);
    EXPECT_EQ(f.tree.GetItemKind(ins3), kTreeInstrument);
    // The record keeps its row's pointer, cast to TreeHandle.
    EXPECT_EQ(f.db.instruments[0].treeItem, reinterpret_cast<TreeHandle>(ins3));
    for (const char* title : {"INSTRUMENTS", "DRUMLOOP"}) {
        QTreeWidgetItem* sample = f.Find(title);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->parent(), ins3);
        EXPECT_EQ(f.tree.GetItemKind(sample), kTreeSample) << title;
        EXPECT_EQ(CTreeIDT::ItemImage(sample), kImageSampleMissing);  // no search folder holds it
        // The tooltip repeats the sample's title.
        EXPECT_EQ(sample->toolTip(0), title);
    }
    // A disabled instrument and its samples are drawn grey.
    QTreeWidgetItem* ins4 = f.Find("INS4");
    EXPECT_EQ(f.tree.IsItemEnabled(kTreeInstrument, ins4), 0);
    EXPECT_EQ(ins4->foreground(0).color(), QColor(192, 192, 192));
    EXPECT_EQ(f.Find("quiet")->foreground(0).color(), QColor(192, 192, 192));
    EXPECT_NE(ins3->foreground(0).color(), QColor(192, 192, 192));
}

TEST(TreeIDT, ClicksCountOnlyOnLabels) {
    TreeFixture f;
    f.AddInstrument(3, {"low"});
    f.tree.Initialize();
    QTreeWidgetItem* ins3 = f.Find("INS3");
    const QRect cell = f.tree.visualItemRect(ins3);
    // Three pixels in from the row's left edge lies off the label, so neither the selection nor
    // the reports change.
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 3, cell.center().y()));
    EXPECT_EQ(f.Selected(), QStringList{"Global Setting"});
    EXPECT_TRUE(f.notified.empty());

    f.Click(ins3);
    EXPECT_EQ(f.Selected(), QStringList{"INS3"});
    // The page first hears that no sample is selected, then gets the instrument's page.
    EXPECT_EQ(f.notified, (std::vector<std::string>{"sample -1", "instrument page 3"}));
    f.notified.clear();
    f.Click(f.Find("Resource Directory"));
    EXPECT_EQ(f.notified, (std::vector<std::string>{"folders 0"}));
}

TEST(TreeIDT, ShiftSelectsTheVisibleRangeAndCtrlKeepsTheOthers) {
    TreeFixture f;
    for (int i = 1; i <= 9; ++i) f.AddInstrument(i, {QString("s%1").arg(i)});
    f.tree.Initialize();
    // A plain click on INS3 after Drums leaves INS3 alone selected and makes it the anchor.
    f.Click(f.Find("Drums"));
    f.Click(f.Find("INS3"));
    f.Click(f.Find("INS7"), Qt::ShiftModifier);
    // The range runs over visible rows only; the collapsed samples s3 to s7 stay out.
    EXPECT_EQ(f.Selected(), (QStringList{"INS3", "INS4", "INS5", "INS6", "INS7"}));

    f.Click(f.Find("Drums"));
    f.Click(f.Find("INS3"), Qt::ControlModifier);  // Drums stays, INS3 joins; anchor INS3
    // Shift with Ctrl adds the range and keeps Drums; the list still follows tree order.
    f.Click(f.Find("INS7"), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(f.Selected(), (QStringList{"INS3", "INS4", "INS5", "INS6", "INS7", "Drums"}));
}

TEST(TreeIDT, CtrlClickOnASelectedSampleClearsOnlyIt) {
    TreeFixture f;
    f.AddInstrument(3, {"a", "b", "c"}, 1, 1);
    f.tree.Initialize();
    f.Click(f.Find("a"));
    f.Click(f.Find("c"), Qt::ShiftModifier);
    ASSERT_EQ(f.Selected(), (QStringList{"a", "b", "c"}));
    f.notified.clear();
    // Ctrl on a selected sample deselects it alone; "a" and "c" stay selected.
    f.Click(f.Find("b"), Qt::ControlModifier);
    EXPECT_EQ(f.Selected(), (QStringList{"a", "c"}));
    EXPECT_EQ(f.notified, (std::vector<std::string>{"sample 1", "instrument page 3"}));
}

TEST(TreeIDT, KeysAreSwallowedAndTreeSelectSelectsOneItem) {
    TreeFixture f;
    f.AddInstrument(3, {"a"}, 1, 1);
    f.tree.Initialize();
    // Arrow keys are swallowed, so the selection does not move.
    QTest::keyClick(&f.tree, Qt::Key_Down);
    EXPECT_EQ(f.Selected(), QStringList{"Global Setting"});
    f.tree.OnTreeSelect(1, f.Find("a"));
    EXPECT_EQ(f.Selected(), QStringList{"a"});
    // Mode 0 leaves the selection as it is; mode 1 above replaced it with one item.
    f.tree.OnTreeSelect(0, f.Find("INS3"));
    EXPECT_EQ(f.Selected(), QStringList{"a"});
}

// Delete is the tree's own key (a window's shortcut for it does not run) while it has a sample, an
// instrument or a drum selected; otherwise the key is left to the window.
TEST(TreeIDT, TheDeleteKeyIsTheTreesWhileItHasSomethingToDelete) {
    TreeFixture f;
    f.AddInstrument(3, {"a"}, 1, 1);
    f.tree.Initialize();
    // The event is ignored first, so that it counts as accepted only if the tree takes it. A
    // ShortcutOverride that is accepted keeps the window's shortcut from running.
    const auto taken = [&](Qt::KeyboardModifiers keys) {
        QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Delete, keys);
        key.ignore();
        QCoreApplication::sendEvent(&f.tree, &key);
        return key.isAccepted();
    };
    // At start "Global Setting" is selected, which is not deletable.
    EXPECT_FALSE(f.tree.HasDeletableSelection());
    EXPECT_FALSE(taken(Qt::NoModifier));
    for (const char* text : {"a", "INS3"}) {
        f.tree.OnTreeSelect(1, f.Find(text));
        EXPECT_TRUE(f.tree.HasDeletableSelection()) << text;
        EXPECT_TRUE(taken(Qt::NoModifier)) << text;
        // Shift+Delete is always left to the window.
        EXPECT_FALSE(taken(Qt::ShiftModifier)) << text;
    }
    f.tree.OnTreeSelect(1, f.Find("Instruments"));
    EXPECT_FALSE(taken(Qt::NoModifier));
}

TEST(TreeIDT, ExpandButtonToggleNotifiesAndSelects) {
    TreeFixture f;
    f.AddInstrument(3, {"a"}, 1, 0);
    f.tree.Initialize();
    QTreeWidgetItem* ins3 = f.Find("INS3");
    const QRect cell = f.tree.visualItemRect(ins3);
    // The expand button sits in the indentation left of the cell; half an indentation to the left
    // hits it.
    const QPoint button(cell.left() - f.tree.indentation() / 2, cell.center().y());
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_TRUE(ins3->isExpanded());
    EXPECT_EQ(f.Selected(), QStringList{"INS3"});
    EXPECT_EQ(f.notified.back(), "instrument page 3");
}

// One selection: a sample selected before its record was collapsed is not highlighted beside the
// record when it shows again, and a sample the page selects under a collapsed record is shown.
TEST(TreeIDT, ASampleHiddenByItsRecordKeepsNoSecondSelection) {
    TreeFixture f;
    f.AddInstrument(3, {"a"}, 1, 1);
    f.tree.Initialize();
    QTreeWidgetItem* ins3 = f.Find("INS3");
    f.Click(f.Find("a"));
    const QRect cell = f.tree.visualItemRect(ins3);
    const QPoint button(cell.left() - f.tree.indentation() / 2, cell.center().y());
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, Qt::NoModifier, button);  // collapses INS3
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, Qt::NoModifier, button);  // and opens it again
    EXPECT_TRUE(ins3->isExpanded());
    // Once reopened, only the record is selected; the sample is not highlighted again.
    EXPECT_EQ(f.Selected(), QStringList{"INS3"});

    ins3->setExpanded(false);
    // The page selects a sample under a collapsed record, and the tree opens the record to show
    // it.
    f.tree.OnTreeSelect(1, f.Find("a"));
    EXPECT_TRUE(ins3->isExpanded());
    EXPECT_EQ(f.Selected(), QStringList{"a"});
}

TEST(TreeIDT, ReaderRecordsReachTheHostOrThePage) {
    TreeFixture f;
    f.tree.Initialize();
    LocateRecord record{};
    record.type = 2;
    record.line = 0;
    std::strcpy(record.source, "/work/proj/bank.idt");
    std::strcpy(record.text, "unknown key");
    f.tree.OnReaderLog(&record);
    ASSERT_EQ(f.sink.lines.size(), 1u);
    EXPECT_EQ(f.sink.lines[0].message, UWM_OUTPUT_LOG);
    // Only the source's file name is kept, behind the plug-in's prefix.
    EXPECT_EQ(f.sink.lines[0].text, "[MIDI Wave Table] bank.idt: warning :unknown key");
    EXPECT_EQ(f.sink.lines[0].level, 48);
    // A null record is ignored: no line is added.
    f.tree.OnReaderLog(nullptr);
    EXPECT_EQ(f.sink.lines.size(), 1u);

    const LocateRecord* forwarded = nullptr;
    f.tree.SetReaderRecordSink([&](const LocateRecord* r) { forwarded = r; });
    // With forwarding on, the record itself goes to the record sink (the same pointer), and the
    // host's sink gets nothing.
    f.tree.SetReaderForwarding(1);
    f.tree.OnReaderLog(&record);
    EXPECT_EQ(f.sink.lines.size(), 1u);
    EXPECT_EQ(forwarded, &record);
}
