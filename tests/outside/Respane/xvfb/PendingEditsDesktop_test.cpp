// A value typed into an editor and not yet confirmed with Return, on a real X server with both real
// plug-ins: a Boost cell of the Resources page, the wave table's Release cell in its property grid
// and a search folder in its directory page's path field. Ctrl+S, Build, Close Project, Exit and a
// switch of page each take the value first: it reaches the disk (or the table, for a page switch),
// and the title's "*" says whether anything is left unsaved. A value the table refuses stops each
// of them, with the reason in a box and the editor still open.
#include "workbench/AppState.h"
#include "workbench/FrameCommands.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/QtMessageBox.h"
#include "outside/Respane/ResourceTable.h"
#include "plugins/wavetable/TreeLogic.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ProjectFrame.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "DesktopCheck.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

// Named: the desktop checks compile in batches, where anonymous namespaces of two files are one.
namespace pending_edits {

using respane_test::BoxAnswerer;
using respane_test::kResourcesTab;
using respane_test::kWaveTableTab;
using respane_test::Q;
using testing_support::ReadFileText;

constexpr int kBuildDeadlineMs = 120000;

const char kTable[] = R"({ "IDT_Instruments" : [ { "Instrument_Index" : 0, "Instrument_Expand" : 1,)"
                      R"( "VolumeEnvelop" : [ 0.5, 1.0, 0.75, 2.0 ], "WaveInfo" : [ { "Wave_FileName" : "speech1_8k",)"
                      R"( "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48, "Wave_HPitch" : 72 } ] } ],)"
                      R"( "IDT_Drums" : [], "Instruments_Expand" : 1, "IDT_SearchPath" : [ "sounds" ] })";

// One editor of the check table: how it is opened with a value typed in, and whether that value
// is in the table file on disk.
struct S_Editor {
    const char* name;
    int tab;
    std::function<QLineEdit*(class PendingEditsDesktop&)> open;
    std::function<bool(class PendingEditsDesktop&)> onDisk;
};

class PendingEditsDesktop
    : public desktop_check::SharedApplication<PendingEditsDesktop, respane_test::ProjectFrameDesktop> {
public:
    static constexpr char kApplicationName[] = "PendingEditsDesktop_test";
    static void SetUpTestSuite() {
        SharedApplication::SetUpTestSuite();
        // Exit closes the window, which the next case shows again.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    PendingEditsDesktop() : SharedApplication(QSize(1200, 800)) {}

    // A project of five resources and a wave table, open in the shown, active frame.
    bool OpenNew(const std::string& name) {
        if (!OpenFive(name, kTable)) return false;
        // The keys the opening filled in are saved: the check starts with nothing unsaved.
        frame->OnCommand(kCmdSaveProject);
        desktop_check::Drain();
        return desktop_check::MakeActive(frame.get());
    }
    QJsonObject Table() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFileText(Json().string()))).object();
    }

    // Clicks the tab of page `tab`: the frame switches (or, with a value refused, stays) while the
    // click is handled.
    void ClickTab(int tab) {
        QTabBar* tabs = frame->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        desktop_check::Drain();
    }
    // Res1's Boost cell: selected, F2, the text replaced by `typed`, no Return.
    QLineEdit* TypeBoost(const QString& typed) {
        ShowTab(kResourcesTab);
        QTableView* view = respane_test::ResourceTable(*frame);
        if (view == nullptr) return nullptr;
        const QModelIndex cell = view->model()->index(1, respane::kColBoost);
        view->setCurrentIndex(cell);
        view->setFocus();
        if (!desktop_check::SendKey(view, Qt::Key_F2)) return nullptr;
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
        if (editor == nullptr) return nullptr;
        editor->selectAll();
        if (!desktop_check::SendText(editor, typed)) return nullptr;
        return editor;
    }
    QLineEdit* TypeSearchFolder() {
        ShowTab(kWaveTableTab);
        auto* list = WaveTablePage()->findChild<QListWidget*>(QLatin1String(wavetable::widget_names::kResourceDirList));
        if (list == nullptr) return nullptr;
        ClickTreeItem(QString::fromUtf16(wavetable::kResourceDirText),
                      [&] { return list->isVisible() && list->count() > 0; });
        if (list->count() == 0) return nullptr;
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        auto* editor = list->viewport()->findChild<QLineEdit*>(QLatin1String(wavetable::widget_names::kValueEditor));
        if (editor == nullptr || !editor->isVisible()) return nullptr;
        // The designer's other folder of the same recordings: the table's samples are found there too.
        fs::copy(folder_ / "sounds", folder_ / "voices");
        editor->selectAll();
        if (!desktop_check::SendText(editor, Q((folder_ / "voices").string()))) return nullptr;
        return editor;
    }
};

