/*
 * Runs the page's Import and Export commands. ChooseFile clears the log and asks for a path with
 * the filter for the page's mode. Text mode hands that path to the page. UI mode loads or saves
 * the table under a busy cursor, turns any exception into 0, and reports the outcome in the log.
 */
#include "TableFileCommands.h"

#include "WaveTableFile.h"
#include "WaveTableMerge.h"

namespace wavetable {
namespace {

// The busy cursor for the length of a scope, restored however the scope is left.
class BusyCursor {
public:
    // Null dialogs are allowed, and then the cursor is neither set nor reset.
    explicit BusyCursor(TableFileDialogs* dialogs) : dialogs_(dialogs) {
        if (dialogs_) dialogs_->SetBusyCursor(true);
    }
    ~BusyCursor() {
        if (dialogs_) dialogs_->SetBusyCursor(false);
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    TableFileDialogs* dialogs_;
};

constexpr int32_t kTextMode = 1;
constexpr int32_t kMethodReplace = 0;

// Loads into a local table first, so a failed load returns 0 with *c.db untouched. Only after
// success is tree preparation stopped and the table replaced or appended; only the append lists
// replaced entries for the log.
int32_t LoadAndSwap(const TableFileContext& c, const QString& path, int32_t method) {
    WaveTableDb loaded;
    if (LoadWaveTableFile(path, &loaded, c.prompt, c.reader) != 1) return 0;
    if (c.tree) c.tree->StopPreparation();
    QStringList replaced;
    if (method == kMethodReplace) ReplaceWaveTable(loaded, c.db);
    else AppendWaveTable(loaded, c.db, &replaced);
    ShowSwappedTable(c.tree);
    ReportReplaced(c.log, replaced);
    return 1;
}

// Clears the panes, asks the page's mode and the user for the file; empty when cancelled.
QString ChooseFile(const TableFileContext& c, bool save, bool* textMode) {
    ClearHostLog(c.log);
    *textMode = false;
    // Without dialogs or a table the path stays empty, which both callers treat as cancelled.
    if (c.dialogs == nullptr || c.db == nullptr) return {};
    *textMode = c.page != nullptr && c.page->Mode() == kTextMode;
    const QString filter = QString::fromLatin1(*textMode ? kIdtFilter : kTableFilter);
    return save ? c.dialogs->ChooseSaveFile(filter) : c.dialogs->ChooseOpenFile(filter);
}

}  // namespace

int32_t ImportTableFile(const TableFileContext& c) {
    bool textMode = false;
    const QString path = ChooseFile(c, false, &textMode);
    if (path.isEmpty()) return 0;
    if (textMode) {
        c.page->ImportText(path);
        return 1;
    }
    int32_t method = kMethodReplace;
    // A cancelled method dialog returns 0 before anything is loaded or reported.
    if (!c.dialogs->ChooseImportMethod(&method)) return 0;
    int32_t result = 0;
    {
        // The inner scope ends the busy cursor before the report is written.
        BusyCursor busy(c.dialogs);
        try {
            result = LoadAndSwap(c, path, method);
        } catch (...) {
            result = 0;  // the temporary table is dropped; the current one was not touched before the swap
        }
    }
    ReportTableFile(c.log, "Import", path, result);
    return result;
}

int32_t ExportTableFile(const TableFileContext& c) {
    bool textMode = false;
    const QString path = ChooseFile(c, true, &textMode);
    if (path.isEmpty()) return 0;
    if (textMode) {
        c.page->ExportText(path);
        return 1;
    }
    int32_t result = 0;
    {
        BusyCursor busy(c.dialogs);
        try {
            // Without a template nothing is written and the result is 0.
            result = c.tpl ? SaveWaveTableFile(*c.tpl, path, *c.db, c.log) : 0;
        } catch (...) {
            result = 0;
        }
    }
    ReportTableFile(c.log, "Export", path, result);
    return result;
}

}  // namespace wavetable
