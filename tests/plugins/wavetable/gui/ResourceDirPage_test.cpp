// The resource-directory page: the folder list's commands, keys, drops and in-place editing, and
// what each change tells the page and the host.
#include "plugins/wavetable/gui/ResourceDirPage.h"

#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include "OffscreenApp.h"
#include "test_support.h"

#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace wavetable;

namespace {

struct DirFixture {
    QStringList dirs;
    wavetable_test::RecordingSink sink;
    QWidget window;
    CDlgResourceDir* page;
    QStringList events;  // "notify" (page notify 14) and "title" (host title refresh)

    explicit DirFixture(QStringList initial) : dirs(std::move(initial)) {
        page = new CDlgResourceDir(&window, &dirs, &sink);
        page->SetNotifications([this] { events << "notify"; }, [this] { events << "title"; });
        page->SetFolderPicker([](QWidget*, const QString&) { return QStringLiteral("/picked"); });
        window.resize(500, 400);
        page->setGeometry(0, 0, 500, 400);
        window.show();
        page->RefreshList();
    }
    CToolTipListBox* List() { return page->List(); }
};

}  // namespace

TEST(ResourceDirPage, DeleteSelectsTheEntryBeforeOrTheFirst) {
    DirFixture one({"/only"});
    one.List()->setCurrentRow(0);
    one.page->OnCommand(CDlgResourceDir::kDelete);
    EXPECT_TRUE(one.dirs.isEmpty());
    EXPECT_EQ(one.List()->count(), 0);
    EXPECT_EQ(one.List()->currentRow(), -1);
    EXPECT_EQ(one.events, (QStringList{"notify", "title"}));

    DirFixture three({"/a", "/b", "/c"});
    three.List()->setCurrentRow(0);
    three.page->OnCommand(CDlgResourceDir::kDelete);
    EXPECT_EQ(three.dirs, (QStringList{"/b", "/c"}));
    EXPECT_EQ(three.List()->currentRow(), 0);
    three.List()->setCurrentRow(1);
    three.page->OnCommand(CDlgResourceDir::kDelete);
    EXPECT_EQ(three.List()->currentRow(), 0);

    DirFixture none({"/a"});
    none.page->OnCommand(CDlgResourceDir::kDelete);  // nothing selected: nothing happens
    EXPECT_EQ(none.dirs, QStringList{"/a"});
    EXPECT_TRUE(none.events.isEmpty());
}

TEST(ResourceDirPage, MovesAndTheirEnds) {
    DirFixture f({"/a", "/b", "/c"});
    f.List()->setCurrentRow(0);
    f.page->OnCommand(CDlgResourceDir::kMoveUp);
    f.List()->setCurrentRow(2);
    f.page->OnCommand(CDlgResourceDir::kMoveDown);
    EXPECT_EQ(f.dirs, (QStringList{"/a", "/b", "/c"}));
    EXPECT_TRUE(f.events.isEmpty());

    f.List()->setCurrentRow(2);
    QTest::keyClick(f.List(), Qt::Key_Up);  // the folder moves, not the selection
    EXPECT_EQ(f.dirs, (QStringList{"/a", "/c", "/b"}));
    EXPECT_EQ(f.List()->currentRow(), 1);
    EXPECT_EQ(f.events, QStringList{"title"});  // a move only refreshes the title
    QTest::keyClick(f.List(), Qt::Key_Down);
    EXPECT_EQ(f.dirs, (QStringList{"/a", "/b", "/c"}));
}

TEST(ResourceDirPage, AddAndDropAddTheirFoldersOnce) {
    DirFixture f({"/a"});
    f.page->OnAdd();
    EXPECT_EQ(f.dirs, (QStringList{"/a", "/picked"}));
    EXPECT_EQ(f.events, (QStringList{"notify", "title"}));
    f.events.clear();
    f.List()->DropPaths({"/a/b.wav", "/x/y.wav"});
    EXPECT_EQ(f.dirs, (QStringList{"/a", "/picked", "/x"}));
    EXPECT_EQ(f.events, (QStringList{"notify", "title"}));
    f.events.clear();
    f.List()->DropPaths({"/a/c.wav"});
    EXPECT_TRUE(f.events.isEmpty());
    EXPECT_EQ(f.List()->count(), 3);
    EXPECT_EQ(f.List()->item(2)->toolTip(), "/x");
}

TEST(ResourceDirPage, InPlaceEditingCommitsOnFocusLossNotOnEscape) {
    // Folders that are there: an edited entry must name one.
    testing_support::TempDir root;
    const auto folder = [&](const char* name) {
        std::filesystem::create_directories(root.path() / name);
        return QString::fromStdString(root.file(name));
    };
    const QString a = folder("a"), b = folder("b"), changed = folder("changed");
    DirFixture f({a, b});
    const QString picked = folder("picked");
    f.page->SetFolderPicker([picked](QWidget*, const QString&) { return picked; });
    f.List()->BeginEdit(1);
    CMyPathEdit* edit = f.List()->Editor()->Edit();
    ASSERT_TRUE(f.List()->Editor()->isVisible());
    EXPECT_EQ(edit->text(), b);
    edit->setText(changed);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(f.List()->Editor()->isVisible());
    EXPECT_EQ(f.dirs, (QStringList{a, b}));

    f.List()->BeginEdit(1);
    edit->setText(changed);
    QFocusEvent lost(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &lost);
    EXPECT_FALSE(f.List()->Editor()->isVisible());
    EXPECT_EQ(f.dirs, (QStringList{a, changed}));
    EXPECT_EQ(f.events, (QStringList{"notify", "title"}));

    // A folder listed already, or one that is not there, is refused as it is taken (Return, the
    // focus leaving, a command's commit): the old entry stays, the field stays open with what was
    // typed, and the Output names the folder. Escape then ends the edit.
    const QString missing = QString::fromStdString(root.file("nosuch"));
    const struct {
        QString typed;
        QString line;
        std::function<void()> commit;
    } kRefusals[] = {
        {a + "/", "[MIDI Wave Table] The directory is listed already: " + a + "/",
         [&] { QTest::keyClick(edit, Qt::Key_Return); }},
        {missing, "[MIDI Wave Table] The directory does not exist: " + missing,
         [&] { QApplication::sendEvent(edit, &lost); }},
        {missing, "[MIDI Wave Table] The directory does not exist: " + missing,
         [&] { EXPECT_FALSE(f.List()->CommitEdit()); }},
    };
    for (const auto& refusal : kRefusals) {
        SCOPED_TRACE(refusal.line.toStdString());
        f.sink.lines.clear();
        f.List()->BeginEdit(1);
        edit->setText(refusal.typed);
        refusal.commit();
        EXPECT_EQ(f.dirs, (QStringList{a, changed}));
        EXPECT_TRUE(f.List()->Editor()->isVisible());
        EXPECT_EQ(edit->text(), refusal.typed);
        ASSERT_EQ(f.sink.lines.size(), 1u);
        EXPECT_EQ(f.sink.lines[0].level, 48);
        EXPECT_EQ(f.sink.lines[0].text, refusal.line);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(f.List()->Editor()->isVisible());
    }

    // The folder button commits at once and leaves the editor open.
    f.List()->BeginEdit(0);
    f.List()->Editor()->OnBrowse();
    EXPECT_EQ(f.dirs, (QStringList{picked, changed}));
    EXPECT_TRUE(f.List()->Editor()->isVisible());
}
