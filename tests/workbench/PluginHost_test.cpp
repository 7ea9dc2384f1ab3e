/*
 * Tests PluginHost against test plug-ins copied from the build tree into <root>/bin/Plugins.
 * Recorder plug-ins export a RecorderState_ function whose state logs every DoAction call and
 * holds values the test sets to steer the plug-in's answers. The fixture lays out the program,
 * template and project folders first, because the host finds plug-ins and templates from the
 * program path. Create loads the modules and adds tabs through RecordingTabs. Later calls such as
 * tab changes, edit queries, opening, saving, build preparation and duplication are checked
 * against each module's recorded calls and against the rows and boxes RecordingMessages keeps as
 * "level text".
 */
#include "workbench/PluginHost.h"

#include "platform/DynamicLoader.h"
#include "platform/ProfileFile.h"
#include "tests/workbench/plugins/RecorderState.h"
#include "workbench/AppState.h"
#include "workbench/FrameController.h"
#include "workbench/LinkManager.h"

#include "test_support.h"

#include <QInputDevice>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace {

// Turns the std::string paths from the test helpers into QString.
QString PluginHostQ(const std::string& s) { return QString::fromStdString(s); }

// One tab as the host appended it: caption, image index and the packed data word.
struct Tab {
    QString text;
    int image;
    quint32 data;
};

// TabSink that stores tabs, the selection and visibility in fields instead of drawing them; it
// returns no host widget.
class RecordingTabs : public TabSink {
public:
    QWidget* HostWidget() override { return nullptr; }
    void AppendTab(const QString& text, int image, quint32 data) override { tabs.push_back({text, image, data}); }
    int TabCount() override { return static_cast<int>(tabs.size()); }
    quint32 TabData(int index) override { return tabs[static_cast<size_t>(index)].data; }
    void SelectTab(int index) override { selected = index; }
    void SetTabsVisible(bool v) override { visible = v; }
    std::vector<Tab> tabs;
    int selected = -1;
    bool visible = false;
};

// Keeps boxes and rows as "level text", so a test can check the level with startsWith.
class RecordingMessages : public HostMessages {
public:
    void ShowMessageBox(const QString& text, int level) override { boxes << QString("%1 %2").arg(level).arg(text); }
    void OutputRow(const QString& text, int level) override { rows << QString("%1 %2").arg(level).arg(text); }
    QStringList boxes;
    QStringList rows;
};

// <root>/bin/soundbench with its Plugins folder, <root>/Templates/AudioRes, a project in <root>/Proj.
class PluginHostTest : public testing::Test {
protected:
    // The template folder holds one tool project and one extra file, so tests can see which
    // template files are copied. The program path is set before any host is made, since the host
    // finds plug-ins in bin/Plugins relative to it.
    PluginHostTest() {
        for (const char* folder : {"bin/Plugins", "Templates/AudioRes", "Proj"})
            fs::create_directories(root_.path() / folder);
        WriteFileText(root_.file("Templates/AudioRes/AudioRes.twp"), "[Resources]\n");
        WriteFileText(root_.file("Templates/AudioRes/notes.txt"), "template notes");
        app_.SetProgramPath(PluginHostQ(root_.file("bin/soundbench")));
    }

