/*
 * Validates a wave table and writes it as JSON or as .idt text, chosen by the path's extension.
 * ValidateWaveTable walks the instruments and their samples, then the drums and theirs, then the
 * global settings, all with one TableCheck. TableCheck records a failure and hands each problem,
 * prefixed by SpotText, to a report callback; the overload that takes a log sends those lines to
 * the host's output pane. SaveWaveTableFile validates first and writes nothing if any check fails.
 * StoreExpandState copies the tree's expand states into the table.
 */
#include "WaveTableFile.h"

#include "IdtWriter.h"
#include "NoteTables.h"
#include "PropertyValues.h"
#include "SearchPath.h"
#include "SharedFunctions.h"
#include "WaveTableJson.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace wavetable {

namespace {

// "[INS5][piano]: ", "[INS5]: " or "[Global Setting]: " before what was found.
QString SpotText(const TableSpot& spot, const QString& what) {
    // A spot without a kind is a global setting. Kind "INS" with index 5 gives "[INS5]: ", and
    // with a sample titled piano it gives "[INS5][piano]: ".
    if (spot.kind == nullptr) return QStringLiteral("[Global Setting]: ") + what;
    const QString record = QStringLiteral("[%1%2]").arg(QLatin1String(spot.kind)).arg(spot.index);
    if (spot.sample == nullptr) return record + QStringLiteral(": ") + what;
    return record + QStringLiteral("[%1]: ").arg(spot.sample->title) + what;
}

// One walk of the checks over a table, counting what failed.
class TableCheck {
public:
    // The report is held by reference, so a TableCheck must not outlive the callback it was given.
    TableCheck(const PropertyTemplate* tpl, const TableProblemReport& report) : tpl_(tpl), report_(report) {}

    bool Passed() const { return passed_; }

    void Problem(const TableSpot& spot, const QString& what) {
        // A problem fails the check even when no callback is set.
        passed_ = false;
        if (report_) report_(spot, SpotText(spot, what));
    }

    // A value a supported property shows, held to the grid's rules.
    void Value(TableSpot spot, int32_t id, double value) {
        // Without a template, or for an id the template does not support, the value is not
        // checked.
        if (tpl_ == nullptr || !tpl_->IsSupported(id)) return;
        QString shown, error;
        if (CheckHeldValue(*tpl_, id, value, &shown, &error)) return;
        spot.id = id;
        const PropertyDef* def = tpl_->Find(id);
        Problem(spot, QStringLiteral("%1 = %2: %3").arg(def->name, shown, error));
    }

    void Index(const TableSpot& spot, bool drum) {
        const QString problem = IndexRangeProblem(drum, spot.index);
        if (!problem.isEmpty()) Problem(spot, problem);
    }

    template <size_t N>
    void Values(const TableSpot& spot, const std::array<int32_t, N>& ids, const std::array<double, N>& values) {
        for (size_t i = 0; i < N; ++i) Value(spot, ids[i], values[i]);
    }

    // The notes of an instrument sample: each not set is reported by name, a set one is held
    // to its row's rule with the cent.
    void Notes(const TableSpot& spot, const WaveEntry& wave) {
        if (wave.key == -1) Problem(spot, QStringLiteral("The key is empty."));
        if (wave.lowPitch == -1) Problem(spot, QStringLiteral("The LPITCH is empty."));
        if (wave.highPitch == -1) Problem(spot, QStringLiteral("The HPITCH is empty."));
        // The cent is always checked. A note left at -1 has already been reported as empty, so it
        // is skipped here and produces no second range error. For example, key -1, low 40 and high
        // 80 give one "key is empty" problem, and then cent, low and high are checked.
        const std::pair<int32_t, int32_t> values[] = {{kPropKey, wave.key},
                                                      {kPropCent, wave.cent},
                                                      {kPropLowPitch, wave.lowPitch},
                                                      {kPropHighPitch, wave.highPitch}};
        for (const auto& [id, value] : values) {
            if (id == kPropCent || value != -1) Value(spot, id, value);
        }
    }

    // Every sample name goes into the .idt text between double quotes.
    void Name(const TableSpot& spot, const WaveEntry& wave) {
        if (IdtCanHoldName(wave.title)) return;
        Problem(spot,
                QStringLiteral(
                    "The sample name holds a double quote or a control character, which the IDT text can't hold."));
    }

    // The file check of one sample: found, or reported (naming a file that differs only in
    // letter case, which the build would not find either).
    void File(const TableSpot& spot, const WaveEntry& wave, const QStringList& dirs) {
        QString path;
        // A return of 1 means the file was found. Otherwise a non-regular match is reported first,
        // then a match that differs only in letter case, then the plain miss.
        if (FindSampleFile(wave.title, dirs, &path) == 1) return;
        const QString special = FindSampleNotRegular(wave.title, dirs);
        if (!special.isEmpty()) {
            Problem(spot,
                    QStringLiteral("Can't find the file from search path (%1 is not a regular file).").arg(special));
            return;
        }
        const QString near = FindSampleFileInOtherCase(wave.title, dirs);
        Problem(spot,
                near.isEmpty()
                    ? QStringLiteral("Can't find the file from search path.")
                    : QStringLiteral("Can't find the file from search path (%1 differs in letter case).").arg(near));
    }

private:
    const PropertyTemplate* tpl_;
    const TableProblemReport& report_;
    bool passed_ = true;
};

}  // namespace

