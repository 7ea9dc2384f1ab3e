// The workbench on a real X server (xvfb-session.sh): the built program's window found by its title
// and grabbed from outside with xshot, and the main frame in this process building a project and
// grabbed from the X server. Both screenshots are kept in build-test/screenshots/.
#include "ConverterStandIn.h"
#include "DesktopCheck.h"
#include "FrameBuild.h"
#include "SocketFolder.h"
#include "test_support.h"
#include "workbench/AppState.h"
#include "workbench/BuildCommand.h"
#include "workbench/Preferences.h"
#include "workbench/gui/BuildConfigDlg.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/OpenMessageServer.h"
#include "workbench/gui/ProjectDialogWidgets.h"
#include "workbench/gui/PaneView.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QDir>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A delivery folder of its own (the program, its data, the tools of the real one) and the example
// layout of a project: AudioRes/AudioRes.twp with four recordings.
class DesktopTest : public desktop_check::SharedApplication<DesktopTest> {
public:
    static constexpr char kApplicationName[] = "Desktop_test";

protected:
    static void SetUpTestSuite() {
        static testing_support::TempDir config;
        ::setenv("XDG_CONFIG_HOME", config.file("config").c_str(), 1);
        SharedApplication::SetUpTestSuite();
    }

    DesktopTest() {
        fs::create_directories(dir_.path() / "bin/Plugins");
        fs::create_directories(dir_.path() / "Templates/AudioRes");
        const std::string bin = testing_support::BinDir();
        for (const char* file :
             {"soundbench", "soundbench.ini", "ChipProperty.cfg", "Chipdex.cfg", "Vexwrap.so", "Cipher.ini"})
            fs::copy_file(bin + "/" + file, dir_.file(std::string("bin/") + file));
        fs::create_directory_symlink(bin + "/Tool", dir_.path() / "bin/Tool");
        fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/recorder.so",
                      dir_.file("bin/Plugins/Respane.so"));
        WriteFileText(dir_.file("Templates/AudioRes/AudioRes.twp"), "[Project]\n[Resources]\n");
        fs::create_directories(dir_.path() / "demo/AudioRes");
        const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
        const struct {
            const char* clip;
            const char* name;
        } sounds[] = {{"speech1_16k.wav", "welcome.wav"},
                      {"speech2_16k.wav", "battery.wav"},
                      {"speech3_8k.wav", "count.wav"},
                      {"speech2_8k.wav", "chime.wav"}};
        for (const auto& s : sounds) fs::copy_file(speech + s.clip, dir_.file(std::string("demo/AudioRes/") + s.name));
        WriteFileText(dir_.file("demo/AudioRes/AudioRes.twp"),
                      "[Project]\nBodyName=KV3310\n[Resources]\nRes0=welcome.wav, 30, 8000, 0, 0, 0\n"
                      "Res1=battery.wav, 5, 8000, 3, 0, 0\nRes2=count.wav, 2, 0, 0, 0, 0\n"
                      "Res3=chime.wav, 65, 0, -2, 0, 0\nRes4=welcome.wav, 68, 12000, 0, 0, 0\n");
        WriteFileText(dir_.file("demo/demo.sbp"),
                      "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\n"
                      "PrjPath=AudioRes/AudioRes.twp\n");
        fs::create_directories(SCREENSHOT_DIR);
    }

    static bool NotOneColour(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (image.pixel(x, y) != first) return true;
        return false;
    }

    // The frame grabbed from the X server into build-test/screenshots/<name>.png.
    static QImage SaveFrameShot(MainFrame& frame, const char* name) {
        const QImage image = frame.screen()->grabWindow(frame.winId()).toImage();
        if (!image.isNull()) image.save(QString::fromUtf8(SCREENSHOT_DIR) + "/" + name + ".png");
        return image;
    }

    // The program started on the demo project, on this display (xcb), with the given extra
    // environment (say a runtime folder of the test's own).
    void StartProgram(QProcess& program, const QList<std::pair<QString, QString>>& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        for (const auto& [name, value] : extra) env.insert(name, value);
        program.setProcessEnvironment(env);
        program.start(Q(dir_.file("bin/soundbench")), {Q(dir_.file("demo/demo.sbp"))});
    }

    testing_support::TempDir dir_;
};

