// buildstall: builds a workbench project in the main window, as the Build command does, and
// measures how the window's event loop keeps up meanwhile: a 1 ms timer runs on it, and each gap
// between two of its turns is one sample. Prints one line of figures:
//
//   seconds=<build> start_ms=<s> rows=<output> timer_median_ms=<m> timer_p99_ms=<p>
//     longest_stall_ms=<l> turns_over_50ms=<k>
//
// The window is shown and left to settle first. start_ms is how long the Build command itself took
// on the event loop (saving the project and preparing its links, before the tool starts); the
// timer's figures count from then on, to a second after the build's end (what the plug-ins take
// in later turns). seconds is up to the build's end.
//
// Each turn over 50 ms is told on standard error: when it began (ms from the Build command), how
// long it took, and the events delivered in it that took 2 ms or more (receiver class and name,
// event type, nested by depth), with the panes' row counts and the progress after each, e.g.
//
//   stall at 1630.2 ms: 79.4 ms
//     74.1 ms MetaCall to QObject "" (output 4, debug 1002 rows, progress 100)
//
//   buildstall BIN_FOLDER PROJECT.sbp     (BIN_FOLDER: the delivery folder with soundbench and Tool/)
//
// Exit code 0 when the build ran to its end, 1 when the project did not open or the build did not
// start, 2 for a bad command line. Set QT_QPA_PLATFORM=offscreen to run without a display, and
// XDG_CONFIG_HOME to keep the user's preferences out of it.
#include "workbench/AppState.h"
#include "workbench/BuildSession.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/PaneView.h"
#include "tools/StallTiming.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// How long the timer keeps running after the build's end: what the plug-ins finish of it in later
// turns (the resource page's results, read in the background) is counted too.
constexpr qint64 kAfterEndMs = 1000;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: buildstall BIN_FOLDER PROJECT.sbp\n");
        return 2;
    }
    int qtArgc = 1;
    stalltiming::TimedApplication application(qtArgc, argv);
    stalltiming::S_Workbench workbench(argv[1], argv[2]);
    AppState& app = workbench.app;
    MainFrame& frame = workbench.frame;
    const QString& project = workbench.project;
    const QString& device = workbench.device;
    app.SetProjectPath(project, AppState::kProjectFile);
    app.SetChipName(device);
    if (frame.Projects().OpenProject(device, project) != 1) {
        std::fprintf(stderr, "buildstall: cannot open %s\n", argv[2]);
        return 1;
    }
    // The window is on screen and has settled (its first paint, the deferred layout after its
    // first size) before the build, as when a user clicks Build: what it costs is the project's
    // opening, not the build's.
    stalltiming::ShowSettled(frame);

    std::vector<double> gaps;
    std::vector<std::pair<qint64, qint64>> stalls;  // begin and end (ns) of each turn over kStallMs
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    qint64 last = 0;
    qint64 ended = 0;  // when the build was first seen over
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = application.Now();
        gaps.push_back(static_cast<double>(now - last) / 1e6);
        if (gaps.back() > stalltiming::kStallMs) stalls.emplace_back(last, now);
        last = now;
        if (ended == 0 && !frame.Build().IsBuilding()) ended = now;
        if (ended != 0 && now - ended >= kAfterEndMs * 1000000) loop.quit();
    });
    application.m_stateNamer = [&] {
        return QStringLiteral("output %1, debug %2 rows, progress %3")
            .arg(frame.PaneList(FrameView::Pane::Output)->count())
            .arg(frame.PaneList(FrameView::Pane::Debug)->count())
            .arg(frame.ProgressPane() ? frame.ProgressPane()->value() : -1);
    };
    const qint64 origin = application.Now();
    frame.OnCommand(BuildSession::kCmdBuild);
    if (!frame.Build().IsBuilding()) {
        std::fprintf(stderr, "buildstall: the build did not start\n");
        return 1;
    }
    const double startMs = static_cast<double>(application.Now() - origin) / 1e6;
    last = application.Now();
    timer.start();
    loop.exec();
    const double seconds = static_cast<double>(ended - origin) / 1e9;
    timer.stop();
    QApplication::processEvents();

    const auto ms = [&](qint64 ns) { return static_cast<double>(ns - origin) / 1e6; };
    for (const auto& [begin, end] : stalls) {
        std::fprintf(stderr, "stall at %.1f ms: %.1f ms\n", ms(begin), static_cast<double>(end - begin) / 1e6);
        stalltiming::PrintDeliveries(application, begin, end);
    }

    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double share) {
        return gaps.empty() ? 0.0 : gaps[static_cast<size_t>(share * (gaps.size() - 1))];
    };
    const long over = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50.0; });
    std::printf(
        "seconds=%.2f start_ms=%.1f rows=%d timer_median_ms=%.1f timer_p99_ms=%.1f longest_stall_ms=%.1f "
        "turns_over_50ms=%ld\n",
        seconds, startMs, frame.PaneList(FrameView::Pane::Output)->count(), at(0.5), at(0.99),
        gaps.empty() ? 0.0 : gaps.back(), over);
    return 0;
}