    // The installed name decides load order and whether a plug-in counts as preferred; the variant
    // decides its behaviour.
    void Install(const char* variant, const char* as) {
        fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/" + variant + ".so",
                      root_.file(std::string("bin/Plugins/") + as));
    }
    // The host is kept in host_ so State can reach its modules. commandLine selects console
    // support instead of GUI support.
    PluginHost& MakeHost(bool commandLine = false) {
        host_ = std::make_unique<PluginHost>(app_, links_, &tabs_, &messages_, app_.GetAppPath(AppState::kPluginFolder),
                                             commandLine);
        return *host_;
    }
    // Looks up RecorderState_ in the module at that load-order index and returns the state it
    // points to.
    RecorderState& State(size_t module) {
        auto state =
            reinterpret_cast<PFN_RecorderState>(platform::ModuleSymbol(host_->Modules().at(module), "RecorderState_"));
        EXPECT_NE(state, nullptr);
        return *state();
    }
    std::string ProjectFile() const { return root_.file("Proj/Proj.sbp"); }
    // Writes the project file, then sets it as the open project in AppState.
    void OpenProject(const std::string& sbp) {
        WriteFileText(ProjectFile(), sbp);
        app_.SetProjectPath(PluginHostQ(ProjectFile()), AppState::kProjectFile);
    }

    testing_support::TempDir root_;
    AppState app_;
    CLinkManager links_;
    RecordingTabs tabs_;
    RecordingMessages messages_;
    std::unique_ptr<PluginHost> host_;
};

}  // namespace

TEST_F(PluginHostTest, PreferredPluginsLoadFirstAndHandTheFoldersOver) {
    Install("recorder", "wavetabler.so");
    Install("recorder", "Alpha.so");
    Install("recorder", "Respane.so");
    WriteFileText(root_.file("bin/Plugins/readme.txt"), "not a plug-in");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    // Respane.so loads first and wavetabler.so last, with Alpha.so between them; readme.txt is
    // skipped. Both named plug-ins count as preferred.
    EXPECT_EQ(host.PluginNames(), (QStringList{"Respane.so", "Alpha.so", "wavetabler.so"}));
    EXPECT_EQ(host.PreferredCount(), 2u);
    ASSERT_EQ(tabs_.tabs.size(), 3u);
    // After Create the first tab is selected and the tabs are shown.
    EXPECT_EQ(tabs_.selected, 0);
    EXPECT_TRUE(tabs_.visible);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(State(i).support, PLUGIN_SUPPORT_GUI_MODE);
        EXPECT_EQ(State(i).links, &links_);
        EXPECT_EQ(State(i).moduleName, host.PluginNames()[static_cast<qsizetype>(i)]);
        // The first selection: no previous tab (0xFFFF high), unselected modules 0xFFFF low.
        const auto select = State(i).Of(PLUGIN_ACTION_SELECT_PAGE);
        ASSERT_EQ(select.size(), 1u);
        EXPECT_EQ(select[0].param, i == 0 ? 0xFFFF0000u : 0xFFFFFFFFu);
    }
    EXPECT_EQ(host.CurrentPlugin(), 0);
    EXPECT_TRUE(State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS).empty());  // nothing to hand over yet

    State(0).dirsToGive = {"/sounds/a", "/sounds/b"};
    // Going from tab 0 to tab 2, module 0 is asked once for its folders. The list goes to both
    // other modules and is not set back on module 0.
    host.OnTabSelChange(2);
    EXPECT_EQ(State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS).size(), 1u);
    EXPECT_EQ(State(1).dirsTaken, State(0).dirsToGive);
    EXPECT_EQ(State(2).dirsTaken, State(0).dirsToGive);
    EXPECT_TRUE(State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_SET_DIRS).empty());
    EXPECT_EQ(host.CurrentPlugin(), 2);
    // Both selection params carry the previous tab, 0, in the high half. Module 0, no longer
    // selected, gets 0xFFFF in the low half.
    EXPECT_EQ(State(2).Of(PLUGIN_ACTION_SELECT_PAGE).back().param, 0x00000200u);
    EXPECT_EQ(State(0).Of(PLUGIN_ACTION_SELECT_PAGE).back().param, 0x0000FFFFu);
}

