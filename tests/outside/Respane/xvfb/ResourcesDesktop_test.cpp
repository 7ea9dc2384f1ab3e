// The resource page in the workbench's main frame on a real X server (xvfb-session.sh), with the
// real plug-ins and build tool: a project with an empty resource list is opened, two WAVs are
// added through the page's Add dialog, the project is saved and built, and both outputs are
// there, each row showing its converted file. The frame is grabbed for the README. A row removed
// before a Rebuild and brought back by Ctrl+Z shows what the disk and that Rebuild say.
#include "platform/MessageBox.h"
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"

#include "interfaces/ReadableInk.h"
#include "outside/Respane/ResourceTable.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "FrameBuild.h"
#include "BoxRecorder.h"
#include "DesktopCheck.h"
#include "test_support.h"

#include <QApplication>
#include <QBrush>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using respane_test::Q;

TEST(ResourcesDesktop, TwoWavsAddedThroughThePageAreBuilt) {
    desktop_check::NamedApplication qapp("ResourcesDesktop_test");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);

    const std::string sbp = respane_test::MakeProject(root.path(), "Demo", "");
    const fs::path project = root.path() / "Demo";

    AppState app;
    desktop_check::StartAs(app, bin);
    testing_support::BoxRecorder boxes(platform::IDYES);
    {
        MainFrame frame(app, S_ConsoleOptions{});
        frame.resize(1180, 720);
        ASSERT_TRUE(desktop_check::ShowHosted(frame));
        ASSERT_GE(frame.Tabs()->count(), 2);
        EXPECT_EQ(frame.Tabs()->tabText(0), "Resources");
        ASSERT_EQ(desktop_check::OpenProject(app, frame, Q(sbp)), 1);

        QWidget* page = desktop_check::PageTitled(frame.PageArea(), QStringLiteral("Resources"));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        auto* table = page->findChild<QTableView*>(QStringLiteral("Resources"));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->model()->rowCount(), 0);

        // The Add dialog opens in the project's resource folder (the recordings); both are chosen there.
        // The answer watches for the dialog until it shows, however long a loaded machine takes.
        const QString startFolder = desktop_check::AnswerFileDialog(
            page->findChild<QPushButton*>(QStringLiteral("Add")), [&](QFileDialog* dialog) {
                dialog->setDirectory(Q((project / "sounds").string()));
                dialog->selectFile(QStringLiteral("\"speech1_8k.wav\" \"speech2_16k.wav\""));
                QMetaObject::invokeMethod(dialog, "accept");
            });
        EXPECT_EQ(startFolder.toStdString(), fs::canonical(project / "sounds").string());
        ASSERT_EQ(table->model()->rowCount(), 2);
        EXPECT_TRUE(frame.windowTitle().contains(u'*')) << frame.windowTitle().toStdString();

        frame.OnCommand(kCmdSaveProject);
        const std::string twp = testing_support::ReadFileText((project / "AudioRes/AudioRes.twp").string());
        EXPECT_NE(twp.find("[Resources]\nRes0=../sounds/"), std::string::npos) << twp;
        EXPECT_NE(twp.find("[Build]\nSilConEn=0"), std::string::npos) << twp;

        testing_support::BuildInFrame(frame);
        for (const char* output : {"Audio_SPEECH1_8K.lp8", "Audio_SPEECH2_16K.lp8"})
            EXPECT_TRUE(fs::is_regular_file(project / "AudioRes" / output)) << output;
        QStringList results;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            results << table->model()->index(row, 8).data().toString();
        ASSERT_EQ(results.size(), 2);
        for (const QString& result : results)
            EXPECT_TRUE(result.contains(".lp8, ")) << result.toStdString() << "\n" << twp;
        table->selectRow(0);

        const QImage shot = desktop_check::GrabShowing(frame, "the page with its first row selected");
        ASSERT_FALSE(shot.isNull());
        fs::create_directories(SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/respane-resources-page.png")));

        // The black look: the found and result texts still read on the table's base (the
        // screenshot shows them and the Loop and EQ boxes).
        constexpr int kBlackStyle = 216;
        frame.OnApplicationLook(kBlackStyle);
        desktop_check::WaitFor([&] { return table->palette().color(QPalette::Base).lightness() < 128; },
                               "the black look on the table");
        const QColor base = table->palette().color(QPalette::Base);
        EXPECT_LT(base.lightness(), 128);
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            for (int column : {respane::kColFound, respane::kColResult}) {
                const QColor ink = table->model()->index(row, column).data(Qt::ForegroundRole).value<QBrush>().color();
                EXPECT_GE(ContrastRatio(ink, base), kReadableContrast) << row << " " << column;
            }
        }
        const QImage dark = desktop_check::GrabShowing(frame, "the page in the black look");
        ASSERT_FALSE(dark.isNull());
        EXPECT_TRUE(dark.save(QStringLiteral(SCREENSHOT_DIR "/respane-resources-page-dark.png")));
        frame.OnApplicationLook(kCmdLookDefault);
    }
}

