#include "WaveTableFile.h"

#include "IdtWriter.h"
#include "SearchPath.h"
#include "SharedFunctions.h"
#include "WaveTableJson.h"

#include <QFileInfo>

namespace wavetable {

namespace {

void Report(HostLogSink* log, const char* kind, int32_t index, const QString& title, const char* what) {
    LogToHost(log, PLUGIN_LEVEL_ERROR, QStringLiteral("[%1%2][%3]: %4").arg(QLatin1String(kind)).arg(index).arg(title, QLatin1String(what)),
              kPaneOutput);
}

bool FindsFile(const WaveTableDb& db, const WaveEntry& wave) {
    QString path;
    return FindSampleFile(wave.title, db.searchDirs, &path) == 1;
}

}  // namespace

bool CheckWaveNotes(const WaveEntry& wave) {
    return wave.key != -1 && wave.lowPitch != -1 && wave.highPitch != -1;
}

int32_t ValidateWaveTable(const WaveTableDb& db, int32_t checkFiles, HostLogSink* log) {
    bool ok = true;
    for (const InstrumentEntry& ins : db.instruments) {
        for (const WaveEntry& wave : ins.samples) {
            if (!CheckWaveNotes(wave)) {
                ok = false;
                if (wave.key == -1) Report(log, "INS", ins.index, wave.title, "The key is empty.");
                if (wave.lowPitch == -1) Report(log, "INS", ins.index, wave.title, "The LPITCH is empty.");
                if (wave.highPitch == -1) Report(log, "INS", ins.index, wave.title, "The HPITCH is empty.");
            }
            if (checkFiles == 1 && !FindsFile(db, wave)) {
                ok = false;
                Report(log, "INS", ins.index, wave.title, "Can't find the file from search path.");
            }
        }
    }
    if (checkFiles == 1) {
        for (const DrumEntry& drum : db.drums) {
            for (const WaveEntry& wave : drum.samples) {
                if (!FindsFile(db, wave)) {
                    ok = false;
                    Report(log, "DRUM", drum.index, wave.title, "Can't find the file from search path.");
                }
            }
        }
    }
    return ok ? 1 : 0;
}

int32_t SaveWaveTableFile(const PropertyTemplate& tpl, const QString& path, const WaveTableDb& db, HostLogSink* log) {
    if (ValidateWaveTable(db, 0, log) != 1) return 0;
    const QString extension = QFileInfo(path).suffix();
    const bool json = extension.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
    const bool idt = extension.compare(QLatin1String("idt"), Qt::CaseInsensitive) == 0;
    if (!json && !idt) return 0;
    if (QFileInfo::exists(path) && ClearReadOnly(path) != 1) return 0;
    if (json) return WriteWaveTableJson(db, path);
    // The plain .idt names the samples by their titles: no link names.
    return WriteIdtText(tpl, CParseIDTFile{}, path, db);
}

void StoreExpandState(WaveTableDb* db, const TreeExpandState& tree) {
    if (db == nullptr) return;
    db->instrumentsExpanded = tree.IsExpanded(tree.InstrumentsItem()) ? 1 : 0;
    db->drumsExpanded = tree.IsExpanded(tree.DrumsItem()) ? 1 : 0;
    for (InstrumentEntry& ins : db->instruments) {
        if (ins.treeItem != 0) ins.expanded = tree.IsExpanded(ins.treeItem) ? 1 : 0;
    }
    for (DrumEntry& drum : db->drums) {
        if (drum.treeItem != 0) drum.expanded = tree.IsExpanded(drum.treeItem) ? 1 : 0;
    }
}

}  // namespace wavetable