TEST_F(PluginHostTest, WithOnePreferredPluginModuleZeroGetsThePageRequests) {
    Install("recorder", "wavetabler.so");
    Install("recorder", "Zeta.so");
    // commandLine true gives console support. With one preferred plug-in, tab changes hand no
    // folders over, and CurrentPlugin stays at -1.
    PluginHost& host = MakeHost(true);
    ASSERT_TRUE(host.Create());
    EXPECT_EQ(State(0).support, PLUGIN_SUPPORT_CONSOLE_MODE);
    host.OnTabSelChange(1);
    host.OnTabSelChange(0);
    EXPECT_EQ(host.CurrentPlugin(), -1);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(State(i).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS).empty());
        EXPECT_TRUE(State(i).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_SET_DIRS).empty());
    }
    // A device of our own: the default one would be made (and kept) by Qt's input-device registry.
    QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    // Only the KeyPress is forwarded to module 0; the ShortcutOverride is not, so one key request
    // arrives, carrying the press event's address.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, 0, 0, 0, {}, false, 1, &keyboard);
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_F3, Qt::NoModifier, 0, 0, 0, {}, false, 1, &keyboard);
    host.ForwardKeyEvent(&press);
    host.ForwardKeyEvent(&other);
    LocateRecord record{};
    host.LocateInPlugin(&record);
    State(0).editResult = 5;
    EXPECT_EQ(host.SendEditCommand(PLUGIN_EDIT_COPY), 5);
    // Outside text mode the page is asked too: what it offers there (a tree's Delete) is enabled.
    State(0).editState = PLUGIN_EDIT_DELETE;
    int32_t bits = -1;
    // QueryEditState returns the page's mode, 0 outside text mode, and overwrites the -1 with the
    // page's edit bits.
    EXPECT_EQ(host.QueryEditState(&bits), 0);
    EXPECT_EQ(bits, static_cast<int32_t>(PLUGIN_EDIT_DELETE));
    State(0).mode = 1;
    State(0).editState = PLUGIN_EDIT_COPY | PLUGIN_EDIT_UNDO;
    // In mode 1 the call returns 1 and passes the bits on unchanged.
    EXPECT_EQ(host.QueryEditState(&bits), 1);
    EXPECT_EQ(bits, static_cast<int32_t>(PLUGIN_EDIT_COPY | PLUGIN_EDIT_UNDO));

    const auto keys = State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_KEY_MESSAGE);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].data, reinterpret_cast<intptr_t>(&press));
    EXPECT_EQ(State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_LOCATE).size(), 1u);
    EXPECT_EQ(State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_EDIT_COMMAND).at(0).data,
              static_cast<intptr_t>(PLUGIN_EDIT_COPY));
    // Module 1 gets none of the page requests; only module 0 is asked.
    for (uint32_t sub : {PLUGIN_PAGE_KEY_MESSAGE, PLUGIN_PAGE_LOCATE, PLUGIN_PAGE_EDIT_COMMAND, PLUGIN_PAGE_GET_MODE})
        EXPECT_TRUE(State(1).Of(PLUGIN_ACTION_PAGE, sub).empty()) << sub;
}

TEST_F(PluginHostTest, APaneRowGoesBackToTheCurrentPluginAsALocateRequest) {
    Install("recorder", "wavetabler.so");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    // The controller gets the host, so OnLocateRow can reach the current plug-in.
    FrameController frame(app_, &host, nullptr, {});
    LocateRecord record{};
    record.type = 3;
    record.line = 4;
    std::strcpy(record.source, "/p/bank.idt");
    std::strcpy(record.text, "sample \"kick\" not found");
    frame.HandleMessage(UWM_LOCATE, 1, reinterpret_cast<platform::LPARAM>(&record));
    const QString plain = "a plain message";
    frame.HandleMessage(UWM_OUTPUT_LOG, reinterpret_cast<platform::WPARAM>(&plain), 48);
    EXPECT_EQ(frame.OutputPane().RowText(0), "/p/bank.idt: sample \"kick\" not found");
    frame.OnLocateRow(FrameView::Pane::Output, 0);
    frame.OnLocateRow(FrameView::Pane::Output, 1);
    const auto located = State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_LOCATE);
    ASSERT_EQ(located.size(), 2u);
    EXPECT_EQ(located[0].text, "3|/p/bank.idt|4|sample \"kick\" not found");
    EXPECT_EQ(located[1].text, "2||0|a plain message");
}

