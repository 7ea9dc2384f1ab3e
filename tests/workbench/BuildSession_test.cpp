// The build road: BuildSession runs a build tool in a worker thread; its messages reach the frame
// on the test's thread, which drains them while it joins.
#include "workbench/BuildSession.h"

#include "platform/ProfileFile.h"
#include "workbench/AppState.h"
#include "workbench/FrameController.h"
#include "workbench/LinkManager.h"
#include "workbench/PluginHost.h"

#include "BuildGrammarCases.h"
#include "ImmutableFile.h"
#include "ProcessStates.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

// The preferences of this program live in a scratch folder, away from the user's.
testing_support::TempDir g_buildSessionConfig;
// Runs during static initialization, so every Preferences in this file works under
// g_buildSessionConfig. That folder is defined earlier in the same file and so exists first.
const bool kBuildSessionConfigSet = [] {
    ::setenv("XDG_CONFIG_HOME", g_buildSessionConfig.path().c_str(), 1);
    return true;
}();

// How long a test waits for a state of the tool before it fails saying what it waited for.
constexpr int kBuildSessionDeadlineMs = 60000;

QString BuildSessionQ(const std::string& s) { return QString::fromStdString(s); }

// A FrameView that records, in order, each percentage passed to SetProgress. It does nothing for
// the other calls and reports the output pane as visible.
class RecordingView : public FrameView {
public:
    void PaneChanged(Pane) override {}
    bool IsOutputPaneVisible() override { return true; }
    void ShowOutputPane() override {}
    void SetProgress(int percent) override { progress.push_back(percent); }
    void RefreshTitle() override {}
    std::vector<int> progress;
};

// Logs every message the frame handles.
class RecordingFrame : public FrameController {
public:
    using FrameController::FrameController;
    // Records the message id and then lets FrameController handle it as usual, so a test can ask
    // whether a message such as UWM_BUILD_STATE reached the frame.
    platform::LRESULT HandleMessage(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) override {
        messages.push_back(message);
        return FrameController::HandleMessage(message, wParam, lParam);
    }
    std::vector<uint32_t> messages;
};

// SaveProject returns result; setting it to 0 makes the save refuse, which stops a build before
// the tool runs.
class AlwaysSaves : public ProjectSaver {
public:
    int SaveProject() override { return result; }
    int result = 1;
};

// <root>/bin/soundbench, its tool folder with the scripted tool as Tonewright_V3, a project in <root>/Proj.
class BuildSessionTest : public testing::Test {
protected:
    // The scripted tool is copied in as the old tool, the default choice, so every Build runs it.
    // The project file names the chip, and the tool project path points at AudioRes.twp, which
    // Script writes.
    BuildSessionTest() {
        fs::create_directories(root_.path() / "bin/Tool/Tonewright_V3");
        fs::create_directories(root_.path() / "Proj/AudioRes");
        fs::copy_file(testing_support::HelperProgram("scripted_tool"), root_.file("bin/Tool/Tonewright_V3/Tonewright"));
        app_.SetProgramPath(BuildSessionQ(root_.file("bin/soundbench")));
        WriteFileText(sbp_, "[Project_Info]\nDevice=KV3310\n");
        app_.SetProjectPath(BuildSessionQ(sbp_), AppState::kProjectFile);
        app_.SetProjectPath(BuildSessionQ(twp_), AppState::kToolProject);
    }
    // The scripted tool reads its steps from the tool project file, one step per line.
    void Script(const std::vector<std::string>& steps) {
        std::string text;
        for (const std::string& s : steps) text += s + "\n";
        WriteFileText(twp_, text);
    }
    // Runs one build to its end on this thread.
    void Build(int id = BuildSession::kCmdBuild) {
        // Join returns once the worker has ended and its messages have been handled, so panes and
        // progress are complete when Build returns.
        session_.OnBuild(id);
        session_.Join();
    }
    // Reads each row's text through RowText, in pane order.
    std::vector<std::string> Rows(const PaneModel& pane) const {
        std::vector<std::string> rows;
        for (size_t i = 0; i < pane.Rows().size(); ++i) rows.push_back(pane.RowText(i).toStdString());
        return rows;
    }
    std::vector<std::string> OutputRows() const { return Rows(frame_.OutputPane()); }
    std::vector<std::string> DebugRows() const { return Rows(frame_.DebugPane()); }
    // The rows between the start banner and the closing banner.
    static std::vector<std::string> Inner(std::vector<std::string> rows) {
        // A list of fewer than two rows is returned as it is, which covers a build that printed no
        // banners.
        if (rows.size() >= 2) rows = std::vector<std::string>(rows.begin() + 1, rows.end() - 1);
        return rows;
    }
    // True if the frame handled the message at least once since the fixture was built.
    bool Sent(uint32_t message) const {
        return std::find(frame_.messages.begin(), frame_.messages.end(), message) != frame_.messages.end();
    }

