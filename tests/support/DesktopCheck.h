// The start every desktop check of the workbench makes on a real X server (xvfb_tests): the
// application on the xcb platform, a scratch folder with its own configuration folder and an
// installed workbench, the program's state as that installation starts it, the main frame hosted
// and on screen, a project opened in it; and the page finder, the keys and the waits the checks then
// use. A check waits for a state (the window active, a grab that shows the page, a box gone), never
// for a time.
// The asserts stay in the checks: each helper returns what the check asserts on, except that a
// helper that waits fails the check, saying what it waited for, when its deadline passes.
#pragma once

#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"

#include "test_support.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace desktop_check {

// How long a check waits for a state before it fails saying what it waited for: far beyond what a
// loaded machine takes, so a check fails only when the state never comes.
inline constexpr int kDeadlineMs = 15000;

// A QApplication of one argument, the check's name (its argc and argv live as long as it does).
class NamedApplication {
public:
    explicit NamedApplication(const char* name) : m_name(name), m_argv{m_name.data(), nullptr}, m_app(m_argc, m_argv) {}

private:
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2];
    QApplication m_app;
};

// A fixture whose cases share one application, made before its first case and deleted after its
// last. The fixture names it:
//   class Check : public desktop_check::SharedApplication<Check> {
//       static constexpr char kApplicationName[] = "Check_test"; ...
// A fixture with more to do first or after defines its own SetUpTestSuite and calls this one.
template <class Fixture, class Base = testing::Test>
class SharedApplication : public Base {
public:
    using Base::Base;
    static void SetUpTestSuite() { app_ = std::make_unique<NamedApplication>(Fixture::kApplicationName); }
    static void TearDownTestSuite() { app_.reset(); }

private:
    inline static std::unique_ptr<NamedApplication> app_;
};

// Points XDG_CONFIG_HOME into <root>/config and installs a workbench in <root>/bin with `install`
// (the folder's own: the wave-table plug-in alone, or both plug-ins and the build tools).
inline std::filesystem::path InstallIn(const testing_support::TempDir& root,
                                       void (*install)(const std::filesystem::path& bin)) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root.file("config")));
    const std::filesystem::path bin = root.path() / "bin";
    install(bin);
    return bin;
}

// The program's state as the workbench installed in `bin` starts: its path and its settings.
inline void StartAs(AppState& app, const std::filesystem::path& bin) {
    app.SetProgramPath(QString::fromStdString((bin / "soundbench").string()));
    app.LoadProgramSettings();
}

// Creates the frame's plug-in host and shows the frame: false when the host or the window failed.
inline bool ShowHosted(MainFrame& frame) {
    if (!frame.CreateHost()) return false;
    frame.show();
    return QTest::qWaitForWindowExposed(&frame);
}

// Opens the project file `sbp` of the KV3310 as the Open command does: OpenProject's answer (1 when opened).
inline int OpenProject(AppState& app, MainFrame& frame, const QString& sbp) {
    app.SetProjectPath(sbp, AppState::kProjectFile);
    app.SetChipName("KV3310");
    return frame.Projects().OpenProject("KV3310", sbp);
}

// The page of the given title among the direct children of the frame's page area.
inline QWidget* PageTitled(QWidget* area, const QString& title) {
    for (QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->windowTitle() == title) return child;
    return nullptr;
}

// Makes the window of `widget` the active window and waits until Qt reports it active. Xvfb has
// no window manager: a box that took the X focus hands it to nobody when it closes, and a shortcut
// sent then reaches no window. Every key a check sends goes through SendKey or SendText, which
// come here first. Fails the check, saying so, when `deadlineMs` passes: false then.
inline bool MakeActive(QWidget* widget, int deadlineMs = kDeadlineMs) {
    QWidget* window = widget->window();
    if (QApplication::activeWindow() == window && window->isActiveWindow()) return true;
    window->raise();
    window->activateWindow();
    // Not qWaitForWindowActive: Qt counts a dialog active while its owner is, before it ever is.
    if (QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, deadlineMs)) return true;
    const QWidget* active = QApplication::activeWindow();
    ADD_FAILURE() << "the window \"" << window->windowTitle().toStdString() << "\" was not active " << deadlineMs
                  << " ms after it was asked to be (active: "
                  << (active ? "\"" + active->windowTitle().toStdString() + "\"" : std::string("none")) << ")";
    return false;
}

// Sends `key` with `modifiers` to `target` once its window is active: false when it never was.
inline bool SendKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!MakeActive(target)) return false;
    QTest::keyClick(target, key, modifiers);
    return true;
}

// Sends `key` with `modifiers` to the widget with the keyboard focus once the window of `window` is
// active, as the keyboard does: false when the window never was active or no widget has the focus.
inline bool SendKeyToFocus(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!MakeActive(window)) return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        ADD_FAILURE() << "no widget of the active window \"" << window->window()->windowTitle().toStdString()
                      << "\" has the keyboard focus";
        return false;
    }
    QTest::keyClick(focus, key, modifiers);
    return true;
}

// Types `text` into `target` once its window is active: false when it never was.
inline bool SendText(QWidget* target, const QString& text) {
    if (!MakeActive(target)) return false;
    QTest::keyClicks(target, text);
    return true;
}

// Turns the event loop until `done` holds: false, and the check fails saying it waited for
// `what`, when `deadlineMs` passes first.
inline bool WaitFor(const std::function<bool()>& done, const std::string& what, int deadlineMs = kDeadlineMs) {
    if (QTest::qWaitFor(done, deadlineMs)) return true;
    ADD_FAILURE() << "waited " << deadlineMs << " ms for " << what;
    return false;
}

