// The user guide's pictures against this build: the Resources page of a project, the frame after
// a build and after a failed one, the wave-table page and its text mode are taken on a real X
// server from the workbench of this build with the real plug-ins and build tool, and each must
// still look like the one the guide keeps (docs/guide/images, installed into Doc/images by the
// build). Every picture the guide names must be one of them. A kept picture that no longer shows
// the workbench fails the check; the new one is in the screenshot folder, to be kept instead when
// the change is meant.
#include "platform/MessageBox.h"
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/PaneView.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "BoxRecorder.h"
#include "DesktopCheck.h"
#include "FrameBuild.h"
#include "FrameTexts.h"
#include "test_support.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using respane_test::Q;

// Two takes of a window differ in a few places that say nothing about the workbench: the
// scratch folder's random name and the times in the panes. A kept picture still shows this build
// when it has the same size and at most kGuideShotMovedShare of its pixels moved by more than
// kGuideShotColourSlack in some channel; a moved column, another font or another layout moves
// far more.
constexpr int kGuideShotColourSlack = 48;
constexpr double kGuideShotMovedShare = 0.02;

// The share of pixels of `taken` whose colour moved past the slack from `kept` (1 when the sizes differ).
double MovedShare(const QImage& kept, const QImage& taken) {
    if (kept.size() != taken.size()) return 1.0;
    const QImage a = kept.convertToFormat(QImage::Format_RGB32);
    const QImage b = taken.convertToFormat(QImage::Format_RGB32);
    long moved = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int red = std::abs(qRed(rowA[x]) - qRed(rowB[x]));
            const int green = std::abs(qGreen(rowA[x]) - qGreen(rowB[x]));
            const int blue = std::abs(qBlue(rowA[x]) - qBlue(rowB[x]));
            if (std::max({red, green, blue}) > kGuideShotColourSlack) ++moved;
        }
    }
    return static_cast<double>(moved) / (static_cast<double>(a.width()) * a.height());
}

using testing_support::OutputRows;

TEST(GuideShots, TheGuidesPicturesComeFromThisBuild) {
    desktop_check::NamedApplication qapp("GuideShots_test");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);
    const std::string sbp = respane_test::MakeProject(root.path(), "Demo", respane_test::kFive);
    // The keys an opening fills in, as the bundled example has them: the pictures show a project
    // that opens as it is.
    testing_support::WriteFileText(sbp,
                                   testing_support::ReadFileText(sbp) +
                                       "[OutputPath]\nIOPath=../\nVXLPath=../\n[Project_Status]\nEnforceRebuild=1\n");
    const fs::path project = root.path() / "Demo";
    respane_test::AttachWaveTable(
        sbp, project, "WaveTable.json",
        R"({ "IDT_Instruments" : [ { "Instrument_Index" : 0, "WaveInfo" : [ { "Wave_FileName" : "speech1_8k",)"
        R"( "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48, "Wave_HPitch" : 72 } ] },)"
        R"( { "Instrument_Index" : 24, "WaveInfo" : [ { "Wave_FileName" : "speech2_16k", "Wave_ExtName" : ".wav",)"
        R"( "Wave_Key" : 64, "Wave_LPitch" : 0, "Wave_HPitch" : 127 } ] } ],)"
        R"( "IDT_Drums" : [ { "Instrument_Index" : 36, "WaveInfo" : [ { "Wave_FileName" : "speech1_8k",)"
        R"( "Wave_ExtName" : ".wav", "Wave_Key" : 36, "Wave_LPitch" : 36, "Wave_HPitch" : 36 } ] } ],)"
        R"( "IDT_SearchPath" : [ "sounds" ] })");

    fs::create_directories(SCREENSHOT_DIR);
    std::set<std::string> taken;
    AppState app;
    desktop_check::StartAs(app, bin);
    testing_support::BoxRecorder boxes(platform::IDNO);
    {
        MainFrame frame(app, S_ConsoleOptions{});
        frame.resize(1180, 720);
        ASSERT_TRUE(desktop_check::ShowHosted(frame));
        ASSERT_EQ(desktop_check::OpenProject(app, frame, Q(sbp)), 1);
        const auto shoot = [&](const char* file) {
            const QImage shot = desktop_check::GrabShowing(frame, file);
            ASSERT_FALSE(shot.isNull()) << file;
            const QString saved = QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(file);
            EXPECT_TRUE(shot.save(saved)) << file;
            taken.insert(file);
            const QString keptPath = QStringLiteral(GUIDE_PICTURE_DIR "/") + QLatin1String(file);
            const QImage kept(keptPath);
            ASSERT_FALSE(kept.isNull()) << "the guide keeps no picture " << keptPath.toStdString();
            const double moved = MovedShare(kept, shot);
            EXPECT_LE(moved, kGuideShotMovedShare)
                << keptPath.toStdString() << " (" << kept.width() << "x" << kept.height()
                << ") no longer shows this build's workbench: " << moved * 100 << "% of its pixels moved in "
                << saved.toStdString() << " (" << shot.width() << "x" << shot.height()
                << "); keep that one instead if the change is meant";
        };

        QTableView* list = respane_test::ResourceTable(frame);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->model()->rowCount(), 5);
        shoot("guide-resources.png");

        testing_support::BuildInFrame(frame);
        EXPECT_EQ(frame.Build().LastOutcome(), BuildSession::kOutcomeClean);
        for (int row = 0; row < 5; ++row)
            EXPECT_TRUE(list->model()->index(row, 8).data().toString().contains(" bytes, ")) << row;
        list->selectRow(1);
        shoot("guide-build.png");

        fs::remove(project / "sounds/speech3_8k.wav");
        testing_support::BuildInFrame(frame);
        EXPECT_EQ(frame.Build().LastOutcome(), BuildSession::kOutcomeFailed) << OutputRows(frame);
        shoot("guide-build-failed.png");

        frame.Tabs()->setCurrentIndex(1);
        QWidget* table = desktop_check::PageTitled(frame.PageArea(), QStringLiteral("MIDI WaveTable Window"));
        ASSERT_NE(table, nullptr);
        shoot("guide-wavetable.png");
        auto* textMode = table->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kTextModeButton));
        ASSERT_NE(textMode, nullptr);
        QTest::mouseClick(textMode, Qt::LeftButton);
        shoot("guide-text-mode.png");
        app.SetModified(0);
    }

    // Every picture the guide shows is one of those just taken.
    const QString guide = Q(testing_support::ReadFileText(GUIDE_SOURCE_DIR "/Soundbench GUI User Guide.html"));
    const QRegularExpression image(QStringLiteral(R"x(<img src="images/([^"]+)")x"));
    int named = 0;
    for (auto it = image.globalMatch(guide); it.hasNext(); ++named) {
        const std::string file = it.next().captured(1).toStdString();
        EXPECT_TRUE(taken.count(file)) << "the guide shows " << file << ", which no desktop check takes";
    }
    EXPECT_EQ(named, static_cast<int>(taken.size())) << "a picture taken that the guide does not show";
}

}  // namespace
