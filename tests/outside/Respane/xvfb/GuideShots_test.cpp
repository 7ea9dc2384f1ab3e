// The user guide's pictures, taken on a real X server from the workbench of this build with the
// real plug-ins and build tool: the Resources page of a project, the frame after a build and after
// a failed one, the wave-table page and its text mode. They go straight into the guide's image
// folder of the build tree (Doc/images/guide-*.png), so the guide never shows another build's
// window; every picture the guide names must be one of them.
#include "platform/MessageBox.h"
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/PaneView.h"

#include "tests/outside/Respane/ResourceFixture.h"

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

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using respane_test::Q;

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

    fs::create_directories(GUIDE_IMAGE_DIR);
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
            desktop_check::Settle();
            const QImage shot = frame.screen()->grabWindow(frame.winId()).toImage();
            ASSERT_FALSE(shot.isNull()) << file;
            EXPECT_TRUE(shot.save(QStringLiteral(GUIDE_IMAGE_DIR "/") + QLatin1String(file))) << file;
            EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(file))) << file;
            taken.insert(file);
        };

        QWidget* resources = desktop_check::PageTitled(frame.PageArea(), QStringLiteral("Resources"));
        ASSERT_NE(resources, nullptr);
        auto* list = resources->findChild<QTableView*>(QStringLiteral("Resources"));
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
        auto* textMode = table->findChild<QPushButton*>(QStringLiteral("1022"));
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
