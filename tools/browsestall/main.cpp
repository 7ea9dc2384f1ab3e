// browsestall: opens a workbench project in the main window (offscreen) and times the turns of its
// event loop while the project opens, while the pages' tabs are switched back and forth, and while
// every list of each page is scrolled through from top to bottom: a 1 ms timer runs on the loop,
// and each gap between two of its turns is one sample. Prints one line of figures, the longest
// turn of each step and the turns over 50 ms in all:
//
//   open_ms=<o> switch_ms=<s> scroll_ms=<c> turns_over_50ms=<k> tabs=<t> lists=<l>
//
// Each turn over 50 ms is told on standard error with the step it fell in and the events
// delivered in it that took 2 ms or more (receiver class and name, event type, nested by depth).
// BROWSESTALL_TELL_MS=<ms> tells the turns over that many ms instead (to see what a quiet machine
// spends in its longest turns).
//
//   browsestall BIN_FOLDER PROJECT.sbp     (BIN_FOLDER: the delivery folder with soundbench and Plugins/)
//
// Exit code 0 when the steps ran, 1 when the project did not open, 2 for a bad command line. Set
// QT_QPA_PLATFORM=offscreen to run without a display, and XDG_CONFIG_HOME to keep the user's
// preferences out of it.
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "tools/StallTiming.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>

#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <vector>

namespace {

// Between two steps: the paints and deferred work a step leaves count to it.
constexpr int kStepGapMs = 120;
constexpr int kSwitchRounds = 3;
constexpr int kScrollSteps = 25;

enum class E_Step { Settle, Open, Switch, Scroll };
const char* StepName(E_Step step) {
    switch (step) {
    case E_Step::Settle: return "settling";
    case E_Step::Open: return "opening";
    case E_Step::Switch: return "switching tabs";
    case E_Step::Scroll: return "scrolling";
    }
    return "";
}

// The lists on the page now shown that can scroll.
std::vector<QAbstractItemView*> ScrollableLists(QWidget* area) {
    std::vector<QAbstractItemView*> lists;
    for (QAbstractItemView* view : area->findChildren<QAbstractItemView*>()) {
        if (view->isVisible() && view->verticalScrollBar() && view->verticalScrollBar()->maximum() > 0)
            lists.push_back(view);
    }
    return lists;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: browsestall BIN_FOLDER PROJECT.sbp\n");
        return 2;
    }
    int qtArgc = 1;
    stalltiming::TimedApplication application(qtArgc, argv);
    stalltiming::S_Workbench workbench(argv[1], argv[2]);
    AppState& app = workbench.app;
    MainFrame& frame = workbench.frame;
    const QString& project = workbench.project;
    const QString& device = workbench.device;
    stalltiming::ShowSettled(frame);

    E_Step step = E_Step::Settle;
    double longest[4] = {};
    struct S_Stall {
        qint64 begin, end;
        E_Step step;
    };
    std::vector<S_Stall> stalls;
    const char* tell = std::getenv("BROWSESTALL_TELL_MS");
    const double tellMs = tell != nullptr ? std::atof(tell) : stalltiming::kStallMs;
    size_t over50 = 0;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    qint64 last = application.Now();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = application.Now();
        const double gap = static_cast<double>(now - last) / 1e6;
        longest[static_cast<int>(step)] = std::max(longest[static_cast<int>(step)], gap);
        if (gap > stalltiming::kStallMs) ++over50;
        if (gap > tellMs) stalls.push_back({last, now, step});
        last = now;
    });

    // The steps, one a turn of their own, kStepGapMs apart.
    std::deque<std::function<void()>> steps;
    bool opened = false;
    int lists = 0;
    steps.push_back([&] {
        step = E_Step::Open;
        app.SetProjectPath(project, AppState::kProjectFile);
        app.SetChipName(device);
        opened = frame.Projects().OpenProject(device, project) == 1;
        if (!opened) loop.quit();
    });
    QTabBar* tabs = frame.Tabs();
    const auto addSwitches = [&] {
        for (int round = 0; round < kSwitchRounds; ++round) {
            for (int i = 0; i < tabs->count(); ++i) {
                steps.push_back([&, i] {
                    step = E_Step::Switch;
                    tabs->setCurrentIndex(i);
                });
            }
        }
    };
    steps.push_back([&] {
        addSwitches();
        // Then every page's lists, top to bottom.
        for (int i = 0; i < tabs->count(); ++i) {
            steps.push_back([&, i] {
                step = E_Step::Switch;
                tabs->setCurrentIndex(i);
            });
            steps.push_back([&] {
                for (QAbstractItemView* view : ScrollableLists(frame.PageArea())) {
                    ++lists;
                    for (int k = kScrollSteps; k >= 1; --k) {
                        steps.push_front([&, view, k] {
                            step = E_Step::Scroll;
                            QScrollBar* bar = view->verticalScrollBar();
                            bar->setValue(bar->maximum() * k / kScrollSteps);
                        });
                    }
                }
            });
        }
    });
    QTimer stepper;
    stepper.setInterval(kStepGapMs);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (steps.empty()) {
            loop.quit();
            return;
        }
        const std::function<void()> next = steps.front();
        steps.pop_front();
        next();
    });
    const qint64 origin = application.Now();
    last = origin;
    timer.start();
    stepper.start();
    loop.exec();
    timer.stop();
    stepper.stop();
    if (!opened) {
        std::fprintf(stderr, "browsestall: cannot open %s\n", argv[2]);
        return 1;
    }

    const auto ms = [&](qint64 ns) { return static_cast<double>(ns - origin) / 1e6; };
    for (const S_Stall& stall : stalls) {
        std::fprintf(stderr, "stall at %.1f ms (%s): %.1f ms\n", ms(stall.begin), StepName(stall.step),
                     static_cast<double>(stall.end - stall.begin) / 1e6);
        stalltiming::PrintDeliveries(application, stall.begin, stall.end);
    }
    std::printf("open_ms=%.1f switch_ms=%.1f scroll_ms=%.1f turns_over_50ms=%zu tabs=%d lists=%d\n",
                longest[static_cast<int>(E_Step::Open)], longest[static_cast<int>(E_Step::Switch)],
                longest[static_cast<int>(E_Step::Scroll)], over50, tabs->count(), lists);
    return 0;
}
