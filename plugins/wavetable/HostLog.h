// The wave-table page's names for the plug-in base's log and prompt (plugins/base/HostLog.h):
// every line it sends to the host's panes starts with "[MIDI Wave Table] ".
//
//   LogToHost(sink, PLUGIN_LEVEL_ERROR, u"Apply failed."_s, kPaneOutput);  // "[MIDI Wave Table] Apply failed."
#pragma once

#include "plugins/base/HostLog.h"

namespace wavetable {

using pluginbase::ClearHostLog;
using pluginbase::E_ChangedOnDisk;
using pluginbase::HostLogSink;
using pluginbase::kKeepOnDisk;
using pluginbase::kOverwriteDisk;
using pluginbase::kPaneBoth;
using pluginbase::kPaneDebug;
using pluginbase::kPaneOutput;
using pluginbase::kReloadFromDisk;
using pluginbase::LogPane;
using pluginbase::Prompt;

// The prefix of every plug-in line in the host's panes.
inline constexpr char kLogPrefix[] = "[MIDI Wave Table] ";

// Sends "[MIDI Wave Table] <text>" as pluginbase::LogToHost does.
inline void LogToHost(HostLogSink* sink, int32_t level, const QString& text, int32_t pane) {
    pluginbase::LogToHost(sink, kLogPrefix, level, text, pane);
}

}  // namespace wavetable
