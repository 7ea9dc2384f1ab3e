// The main window offscreen: its menus and tool bar, the panes during a real build, locate rows,
// the title, the recent menu, the looks, the minimum size, the layout reset and the open-project
// socket.
#include "GuiTestSupport.h"
#include "SocketFolder.h"

#include "tests/workbench/plugins/RecorderState.h"
#include "workbench/AppState.h"
#include "workbench/Preferences.h"
#include "workbench/gui/Application.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/OpenMessageServer.h"
#include "workbench/gui/PaneView.h"
#include "workbench/gui/ResumeWatch.h"
#include "workbench/gui/StatusIndicators.h"
#include "workbench/gui/ToolBarIcons.h"
#include "platform/DynamicLoader.h"
#include "platform/ProfileFile.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabBar>
#include <QToolBar>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A menu as texts, "-" for a separator, submenus as "title>".
QStringList Texts(const QMenu* menu) {
    // The separator test comes first, so a separator never gets a ">"; a submenu entry is its text
    // plus ">", as in "Recent Project>".
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->menu() ? action->text() + ">" : action->text());
    return texts;
}

// A program folder of its own: settings, chips, the settings component, the recording plug-in as
// the page; templates beside it; the tools of the real delivery folder.
class MainFrameTest : public testing::Test {
protected:
    // The folders are made before anything is copied into them. Tool is linked rather than copied.
    // The settings must be loaded after SetProgramPath, and CreateHost runs last, once the program
    // folder is complete.
    MainFrameTest() {
        fs::create_directories(dir_.path() / "bin/Plugins");
        fs::create_directories(dir_.path() / "Templates/AudioRes");
        const std::string bin = testing_support::BinDir();
        for (const char* file : {"ChipProperty.cfg", "Chipdex.cfg", "Vexwrap.so", "Cipher.ini"})
            fs::copy_file(bin + "/" + file, dir_.file(std::string("bin/") + file));
        fs::create_directory_symlink(bin + "/Tool", dir_.path() / "bin/Tool");
        fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/recorder.so",
                      dir_.file("bin/Plugins/Respane.so"));
        // Version and Beta make up the title "soundbench V1.0.0(rc1)" that
        // TitleMarksChangesAndElidesThePath expects.
        WriteFileText(dir_.file("bin/soundbench.ini"), "[Main]\nVersion=1.0.0\nBeta=rc1\n");
        WriteFileText(dir_.file("Templates/AudioRes/AudioRes.twp"), "[Project]\n[Resources]\n");
        app_.SetProgramPath(Q(dir_.file("bin/soundbench")));
        app_.LoadProgramSettings();
        frame_ = std::make_unique<MainFrame>(app_, S_ConsoleOptions{});
        frame_->CreateHost();
    }

    // Looks up the recorder's exported RecorderState_ function in the first loaded module and
    // calls it to reach the state it records. This relies on CreateHost having loaded the recorder
    // as module 0; at() throws when no module is loaded.
    RecorderState& Page() {
        auto state = reinterpret_cast<PFN_RecorderState>(
            platform::ModuleSymbol(frame_->Host().Modules().at(0), "RecorderState_"));
        return *state();
    }
    // work/<name>/<name>.sbp for KV3310 with one speech clip as resource, opened.
    QString OpenProject(const std::string& name) {
        // The name may hold slashes, as the title test's "<x...>/<y...>/Deep" does, so
        // create_directories builds every level.
        const fs::path folder = dir_.path() / "work" / name;
        fs::create_directories(folder / "AudioRes");
        fs::copy_file(testing_support::SourceDir() + "/tests/data/speech/speech1_8k.wav", folder / "AudioRes/one.wav");
        WriteFileText((folder / "AudioRes/AudioRes.twp").string(), "[Resources]\nRes0=one.wav, 5, 0, 0, 0, 0\n");
        const QString sbp = Q((folder / (name + ".sbp")).string());
        WriteFileText(sbp.toStdString(), "[Project_Info]\nDevice=KV3310\n");
        // The path and the chip are set on the AppState before OpenProject, which must answer 1.
        // The check is EXPECT rather than ASSERT because this helper returns a value.
        app_.SetProjectPath(sbp, AppState::kProjectFile);
        app_.SetChipName("KV3310");
        EXPECT_EQ(frame_->Projects().OpenProject("KV3310", sbp), 1);
        return sbp;
    }

    testing_support::TempDir dir_;
    guitest::ScriptedBoxes boxes_;
    AppState app_;
    std::unique_ptr<MainFrame> frame_;
};

}  // namespace

