// The page offscreen: its controls, the notifications, the layout and the layout file, and the
// lines it sends to the host's frame.
#include "plugins/wavetable/gui/MainDlg.h"

#include "platform/ProfileFile.h"
#include "plugins/wavetable/TableUndo.h"
#include "PageFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace wavetable;

using wavetable_test::PageFixture;

// The fixture is built with no template and no layout text. Each id is looked up by object name
// among the page's children, and the streamed id names the missing one on failure.
TEST(MainDlg, ControlsOfThePage) {
    PageFixture f;
    for (const char* id : {"1006", "1008", "1018", "1019", "1020", "1021", "1022", "1023", "1024", "6034", "136"})
        EXPECT_NE(f.Control(id), nullptr) << id;
    EXPECT_EQ(f.page->windowTitle(), "MIDI WaveTable Window");
    EXPECT_EQ(f.Control<QPushButton>("1020")->text(), "Import");
    EXPECT_EQ(f.Control<QPushButton>("1022")->text(), "Text Mode");
    EXPECT_EQ(f.Control<QLineEdit>("1019")->maxLength(), 5);
    auto* grid = f.Control<CMyPropertyGridCtrl>("1008");
    EXPECT_EQ(grid->HeaderName(), "Property");
    EXPECT_EQ(grid->NameColumnWidth(), 100);
    // After the reset: the tree alone on the left, the panes hidden and disabled.
    EXPECT_FALSE(grid->isVisible());
    EXPECT_TRUE(f.Control("1006")->isVisible());
    EXPECT_FALSE(f.Control("1006")->isEnabled());
    EXPECT_FALSE(f.Control("1022")->isVisible());
    EXPECT_EQ(f.page->ShownPane(), kPaneNone);
}

// The same notification with the same index twice builds the pane once. Adding kNotifyForcedOffset
// to the code builds it on every call.
TEST(MainDlg, NotifyBuildsAPaneOnceUnlessForced) {
    PageFixture f;
    InstrumentEntry piano;
    piano.index = 5;
    f.page->Database().instruments.push_back(piano);
    // Builds are counted from the value after the fixture's setup, so builds made while the page
    // is created do not count.
    const int before = f.page->PaneBuilds();
    f.page->OnPluginNotify(kNotifyInstrumentPage, 5);
    f.page->OnPluginNotify(kNotifyInstrumentPage, 5);
    EXPECT_EQ(f.page->PaneBuilds(), before + 1);
    EXPECT_EQ(f.page->ShownPane(), kPaneInstrumentPage);
    EXPECT_TRUE(f.Control("1008")->isVisible());
    EXPECT_TRUE(f.page->RepaintPending());
    // The two forced calls add two builds to the one above, giving before + 3.
    f.page->OnPluginNotify(kNotifyInstrumentPage + kNotifyForcedOffset, 5);
    f.page->OnPluginNotify(kNotifyInstrumentPage + kNotifyForcedOffset, 5);
    EXPECT_EQ(f.page->PaneBuilds(), before + 3);
    // Another instrument, or a sample chosen first, builds again.
    f.page->OnPluginNotify(kNotifyInstrumentPage, 6);
    // Choosing a sample builds no pane itself. Instrument 6 makes before + 4, and showing it again
    // after the sample choice makes before + 5.
    f.page->OnPluginNotify(kNotifySelectSample, 0);
    f.page->OnPluginNotify(kNotifyInstrumentPage, 6);
    EXPECT_EQ(f.page->PaneBuilds(), before + 5);
    // After that build the page reports no chosen sample (-1).
    EXPECT_EQ(f.page->SelectedSample(), -1);

    // The list pane follows the same rule: two calls make one build, giving before + 6. It shows
    // control 1018 and hides the grid.
    f.page->OnPluginNotify(kNotifyInstrumentList, 0);
    f.page->OnPluginNotify(kNotifyInstrumentList, 0);
    EXPECT_EQ(f.page->PaneBuilds(), before + 6);
    EXPECT_TRUE(f.Control("1018")->isVisible());
    EXPECT_FALSE(f.Control("1008")->isVisible());
    f.page->OnPluginNotify(kNotifyResourceDirPage, 0);
    EXPECT_TRUE(f.Control("136")->isVisible());
    EXPECT_EQ(f.page->ShownPane(), kPaneResourceDir);

    // The second argument carries a pointer to the caller's variable. "x" and -1 are set first so
    // the test sees the page write "" and 0 into them.
    QString idt = "x";
    f.page->OnPluginNotify(kNotifyTemplateIdtPath, reinterpret_cast<intptr_t>(&idt));
    EXPECT_EQ(idt, "");
    int32_t mode = -1;
    f.page->OnPluginNotify(kNotifyGetMode, reinterpret_cast<intptr_t>(&mode));
    EXPECT_EQ(mode, 0);
    // Codes 0 and 22 are answered with 0.
    EXPECT_EQ(f.page->OnPluginNotify(0, 0), 0);
    EXPECT_EQ(f.page->OnPluginNotify(22, 0), 0);
}

