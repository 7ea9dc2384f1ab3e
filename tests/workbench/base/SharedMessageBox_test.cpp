// The program's box shared with the plug-ins: a module's question reaches the box the program
// shares, whether the module started asking through it before or after the box was shared; a
// module with a hook of its own keeps it; with no box shared, the console's answer.
#include "workbench/base/SharedMessageBox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

using namespace platform;
using workbench_base::AskSharedMessageBox;
using workbench_base::AskThroughSharedMessageBox;
using workbench_base::SharedMessageBox;
using workbench_base::ShareMessageBox;

namespace {

std::string g_asked;
int ProgramBox(WindowHandle, const std::string& text, const std::string&, unsigned int) {
    g_asked = "program: " + text;
    return IDNO;
}
int OwnBox(WindowHandle, const std::string& text, const std::string&, unsigned int) {
    g_asked = "own: " + text;
    return IDRETRY;
}

}  // namespace

TEST(SharedMessageBox, AQuestionReachesTheSharedBoxOrTheConsolesAnswer) {
    const MessageBoxHook previous = SetMessageBoxHook(nullptr);
    // Before there is an application, nothing is shared: the default button answers.
    ShareMessageBox(&ProgramBox);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AskSharedMessageBox(nullptr, "kept?", "Save", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Save: kept?\n");

    int argc = 1;
    char name[] = "SharedMessageBox_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(SharedMessageBox(), nullptr);

    // The module asks through the shared box before the program shares one, and after.
    AskThroughSharedMessageBox();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(nullptr, "early", "c", MB_YESNO), IDYES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "c: early\n");
    ShareMessageBox(&ProgramBox);
    EXPECT_EQ(ShowMessageBox(nullptr, "late", "c", MB_YESNO), IDNO);
    EXPECT_EQ(g_asked, "program: late");

    // A hook of the module's own stays.
    SetMessageBoxHook(&OwnBox);
    AskThroughSharedMessageBox();
    EXPECT_EQ(ShowMessageBox(nullptr, "mine", "c", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(g_asked, "own: mine");

    // Withdrawn (the window is gone): the console's answer again.
    ShareMessageBox(nullptr);
    EXPECT_EQ(SharedMessageBox(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AskSharedMessageBox(nullptr, "gone", "c", MB_OKCANCEL), IDOK);
    testing::internal::GetCapturedStderr();
    SetMessageBoxHook(previous);
}
