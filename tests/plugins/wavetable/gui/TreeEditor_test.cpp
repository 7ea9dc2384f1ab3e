// The tree's edit side offscreen: the context menu and its states, the menu's commands on the real
// widget, keys, file drops and the page's Import and Export buttons.
#include "plugins/wavetable/gui/TreeEditor.h"

#include "plugins/wavetable/PageMessages.h"
#include "plugins/wavetable/WaveTableJson.h"
#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include "test_support.h"

#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "plugins/wavetable/gui/TreeDialogs.h"

#include "OffscreenApp.h"

#include <gtest/gtest.h>

using namespace wavetable;

namespace {

// The table holds instrument 3 with one sample "a", instrument 7 (disabled, collapsed and without
// samples) and drum 40. The editor is wired to the tree, and its popup is replaced by a recorder
// that picks chooseCommand.
struct TreeEditorFixture {
    WaveTableDb db;
    CTreeIDT tree{nullptr};
    PropertyTemplate tpl = wavetable_test::ShippedTemplate();
    wavetable_test::RecordingSink sink;
    wavetable_test::RecordingPrompt prompt;
    QPushButton importButton, exportButton;
    wavetable_test::RecordingPageReports page;
    // Aliases the page double's report list, so tests can read what the tree and the editor told
    // the page.
    std::vector<std::string>& notified = page.reports;
    std::unique_ptr<TreeEditor> editor;
    QStringList menuShown;       // titles of the popups shown
    uint32_t chooseCommand = 0;  // what the user picks from a shown popup (0: nothing)

    TreeEditorFixture() {
        InstrumentEntry ins;
        ins.index = 3;
        ins.samples.push_back(wavetable_test::MakeWave("a", 60));
        db.instruments.push_back(ins);
        ins.index = 7;
        ins.enabled = 0;
        ins.expanded = 0;
        // The same entry is reused for INS7, so without this clear INS7 would carry its own copy
        // of sample "a".
        ins.samples.clear();
        db.instruments.push_back(ins);
        DrumEntry drum;
        drum.index = 40;
        db.drums.push_back(drum);
        tree.SetDatabase(&db);
        tree.SetLogSink(&sink);
        tree.resize(400, 600);
        tree.show();
        TreeEditorSetup setup;
        setup.tree = &tree;
        setup.db = &db;
        setup.tpl = &tpl;
        setup.prompt = &prompt;
        setup.importButton = &importButton;
        setup.exportButton = &exportButton;
        setup.reader = {QString::fromStdString(testing_support::BinDir()), &tree};
        setup.page = &page;
        editor = std::make_unique<TreeEditor>(setup, nullptr);
        // Replaces the modal popup: records its title and answers the action whose data equals
        // chooseCommand, or nullptr as if the user dismissed it. Separators are skipped because an
        // empty QVariant converts to 0, so with chooseCommand 0 a separator would otherwise be
        // picked.
        editor->execMenu = [this](QMenu* menu, const QPoint&) -> QAction* {
            menuShown << menu->title();
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->data().toUInt() == chooseCommand) return action;
            return nullptr;
        };
        // Builds the items that Find looks up, so it comes after the database, the sink and the
        // editor are in place.
        tree.Initialize();
    }

    // Matches the first column exactly at any depth. Answers the first hit when several items
    // share a text, and nullptr when none matches.
    QTreeWidgetItem* Find(const QString& text) {
        const auto items = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.front();
    }
    // Unlike the popup hook, this does not skip separators, so an id of 0 could match one.
    QAction* Action(QMenu* menu, uint32_t id) {
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == id) return action;
        return nullptr;
    }
    // Presses at the label's center, because the tree counts a press only on the label. A press
    // near the row's left edge changes nothing (see TreeIDT ClicksCountOnlyOnLabels).
    void RightPress(QTreeWidgetItem* item) {
        QTest::mousePress(tree.viewport(), Qt::RightButton, Qt::NoModifier, tree.LabelRect(item).center());
    }
    // Writes <dir>/t.json, a table of one instrument (INS11), and has the editor's file chooser
    // offer it: WriteWaveTableJson's answer (1 when written).
    int32_t OfferTableOfIns11(const testing_support::TempDir& dir) {
        WaveTableDb other;
        InstrumentEntry ins;
        ins.index = 11;
        other.instruments.push_back(ins);
        const QString path = QString::fromStdString((dir.path() / "t.json").string());
        const int32_t written = WriteWaveTableJson(other, path);
        // The chooser is replaced only when the file was written; otherwise the caller's ASSERT on
        // the answer stops the test before any import.
        if (written == 1) editor->chooseTableFile = [path](const QString&, bool) { return path; };
        return written;
    }
};

