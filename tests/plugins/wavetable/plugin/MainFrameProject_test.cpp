// The wave-table page in the workbench's main frame: its tab, its place in the page area, its lines
// in the output pane, and the project commands reaching the real plug-in.
#include "interfaces/PluginInterface.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/PaneView.h"

#include "tests/plugins/wavetable/WorkbenchCopy.h"

#include "OffscreenApp.h"
#include "BoxRecorder.h"
#include "FrameTexts.h"
#include "test_support.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The section name under which both the .sbp and the .twp list the table file, as ExtFile1.
constexpr char kTable[] = "Audio - Internal Instrument Definition Table File";

using testing_support::TreeTexts;

// <root>/Demo: Demo.sbp, AudioRes/AudioRes.twp and a table of instrument 53 with the sample
// "welcome" (sounds/welcome.wav) and instrument 54 without samples; answers the .sbp's path.
std::string WriteDemoProject(const fs::path& root) {
    const fs::path project = root / "Demo";
    fs::create_directories(project / "AudioRes");
    fs::create_directories(project / "sounds");
    fs::create_directories(project / "more");
    testing_support::WriteFileText((project / "sounds/welcome.wav").string(), "RIFF");
    testing_support::WriteFileText((project / "QxTemplateIDT.json").string(),
                                   R"({ "IDT_Instruments" : [ { "Instrument_Index" : 53, "WaveInfo" : [ {
        "Wave_FileName" : "welcome", "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48,
        "Wave_HPitch" : 72 } ] }, { "Instrument_Index" : 54, "WaveInfo" : [] } ], "IDT_SearchPath" : [ "sounds" ] })");
    const std::string sbp = (project / "Demo.sbp").string();
    // The .sbp names the tool project (AudioRes/AudioRes.twp) and, under kTable, the table file
    // relative to the project folder.
    testing_support::WriteFileText(
        sbp, std::string("[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n[") + kTable +
                 "]\nExtFile1=QxTemplateIDT.json\n");
    testing_support::WriteFileText((project / "AudioRes/AudioRes.twp").string(), "[Project]\nBodyName=KV3310\n");
    return sbp;
}

}  // namespace

TEST(WavetablerMainFrame, OpenEditCloseAsksAndSaves) {
    testing_support::TempDir root;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root.file("config")));
    const fs::path bin = root.path() / "bin";
    wavetable_test::InstallWorkbench(bin);

    const fs::path project = root.path() / "Demo";
    const std::string sbp = WriteDemoProject(root.path());
    const std::string twp = (project / "AudioRes/AudioRes.twp").string();

    AppState app;
    app.SetProgramPath(QString::fromStdString((bin / "soundbench").string()));
    app.LoadProgramSettings();
    // Every message box is answered Yes, so closing the project saves.
    testing_support::BoxRecorder boxes(platform::IDYES);
    {
        MainFrame frame(app, S_ConsoleOptions{});
        ASSERT_TRUE(frame.CreateHost());
        const QString sbpPath = QString::fromStdString(sbp);
        app.SetProjectPath(sbpPath, AppState::kProjectFile);
        app.SetChipName("KV3310");
        // OpenProject answers 1 on success; the tree then shows the table's instrument 53.
        ASSERT_EQ(frame.Projects().OpenProject("KV3310", sbpPath), 1);
        EXPECT_TRUE(TreeTexts(frame.PageArea()).contains("INS53"));
        EXPECT_EQ(frame.Host().IsAnyPluginModified(), 0);

        // An edit: one more search folder, as the host hands folders over.
        SearchDirBlock block{};
        block.count = 2;
        for (const auto& [slot, folder] : {std::pair{0, project / "sounds"}, std::pair{1, project / "more"}}) {
            const std::u16string text = QString::fromStdString(folder.string()).toStdU16String();
            std::memcpy(block.folders[slot], text.data(), text.size() * sizeof(char16_t));
        }
        // Handing over the folders counts as an edit, which the host sees as a modification.
        frame.Host().BroadcastAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_SET_DIRS, &block);
        EXPECT_EQ(frame.Host().IsAnyPluginModified(), 1);

        testing_support::shownBoxes.clear();
        // Closing asks once; the Yes saves the table with the new folder and records in the .twp
        // the table's relative path and absolute path, separated by a comma.
        EXPECT_TRUE(frame.Projects().OnCommand(kCmdCloseProject));
        ASSERT_EQ(testing_support::shownBoxes.size(), 1u);
        EXPECT_EQ(testing_support::shownBoxes[0].text, "Do you want to save all modifications to the current project?");
        const std::string json = testing_support::ReadFileText((project / "QxTemplateIDT.json").string());
        EXPECT_NE(json.find("more"), std::string::npos) << json;
        EXPECT_EQ(GetProfileString(twp, kTable, "ExtFile1", ""),
                  "../QxTemplateIDT.json," + (project / "QxTemplateIDT.json").string());
        // After the close the page's tree no longer shows the table, and no project is open.
        EXPECT_FALSE(TreeTexts(frame.PageArea()).contains("INS53"));
        EXPECT_FALSE(app.HasProject());
    }
}

