// buildstall: builds a workbench project in the main window, as the Build command does, and
// measures how the window's event loop keeps up meanwhile: a 1 ms timer runs on it, and each gap
// between two of its turns is one sample. Prints one line of figures:
//
//   seconds=<build> start_ms=<s> rows=<output> timer_median_ms=<m> timer_p99_ms=<p> longest_stall_ms=<l> turns_over_50ms=<k>
//
// start_ms is how long the Build command itself took on the event loop (saving the project and
// preparing its links, before the tool starts); the timer's figures count from then on.
//
//   buildstall BIN_FOLDER PROJECT.sbp     (BIN_FOLDER: the delivery folder with soundbench and Tool/)
//
// Exit code 0 when the build ran to its end, 1 when the project did not open or the build did not
// start, 2 for a bad command line. Set QT_QPA_PLATFORM=offscreen to run without a display, and
// XDG_CONFIG_HOME to keep the user's preferences out of it.
#include "interfaces/ProjectFileKeys.h"
#include "platform/ProfileFile.h"
#include "workbench/AppState.h"
#include "workbench/BuildSession.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/PaneView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: buildstall BIN_FOLDER PROJECT.sbp\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    AppState app;
    app.SetProgramPath(QString::fromLocal8Bit(argv[1]) + "/soundbench");
    app.LoadProgramSettings();
    MainFrame frame(app, S_ConsoleOptions{});
    frame.CreateHost();
    const QString project = QString::fromLocal8Bit(argv[2]);
    const QString device =
        QString::fromStdString(GetProfileString(argv[2], projectfile::kInfoSection, projectfile::kDevice, "", 260));
    app.SetProjectPath(project, AppState::kProjectFile);
    app.SetChipName(device);
    if (frame.Projects().OpenProject(device, project) != 1) {
        std::fprintf(stderr, "buildstall: cannot open %s\n", argv[2]);
        return 1;
    }
    frame.show();

    std::vector<double> gaps;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    qint64 last = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
        if (!frame.Build().IsBuilding()) loop.quit();
    });
    clock.start();
    frame.OnCommand(BuildSession::kCmdBuild);
    if (!frame.Build().IsBuilding()) {
        std::fprintf(stderr, "buildstall: the build did not start\n");
        return 1;
    }
    const double startMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    last = clock.nsecsElapsed();
    timer.start();
    loop.exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    timer.stop();
    QApplication::processEvents();

    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double share) { return gaps.empty() ? 0.0 : gaps[static_cast<size_t>(share * (gaps.size() - 1))]; };
    const long over = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50.0; });
    std::printf("seconds=%.2f start_ms=%.1f rows=%d timer_median_ms=%.1f timer_p99_ms=%.1f longest_stall_ms=%.1f turns_over_50ms=%ld\n",
                seconds, startMs, frame.PaneList(FrameView::Pane::Output)->count(), at(0.5), at(0.99),
                gaps.empty() ? 0.0 : gaps.back(), over);
    return 0;
}
