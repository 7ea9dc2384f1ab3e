#include "WaveTableFile.h"

#include "IdtWriter.h"
#include "SearchPath.h"
#include "SharedFunctions.h"
#include "WaveTableJson.h"

#include <QFileInfo>

namespace wavetable {

namespace {

void Report(HostLogSink* log, const char* kind, int32_t index, const QString& title, const QString& what) {
    LogToHost(log, PLUGIN_LEVEL_ERROR, QStringLiteral("[%1%2][%3]: %4").arg(QLatin1String(kind)).arg(index).arg(title, what),
              kPaneOutput);
}

// The file check of one sample: found, or reported (naming a file that differs only in letter
// case, which the build would not find either).
bool CheckFile(const WaveTableDb& db, const char* kind, int32_t index, const WaveEntry& wave, HostLogSink* log) {
    QString path;
    if (FindSampleFile(wave.title, db.searchDirs, &path) == 1) return true;
    const QString near = FindSampleFileInOtherCase(wave.title, db.searchDirs);
    const QString what = near.isEmpty()
                             ? QStringLiteral("Can't find the file from search path.")
                             : QStringLiteral("Can't find the file from search path (%1 differs in letter case).").arg(near);
    Report(log, kind, index, wave.title, what);
    return false;
}

// Every sample name goes into the .idt text between double quotes.
bool CheckName(const char* kind, int32_t index, const WaveEntry& wave, HostLogSink* log) {
    if (IdtCanHoldName(wave.title)) return true;
    Report(log, kind, index, wave.title,
           QStringLiteral("The sample name holds a double quote or a control character, which the IDT text can't hold."));
    return false;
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
                if (wave.key == -1) Report(log, "INS", ins.index, wave.title, QStringLiteral("The key is empty."));
                if (wave.lowPitch == -1) Report(log, "INS", ins.index, wave.title, QStringLiteral("The LPITCH is empty."));
                if (wave.highPitch == -1) Report(log, "INS", ins.index, wave.title, QStringLiteral("The HPITCH is empty."));
            }
            ok = CheckName("INS", ins.index, wave, log) && ok;
            if (checkFiles == 1) ok = CheckFile(db, "INS", ins.index, wave, log) && ok;
        }
    }
    for (const DrumEntry& drum : db.drums) {
        for (const WaveEntry& wave : drum.samples) {
            ok = CheckName("DRUM", drum.index, wave, log) && ok;
            if (checkFiles == 1) ok = CheckFile(db, "DRUM", drum.index, wave, log) && ok;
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
