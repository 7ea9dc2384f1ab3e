// The resource page in the workbench's main frame on a real X server after a build that fails in
// every way a resource can: each failed row shows failed, in red, with its reason, the converted
// ones show their output, and the two rows of one output name stay marked. The frame is grabbed
// for the README.
#include "platform/MessageBox.h"
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"

#include "outside/Respane/ResourceTable.h"
#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "BoxRecorder.h"
#include "DesktopCheck.h"
#include "FailingProject.h"
#include "FrameBuild.h"
#include "test_support.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using respane_test::Q;

TEST(FailedBuildDesktop, EachFailedRowShowsItsReason) {
    desktop_check::NamedApplication qapp("FailedBuildDesktop_test");
    // The test needs the xcb platform, so it fails outright rather than running on an offscreen
    // platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);
    const failing_project::Layout layout = failing_project::Write(root);
    const std::string sbp = root.file("Demo.sbp");
    // The project file's [TonewrightPrj] entry names the layout's tool project, so opening
    // Demo.sbp loads the failing resources written just above.
    testing_support::WriteFileText(
        sbp, "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp," + layout.twp + "\n");

    AppState app;
    desktop_check::StartAs(app, bin);
    // Boxes shown while the test runs are answered IDYES by the recorder instead of waiting for a
    // user.
    testing_support::BoxRecorder boxes(platform::IDYES);
    MainFrame frame(app, S_ConsoleOptions{});
    frame.resize(1280, 720);
    ASSERT_TRUE(desktop_check::ShowHosted(frame));
    ASSERT_EQ(desktop_check::OpenProject(app, frame, Q(sbp)), 1);
    QTableView* table = respane_test::ResourceTable(frame);
    ASSERT_NE(table, nullptr);
    // Table rows match layout.resources by index; the loop below relies on that order.
    ASSERT_EQ(table->model()->rowCount(), static_cast<int>(layout.resources.size()));

    // The result cells are read right after this call, so the build's results must already be in
    // the model when it returns.
    testing_support::BuildInFrame(frame);
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const failing_project::Resource& r = layout.resources[static_cast<size_t>(row)];
        SCOPED_TRACE(r.file);
        const QModelIndex result = model->index(row, respane::kColResult);
        const QString text = result.data().toString();
        const QColor colour = result.data(Qt::ForegroundRole).value<QBrush>().color();
        // A converted row must start with its output name followed by ", " (size and format come
        // after). A failed row only needs its reason somewhere in the text.
        if (r.good) {
            EXPECT_TRUE(text.startsWith(Q(r.output) + ", ")) << text.toStdString();
            EXPECT_EQ(colour, QColor(0x00, 0x60, 0x00));
        } else {
            EXPECT_TRUE(text.contains(Q(r.reason))) << text.toStdString();
            EXPECT_EQ(colour, QColor(0xC0, 0x00, 0x00));
        }
    }
    // Besides the result column, row 7's Output cell must carry the same colour as a failed
    // result.
    EXPECT_EQ(model->index(7, respane::kColOutput).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0xC0, 0x00, 0x00));

    // Columns are sized to their contents and the fifth row is selected before the grab, so the
    // screenshot shows whole texts.
    table->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    table->selectRow(4);
    const QImage shot = desktop_check::GrabShowing(frame, "the page with its fifth row selected");
    ASSERT_FALSE(shot.isNull());
    // SCREENSHOT_DIR is a string macro; the directory is created if absent before the image is
    // saved into it.
    fs::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/respane-failed-build.png")));
}

}  // namespace
