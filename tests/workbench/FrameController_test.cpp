/*
 * Drives FrameController through HandleMessage with a RecordingView that counts pane changes and
 * title refreshes and keeps the last progress value and whether the output pane is shown. Log
 * messages pass a QString address in WPARAM and a level in LPARAM, and the level decides the row
 * kind. An empty or null text clears a pane instead of adding a row. Batched lines, locate
 * records, shared-table queries and the open-project question each go through the same
 * HandleMessage entry point. The plug-in host is null throughout, so anything meant for a plug-in
 * has nowhere to go.
 */
#include "workbench/FrameController.h"

#include "workbench/AppState.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Its fields start at values the controller cannot produce without a call: progress -1, the pane
// hidden and both counters at zero.
class RecordingView : public FrameView {
public:
    void PaneChanged(Pane) override { ++changes; }
    bool IsOutputPaneVisible() override { return visible; }
    void ShowOutputPane() override { visible = true; }
    void SetProgress(int percent) override { progress = percent; }
    void RefreshTitle() override { ++titles; }
    int changes = 0;
    bool visible = false;
    int progress = -1;
    int titles = 0;
};

// Packs the address of a QString into a WPARAM, the form the log messages take for their text.
platform::WPARAM W(const QString* text) { return reinterpret_cast<platform::WPARAM>(text); }

}  // namespace

TEST(FrameController, LogMessagesFillAndClearThePanes) {
    AppState app;
    RecordingView view;
    FrameController frame(app, nullptr, &view, {});
    const QString two = "one\ntwo\n\n";
    // "one\ntwo\n\n" gives two rows, since the trailing empty lines add none. Level 48 makes the
    // rows kKindWarning.
    frame.HandleMessage(UWM_OUTPUT_LOG, W(&two), 48);
    ASSERT_EQ(frame.OutputPane().Rows().size(), 2u);
    EXPECT_EQ(frame.OutputPane().Rows()[1].kind, PaneModel::kKindWarning);
    const QString empty;
    // An empty text clears the output pane rather than adding a blank row.
    frame.HandleMessage(UWM_OUTPUT_LOG, W(&empty), 64);
    EXPECT_TRUE(frame.OutputPane().Rows().empty());
    frame.HandleMessage(UWM_OUTPUT_LOG, W(&two), 64);
    frame.HandleMessage(UWM_OUTPUT_LOG, 0, 64);  // a null text clears too
    EXPECT_TRUE(frame.OutputPane().Rows().empty());
    frame.HandleMessage(UWM_DEBUG_LOG, W(&two), 16);
    EXPECT_EQ(frame.DebugPane().Rows().size(), 2u);
    frame.ClearDebugPane();
    EXPECT_TRUE(frame.DebugPane().Rows().empty());

    // Progress and title messages are passed straight on to the view: the percent goes through as
    // given, and one title message makes one refresh.
    frame.HandleMessage(UWM_BUILD_PROGRESS, 42, 0);
    frame.HandleMessage(UWM_REFRESH_TITLE, 0, 0);
    EXPECT_EQ(view.progress, 42);
    EXPECT_EQ(view.titles, 1);

    // The same three values wrapped in a PluginFrameEvent take the same path and fill the output
    // pane again.
    PluginFrameEvent event(UWM_OUTPUT_LOG, W(&two), 64);
    frame.HandleFrameEvent(&event);
    EXPECT_EQ(frame.OutputPane().Rows().size(), 2u);
}

TEST(FrameController, ABatchOfLinesFillsBothPanesInOrderWithOneChangeEach) {
    AppState app;
    RecordingView view;
    FrameController frame(app, nullptr, &view, {});
    // Each line carries text, level and two flags. Here "started" and "bad", whose first flag is
    // true, reach the output pane. All four, whose second flag is true, reach the debug pane in
    // the order given.
    const std::vector<S_PaneLine> lines = {{"started", 64, true, true},
                                           {"(1/2) a", 64, false, true},
                                           {"bad", 48, true, true},
                                           {"(2/2) b", 64, false, true}};
    frame.HandleMessage(FrameController::kPaneLines, reinterpret_cast<platform::WPARAM>(&lines), 0);
    // One change is reported per pane the batch touched, not per line, so four lines give two
    // notifications.
    EXPECT_EQ(view.changes, 2);
    ASSERT_EQ(frame.OutputPane().Rows().size(), 2u);
    EXPECT_EQ(frame.OutputPane().RowText(1), "bad");
    EXPECT_EQ(frame.OutputPane().Rows()[1].kind, PaneModel::kKindWarning);
    ASSERT_EQ(frame.DebugPane().Rows().size(), 4u);
    EXPECT_EQ(frame.DebugPane().RowText(3), "(2/2) b");
    const std::vector<S_PaneLine> debugOnly = {{"(3/3) c", 64, false, true}};
    frame.HandleMessage(FrameController::kPaneLines, reinterpret_cast<platform::WPARAM>(&debugOnly), 0);
    // A batch that touches only the debug pane adds exactly one change.
    EXPECT_EQ(view.changes, 3);
    frame.HandleMessage(FrameController::kPaneLines, 0, 0);  // no batch: nothing happens
    EXPECT_EQ(view.changes, 3);
}

