#include "HostLog.h"

#include "common/TextFunctions.h"

namespace wavetable {

void LogToHost(HostLogSink* sink, int32_t level, const QString& text, int32_t pane) {
    if (sink == nullptr) return;
    // Sample names and paths come from files: a control character in one must not break the
    // pane's line or make a line of its own.
    const QString line = QLatin1String(kLogPrefix) + QString::fromStdString(EscapeControlCharacters(text.toStdString(), "\t"));
    if (pane == kPaneOutput || pane == kPaneBoth) sink->Send(UWM_OUTPUT_LOG, line, level);
    if (pane == kPaneDebug || pane == kPaneBoth) sink->Send(UWM_DEBUG_LOG, line, level);
}

void ClearHostLog(HostLogSink* sink) {
    if (sink == nullptr) return;
    sink->Send(UWM_OUTPUT_LOG, QString(), 0);
    sink->Send(UWM_DEBUG_LOG, QString(), 0);
}

}  // namespace wavetable
