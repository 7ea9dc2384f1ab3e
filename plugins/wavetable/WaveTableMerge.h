// Merging an imported wave table into the current one: Replace takes the imported records and
// settings, Append merges records of the same index and adds the rest. Both add the imported
// search folders after the target's own.
#pragma once

#include "WaveTableDb.h"

#include <QStringList>

namespace wavetable {

// The target takes the imported instruments, drums, settings and flags; its folders are its own
// followed by the imported ones it does not list yet.
void ReplaceWaveTable(const WaveTableDb& imported, WaveTableDb* target);

// Records of an index the target has: values, ids and the enable flag are taken; an instrument
// gains the samples whose titles it lacks, a drum takes the imported samples outright. Other
// records are appended and the lists sorted (stable). Settings and flags stay the target's.
// `replaced`, when given, gets one line for each record of an index the target had, saying what
// it took ("Append replaced INS5: ...").
void AppendWaveTable(const WaveTableDb& imported, WaveTableDb* target, QStringList* replaced = nullptr);

}  // namespace wavetable