// The two setting groups get no popup. A right press keeps "Global Setting" selected and does not
// select "Resource Directory", while record and group rows show popups titled by their kind.
TEST(TreeEditor, NoMenuForTheSettingGroupsAndTheirSelectionKept) {
    TreeEditorFixture f;
    QTreeWidgetItem* global = f.Find("Global Setting");
    QTreeWidgetItem* dirs = f.Find("Resource Directory");
    ASSERT_TRUE(global->isSelected());
    f.RightPress(global);
    EXPECT_TRUE(global->isSelected());
    f.RightPress(dirs);
    EXPECT_FALSE(dirs->isSelected());
    EXPECT_TRUE(f.menuShown.isEmpty());
    // A null menu is what keeps the popup away for a setting group.
    EXPECT_EQ(f.editor->PrepareMenu(global), nullptr);

    // chooseCommand is still 0, so each popup is shown and dismissed without running a command,
    // and the earlier selection is put back.
    f.RightPress(f.Find("INS3"));
    EXPECT_EQ(f.menuShown, QStringList({"Instrument"}));
    EXPECT_FALSE(f.Find("INS3")->isSelected());  // its earlier state came back
    f.RightPress(f.Find("a"));
    f.RightPress(f.Find("Drums"));
    EXPECT_EQ(f.menuShown, QStringList({"Instrument", "Sample", "Drums"}));
}

TEST(TreeEditor, MenuStatesFollowTheRecordAndTheClipboard) {
    TreeEditorFixture f;
    QMenu* menu = f.editor->PrepareMenu(f.Find("INS3"));
    ASSERT_NE(menu, nullptr);
    // Twelve entries for an instrument; actions() also lists separators, so they are part of the
    // count.
    EXPECT_EQ(menu->actions().size(), 12);
    EXPECT_EQ(f.Action(menu, kCmdDeleteInstrument)->text(), "Delete instrument\t(Del)");
    EXPECT_TRUE(f.Action(menu, kCmdEnableInstrument)->isChecked());
    EXPECT_FALSE(f.Action(menu, kCmdDisableInstrument)->isChecked());
    // Both paste entries start disabled because nothing has been copied yet.
    EXPECT_FALSE(f.Action(menu, kCmdPasteInstrumentWave)->isEnabled());
    EXPECT_FALSE(f.Action(menu, kCmdPasteInstrument)->isEnabled());
    menu = f.editor->PrepareMenu(f.Find("INS7"));
    EXPECT_FALSE(f.Action(menu, kCmdEnableInstrument)->isChecked());
    EXPECT_TRUE(f.Action(menu, kCmdDisableInstrument)->isChecked());
    // Not on the search path: no playing, no location.
    menu = f.editor->PrepareMenu(f.Find("a"));
    EXPECT_FALSE(f.Action(menu, kCmdPlaySample)->isEnabled());
    EXPECT_FALSE(f.Action(menu, kCmdOpenLocation)->isEnabled());

    // A copied drum index enables "Paste drum", never "Paste instrument".
    f.chooseCommand = kCmdCopyDrum;
    // Choosing Copy from the popup fills the editor's clipboard with the drum. What can then be
    // pasted depends on the copied kind.
    f.RightPress(f.Find("DRUM40"));
    EXPECT_TRUE(f.Action(f.editor->PrepareMenu(f.Find("DRUM40")), kCmdPasteDrum)->isEnabled());
    EXPECT_FALSE(f.Action(f.editor->PrepareMenu(f.Find("INS3")), kCmdPasteInstrument)->isEnabled());

    f.chooseCommand = kCmdCopySample;
    f.RightPress(f.Find("a"));
    // A copied sample enables pasting a wave onto an instrument, including INS7, which has no
    // samples.
    EXPECT_TRUE(f.Action(f.editor->PrepareMenu(f.Find("INS7")), kCmdPasteInstrumentWave)->isEnabled());
    // Disabling through the menu greys the record.
    f.chooseCommand = kCmdDisableInstrument;
    f.RightPress(f.Find("INS3"));
    EXPECT_EQ(f.db.instruments[0].enabled, 0);
    // Grey, the same colour TreeIDT expects for a disabled record.
    EXPECT_EQ(f.Find("INS3")->foreground(0).color(), QColor(192, 192, 192));
    // A rebuild forgets the clipboard.
    f.tree.BuildTree();
    EXPECT_FALSE(f.Action(f.editor->PrepareMenu(f.Find("INS7")), kCmdPasteInstrumentWave)->isEnabled());
}