// The tree reports to the page directly: a selection and a command's result show their panes.
TEST(MainDlg, TheTreesSelectionsAndCommandsShowTheirPanes) {
    PageFixture f;
    f.LoadSmallTable();
    CTreeIDT* tree = f.page->Tree();
    // Finds the item by exact text anywhere in the tree. value(0) yields null when nothing
    // matches, and the ASSERT then leaves only this lambda.
    const auto click = [&](const char* text) {
        QTreeWidgetItem* item =
            tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(item, nullptr) << text;
        tree->OnTreeSelect(1, item);  // shown
        // The click lands in the middle of the item's label.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->LabelRect(item).center());
    };
    click("high");
    EXPECT_EQ(f.page->ShownPane(), kPaneInstrumentPage);
    // "high" is a sample of instrument 2 in the small table, so clicking it shows that
    // instrument's page.
    EXPECT_EQ(f.page->SelectedInstrument(), 2);
    EXPECT_EQ(f.page->Grid()->Current()->text(0), "high");  // the selected sample's group
    click("Resource Directory");
    EXPECT_EQ(f.page->ShownPane(), kPaneResourceDir);
    click("DRUM36");
    EXPECT_EQ(f.page->ShownPane(), kPaneDrumPage);
    EXPECT_EQ(f.page->SelectedDrum(), 36);
    // A delete run through the tree's command object, not a click, still moves the page to the
    // drum list once the shown drum is gone.
    f.page->TreeEdits()->Commands().DeleteDrum(36);
    EXPECT_EQ(f.page->ShownPane(), kPaneDrumList);
}

// kNotifyEnablePanes with 1 enables every listed control, and with 0 disables each one again.
TEST(MainDlg, NotifyTwentyOneEnablesAndDisablesThePanes) {
    PageFixture f;
    const char* ids[] = {"1006", "1008", "1018", "136", "1020", "1021", "1022", "1024"};
    f.page->OnPluginNotify(kNotifyEnablePanes, 1);
    for (const char* id : ids) EXPECT_TRUE(f.Control(id)->isEnabled()) << id;
    f.page->OnPluginNotify(kNotifyEnablePanes, 0);
    for (const char* id : ids) EXPECT_FALSE(f.Control(id)->isEnabled()) << id;
}

TEST(MainDlg, LayoutFollowsTheArea) {
    PageFixture f;
    EXPECT_EQ(f.page->geometry(), QRect(0, 0, 900, 700));
    // L = 25 % of (900 - 20) = 220.
    EXPECT_EQ(f.Control("1006")->geometry().topLeft(), QPoint(4, 4));
    EXPECT_EQ(f.Control("1006")->width(), 220);
    // Control 6034 sits at 226, just right of the tree's end at 4 + 220 = 224.
    EXPECT_EQ(f.Control("6034")->x(), 226);
    // The grid starts at 236 and takes what is left: 900 - 220 - 20 = 660.
    EXPECT_EQ(f.Control("1008")->geometry().left(), 236);
    EXPECT_EQ(f.Control("1008")->width(), 900 - 220 - 20);
    // Resizing the area resizes the page and lays it out again: 25 % of (500 - 20) = 120.
    f.area->resize(500, 400);
    EXPECT_EQ(f.page->size(), QSize(500, 400));
    EXPECT_EQ(f.Control("1006")->width(), 120);
}

