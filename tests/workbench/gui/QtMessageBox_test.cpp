// The workbench's Qt boxes: each button answers its own code; Escape and the title bar's close
// button put a question off (Cancel), never taking a Yes/No question as No; a box of one button
// answers that button; a question from a worker thread gets the console's answer, no box.
#include "workbench/gui/QtMessageBox.h"

#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <functional>
#include <thread>

namespace {

using namespace platform;

void Press(QMessageBox::StandardButton button, QWidget* modal) {
    qobject_cast<QMessageBox*>(modal)->button(button)->click();
}

TEST(QtMessageBox, ButtonsAnswerAndEscapeOrCloseOnlyPutOff) {
    QWidget owner;
    InstallQtMessageBoxes(&owner);
    const std::function<void(QWidget*)> escape = [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); };
    const std::function<void(QWidget*)> close = [](QWidget* modal) { modal->close(); };
    const auto press = [](QMessageBox::StandardButton button) {
        return std::function<void(QWidget*)>([button](QWidget* modal) { Press(button, modal); });
    };
    const struct {
        unsigned int type;
        const char* how;
        std::function<void(QWidget*)> act;
        int answer;
    } cases[] = {
        {MB_YESNO, "Yes", press(QMessageBox::Yes), IDYES},
        {MB_YESNO, "No", press(QMessageBox::No), IDNO},
        {MB_YESNO, "Escape", escape, IDCANCEL},
        {MB_YESNO, "close", close, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "Escape", escape, IDCANCEL},
        {MB_YESNOCANCEL, "close", close, IDCANCEL},
        {MB_OKCANCEL, "Escape", escape, IDCANCEL},
        {MB_OK, "Escape", escape, IDOK},
        {MB_OK, "close", close, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.how);
        bool shown = false;
        const guitest::ModalWatch watch = guitest::WhenModal([&](QWidget* modal) {
            shown = qobject_cast<QMessageBox*>(modal) != nullptr;
            c.act(modal);
        });
        EXPECT_EQ(ShowMessageBox(nullptr, "Save the changes?", "Message", c.type), c.answer);
        EXPECT_TRUE(shown);
    }
    InstallQtMessageBoxes(nullptr);
}

TEST(QtMessageBox, AWorkersQuestionGetsTheConsolesAnswer) {
    QWidget owner;
    InstallQtMessageBoxes(&owner);
    int answer = 0;
    testing::internal::CaptureStderr();
    std::thread worker([&] { answer = ShowMessageBox(nullptr, "kept?", "Save", MB_YESNOCANCEL | MB_DEFBUTTON3); });
    worker.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Save: kept?\n");
    EXPECT_EQ(answer, IDCANCEL);
    InstallQtMessageBoxes(nullptr);
}

}  // namespace