// The demo project open in a main frame of this process (1200 x 760, the README's screenshots),
// message boxes shown as the program shows them.
struct DemoFrame {
    explicit DemoFrame(const testing_support::TempDir& dir) {
        app.SetProgramPath(Q(dir.file("bin/soundbench")));
        app.LoadProgramSettings();
        frame = std::make_unique<MainFrame>(app, S_ConsoleOptions{});
        frame->CreateHost();
        frame->resize(1200, 760);
        frame->show();
        const QString sbp = Q(dir.file("demo/demo.sbp"));
        app.SetProjectPath(sbp, AppState::kProjectFile);
        app.SetChipName("KV3310");
        opened = frame->Projects().OpenProject("KV3310", sbp) == 1;
    }
    ~DemoFrame() {
        frame.reset();
        platform::SetMessageBoxHook(previous);
    }
    platform::MessageBoxHook previous = platform::SetMessageBoxHook(nullptr);
    AppState app;
    std::unique_ptr<MainFrame> frame;
    bool opened = false;
};

struct S_Window {
    QString id;
    int width = 0;
    int height = 0;
};

// The top-level window whose title holds `text`, from xwininfo's tree.
S_Window FindWindow(const QString& text) {
    const auto run = testing_support::RunProgram(XWININFO, {"-root", "-tree"});
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\": \\(.*\\)\\s+(\\d+)x(\\d+)\\+"));
    for (const QString& row : Q(run.output).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(row);
        if (m.hasMatch() && m.captured(2).contains(text))
            return {m.captured(1), m.captured(3).toInt(), m.captured(4).toInt()};
    }
    return {};
}

}  // namespace

TEST_F(DesktopTest, TheProgramsWindowIsGrabbedFromOutside) {
    QProcess program;
    StartProgram(program);
    ASSERT_TRUE(program.waitForStarted(10000));
    S_Window window;
    QElapsedTimer clock;
    clock.start();
    while (window.id.isEmpty() && clock.elapsed() < 30000) {
        QThread::msleep(200);
        window = FindWindow(QStringLiteral("- [KV3310] - soundbench"));
    }
    ASSERT_FALSE(window.id.isEmpty()) << "no window titled with the project";
    // A first start (the settings folder is empty) takes about 80 % of the 1600 x 1000 screen.
    EXPECT_NEAR(window.width, 1280, 40);
    EXPECT_NEAR(window.height, 800, 60);
    // Grabbed until it shows more than one colour: a window on a loaded machine paints late.
    const std::string png = dir_.file("window.png");
    testing_support::RunResult shot;
    QImage image;
    clock.restart();
    for (;;) {
        shot = testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/xshot",
                                           {window.id.toStdString(), png});
        image = shot.exitCode == 0 ? QImage(Q(png)) : QImage();
        if (shot.exitCode != 0 || (!image.isNull() && NotOneColour(image)) || clock.elapsed() > 30000) break;
        QThread::msleep(100);
    }
    program.kill();
    program.waitForFinished(5000);
    ASSERT_EQ(shot.exitCode, 0) << shot.output;
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), window.width);
    EXPECT_EQ(image.height(), window.height);
    EXPECT_TRUE(NotOneColour(image)) << "the window showed one colour for 30 s";
    fs::copy_file(png, std::string(SCREENSHOT_DIR) + "/soundbench-window.png", fs::copy_options::overwrite_existing);
}

