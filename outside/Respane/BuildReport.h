// What a build did to each resource, read from the build tool's output lines (the tool leaves
// them beside the tool project, BuildLogPath): a progress line "(i/n) <file> -> <output>
// (format code <code>)" converts the row whose output it names unless error lines failed it (its result
// names the row's job format as the row shows it, "Audio_A.md4, 1234 bytes, MD4 (47)", not the coded
// file's code; a line "(unchanged) <file> -> <output>" of a Build that left the output as it was
// gives the same with ", unchanged"); an error line goes to the row whose key ("Res3") or file it
// names, a failed row's later error lines (the reason) in front of its text. After a finished build,
// a row that got neither was not converted; after a stopped one (the tool's stopped line), it says
// what is on disk: its output removed by the rebuild's clean-up (or made again after it, before
// the stop), an earlier build's output kept but not built again, or none; where the build was
// stopped before it had looked at the row, the row's result says so (earlierHolds) and the
// conversion the row showed stays. The same naming finds the row of a line the user double-clicks in
// the Output pane.
//
//   table.SetResults(ResultsFromBuildLines(lines, table));
//   int row = RowNamedBy("AudioRes.twp: Res3: resource \"x.wav\" not found", table);   // 3
#pragma once

#include "ResourceTable.h"

#include <QStringList>

#include <vector>

namespace respane {

std::vector<BuildResult> ResultsFromBuildLines(const QStringList& lines, const ResourceTable& table);

// The row a message names: its "Res<k>" key, else the output file or the resource file it
// holds; -1 when it names none.
int RowNamedBy(const QString& text, const ResourceTable& table);

}  // namespace respane