TEST(TreeEditor, MenuCommandsEditTheWidget) {
    TreeEditorFixture f;
    f.chooseCommand = kCmdDeleteInstrument;
    f.RightPress(f.Find("INS3"));  // the clicked item goes away under the menu
    EXPECT_EQ(f.Find("INS3"), nullptr);
    EXPECT_EQ(f.Find("a"), nullptr);
    ASSERT_EQ(f.db.instruments.size(), 1u);
    // After the delete, the selection moves to the remaining instrument.
    EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{f.Find("INS7")});

    // Stands in for the Add Index dialog: answering true with 5 means the user accepted index 5.
    f.editor->chooseIndex = [](const std::vector<int32_t>&, int32_t* chosen) {
        *chosen = 5;
        return true;
    };
    f.chooseCommand = kCmdAddInstrument;
    f.RightPress(f.Find("Instruments"));
    QTreeWidgetItem* group = f.Find("Instruments");
    ASSERT_EQ(group->childCount(), 2);
    // INS5 is placed before INS7, so the group stays in index order.
    EXPECT_EQ(group->child(0)->text(0), "INS5");
    EXPECT_EQ(CTreeIDT::ItemImage(group->child(0)), kImageInstrument);
    // The new record's treeItem holds its row's pointer as a handle; the cast compares it with the
    // widget's first child.
    EXPECT_EQ(reinterpret_cast<QTreeWidgetItem*>(f.db.instruments[0].treeItem), group->child(0));
}

// The popups' deletes come back with the undo, the newest first; nothing else is taken back.
TEST(TreeEditor, TheMenusDeletesComeBackWithUndo) {
    TreeEditorFixture f;
    // A copy to compare against once every delete has been undone.
    const WaveTableDb original = f.db;
    EXPECT_FALSE(f.editor->CanUndoDelete());
    f.chooseCommand = kCmdDisableInstrument;
    f.RightPress(f.Find("INS3"));
    // Disabling is not a delete, so there is nothing to undo. The enable that follows puts the
    // flag back, so the final comparison with the original can hold.
    EXPECT_FALSE(f.editor->CanUndoDelete());
    f.chooseCommand = kCmdEnableInstrument;
    f.RightPress(f.Find("INS3"));
    f.chooseCommand = kCmdDeleteSample;
    f.RightPress(f.Find("a"));
    f.chooseCommand = kCmdDeleteDrum;
    f.RightPress(f.Find("DRUM40"));
    // Two deletes are now stacked: sample "a" first, then drum 40.
    ASSERT_TRUE(f.db.drums.empty() && f.db.instruments[0].samples.empty());

    // The newest delete, the drum, comes back first and is selected.
    ASSERT_TRUE(f.editor->UndoDelete());
    EXPECT_NE(f.Find("DRUM40"), nullptr);
    EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{f.Find("DRUM40")});
    ASSERT_TRUE(f.editor->UndoDelete());
    EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{f.Find("a")});
    // The restored sample is linked to its newly built row, not to the row that was removed.
    EXPECT_EQ(reinterpret_cast<QTreeWidgetItem*>(f.db.instruments[0].samples[0].treeItem), f.Find("a"));
    EXPECT_TRUE(SameTableContent(f.db, original));
    // Both entries have been used, so a third undo answers false.
    EXPECT_FALSE(f.editor->UndoDelete());
}

