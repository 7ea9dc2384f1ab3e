/*
 * Turns one pane message into a console line and writes it to a stream. It returns 1 when the line
 * is written or skipped, and kConsoleUnavailable when the stream is null or the write or flush
 * fails.
 */
#include "ConsoleMessage.h"

#include "common/TextFunctions.h"
#include "interfaces/PluginInterface.h"

namespace {

struct S_PrefixRow {
    int level;
    const char* prefix;
};
constexpr S_PrefixRow kPrefixes[] = {
    {PLUGIN_LEVEL_ERROR, "Error: "},
    {PLUGIN_LEVEL_WARNING, "Warning: "},
    {PLUGIN_LEVEL_INFORMATION, "Information: "},
};

}  // namespace

int WriteConsoleMessage(const S_ConsoleOptions& options, int level, const QString& text, uint32_t message,
                        std::FILE* out) {
    if (!options.commandLineMode || message < UWM_OUTPUT_LOG) return 1;
    if (!out) return kConsoleUnavailable;
    std::string line;
    if (options.appendStatus) {
        // A level with no row in kPrefixes, or appendStatus off, leaves the line without a prefix.
        for (const S_PrefixRow& row : kPrefixes)
            if (row.level == level) line = row.prefix;
    }
    line += EscapeControlCharacters(text.toStdString(), "\n\t") + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    return written && std::fflush(out) == 0 ? 1 : kConsoleUnavailable;
}
