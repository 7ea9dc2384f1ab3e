// The workbench's keys on a real X server with the real plug-ins: every key of the accelerator
// table reaches its command with the focus on the Resources page and on the wave-table page, and
// in the wave-table page's text mode each key does its edit in the editor (the page takes the edit
// keys first, as the host hands it every key) and Ctrl+S saves. The status bar's CAP and NUM indicators follow the
// keyboard's locks.
#include "platform/MessageBox.h"
#include "plugins/wavetable/gui/IDTSourceEditor.h"
#include "workbench/AppState.h"
#include "workbench/FrameCommands.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/StatusIndicators.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "BoxRecorder.h"
#include "DesktopCheck.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

// Last, for its macros; the file compiles alone (DEFINES in CMakeLists.txt).
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

using respane_test::Q;

// The first wave's high pitch in a wave-table file; -1 when it holds none.
int TableHighPitch(const fs::path& json) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(testing_support::ReadFileText(json.string())));
    const QJsonValue value = doc.object()["IDT_Instruments"]
                                 .toArray()
                                 .at(0)
                                 .toObject()["WaveInfo"]
                                 .toArray()
                                 .at(0)
                                 .toObject()["Wave_HPitch"];
    return value.isDouble() ? value.toInt() : -1;
}

// The key, to the widget with the focus in the frame's window, made active first; then the events
// the key's command left.
void Press(MainFrame& frame, const S_Accelerator& key) {
    ASSERT_TRUE(desktop_check::SendKeyToFocus(&frame, key.key.key(), key.key.keyboardModifiers()));
    desktop_check::Drain();
}

// With the focus where `focus` put it, each key of the table fires the frame's accelerator and runs
// its command when the command is enabled (the page decides the edit commands by its mode).
void EachKeyReachesTheFrame(MainFrame& frame, const char* where) {
    for (const S_Accelerator& key : Accelerators()) {
        auto* accelerator = frame.findChild<QAction*>(QStringLiteral("Accelerator %1").arg(key.id));
        ASSERT_NE(accelerator, nullptr) << key.id;
        frame.UpdateCommandStates();
        const bool enabled = frame.Action(key.id)->isEnabled();
        QSignalSpy fired(accelerator, &QAction::triggered);
        QSignalSpy ran(frame.Action(key.id), &QAction::triggered);
        Press(frame, key);
        EXPECT_EQ(fired.count(), 1) << where << ": key of " << key.id << " did not reach the frame";
        EXPECT_EQ(ran.count(), enabled ? 1 : 0) << where << ": command " << key.id;
    }
}