TEST_F(MainFrameTest, MenusAndToolBarFollowTheCommandTable) {
    QStringList titles;
    for (QAction* action : frame_->menuBar()->actions()) titles << action->text();
    // Four titles carry an "&" mnemonic, while "Edit" and "Option" carry none.
    EXPECT_EQ(titles, (QStringList{"&Project", "Edit", "&View", "Option", "&Build"}));
    // Help at the right end: the bar in the menu bar's right corner.
    auto* helpBar = qobject_cast<QMenuBar*>(frame_->menuBar()->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(helpBar, nullptr);
    ASSERT_EQ(helpBar->actions().size(), 1);
    EXPECT_EQ(helpBar->actions()[0]->text(), "&Help");
    // Indices 0 to 4 are the menu bar's own menus; 5 stands for the Help menu in the right-corner
    // bar.
    const auto menu = [&](int i) {
        return i == 5 ? helpBar->actions()[0]->menu() : frame_->menuBar()->actions()[i]->menu();
    };
    EXPECT_EQ(Texts(menu(0)), (QStringList{"&New Project", "&Open Project", "Import Project", "Close Project",
                                           "Recent Project>", "-", "&Save Project\tCtrl+S", "Save As Project",
                                           "&Duplicate Project", "-", "Project &Folder...", "-", "E&xit"}));
    EXPECT_EQ(Texts(menu(1)), (QStringList{"Undo\t(Ctrl+Z)", "Redo\t(Ctrl+Y)", "-", "Cut\t(Ctrl+X)", "Copy\t(Ctrl+C)",
                                           "Paste\t(Ctrl+V)", "Delete\t(Del)", "-", "Select All\t(Ctrl+A)", "-",
                                           "Find\t(Ctrl+F)", "Replace\t(Ctrl+H)"}));
    EXPECT_EQ(Texts(menu(2)),
              (QStringList{"Output View", "Debug View", "-", "Application Look>", "Reset Window Layout"}));
    // "Application Look>" is the fourth entry of the View menu (index 3), counting the separator.
    QMenu* looks = menu(2)->actions()[3]->menu();
    EXPECT_EQ(Texts(looks),
              (QStringList{"Windows &2000", "Office &XP", "&Windows XP", "Office 200&3", "Visual Studio 200&5",
                           "Visual Studio 200&8", "Office 200&7>", "Default", "-", "Windows &7"}));
    // "Office 2007>" sits at index 6 of the looks menu and holds four styles.
    EXPECT_EQ(Texts(looks->actions()[6]->menu()),
              (QStringList{"&Blue Style", "B&lack Style", "&Silver Style", "&Aqua Style"}));
    EXPECT_EQ(Texts(menu(3)), (QStringList{"Vexilon Settings", "Change Chip Name", "-", "Pattern Event Settings",
                                           "Run-Time Curve Settings"}));
    EXPECT_EQ(Texts(menu(4)), (QStringList{"&Build Project", "&Rebuild Project", "Stop Build", "-", "Build Settings...",
                                           "Use New Tonewright", "Use Old Tonewright"}));
    EXPECT_EQ(Texts(menu(5)), (QStringList{"Open Soundbench User Guide", "&About Soundbench..."}));

    // Separators are recorded as 0; every other action is recorded by the command id kept in its
    // data.
    QList<int> tools;
    for (QAction* action : frame_->ToolBar()->actions()) tools << (action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(tools, (QList<int>{57600, 57601, 32804, 57602, 57603, 57604, 32785, 206,   57665, 0,
                                 57643, 57644, 57635, 57634, 57637, 32809, 57642, 57636, 57641, 0,
                                 32782, 32821, 0,     225,   226,   32827, 0,     32824, 57664}));
    EXPECT_EQ(frame_->Action(kCmdSaveProject)->statusTip(), "Save current project");
    EXPECT_EQ(frame_->objectName(), "SoundbenchWindow");
    // The only page module is the recorder, so there is one tab, and its icon must be set.
    ASSERT_EQ(frame_->Tabs()->count(), 1);
    EXPECT_FALSE(frame_->Tabs()->tabIcon(0).isNull()) << "the page's image";
    EXPECT_EQ(frame_->ProgressPane()->maximum(), 100);
    EXPECT_EQ(frame_->ProgressPane()->width(), 200);
}

// The pages' pictures are in colour in every state a current tab draws them in: a grey picture
// reads as a disabled page.
TEST(MainFramePageIcons, CurrentTabsPicturesAreInColour) {
    // A pixel counts as coloured when it is more than half opaque (alpha above 128) and its HSV
    // saturation is above 120 of 255. Each of images 1 and 2, in each of the three modes, needs
    // more than 20 such pixels out of 16 × 16 = 256.
    for (const int image : {1, 2}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
            const QImage picture = PageIcon(image).pixmap(16, 16, mode).toImage();
            int coloured = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    coloured += c.alpha() > 128 && c.hsvSaturation() > 120 ? 1 : 0;
                }
            EXPECT_GT(coloured, 20) << "image " << image << " mode " << mode;
        }
    }
}