TEST(FrameController, LocateRequests) {
    AppState app;
    RecordingView view;
    FrameController frame(app, nullptr, &view, {});
    LocateRecord record{};
    record.type = 3;
    // WPARAM 1 sends the record to the output pane and 2 to the debug pane. A record with empty
    // source and text adds no row.
    frame.HandleMessage(UWM_LOCATE, 1, reinterpret_cast<platform::LPARAM>(&record));
    EXPECT_TRUE(view.visible);  // shown although nothing was added
    EXPECT_TRUE(frame.OutputPane().Rows().empty());
    std::strcpy(record.source, "a.idt");
    std::strcpy(record.text, "bad");
    record.line = 4;
    frame.HandleMessage(UWM_LOCATE, 1, reinterpret_cast<platform::LPARAM>(&record));
    frame.HandleMessage(UWM_LOCATE, 2, reinterpret_cast<platform::LPARAM>(&record));
    // A located row reads "source: text".
    EXPECT_EQ(frame.OutputPane().RowText(0), "a.idt: bad");
    EXPECT_EQ(frame.DebugPane().Rows().size(), 1u);
    frame.OnLocateRow(FrameView::Pane::Output, 0);  // without a plug-in host: nothing to reach, no crash
}

TEST(FrameController, SharedTablesLiveAndSnapshot) {
    AppState app;
    FrameController frame(app, nullptr, nullptr, {});
    FrameSharedTables* tables = nullptr;
    // WPARAM carries the address of a pointer to fill in. LPARAM 1 asks for the live tables, which
    // start with four fixed values and no names.
    frame.HandleMessage(UWM_QUERY_SHARED_TABLES, reinterpret_cast<platform::WPARAM>(&tables), 1);
    ASSERT_EQ(tables, &frame.LiveTables());
    EXPECT_EQ(tables->values, (QMap<quint32, quint32>{{3, 2}, {26, 2}, {4, 127}, {5, 127}}));
    EXPECT_TRUE(tables->names.isEmpty());

    FrameSharedTables* first = nullptr;
    FrameSharedTables* second = nullptr;
    // LPARAM 0 hands out a separate snapshot. A second query returns the same object, refreshed
    // from the live tables, and it keeps entries a plug-in added to it.
    frame.HandleMessage(UWM_QUERY_SHARED_TABLES, reinterpret_cast<platform::WPARAM>(&first), 0);
    first->values.insert(99, 1);  // a plug-in's own entry stays: the snapshot is not emptied
    frame.LiveTables().values[4] = 100;
    frame.HandleMessage(UWM_QUERY_SHARED_TABLES, reinterpret_cast<platform::WPARAM>(&second), 0);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, &frame.LiveTables());
    EXPECT_EQ(second->values.value(4), 100u);
    EXPECT_EQ(second->values.value(99), 1u);
    // A null out-pointer gets 0 back.
    EXPECT_EQ(frame.HandleMessage(UWM_QUERY_SHARED_TABLES, 0, 0), 0);
}

TEST(FrameController, OpenQuestionComparesWithoutCase) {
    AppState app;
    FrameController frame(app, nullptr, nullptr, {});
    const QString asked = "/WORK/demo/DEMO.sbp";
    // The question passes a QString address in LPARAM. The answer is 0 with no project and 1 once
    // the open project's path matches the asked path, ignoring letter case.
    EXPECT_EQ(frame.HandleMessage(FrameController::kOpenMessage, 0, reinterpret_cast<platform::LPARAM>(&asked)), 0);
    app.SetProjectPath("/work/Demo/Demo.sbp", AppState::kProjectFile);
    EXPECT_EQ(frame.HandleMessage(FrameController::kOpenMessage, 0, reinterpret_cast<platform::LPARAM>(&asked)), 1);
    // An empty path is never the open project.
    EXPECT_EQ(frame.OnOpenMessage(""), 0);
}
