// The Import and Export commands of the wave-table page. In text mode they only pick the file and
// hand it to the page (its text-mode paths); in UI mode Import loads a .idt or .json file into a
// temporary table and replaces the current table with it or merges it in (the "Import Method"),
// Export writes the current table in the form its extension names. Both report
// "Import file %s. [%s]" / "Export file %s. [%s]" in the host's panes.
//
//   TableFileContext ctx{&db, &tpl, readerSetup, &prompt, &log, &treeHooks, &dialogs, &page};
//   ImportTableFile(ctx);   // a failed load leaves `db` as it was
#pragma once

#include "HostLog.h"
#include "IdtImport.h"
#include "PropertyTemplate.h"
#include "ToolProjectImport.h"
#include "WaveTableDb.h"

#include <QString>

#include <cstdint>

namespace wavetable {

// The dialogs and the cursor the two commands use.
class TableFileDialogs {
public:
    virtual ~TableFileDialogs() = default;
    // filter in Qt's form ("IDT file (*.idt);;Json File (*.json)"); empty: cancelled.
    virtual QString ChooseOpenFile(const QString& filter) = 0;
    virtual QString ChooseSaveFile(const QString& filter) = 0;
    // The "Import Method" dialog: false when cancelled, else *method 0 Replace, 1 Append.
    virtual bool ChooseImportMethod(int32_t* method) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
};

// The page's side: its mode (0 UI, 1 text) and the paths of text mode.
class TableFilePage {
public:
    virtual ~TableFilePage() = default;
    virtual int32_t Mode() = 0;
    virtual void ImportText(const QString& path) = 0;
    virtual void ExportText(const QString& path) = 0;
};

struct TableFileContext {
    WaveTableDb* db = nullptr;
    const PropertyTemplate* tpl = nullptr;
    IdtReaderSetup reader;
    Prompt* prompt = nullptr;
    HostLogSink* log = nullptr;
    ImportTreeHooks* tree = nullptr;
    TableFileDialogs* dialogs = nullptr;
    TableFilePage* page = nullptr;
};

// The filters of the file dialogs.
inline constexpr char kIdtFilter[] = "IDT file (*.idt)";
inline constexpr char kTableFilter[] = "IDT file (*.idt);;Json File (*.json)";

// Import command; 1 when a table was imported (UI mode) or a path handed to the page (text mode).
int32_t ImportTableFile(const TableFileContext& context);

// Export command; 1 when the table was written (UI mode) or a path handed to the page (text mode).
int32_t ExportTableFile(const TableFileContext& context);

}  // namespace wavetable
