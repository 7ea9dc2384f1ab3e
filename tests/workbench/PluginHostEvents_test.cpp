// A plug-in's messages reach the main frame as events sent to the top-level window of the widget
// the host lent it.
#include "workbench/PluginHost.h"

#include "workbench/AppState.h"
#include "workbench/LinkManager.h"

#include "OffscreenApp.h"
#include "RecordingFrame.h"
#include "test_support.h"
#include "WidgetTabs.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// The sender plug-in is copied into the Plugins folder beside the program path, and the tab
// widget's parent frame is the top-level window that receives its events. BroadcastAction returns
// 42, the answer the frame was given, and the frame records both messages in the order they were
// sent.
TEST(PluginHostEvents, APluginsOutputLogReachesTheFrame) {
    testing_support::TempDir root;
    fs::create_directories(root.path() / "bin/Plugins");
    fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/sender.so",
                  root.file("bin/Plugins/Sender.so"));
    AppState app;
    app.SetProgramPath(QString::fromStdString(root.file("bin/soundbench")));
    CLinkManager links;
    testing_support::RecordingFrame frame;
    frame.answer = 42;
    QWidget* tabs = new QWidget(&frame);
    WidgetTabs sink(tabs);
    PluginHost host(app, links, &sink, nullptr, app.GetAppPath(AppState::kPluginFolder), false);
    ASSERT_TRUE(host.Create());
    EXPECT_EQ(host.BroadcastAction(PLUGIN_ACTION_SHOW, 0, nullptr), 42);
    EXPECT_EQ(frame.received, (QStringList{"3045 hello from the page 64", "3066  0"}));
}