// Sends a key to the widget with the focus in the frame's window, as the keyboard does.
void PressKey(MainFrame& frame, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    ASSERT_TRUE(desktop_check::SendKeyToFocus(&frame, key, modifiers));
}

// Gives the command `id` as the user does once its toolbar button or menu item shows it enabled
// (the frame brings its commands' states up to date on a timer).
void RunWhenEnabled(MainFrame& frame, int id, const std::function<void(QAction*)>& give) {
    QAction* action = frame.Action(id);
    ASSERT_TRUE(desktop_check::WaitFor([action] { return action->isEnabled(); },
                                       "the command \"" + action->text().toStdString() + "\" enabled"));
    give(action);
}

// How each command of the check table is given, and whether it leaves the window and the project.
struct S_Command {
    const char* name;
    std::function<void(PendingEditsDesktop&, MainFrame&, int editorTab)> run;
    bool closesProject;
    bool closesWindow;
    bool savesFirst;  // a page switch takes the value into the table; the save is the user's next step
};

const S_Command kCommands[] = {
    {"Ctrl+S", [](PendingEditsDesktop&, MainFrame& frame, int) { PressKey(frame, Qt::Key_S, Qt::ControlModifier); },
     false, false, true},
    {"Build",
     [](PendingEditsDesktop&, MainFrame& frame, int) {
         RunWhenEnabled(frame, BuildSession::kCmdBuild, [&](QAction* build) {
             QTest::mouseClick(frame.ToolBar()->widgetForAction(build), Qt::LeftButton);
         });
         EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.Build().IsBuilding(); }, kBuildDeadlineMs));
     },
     false, false, true},
    {"Close Project",
     [](PendingEditsDesktop&, MainFrame& frame, int) {
         RunWhenEnabled(frame, kCmdCloseProject, [](QAction* close) { close->trigger(); });
     },
     true, false, true},
    {"Exit",
     [](PendingEditsDesktop&, MainFrame& frame, int) {
         RunWhenEnabled(frame, kCmdExit, [](QAction* exit) { exit->trigger(); });
     },
     false, true, true},
    {"switching page",
     [](PendingEditsDesktop& check, MainFrame&, int editorTab) {
         check.ClickTab(editorTab == kResourcesTab ? kWaveTableTab : kResourcesTab);
     },
     false, false, false},
};

