// On a bare X server, as on a desktop without a window manager: a box or dialog that closes hands
// the keyboard back to the window that had it, and leaves alone a window the user chose meanwhile.
#include "workbench/gui/KeyboardReturn.h"

#include "DesktopCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Asked of QApplication, not of the window: Qt counts a dialog active while its owner is.
// Named: the desktop checks compile in batches, where anonymous namespaces of two files are one.
namespace keyboard_return {

class KeyboardReturnDesktop : public desktop_check::SharedApplication<KeyboardReturnDesktop> {
public:
    static constexpr char kApplicationName[] = "KeyboardReturn_test";

protected:
    KeyboardReturnDesktop() {
        qApp->installEventFilter(&keyboard_);
        window_.setWindowTitle(QStringLiteral("Window"));
        window_.resize(400, 300);
        window_.show();
    }

    // Shows a box owned by `owner` and answers it once it holds the keyboard; true when it showed.
    static bool AnswerBoxOver(QWidget* owner) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Box"), QStringLiteral("Go on?"),
                        QMessageBox::Ok | QMessageBox::Cancel, owner);
        bool held = false;
        QTimer::singleShot(0, &box, [&] {
            held = desktop_check::WaitFor([&] { return QApplication::activeWindow() == &box; },
                                          "the box holding the keyboard");
            box.button(QMessageBox::Ok)->click();
        });
        box.exec();
        return held;
    }

    KeyboardReturn keyboard_;
    QWidget window_;
};

TEST_F(KeyboardReturnDesktop, AClosedBoxHandsTheKeyboardBackToTheWindowThatHadIt) {
    ASSERT_TRUE(desktop_check::MakeActive(&window_));
    ASSERT_TRUE(AnswerBoxOver(&window_));
    EXPECT_TRUE(
        desktop_check::WaitFor([&] { return QApplication::activeWindow() == &window_; }, "the window active again"));

    // A box over a dialog: the dialog has the keyboard again, then the window once the dialog goes.
    QDialog dialog(&window_);
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    dialog.show();
    ASSERT_TRUE(desktop_check::MakeActive(&dialog));
    ASSERT_TRUE(AnswerBoxOver(&dialog));
    EXPECT_TRUE(
        desktop_check::WaitFor([&] { return QApplication::activeWindow() == &dialog; }, "the dialog active again"));
    dialog.hide();
    EXPECT_TRUE(
        desktop_check::WaitFor([&] { return QApplication::activeWindow() == &window_; }, "the window active again"));
}

TEST_F(KeyboardReturnDesktop, AWindowChosenMeanwhileKeepsTheKeyboard) {
    ASSERT_TRUE(desktop_check::MakeActive(&window_));
    QDialog dialog(&window_);
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    dialog.show();
    ASSERT_TRUE(desktop_check::MakeActive(&dialog));
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(desktop_check::MakeActive(&other));
    dialog.hide();
    // The hide asked for nothing: what the server says now is all there is to wait for.
    desktop_check::Drain();
    EXPECT_EQ(QApplication::activeWindow(), &other);
}

}  // namespace keyboard_return