// The fixture's first argument replaces the template's StorePropertyWidth value, and the second
// becomes the layout file's text.
TEST(MainDlg, LayoutFileKeptWhenStoredAndDeletedWhenNot) {
    {
        // With "1", the stored splitter percentage and drum-list widths are read at start.
        PageFixture f("1", "[MIDIWaveTable]\nSplitterPercentage=40\nAllDrumsWidth=60,90\n");
        EXPECT_EQ(f.page->Splitter()->Percentage(), 40);
        EXPECT_EQ(f.page->Layout().drumListWidths, (std::vector<int>{60, 90}));
        const std::string file = f.page->LayoutFile();
        EXPECT_EQ(file, f.userConfig.LayoutFile());
        // Destroying the page writes the layout back, so the values are in the file after the page
        // is gone.
        f.page.reset();
        EXPECT_EQ(GetProfileString(file, kLayoutSection, "SplitterPercentage", ""), "40");
        EXPECT_EQ(GetProfileString(file, kLayoutSection, "AllDrumsWidth", ""), "60,90");
    }
    {
        // With "0", the page's section is removed while the [Other] section of the same file
        // stays, and the splitter falls back to 25.
        PageFixture f("0", "[MIDIWaveTable]\nSplitterPercentage=40\n[Other]\nKey=1\n");
        const std::string file = f.page->LayoutFile();
        EXPECT_TRUE(GetProfileSection(file, kLayoutSection).empty());  // deleted at start
        EXPECT_EQ(f.page->Splitter()->Percentage(), 25);
        // A value written while the page lives is removed again when the page is destroyed.
        WriteProfileString(file, kLayoutSection, "SplitterPercentage", "40");
        f.page.reset();
        EXPECT_TRUE(GetProfileSection(file, kLayoutSection).empty());  // and at exit
        EXPECT_EQ(GetProfileString(file, "Other", "Key", ""), "1");
    }
    // Stored percentages of 0 and 150 are both refused, leaving the default of 25.
    for (const char* percent : {"0", "150"}) {
        PageFixture f("1", (std::string("[MIDIWaveTable]\nSplitterPercentage=") + percent + "\n").c_str());
        EXPECT_EQ(f.page->Splitter()->Percentage(), 25) << percent;
    }
}

// Each line reaches the host frame as "code [MIDI Wave Table] text level".
TEST(MainDlg, LinesReachTheHostFrameFromAnyThread) {
    PageFixture f;
    // kPaneBoth sends the line twice, once with 3045 and once with 3046.
    LogToHost(f.page->LogSink(), 48, "from the page", kPaneBoth);
    EXPECT_EQ(f.frame.received,
              (QStringList{"3045 [MIDI Wave Table] from the page 48", "3046 [MIDI Wave Table] from the page 48"}));
    f.frame.received.clear();
    // From another thread the line is posted, so it arrives only when the event loop runs.
    std::thread worker([&] { LogToHost(f.page->LogSink(), 16, "from a worker", kPaneOutput); });
    worker.join();
    EXPECT_TRUE(f.frame.received.isEmpty());  // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frame.received, QStringList{"3045 [MIDI Wave Table] from a worker 16"});
    f.frame.received.clear();
    // Clearing sends an empty text at level 0 under both codes.
    ClearHostLog(f.page->LogSink());
    EXPECT_EQ(f.frame.received, (QStringList{"3045  0", "3046  0"}));

    // Without a host window nothing is sent.
    CMainDlg orphan(nullptr, QString::fromStdString(f.dir.file("wavetabler.so")));
    LogToHost(orphan.LogSink(), 16, "nowhere", kPaneOutput);
    EXPECT_TRUE(f.frame.received.size() == 2);
}