// The status bar carries the lock keys' indicators after the progress pane; a display that does
// not tell the locks (offscreen) leaves them greyed and says so. A resume from suspend applies the
// current look again.
TEST_F(MainFrameTest, StatusIndicatorsAndTheLookAfterAResume) {
    ASSERT_NE(frame_->Indicators(), nullptr);
    const char* const texts[] = {"CAP", "NUM", "SCRL"};
    // The ids 59137 to 59139 map to texts through id - 59137; for example, 59138 gives index 1,
    // "NUM".
    for (int id = 59137; id <= 59139; ++id) {
        QLabel* label = frame_->Indicators()->Label(id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->objectName(), QString::number(id));
        EXPECT_EQ(label->text(), texts[id - 59137]);
        EXPECT_EQ(label->parentWidget(), frame_->statusBar());
        // Only a display that cannot report the lock keys must show them disabled, with a tooltip
        // that says why.
        if (!ReadLockKeys().readable) {
            EXPECT_FALSE(label->isEnabled());
            EXPECT_FALSE(label->toolTip().isEmpty());
        }
    }
    ASSERT_NE(frame_->Resume(), nullptr);
    // The resume watch either watches or gives a reason why not, never both.
    EXPECT_EQ(frame_->Resume()->IsWatching(), frame_->Resume()->Reason().isEmpty());

    // The palette is reset by hand after choosing look 216, so only OnResumed can bring back its
    // 0x353535 window colour.
    frame_->OnApplicationLook(216);
    QApplication::setPalette(QPalette());
    frame_->OnResumed();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x35, 0x35, 0x35));
    // The look goes back to the default so the application palette does not keep the dark look
    // after this test.
    frame_->OnApplicationLook(kCmdLookDefault);
}

TEST_F(MainFrameTest, EnableRulesFollowTheProjectFile) {
    frame_->UpdateCommandStates();
    EXPECT_FALSE(frame_->Action(kCmdSaveProject)->isEnabled());
    EXPECT_TRUE(frame_->Action(kCmdOpenProject)->isEnabled());
    const QString sbp = OpenProject("P");
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->Action(kCmdSaveProject)->isEnabled());
    EXPECT_TRUE(frame_->Action(BuildSession::kCmdUseOldTool)->isChecked());
    // With the file gone, Save and Close are disabled even though the project is still open in the
    // AppState.
    fs::remove(sbp.toStdString());
    frame_->UpdateCommandStates();
    EXPECT_FALSE(frame_->Action(kCmdSaveProject)->isEnabled());
    EXPECT_FALSE(frame_->Action(kCmdCloseProject)->isEnabled());
}

