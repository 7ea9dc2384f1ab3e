// A build in the workbench's main frame inside a desktop check: the command given, then events
// handled until the build has ended and the progress is full (two minutes at most), and a little
// longer so the last rows and the repaint arrive.
#pragma once

#include "workbench/BuildSession.h"
#include "workbench/gui/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testing_support {

inline void BuildInFrame(MainFrame& frame, int command = BuildSession::kCmdBuild) {
    frame.OnCommand(command);
    QElapsedTimer clock;
    clock.start();
    while ((frame.Build().IsBuilding() || frame.Progress() < 100) && clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

}  // namespace testing_support