TEST(WavetablerMainFrame, TabPageAndOutputLine) {
    testing_support::TempDir root;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root.file("config")));
    const fs::path bin = root.path() / "bin";
    wavetable_test::InstallWorkbench(bin);
    AppState app;
    app.SetProgramPath(QString::fromStdString((bin / "soundbench").string()));
    app.LoadProgramSettings();
    MainFrame frame(app, S_ConsoleOptions{});
    frame.resize(1000, 700);
    frame.show();
    ASSERT_TRUE(frame.CreateHost());
    QApplication::processEvents();

    ASSERT_EQ(frame.Tabs()->count(), 1);
    EXPECT_EQ(frame.Tabs()->tabText(0), "MIDI Wavetable");
    QWidget* page = wavetable_test::PageIn(frame.PageArea());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    // The page fills the page area except for one pixel at its left.
    const auto filled = [&] { return page->geometry() == frame.PageArea()->rect().adjusted(1, 0, 0, 0); };
    EXPECT_TRUE(filled()) << page->geometry().width() << "x" << page->geometry().height() << " in "
                          << frame.PageArea()->width() << "x" << frame.PageArea()->height();
    // After a resize the page still fills the larger area.
    frame.resize(1200, 800);
    QApplication::processEvents();
    EXPECT_GT(frame.PageArea()->width(), 1000);
    EXPECT_TRUE(filled()) << page->geometry().width() << " in " << frame.PageArea()->width();

    // No tool project: applying the table fails, and the plug-in's line lands in the output pane.
    frame.Host().BroadcastAction(PLUGIN_ACTION_SAVE_PROJECT, 0, nullptr);
    // The plug-in's failure line is searched among all of the output pane's rows.
    PaneView* output = frame.PaneList(FrameView::Pane::Output);
    QStringList rows;
    for (int i = 0; i < output->count(); ++i) rows << output->item(i)->text();
    EXPECT_TRUE(rows.join('\n').contains("Apply MIDI wave table setting failed. Can't find Tonewright project path."))
        << rows.join('\n').toStdString();
}

// The tree's Delete key in the workbench: Edit > Delete is enabled while the key has work, the key
// deletes once (the menu's shortcut does not run as well), and Ctrl+Z brings the delete back.
TEST(WavetablerMainFrame, TheTreesDeleteKeyAgreesWithTheEditMenuAndCtrlZTakesItBack) {
    testing_support::TempDir root;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root.file("config")));
    const fs::path bin = root.path() / "bin";
    wavetable_test::InstallWorkbench(bin);
    const QString sbp = QString::fromStdString(WriteDemoProject(root.path()));
    AppState app;
    app.SetProgramPath(QString::fromStdString((bin / "soundbench").string()));
    app.LoadProgramSettings();
    // Boxes are answered No here.
    testing_support::BoxRecorder boxes(platform::IDNO);
    MainFrame frame(app, S_ConsoleOptions{});
    frame.resize(1000, 700);
    frame.show();
    ASSERT_TRUE(frame.CreateHost());
    app.SetProjectPath(sbp, AppState::kProjectFile);
    app.SetChipName("KV3310");
    ASSERT_EQ(frame.Projects().OpenProject("KV3310", sbp), 1);
    QApplication::setActiveWindow(&frame);
    QApplication::processEvents();
    // The page's tree is found by its object name.
    auto* tree = frame.PageArea()->findChild<QTreeWidget*>("1006");
    ASSERT_NE(tree, nullptr);
    const auto item = [&](const char* text) {
        return tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    // Refreshes the command states before reading one, so the answer matches the current
    // selection.
    const auto enabled = [&](int id) {
        frame.UpdateCommandStates();
        return frame.Action(id)->isEnabled();
    };
    tree->setFocus();
    // The message is printed only on failure, explaining why Delete should be disabled.
    EXPECT_FALSE(enabled(kCmdDelete)) << "\"Global Setting\" is selected";
    ASSERT_NE(item("INS53"), nullptr);
    // A press counts on the item's label, right of its icon.
    const QRect row = tree->visualItemRect(item("INS53"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(row.left() + tree->iconSize().width() + 8, row.center().y()));
    ASSERT_TRUE(item("INS53")->isSelected());
    EXPECT_TRUE(enabled(kCmdDelete));
    // Nothing has been deleted yet, so Undo is disabled.
    EXPECT_FALSE(enabled(kCmdUndo));

    // The delete selects the next instrument: a second delete on the same key would take it too.
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(item("INS53"), nullptr);
    ASSERT_NE(item("INS54"), nullptr) << "one key, one delete";
    EXPECT_TRUE(item("INS54")->isSelected());
    EXPECT_EQ(frame.Host().IsAnyPluginModified(), 1);
    EXPECT_TRUE(enabled(kCmdUndo));

    // Ctrl+Z brings INS53 back with its sample "welcome" and selects it; the single undo is then
    // used up.
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(item("INS53"), nullptr);
    EXPECT_NE(item("welcome"), nullptr);
    EXPECT_TRUE(item("INS53")->isSelected());
    EXPECT_FALSE(enabled(kCmdUndo));

    // Edit > Delete runs the same delete as the key.
    ASSERT_TRUE(enabled(kCmdDelete));
    // The menu action deletes the selected INS53, as the key did.
    frame.Action(kCmdDelete)->trigger();
    EXPECT_EQ(item("INS53"), nullptr);
    EXPECT_NE(item("INS54"), nullptr);
}
