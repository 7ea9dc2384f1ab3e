#include "WaveTableMerge.h"

#include "SearchPath.h"

namespace wavetable {

namespace {

QStringList MergedDirs(const WaveTableDb& imported, const WaveTableDb& target) {
    QStringList dirs = target.searchDirs;
    for (const QString& dir : imported.searchDirs) AddSearchDir(dir, &dirs);
    return dirs;
}

template <typename Entry>
Entry* WithIndex(std::vector<Entry>& entries, int32_t index) {
    for (Entry& entry : entries) {
        if (entry.index == index) return &entry;
    }
    return nullptr;
}

bool HasTitle(const std::vector<WaveEntry>& samples, const QString& title) {
    for (const WaveEntry& sample : samples) {
        if (sample.title == title) return true;
    }
    return false;
}

// What a matching record takes of the imported one.
template <typename Entry>
void TakeValues(const Entry& from, Entry* to) {
    to->readerTag = from.readerTag;
    to->envelope = from.envelope;
    to->envelopeIds = from.envelopeIds;
    to->enabled = from.enabled;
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

void AppendWaveTable(const WaveTableDb& imported, WaveTableDb* target) {
    QStringList dirs = MergedDirs(imported, *target);
    bool appended = false;
    for (const InstrumentEntry& from : imported.instruments) {
        InstrumentEntry* to = WithIndex(target->instruments, from.index);
        if (to == nullptr) {
            target->instruments.push_back(from);
            appended = true;
            continue;
        }
        TakeValues(from, to);
        to->vibrato = from.vibrato;
        to->vibratoIds = from.vibratoIds;
        for (const WaveEntry& sample : from.samples) {
            if (!HasTitle(to->samples, sample.title)) to->samples.push_back(sample);
        }
    }
    if (appended) SortEntries(target->instruments);
    appended = false;
    for (const DrumEntry& from : imported.drums) {
        DrumEntry* to = WithIndex(target->drums, from.index);
        if (to == nullptr) {
            target->drums.push_back(from);
            appended = true;
            continue;
        }
        TakeValues(from, to);
        to->samples = from.samples;
    }
    if (appended) SortEntries(target->drums);
    target->searchDirs = dirs;
}

}  // namespace wavetable
