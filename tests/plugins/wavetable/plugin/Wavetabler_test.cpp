// wavetabler.so as the host sees it: its exports, the DoAction answers through dlopen, and the
// page inside the workbench's plug-in host.
#include "interfaces/PluginInterface.h"
#include "workbench/AppState.h"
#include "workbench/LinkManager.h"
#include "workbench/PluginHost.h"

#include "RecordingFrame.h"

#include "OffscreenApp.h"
#include "test_support.h"
#include "WidgetTabs.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Path of the plug-in as built. The export test reads its symbols in place; every other test loads
// a copy made by InstallCopy.
const std::string kBuilt = testing_support::BinDir() + "/Plugins/wavetabler.so";

// Puts the built plug-in (and its template) into <root>/Plugins, as an installed copy.
std::string InstallCopy(const fs::path& folder) {
    fs::create_directories(folder);
    // overwrite_existing lets a folder that already holds a copy be filled again; without it
    // copy_file throws when the target exists.
    fs::copy_file(kBuilt, folder / "wavetabler.so", fs::copy_options::overwrite_existing);
    fs::copy_file(testing_support::BinDir() + "/Plugins/wavetabler.json", folder / "wavetabler.json",
                  fs::copy_options::overwrite_existing);
    return (folder / "wavetabler.so").string();
}

// One loaded copy: its own module state, never unloaded (as the host never unloads a plug-in).
struct Plugin {
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than at a
    // later call. Each test installs into a fresh temp folder, so each copy is a separate file.
    explicit Plugin(const std::string& path) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A failed open is only a non-fatal failure and leaves every pointer null, so each test
        // asserts the pointer it calls first before using it.
        EXPECT_NE(handle, nullptr) << dlerror();
        if (handle == nullptr) return;
        // dlsym gives null for a missing export, and that pointer simply stays null.
        getPageInfo = reinterpret_cast<PFN_PluginGetPageInfo>(dlsym(handle, "GetPageInfo"));
        createUIEx = reinterpret_cast<PFN_PluginCreateUIEx>(dlsym(handle, "CreateUIEx"));
        doAction = reinterpret_cast<PFN_PluginDoAction>(dlsym(handle, "DoAction"));
        setSupport = reinterpret_cast<PFN_PluginSetSupportFunction>(dlsym(handle, "SetSupportFunction"));
        getType = reinterpret_cast<PFN_PluginGetType>(dlsym(handle, "GetType"));
        createUI = reinterpret_cast<PFN_PluginCreateUI>(dlsym(handle, "CreateUI"));
    }
    // The handle is never passed to dlclose, so the function pointers and the widgets the plug-in
    // creates stay valid for the rest of the run.
    void* handle = nullptr;
    PFN_PluginGetPageInfo getPageInfo = nullptr;
    PFN_PluginCreateUIEx createUIEx = nullptr;
    PFN_PluginDoAction doAction = nullptr;
    PFN_PluginSetSupportFunction setSupport = nullptr;
    PFN_PluginGetType getType = nullptr;
    PFN_PluginCreateUI createUI = nullptr;
};

using testing_support::RecordingFrame;

// Only direct children of the area are searched, and the page is matched by the caption the
// plug-in reports. Null means no page, which the quit test relies on.
QWidget* PageIn(QWidget* area) {
    for (QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->windowTitle() == "MIDI WaveTable Window") return child;
    return nullptr;
}

}  // namespace

TEST(Wavetabler, ExportsExactlyTheSevenFunctions) {
    // The symbol list is split on whitespace into a set, so order and repeats don't matter, and
    // any extra or missing export fails the equality.
    std::istringstream names(testing_support::DefinedDynamicSymbols(kBuilt));
    std::set<std::string> found{std::istream_iterator<std::string>(names), std::istream_iterator<std::string>()};
    EXPECT_EQ(found, (std::set<std::string>{"CreateUI", "CreateUIEx", "DoAction", "GetPageInfo", "GetType",
                                            "SetLinkManage", "SetSupportFunction"}));
}

