// A plug-in's messages reach the main frame as events sent to the top-level window of the widget
// the host lent it.
#include "workbench/PluginHost.h"

#include "workbench/AppState.h"
#include "workbench/LinkManager.h"

#include "OffscreenApp.h"
#include "test_support.h"
#include "WidgetTabs.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class RecordingFrame : public QWidget {
public:
    bool event(QEvent* e) override {
        if (e->type() != PluginFrameEvent::kType) return QWidget::event(e);
        auto* message = static_cast<PluginFrameEvent*>(e);
        QString text;
        if (message->message == UWM_OUTPUT_LOG && message->wParam)
            text = *reinterpret_cast<const QString*>(message->wParam);
        received << QString("%1 %2 %3").arg(message->message).arg(text).arg(message->lParam);
        message->result = 42;
        return true;
    }
    QStringList received;
};

}  // namespace

TEST(PluginHostEvents, APluginsOutputLogReachesTheFrame) {
    testing_support::TempDir root;
    fs::create_directories(root.path() / "bin/Plugins");
    fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/sender.so", root.file("bin/Plugins/Sender.so"));
    AppState app;
    app.SetProgramPath(QString::fromStdString(root.file("bin/soundbench")));
    CLinkManager links;
    RecordingFrame frame;
    QWidget* tabs = new QWidget(&frame);
    WidgetTabs sink(tabs);
    PluginHost host(app, links, &sink, nullptr, app.GetAppPath(AppState::kPluginFolder), false);
    ASSERT_TRUE(host.Create());
    EXPECT_EQ(host.BroadcastAction(PLUGIN_ACTION_SHOW, 0, nullptr), 42);
    EXPECT_EQ(frame.received, (QStringList{"3045 hello from the page 64", "3066  0"}));
}