// The check table: every editor with every command; the value typed is on disk afterwards (after
// a page switch: in the table, the title starred, and on disk after the Ctrl+S that follows).
TEST_F(PendingEditsDesktop, ATypedValueIsTakenByEveryCommand) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    const S_Editor editors[] = {
        {"Resources Boost cell", kResourcesTab, [](PendingEditsDesktop& c) { return c.TypeBoost("7"); },
         [](PendingEditsDesktop& c) {
             return ReadFileText(c.Twp().string()).find("Res1=speech2_16k.wav, 5, 8000, 7,") != std::string::npos;
         }},
        {"wave-table Release cell", kWaveTableTab,
         [](PendingEditsDesktop& c) { return c.TypeRelease(QStringLiteral("1.25")); },
         [](PendingEditsDesktop& c) {
             const QJsonArray envelope =
                 c.Table()["IDT_Instruments"].toArray().at(0).toObject()["VolumeEnvelop"].toArray();
             return envelope.size() == 4 && envelope.at(3).toDouble() == 1.25;
         }},
        {"directory page's folder field", kWaveTableTab, [](PendingEditsDesktop& c) { return c.TypeSearchFolder(); },
         [](PendingEditsDesktop& c) {
             // Stored relative to the table file or as typed: the folder's name tells.
             for (const QJsonValue& folder : c.Table()["IDT_SearchPath"].toArray())
                 if (folder.toString().contains(QStringLiteral("voices"))) return true;
             return false;
         }},
    };
    int made = 0;
    for (const S_Editor& editor : editors) {
        for (const S_Command& command : kCommands) {
            SCOPED_TRACE(std::string(editor.name) + " then " + command.name);
            ASSERT_TRUE(OpenNew("P" + std::to_string(++made)));
            ASSERT_FALSE(Starred());
            ASSERT_NE(editor.open(*this), nullptr) << "the editor did not open";
            BoxAnswerer boxes;
            command.run(*this, *frame, editor.tab);
            const auto ended = [&] {
                return editor.onDisk(*this) && !Starred() && app.HasProject() == !command.closesProject &&
                       frame->isVisible() == !command.closesWindow;
            };
            if (!command.savesFirst) {
                (void)desktop_check::WaitFor([&] { return Starred(); }, "the title's \"*\" after the switch");
                desktop_check::Drain();
                EXPECT_TRUE(Starred()) << "the value is in the table, not yet saved";
                EXPECT_FALSE(editor.onDisk(*this));
                PressKey(*frame, Qt::Key_S, Qt::ControlModifier);
            }
            // The end state waited for; each part of it then checked on its own, saying which failed.
            (void)QTest::qWaitFor(ended, desktop_check::kDeadlineMs);
            EXPECT_TRUE(editor.onDisk(*this)) << boxes.texts.join(" | ").toStdString();
            EXPECT_FALSE(Starred()) << frame->windowTitle().toStdString();
            EXPECT_EQ(app.HasProject(), !command.closesProject);
            EXPECT_EQ(frame->isVisible(), !command.closesWindow);
            if (app.HasProject()) {
                EXPECT_EQ(app.IsProjectModified(), 0);
            }
        }
    }
}

// A Boost the table refuses stops every command of the table: its reason in a box, nothing
// written, the project and the window as they were, the editor still open with the text typed.
TEST_F(PendingEditsDesktop, ARefusedValueStopsTheCommand) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    int made = 0;
    for (const S_Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(OpenNew("R" + std::to_string(++made)));
        const std::string twp = ReadFileText(Twp().string());
        QLineEdit* editor = TypeBoost("loud");
        ASSERT_NE(editor, nullptr) << "the editor did not open";
        BoxAnswerer boxes;
        command.run(*this, *frame, kResourcesTab);
        ASSERT_TRUE(desktop_check::WaitFor([&] { return !boxes.texts.isEmpty(); }, "the box of the refusal"));
        desktop_check::Drain();
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" | ").toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("the volume boost must be a number of dB")) << boxes.texts[0].toStdString();
        EXPECT_EQ(ReadFileText(Twp().string()), twp);
        EXPECT_TRUE(app.HasProject());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->Tabs()->currentIndex(), kResourcesTab);
        EXPECT_FALSE(Starred());
        QTableView* view = respane_test::ResourceTable(*frame);
        auto* open = qobject_cast<QLineEdit*>(view->indexWidget(view->model()->index(1, respane::kColBoost)));
        ASSERT_NE(open, nullptr) << "the editor was closed";
        EXPECT_EQ(open->text(), "loud");
        // Escape drops the text: the next case starts from a closed editor.
        ASSERT_TRUE(desktop_check::SendKey(open, Qt::Key_Escape));
    }
}

}  // namespace pending_edits