// A paste over an instrument or a drum replaces it: the undo gives it back as it was, selected.
TEST(TreeEditor, APasteOverARecordComesBackWithUndo) {
    TreeEditorFixture f;
    // These changes make INS7 and DRUM41 differ from INS3 and DRUM40, so each paste visibly
    // changes the table.
    f.db.instruments[1].envelope = {0.1, 0.2, 0.3, 0.4};
    f.db.instruments[1].samples.push_back(wavetable_test::MakeWave("z", 70));
    f.db.drums.push_back(f.db.drums[0]);
    f.db.drums[0].envelope = {0.5, 0.5, 0.5, 0.5};
    f.db.drums[1].index = 41;
    // The database was edited directly, so the rows are rebuilt to match it before the snapshot is
    // taken.
    f.tree.BuildTree();
    const WaveTableDb original = f.db;
    const struct {
        uint32_t copy, paste;
        const char *from, *onto;
    } kCases[] = {{kCmdCopyInstrument, kCmdPasteInstrument, "INS3", "INS7"},
                  {kCmdCopyDrum, kCmdPasteDrum, "DRUM40", "DRUM41"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.onto);
        f.chooseCommand = c.copy;
        f.RightPress(f.Find(c.from));
        f.chooseCommand = c.paste;
        f.RightPress(f.Find(c.onto));
        ASSERT_FALSE(SameTableContent(f.db, original));
        // A paste over a record is undoable, just like a delete.
        ASSERT_TRUE(f.editor->CanUndoDelete());
        ASSERT_TRUE(f.editor->UndoDelete());
        EXPECT_TRUE(SameTableContent(f.db, original));
        EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{f.Find(c.onto)});
    }
    // Each case's undo emptied the stack again, so nothing is left.
    EXPECT_FALSE(f.editor->UndoDelete());
}

// A menu command that shows a pane leaves the tree selecting what the pane shows (the added sample,
// not also its instrument); one that shows none gives the selection of before back.
TEST(TreeEditor, AMenuCommandLeavesOneSelectionThePageFollows) {
    TreeEditorFixture f;
    testing_support::TempDir dir;
    testing_support::WriteFileText(dir.file("b.wav"), "x");
    // Stands in for the wave-file chooser, offering the one file written above.
    f.editor->chooseWaveFiles = [&](bool) { return QStringList{QString::fromStdString(dir.file("b.wav"))}; };
    // Selecting INS3 first shows that the selection afterwards moves to the new sample, rather
    // than adding the sample beside its instrument.
    f.tree.OnTreeSelect(1, f.Find("INS3"));
    f.chooseCommand = kCmdAddInstrumentWave;
    f.RightPress(f.Find("INS3"));
    ASSERT_NE(f.Find("b"), nullptr);
    EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{f.Find("b")});
    // The page follows the instrument that received the sample.
    EXPECT_EQ(f.notified.back(), "instrument page 3");

    f.notified.clear();
    f.chooseCommand = kCmdCopyInstrument;
    f.RightPress(f.Find("INS3"));
    // Copy shows no pane: no report is made and the selection stays on "b".
    EXPECT_TRUE(f.notified.empty());
    EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{f.Find("b")});
}

TEST(TreeEditor, KeysOnRelease) {
    TreeEditorFixture f;
    // Clears the initial "Global Setting" selection, so that only sample "a" is selected.
    f.tree.ClearSelection();
    f.Find("a")->setSelected(true);
    // Only a release is sent; the delete runs on release, not on press.
    QTest::keyRelease(&f.tree, Qt::Key_Delete);
    EXPECT_TRUE(f.db.instruments[0].samples.empty());
    EXPECT_EQ(f.Find("a"), nullptr);
}

TEST(TreeEditor, DroppedFilesLandOnTheMarkedRecord) {
    TreeEditorFixture f;
    QTreeWidgetItem* target = f.Find("INS7");
    // Collapsed because the fixture gave INS7 expanded = 0.
    ASSERT_FALSE(target->isExpanded());
    const QPoint at = f.tree.visualItemRect(target).center();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/snd/x.wav"), QUrl::fromLocalFile("/snd/y.wav")});
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // With Shift held the drop action becomes a move. Hovering also expands the record, marks it
    // as the drop target and selects it.
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(f.tree.viewport(), &move);
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    EXPECT_TRUE(target->isExpanded());
    EXPECT_EQ(f.editor->DropTarget(), target);
    EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{target});
    // This drop carries no modifier. Both files join INS7 in order, each titled by its file name
    // without the extension, e.g. "y.wav" gives "y", and their folder joins the search folders.
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tree.viewport(), &drop);
    ASSERT_EQ(f.db.instruments[1].samples.size(), 2u);
    EXPECT_EQ(f.db.instruments[1].samples[1].title, "y");
    EXPECT_EQ(target->childCount(), 2);
    EXPECT_TRUE(f.db.searchDirs.contains("/snd"));

    // A non-file drag is refused; a group under the pointer marks nothing.
    QMimeData text;
    text.setText("x");
    QDragMoveEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tree.viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
    // The Drums group is under the pointer here: a group is not a record, so no drop target is
    // marked.
    const QPoint overDrums = f.tree.visualItemRect(f.Find("Drums")).center();
    QDragEnterEvent again(overDrums, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tree.viewport(), &again);
    QDragMoveEvent overGroup(overDrums, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tree.viewport(), &overGroup);
    EXPECT_EQ(f.editor->DropTarget(), nullptr);
}

