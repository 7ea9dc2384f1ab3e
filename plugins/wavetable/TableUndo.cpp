#include "TableUndo.h"

#include "TreeLogic.h"

#include <algorithm>
#include <tuple>

namespace wavetable {

namespace {

// Every stored field of a sample and a record but the tree's handle and the expanded flag.
auto Fields(const WaveEntry& w) {
    return std::tie(w.title, w.extension, w.key, w.cent, w.lowPitch, w.highPitch, w.sampleRate, w.readerTag);
}
auto Fields(const InstrumentEntry& e) {
    return std::tie(e.index, e.readerTag, e.envelope, e.envelopeIds, e.vibrato, e.vibratoIds, e.sampleIds, e.enabled);
}
auto Fields(const DrumEntry& e) {
    return std::tie(e.index, e.readerTag, e.envelope, e.envelopeIds, e.sampleId, e.enabled);
}

bool SameSample(const WaveEntry& a, const WaveEntry& b) { return Fields(a) == Fields(b); }

template <typename Entry>
bool SameRecords(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Entry& x, const Entry& y) {
        return Fields(x) == Fields(y) &&
               std::equal(x.samples.begin(), x.samples.end(), y.samples.begin(), y.samples.end(), SameSample);
    });
}

template <typename Entry>
const Entry* FindByIndex(const std::vector<Entry>& records, int32_t index) {
    const auto it = std::find_if(records.begin(), records.end(), [index](const Entry& e) { return e.index == index; });
    return it == records.end() ? nullptr : &*it;
}

// The first record of `restored` that `now` lacks or holds otherwise (a paste over it), or the
// first of its samples `now` lacks.
template <typename Entry>
bool FirstTakenBack(const std::vector<Entry>& restored, const std::vector<Entry>& now, int32_t kind,
                    TableUndo::Undone* undone) {
    for (const Entry& record : restored) {
        const Entry* current = FindByIndex(now, record.index);
        if (current == nullptr || Fields(*current) != Fields(record)) {
            *undone = {kind, record.index, -1};
            return true;
        }
        const auto& samples = record.samples;
        const auto [differs, _] =
            std::mismatch(samples.begin(), samples.end(), current->samples.begin(), current->samples.end(), SameSample);
        if (differs != samples.end()) {
            *undone = {kind, record.index, static_cast<int32_t>(differs - samples.begin())};
            return true;
        }
    }
    return false;
}

// The records of `to` open and close as they do in `from` (the tree as the user left it).
template <typename Entry>
void CarryExpanded(const std::vector<Entry>& from, std::vector<Entry>* to) {
    for (Entry& record : *to)
        if (const Entry* shown = FindByIndex(from, record.index)) record.expanded = shown->expanded;
}

}  // namespace

bool SameTableContent(const WaveTableDb& a, const WaveTableDb& b) {
    return a.searchDirs == b.searchDirs && a.settingIds == b.settingIds && a.settingValues == b.settingValues &&
           SameRecords(a.instruments, b.instruments) && SameRecords(a.drums, b.drums);
}

void TableUndo::Record(const WaveTableDb& before, const WaveTableDb& after) {
    if (SameTableContent(before, after)) return;
    // A change in between that was not a step: the older steps can no longer be taken back.
    if (!before_.empty() && !SameTableContent(lastAfter_, before)) before_.clear();
    before_.push_back(before);
    if (before_.size() > kDepth) before_.pop_front();
    lastAfter_ = after;
}

bool TableUndo::CanUndo(const WaveTableDb& now) const { return !before_.empty() && SameTableContent(lastAfter_, now); }

bool TableUndo::Undo(WaveTableDb* now, Undone* undone) {
    if (!CanUndo(*now)) return false;
    WaveTableDb restored = std::move(before_.back());
    before_.pop_back();
    *undone = {};
    if (!FirstTakenBack(restored.instruments, now->instruments, kTreeInstrument, undone))
        FirstTakenBack(restored.drums, now->drums, kTreeDrum, undone);
    CarryExpanded(now->instruments, &restored.instruments);
    CarryExpanded(now->drums, &restored.drums);
    restored.instrumentsExpanded = now->instrumentsExpanded;
    restored.drumsExpanded = now->drumsExpanded;
    // The step before this one left the table this one started from.
    lastAfter_ = restored;
    *now = std::move(restored);
    return true;
}

void TableUndo::Clear() {
    before_.clear();
    lastAfter_ = WaveTableDb{};
}

}  // namespace wavetable
