// The workbench in a working day's use, in its main frame on a real X server with both real
// plug-ins: only the selected page shows (after switching tabs, in text mode, after Close
// Project), a newly opened project's status starts Idle, Duplicate never shares the original's
// files, the resource page's Add, in-place edit, found marks and Undo, and one editor per project
// (a second `soundbench` on a project that is open brings that window forward). Every page's
// screenshot is kept in build-test/screenshots/.
#include "platform/MessageBox.h"
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/OpenMessageServer.h"
#include "workbench/gui/ProjectDialogWidgets.h"
#include "workbench/FrameCommands.h"
#include "workbench/Preferences.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ProjectFrame.h"
#include "tests/plugins/wavetable/WorkbenchCopy.h"

#include "BoxRecorder.h"
#include "DesktopCheck.h"
#include "FrameBuild.h"
#include "SocketFolder.h"
#include "test_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

// Last, for its macros; the file compiles alone (its DEFINES in CMakeLists.txt).
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

using respane_test::Q;

// One application for the file's cases, a configuration and runtime folder of its own, and an
// installed workbench with both plug-ins.
class OrdinaryUse : public desktop_check::SharedApplication<OrdinaryUse> {
public:
    static constexpr char kApplicationName[] = "OrdinaryUse_test";

protected:
    static void SetUpTestSuite() {
        static testing_support::TempDir home;
        ::setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        const std::string runtime = home.file("runtime");
        mkdir(runtime.c_str(), 0700);
        // The workbenches' sockets may go to a folder in /tmp, which outlives the runtime folder.
        static const testing_support::RemovedAtEnd sockets(OpenMessageServer::FolderIn(Q(runtime)).toStdString());
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        SharedApplication::SetUpTestSuite();
    }

    OrdinaryUse() {
        respane_test::InstallWorkbench(bin_);
        fs::create_directories(root_.path() / "Templates/AudioRes");
        fs::copy_file(std::string(TEST_BUILD_DIR) + "/Templates/AudioRes/AudioRes.twp",
                      root_.path() / "Templates/AudioRes/AudioRes.twp");
        desktop_check::StartAs(app, bin_);
        fs::create_directories(SCREENSHOT_DIR);
        // None of these steps asks a question of its own: a message box the page shows is a
        // failure with its text, and is cancelled so the run goes on rather than waiting for a hand.
        unexpectedBoxes_.setInterval(200);
        QObject::connect(&unexpectedBoxes_, &QTimer::timeout, [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box == nullptr || !box->isVisible()) continue;
                ADD_FAILURE() << "unexpected message box: " << box->windowTitle().toStdString() << ": "
                              << box->text().toStdString();
                box->done(QMessageBox::Cancel);
            }
        });
        unexpectedBoxes_.start();
    }

    // A frame of 1180 x 720 with the plug-ins loaded, shown.
    std::unique_ptr<MainFrame> ShowFrame() {
        auto frame = std::make_unique<MainFrame>(app, S_ConsoleOptions{});
        frame->resize(1180, 720);
        EXPECT_TRUE(frame->CreateHost());
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }
    bool Open(MainFrame& frame, const std::string& sbp) { return desktop_check::OpenProject(app, frame, Q(sbp)) == 1; }

    testing_support::TempDir root_;
    fs::path bin_ = root_.path() / "bin";
    AppState app;
    testing_support::BoxRecorder boxes{platform::IDYES};
    QTimer unexpectedBoxes_;
};

QWidget* ResourcePage(MainFrame& frame) {
    return desktop_check::PageTitled(frame.PageArea(), QStringLiteral("Resources"));
}
QWidget* WaveTablePage(MainFrame& frame) {
    return desktop_check::PageTitled(frame.PageArea(), QStringLiteral("MIDI WaveTable Window"));
}