TEST(MainDlg, DeleteKeyOfTheHostReachesAVisibleDirectoryPage) {
    PageFixture f;
    f.page->ReplaceSearchDirs({"/a", "/b"});
    f.page->DirectoryPage()->List()->setCurrentRow(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The directory pane is not shown yet, so the key changes nothing.
    f.page->HostKey(&del);  // the page is hidden: nothing
    EXPECT_EQ(f.page->SearchDirs().size(), 2);
    // Once the pane is shown, Delete removes the selected row 0, "/a".
    f.page->OnPluginNotify(kNotifyResourceDirPage, 0);
    f.page->DirectoryPage()->List()->setCurrentRow(0);
    f.page->HostKey(&del);
    EXPECT_EQ(f.page->SearchDirs(), QStringList{"/b"});
}

// The tree's Delete key and the host's Edit > Delete are one command, offered while the tree has
// the focus and something to delete; each delete comes back with the host's Undo (Ctrl+Z), the
// newest first, selected and shown.
TEST(MainDlg, TreeDeletesAreOfferedAsEditDeleteAndComeBackWithUndo) {
    PageFixture f;
    f.LoadSmallTable();
    // This copy of the table, taken before any delete, is compared with the table after both
    // undos.
    const WaveTableDb original = f.page->Database();
    CTreeIDT* tree = f.page->Tree();
    const auto item = [&](const char* text) {
        return tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    const auto click = [&](const char* text) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->LabelRect(item(text)).center());
    };
    // The state bits come back through a pointer. -1 marks an unanswered call, and the cast reads
    // the bits as unsigned.
    const auto state = [&] {
        int32_t bits = -1;
        DispatchAction(f.page.get(), PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_EDIT_STATE, &bits);
        return static_cast<uint32_t>(bits);
    };
    // The command's bit travels as the pointer value itself, not as a pointer to it.
    const auto command = [&](uint32_t bit) {
        DispatchAction(f.page.get(), PLUGIN_ACTION_PAGE, PLUGIN_PAGE_EDIT_COMMAND,
                       reinterpret_cast<void*>(uintptr_t{bit}));
    };
    constexpr uint32_t kDelete = CIDTSourceEditor::kEditDelete, kUndo = CIDTSourceEditor::kEditUndo;
    // Qt gives widgets focus only in the active window, so the frame is made active before the
    // tree asks for focus.
    QApplication::setActiveWindow(&f.frame);
    tree->setFocus();
    EXPECT_EQ(state(), 0u) << "\"Global Setting\" is selected: nothing to delete or take back";

    click("high");
    ASSERT_TRUE(tree->hasFocus());
    // A sample is selected and nothing has been deleted yet, so the state is exactly the delete
    // bit.
    EXPECT_EQ(state(), kDelete);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(item("high"), nullptr);
    ASSERT_EQ(f.page->Database().instruments.size(), 1u);
    // The instrument keeps "low" alone.
    EXPECT_EQ(f.page->Database().instruments[0].samples.size(), 1u) << "one key, one delete";
    EXPECT_EQ(state() & kUndo, kUndo);

    click("INS2");
    // Edit > Delete removes the selected instrument together with its remaining sample.
    command(kDelete);
    EXPECT_TRUE(f.page->Database().instruments.empty());
    EXPECT_EQ(item("INS2"), nullptr);
    f.page->Grid()->setFocus();
    EXPECT_EQ(state(), kUndo) << "the tree without the focus deletes nothing";

    // The newest delete comes back first: the instrument with its one sample "low", selected and
    // shown on its page.
    command(kUndo);
    ASSERT_NE(item("INS2"), nullptr);
    EXPECT_EQ(item("INS2")->childCount(), 1);
    EXPECT_EQ(tree->GetSelectedItems(), QList<QTreeWidgetItem*>{item("INS2")});
    EXPECT_EQ(f.page->ShownPane(), kPaneInstrumentPage);
    EXPECT_EQ(f.page->SelectedInstrument(), 2);
    // The second undo puts "high" back at index 1, after "low", where it started, so the table
    // matches the copy taken at the start.
    command(kUndo);
    ASSERT_NE(item("high"), nullptr);
    EXPECT_EQ(item("INS2")->indexOfChild(item("high")), 1);
    EXPECT_EQ(tree->GetSelectedItems(), QList<QTreeWidgetItem*>{item("high")});
    EXPECT_EQ(f.page->Grid()->Current()->text(0), "high");
    EXPECT_TRUE(SameTableContent(f.page->Database(), original));
    EXPECT_EQ(state() & kUndo, 0u);
    // Undoing every delete still leaves the table marked as modified.
    EXPECT_EQ(f.page->IsModified(), 1);

    // A change that is no delete ends what can be taken back.
    click("low");
    QTest::keyClick(tree, Qt::Key_Delete);
    ASSERT_EQ(state() & kUndo, kUndo);
    // Disabling drum 36 is a change that is not a delete, so it empties what Undo can bring back.
    // The Undo after it leaves "low" deleted.
    f.page->TreeEdits()->Commands().SetEnabled(kTreeDrum, 36, 0);
    EXPECT_EQ(state() & kUndo, 0u);
    command(kUndo);
    EXPECT_EQ(item("low"), nullptr);
}
