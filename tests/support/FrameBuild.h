// A build in the workbench's main frame inside a desktop check: the command given, then events
// handled until the build has ended and, unless it failed or was stopped, the progress is full
// (two minutes at most: past that the check fails saying so), and a little longer so the last rows
// and the repaint arrive.
#pragma once

#include "workbench/BuildSession.h"
#include "workbench/gui/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace testing_support {

// `whileBuilding` (when given) is called between events while the build runs; it may stop it.
inline void BuildInFrame(MainFrame& frame, int command = BuildSession::kCmdBuild,
                         const std::function<void()>& whileBuilding = {}) {
    frame.OnCommand(command);
    const auto running = [&frame] {
        if (frame.Build().IsBuilding()) return true;
        const auto outcome = frame.Build().LastOutcome();
        return outcome != BuildSession::kOutcomeFailed && outcome != BuildSession::kOutcomeStopped &&
               frame.Progress() < 100;
    };
    QElapsedTimer clock;
    clock.start();
    constexpr int kDeadlineMs = 120000;
    while (running() && clock.elapsed() < kDeadlineMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (whileBuilding) whileBuilding();
    }
    if (running())
        ADD_FAILURE() << "the build did not end (or its progress did not reach 100) within " << kDeadlineMs << " ms";
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

}  // namespace testing_support
