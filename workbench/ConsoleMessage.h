// The console side of the workbench's messages: in command-line mode, what would go to a pane is
// written to standard output, one line per message.
#pragma once

#include <QString>
#include <cstdio>

// The command-line switches that decide what reaches the console.
struct S_ConsoleOptions {
    bool commandLineMode = false;
    bool showDebug = false;     // "show_debug_message"
    bool writeStdout = false;   // "write_stdout" (the console is UTF-8 here either way)
    bool appendStatus = false;  // "append_status": "Error: ", "Warning: ", "Information: " prefixes
};

constexpr int kConsoleUnavailable = 5;

// Writes "text\n" (with the status prefix of levels 16, 48, 64 when asked) as UTF-8 and flushes.
// Nothing in GUI mode or for message numbers below 3045 (result 1); 5 when `out` is not usable.
// Control characters other than line feeds and tabs are shown as \xNN.
int WriteConsoleMessage(const S_ConsoleOptions& options, int level, const QString& text, uint32_t message,
                        std::FILE* out = stdout);
