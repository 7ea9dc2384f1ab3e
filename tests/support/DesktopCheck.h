// The start every desktop check of the workbench makes on a real X server (xvfb_tests): the
// application on the xcb platform, a scratch folder with its own configuration folder and an
// installed workbench, the program's state as that installation starts it, the main frame hosted
// and on screen, a project opened in it; and the page finder and settling the checks then use.
// The asserts stay in the checks: each helper returns what the check asserts on.
#pragma once

#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"

#include "test_support.h"

#include <QApplication>
#include <QByteArray>
#include <QFileDialog>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

namespace desktop_check {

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

// Lets the window take `ms` of paints and deferred work, then the events left.
inline void Settle(int ms = 300) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

// Clicks `button` and answers the file dialog it opens with `answer`, watching for the dialog until
// it shows, however long a loaded machine takes: the folder the dialog started in (empty when no
// dialog showed).
inline QString AnswerFileDialog(QWidget* button, const std::function<void(QFileDialog*)>& answer) {
    QString startFolder;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        watch.stop();
        startFolder = dialog->directory().absolutePath();
        answer(dialog);
    });
    watch.start(20);
    QTest::mouseClick(button, Qt::LeftButton);
    watch.stop();
    return startFolder;
}

}  // namespace desktop_check
