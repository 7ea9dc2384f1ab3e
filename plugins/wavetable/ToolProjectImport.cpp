/*
 * Reads a tool project's profile file, resolves the wave-table file and resource folders it names
 * against the project's own folder, and copies the project's supported codec and wave-table
 * settings into the current table. It then loads the named table file and either replaces the
 * current table's records or appends to them. The settings are written before the load, so they
 * stay even when no table file is named or the load fails. Around a successful load the tree's
 * preparation worker is stopped, the table swapped, and ShowSwappedTable rebuilds the tree and
 * restarts the worker.
 */
#include "ToolProjectImport.h"

#include "DualPath.h"
#include "SearchPath.h"
#include "SharedFunctions.h"
#include "WaveTableMerge.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/ProfileFile.h"
#include "workbench/base/PathParts.h"

namespace wavetable {

namespace {

// An empty default is passed, so a missing section or key comes back empty, which every caller
// reads as "not set".
QString Value(const C_ProfileFile& twp, const char* section, const char* key) {
    return QString::fromStdString(twp.GetString(section, key, ""));
}

// Without a template no setting is taken at all.
bool Supported(const ToolProjectImportContext& context, int32_t id) {
    return context.tpl != nullptr && context.tpl->IsSupported(id);
}

// The three settings of the project go into the current table, before the table file is loaded.
void ReadSettings(const C_ProfileFile& twp, const ToolProjectImportContext& context, WaveTableDb* db) {
    const QString format = Value(twp, toolproject::kCodecSection, toolproject::kIdtFormat);
    if (!format.isEmpty() && Supported(context, kPropIdtFormat)) {
        // Only the two codes below change the setting; any other leading number, such as "7",
        // leaves the current value as it was.
        const int32_t code = LeadingInt(format);
        if (code == 14) db->settingValues[kSettingIdtFormat] = 0;  // LP8
        if (code == 2) db->settingValues[kSettingIdtFormat] = 1;   // uLaw
    }
    const QString generate = Value(twp, toolproject::kCodecSection, toolproject::kTableGenerate);
    if (!generate.isEmpty() && Supported(context, kPropEnforceGenerate)) {
        // The leading integer is stored as it stands.
        db->settingValues[kSettingEnforceGenerate] = LeadingInt(generate);
    }
    const QString defaultTable = Value(twp, "SynthLibConfigInfo", "DefaultWaveTable");
    if (!defaultTable.isEmpty() && Supported(context, kPropDefaultWaveTable)) {
        db->settingValues[kSettingDefaultWaveTable] = LeadingInt(defaultTable);
    }
}

}  // namespace

int32_t ImportToolProject(const QString& twpPath, int32_t replace, WaveTableDb* db,
                          const ToolProjectImportContext& context) {
    QString folder, name;
    // Returns 0 with `db` untouched when there is no table, no path, or a path that cannot be
    // split into folder and name.
    if (db == nullptr || twpPath.isEmpty() || pathparts::SplitPathDirName(twpPath, &folder, &name) != 1) return 0;
    // Every DualPath of the project resolves against this folder.
    const QString base = FolderOf(twpPath);
    C_ProfileFile twp;
    // On a failed read the table is left unchanged.
    if (!twp.Load(twpPath.toStdString())) {
        LogToHost(context.log, PLUGIN_LEVEL_ERROR, QStringLiteral("Can't read the tool project %1.").arg(twpPath),
                  kPaneOutput);
        return 0;
    }

    const QString tablePath = ResolveDualPath(Value(twp, toolproject::kTableSection, toolproject::kTableFile), base);
    QStringList projectDirs;
    // Empty or missing ResourceDirectory keys are skipped, keeping the project's order; the
    // project's own folder is appended last, so it is always searched.
    for (int n = 1; n <= toolproject::kResourceDirectoryKeys; ++n) {
        const std::string key = toolproject::ResourceDirectoryKey(n);
        const QString dir = ResolveDualPath(Value(twp, toolproject::kProjectSection, key.c_str()), base);
        if (!dir.isEmpty()) projectDirs.append(dir);
    }
    projectDirs.append(WithoutTrailingSeparator(base));
    // Runs before the table path is checked, so the early return below still leaves these settings
    // changed.
    ReadSettings(twp, context, db);

    if (tablePath.isEmpty()) {
        // The fixed text first, then what it means to a designer.
        LogToHost(context.log, PLUGIN_LEVEL_WARNING,
                  QStringLiteral("Can't parse IDT file path on TWP file: the tool project %1 names no wave-table file "
                                 "(File1 of [%2] is empty or missing), so no instruments or drums were imported; "
                                 "only its wave-table settings, where it has them, were taken.")
                      .arg(twpPath, QLatin1String(toolproject::kTableSection)),
                  kPaneOutput);
        return 0;
    }
    WaveTableDb loaded;
    QStringList replaced;
    const int32_t result = LoadWaveTableFile(tablePath, &loaded, context.prompt, context.reader);
    if (result == 1) {
        // The worker is stopped before the table changes under it; ShowSwappedTable starts it
        // again.
        if (context.tree != nullptr) context.tree->StopPreparation();
        // The folders the table file lists itself are not kept: the project's are.
        loaded.searchDirs.clear();
        // Replace: the project's folders become the whole search list. Append: each is added to
        // the folders already there.
        if (replace == 1) {
            ReplaceWaveTable(loaded, db);
            db->searchDirs = projectDirs;
        } else {
            AppendWaveTable(loaded, db, &replaced);
            for (const QString& dir : projectDirs) AddSearchDir(dir, &db->searchDirs);
        }
        ShowSwappedTable(context.tree);
        // Only Append fills `replaced`; after a Replace nothing is logged.
        ReportReplaced(context.log, replaced);
    }
    // Logged on success and on failure of the load, but not when no table file is named.
    ReportTableFile(context.log, "Import", tablePath, result);
    return result;
}

// The order is kept: state and title first, then the tree rebuilt and selected, then the page told
// that no sample is selected and the instrument list is shown, and the worker restarted last.
void ShowSwappedTable(ImportTreeHooks* tree) {
    if (tree == nullptr) return;
    tree->TableChanged();
    tree->RebuildTree();
    tree->SelectInstrumentsItem();
    tree->OnSampleSelected(-1);
    tree->OnPaneChanged(kPaneInstrumentList, 0, true);
    tree->StartPreparation();
}

void ReportReplaced(HostLogSink* log, const QStringList& replaced) {
    for (const QString& line : replaced) LogToHost(log, PLUGIN_LEVEL_WARNING, line, kPaneOutput);
}

void ReportTableFile(HostLogSink* log, const char* verb, const QString& path, int32_t result) {
    // For example, verb "Import" and result 1 give "Import file successfully. [/p/t.idt]".
    const QString report = QStringLiteral("%1 file %2. [%3]")
                               .arg(QLatin1String(verb), QLatin1String(result == 1 ? "successfully" : "failed"), path);
    if (result == 1) {
        LogToHost(log, PLUGIN_LEVEL_INFORMATION, report, kPaneDebug);
    } else {
        LogToHost(log, PLUGIN_LEVEL_ERROR, report, kPaneOutput);
    }
}

}  // namespace wavetable