TEST_F(MainFrameTest, ABuildFillsTheOutputPaneAndTheProgress) {
    OpenProject("Built");
    // The build runs in the background. The loop pumps events until it stops and the progress
    // reaches 100, for at most 60 s, and one more pass delivers whatever was still queued.
    frame_->OnCommand(BuildSession::kCmdBuild);
    QElapsedTimer clock;
    clock.start();
    while ((frame_->Build().IsBuilding() || frame_->Progress() < 100) && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    EXPECT_EQ(frame_->ProgressPane()->value(), 100);
    PaneView* output = frame_->PaneList(FrameView::Pane::Output);
    ASSERT_GT(output->count(), 2);
    bool green = false;
    for (int i = 0; i < output->count(); ++i)
        green = green || output->item(i)->foreground().color() == QColor(0x00, 0x60, 0x00);
    EXPECT_TRUE(green) << "information rows";
    EXPECT_TRUE(output->item(output->count() - 1)->text().contains("Rebuild completed"))
        << output->item(output->count() - 1)->text().toStdString();
}

// Every row of a pane has one size, and it is that of the widest row, wherever that row is.
TEST_F(MainFrameTest, ThePaneColumnIsAsWideAsItsWidestRow) {
    // One 300-character row comes first, then 50 one-character rows. Each string is passed by
    // address as the WPARAM of UWM_OUTPUT_LOG.
    const QString wide(300, QChar('w'));
    const QString narrow = "n";
    frame_->Controller().HandleMessage(UWM_OUTPUT_LOG, reinterpret_cast<platform::WPARAM>(&wide), 64);
    for (int i = 0; i < 50; ++i)
        frame_->Controller().HandleMessage(UWM_OUTPUT_LOG, reinterpret_cast<platform::WPARAM>(&narrow), 64);
    PaneView* output = frame_->PaneList(FrameView::Pane::Output);
    ASSERT_EQ(output->count(), 51);
    const int needed = QFontMetrics(output->font()).horizontalAdvance(wide);
    // Both the first row and the last narrow row (index 50) must be at least as wide as the long
    // text, and both must have the same height.
    EXPECT_GE(output->visualItemRect(output->item(0)).width(), needed);
    EXPECT_GE(output->visualItemRect(output->item(50)).width(), needed);
    EXPECT_EQ(output->visualItemRect(output->item(50)).height(), output->visualItemRect(output->item(0)).height());
}

// The build worker's lines as it hands them over in batches, one of them a job document far
// longer than a pane takes: each view holds every line in its place, the long one cut.
TEST_F(MainFrameTest, BatchedLinesReachThePaneViewsWholeAndInOrder) {
    QStringList debug;
    QStringList output;
    // There are three batches of 1000 lines. Every 250th line (i = 0, 250, 500 and so on) is a
    // warning: it goes to both views, while the other lines go to the debug view only. Texts look
    // like "(1/3000) r1", since both %1 take i + 1.
    for (int first = 0; first < 3000; first += 1000) {
        std::vector<S_PaneLine> batch;
        for (int i = first; i < first + 1000; ++i) {
            const bool warning = i % 250 == 0;
            const QString text =
                i == 1500 ? "job document: " + QString(100000, QChar('j')) : QStringLiteral("(%1/3000) r%1").arg(i + 1);
            batch.push_back({text, warning ? 48 : 64, warning, true});
            debug << text.left(PaneModel::kMessageLimit);
            if (warning) output << text.left(PaneModel::kMessageLimit);
        }
        // Each batch vector is passed by address as the WPARAM of kPaneLines; the views are read
        // only after pending events have run.
        frame_->Controller().HandleMessage(FrameController::kPaneLines, reinterpret_cast<platform::WPARAM>(&batch), 0);
    }
    QApplication::processEvents();
    const auto rows = [](const PaneView* view) {
        QStringList texts;
        for (int i = 0; i < view->count(); ++i) texts << view->item(i)->text();
        return texts;
    };
    EXPECT_EQ(rows(frame_->PaneList(FrameView::Pane::Debug)), debug);
    EXPECT_EQ(rows(frame_->PaneList(FrameView::Pane::Output)), output);
    EXPECT_EQ(frame_->PaneList(FrameView::Pane::Debug)->item(1500)->text().size(), PaneModel::kMessageLimit);
}

TEST_F(MainFrameTest, ADoubleClickedRowGoesBackToThePlugin) {
    // The record is zero-filled before its fields are set, so the copied strings end inside their
    // arrays.
    LocateRecord record{};
    record.type = 3;
    record.line = 12;
    std::strcpy(record.source, "/p/bank.idt");
    std::strcpy(record.text, "sample missing");
    frame_->Controller().HandleMessage(UWM_LOCATE, 1, reinterpret_cast<platform::LPARAM>(&record));
    PaneView* output = frame_->PaneList(FrameView::Pane::Output);
    ASSERT_EQ(output->count(), 1);
    // Emitting the signal stands in for a real double-click on the one row.
    emit output->itemDoubleClicked(output->item(0));
    const auto located = Page().Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_LOCATE);
    ASSERT_EQ(located.size(), 1u);
    // The page receives type, source, line and text joined by "|".
    EXPECT_EQ(located[0].text, "3|/p/bank.idt|12|sample missing");
    // Ctrl+A, Ctrl+C in the pane copy its rows.
    QTest::keyClick(output, Qt::Key_A, Qt::ControlModifier);
    // After Ctrl+A, the selected text is "source: text" with a CRLF at the end of each row.
    EXPECT_EQ(output->SelectedText(), "/p/bank.idt: sample missing\r\n");
}