int VisiblePages(MainFrame& frame) {
    int visible = 0;
    for (QWidget* child : frame.PageArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        visible += child->isVisible() ? 1 : 0;
    return visible;
}

// 500 resources over the fixture's clips.
std::string ManyResources() {
    std::string rows;
    for (int i = 0; i < 500; ++i)
        rows += "Res" + std::to_string(i) + "=" + respane_test::kClips[i % 3] + ", 30, 8000, 0, 0, 0\n";
    return rows;
}

TEST_F(OrdinaryUse, OnlyTheSelectedPageShows) {
    const std::string sbp = respane_test::MakeProject(root_.path(), "Many", ManyResources());
    auto frame = ShowFrame();
    ASSERT_TRUE(Open(*frame, sbp));
    QWidget* resources = ResourcePage(*frame);
    QWidget* table = WaveTablePage(*frame);
    ASSERT_TRUE(resources && table);

    struct Step {
        const char* name;
        std::function<void()> act;
        QWidget* shown;
    };
    const Step steps[] = {
        {"pages-resources.png", [] {}, resources},
        {"pages-wavetable.png", [&] { frame->Tabs()->setCurrentIndex(1); }, table},
        {"pages-wavetable-text-mode.png",
         [&] {
             QTest::mouseClick(table->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kTextModeButton)),
                               Qt::LeftButton);
         },
         table},
        {"pages-resources-again.png", [&] { frame->Tabs()->setCurrentIndex(0); }, resources},
        {"pages-wavetable-again.png", [&] { frame->Tabs()->setCurrentIndex(1); }, table},
        {"pages-wavetable-closed.png", [&] { frame->OnCommand(kCmdCloseProject); }, table},
        {"pages-resources-closed.png", [&] { frame->Tabs()->setCurrentIndex(0); }, resources},
    };
    // The page area as the X server shows it against the shown page drawn on its own: where another
    // page shows through, the two differ. The grab is awaited until it shows the page; a page that
    // keeps showing through fails at the deadline. The screenshot is kept.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_TRUE(step.shown->isVisible());
        EXPECT_EQ(VisiblePages(*frame), 1);
        const QImage shot = desktop_check::GrabShowing(*frame, step.name, step.shown);
        shot.save(QStringLiteral(SCREENSHOT_DIR "/") + step.name);
        EXPECT_LT(desktop_check::DifferingShare(*frame, shot, *step.shown), desktop_check::kShownShare);
    }
}

TEST_F(OrdinaryUse, ANewlyOpenedProjectsStatusStartsIdle) {
    const std::string built = respane_test::MakeProject(root_.path(), "Built", respane_test::kFive);
    const std::string other = respane_test::MakeProject(root_.path(), "Other", respane_test::kFive);
    auto frame = ShowFrame();
    ASSERT_TRUE(Open(*frame, built));
    const auto idle = [&] { return frame->ProgressPane()->format() == QStringLiteral("Idle"); };
    testing_support::BuildInFrame(*frame);
    ASSERT_TRUE(desktop_check::WaitFor([&] { return !idle(); }, "the build's status"));
    ASSERT_TRUE(Open(*frame, other));
    EXPECT_TRUE(desktop_check::WaitFor(idle, "the status Idle after another project opened"));
    frame->Projects().OnCommand(kCmdCloseProject);
    EXPECT_TRUE(desktop_check::WaitFor(idle, "the status Idle after Close Project"));
}