    testing_support::TempDir root_;
    // sbp_ and twp_ are initialized from root_, which is declared before them and so already
    // exists.
    std::string sbp_ = root_.file("Proj/Proj.sbp");
    std::string twp_ = root_.file("Proj/AudioRes/AudioRes.twp");
    AppState app_;
    CLinkManager links_;
    // Members are built in declaration order, so host_, frame_ and session_ each receive objects
    // that already exist. The Plugins folder is never created.
    PluginHost host_{app_, links_, nullptr, nullptr, BuildSessionQ(root_.file("bin/Plugins")), false};
    RecordingView view_;
    RecordingFrame frame_{app_, &host_, &view_, S_ConsoleOptions{}};
    AlwaysSaves saver_;
    // session_ is declared last, so it is destroyed first, before the frame and the objects it
    // refers to.
    BuildSession session_{app_, links_, host_, frame_, &saver_, nullptr};
};

// The clean closing banner: twenty equals signs on each side, with the seconds given to two
// decimals.
const QRegularExpression kCleanBanner(
    R"(^==================== Build completed \(\d+\.\d\d seconds\)====================$)");

}  // namespace

// Runs each table row through the session with the scripted tool. Progress starts with 1 when the
// build begins and ends with 100 unless the line counted an error. In between come the percentage
// sent for the line and the one sent when the output ends. The banner names the counts when either
// is nonzero and otherwise matches the clean form.
TEST_F(BuildSessionTest, TheGrammarTableEndToEnd) {
    for (const GrammarCase& c : GrammarCases()) {
        frame_.ClearOutputPane();
        view_.progress.clear();
        Script(c.script);
        Build();
        // A pane keeps the first PaneModel::kMessageLimit characters of a line.
        const std::string shown = QString::fromStdString(c.text).left(PaneModel::kMessageLimit).toStdString();
        const std::vector<std::string> expected =
            c.level ? std::vector<std::string>{shown} : std::vector<std::string>{};
        EXPECT_EQ(Inner(OutputRows()), c.toOutput ? expected : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(Inner(DebugRows()), c.toDebug ? expected : std::vector<std::string>{}) << c.name;
        if (c.level && (c.toOutput || c.toDebug)) {
            const PaneModel& pane = c.toOutput ? frame_.OutputPane() : frame_.DebugPane();
            // Row 1 is the line's own row, after the start banner, and its kind follows the
            // table's level.
            EXPECT_EQ(pane.Rows().at(1).kind, PaneModel::KindOfLevel(c.level)) << c.name;
        }
        std::vector<int> progress = {1};
        if (c.progressSent >= 0) progress.push_back(c.progressSent);
        if (c.progressAtEnd >= 0) progress.push_back(c.progressAtEnd);
        if (c.errors == 0) progress.push_back(100);
        EXPECT_EQ(view_.progress, progress) << c.name;
        const QString banner = frame_.OutputPane().Rows().back().message;
        if (c.warnings || c.errors)
            EXPECT_TRUE(banner.startsWith(
                QString("========== Build completed with %1 warnings or %2 errors (").arg(c.warnings).arg(c.errors)))
                << c.name << ": " << banner.toStdString();
        else EXPECT_TRUE(kCleanBanner.match(banner).hasMatch()) << c.name << ": " << banner.toStdString();
    }
}

// LastOutcome is none before any build and afterwards tells how the latest build ended. An Error
// line or a nonzero tool exit fails the build, and a Warning line without errors gives warnings.
TEST_F(BuildSessionTest, TheOutcomeOfTheLastBuild) {
    EXPECT_EQ(session_.LastOutcome(), BuildSession::kOutcomeNone);
    const struct {
        std::vector<std::string> script;
        BuildSession::E_Outcome outcome;
    } cases[] = {
        {{"out Information: fine"}, BuildSession::kOutcomeClean},
        {{"out Warning: careful"}, BuildSession::kOutcomeWarnings},
        {{"out Error: broken"}, BuildSession::kOutcomeFailed},
        {{"exit 2"}, BuildSession::kOutcomeFailed},
    };
    for (const auto& c : cases) {
        Script(c.script);
        Build();
        EXPECT_EQ(session_.LastOutcome(), c.outcome) << c.script.front();
    }
    // A build its save refused did not run: the clean build before is no longer what it shows.
    Script({"out Information: fine"});
    Build();
    ASSERT_EQ(session_.LastOutcome(), BuildSession::kOutcomeClean);
    saver_.result = 0;
    Build();
    EXPECT_EQ(session_.LastOutcome(), BuildSession::kOutcomeFailed);
}

// A clean end the project file cannot take (the rebuild flag stays set) is said: every later Build
// rebuilds everything.
TEST_F(BuildSessionTest, AFlagTheProjectFileDoesNotTakeIsSaid) {
    // The flag is set before the file is made immutable, so the attempt at the clean end to clear
    // it fails with the "Operation not permitted" error. The skip covers systems where a file
    // cannot be made immutable.
    WriteEnforceRebuildTo(BuildSessionQ(sbp_), 1);
    if (!testing_support::SetImmutable(sbp_, true)) GTEST_SKIP() << "files cannot be made immutable here";
    Script({"out Information: fine"});
    Build();
    // Undone before the checks so the scratch folder can be removed when the test ends.
    testing_support::SetImmutable(sbp_, false);
    EXPECT_EQ(session_.LastOutcome(), BuildSession::kOutcomeClean);
    EXPECT_EQ(GetProfileString(sbp_, "Project_Status", "EnforceRebuild", ""), "1");
    bool said = false;
    for (const OutputRow& row : frame_.OutputPane().Rows())
        said |= row.message.contains(QStringLiteral("The project file did not take the build's end")) &&
                row.message.contains(QStringLiteral("Operation not permitted")) && row.kind == PaneModel::kKindWarning;
    EXPECT_TRUE(said);
}

// A build with one warning ends with a warning-kind banner that has ten equals signs on each side,
// and its progress ends at 100.
TEST_F(BuildSessionTest, BannersAndTheForcedRebuildFlag) {
    Script({"out Warning: careful"});
    Build();
    const OutputRow& banner = frame_.OutputPane().Rows().back();
    EXPECT_TRUE(QRegularExpression(
                    R"(^========== Build completed with 1 warnings or 0 errors \(\d+\.\d\d seconds\)==========$)")
                    .match(banner.message)
                    .hasMatch())
        << banner.message.toStdString();
    EXPECT_EQ(banner.kind, PaneModel::kKindWarning);
    EXPECT_EQ(view_.progress.back(), 100);
    EXPECT_EQ(frame_.OutputPane().Rows().front().message, "========== Build started ==========");

    // A rebuild sets the flag first; a clean end clears it.
    Script({"args"});
    Build(BuildSession::kCmdRebuild);
    EXPECT_EQ(GetProfileString(sbp_, "Project_Status", "EnforceRebuild", ""), "0");
    EXPECT_EQ(Inner(DebugRows()), (std::vector<std::string>{"args", "-Hide", "-Build", "-R", "AudioRes.twp"}));
    EXPECT_TRUE(frame_.OutputPane().Rows().back().message.startsWith("==================== Rebuild completed ("));
    EXPECT_EQ(session_.WorkingFolder(), BuildSessionQ(root_.file("Proj/AudioRes/")));
    EXPECT_EQ(session_.CommandText(), "\"" + BuildSessionQ(root_.file("bin/Tool/Tonewright_V3/Tonewright")) +
                                          "\" -Hide -Build -R \"AudioRes.twp\"");

    // A failed rebuild leaves the flag, so the next Build in GUI mode is a rebuild.
    Script({"out Error: broken"});
    Build(BuildSession::kCmdRebuild);
    EXPECT_EQ(GetProfileString(sbp_, "Project_Status", "EnforceRebuild", ""), "1");
    EXPECT_EQ(frame_.OutputPane().Rows().back().kind, PaneModel::kKindError);
    // The flag left at 1 makes this plain Build pass -R, the fourth argument.
    Script({"args"});
    Build(BuildSession::kCmdBuild);
    EXPECT_EQ(Inner(DebugRows())[3], "-R");

    // A rebuild that ends with warnings only made every output: the next Build is incremental.
    Script({"out Warning: careful"});
    Build(BuildSession::kCmdRebuild);
    EXPECT_EQ(GetProfileString(sbp_, "Project_Status", "EnforceRebuild", ""), "0");
    Script({"args"});
    Build(BuildSession::kCmdBuild);
    EXPECT_EQ(Inner(DebugRows()), (std::vector<std::string>{"args", "-Hide", "-Build", "AudioRes.twp"}));
}

// The build's writes to the project file (the forced-rebuild flag set, then cleared at a clean end)
// are the window's own: a save afterwards has nothing to ask about.
TEST_F(BuildSessionTest, TheBuildsOwnWritesAreNoChangeOnDisk) {
    // Take records the project file's current state, and ChangedOnDisk compares the file against
    // that record. The session's own writes during a build leave ChangedOnDisk false, while the
    // direct write below turns it true.
    const QString sbp = BuildSessionQ(sbp_);
    app_.ProjectFileOnDisk().Take(sbp);
    for (const char* step : {"args", "out Error: broken"}) {
        Script({step});
        Build(BuildSession::kCmdRebuild);
        EXPECT_FALSE(app_.ProjectFileOnDisk().ChangedOnDisk(sbp)) << step;
    }
    EXPECT_EQ(GetProfileString(sbp_, "Project_Status", "EnforceRebuild", ""), "1");
    WriteEnforceRebuildTo(sbp, 0);  // another window's build
    EXPECT_TRUE(app_.ProjectFileOnDisk().ChangedOnDisk(sbp));
}

// A tool project named like an option reaches the tool as a path it cannot take for one.
TEST_F(BuildSessionTest, AToolProjectNamedLikeAnOptionGoesAsAPath) {
    // A name starting with - reaches the tool as ./-Converters=1.twp, so it is read as a path, and
    // the command text quotes it the same way.
    twp_ = root_.file("Proj/AudioRes/-Converters=1.twp");
    app_.SetProjectPath(BuildSessionQ(twp_), AppState::kToolProject);
    Script({"args"});
    Build();
    EXPECT_EQ(Inner(DebugRows()), (std::vector<std::string>{"args", "-Hide", "-Build", "./-Converters=1.twp"}));
    EXPECT_TRUE(session_.CommandText().endsWith(" -Hide -Build \"./-Converters=1.twp\""))
        << session_.CommandText().toStdString();
}

// The tool's exit code is kept as LastToolExitCode, and a kill by signal reads as 128 plus the
// signal number: 128 + 9 = 137 for SIGKILL. A nonzero exit adds a row naming the code just before
// the banner and gives an error banner counting one error.
TEST_F(BuildSessionTest, ExitCodesArePassedOnAndAFailingToolFailsTheBuild) {
    struct Case {
        std::vector<std::string> script;
        int exitCode;
    };
    // A tool that reports its error and then fails still counts one error, not two.
    const Case cases[] = {{{"out Information: done"}, 0},
                          {{"out Information: done", "exit 3"}, 3},
                          {{"kill 9"}, 128 + SIGKILL},
                          {{"out Error: Can't find resource file kick.wav", "exit 2"}, 2}};
    for (const Case& c : cases) {
        WriteFileText(sbp_, "[Project_Status]\nEnforceRebuild=0\n");
        Script(c.script);
        Build();
        EXPECT_EQ(session_.LastToolExitCode(), c.exitCode);
        const OutputRow& banner = frame_.OutputPane().Rows().back();
        if (c.exitCode == 0) {
            EXPECT_TRUE(kCleanBanner.match(banner.message).hasMatch());
            continue;
        }
        const auto rows = OutputRows();
        EXPECT_EQ(rows[rows.size() - 2], "Tonewright exited with code " + std::to_string(c.exitCode));
        EXPECT_TRUE(banner.message.startsWith("========== Build completed with 0 warnings or 1 errors"));
        EXPECT_EQ(banner.kind, PaneModel::kKindError);
    }
}

// A tool that prints faster than the panes are drawn: its lines are handed over in batches, every
// one in its place, and the percentage only goes up.
TEST_F(BuildSessionTest, ABurstOfLinesArrivesWholeAndInOrder) {
    // 600 progress lines plus a warning after every hundredth, 606 lines in all. Every line goes
    // to the debug pane, and only the six warnings go to the output pane.
    constexpr int kLines = 600;
    std::vector<std::string> script;
    std::vector<std::string> debug;
    std::vector<std::string> output;
    for (int i = 1; i <= kLines; ++i) {
        const std::string progress = "(" + std::to_string(i) + "/" + std::to_string(kLines) + ") r" + std::to_string(i);
        script.push_back("out Information: " + progress);
        debug.push_back(progress);
        if (i % 100 == 0) {
            script.push_back("out Warning: w" + std::to_string(i));
            debug.push_back("w" + std::to_string(i));
            output.push_back("w" + std::to_string(i));
        }
    }
    Script(script);
    Build();
    EXPECT_EQ(Inner(DebugRows()), debug);
    EXPECT_EQ(Inner(OutputRows()), output);
    EXPECT_TRUE(frame_.OutputPane().Rows().back().message.startsWith(
        "========== Build completed with 6 warnings or 0 errors ("));
    // At least 1, then one percentage during the build, then 100, so some progress arrived while
    // the tool was still running.
    ASSERT_GE(view_.progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(view_.progress.begin(), view_.progress.end()));
    EXPECT_EQ(view_.progress.back(), 100);
}

// The stop's first signal, SIGTERM, reaches the hung tool and the child it left running (its
// group): neither needs the SIGKILL that follows a grace period.
TEST_F(BuildSessionTest, AStopEndsAHungToolAndItsChildQuickly) {
    // spawn-child-and-hang makes the tool start a child, print a row "pids A B" with two process
    // ids, and wait. The test polls the debug pane for that row.
    Script({"out Information: started", "spawn-child-and-hang"});
    session_.OnBuild(BuildSession::kCmdBuild);
    std::vector<std::string> pids;
    const bool started = testing_support::WaitForState(
        [&] {
            // The worker's rows reach the pane only through messages handled on this thread, so
            // the poll must drain the queue itself.
            platform::DrainMessageQueue();
            for (const std::string& row : DebugRows())
                if (row.rfind("pids ", 0) == 0)
                    pids = {row.substr(5, row.find(' ', 5) - 5), row.substr(row.find(' ', 5) + 1)};
            return !pids.empty();
        },
        kBuildSessionDeadlineMs);
    // Stops the build before the failed assertion returns, so no tool is left running once the
    // fixture is torn down.
    if (!started) session_.OnStopBuild();
    ASSERT_TRUE(started) << "the tool did not say its pids within " << kBuildSessionDeadlineMs << " ms";
    session_.OnStopBuild();
    session_.Join();
    EXPECT_TRUE(frame_.OutputPane().Rows().back().message.startsWith("==================== Build interrupt ("));
    EXPECT_EQ(session_.LastOutcome(), BuildSession::kOutcomeStopped);
    EXPECT_EQ(frame_.OutputPane().Rows().back().kind, PaneModel::kKindWarning);
    // The tool ended by SIGTERM, 128 + 15 = 143, within the grace period, so no SIGKILL was sent.
    EXPECT_EQ(session_.LastToolExitCode(), 128 + SIGTERM);
    const std::vector<std::string> debug = DebugRows();
    EXPECT_NE(std::find(debug.begin(), debug.end(), "child ended by SIGTERM"), debug.end());
    // Both the tool and its child must be gone, which shows the signal went to the whole group.
    for (const std::string& pid : pids)
        EXPECT_TRUE(testing_support::WaitForState([&] { return testing_support::HasEnded(std::stoi(pid)); },
                                                  kBuildSessionDeadlineMs))
            << pid << " still runs " << kBuildSessionDeadlineMs << " ms after the stop";
}

// With the tool file removed, the process cannot start: a single Run Cmd Fail row appears in both
// panes, with no banners. No UWM_BUILD_STATE is sent and the exit code stays -1. With the tool
// project removed, the build stops earlier with one row naming the missing path.
TEST_F(BuildSessionTest, AToolThatCannotStartOrAMissingToolProject) {
    fs::remove(root_.file("bin/Tool/Tonewright_V3/Tonewright"));
    Script({"out Information: never"});
    Build();
    const std::string fail = "Run Cmd Fail [" + session_.CommandText().toStdString() + "]";
    EXPECT_EQ(OutputRows(), std::vector<std::string>{fail});
    EXPECT_EQ(DebugRows(), std::vector<std::string>{fail});
    EXPECT_EQ(frame_.OutputPane().Rows().back().kind, PaneModel::kKindError);
    EXPECT_FALSE(Sent(UWM_BUILD_STATE));
    EXPECT_EQ(session_.LastToolExitCode(), -1);

    fs::remove(twp_);
    Build();
    EXPECT_EQ(OutputRows(), std::vector<std::string>{"Project doesn't exist. [" + twp_ + "]"});
}

// A refused save stops the build before any output or build-state message. The select commands
// switch AppState's build tool, and after OnConfigBuildTool the session holds eight macros with
// CHIP_NAME first.
TEST_F(BuildSessionTest, SaveFailureStopsTheBuildAndCommandsSwitchTheTool) {
    saver_.result = 0;
    Script({"out Information: never"});
    Build();
    EXPECT_TRUE(OutputRows().empty());
    EXPECT_FALSE(Sent(UWM_BUILD_STATE));

    session_.OnSelectBuildTool(BuildSession::kCmdUseNewTool);
    EXPECT_EQ(app_.BuildTool(), AppState::kNewBuildTool);
    session_.OnSelectBuildTool(BuildSession::kCmdUseOldTool);
    EXPECT_EQ(app_.BuildTool(), AppState::kOldBuildTool);
    session_.OnConfigBuildTool();
    ASSERT_EQ(session_.Macros().size(), 8u);
    EXPECT_EQ(session_.Macros()[0], (std::pair<QString, QString>{"$(CHIP_NAME)", app_.GetChipName()}));
}

// With these console options, OnBuild runs the tool to its end before returning, so no Join is
// needed and the panes stay empty.
TEST_F(BuildSessionTest, CommandLineModeReturnsAfterTheTool) {
    RecordingFrame console(app_, &host_, &view_, S_ConsoleOptions{true, false, false, true});
    BuildSession session(app_, links_, host_, console, &saver_, nullptr);
    Script({"out Information: from the tool", "exit 4"});
    session.OnBuild(BuildSession::kCmdBuild);
    EXPECT_FALSE(session.IsBuilding());
    EXPECT_EQ(session.LastToolExitCode(), 4);
    EXPECT_TRUE(console.OutputPane().Rows().empty());  // the console got the texts

    // With the debug lines shown, a line meant for both panes is still written once.
    RecordingFrame debugConsole(app_, &host_, &view_, S_ConsoleOptions{true, true, false, true});
    BuildSession shown(app_, links_, host_, debugConsole, &saver_, nullptr);
    // Captures stdout so that each banner and the exit-code row can be counted.
    testing::internal::CaptureStdout();
    shown.OnBuild(BuildSession::kCmdBuild);
    const std::string printed = testing::internal::GetCapturedStdout();
    for (const char* once : {"Build started", "Build completed with", "Tonewright exited with code 4"}) {
        size_t count = 0;
        // Counts the hits by searching again from one past each one found.
        for (size_t at = printed.find(once); at != std::string::npos; at = printed.find(once, at + 1)) ++count;
        EXPECT_EQ(count, 1u) << once << " in:\n" << printed;
    }
}

// A console has no progress bar and shows the tool's progress lines only with the debug lines: it
// is told the progress pair every few percent, up to the end; a window's panes never get it.
TEST_F(BuildSessionTest, CommandLineModePrintsTheProgress) {
    // Forty progress lines, so each line moves the progress by 2.5 percent. Each printed
    // percentage must equal n*100/40 in integer arithmetic: for example, 13 of 40 gives 32.
    constexpr int kRows = 40;
    std::vector<std::string> script;
    for (int i = 1; i <= kRows; ++i)
        script.push_back("out Information: (" + std::to_string(i) + "/" + std::to_string(kRows) + ") s" +
                         std::to_string(i) + ".wav -> Audio_S" + std::to_string(i) + ".md4 (format 7)");
    Script(script);
    RecordingFrame console(app_, &host_, &view_, S_ConsoleOptions{true, false, false, true});
    BuildSession session(app_, links_, host_, console, &saver_, nullptr);
    testing::internal::CaptureStdout();
    session.OnBuild(BuildSession::kCmdBuild);
    const std::string printed = testing::internal::GetCapturedStdout();
    std::vector<int> percents;
    static const QRegularExpression kProgress(R"(^Information: Progress: (\d+) of 40 \((\d+)%\)$)",
                                              QRegularExpression::MultilineOption);
    for (auto it = kProgress.globalMatch(BuildSessionQ(printed)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        EXPECT_EQ(match.captured(1).toInt() * 100 / kRows, match.captured(2).toInt()) << printed;
        percents.push_back(match.captured(2).toInt());
    }
    // The count of printed percentages may vary within a range: at least half of
    // 100/kConsoleProgressStep and at most two more than it.
    ASSERT_GE(percents.size(), 100u / BuildSession::kConsoleProgressStep / 2) << printed;
    EXPECT_LE(percents.size(), 100u / BuildSession::kConsoleProgressStep + 2) << printed;
    EXPECT_EQ(percents.back(), 100) << printed;
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]) << printed;
    // The tool's own progress rows are debug lines, which these console options do not print.
    EXPECT_EQ(printed.find("(1/40) s1.wav"), std::string::npos) << "a debug line without -show_debug_message";
    EXPECT_LT(printed.find("Progress: "), printed.find("Build completed")) << printed;

    // The same script run through the fixture's window frame: no Progress row reaches the output
    // pane.
    Build();
    for (const std::string& row : OutputRows()) EXPECT_EQ(row.find("Progress: "), std::string::npos) << row;
}

