// One QApplication for the whole test program, on the offscreen platform unless the environment
// names another. Include it in the test files that need widgets: the application is made when a
// case of one of those files runs (the folder's other files share the program).
// The class is guarded; the count at the end is not, so every file of a batch that includes this
// header counts (see TestFiles).
#ifndef TESTING_SUPPORT_OFFSCREEN_APP_H
#define TESTING_SUPPORT_OFFSCREEN_APP_H

#include "test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace testing_support {

class OffscreenApp : public testing::Environment {
public:
    static TestFiles& Includers() {
        static TestFiles files;
        return files;
    }

    void SetUp() override {
        if (!Includers().AnyRuns()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

private:
    int argc_ = 1;
    char name_[16] = "qt_test";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

inline testing::Environment* const kOffscreenApp = testing::AddGlobalTestEnvironment(new OffscreenApp);

}  // namespace testing_support

#endif

TESTING_SUPPORT_COUNT_FILE_IN(testing_support::OffscreenApp::Includers())