TEST_F(MainFrameTest, TitleMarksChangesAndElidesThePath) {
    EXPECT_EQ(frame_->windowTitle(), "soundbench V1.0.0(rc1)");
    frame_->resize(1200, 700);
    // The path has two 60-character folders. substr(5) drops the "work/" prefix that OpenProject
    // adds again.
    const std::string deep = "work/" + std::string(60, 'x') + "/" + std::string(60, 'y');
    fs::create_directories(dir_.path() / deep);
    const QString sbp = OpenProject(deep.substr(5) + "/Deep");
    // A modified project puts "*" right after the bracketed path.
    app_.SetModified(1);
    const QString title = frame_->windowTitle();
    EXPECT_TRUE(title.endsWith("]* - [KV3310] - soundbench V1.0.0(rc1)")) << title.toStdString();
    EXPECT_TRUE(title.contains(QChar(0x2026))) << "elided: " << title.toStdString();
    const QString rest = "* - [KV3310] - soundbench V1.0.0(rc1)";
    const QFontMetrics metrics(frame_->font());
    // shown is the path between the leading "[" and "]*". Its width must fit in the 1200 px
    // window, minus the rest of the title, minus a 100 px margin.
    const QString shown = title.mid(1, title.indexOf("]*") - 1);
    EXPECT_LE(metrics.horizontalAdvance(shown), 1200 - metrics.horizontalAdvance(rest) - 100);
    app_.SetModified(0);
    EXPECT_FALSE(frame_->windowTitle().contains("]*"));
}

// Two windows on one project: the second one's save asks instead of undoing what the first saved;
// Cancel keeps the file and the second window's "*", Yes reloads the project from disk.
TEST_F(MainFrameTest, ASaveAsksWhenAnotherWindowSavedTheProjectFile) {
    const QString sbp = OpenProject("Two");
    // The second window gets its own AppState and opens the same project file.
    AppState otherApp;
    otherApp.SetProgramPath(Q(dir_.file("bin/soundbench")));
    otherApp.LoadProgramSettings();
    MainFrame other(otherApp, S_ConsoleOptions{});
    other.CreateHost();
    otherApp.SetProjectPath(sbp, AppState::kProjectFile);
    otherApp.SetChipName("KV3310");
    ASSERT_EQ(other.Projects().OpenProject("KV3310", sbp), 1);
    // Boxes from the openings are dropped, so the counts below cover only the saves.
    guitest::boxes.clear();

    // The first window changes the chip and saves.
    app_.SetChipName("KV3320");
    app_.SetModified(1);
    frame_->OnCommand(kCmdSaveProject);
    // The first window's save writes the new chip into Project_Info/Device without asking
    // anything.
    ASSERT_EQ(GetProfileString(sbp.toStdString(), "Project_Info", "Device", ""), "KV3320");
    EXPECT_TRUE(guitest::boxes.empty());
    // The file as the first window saved it; the second window's Cancel and Yes must both leave it
    // byte for byte.
    const std::string saved = testing_support::ReadFileText(sbp.toStdString());

    otherApp.SetModified(1);
    guitest::answers = {platform::IDCANCEL};
    other.OnCommand(kCmdSaveProject);
    ASSERT_EQ(guitest::boxes.size(), 1u);
    // rfind with a start of 0 checks that the box text starts with this sentence.
    EXPECT_EQ(guitest::boxes[0].text.rfind("The project in " + sbp.toStdString() +
                                               " was changed on disk after it "
                                               "was read here",
                                           0),
              0u)
        << guitest::boxes[0].text;
    EXPECT_EQ(testing_support::ReadFileText(sbp.toStdString()), saved);
    EXPECT_TRUE(other.windowTitle().contains("]*")) << other.windowTitle().toStdString();

    // With Yes, the project is read back from disk: the chip becomes KV3320 and the modified mark
    // goes, while the file stays untouched.
    guitest::answers = {platform::IDYES};
    other.OnCommand(kCmdSaveProject);
    EXPECT_EQ(guitest::boxes.size(), 2u);
    EXPECT_EQ(otherApp.GetChipName(), "KV3320");
    EXPECT_EQ(testing_support::ReadFileText(sbp.toStdString()), saved);
    EXPECT_FALSE(other.windowTitle().contains("]*")) << other.windowTitle().toStdString();
}