TEST(Wavetabler, ActionsThroughTheLoadedPlugin) {
    testing_support::TempDir dir;
    Plugin plugin(InstallCopy(dir.path() / "Plugins"));
    ASSERT_NE(plugin.doAction, nullptr);
    RecordingFrame frame;
    QWidget* area = new QWidget(&frame);
    frame.resize(800, 600);
    area->setGeometry(0, 0, 800, 600);
    // Showing the frame matters: isVisible is true only when every ancestor is shown, so the
    // visibility checks below would fail under a hidden frame.
    frame.show();

    EXPECT_EQ(plugin.getType(0), 1);
    EXPECT_EQ(plugin.setSupport(PLUGIN_SUPPORT_GUI_MODE), 0);
    QStringList names{"kept"};
    // Before any page exists, GetPageInfo answers 0 and SHOW answers 0, while action 2 answers 1
    // even so.
    EXPECT_EQ(plugin.getPageInfo(&names), 0);
    EXPECT_EQ(plugin.doAction(PLUGIN_ACTION_SHOW, 0, nullptr), 0);  // no page yet
    EXPECT_EQ(plugin.doAction(2, 0, nullptr), 1);

    // captionBuffer points at the struct's own caption array, which is where the caption is read
    // back with fromUtf16.
    PluginPageInfo info;
    info.captionBuffer = info.caption;
    info.parentWindow = area;
    // The first creation answers 1, replaces the list with the tab name, fills caption and icon,
    // and sizes the page to the whole area.
    EXPECT_EQ(plugin.createUIEx(area, &names, &info), 1);
    EXPECT_EQ(names, QStringList{"MIDI Wavetable"});
    EXPECT_EQ(QString::fromUtf16(info.caption), "MIDI WaveTable Window");
    EXPECT_FALSE(info.icon.isNull());
    QWidget* page = PageIn(area);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->geometry(), area->rect());

    // A second creation changes nothing; the page stays.
    QStringList again{"kept"};
    EXPECT_EQ(plugin.createUIEx(area, &again, &info), 0);
    EXPECT_EQ(again, QStringList{"kept"});
    // With a page in place, GetPageInfo now answers 1, against 0 before creation.
    EXPECT_EQ(plugin.getPageInfo(&again), 1);

    testing_support::WriteFileText(dir.file("game.sbp"), "[Project]\n");
    const QString project = QString::fromStdString(dir.file("game.sbp"));
    // OPEN_PROJECT takes the QString's address in the integer argument. This project file holds
    // only an empty [Project] section.
    EXPECT_EQ(plugin.doAction(PLUGIN_ACTION_OPEN_PROJECT, reinterpret_cast<uintptr_t>(&project), nullptr), 0);
    DuplicateProjectRequest request;
    EXPECT_EQ(plugin.doAction(PLUGIN_ACTION_DUPLICATE_PROJECT, reinterpret_cast<uintptr_t>(&request), nullptr), 0);
    // Save answers the apply's own result: without a tool project it fails and says why.
    frame.received.clear();
    EXPECT_EQ(plugin.doAction(PLUGIN_ACTION_SAVE_PROJECT, 0, nullptr), 0);
    EXPECT_EQ(
        frame.received,
        QStringList{
            "3045 [MIDI Wave Table] Apply MIDI wave table setting failed. Can't find Tonewright project path. 16"});
    // PAGE actions carry their sub-command in the integer argument and an out-value through the
    // third pointer.
    int32_t touched = 0;
    EXPECT_EQ(plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_PREPARE_BUILD, &touched), 0);
    // Answers by action number with no arguments: these give 1, 8 and 12 give 0, and page
    // sub-command 13 gives 0.
    for (uint32_t action : {2u, 3u, 5u, 9u, 10u, 15u, 17u, 99u})
        EXPECT_EQ(plugin.doAction(action, 0, nullptr), 1) << action;
    for (uint32_t action : {8u, 12u}) EXPECT_EQ(plugin.doAction(action, 0, nullptr), 0) << action;
    EXPECT_EQ(plugin.doAction(PLUGIN_ACTION_PAGE, 13, &touched), 0);

    // The packed argument 0x0302FFFF hides the page and 0x03020001 shows it again.
    EXPECT_EQ(plugin.doAction(PLUGIN_ACTION_SELECT_PAGE, 0x0302FFFF, nullptr), 0);
    EXPECT_FALSE(page->isVisible());
    plugin.doAction(PLUGIN_ACTION_SELECT_PAGE, 0x03020001, nullptr);
    EXPECT_TRUE(page->isVisible());

    auto block = std::make_unique<SearchDirBlock>();
    // The 0x33 fill makes the all-zero check prove that GET_DIRS wrote every byte of the block,
    // count and every slot, rather than leaving it untouched.
    std::fill_n(reinterpret_cast<char*>(block.get()), sizeof *block, 0x33);
    plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS, block.get());
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof *block, [](unsigned char b) { return b == 0; }));
    block->count = 60;  // more than the slots: fifty are taken
    // Each slot gets "/snd/" plus a letter that cycles from a to z, so slot 27 gets 27 % 26 = 1,
    // 'b'. The copy writes no terminator; the zeros GET_DIRS just wrote end each string.
    for (int i = 0; i < kSearchDirSlots; ++i) {
        const std::u16string folder = u"/snd/" + std::u16string(1, char16_t(u'a' + i % 26));
        std::copy(folder.begin(), folder.end(), block->folders[i]);
    }
    plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_SET_DIRS, block.get());
    auto read = std::make_unique<SearchDirBlock>();
    plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS, read.get());
    // The count reads back as 50, the slot total, though 60 was given.
    EXPECT_EQ(read->count, 50);
    EXPECT_EQ(QString::fromUtf16(read->folders[27]), "/snd/b");

    // Starting at -1 shows that the 0 read afterwards was written by the plug-in.
    int32_t state = -1;
    plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_EDIT_STATE, &state);
    EXPECT_EQ(state, 0);
    state = -1;
    plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_MODE, &state);
    EXPECT_EQ(state, 0);
    // ENABLE carries its flag as the pointer value itself: 0 disables the page and 1 enables it.
    plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(0));
    EXPECT_FALSE(page->isEnabled());
    plugin.doAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(1));
    EXPECT_TRUE(page->isEnabled());
}