TEST_F(PluginHostTest, PagesTabsAndPluginsThatCannotServe) {
    Install("onlycreate", "Only.so");
    Install("createfails", "Fails.so");
    Install("recorder2", "Two.so");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    // Fails.so fails to create and is dropped from both names and modules. Only.so loads although
    // it has no DoAction.
    EXPECT_EQ(host.PluginNames(), (QStringList{"Only.so", "Two.so"}));
    ASSERT_EQ(host.Modules().size(), 2u);
    ASSERT_EQ(tabs_.tabs.size(), 3u);
    EXPECT_EQ(tabs_.tabs[0].text, "Only");
    EXPECT_EQ(tabs_.tabs[0].data, 0u);
    // Tab data packs the module index into the high 16 bits and the page index into the low 16
    // bits, so Two.so's pages are 0x10000 and 0x10001.
    EXPECT_EQ(tabs_.tabs[1].data, (1u << 16) | 0u);
    EXPECT_EQ(tabs_.tabs[2].data, (1u << 16) | 1u);
    EXPECT_EQ(tabs_.tabs[1].text, "Two0");
    EXPECT_EQ(tabs_.tabs[2].image, 3);
    // The plug-in without DoAction has a tab and receives nothing; its answers stay at 0.
    EXPECT_EQ(host.IsAnyPluginModified(), 0);
    int32_t bits = -1;
    EXPECT_EQ(host.QueryEditState(&bits), 0);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(host.SendEditCommand(PLUGIN_EDIT_PASTE), 0);
    // Once one module reports it is modified, the host answers 1.
    State(1).modified = 1;
    EXPECT_EQ(host.IsAnyPluginModified(), 1);
}

TEST_F(PluginHostTest, ProjcorePagesShiftTheTabImages) {
    Install("recorder", "Alpha.so");
    Install("recorder2", "Projcore.so");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    // Projcore.so has two pages, so ProjcorePageCount is 2. Alpha's tab gets image 1, and
    // Projcore's pages get images 0 and 1.
    EXPECT_EQ(host.ProjcorePageCount(), 2);
    ASSERT_EQ(tabs_.tabs.size(), 3u);
    EXPECT_EQ(tabs_.tabs[0].image, 1);
    EXPECT_EQ(tabs_.tabs[1].image, 0);
    EXPECT_EQ(tabs_.tabs[2].image, 1);
}

TEST_F(PluginHostTest, NoPluginsIsAMessage) {
    PluginHost& host = MakeHost();
    // With no plug-ins Create returns false and shows one level-16 box; no tab is added.
    EXPECT_FALSE(host.Create());
    EXPECT_EQ(messages_.boxes, QStringList{"16 No plugins found. Please reinstall."});
    EXPECT_TRUE(tabs_.tabs.empty());
}