// The bundled example, laid out by its script for this workbench, opens without a byte written,
// without a line about bringing it up to date and without the modified mark in the title.
TEST_F(OrdinaryUse, TheBundledExampleOpensUnmodified) {
    fs::create_directory_symlink(fs::path(TEST_BUILD_DIR) / "tools", root_.path() / "tools");
    const testing_support::RunResult made = testing_support::RunProgram(
        "/bin/bash", {testing_support::SourceDir() + "/examples/demo/make-project.sh", bin_.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path project = root_.path() / "demo/project";
    const std::string sbp = (project / "demo.sbp").string();
    const std::string twp = (project / "AudioRes/AudioRes.twp").string();
    const std::string sbpText = testing_support::ReadFileText(sbp), twpText = testing_support::ReadFileText(twp);
    auto frame = ShowFrame();
    ASSERT_TRUE(Open(*frame, sbp));
    // The open is over once the wave table is read and its tree whole: the page's tree takes input.
    QWidget* table = WaveTablePage(*frame);
    ASSERT_NE(table, nullptr);
    auto* tree = table->findChild<QTreeWidget*>(QLatin1String(wavetable::widget_names::kTree));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(desktop_check::WaitFor([&] { return tree->isEnabled(); }, "the wave table to be read"));
    EXPECT_EQ(testing_support::ReadFileText(sbp), sbpText);
    EXPECT_EQ(testing_support::ReadFileText(twp), twpText);
    const PaneModel& output = frame->Controller().OutputPane();
    for (size_t row = 0; row < output.Rows().size(); ++row)
        EXPECT_FALSE(output.RowText(row).contains(QStringLiteral("brought up to date")))
            << output.RowText(row).toStdString();
    EXPECT_FALSE(frame->windowTitle().contains(u'*')) << frame->windowTitle().toStdString();
    EXPECT_EQ(app.IsProjectModified(), 0);
}

TEST_F(OrdinaryUse, ADuplicateNeverSharesTheOriginalsFiles) {
    const std::string sbp = respane_test::MakeProject(root_.path(), "Orig", respane_test::kFive);
    const fs::path folder = root_.path() / "Orig";

    // The dialog's first defaults: the name in a sub-folder of its own.
    {
        Preferences preferences;
        CDuplicateProjectDlg dialog(preferences, QStringLiteral("KV3310"), Q(folder.string()));
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("1039"))->isChecked());
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1041"))->text().toStdString(),
                  (folder / "KV3310/KV3310.sbp").string());
    }

    auto frame = ShowFrame();
    ASSERT_TRUE(Open(*frame, sbp));
    // Into the original's own folder: refused with the reason, nothing written.
    DuplicateProjectRequest beside;
    beside.targetFolder = Q(folder.string() + "/");
    beside.newProjectFile = Q((folder / "KV3310.sbp").string());
    respane_test::GivenDuplicate besideDialog(beside);
    frame->SetProjectSeams({nullptr, &besideDialog, nullptr, {}});
    testing_support::shownBoxes.clear();
    frame->OnCommand(kCmdDuplicateProject);
    EXPECT_FALSE(fs::exists(folder / "KV3310.sbp"));
    ASSERT_FALSE(testing_support::shownBoxes.empty());
    EXPECT_NE(testing_support::LastBox().text.find("share"), std::string::npos) << testing_support::LastBox().text;

    // Into a sub-folder, then opened: a Remove saved there leaves the original as it was.
    DuplicateProjectRequest below;
    below.targetFolder = Q((folder / "KV3310").string() + "/");
    below.newProjectFile = Q((folder / "KV3310/KV3310.sbp").string());
    below.locateOutputProject = 1;
    fs::create_directories(folder / "KV3310");
    respane_test::GivenDuplicate belowDialog(below);
    frame->SetProjectSeams({nullptr, &belowDialog, nullptr, {}});
    frame->OnCommand(kCmdDuplicateProject);
    ASSERT_TRUE(fs::exists(folder / "KV3310/KV3310.sbp"));
    EXPECT_EQ(app.GetProjectPath(AppState::kProjectFilePath).toStdString(), (folder / "KV3310/KV3310.sbp").string());
    auto* view = ResourcePage(*frame)->findChild<QTableView*>(QStringLiteral("Resources"));
    ASSERT_EQ(view->model()->rowCount(), 5);
    view->selectRow(0);
    QTest::mouseClick(ResourcePage(*frame)->findChild<QPushButton*>(QStringLiteral("Remove")), Qt::LeftButton);
    frame->OnCommand(kCmdSaveProject);
    const std::string copyTwp = testing_support::ReadFileText((folder / "KV3310/AudioRes/AudioRes.twp").string());
    EXPECT_EQ(copyTwp.find("Res4="), std::string::npos) << copyTwp;
    EXPECT_NE(copyTwp.find("BodyName=KV3310"), std::string::npos) << copyTwp;
    EXPECT_NE(copyTwp.find("ResourceDirectory0=../../sounds,"), std::string::npos) << copyTwp;
    // The original's list is as it was (the save before duplicating writes only its other sections).
    const std::string original = testing_support::ReadFileText((folder / "AudioRes/AudioRes.twp").string());
    EXPECT_NE(original.find(respane_test::kFive), std::string::npos) << original;
}