TEST(Wavetabler, TheOlderCreationExport) {
    testing_support::TempDir dir;
    Plugin plugin(InstallCopy(dir.path() / "Plugins"));
    ASSERT_NE(plugin.createUI, nullptr);
    QWidget area;
    area.resize(640, 480);
    area.show();
    PluginPageInfo info;
    info.captionBuffer = info.caption;
    info.parentWindow = &area;
    // CreateUI takes only the page info, parents the page to info.parentWindow and returns it, or
    // null when a page already exists.
    QWidget* page = plugin.createUI(&info);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), &area);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(QString::fromUtf16(info.caption), "MIDI WaveTable Window");
    EXPECT_EQ(plugin.createUI(&info), nullptr);  // the page exists already
    QStringList names;
    EXPECT_EQ(plugin.getPageInfo(&names), 1);
    EXPECT_EQ(names, QStringList{"MIDI Wavetable"});
}

TEST(Wavetabler, CommandLineModeCreatesThePageHidden) {
    testing_support::TempDir dir;
    Plugin plugin(InstallCopy(dir.path() / "Plugins"));
    ASSERT_NE(plugin.createUIEx, nullptr);
    QWidget area;
    area.resize(640, 480);
    area.show();
    // Console mode is set before creation: the page is still made and found in the area, but it
    // stays hidden even though the area is shown.
    plugin.setSupport(PLUGIN_SUPPORT_CONSOLE_MODE);
    QStringList names;
    PluginPageInfo info;
    info.captionBuffer = info.caption;
    info.parentWindow = &area;
    EXPECT_EQ(plugin.createUIEx(&area, &names, &info), 1);
    QWidget* page = PageIn(&area);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isVisible());
}

TEST(Wavetabler, ThePageGoesWhenTheApplicationQuits) {
    testing_support::TempDir dir;
    // The config folder is redirected into the temp folder so the layout saved on quit lands
    // there. It is restored at the end, and unset if it was empty.
    const QByteArray kept = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
    const std::string path = InstallCopy(dir.path() / "Plugins");
    Plugin plugin(path);
    ASSERT_NE(plugin.createUIEx, nullptr);
    QWidget area;
    area.resize(640, 480);
    area.show();
    QStringList names;
    PluginPageInfo info;
    info.captionBuffer = info.caption;
    info.parentWindow = &area;
    ASSERT_EQ(plugin.createUIEx(&area, &names, &info), 1);
    ASSERT_NE(PageIn(&area), nullptr);
    // The zero-time single shot queues quit, so exec returns once the loop has run. By then the
    // plug-in has removed its page.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(PageIn(&area), nullptr);
    // The layout was saved beside the user's workbench settings, not beside the plug-in.
    EXPECT_TRUE(fs::exists(dir.path() / "config/Korvane/wavetabler.ini"));
    EXPECT_FALSE(fs::exists(dir.path() / "Plugins/wavetabler.ini"));
    // After the quit, GetPageInfo answers 0 again, as before any page was made.
    EXPECT_EQ(plugin.getPageInfo(&names), 0);
    if (kept.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", kept);
}

TEST(Wavetabler, PageInsideTheWorkbenchHost) {
    testing_support::TempDir root;
    InstallCopy(root.path() / "bin/Plugins");
    AppState app;
    // The host looks for plug-ins in AppState's plug-in folder, derived from the program path,
    // which is where the copy was installed.
    app.SetProgramPath(QString::fromStdString(root.file("bin/soundbench")));
    CLinkManager links;
    RecordingFrame frame;
    QWidget* tabs = new QWidget(&frame);
    frame.resize(1000, 700);
    tabs->setGeometry(0, 30, 1000, 600);
    frame.show();
    WidgetTabs sink(tabs);
    PluginHost host(app, links, &sink, nullptr, app.GetAppPath(AppState::kPluginFolder), false);
    ASSERT_TRUE(host.Create());
    // The host hands the page's tab name to the WidgetTabs sink.
    EXPECT_EQ(sink.texts, QStringList{"MIDI Wavetable"});
    QWidget* page = PageIn(tabs);
    ASSERT_NE(page, nullptr);
    // The geometry is in the tabs' coordinates, so y is 0 even though the tabs sit 30 pixels down
    // in the frame.
    EXPECT_EQ(page->geometry(), QRect(0, 0, 1000, 600));
    tabs->resize(700, 500);
    EXPECT_EQ(page->size(), QSize(700, 500));

    frame.received.clear();
    // With no project open, the page's save posts its failure line to the frame, which
    // RecordingFrame collects.
    host.BroadcastAction(PLUGIN_ACTION_SAVE_PROJECT, 0, nullptr);
    ASSERT_FALSE(frame.received.isEmpty());
    EXPECT_TRUE(frame.received.front().startsWith("3045 [MIDI Wave Table] Apply MIDI wave table setting failed."));
}
