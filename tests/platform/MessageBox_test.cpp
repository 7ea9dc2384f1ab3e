#include "platform/MessageBox.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(MessageBox, DefaultButtons) {
    struct Case {
        unsigned int type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {0xF, IDOK},
    };
    // The last case is a type value not in the list, which falls back to IDOK.
    for (const auto& c : cases) EXPECT_EQ(DefaultButton(c.type), c.answer) << c.type;
}

TEST(MessageBox, ConsoleBoxWritesToStandardErrorWithoutWaiting) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int answer = ShowMessageBox(nullptr, "Load failed 100%", "Caption", MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The % in the text is printed as it is, not taken as a format directive.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Load failed 100%\n");
    EXPECT_EQ(answer, IDNO);
}

namespace {
std::string g_seen;
int Recorder(WindowHandle, const std::string& text, const std::string& caption, unsigned int type) {
    g_seen = caption + "|" + text + "|" + std::to_string(type);
    return IDCANCEL;
}
}  // namespace

TEST(MessageBox, AHookReplacesTheConsoleBoxUntilRemoved) {
    MessageBoxHook previous = SetMessageBoxHook(&Recorder);
    EXPECT_EQ(ShowMessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(g_seen, "c|t|1");
    EXPECT_EQ(SetMessageBoxHook(previous), &Recorder);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(nullptr, "t", "", MB_OK), IDOK);
    // With an empty caption only the text is written, with no separator in front of it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "t\n");
}
