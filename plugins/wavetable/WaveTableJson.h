// The wave-table JSON file: one object, UTF-8.
//
//   {
//     "Instruments_Expand" : 1, "Drums_Expand" : 1,            -- flags: written 0/1, read as booleans
//     "IDT_Instruments" : [ { "Instrument_Index" : 0, "Instrument_Enable" : 1, "Instrument_Expand" : 1,
//                             "VolumeEnvelop" : [A, D, S, R], "Vibrato" : [delay, depth, rate],
//                             "WaveInfo" : [ { "Wave_FileName" : "piano", "Wave_ExtName" : ".wav",
//                                              "Wave_Key" : 60, "Wave_Cent" : 0, "Wave_LPitch" : 0,
//                                              "Wave_HPitch" : 131, "Wave_SampleRate" : 10 } ] } ],
//     "IDT_Drums" : [ ... as instruments, without "Vibrato" ... ],
//     "IDT_SearchPath" : [ "samples,/proj/samples" ],           -- DualPath against the file's folder
//     "IDT_Content" : [4.0, 0.0, 0.0, 0.0]                      -- global settings 13..16
//   }
//
// Missing members keep their defaults; the file's order is kept. A record whose index the .idt
// text can't hold is read as it is and said in one warning box (RecordsOutOfRange).
#pragma once

#include "HostLog.h"
#include "WaveTableDb.h"

#include <QString>

#include <cstdint>

namespace wavetable {

// How deep values may nest in the file; a deeper document is refused, not parsed.
inline constexpr int kMaxJsonNesting = 1000;

// Reads the file into `db`: 1 when it was read. 0 when it is missing (nothing shown), is not a
// regular file or cannot be read, does not parse (a value nested deeper than kMaxJsonNesting
// included), or holds a value of the wrong type (each shown through `prompt`); `db` is then
// left as it was.
int32_t ReadWaveTableJson(const QString& path, Prompt* prompt, WaveTableDb* db);

// The same from a text in memory; relative search folders resolve against `baseFolder`.
int32_t ReadWaveTableJsonText(const QByteArray& text, const QString& baseFolder, const QString& fileName,
                              Prompt* prompt, WaveTableDb* db);

// Writes the table (tab indentation, reals in their shortest exact form: 0.1, 4.0) through a
// temporary file renamed over `path`: 1 when written.
int32_t WriteWaveTableJson(const WaveTableDb& db, const QString& path, QString* why = nullptr);

// The document WriteWaveTableJson writes, for a file in `baseFolder`.
QByteArray WaveTableJsonText(const WaveTableDb& db, const QString& baseFolder);

}  // namespace wavetable
