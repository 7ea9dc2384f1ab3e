// Where the init-table generator's messages go: the process logger (QxLog.ini beside the host),
// error level, source "tableemit".
#pragma once

inline constexpr int kTableEmitLogError = 1;
inline constexpr const char* kTableEmitLogSource = "tableemit";