TEST_F(PluginHostTest, OpeningAProjectPreparesItAndTellsThePlugins) {
    Install("recorder", "Alpha.so");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    OpenProject("[Project_Info]\nDevice=OLD\nVersion=V0.1\n");
    host.SearchDirs().count = 3;  // left over from an earlier project
    const QString alias = app_.GetProjectPath(AppState::kProjectFilePath);
    ASSERT_EQ(host.OpenProjectInPlugins(alias, "KV3310"), 1);

    const auto& calls = State(0).calls;
    ASSERT_GE(calls.size(), 4u);
    // The last three calls must come in this order: set device, attach the search folders, open
    // the project.
    const RecordedCall& device = calls[calls.size() - 3];
    const RecordedCall& attach = calls[calls.size() - 2];
    const RecordedCall& open = calls[calls.size() - 1];
    EXPECT_EQ(device.action, PLUGIN_ACTION_SET_DEVICE);
    EXPECT_EQ(device.text, "KV3310");
    EXPECT_EQ(device.data, 6);
    EXPECT_EQ(attach.action, PLUGIN_ACTION_PAGE);
    EXPECT_EQ(attach.param, PLUGIN_PAGE_ATTACH_DIRS);
    EXPECT_TRUE(attach.blockZero);
    EXPECT_EQ(attach.data, reinterpret_cast<intptr_t>(&host.SearchDirs()));
    EXPECT_EQ(open.action, PLUGIN_ACTION_OPEN_PROJECT);
    // The plug-in is asked to open the project file's full path.
    EXPECT_EQ(open.text, PluginHostQ(ProjectFile()));

    // Opening rewrites the project file. The device is replaced, EnforceRebuild is set, PrjPath
    // holds the relative and the full tool-project path joined by a comma, and both output paths
    // become "../". The template folder's files are copied into Proj/AudioRes.
    const std::string sbp = ProjectFile();
    EXPECT_EQ(GetProfileString(sbp, "Project_Info", "Device", ""), "KV3310");
    EXPECT_EQ(GetProfileString(sbp, "Project_Status", "EnforceRebuild", ""), "1");  // another version
    const std::string twp = root_.file("Proj/AudioRes/AudioRes.twp");
    EXPECT_EQ(GetProfileString(sbp, "TonewrightPrj", "PrjPath", ""), "AudioRes/AudioRes.twp," + twp);
    EXPECT_EQ(GetProfileString(sbp, "OutputPath", "IOPath", ""), "../");
    EXPECT_EQ(GetProfileString(sbp, "OutputPath", "VXLPath", ""), "../");
    EXPECT_EQ(ReadFileText(root_.file("Proj/AudioRes/notes.txt")), "template notes");
    EXPECT_EQ(app_.GetProjectPath(AppState::kToolProjectPath), PluginHostQ(twp));
}

TEST_F(PluginHostTest, ResourceFolderKeepsOneToolProjectAndNeverOverwrites) {
    PluginHost& host = MakeHost();
    const QString res = PluginHostQ(root_.file("Proj/AudioRes"));
    const QString templates = PluginHostQ(root_.file("Templates/AudioRes"));
    fs::create_directories(root_.path() / "Proj/AudioRes");
    WriteFileText(root_.file("Proj/AudioRes/notes.txt"), "mine");
    WriteFileText(root_.file("Proj/AudioRes/Game.twp"), "[Resources]\nRes0=a.wav,5,0,0,0,0\n");
    WriteFileText(root_.file("Proj/AudioRes/Alt.twp"), "[Resources]\n");
    WriteFileText(root_.file("Proj/AudioRes/Alt.twp.bak"), "an older one");
    QString name;
    // The named tool project stays, and no template tool project is added. Alt.twp is moved aside
    // as .bak2, because .bak already exists and is never overwritten. One level-48 row names the
    // new backup, and notes.txt keeps its own text.
    ASSERT_EQ(host.PrepareResourceFolder(res, templates, "Game.twp", &name), 1);
    EXPECT_EQ(name, "Game.twp");
    EXPECT_EQ(ReadFileText(root_.file("Proj/AudioRes/notes.txt")), "mine");
    EXPECT_FALSE(fs::exists(root_.file("Proj/AudioRes/AudioRes.twp")));  // no second tool project
    EXPECT_FALSE(fs::exists(root_.file("Proj/AudioRes/Alt.twp")));
    EXPECT_EQ(ReadFileText(root_.file("Proj/AudioRes/Alt.twp.bak")), "an older one");
    EXPECT_EQ(ReadFileText(root_.file("Proj/AudioRes/Alt.twp.bak2")), "[Resources]\n");
    ASSERT_EQ(messages_.rows.size(), 1);
    EXPECT_TRUE(messages_.rows[0].startsWith("48 ")) << messages_.rows[0].toStdString();
    EXPECT_TRUE(messages_.rows[0].contains("Alt.twp.bak2"));

    // Without a named one, the first in name order stays.
    WriteFileText(root_.file("Proj/AudioRes/Zed.twp"), "");
    // With no name given, the first .twp in name order stays: Game comes before Zed, so Zed moves
    // to .bak.
    ASSERT_EQ(host.PrepareResourceFolder(res, templates, "", &name), 1);
    EXPECT_EQ(name, "Game.twp");
    EXPECT_TRUE(fs::exists(root_.file("Proj/AudioRes/Zed.twp.bak")));
}