// Runs the build tool from BinDir on two speech files. It checks the exit code, two progress rows
// (1/2) and (2/2) each naming its source and an output file that now exists, the first output row
// after the start banner, the clean banner and a final progress of 100. The session is given no
// saver.
TEST(BuildRoad, TheRealToolConvertsTheProject) {
    testing_support::TempDir root;
    fs::create_directories(root.path() / "Proj/AudioRes");
    fs::create_directories(root.path() / "Proj/sounds");
    const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
    fs::copy_file(speech + "speech1_8k.wav", root.file("Proj/sounds/one.wav"));
    fs::copy_file(speech + "speech2_8k.wav", root.file("Proj/sounds/two.wav"));
    WriteFileText(root.file("Proj/Proj.sbp"), "[Project_Info]\nDevice=KV3310\n");
    WriteFileText(root.file("Proj/AudioRes/AudioRes.twp"),
                  "[Resources]\nRes0=../sounds/one.wav, 5, 0, 0, 0, 0\nRes1=../sounds/two.wav, 2, 0, 0, 0, 0\n");
    AppState app;
    app.SetProgramPath(BuildSessionQ(testing_support::BinDir() + "/soundbench"));
    app.SetProjectPath(BuildSessionQ(root.file("Proj/Proj.sbp")), AppState::kProjectFile);
    app.SetProjectPath(BuildSessionQ(root.file("Proj/AudioRes/AudioRes.twp")), AppState::kToolProject);
    CLinkManager links;
    PluginHost host(app, links, nullptr, nullptr, BuildSessionQ(root.file("Plugins")), false);
    RecordingView view;
    FrameController frame(app, &host, &view, S_ConsoleOptions{});
    BuildSession session(app, links, host, frame, nullptr, nullptr);
    session.OnBuild(BuildSession::kCmdBuild);
    session.Join();

    EXPECT_EQ(session.LastToolExitCode(), 0);
    const PaneModel& debug = frame.DebugPane();
    std::vector<QString> progress;
    for (const OutputRow& row : debug.Rows())
        if (row.message.startsWith("(")) progress.push_back(row.message);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_TRUE(progress[0].startsWith("(1/2) " + BuildSessionQ(root.file("Proj/sounds/one.wav")) + " -> "));
    EXPECT_TRUE(progress[1].startsWith("(2/2) " + BuildSessionQ(root.file("Proj/sounds/two.wav")) + " -> "));
    for (const QString& row : progress) {
        // The output path is the text after " -> " up to " (format ": from "(1/2) /a/one.wav ->
        // /a/out.md4 (format 5)" it takes /a/out.md4.
        const QString output = row.mid(row.indexOf(" -> ") + 4).section(" (format ", 0, 0);
        EXPECT_TRUE(fs::exists(output.toStdString())) << output.toStdString();
    }
    const auto& out = frame.OutputPane().Rows();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front().message, "========== Build started ==========");
    EXPECT_TRUE(out[1].message.startsWith("Tonewright stand-in: building AudioRes.twp"));
    EXPECT_TRUE(kCleanBanner.match(out.back().message).hasMatch()) << out.back().message.toStdString();
    EXPECT_EQ(view.progress.back(), 100);
}