TEST(TreeEditor, ImportButtonReplacesAndRebuilds) {
    TreeEditorFixture f;
    testing_support::TempDir dir;
    ASSERT_EQ(f.OfferTableOfIns11(dir), 1);
    // Method 0 takes the replace path: INS3 and INS7 go and INS11 alone remains.
    f.editor->chooseImportMethod = [](int32_t* method) {
        *method = 0;
        return true;
    };
    f.importButton.click();
    ASSERT_EQ(f.db.instruments.size(), 1u);
    EXPECT_NE(f.Find("INS11"), nullptr);
    EXPECT_EQ(f.Find("INS3"), nullptr);
    EXPECT_EQ(f.tree.GetSelectedItems(), QList<QTreeWidgetItem*>{f.Find("Instruments")});
    // The page is told that no sample is selected, then the instrument list is forced.
    EXPECT_EQ(f.notified, (std::vector<std::string>{"sample -1", "instrument list 0 forced"}));
    // The busy cursor set during the import has been removed again.
    EXPECT_FALSE(QGuiApplication::overrideCursor());

    const QString out = QString::fromStdString((dir.path() / "out.json").string());
    // The same chooser seam serves Export, which writes the file to the path given.
    f.editor->chooseTableFile = [out](const QString&, bool) { return out; };
    f.exportButton.click();
    EXPECT_TRUE(QFile::exists(out));
}

TEST(TreeEditor, TheImportCommandAsksWithTheImportMethodDialog) {
    testing_support::TempDir config;
    // A fresh settings folder, so no method stored by another test decides the dialog's starting
    // choice.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    TreeEditorFixture f;
    testing_support::TempDir dir;
    ASSERT_EQ(f.OfferTableOfIns11(dir), 1);
    // No seam for the method: the page's own dialog comes up; Append is chosen in it.
    QString shown;
    // A zero timer fires inside the modal dialog's own event loop, while click() is still blocked.
    // If no modal dialog is up, shown stays empty and the check below fails.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<CDlgImportMethod*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        shown = dialog->windowTitle();
        dialog->AppendButton()->setChecked(true);
        dialog->accept();
    });
    const size_t before = f.db.instruments.size();
    f.importButton.click();
    EXPECT_EQ(shown, "Import Method");
    // Append keeps both instruments and adds INS11.
    EXPECT_EQ(f.db.instruments.size(), before + 1);  // appended
    EXPECT_NE(f.Find("INS11"), nullptr);
}

TEST(TreeEditor, ReaderErrorsOfAnImportReachThePanes) {
    TreeEditorFixture f;
    testing_support::TempDir dir;
    const std::string idt = (dir.path() / "bad.idt").string();
    testing_support::WriteFileText(idt, "INS9:\nnot a line of this format\n");
    f.editor->chooseTableFile = [idt](const QString&, bool) { return QString::fromStdString(idt); };
    f.editor->chooseImportMethod = [](int32_t* method) {
        *method = 1;
        return true;
    };
    const WaveTableDb before = f.db;
    f.importButton.click();
    EXPECT_EQ(f.db.instruments.size(), before.instruments.size());
    bool readerError = false;
    for (const auto& line : f.sink.lines)
        readerError |= line.text.contains("bad.idt(2): error :") && line.level == PLUGIN_LEVEL_ERROR;
    EXPECT_TRUE(readerError);
    EXPECT_TRUE(f.sink.lines.back().text.contains("Import file failed. [") &&
                f.sink.lines.back().text.endsWith("bad.idt]"));
}

}  // namespace