// Build twice (the rows unchanged), remove Res1, Rebuild (its output goes), Ctrl+Z: Res1 is back
// with no result, and Res0 shows the Rebuild's conversion, not the Build's "unchanged".
TEST(ResourcesDesktop, ARowUndoneAfterARebuildShowsWhatIsOnDisk) {
    desktop_check::NamedApplication qapp("ResourcesDesktop_test");
    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);
    const std::string sbp = respane_test::MakeProject(
        root.path(), "Demo", "Res0=speech1_8k.wav, 2, 0, 0, 0, 0\nRes1=speech3_8k.wav, 2, 0, 0, 0, 0\n");
    const fs::path audioRes = root.path() / "Demo/AudioRes";

    AppState app;
    desktop_check::StartAs(app, bin);
    testing_support::BoxRecorder boxes(platform::IDYES);
    MainFrame frame(app, S_ConsoleOptions{});
    frame.resize(1180, 720);
    ASSERT_TRUE(desktop_check::ShowHosted(frame));
    ASSERT_EQ(desktop_check::OpenProject(app, frame, Q(sbp)), 1);
    QWidget* page = desktop_check::PageTitled(frame.PageArea(), QStringLiteral("Resources"));
    ASSERT_NE(page, nullptr);
    auto* view = page->findChild<QTableView*>(QStringLiteral("Resources"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    const auto result = [&](int row) { return model->index(row, respane::kColResult).data().toString().toStdString(); };

    // Saved first: the first save adds the project keys a build's record holds its outputs to.
    frame.OnCommand(kCmdSaveProject);
    testing_support::BuildInFrame(frame);
    testing_support::BuildInFrame(frame);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_NE(result(0).find(", unchanged"), std::string::npos)
        << result(0) << "\n"
        << testing_support::ReadFileText((audioRes / "AudioRes.build.log").string());
    EXPECT_NE(result(1).find("Audio_SPEECH3_8K.lp8, "), std::string::npos) << result(1);

    view->selectRow(1);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("Remove")), Qt::LeftButton);
    ASSERT_EQ(model->rowCount(), 1);
    testing_support::BuildInFrame(frame, BuildSession::kCmdRebuild);
    EXPECT_FALSE(fs::exists(audioRes / "Audio_SPEECH3_8K.lp8"));
    EXPECT_EQ(result(0).find(", unchanged"), std::string::npos) << result(0);

    view->setFocus();
    ASSERT_TRUE(desktop_check::SendKey(view, Qt::Key_Z, Qt::ControlModifier));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(result(1), "");
    EXPECT_NE(result(0).find("Audio_SPEECH1_8K.lp8, "), std::string::npos) << result(0);
    EXPECT_EQ(result(0).find(", unchanged"), std::string::npos) << result(0);
    app.SetModified(0);
}

// A double-click on a cell opens its editor whatever was edited before: the row is selected by
// then (an edit ended with Return keeps it so), and the double-click's first click on a selected
// cell queues the edit a single click there starts. The events come in the order the X server
// gives them: press, release, press, double-click, release.
TEST(ResourcesDesktop, ADoubleClickOpensTheEditorOfACellJustEdited) {
    desktop_check::NamedApplication qapp("ResourcesDesktop_test");
    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);
    const std::string sbp = respane_test::MakeProject(
        root.path(), "Demo", "Res0=speech1_8k.wav, 2, 0, 0, 0, 0\nRes1=speech3_8k.wav, 2, 0, 0, 0, 0\n");

    AppState app;
    desktop_check::StartAs(app, bin);
    testing_support::BoxRecorder boxes(platform::IDYES);
    MainFrame frame(app, S_ConsoleOptions{});
    frame.resize(1180, 720);
    ASSERT_TRUE(desktop_check::ShowHosted(frame));
    ASSERT_EQ(desktop_check::OpenProject(app, frame, Q(sbp)), 1);
    QTableView* view = respane_test::ResourceTable(frame);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 2);
    ASSERT_TRUE(desktop_check::MakeActive(&frame));

    QWidget* viewport = view->viewport();
    const auto editing = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && focus->parentWidget() == viewport;
    };
    const auto doubleClick = [&](const QModelIndex& index) {
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    };

    const QModelIndex boost = view->model()->index(1, respane::kColBoost);
    const QModelIndex resample = view->model()->index(1, respane::kColResample);
    doubleClick(boost);
    ASSERT_TRUE(desktop_check::WaitFor(editing, "the Boost editor after a double-click on an unselected row"));
    ASSERT_TRUE(desktop_check::SendKeyToFocus(&frame, Qt::Key_Return));
    ASSERT_TRUE(desktop_check::WaitFor([&] { return !editing(); }, "the editor closed by Return"));
    ASSERT_TRUE(view->selectionModel()->isRowSelected(1, {}));

    // The cell just edited, then another cell of the same (selected) row.
    for (const QModelIndex& cell : {boost, resample}) {
        doubleClick(cell);
        EXPECT_TRUE(desktop_check::WaitFor(editing, "an editor after a double-click on a selected row"))
            << "column " << cell.column();
        EXPECT_EQ(view->currentIndex(), cell);
        ASSERT_TRUE(desktop_check::SendKeyToFocus(&frame, Qt::Key_Escape));
        ASSERT_TRUE(desktop_check::WaitFor([&] { return !editing(); }, "the editor closed by Escape"));
    }
    app.SetModified(0);
}

}  // namespace
