#include "HostLog.h"

#include "workbench/base/SharedMessageBox.h"
#include "common/TextFunctions.h"

#include <cerrno>
#include <cstring>

namespace pluginbase {

namespace {
constexpr qsizetype kMaxErrorText = 1040;
}

void LogToHost(HostLogSink* sink, const char* prefix, int32_t level, const QString& text, int32_t pane) {
    if (sink == nullptr) return;
    // Names and paths come from files: a control character in one must not break the pane's line
    // or make a line of its own.
    const QString line =
        QString::fromUtf8(prefix) + QString::fromStdString(EscapeControlCharacters(text.toStdString(), "\t"));
    if (pane == kPaneOutput || pane == kPaneBoth) sink->Send(UWM_OUTPUT_LOG, line, level);
    if (pane == kPaneDebug || pane == kPaneBoth) sink->Send(UWM_DEBUG_LOG, line, level);
}

void ClearHostLog(HostLogSink* sink) {
    if (sink == nullptr) return;
    sink->Send(UWM_OUTPUT_LOG, QString(), 0);
    sink->Send(UWM_DEBUG_LOG, QString(), 0);
}

void AskInFrameBoxes() { workbench_base::AskThroughSharedMessageBox(); }

QString GetSystemErrorText() {
    const int code = errno;
    char buffer[512];
    // The GNU form returns the text, which may or may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text).left(kMaxErrorText);
}

}  // namespace pluginbase
