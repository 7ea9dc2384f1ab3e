// One offscreen QApplication for every test of the program.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Creates the single QApplication before any test runs, choosing the offscreen platform unless
// QT_QPA_PLATFORM is already set, and deletes it after the last test.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

private:
    // Kept as members because QApplication holds on to argc and argv while it lives.
    int argc_ = 1;
    char name_[16] = "wavetable_test";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const kQtEnvironment = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
