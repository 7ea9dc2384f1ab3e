// A build in the workbench's main frame inside a desktop check: the command given, then events
// handled until the build has ended and, unless it failed or was stopped, the progress is full
// (two minutes at most: past that the check fails saying so), and then until the Resources page,
// when the frame shows one with rows, has taken the build's results: the page reads them on a
// worker after the build and its rows take them in a later turn, however long a loaded machine
// takes over it (a minute at most: past that the check fails saying so); the frame's status and
// commands then as its idle update leaves them.
#pragma once

#include "workbench/BuildSession.h"
#include "workbench/gui/MainFrame.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace testing_support {

// Watches the Resources page of a frame, when it shows one, for the results the end of a build
// gives its rows: the page reads them on a worker after the build and its rows take them all at
// once in a later turn (a change of the list's last column alone: nothing else changes it so).
class BuildResultsWatch {
public:
    explicit BuildResultsWatch(MainFrame& frame) {
        auto* list = frame.findChild<QTableView*>(QStringLiteral("Resources"));
        model_ = list ? list->model() : nullptr;
        if (model_ == nullptr) return;
        connection_ = QObject::connect(model_, &QAbstractItemModel::dataChanged,
                                       [this](const QModelIndex& from, const QModelIndex& to) {
                                           const int results = model_->columnCount() - 1;
                                           if (from.column() == results && to.column() == results) taken_ = true;
                                       });
    }
    ~BuildResultsWatch() { QObject::disconnect(connection_); }
    BuildResultsWatch(const BuildResultsWatch&) = delete;
    BuildResultsWatch& operator=(const BuildResultsWatch&) = delete;

    // From now on: what a build's start itself changed is no end.
    void Restart() { taken_ = false; }
    // Once the build has ended: waits until the rows took its results (at once when the frame
    // shows no rows). False, and the check fails saying so, when `deadlineMs` passes first.
    bool Wait(int deadlineMs = 60000) {
        if (model_ == nullptr || model_->rowCount() == 0 || QTest::qWaitFor([this] { return taken_; }, deadlineMs))
            return true;
        ADD_FAILURE() << "the Resources page did not take the build's results within " << deadlineMs << " ms";
        return false;
    }

private:
    QAbstractItemModel* model_ = nullptr;
    QMetaObject::Connection connection_;
    bool taken_ = false;
};

// `whileBuilding` (when given) is called between events while the build runs; it may stop it.
inline void BuildInFrame(MainFrame& frame, int command = BuildSession::kCmdBuild,
                         const std::function<void()>& whileBuilding = {}) {
    BuildResultsWatch results(frame);
    frame.OnCommand(command);
    results.Restart();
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
    results.Wait();
    // The status and the commands as the frame's idle update leaves them after the build.
    frame.UpdateCommandStates();
}

}  // namespace testing_support