TEST_F(OrdinaryUse, TheResourcePagesAddEditFoundMarksAndUndo) {
    const std::string sbp = respane_test::MakeProject(root_.path(), "Edit", respane_test::kFive);
    const fs::path project = root_.path() / "Edit";
    auto frame = ShowFrame();
    ASSERT_TRUE(Open(*frame, sbp));
    QWidget* page = ResourcePage(*frame);
    auto* view = page->findChild<QTableView*>(QStringLiteral("Resources"));
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 5);

    // Add starts in the project's resource folder (the recordings), not beside the tool project.
    const QString startFolder = desktop_check::AnswerFileDialog(page->findChild<QPushButton*>(QStringLiteral("Add")),
                                                                [](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(startFolder.toStdString(), fs::canonical(project / "sounds").string());

    // The File cell takes only what Add takes; the page says why in its box.
    QStringList said;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said << box->text();
            box->accept();
        }
    });
    unexpectedBoxes_.stop();
    answer.start(20);
    EXPECT_FALSE(model->setData(model->index(2, 0), QStringLiteral("../sounds/extra/notes.txt")));
    answer.stop();
    unexpectedBoxes_.start();
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("speech3_8k.wav"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("is not a file the converter reads")) << said[0].toStdString();

    // A file moved away and back is found again without reopening the project.
    const fs::path clip = project / "sounds/speech3_8k.wav";
    fs::rename(clip, project / "speech3_8k.wav");
    const auto mark = [&](const char* wanted) {
        desktop_check::WaitFor([&] { return model->index(2, 1).data().toString() == QLatin1String(wanted); },
                               std::string("the mark ") + wanted);
        return model->index(2, 1).data().toString().toStdString();
    };
    EXPECT_EQ(mark("missing"), "missing");
    fs::rename(project / "speech3_8k.wav", clip);
    EXPECT_EQ(mark("found"), "found");
    // ... and when the window comes back to the front.
    ASSERT_TRUE(desktop_check::MakeActive(frame.get()));

    // Remove, then Edit > Undo; Remove, then Ctrl+Z.
    view->selectRow(1);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("Remove")), Qt::LeftButton);
    ASSERT_EQ(model->rowCount(), 4);
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->Action(kCmdUndo) != nullptr);
    EXPECT_TRUE(frame->Action(kCmdUndo)->isEnabled());
    frame->OnCommand(kCmdUndo);
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("speech2_16k.wav"));
    view->selectRow(3);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("Remove")), Qt::LeftButton);
    ASSERT_EQ(model->rowCount(), 4);
    view->setFocus();
    ASSERT_TRUE(desktop_check::SendKey(view, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(model->rowCount(), 5);
}

struct TitledWindow {
    QString id;
    QString title;
};

// Whether the window `id` (as xwininfo writes it) is on screen (a program's hidden window is not).
bool OnScreen(const QString& id) {
    bool parsed = false;
    const ::Window window = id.toULong(&parsed, 0);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XWindowAttributes attributes{};
    const bool viewable =
        parsed && XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    XCloseDisplay(display);
    return viewable;
}

// Asks the window `id` (as xwininfo writes it) to close, as a window manager's close button does.
bool AskToClose(const QString& id) {
    bool parsed = false;
    const ::Window window = id.toULong(&parsed, 0);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    if (!parsed) {
        XCloseDisplay(display);
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

std::vector<TitledWindow> WindowsTitled(const QString& text) {
    std::vector<TitledWindow> found;
    const auto run = testing_support::RunProgram(XWININFO, {"-root", "-tree"});
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\": \\("));
    for (const QString& row : Q(run.output).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(row);
        if (m.hasMatch() && m.captured(2).contains(text)) found.push_back({m.captured(1), m.captured(2)});
    }
    return found;
}

TEST_F(OrdinaryUse, ASecondSoundbenchOnAnOpenProjectBringsTheFirstForward) {
    const std::string sbp = respane_test::MakeProject(root_.path(), "Once", respane_test::kFive);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(Q((bin_ / "soundbench").string()), {Q(sbp)});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString title = QStringLiteral("- [KV3310] - soundbench");
    QElapsedTimer clock;
    clock.start();
    while (WindowsTitled(title).empty() && clock.elapsed() < 30000) QThread::msleep(200);
    ASSERT_EQ(WindowsTitled(title).size(), 1u);
    // It answers the open message for its project.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    clock.restart();
    qint64 answered = 0;
    while (answered == 0 && clock.elapsed() < 10000) {
        answered = OpenMessageServer::FindWorkbenchWith(runtime, Q(sbp), 1000);
        if (answered == 0) QThread::msleep(200);
    }
    EXPECT_EQ(answered, first.processId());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(Q((bin_ / "soundbench").string()), {Q(sbp)});
    ASSERT_TRUE(second.waitForStarted(10000));
    // The second says so in a box of its own and opens no editor of its own: once its box is
    // closed, it ends, and only the first's editor is there.
    clock.restart();
    QString box;
    while (box.isEmpty() && clock.elapsed() < 30000 && second.state() == QProcess::Running) {
        QThread::msleep(200);
        for (const TitledWindow& window : WindowsTitled(QStringLiteral("soundbench")))
            if (!window.title.contains(title) && OnScreen(window.id)) box = window.id;
    }
    EXPECT_FALSE(box.isEmpty()) << "the second program showed no box";
    if (!box.isEmpty()) {
        EXPECT_TRUE(AskToClose(box));
    }
    EXPECT_TRUE(second.waitForFinished(30000)) << "the second program did not end once its box was closed";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(WindowsTitled(title).size(), 1u);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(5000);
    }
    first.kill();
    first.waitForFinished(5000);
}

}  // namespace
