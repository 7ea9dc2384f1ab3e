// What opening a project changed in its file: the keys whose values differ between the file as it
// was and as it is, for the Output pane's note. Every lookup goes through the profile's index, so a
// file of many sections is compared in one pass.
//
//   ChangedKeys(before, after)   // {"[Project] ToolProject", "[Build] Output"}
#pragma once

#include <QStringList>

class C_ProfileFile;

// "[section] key" for every key of `after` that `before` lacks or holds with another value, in
// the order of `after`.
QStringList ChangedKeys(const C_ProfileFile& before, const C_ProfileFile& after);
