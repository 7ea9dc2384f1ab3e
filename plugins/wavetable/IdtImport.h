// Reading a .idt file into a wave table through the outside reader Idtload (loaded from the
// folder the caller names, used and freed within the call), and loading a table file by its
// extension.
//
//   WaveTableDb db;
//   if (!ImportIdtWithReader("/proj/t.idt", pluginFolder + "/..", treeWindow, &db)) ...
//   // the reader's and the adapter's problems arrive at treeWindow as UWM_READER_LOG records
#pragma once

#include "HostLog.h"
#include "WaveTableDb.h"

#include <QString>

#include <cstdint>

class QObject;

namespace wavetable {

// Where the outside reader is and where its messages go.
struct IdtReaderSetup {
    QString readerFolder;          // the folder holding Idtload.so
    QObject* logTarget = nullptr;  // receives UWM_READER_LOG records; may be null
};

// The reader hands reals over as floats: the shortest decimal that reads back as that float (0.4,
// not 0.4000000059604645), the number its text shows.
double ShortestDecimal(float fromReader);

// Sends an error record (type 3, `fileName` as source, the 1-based line or 0 for the whole file)
// to the log target.
void ReportReaderError(const QString& text, QObject* logTarget, const QString& fileName, int32_t line = 0);

// Resets the table and fills it from the reader: 1 when the reader opened and parsed the file.
// Notes come back shifted by the file's Middle C; a note that then falls outside the note table
// is stored as not set, with a warning record.
int32_t ImportIdtWithReader(const QString& idtPath, const IdtReaderSetup& reader, WaveTableDb* db);

// ImportIdtWithReader, then the .idt file's folder added to the search directories.
int32_t ImportIdtFile(const QString& idtPath, const IdtReaderSetup& reader, WaveTableDb* db);

// By the extension (without regard to case): ".json" -> ReadWaveTableJson, ".idt" ->
// ImportIdtFile; 0 for a missing file or another extension.
int32_t LoadWaveTableFile(const QString& path, WaveTableDb* db, Prompt* prompt, const IdtReaderSetup& reader);

}  // namespace wavetable