TEST_F(MainFrameTest, RecentMenuShowsElidedTextsAndFullPaths) {
    // A folder name of 200 characters makes the path far wider than kRecentTextWidth.
    const QString longPath = "/data/" + QString(200, 'p') + "/Demo.sbp";
    app_.AddRecentProject(longPath, true);
    // Emitting aboutToShow fills the recent menu as opening it would.
    emit frame_->RecentMenu()->aboutToShow();
    ASSERT_EQ(frame_->RecentMenu()->actions().size(), 1);
    QAction* item = frame_->RecentMenu()->actions()[0];
    EXPECT_EQ(item->toolTip(), longPath);
    EXPECT_NE(item->text(), longPath);
    EXPECT_LE(QFontMetrics(frame_->RecentMenu()->font()).horizontalAdvance(item->text()), MainFrame::kRecentTextWidth);
    // The first recent entry carries kCmdRecentFirst as its command id.
    EXPECT_EQ(item->data().toInt(), kCmdRecentFirst);
}

TEST_F(MainFrameTest, LooksAndTheirMenu) {
    frame_->UpdateCommandStates();
    frame_->OnCommand(216);
    // Choosing a look stores its id in the preferences under ApplicationLook.
    EXPECT_EQ(Preferences().Value(Preferences::kSettings, "ApplicationLook").toInt(), 216);
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->Action(216)->isChecked());
    QApplication::processEvents();  // the look reaches the widgets as events
    // The progress pane takes the black look too: only its chunk colour is its own.
    EXPECT_EQ(frame_->ProgressPane()->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_LT(frame_->ProgressPane()->palette().color(QPalette::Base).lightness(), 100);
    // A new window reads the stored look when it is built, without a command.
    MainFrame next(app_, S_ConsoleOptions{});
    EXPECT_EQ(next.CurrentLook(), 216);
    // The default look is set again so the black look does not stay in the preferences.
    frame_->OnCommand(kCmdLookDefault);

    // ShowAppLookMenuItem=0 hides the looks entry.
    WriteFileText(dir_.file("bin/soundbench.ini"), "[Main]\nVersion=1.0.0\n[Setting]\nShowAppLookMenuItem=0\n");
    app_.LoadProgramSettings();
    // The View menu is shown twice, so the entry must not come back on a second showing.
    for (int i = 0; i < 2; ++i) {
        emit frame_->ViewMenu()->aboutToShow();
        EXPECT_FALSE(Texts(frame_->ViewMenu()).contains("Application Look>"));
    }
}

TEST_F(MainFrameTest, MinimumSizeAndLayoutReset) {
    frame_->show();
    frame_->resize(500, 300);
    // The resize asks for 500 × 300, but the window keeps at least 800 × 540.
    EXPECT_GE(frame_->width(), 800);
    EXPECT_GE(frame_->height(), 540);
    const QString sbp = OpenProject("R");
    // Yes accepts the reset, which ends in a restart request carrying the open project.
    guitest::answers = {platform::IDYES};
    frame_->OnCommand(kCmdResetLayout);
    // The first box; closing may ask next about what opening filled into the project file.
    ASSERT_FALSE(guitest::boxes.empty());
    EXPECT_EQ(guitest::boxes.front().text.rfind("Window layout will be reset to its initial status after restart.", 0),
              0u);
    EXPECT_TRUE(frame_->ResetLayoutRequested());
    EXPECT_TRUE(frame_->RestartRequested());
    EXPECT_EQ(frame_->RestartProject(), sbp);
    EXPECT_EQ(RestartArguments(frame_->RestartProject()), QStringList{sbp});
}

// The project named on the command line: a missing or unreadable one is named in a box.
TEST_F(MainFrameTest, AGivenProjectThatCannotOpenIsNamed) {
    const std::string missing = dir_.file("work/missing.sbp");
    // A missing file gives exactly one box, quoting its path, and no project is opened.
    OpenGivenProject(Q(missing), app_, frame_->Projects());
    ASSERT_EQ(guitest::boxes.size(), 1u);
    EXPECT_EQ(guitest::boxes[0].text, "The project file \"" + missing + "\" does not exist.");
    EXPECT_FALSE(app_.HasProject());
    const QString sbp = OpenProject("Given");
    // The project is closed first, so the given path opens on its own, with no box.
    frame_->Projects().CloseProject();
    guitest::boxes.clear();
    OpenGivenProject(sbp, app_, frame_->Projects());
    EXPECT_TRUE(guitest::boxes.empty());
    EXPECT_EQ(app_.GetProjectPath(AppState::kProjectFilePath), sbp);
}