// Handles what the X server and the application have for the check now: a round trip to the
// server, the events it brought, then the events posted meanwhile, deferred deletions too (an
// editor that was to close has closed). A check that asserts something did not happen asserts it
// after this, once the step it follows has come to its end state.
inline void Drain() {
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Gives `widget` the keyboard focus in its window, made active first, and waits until Qt reports
// the focus there: false, and the check fails saying so, when `deadlineMs` passes first.
inline bool FocusOn(QWidget* widget, int deadlineMs = kDeadlineMs) {
    if (!MakeActive(widget, deadlineMs)) return false;
    widget->setFocus(Qt::OtherFocusReason);
    return WaitFor([widget] { return QApplication::focusWidget() == widget; },
                   "the keyboard focus on \"" + widget->objectName().toStdString() + "\"", deadlineMs);
}

// The window as the X server shows it (a null image when it cannot be grabbed).
inline QImage GrabWindow(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels of `shown` (a widget in `window`) where `screen`, a grab of the window,
// differs from `shown` drawn on its own: 0 when the grab shows it as it is, 1 when the sizes differ.
inline double DifferingShare(QWidget& window, const QImage& screen, QWidget& shown) {
    const QImage own = shown.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = window.width() > 0 ? screen.width() / static_cast<qreal>(window.width()) : 1.0;
    const QPoint at = shown.mapTo(&window, QPoint(0, 0));
    const QRect rect(QPoint(int(at.x() * scale), int(at.y() * scale)), own.size());
    if (screen.isNull() || own.isNull() || !screen.rect().contains(rect)) return 1.0;
    qint64 differ = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QColor a(screen.pixel(rect.x() + x, rect.y() + y)), b(own.pixel(x, y));
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                ++differ;
        }
    return static_cast<double>(differ) / (static_cast<double>(own.width()) * own.height());
}

// The share of differing pixels a grab may hold and still show the widget (a caret's blink).
constexpr double kShownShare = 0.02;

// Grabs `window` until the grab shows `shown` (by default the whole window) as it is drawn now:
// what the X server has not painted yet is waited for, however long a loaded machine takes. The
// last grab; the check fails, saying it waited for `what`, when `deadlineMs` passes first.
inline QImage GrabShowing(QWidget& window, const std::string& what, QWidget* shown = nullptr,
                          int deadlineMs = kDeadlineMs) {
    QWidget& part = shown ? *shown : window;
    QImage shot;
    double share = 1.0;
    const bool shows = QTest::qWaitFor(
        [&] {
            shot = GrabWindow(window);
            share = DifferingShare(window, shot, part);
            return share < kShownShare;
        },
        deadlineMs);
    if (!shows)
        ADD_FAILURE() << "waited " << deadlineMs << " ms for a grab that shows " << what << " (still " << share * 100
                      << "% of its pixels differ)";
    return shot;
}

// Grabs `window` until the grab holds what `shows` looks for (a picture of a state drawn on its
// own would not tell: a look or a colour of the X server's own). The last grab; the check fails,
// saying it waited for `what`, when `deadlineMs` passes first.
inline QImage GrabUntil(QWidget& window, const std::function<bool(const QImage&)>& shows, const std::string& what,
                        int deadlineMs = kDeadlineMs) {
    QImage shot;
    if (!QTest::qWaitFor(
            [&] {
                shot = GrabWindow(window);
                return !shot.isNull() && shows(shot);
            },
            deadlineMs))
        ADD_FAILURE() << "waited " << deadlineMs << " ms for a grab that shows " << what;
    return shot;
}

// Clicks `button` and answers the file dialog it opens with `answer` until the dialog closes: the
// folder the dialog started in (empty when no dialog showed). The dialog is watched for until it
// shows, however long a loaded machine takes. An answer may not take: a dialog keeps its name
// field as typed while the field has the focus (selectFile leaves it alone then), and a name it
// cannot find brings up a box of its own. So while the dialog stays open it is answered again,
// with the focus taken off its fields and any box of its own closed first. A dialog still open
// after `deadlineMs` is rejected, and the check fails saying what it waited for.
inline QString AnswerFileDialog(QWidget* button, const std::function<void(QFileDialog*)>& answer,
                                int deadlineMs = 60000) {
    QString startFolder;
    QPointer<QFileDialog> dialog;
    int answers = 0;
    QElapsedTimer clock;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) return;
            startFolder = dialog->directory().absolutePath();
            clock.start();
        }
        if (!dialog->isVisible()) {
            watch.stop();
            return;
        }
        // A box of the dialog's own is a window of its own: found through its parents.
        for (QWidget* owner = modal != dialog && modal != nullptr ? modal->parentWidget() : nullptr; owner != nullptr;
             owner = owner->parentWidget()) {
            if (owner != dialog) continue;
            if (auto* box = qobject_cast<QDialog*>(modal)) box->reject();
            return;
        }
        if (answers > 0 && clock.elapsed() > deadlineMs) {
            watch.stop();
            const auto* names = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ADD_FAILURE() << "the file dialog \"" << dialog->windowTitle().toStdString() << "\" was still open "
                          << deadlineMs << " ms after its first answer (answered " << answers
                          << " times; its name field holds \"" << (names ? names->text().toStdString() : "?") << "\")";
            dialog->reject();
            return;
        }
        if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
        ++answers;
        answer(dialog);
    });
    watch.start(20);
    QTest::mouseClick(button, Qt::LeftButton);
    watch.stop();
    return startFolder;
}

}  // namespace desktop_check
