#include "HostLog.h"

namespace wavetable {

void LogToHost(HostLogSink* sink, int32_t level, const QString& text, int32_t pane) {
    if (sink == nullptr) return;
    const QString line = QLatin1String(kLogPrefix) + text;
    if (pane == kPaneOutput || pane == kPaneBoth) sink->Send(UWM_OUTPUT_LOG, line, level);
    if (pane == kPaneDebug || pane == kPaneBoth) sink->Send(UWM_DEBUG_LOG, line, level);
}

void ClearHostLog(HostLogSink* sink) {
    if (sink == nullptr) return;
    sink->Send(UWM_OUTPUT_LOG, QString(), 0);
    sink->Send(UWM_DEBUG_LOG, QString(), 0);
}

}  // namespace wavetable