TEST_F(MainFrameTest, TheOpenProjectSocket) {
    testing_support::TempDir runtime;
    QString error;
    // Sockets of earlier workbenches: one whose process is gone goes, a living one's stays. Their
    // folder is in /tmp when the temporary folder's path is too long for a socket's; it outlives the
    // runtime folder, so it goes at the end.
    const std::string folder = OpenMessageServer::FolderIn(Q(runtime.path().string())).toStdString();
    const testing_support::RemovedAtEnd removeFolder(folder);
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    // The child exits at once and is reaped, so its pid names a process that has ended.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ::waitpid(gone, nullptr, 0);
    // The helper binds a Unix socket at folder/pid and closes it without unlinking, which leaves
    // the socket file behind as an ended workbench would.
    const auto leaveSocket = [&](pid_t pid) {
        const std::string path = folder + "/" + std::to_string(pid);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        return path;
    };
    const std::string stale = leaveSocket(gone);
    // The parent of the test process is alive, so its socket must survive the sweep.
    const std::string living = leaveSocket(::getppid());
    // Starting the server sweeps the folder: the socket of the ended pid is removed, and the
    // folder stays at mode 0700.
    ASSERT_TRUE(frame_->StartOpenMessageServer(Q(runtime.path().string()), &error)) << error.toStdString();
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_TRUE(fs::exists(fs::symlink_status(living)));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The helper writes the path and a newline, then pumps events until a reply line arrives, for
    // at most 5 s. The server answers "1" when the path is this window's open project and "0"
    // otherwise.
    const auto ask = [&](const QString& path) {
        QLocalSocket socket;
        socket.connectToServer(frame_->OpenMessages()->SocketPath());
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(path.toUtf8() + "\n");
        socket.flush();
        QElapsedTimer clock;
        clock.start();
        while (!socket.canReadLine() && clock.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            socket.waitForReadyRead(20);
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    };
    EXPECT_EQ(ask("/any/Project.sbp"), "0");
    const QString sbp = OpenProject("Sock");
    // The upper-cased path still answers "1", so the comparison ignores case.
    EXPECT_EQ(ask(sbp.toUpper()), "1");
    EXPECT_EQ(ask("/other.sbp"), "0");

    // Under a runtime folder whose path leaves no room for a socket's name it listens all the same
    // (in the folder every workbench started with that runtime folder looks in).
    const std::string deep = (runtime.path() / std::string(100, 'd')).string();
    // A 100-character folder name leaves no room for a socket name, yet the server still starts
    // and answers.
    fs::create_directory(deep);
    const testing_support::RemovedAtEnd removeDeepFolder(OpenMessageServer::FolderIn(Q(deep)).toStdString());
    ASSERT_TRUE(frame_->StartOpenMessageServer(Q(deep), &error)) << error.toStdString();
    EXPECT_EQ(ask(sbp), "1");

    // A client that never finishes its line is dropped.
    frame_->OpenMessages()->SetClientTimeout(200);
    // The client sends no newline, and the client timeout was set to 200 ms, so the server must
    // disconnect it.
    QLocalSocket idle;
    idle.connectToServer(frame_->OpenMessages()->SocketPath());
    ASSERT_TRUE(idle.waitForConnected(2000));
    idle.write("/half/a/line");
    idle.flush();
    QElapsedTimer clock;
    clock.start();
    while (idle.state() != QLocalSocket::UnconnectedState && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(idle.state(), QLocalSocket::UnconnectedState);

    // A folder open to everyone (mode 0777) is not private, so a server refuses to start in it.
    testing_support::TempDir shared;
    const testing_support::RemovedAtEnd sharedFolder(
        OpenMessageServer::FolderIn(Q(shared.path().string())).toStdString());
    fs::create_directory(sharedFolder.path);
    ::chmod(sharedFolder.path.c_str(), 0777);
    // The callback would answer 1, but the server never starts, so it is never asked.
    OpenMessageServer refused([](const QString&) { return 1; });
    EXPECT_FALSE(refused.Start(Q(shared.path().string()), &error));
    EXPECT_FALSE(OpenMessageServer::IsPrivateFolder(Q(sharedFolder.path)));
}

// Every key of the accelerator table runs its command (the edit command reaches the page with the
// command's bit) while the page allows it, and nothing while it does not; Ctrl+S, shown beside
// "Save Project", saves.
TEST_F(MainFrameTest, EachAcceleratorKeyRunsItsCommand) {
    frame_->show();
    // F5 sent to the page area reaches the page as two key messages, one for the press and one for
    // the release.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(frame_->PageArea(), &press);
    QApplication::sendEvent(frame_->PageArea(), &release);
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_KEY_MESSAGE).size(), 2u);

    OpenProject("Keys");
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    const std::vector<S_Accelerator>& keys = Accelerators();
    // The accelerator table holds 10 keys; only those whose command has an edit bit are checked
    // below.
    ASSERT_EQ(keys.size(), 10u);
    for (const bool allowed : {true, false}) {
        Page().mode = 1;  // text mode, every edit bit set or none
        // 0x1FF sets the nine lowest edit bits; 0 sets none, and then no key may reach the page.
        Page().editState = allowed ? 0x1FF : 0;
        for (const S_Accelerator& key : keys) {
            if (FindFrameCommand(key.id)->editBit == 0) continue;
            Page().calls.clear();
            QTest::keyClick(frame_.get(), key.key.key(), key.key.keyboardModifiers());
            const std::vector<RecordedCall> edits = Page().Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_EDIT_COMMAND);
            if (!allowed) {
                EXPECT_TRUE(edits.empty()) << key.id;
                continue;
            }
            ASSERT_EQ(edits.size(), 1u) << key.id;
            // The edit command's data must be exactly the command's edit bit.
            EXPECT_EQ(static_cast<uint32_t>(edits[0].data), FindFrameCommand(key.id)->editBit) << key.id;
        }
    }

    // Ctrl+S clears the modified flag and has the pages save along with the project.
    app_.SetModified(1);
    Page().calls.clear();
    QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(app_.IsProjectModified(), 0) << "Ctrl+S saves";
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size(), 1u) << "the pages saved with the project";
}

