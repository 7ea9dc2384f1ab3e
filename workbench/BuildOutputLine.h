// The build tool's output grammar: each line is sorted by the first marker found in it
// ("Information:", "Warning:", "Error:", "Debug:", searched anywhere in the line, case-sensitive,
// in this order). An "Information:" text holding "(n/m)" (its first "(", "/" and ")" in this
// order) is a progress line. Lines without a marker are plain.
//
//   ClassifyBuildLine("Information: (3/10) a.wav")   // progress, text "(3/10) a.wav", 3 of 10
//   ClassifyBuildLine("x Error: y Warning: z")        // warning, text "z"
#pragma once

#include <QString>
#include <cstdint>

enum class E_BuildLineKind {
    Empty,        // nothing to show: an empty line, or nothing after the marker
    Progress,     // "Information:" with a progress pair: debug pane
    Information,  // output pane
    Warning,      // output and debug panes, counted
    Error,        // output and debug panes, counted
    Debug,        // debug pane
    Plain,        // no marker: the whole line, output pane
};

struct S_BuildLine {
    E_BuildLineKind kind = E_BuildLineKind::Empty;
    QString text;        // after the marker (or the whole line), trimmed
    uint32_t done = 0;   // a progress pair's n
    uint32_t total = 0;  // and m
};

S_BuildLine ClassifyBuildLine(const QString& line);

// Where a kind of line goes and what it counts.
enum class E_BuildCount { None, Warning, Error };
struct S_BuildLineRoute {
    bool toOutput;
    bool toDebug;
    int level;  // 16, 48 or 64
    E_BuildCount counts;
    bool mapBack;  // the text passes through the link manager's MapBack
};
// The route of a kind; Empty goes nowhere.
S_BuildLineRoute RouteOf(E_BuildLineKind kind);

// A progress pair as a percentage: n * 100 / m without overflow, at most 100; -1 when m is 0.
int ProgressPercent(uint32_t done, uint32_t total);
