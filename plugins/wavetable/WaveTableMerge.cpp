/*
 * Merges an imported wave table into a target one, either by replacing its records or by merging
 * them. Both paths first build the folder list with MergedDirs from the target's folders as they
 * were, then change records, and assign the folders last. Records are matched by index only.
 * AppendWaveTable hands MergeEntries one lambda for instruments and one for drums, and each lambda
 * adds a report line for every matched record.
 */
#include "WaveTableMerge.h"

#include "SearchPath.h"
#include "TreeLogic.h"

namespace wavetable {

namespace {

QStringList MergedDirs(const WaveTableDb& imported, const WaveTableDb& target) {
    QStringList dirs = target.searchDirs;
    for (const QString& dir : imported.searchDirs) AddSearchDir(dir, &dirs);
    return dirs;
}

// Linear search that returns the first record of that index, so a target holding duplicates only
// ever merges into the first of them.
template <typename Entry>
Entry* WithIndex(std::vector<Entry>& entries, int32_t index) {
    for (Entry& entry : entries) {
        if (entry.index == index) return &entry;
    }
    return nullptr;
}

// Exact, case-sensitive title comparison.
bool HasTitle(const std::vector<WaveEntry>& samples, const QString& title) {
    for (const WaveEntry& sample : samples) {
        if (sample.title == title) return true;
    }
    return false;
}

// Merges imported records into the target's: a record of a known index takes what `merge` gives
// it, others are appended and the list sorted again (stable).
template <typename Entry, typename Merge>
void MergeEntries(const std::vector<Entry>& imported, std::vector<Entry>* target, Merge merge) {
    // The sort waits until every imported record has been placed, so matching and appending never
    // reorder the list mid-loop. If the imported list holds an unknown index twice, the first copy
    // is appended and the second then merges into it.
    bool appended = false;
    for (const Entry& from : imported) {
        Entry* to = WithIndex(*target, from.index);
        if (to == nullptr) {
            target->push_back(from);
            appended = true;
            continue;
        }
        // Only a matched record gets here; an appended one arrives whole and produces no report
        // line.
        to->readerTag = from.readerTag;
        to->envelope = from.envelope;
        to->envelopeIds = from.envelopeIds;
        to->enabled = from.enabled;
        merge(from, to);
    }
    if (appended) SortEntries(*target);
}

}  // namespace

void ReplaceWaveTable(const WaveTableDb& imported, WaveTableDb* target) {
    QStringList dirs = MergedDirs(imported, *target);
    target->instruments = imported.instruments;
    target->drums = imported.drums;
    target->settingIds = imported.settingIds;
    target->settingValues = imported.settingValues;
    target->instrumentsExpanded = imported.instrumentsExpanded;
    target->drumsExpanded = imported.drumsExpanded;
    target->searchDirs = dirs;
}

void AppendWaveTable(const WaveTableDb& imported, WaveTableDb* target, QStringList* replaced) {
    QStringList dirs = MergedDirs(imported, *target);
    // Filled only by the merge lambdas, so it holds one line per matched record, in
    // instruments-then-drums order.
    QStringList lines;
    MergeEntries(
        imported.instruments, &target->instruments, [&lines](const InstrumentEntry& from, InstrumentEntry* to) {
            to->vibrato = from.vibrato;
            to->vibratoIds = from.vibratoIds;
            QStringList added, kept;
            for (const WaveEntry& sample : from.samples) {
                // Where titles clash, the target's sample wins. For example, with target samples
                // piano and strings and imported piano and bass, the result adds bass and reports
                // piano as kept.
                if (HasTitle(to->samples, sample.title)) {
                    kept << sample.title;
                } else {
                    to->samples.push_back(sample);
                    added << sample.title;
                }
            }
            QString line =
                QStringLiteral("Append replaced %1: its envelope, vibrato and enable flag are the imported ones")
                    .arg(InstrumentItemText(to->index));
            if (!added.isEmpty()) line += QStringLiteral("; samples added: %1").arg(added.join(QStringLiteral(", ")));
            if (!kept.isEmpty()) line += QStringLiteral("; kept as they were: %1").arg(kept.join(QStringLiteral(", ")));
            lines << line + u'.';
        });
    MergeEntries(imported.drums, &target->drums, [&lines](const DrumEntry& from, DrumEntry* to) {
        // Old titles are captured before the overwrite, and an empty list is reported as "none".
        QStringList before;
        for (const WaveEntry& sample : to->samples) before << sample.title;
        to->samples = from.samples;
        lines << QStringLiteral(
                     "Append replaced %1: its envelope, enable flag and samples are the imported ones (its "
                     "samples before: %2).")
                     .arg(DrumItemText(to->index),
                          before.isEmpty() ? QStringLiteral("none") : before.join(QStringLiteral(", ")));
    });
    target->searchDirs = dirs;
    // Copied only after both merges finish.
    if (replaced != nullptr) *replaced = lines;
}

}  // namespace wavetable
