// Importing the wave table a tool project (.twp) names, with the project's resource folders and
// codec settings. Relative paths of the .twp resolve against its own folder; the process's
// current folder is never changed.
//
//   [Audio - Internal Instrument Definition Table File]  File1=Sounds/table.json,/proj/Sounds/table.json
//   [Project]             ResourceDirectory1 .. ResourceDirectory50 (DualPath)
//   [DefaultCodecSettings] IDTFormat=14 (LP8) or 2 (uLaw), WTBL_GEN=<n>
//   [SynthLibConfigInfo]  DefaultWaveTable=<n>
#pragma once

#include "HostLog.h"
#include "IdtImport.h"
#include "PropertyTemplate.h"
#include "WaveTableDb.h"
#include "plugins/wavetable/TreePageReports.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace wavetable {

// What the tree does around a table swap, and what it then tells the page.
class ImportTreeHooks : public TreePageReports {
public:
    virtual void StopPreparation() = 0;  // the preview-preparation worker
    virtual void RebuildTree() = 0;
    virtual void SelectInstrumentsItem() = 0;  // the only selected item afterwards
    virtual void StartPreparation() = 0;
    virtual void TableChanged() = 0;  // the page's modified state and title
};

struct ToolProjectImportContext {
    const PropertyTemplate* tpl = nullptr;  // which global settings are supported
    IdtReaderSetup reader;
    Prompt* prompt = nullptr;
    HostLogSink* log = nullptr;
    ImportTreeHooks* tree = nullptr;
};

// After the table was swapped: the tree rebuilt with "Instruments" selected, the page told (no
// sample selected, the instrument list built again), the preparation worker started again.
// Nothing without a tree.
void ShowSwappedTable(ImportTreeHooks* tree);

// "<verb> file successfully. [<path>]" to the debug pane (64) when result is 1, else
// "<verb> file failed. [<path>]" to the output pane (16); the one form of both the tree's and the
// text editor's import and export reports.
void ReportTableFile(HostLogSink* log, const char* verb, const QString& path, int32_t result);
// Each record an Append merged into one of the same index, a warning line of the output pane each.
void ReportReplaced(HostLogSink* log, const QStringList& replaced);

// Imports into `db` (replace 1: Replace, else Append): 1 when the table file was loaded.
int32_t ImportToolProject(const QString& twpPath, int32_t replace, WaveTableDb* db,
                          const ToolProjectImportContext& context);

}  // namespace wavetable