TEST_F(PluginHostTest, WithoutAToolProjectPrjPathKeepsItsValue) {
    PluginHost& host = MakeHost();
    fs::remove(root_.file("Templates/AudioRes/AudioRes.twp"));
    WriteFileText(ProjectFile(), "[TonewrightPrj]\nPrjPath=old/value.twp\n");
    QString name, path = "untouched";
    // Without a tool project in the template, preparation returns 0 and leaves the name empty.
    EXPECT_EQ(host.PrepareResourceFolder(PluginHostQ(root_.file("Proj/AudioRes")),
                                         PluginHostQ(root_.file("Templates/AudioRes")), "", &name),
              0);
    // WriteToolProjectPaths also returns 0. It leaves PrjPath and the out path as they were and
    // adds one level-16 row naming the folder.
    EXPECT_EQ(
        host.WriteToolProjectPaths(PluginHostQ(ProjectFile()), name, PluginHostQ(root_.file("Proj/AudioRes")), &path),
        0);
    EXPECT_EQ(GetProfileString(ProjectFile(), "TonewrightPrj", "PrjPath", ""), "old/value.twp");
    EXPECT_EQ(path, "untouched");
    ASSERT_EQ(messages_.rows.size(), 1);
    EXPECT_TRUE(messages_.rows[0].startsWith("16 ") &&
                messages_.rows[0].contains(PluginHostQ(root_.file("Proj/AudioRes"))));
}

TEST_F(PluginHostTest, SaveAndBuildPreparationAskEveryPlugin) {
    Install("recorder", "Alpha.so");
    Install("recorder", "Beta.so");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    // The argument reaches every plug-in as the call's data. The result is 0 if any plug-in fails,
    // but the others are still asked.
    EXPECT_EQ(host.SavePlugins(1), 1);
    State(0).saveResult = 0;
    EXPECT_EQ(host.SavePlugins(0), 0);
    EXPECT_EQ(State(1).Of(PLUGIN_ACTION_SAVE_PROJECT).size(), 2u);  // asked although module 0 failed
    EXPECT_EQ(State(1).Of(PLUGIN_ACTION_SAVE_PROJECT).back().data, 0);
    EXPECT_EQ(State(1).Of(PLUGIN_ACTION_SAVE_PROJECT).front().data, 1);

    links_.SetLinkFolder(PluginHostQ(root_.path().string()));
    const std::string mapping = root_.file("FileMapping.txt");
    State(0).prepareResult = 0;  // failed without touching anything: not a failure
    // On success the mapping file is written into the link folder.
    EXPECT_EQ(host.PrepareBuildPaths(), 1);
    EXPECT_TRUE(fs::exists(mapping));
    fs::remove(mapping);
    State(1).prepareResult = 0;
    State(1).prepareTouched = 1;
    // A plug-in that fails after touching paths makes the result 0 and no mapping file is written.
    // Module 0 was asked on both runs.
    EXPECT_EQ(host.PrepareBuildPaths(), 0);
    EXPECT_FALSE(fs::exists(mapping));
    EXPECT_EQ(State(0).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_PREPARE_BUILD).size(), 2u);

    // The value given reaches each plug-in as the enable request's data.
    host.NotifyBuildState(0);
    EXPECT_EQ(State(1).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE).back().data, 0);
    FrameSharedTables tables;
    // The tables are lent by address and not copied.
    EXPECT_EQ(host.LendSharedTables(&tables), 1);
    EXPECT_EQ(State(1).Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_SHARED_TABLES).back().data,
              reinterpret_cast<intptr_t>(&tables));
    // The import path is passed to the plug-in as text.
    EXPECT_EQ(host.ImportIntoPlugins("/x/Other.twp", 1), 1);
    EXPECT_EQ(State(0).Of(PLUGIN_ACTION_IMPORT_PROJECT).back().text, "/x/Other.twp");
}