// Every command that reads, saves, builds or closes the project, and the window's close, first has
// the pages take what their open editors hold; a refused value stops it. Commands that only show
// leave the editors alone.
TEST_F(MainFrameTest, APageKeepingARefusedValueStopsTheCommand) {
    OpenProject("Edits");
    app_.SetModified(1);
    const auto asked = [this] { return Page().Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_COMMIT_EDITS).size(); };
    // Each command here reads, saves, builds or closes the project, so each must ask the page to
    // take its open edits first.
    const int stopped[] = {kCmdSaveProject,  BuildSession::kCmdBuild, BuildSession::kCmdRebuild,
                           kCmdCloseProject, kCmdSaveProjectAs,       kCmdImportProject,
                           kCmdChangeChip};
    // An answer of 0 means the page keeps a refused value.
    Page().commitAnswer = 0;
    for (const int id : stopped) {
        SCOPED_TRACE(id);
        Page().calls.clear();
        frame_->OnCommand(id);
        // Each command asks exactly once, then stops: no project action reaches the page, the
        // project stays open and modified, and no build starts.
        EXPECT_EQ(asked(), 1u);
        for (const uint32_t action : {PLUGIN_ACTION_SAVE_PROJECT, PLUGIN_ACTION_CLOSE_PROJECT,
                                      PLUGIN_ACTION_IMPORT_PROJECT, PLUGIN_ACTION_DUPLICATE_PROJECT})
            EXPECT_TRUE(Page().Of(action).empty()) << action;
        EXPECT_TRUE(app_.HasProject());
        EXPECT_EQ(app_.IsProjectModified(), 1);
        EXPECT_FALSE(frame_->Build().IsBuilding());
    }
    Page().calls.clear();
    QCloseEvent close;
    // A close event the frame ignores leaves the window open; the page is still asked once.
    QApplication::sendEvent(frame_.get(), &close);
    EXPECT_FALSE(close.isAccepted()) << "the window stays with the refused value";
    EXPECT_EQ(asked(), 1u);

    // Showing a pane (twice: as it was) and an edit command leave the editors alone.
    for (const int id : {kCmdOutputView, kCmdOutputView, kCmdUndo}) {
        // Showing the output pane twice and an undo must not ask the page to take its edits.
        Page().calls.clear();
        frame_->OnCommand(id);
        EXPECT_EQ(asked(), 0u) << id;
    }

    // With an answer of 1, the save goes ahead, and the commit is the first call the page records,
    // before the save.
    Page().commitAnswer = 1;
    Page().calls.clear();
    frame_->OnCommand(kCmdSaveProject);
    ASSERT_EQ(asked(), 1u);
    ASSERT_EQ(Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size(), 1u);
    EXPECT_EQ(Page().calls.front().param, static_cast<uintptr_t>(PLUGIN_PAGE_COMMIT_EDITS)) << "taken before the save";
    EXPECT_EQ(app_.IsProjectModified(), 0);
}