TEST(FrameKeys, EachAcceleratorReachesItsCommandOnEveryPage) {
    desktop_check::NamedApplication qapp("FrameKeys_test");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);
    // A save in text mode reads the text through the .idt reader beside the program.
    fs::copy_file(testing_support::BinDir() + "/Idtload.so", bin / "Idtload.so", fs::copy_options::overwrite_existing);
    const std::string sbp = respane_test::MakeProject(root.path(), "Demo", respane_test::kFive);
    const fs::path project = root.path() / "Demo";
    respane_test::AttachWaveTable(
        sbp, project, "QxTemplateIDT.json",
        R"({ "IDT_Instruments" : [ { "Instrument_Index" : 0, "WaveInfo" : [ { "Wave_FileName" : "speech1_8k",)"
        R"( "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48, "Wave_HPitch" : 72 } ] } ],)"
        R"( "IDT_Drums" : [], "IDT_SearchPath" : [ "sounds" ] })");

    AppState app;
    desktop_check::StartAs(app, bin);
    testing_support::BoxRecorder boxes(platform::IDNO);
    std::chrono::milliseconds now{0};  // the text editor's clock (below), outliving the frame
    {
        MainFrame frame(app, S_ConsoleOptions{});
        frame.resize(1100, 760);
        ASSERT_TRUE(desktop_check::ShowHosted(frame));
        // No window manager activates the window on this server: it asks for the focus itself.
        ASSERT_TRUE(desktop_check::MakeActive(&frame));
        const QString sbpPath = Q(sbp);
        ASSERT_EQ(desktop_check::OpenProject(app, frame, sbpPath), 1);
        ASSERT_EQ(frame.Tabs()->count(), 2);

        // The Resources page, its list in focus.
        frame.Tabs()->setCurrentIndex(0);
        QTableView* list = respane_test::ResourceTable(frame);
        ASSERT_NE(list, nullptr);
        list->selectRow(1);
        ASSERT_TRUE(desktop_check::FocusOn(list));
        EachKeyReachesTheFrame(frame, "Resources page");
        EXPECT_EQ(list->model()->rowCount(), 5) << "no key of the frame removed a resource";

        // The wave-table page in its tree mode, the tree in focus.
        frame.Tabs()->setCurrentIndex(1);
        QWidget* table = desktop_check::PageTitled(frame.PageArea(), QStringLiteral("MIDI WaveTable Window"));
        ASSERT_NE(table, nullptr);
        auto* tree = table->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(desktop_check::FocusOn(tree));
        EachKeyReachesTheFrame(frame, "wave-table page");

        // Text mode: each key does its edit in the editor.
        auto* textMode = table->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kTextModeButton));
        ASSERT_NE(textMode, nullptr);
        QTest::mouseClick(textMode, Qt::LeftButton);
        // The page's editor, made by the plug-in the host loaded (its class is the plug-in's copy).
        auto* control = qobject_cast<QsciScintilla*>(table->findChild<QWidget*>(QStringLiteral("Editor")));
        ASSERT_NE(control, nullptr);
        ASSERT_STREQ(control->metaObject()->className(), "wavetable::CIDTSourceEditor");
        auto* editor = static_cast<wavetable::CIDTSourceEditor*>(control);
        ASSERT_TRUE(editor->isVisible());
        // The editor ignores an edit that follows the one before within its interval (its own check
        // covers that). Its clock here stands still while a key is handled and moves on by the
        // interval between two keys, as a designer's keys come.
        using wavetable::EditGuard;
        editor->Guard() = EditGuard([&now] { return now; });
        ASSERT_TRUE(desktop_check::FocusOn(editor));
        QStringList history = {editor->text()};  // the text after each change
        const QString head = editor->text().left(3);
        const auto cursorAtStart = [&] { editor->setCursorPosition(0, 0); };
        const auto selectHead = [&] { editor->setSelection(0, 0, 0, 3); };
        const auto findDialog = [&]() -> QDialog* {
            for (QDialog* dialog : editor->findChildren<QDialog*>())
                if (dialog->isVisible()) return dialog;
            return nullptr;
        };
        struct Step {
            std::function<void()> prepare;
            std::function<bool()> done;
        };
        const std::map<int, Step> steps = {
            {kCmdCopy, {selectHead, [&] { return QApplication::clipboard()->text() == head; }}},
            {kCmdCut,
             {selectHead,
              [&] { return QApplication::clipboard()->text() == head && editor->text() == history.back().mid(3); }}},
            {kCmdDelete, {cursorAtStart, [&] { return editor->text() == history.back().mid(1); }}},
            {kCmdPaste, {cursorAtStart, [&] { return editor->text() == head + history.back(); }}},
            {kCmdUndo, {[] {}, [&] { return editor->text() == history[history.size() - 2]; }}},
            {kCmdRedo, {[] {}, [&] { return editor->text() == history[history.size() - 2]; }}},
            {kCmdSelectAll, {cursorAtStart, [&] { return editor->selectedText() == editor->text(); }}},
            {kCmdFind, {[] {}, [&] { return findDialog() && findDialog()->windowTitle() == "Find Window"; }}},
            {kCmdReplace, {[] {}, [&] { return findDialog() && findDialog()->windowTitle() == "Replace Window"; }}},
            // In the frame's window again (not the find dialog the steps before opened), the first
            // wave's high pitch set to its key in the text: the save writes it into the table file.
            {kCmdSaveProject,
             {[&] {
                  if (QDialog* dialog = findDialog()) dialog->hide();
                  static const QRegularExpression root(
                      QStringLiteral("(DEFROOT \"[^\"]*\" <\\w+=)([^,>]+)(.*, \\w+=)([^,>]+)>"));
                  QString text = editor->text();
                  const QRegularExpressionMatch m = root.match(text);
                  ASSERT_TRUE(m.hasMatch()) << text.toStdString();
                  editor->setText(text.replace(m.capturedStart(4), m.capturedLength(4), m.captured(2)));
              },
              [&] { return TableHighPitch(project / "QxTemplateIDT.json") == 60; }}},
        };
        for (const S_Accelerator& key : Accelerators()) {
            const auto step = steps.find(key.id);
            ASSERT_NE(step, steps.end()) << "no text-mode step for " << key.id;
            step->second.prepare();
            ASSERT_TRUE(desktop_check::FocusOn(editor));
            now += EditGuard::kInterval;
            Press(frame, key);
            // A loaded machine may take a while over the clipboard's round trips to the server.
            EXPECT_TRUE(QTest::qWaitFor(step->second.done, 5000))
                << "text mode: key of " << key.id << "; last box: " << testing_support::LastBox().text
                << "; text now:\n"
                << editor->text().left(80).toStdString();
            if (editor->text() != history.back()) history << editor->text();
        }
        if (QDialog* dialog = findDialog()) dialog->hide();
        app.SetModified(0);
    }
}

// The CAP and NUM indicators follow the locks the X server's keyboard holds.
TEST(FrameKeys, LockIndicatorsFollowTheKeyboard) {
    desktop_check::NamedApplication qapp("FrameKeys_test");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, respane_test::InstallWorkbench);
    AppState app;
    desktop_check::StartAs(app, bin);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned num = XkbKeysymToModifiers(display, XK_Num_Lock);
    ASSERT_NE(num, 0u);
    const auto lock = [&](unsigned mask, bool on) {
        XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(display, False);
    };
    lock(LockMask | num, false);
    {
        MainFrame frame(app, S_ConsoleOptions{});
        ASSERT_TRUE(desktop_check::ShowHosted(frame));
        ASSERT_TRUE(ReadLockKeys().readable);
        QLabel* cap = frame.Indicators()->Label(59137);
        QLabel* numLabel = frame.Indicators()->Label(59138);
        ASSERT_TRUE(cap && numLabel);
        EXPECT_TRUE(cap->isVisible());
        // The frame's idle timer reads them again within its period.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cap->isEnabled() && !numLabel->isEnabled(); }, 3000));
        lock(LockMask, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cap->isEnabled() && !numLabel->isEnabled(); }, 3000));
        lock(num, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cap->isEnabled() && numLabel->isEnabled(); }, 3000));
        lock(LockMask | num, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cap->isEnabled() && !numLabel->isEnabled(); }, 3000));
    }
    XCloseDisplay(display);
}

}  // namespace