TEST_F(PluginHostTest, SearchFolderBlocksSurviveTheHandOver) {
    Install("recorder", "Respane.so");
    Install("recorder", "wavetabler.so");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    QStringList full;
    // The list fills every slot, and each entry is one character short of kSearchDirChars. The
    // loop runs with an empty list and then a full one, and the "stale" entry is replaced each
    // time.
    for (int i = 0; i < kSearchDirSlots; ++i)
        full << QString(kSearchDirChars - 2, QChar('a' + i % 26)) + QString::number(i % 10);
    for (const QStringList& dirs : {QStringList{}, full}) {
        State(0).dirsToGive = dirs;
        State(1).dirsTaken = {"stale"};
        host.OnTabSelChange(1);  // from Respane (current) to wavetabler
        EXPECT_EQ(State(1).dirsTaken, dirs);
        host.OnTabSelChange(0);  // back; wavetabler hands its (empty) list over
    }
    // Entry 49 exists and holds 519 characters, which pins kSearchDirChars at 520.
    EXPECT_EQ(full[49].size(), 519);
}

TEST_F(PluginHostTest, DuplicatePreparesTheNewProject) {
    Install("recorder", "Alpha.so");
    PluginHost& host = MakeHost();
    ASSERT_TRUE(host.Create());
    app_.SetChipName("KV3310");
    fs::create_directories(root_.path() / "Copy");
    DuplicateProjectRequest request;
    request.targetFolder = PluginHostQ(root_.file("Copy"));
    request.newProjectFile = PluginHostQ(root_.file("Copy/Copy.sbp"));
    // Duplicating writes the device from AppState's chip name and a PrjPath for the new folder
    // into the new project file. The plug-in gets the request's address as param.
    ASSERT_EQ(host.DuplicateInPlugins(&request), 1);
    const std::string sbp = root_.file("Copy/Copy.sbp");
    EXPECT_EQ(GetProfileString(sbp, "Project_Info", "Device", ""), "KV3310");
    EXPECT_EQ(GetProfileString(sbp, "TonewrightPrj", "PrjPath", ""),
              "AudioRes/AudioRes.twp," + root_.file("Copy/AudioRes/AudioRes.twp"));
    EXPECT_EQ(State(0).Of(PLUGIN_ACTION_DUPLICATE_PROJECT).back().param, reinterpret_cast<uintptr_t>(&request));
    // A null request returns 0.
    EXPECT_EQ(host.DuplicateInPlugins(nullptr), 0);
}

TEST(PluginHostFiles, FindFilesMatchesExtensionsInAnyCase) {
    testing_support::TempDir dir;
    for (const char* name : {"b.TWP", "a.twp", "c.wav", "noext"}) WriteFileText(dir.file(name), "");
    fs::create_directories(dir.path() / "folder.twp");
    QStringList names = {"stale"};
    // Matching ignores the extension's case and skips folders. The old list is replaced, and the
    // names come back in name order.
    EXPECT_EQ(PluginHost::FindFiles("*.twp", &names, PluginHostQ(dir.path().string())), 2);
    EXPECT_EQ(names, (QStringList{"a.twp", "b.TWP"}));
    // "*.*" counts all four files, including "noext".
    EXPECT_EQ(PluginHost::FindFiles("*.*", &names, PluginHostQ(dir.path().string())), 4);
    // A missing folder gives 0.
    EXPECT_EQ(PluginHost::FindFiles("*.twp", &names, PluginHostQ(dir.file("missing"))), 0);
}
