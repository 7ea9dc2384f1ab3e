// What the workbench's widget tests share: one offscreen QApplication per test program (with the
// preferences in a scratch folder), message boxes recorded and answered by script, and a way to act
// on the next modal window from inside its event loop.
// The file is guarded but for the count at its end: every file of a batch that includes it counts
// (see testing_support::TestFiles).
#ifndef WORKBENCH_GUI_TEST_SUPPORT_H
#define WORKBENCH_GUI_TEST_SUPPORT_H

#include "BoxRecorder.h"
#include "platform/MessageBox.h"

#include "QStringPrinter.h"
#include "test_support.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace guitest {

class QtEnvironment : public testing::Environment {
public:
    // The folder's test files that include this header; the others run without the application.
    static testing_support::TestFiles& Includers() {
        static testing_support::TestFiles files;
        return files;
    }

    void SetUp() override {
        if (!Includers().AnyRuns()) return;
        ::setenv("XDG_CONFIG_HOME", config_.file("config").c_str(), 1);
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "workbench_gui_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    testing_support::TempDir config_;
    std::unique_ptr<QApplication> app_;
};
inline testing::Environment* const kQtEnvironment = testing::AddGlobalTestEnvironment(new QtEnvironment);

// The boxes of a test, answered from `answers` and then with their default buttons.
using Box = testing_support::ShownBox;
using ScriptedBoxes = testing_support::BoxRecorder;
inline std::vector<Box>& boxes = testing_support::shownBoxes;
inline std::deque<int>& answers = testing_support::boxAnswers;

// Runs `act` on the next modal window once it shows (inside that window's own event loop). The
// watch ends with the first modal window, or when the returned guard goes.
class ModalWatch {
public:
    explicit ModalWatch(QTimer* timer) : timer_(timer) {}
    ~ModalWatch() { delete timer_.data(); }
    ModalWatch(ModalWatch&&) = default;

private:
    QPointer<QTimer> timer_;
};

[[nodiscard]] inline ModalWatch WhenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
    return ModalWatch(timer);
}

}  // namespace guitest

#endif

TESTING_SUPPORT_COUNT_FILE_IN(guitest::QtEnvironment::Includers())