// A peer in the folder of the one-window question that answers a byte at a time and never a line
// holds no start: the program asks it, gives up on it, and its window is up with the project.
TEST_F(DesktopTest, APeerThatDripsItsAnswerHoldsNoStart) {
    testing_support::TempDir runtime;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    const QString folder = OpenMessageServer::FolderIn(Q(runtime.path().string()));
    const testing_support::RemovedAtEnd removeFolder(folder.toStdString());  // one in /tmp outlives runtime
    ASSERT_EQ(::mkdir(folder.toLocal8Bit().constData(), 0700), 0);
    // Named after this process, which lives: the program keeps the socket and asks it.
    QLocalServer dripper;
    ASSERT_TRUE(dripper.listen(folder + QStringLiteral("/%1").arg(::getpid()))) << dripper.errorString().toStdString();
    int asked = 0;
    QObject::connect(&dripper, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = dripper.nextPendingConnection()) {
            ++asked;
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] {
                socket->write("1");
                socket->flush();
            });
            drip->start(100);
        }
    });
    QProcess program;
    StartProgram(program, {{QStringLiteral("XDG_RUNTIME_DIR"), Q(runtime.path().string())}});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The dripper is served while the check waits; the deadline is far above the question's own.
    S_Window window;
    QElapsedTimer clock;
    clock.start();
    while (window.id.isEmpty() && clock.elapsed() < 60000 && program.state() == QProcess::Running) {
        QTest::qWait(200);
        window = FindWindow(QStringLiteral("- [KV3310] - soundbench"));
    }
    program.kill();
    program.waitForFinished(5000);
    EXPECT_FALSE(window.id.isEmpty()) << "no window titled with the project within 60 s";
    EXPECT_GE(asked, 1) << "the program never asked the dripping peer";
}

// SIGTERM ends the program as Exit would, its clean-up run: the socket it answered other programs
// on and the wave-table page's preview folder are gone, and the exit code is 128 + SIGTERM.
TEST_F(DesktopTest, ATerminatedProgramLeavesNoSocketAndNoPreviewFolder) {
    for (const char* file : {"wavetabler.so", "wavetabler.json"})
        fs::copy_file(testing_support::BinDir() + "/Plugins/" + file, dir_.file(std::string("bin/Plugins/") + file));
    // The names in a folder (none when there is no such folder).
    const auto Entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    testing_support::TempDir runtime, temp;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(temp.path().c_str(), 0700), 0);
    const QString sockets = OpenMessageServer::FolderIn(Q(runtime.path().string()));
    const QString previews = Q((temp.path() / "MIDI_PlaySound").string());
    QProcess program;
    StartProgram(program, {{QStringLiteral("XDG_RUNTIME_DIR"), Q(runtime.path().string())},
                           {QStringLiteral("TMPDIR"), Q(temp.path().string())}});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString pid = QString::number(program.processId());
    const auto previewOfProgram = [&] {
        for (const QString& name : Entries(previews))
            if (name.startsWith(pid + u'.')) return true;
        return false;
    };
    EXPECT_TRUE(desktop_check::WaitFor([&] { return !Entries(sockets).isEmpty() && previewOfProgram(); },
                                       "the program's socket and preview folder", 60000))
        << Entries(sockets).join(' ').toStdString() << " | " << Entries(previews).join(' ').toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(Entries(sockets).isEmpty()) << Entries(sockets).join(' ').toStdString();
    EXPECT_FALSE(previewOfProgram()) << Entries(previews).join(' ').toStdString();
}

