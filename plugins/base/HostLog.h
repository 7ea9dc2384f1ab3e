// How a plug-in's logic talks to the outside without knowing about windows: lines for the host's
// output and debug panes go to a HostLogSink, message boxes to a Prompt. The plug-in shell turns
// them into frame events and Qt message boxes (gui/HostBridge.h); tests record them.
//
//   LogToHost(sink, "[Resources] ", PLUGIN_LEVEL_ERROR, u"Save failed."_s, kPaneOutput);
#pragma once

#include "interfaces/PluginInterface.h"
#include "workbench/base/ChangedOnDisk.h"

#include <QString>

#include <cstdint>

namespace pluginbase {

// Receives one frame message (UWM_OUTPUT_LOG or UWM_DEBUG_LOG) with its text and level.
class HostLogSink {
public:
    virtual ~HostLogSink() = default;
    virtual void Send(uint32_t message, const QString& text, int32_t level) = 0;
};

// What a save does with a file of the page's that changed on disk after the page read it.
using E_ChangedOnDisk = workbench_base::E_ChangedOnDisk;
using workbench_base::kKeepOnDisk;
using workbench_base::kOverwriteDisk;
using workbench_base::kReloadFromDisk;

// Message boxes; the icon is one of the PLUGIN_LEVEL_ values.
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual void Show(const QString& text, const QString& title, int32_t icon) = 0;
    // Asks what a save does with `what` ("The resource list") in `path`, changed on disk since it was
    // read here: reload it, overwrite it or keep it. Without a window to ask in, it is kept.
    virtual E_ChangedOnDisk AskChangedOnDisk(const QString& what, const QString& path, const QString& title) {
        (void)what;
        (void)path;
        (void)title;
        return kKeepOnDisk;
    }
};

// Makes the frame's message box the calling plug-in's: every question its code asks through
// platform::ShowMessageBox reaches the box the user sees, or, with no window to show it in, the
// console's answer (workbench/base/SharedMessageBox.h). Each plug-in calls it as it starts.
void AskInFrameBoxes();

// Which pane a LogToHost line goes to.
enum LogPane : int32_t { kPaneOutput = 1, kPaneDebug = 2, kPaneBoth = 3 };

// Sends "<prefix><text>" to the output pane (1), the debug pane (2) or both, output first (3);
// any other pane value, or no sink, sends nothing. Control characters of the text but the tab are
// sent escaped ("\n", "\x01"), so every line stays one line.
void LogToHost(HostLogSink* sink, const char* prefix, int32_t level, const QString& text, int32_t pane);

// Clears both host panes (UWM_OUTPUT_LOG and UWM_DEBUG_LOG with no text and level 0).
void ClearHostLog(HostLogSink* sink);

// The system's text for the calling thread's last error (errno), at most 1,040 characters.
QString GetSystemErrorText();

}  // namespace pluginbase