// The cent takes no part: a sample is complete once key, low pitch and high pitch are set.
bool CheckWaveNotes(const WaveEntry& wave) { return wave.key != -1 && wave.lowPitch != -1 && wave.highPitch != -1; }

QString IndexRangeProblem(bool drum, int32_t index) {
    const int32_t min = drum ? kIndexRanges.drumMin : kIndexRanges.instrumentMin;
    const int32_t max = drum ? kIndexRanges.drumMax : kIndexRanges.instrumentMax;
    // Both bounds are inclusive. An index in range gives an empty string, which callers test with
    // isEmpty.
    if (index >= min && index <= max) return {};
    return QStringLiteral("The index is outside %1 to %2.").arg(min).arg(max);
}

// Out-of-range records are named as the tree names them, instruments first, each group in table
// order.
QStringList RecordsOutOfRange(const WaveTableDb& db) {
    QStringList records;
    for (const InstrumentEntry& ins : db.instruments)
        if (!IndexRangeProblem(false, ins.index).isEmpty()) records << QStringLiteral("INS%1").arg(ins.index);
    for (const DrumEntry& drum : db.drums)
        if (!IndexRangeProblem(true, drum.index).isEmpty()) records << QStringLiteral("DRUM%1").arg(drum.index);
    return records;
}

int32_t ValidateWaveTable(const WaveTableDb& db, int32_t checkFiles, const PropertyTemplate* tpl,
                          const TableProblemReport& report) {
    // No check stops the walk, so every problem in the table is reported in one pass.
    TableCheck check(tpl, report);
    for (const InstrumentEntry& ins : db.instruments) {
        TableSpot spot{"INS", ins.index, ins.readerTag};
        check.Index(spot, false);
        check.Values(spot, ins.envelopeIds, ins.envelope);
        check.Values(spot, ins.vibratoIds, ins.vibrato);
        for (const WaveEntry& wave : ins.samples) {
            // spot is reused across a record's samples, with each sample setting its own pointer;
            // the next record starts with a fresh spot.
            spot.sample = &wave;
            check.Notes(spot, wave);
            check.Name(spot, wave);
            // Sample files are looked up only when checkFiles is exactly 1.
            if (checkFiles == 1) check.File(spot, wave, db.searchDirs);
        }
    }
    for (const DrumEntry& drum : db.drums) {
        TableSpot spot{"DRUM", drum.index, drum.readerTag};
        check.Index(spot, true);
        check.Values(spot, drum.envelopeIds, drum.envelope);
        for (const WaveEntry& wave : drum.samples) {
            spot.sample = &wave;
            // Every sample of a drum is checked against the drum's single rate id.
            check.Value(spot, drum.sampleId, wave.sampleRate);
            check.Name(spot, wave);
            if (checkFiles == 1) check.File(spot, wave, db.searchDirs);
        }
    }
    check.Values(TableSpot{}, db.settingIds, db.settingValues);
    return check.Passed() ? 1 : 0;
}

int32_t ValidateWaveTable(const WaveTableDb& db, int32_t checkFiles, const PropertyTemplate* tpl, HostLogSink* log) {
    // The spot is dropped, and only the prefixed text goes to the output pane as an error.
    return ValidateWaveTable(db, checkFiles, tpl, [log](const TableSpot&, const QString& text) {
        LogToHost(log, PLUGIN_LEVEL_ERROR, text, kPaneOutput);
    });
}

int32_t SaveWaveTableFile(const PropertyTemplate& tpl, const QString& path, const WaveTableDb& db, HostLogSink* log,
                          QString* why, platform::E_AtLink atLink) {
    // Files are not looked up here (0), so a table whose samples are missing can still be saved.
    // Any value, index, note or name problem stops the save before the path is examined.
    if (ValidateWaveTable(db, 0, &tpl, log) != 1) return 0;
    const QString extension = QFileInfo(path).suffix();
    // The extension is compared without regard to case, so "a.JSON" is JSON and "a.Idt" is .idt.
    // Any other extension, or none, writes nothing.
    const bool json = extension.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
    const bool idt = extension.compare(QLatin1String("idt"), Qt::CaseInsensitive) == 0;
    if (!json && !idt) {
        if (why)
            *why = path.isEmpty() ? QStringLiteral("no file is named")
                                  : QStringLiteral("%1 is neither a .json nor an .idt file").arg(path);
        return 0;
    }
    // A link that the new file replaces is no file of ours to make writable: its target is left.
    const bool replacesLink = atLink == platform::E_AtLink::ReplaceLink && QFileInfo(path).isSymLink();
    // An existing file is made writable first; a path that does not exist yet needs nothing.
    if (!replacesLink && QFileInfo::exists(path) && ClearReadOnly(path) != 1) {
        if (why)
            *why = QStringLiteral("%1 cannot be made writable: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return 0;
    }
    if (json) return WriteWaveTableJson(db, path, why);
    // The plain .idt names the samples by their titles: no link names.
    return WriteIdtText(tpl, CParseIDTFile{}, path, db, why, atLink);
}

void StoreExpandState(WaveTableDb* db, const TreeExpandState& tree) {
    if (db == nullptr) return;
    // The group items are always read, while a record without a tree item keeps its stored flag.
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