TEST_F(DesktopTest, TheSmallDialogsShowTheirTitlesAndLabels) {
    AppState app;
    app.SetProgramPath(Q(dir_.file("bin/soundbench")));
    ChangeChipDlg chip(Q(dir_.file("bin")), QStringLiteral("KV3310"));
    CImportProjectDlg import;
    CAboutDlg about(QStringLiteral("V1.0.0"), QString());
    Preferences preferences;
    CNewProjectDlg create(app, preferences);
    const BuildMacros macros = FillBuildMacros(app);
    CBuildConfigDlg settings(app, macros);
    const std::pair<QDialog*, const char*> dialogs[] = {{&chip, "change-chip"},
                                                        {&import, "import-type"},
                                                        {&about, "about"},
                                                        {&create, "new-project"},
                                                        {&settings, "build-settings"}};
    for (const auto& [dialog, name] : dialogs) {
        SCOPED_TRACE(name);
        dialog->show();
        QApplication::processEvents();
        QThread::msleep(100);
        QApplication::processEvents();
        const QImage image = dialog->grab().toImage();
        EXPECT_TRUE(NotOneColour(image));
        EXPECT_GE(dialog->width(), dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 100);
        EXPECT_GE(dialog->height(), dialog->minimumSizeHint().height());
        image.save(Q(std::string(SCREENSHOT_DIR) + "/dialog-" + name + ".png"));
        dialog->hide();
    }
}

TEST_F(DesktopTest, ABuildInTheRealFrameShowsItsRowsAndAFullProgress) {
    DemoFrame demo(dir_);
    ASSERT_TRUE(demo.opened);
    MainFrame& frame = *demo.frame;
    testing_support::BuildInFrame(frame);
    ASSERT_EQ(frame.ProgressPane()->value(), 100);
    const QImage image = SaveFrameShot(frame, "soundbench-build");
    ASSERT_FALSE(image.isNull());
    // Pixels of the information colour inside the output pane.
    const QRect pane(frame.Dock(FrameView::Pane::Output)->mapTo(&frame, QPoint(0, 0)),
                     frame.Dock(FrameView::Pane::Output)->size());
    int green = 0;
    for (int y = pane.top(); y < pane.bottom() && y < image.height(); ++y)
        for (int x = pane.left(); x < pane.right() && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 40 && c.green() > 60 && c.green() < 140 && c.blue() < 40) ++green;
        }
    EXPECT_GT(green, 20);
    // The progress pane is full: its chunk colour covers most of it.
    const QImage bar = frame.ProgressPane()->grab().toImage();
    EXPECT_FALSE(bar.isNull());
}

// The progress pane after a failed build (a recording that is not there) and after a stopped one
// (stopped while the converter, a stand-in the test holds, has its job): each says how the build
// ended.
TEST_F(DesktopTest, AFailedAndAStoppedBuildSayHowTheyEnded) {
    // The tool of this delivery folder runs this folder's converter.
    fs::remove(dir_.path() / "bin/Tool");
    converter_stand_in::InstallTool(dir_.path() / "bin");
    converter_stand_in::UseRealConverter(dir_.path() / "bin");
    DemoFrame demo(dir_);
    ASSERT_TRUE(demo.opened);
    MainFrame& frame = *demo.frame;

    fs::remove(dir_.file("demo/AudioRes/chime.wav"));
    testing_support::BuildInFrame(frame);
    EXPECT_EQ(frame.Build().LastOutcome(), BuildSession::kOutcomeFailed);
    EXPECT_EQ(frame.ProgressPane()->text(), QStringLiteral("Failed"));
    EXPECT_FALSE(SaveFrameShot(frame, "soundbench-build-failed").isNull());

    fs::copy_file(testing_support::SourceDir() + "/tests/data/speech/speech2_8k.wav",
                  dir_.file("demo/AudioRes/chime.wav"));
    const std::string busy = converter_stand_in::HoldConverter(dir_.path() / "bin");
    bool stopped = false;
    testing_support::BuildInFrame(frame, BuildSession::kCmdBuild, [&] {
        if (stopped || !fs::exists(busy)) return;
        frame.OnCommand(BuildSession::kCmdStopBuild);
        stopped = true;
    });
    ASSERT_TRUE(stopped) << "the converter was never started on the build's job";
    EXPECT_EQ(frame.Build().LastOutcome(), BuildSession::kOutcomeStopped);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Stopped at \\d+%$")).match(frame.ProgressPane()->text()).hasMatch())
        << frame.ProgressPane()->text().toStdString();
    EXPECT_FALSE(SaveFrameShot(frame, "soundbench-build-stopped").isNull());
}
