// The resource page in the workbench's main frame on a real X server: a Rebuild of a few hundred
// rows stopped with the Stop command while one conversion is held at its rename (a test shim, so
// the resources after it finish and wait for it) once the tool has taken enough results, then a
// Build. After the stop each row says what is on disk; the Build (which a stopped Rebuild makes a
// Rebuild) goes on with the stopped one, converts only the rows it did not get to, and ends clean.
#include "workbench/AppState.h"
#include "workbench/BuildSession.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"

#include "outside/Respane/ResourceTable.h"
#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "BoxRecorder.h"
#include "DesktopCheck.h"
#include "FailingProject.h"
#include "FrameBuild.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using respane_test::Q;

constexpr int kRows = 200;
constexpr int kConverters = 4;
// How many results the tool has taken when the rebuild is stopped.
constexpr size_t kResultsAtStop = 20;

// The results the tool has taken so far: each goes into the build's journal at once, one line
// naming what it made.
size_t ResultsTaken(const std::string& journal) {
    if (!fs::exists(journal)) return 0;
    const std::string text = testing_support::ReadFileText(journal);
    size_t count = 0;
    for (size_t at = text.find("\"Made\""); at != std::string::npos; at = text.find("\"Made\"", at + 1)) ++count;
    return count;
}

TEST(StoppedBuildDesktop, RowsSayWhatAStoppedRebuildDidAndTheNextBuildDoesTheRest) {
    desktop_check::NamedApplication qapp("StoppedBuildDesktop_test");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);
    fs::create_directories(root.path() / "AudioRes");
    fs::create_directories(root.path() / "sounds");
    testing_support::WriteFileBytes(root.file("short.wav"), failing_project::SpeechWav(800));
    std::string twp = "[Resources]\n";
    for (int row = 0; row < kRows; ++row) {
        const std::string name = "sounds/s" + std::to_string(row) + ".wav";
        fs::create_hard_link(root.file("short.wav"), root.file(name));
        twp += "Res" + std::to_string(row) + "=../" + name + ", 5, 0, 0, 0, 0\n";
    }
    testing_support::WriteFileText(root.file("AudioRes/AudioRes.twp"),
                                   twp + "[Build]\nConverters=" + std::to_string(kConverters) + "\n");
    const std::string sbp = root.file("Demo.sbp");
    testing_support::WriteFileText(sbp,
                                   "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp," +
                                       root.file("AudioRes/AudioRes.twp") + "\n");
    const auto outputs = [&root] {
        std::set<std::string> names;
        for (const std::string& name : testing_support::FolderEntries(root.file("AudioRes")))
            if (name.rfind("Audio_", 0) == 0) names.insert(name);
        return names;
    };

    AppState app;
    desktop_check::StartAs(app, bin);
    testing_support::BoxRecorder boxes(platform::IDYES);
    MainFrame frame(app, S_ConsoleOptions{});
    frame.resize(1280, 720);
    ASSERT_TRUE(desktop_check::ShowHosted(frame));
    ASSERT_EQ(desktop_check::OpenProject(app, frame, Q(sbp)), 1);
    QTableView* table = respane_test::ResourceTable(frame);
    ASSERT_NE(table, nullptr);
    const QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->rowCount(), kRows);
    const auto result = [model](int row) { return model->index(row, respane::kColResult).data().toString(); };

    testing_support::BuildInFrame(frame);
    ASSERT_EQ(frame.Build().LastOutcome(), BuildSession::kOutcomeClean);

    // The rebuild's second row is held at its rename: the rows after it finish and wait for it (said
    // only by the stop). The stop comes once the tool has taken enough of their results: how many
    // it has when some number of outputs is on disk depends on the machine (a converter says its
    // results after it has renamed a group of outputs).
    const std::string mark = root.file("renaming");
    const std::string journal = root.file("AudioRes/AudioRes.build.journal");
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("LD_PRELOAD", RENAME_HOLD);
    qputenv("RENAME_HOLD_MARK", QByteArray::fromStdString(mark));
    qputenv("RENAME_HOLD_OUTPUT", "Audio_S1.md4");
    qputenv("ASAN_OPTIONS", asan + ":verify_asan_link_order=0");
    bool stopped = false;
    testing_support::BuildInFrame(frame, BuildSession::kCmdRebuild, [&] {
        if (stopped || !fs::exists(mark) || ResultsTaken(journal) < kResultsAtStop) return;
        frame.OnCommand(BuildSession::kCmdStopBuild);
        stopped = true;
    });
    for (const char* name : {"LD_PRELOAD", "RENAME_HOLD_MARK", "RENAME_HOLD_OUTPUT"}) qunsetenv(name);
    qputenv("ASAN_OPTIONS", asan);
    ASSERT_TRUE(stopped) << "the rebuild never got that far";
    ASSERT_EQ(frame.Build().LastOutcome(), BuildSession::kOutcomeStopped);

    // Each row says what is on disk: made by this rebuild (said, or made before the stop), or
    // removed and not built again.
    const std::set<std::string> onDisk = outputs();
    std::set<int> made;
    for (int row = 0; row < kRows; ++row) {
        const std::string output = "Audio_S" + std::to_string(row) + ".md4";
        const QString text = result(row);
        if (onDisk.count(output)) {
            EXPECT_TRUE(text.startsWith(Q(output) + ", ")) << text.toStdString();
            if (!text.endsWith(QStringLiteral(", made before the stop"))) made.insert(row);
        } else {
            EXPECT_EQ(text, Q(output) + " removed, not built again: stopped");
        }
    }
    EXPECT_GE(made.size(), kResultsAtStop) << "the stopped rebuild's log:\n"
                                           << testing_support::ReadFileText(root.file("AudioRes/AudioRes.build.log"));
    EXPECT_FALSE(made.count(1));

    // The next Build (a Rebuild, as a stopped Rebuild leaves it) goes on with the stopped one:
    // it converts only the rows that one did not say made, and ends clean (no warning).
    testing_support::BuildInFrame(frame);
    EXPECT_EQ(frame.Build().LastOutcome(), BuildSession::kOutcomeClean);
    for (int row = 0; row < kRows; ++row) {
        const QString text = result(row);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Audio_S%1.md4, ").arg(row))) << row << ": " << text.toStdString();
        EXPECT_EQ(text.endsWith(QStringLiteral(", unchanged")), made.count(row) > 0)
            << row << ": " << text.toStdString();
    }
}

}  // namespace
