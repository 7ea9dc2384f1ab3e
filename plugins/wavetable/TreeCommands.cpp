/*
 * Carries out the wave-table tree's commands on both the table (db_) and the tree view (view_).
 * These cover adding, pasting, replacing, moving and deleting samples; adding, pasting and
 * deleting instrument and drum records; enabling; and expanding. Each record's and sample's
 * treeItem is kept equal to its item in the view. A clicked item is mapped back to its record
 * through its text (ItemKind, ItemIndex), and FindRecord wraps an instrument or a drum in a
 * RecordRef, so the sample code serves both. When a command reports a change it does so as
 * TableChanged, then OnSampleSelected, then OnPaneChanged. RunMenuCommand dispatches menu ids
 * through a table of rows, and the clipboard fields hold one copied sample and the copied record
 * indices.
 */
#include "TreeCommands.h"

#include "SearchPath.h"

#include "workbench/base/PathParts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <utility>

namespace wavetable {

// A record found by kind and index, seen the same way for instruments and drums.
struct TreeCommands::RecordRef {
    int32_t kind = kTreeNone;  // kTreeInstrument or kTreeDrum
    int32_t index = -1;
    // Null when no record was found, which is what operator bool tests. It points into a record
    // held in db_, so adding records to or erasing records from that vector invalidates it.
    std::vector<WaveEntry>* samples = nullptr;
    // The record's own tree item; 0 when no record was found.
    TreeHandle item = 0;
    explicit operator bool() const { return samples != nullptr; }
    // Any kind other than kTreeInstrument, kTreeNone included, gives "DRUM".
    const char* Prefix() const { return kind == kTreeInstrument ? "INS" : "DRUM"; }
    PaneKind Page() const { return kind == kTreeInstrument ? kPaneInstrumentPage : kPaneDrumPage; }
    // The first sample with exactly this title (case-sensitive), or -1. Call it only on a found
    // record, since it dereferences `samples`.
    int32_t Position(const QString& title) const {
        for (size_t i = 0; i < samples->size(); ++i)
            if ((*samples)[i].title == title) return static_cast<int32_t>(i);
        return -1;
    }
};

namespace {

template <typename Entry>
Entry* FindEntry(std::vector<Entry>& entries, int32_t index) {
    // Returns a pointer into the vector, valid until the vector next grows or is erased from.
    auto it = std::find_if(entries.begin(), entries.end(), [index](const Entry& e) { return e.index == index; });
    return it == entries.end() ? nullptr : &*it;
}

struct IndexRange {
    int32_t first;
    int32_t last;
};
// Inclusive bounds: AddIndex offers every index in them that has no record yet.
constexpr IndexRange kInstrumentRange{0, 127};
constexpr IndexRange kDrumRange{35, 81};

void SplitSamplePath(const QString& path, QString* folder, WaveEntry* entry) {
    // Fills only the title and extension of `entry` and the folder; the entry's other fields keep
    // their values.
    pathparts::SplitPathParts(path, folder, &entry->title, &entry->extension);
}

QString DrumTakenText(int32_t index) {
    // Both %1 take the same index.
    return QStringLiteral(
               "Exist one wave file on DRUM%1. Please remove exist wave file on DRUM%1 and then add wave "
               "file again.")
        .arg(index);
}

}  // namespace

TreeCommands::TreeCommands(WaveTableDb& db, TreeView& view, TreeCommandHost& host, HostLogSink* log, Prompt* prompt)
    : db_(db), view_(view), host_(host), log_(log), prompt_(prompt) {}

QString TreeCommands::TitleTakenText(const char* verb, const QString& title, const RecordRef& record) {
    // The first arg call fills %1 to %3 and the second fills %4. For example: "Can't paste sample
    // [kick] on DRUM36. Sample name is already exist."
    return QStringLiteral("Can't %1 sample [%2] on %3%4. Sample name is already exist.")
        .arg(QLatin1String(verb), title, QLatin1String(record.Prefix()))
        .arg(record.index);
}

void TreeCommands::Error(const QString& text) { LogToHost(log_, PLUGIN_LEVEL_ERROR, text, kPaneOutput); }
void TreeCommands::Warning(const QString& text) { LogToHost(log_, PLUGIN_LEVEL_WARNING, text, kPaneOutput); }

int32_t TreeCommands::ItemKind(TreeHandle item) const {
    // Recurses up to the root: each item is classified by its text, whether it is a root, and its
    // parent's kind, so a child's kind depends on where it hangs.
    if (item == 0) return kTreeNone;
    const TreeHandle parent = view_.ParentItem(item);
    return ClassifyTreeItem(view_.ItemText(item), parent == 0, parent ? ItemKind(parent) : kTreeNone);
}

int32_t TreeCommands::ItemIndex(TreeHandle item) const {
    // An item of 0 gives -1; otherwise the index is parsed from the text for the item's kind.
    return item ? ParseItemIndex(ItemKind(item), view_.ItemText(item)) : -1;
}

TreeCommands::RecordRef TreeCommands::FindRecord(int32_t kind, int32_t index) {
    // For kinds other than instrument and drum, kind and index are still set but `samples` stays
    // null, so the ref tests false.
    RecordRef ref;
    ref.kind = kind;
    ref.index = index;
    // This generic lambda takes either an InstrumentEntry* or a DrumEntry*.
    auto fill = [&ref](auto* entry) {
        if (entry == nullptr) return;
        ref.samples = &entry->samples;
        ref.item = entry->treeItem;
    };
    if (kind == kTreeInstrument) fill(FindEntry(db_.instruments, index));
    else if (kind == kTreeDrum) fill(FindEntry(db_.drums, index));
    return ref;
}

TreeCommands::RecordRef TreeCommands::ParentRecord(TreeHandle sampleItem, int32_t* position) {
    // Position is -1 on every failing path.
    if (position != nullptr) *position = -1;
    if (ItemKind(sampleItem) != kTreeSample) return {};
    const TreeHandle parent = view_.ParentItem(sampleItem);
    RecordRef record = FindRecord(ItemKind(parent), ItemIndex(parent));
    // The sample is found by its item's text, which relies on titles being unique within a record.
    if (record && position != nullptr) *position = record.Position(view_.ItemText(sampleItem));
    return record;
}

int32_t TreeCommands::SampleImage(const QString& title) const {
    QString path;
    // Any nonzero result of the search counts as found.
    return FindSampleFile(title, db_.searchDirs, &path) ? kImageSampleFound : kImageSampleMissing;
}

TreeHandle TreeCommands::AppendSampleItem(const RecordRef& record, const WaveEntry& entry) {
    // The new item goes after the record's last sample item, or first (after 0) when the record
    // has no samples.
    const TreeHandle after = record.samples->empty() ? 0 : record.samples->back().treeItem;
    WaveEntry added = entry;
    added.treeItem = view_.InsertItem(record.item, after, entry.title, SampleImage(entry.title));
    // The push_back can reallocate the record's sample vector, invalidating WaveEntry references
    // into it.
    record.samples->push_back(added);
    return added.treeItem;
}

void TreeCommands::SelectOnly(TreeHandle item) {
    view_.ClearSelection();
    view_.SelectItem(item);
    view_.EnsureVisible(item);
}

void TreeCommands::AddWaveFiles(int32_t kind, int32_t index) {
    const QStringList paths = host_.ChooseWaveFiles(true);
    // A cancelled choice does nothing; kinds other than instrument and drum are ignored.
    if (paths.isEmpty()) return;
    if (kind == kTreeInstrument) AddInstrumentSamples(index, paths);
    else if (kind == kTreeDrum) AddDrumSample(index, paths);
}

void TreeCommands::AddInstrumentSamples(int32_t index, const QStringList& paths) {
    QStringList duplicates;
    TreeHandle lastItem = 0;
    int32_t lastPosition = -1;
    bool foldersAdded = false;
    for (const QString& path : paths) {
        // A refused file is logged and skipped, and the remaining files still go through.
        if (const QString refusal = SampleFileRefusal(path); !refusal.isEmpty()) {
            Error(refusal);
            continue;
        }
        WaveEntry entry;
        QString folder;
        SplitSamplePath(path, &folder, &entry);
        // A new sample's key and pitch range come from defaultNotes_.
        entry.key = defaultNotes_.key;
        entry.lowPitch = defaultNotes_.lowPitch;
        entry.highPitch = defaultNotes_.highPitch;
        // AddSearchDir is written first so that it runs for every file; the folder is added even
        // when the sample is then dropped as a duplicate or for a missing record.
        foldersAdded = AddSearchDir(folder, &db_.searchDirs) == 1 || foldersAdded;
        const RecordRef record = FindRecord(kTreeInstrument, index);
        if (!record) continue;
        if (record.Position(entry.title) >= 0) {
            duplicates << entry.title;
            continue;
        }
        lastItem = AppendSampleItem(record, entry);
        lastPosition = static_cast<int32_t>(record.samples->size()) - 1;
    }
    // Folders alone count as a table change; the selection moves only when a sample was added, and
    // then to the last one added.
    if (lastItem != 0 || foldersAdded) host_.TableChanged();
    if (lastItem != 0) {
        host_.OnSampleSelected(lastPosition);
        host_.OnPaneChanged(kPaneInstrumentPage, index, false);
        SelectOnly(lastItem);
    }
    if (!duplicates.isEmpty())
        Error(QStringLiteral("Exist file name on INS%1. Add sample fail.[%2]").arg(index).arg(duplicates.join(u" ,")));
}

void TreeCommands::AddDrumSample(int32_t index, const QStringList& paths) {
    // Two or more files are refused before anything is checked or added.
    if (paths.size() >= 2) {
        Warning(QStringLiteral("Only one wave file exist on DRUM%1").arg(index));
        return;
    }
    const RecordRef record = FindRecord(kTreeDrum, index);
    if (paths.isEmpty() || !record) return;
    // A drum already holding a sample refuses the new one before the file itself is checked.
    if (!record.samples->empty()) {
        Warning(DrumTakenText(index));
        return;
    }
    if (const QString refusal = SampleFileRefusal(paths.front()); !refusal.isEmpty()) {
        Error(refusal);
        return;
    }
    WaveEntry entry;
    QString folder;
    SplitSamplePath(paths.front(), &folder, &entry);
    AddSearchDir(folder, &db_.searchDirs);
    int32_t rate = 0;
    // When the host cannot read the rate, the entry's default rate stays.
    if (host_.PrepareSampleRate(paths.front(), &rate)) entry.sampleRate = rate;
    const TreeHandle item = AppendSampleItem(record, entry);
    host_.TableChanged();
    host_.OnSampleSelected(0);
    host_.OnPaneChanged(kPaneDrumPage, index, false);
    SelectOnly(item);
}

void TreeCommands::CopySample(TreeHandle sampleItem) {
    int32_t pos = -1;
    const RecordRef record = ParentRecord(sampleItem, &pos);
    if (pos < 0) return;
    clipboard_ = (*record.samples)[static_cast<size_t>(pos)];
    // The copy is detached from the source's tree item; pasting gives it a new one.
    clipboard_.treeItem = 0;
}

void TreeCommands::PasteSample(TreeHandle sampleItem) {
    const RecordRef record = ParentRecord(sampleItem);
    if (record) PasteSampleTo(record);
}

void TreeCommands::PasteSampleInto(int32_t kind, int32_t index) {
    const RecordRef record = FindRecord(kind, index);
    if (record) PasteSampleTo(record);
}

void TreeCommands::PasteSampleTo(const RecordRef& record) {
    // An empty title means nothing was copied; ResetClipboard restores that state.
    if (clipboard_.title.isEmpty()) return;
    // The title check comes first, so a drum holding a sample of the same title reports the title
    // error.
    if (record.Position(clipboard_.title) >= 0) {
        Error(TitleTakenText("paste", clipboard_.title, record));
        return;
    }
    // A drum keeps one sample: pasting onto a drum that has one is refused as adding is.
    if (record.kind == kTreeDrum && !record.samples->empty()) {
        Warning(DrumTakenText(record.index));
        return;
    }
    const TreeHandle item = AppendSampleItem(record, clipboard_);
    host_.TableChanged();
    host_.OnSampleSelected(static_cast<int32_t>(record.samples->size()) - 1);
    host_.OnPaneChanged(record.Page(), record.index, false);
    SelectOnly(item);
}

void TreeCommands::DeleteSample(TreeHandle sampleItem) {
    int32_t pos = -1;
    const RecordRef record = ParentRecord(sampleItem, &pos);
    if (pos < 0) return;
    // The item goes before the entry, after which `pos` indexes the sample that followed.
    view_.DeleteItem(sampleItem);
    record.samples->erase(record.samples->begin() + pos);
    host_.TableChanged();
    host_.OnSampleSelected(pos);
    host_.OnPaneChanged(record.Page(), record.index, false);
    view_.ClearSelection();
    // The follower, or after the last sample its record, whose page the pane shows.
    if (static_cast<size_t>(pos) < record.samples->size())
        view_.SelectItem((*record.samples)[static_cast<size_t>(pos)].treeItem);
    else view_.SelectItem(record.item);
}

void TreeCommands::ReplaceSample(TreeHandle sampleItem) {
    const QStringList chosen = host_.ChooseWaveFiles(false);
    // The file is chosen and checked before the clicked item is resolved; a cancel or refusal
    // changes nothing.
    if (chosen.isEmpty()) return;
    if (const QString refusal = SampleFileRefusal(chosen.front()); !refusal.isEmpty()) {
        Error(refusal);
        return;
    }
    int32_t pos = -1;
    const RecordRef record = ParentRecord(sampleItem, &pos);
    if (pos < 0) return;
    WaveEntry parts;
    QString folder;
    SplitSamplePath(chosen.front(), &folder, &parts);
    // Titles identify samples within a record: a second sample of the same title would be unreachable.
    const int32_t clash = record.Position(parts.title);
    // Replacing a sample with a file of its own title is allowed (clash == pos).
    if (clash >= 0 && clash != pos) {
        Error(TitleTakenText("replace", parts.title, record));
        return;
    }
    WaveEntry& sample = (*record.samples)[static_cast<size_t>(pos)];
    // Only the title and extension change; the sample's notes and rate stay.
    sample.title = parts.title;
    sample.extension = parts.extension;
    view_.SetItemText(sampleItem, parts.title);
    AddSearchDir(folder, &db_.searchDirs);
    host_.TableChanged();
    host_.OnSampleSelected(pos);
    host_.OnPaneChanged(record.Page(), record.index, true);
    // Every icon is refreshed because the added folder can make other samples' files found.
    RefreshSampleIcons();
}

void TreeCommands::MoveSample(int direction) {
    const std::vector<TreeHandle> selected = view_.SelectedItems();
    // Exactly one item must be selected; the prompt is shown only when there is a prompt.
    if (selected.size() != 1) {
        if (prompt_ != nullptr)
            prompt_->Show(direction < 0 ? QStringLiteral("Only the only one item can support move up.")
                                        : QStringLiteral("Only the only one item can support move down."),
                          QString(), PLUGIN_LEVEL_WARNING);
        return;
    }
    const TreeHandle item = selected.front();
    const RecordRef record = ParentRecord(item);
    if (!record) return;
    const std::vector<TreeHandle> siblings = view_.ChildItems(record.item);
    // The move needs a neighbour both among the view's children and in the sample vector, whose
    // orders are kept alike.
    const auto at = std::find(siblings.begin(), siblings.end(), item) - siblings.begin();
    const auto neighbourAt = at + direction;
    if (neighbourAt < 0 || neighbourAt >= static_cast<ptrdiff_t>(siblings.size())) return;
    std::vector<WaveEntry>& samples = *record.samples;
    const auto pos =
        std::find_if(samples.begin(), samples.end(), [item](const WaveEntry& w) { return w.treeItem == item; }) -
        samples.begin();
    const auto newPos = pos + direction;
    if (pos >= static_cast<ptrdiff_t>(samples.size()) || newPos < 0 || newPos >= static_cast<ptrdiff_t>(samples.size()))
        return;
    const TreeHandle sibling = siblings[static_cast<size_t>(neighbourAt)];
    // Up: after the item before the previous sibling (or first); down: after the next sibling.
    const TreeHandle after =
        direction < 0 ? (neighbourAt > 0 ? siblings[static_cast<size_t>(neighbourAt - 1)] : 0) : sibling;
    const QString text = view_.ItemText(item);
    // The item is deleted and inserted again, so it gets a new handle while the sibling keeps its
    // own.
    view_.DeleteItem(item);
    const TreeHandle moved = view_.InsertItem(record.item, after, text, SampleImage(text));
    view_.ClearSelection();
    view_.SelectItem(moved);
    // After the swap the moved entry takes the new handle and the neighbour, now at `pos`, keeps
    // the sibling's handle.
    std::swap(samples[static_cast<size_t>(pos)], samples[static_cast<size_t>(newPos)]);
    samples[static_cast<size_t>(newPos)].treeItem = moved;
    samples[static_cast<size_t>(pos)].treeItem = sibling;
    host_.TableChanged();
    host_.OnSampleSelected(newPos);
    host_.OnPaneChanged(record.Page(), record.index, false);
}

void TreeCommands::RefreshSampleIcons() {
    // Covers every sample with a tree item in both kinds; the icon shows whether the title is
    // found on the current search folders.
    auto refresh = [this](auto& records) {
        for (auto& record : records)
            for (const WaveEntry& sample : record.samples)
                if (sample.treeItem != 0) view_.SetItemImage(sample.treeItem, SampleImage(sample.title));
    };
    refresh(db_.instruments);
    refresh(db_.drums);
}

int32_t TreeCommands::OpenFileLocation(const QString& title) {
    // Folders are searched in list order, and within a folder names are sorted by
    // QString::compare, which is case-sensitive. The first file whose name without its last
    // extension equals the title, ignoring case, is shown. For example, "Kick.WAV" matches "kick",
    // and "a.b.wav" has the stem "a.b". The search stops at that file, so 1 comes only when the
    // host showed it.
    for (const QString& dir : db_.searchDirs) {
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
        for (const QString& name : names) {
            const qsizetype dot = name.lastIndexOf(u'.');
            const QString stem = dot < 0 ? name : name.left(dot);
            if (stem.compare(title, Qt::CaseInsensitive) != 0) continue;
            return host_.ShowFileLocation(QDir(dir).filePath(name)) ? 1 : 0;
        }
    }
    return 0;
}

void TreeCommands::AddIndex(int32_t groupKind) {
    if (groupKind != kTreeInstruments && groupKind != kTreeDrums) return;
    const bool instruments = groupKind == kTreeInstruments;
    const IndexRange range = instruments ? kInstrumentRange : kDrumRange;
    std::vector<int32_t> free;
    for (int32_t i = range.first; i <= range.last; ++i)
        if (!FindRecord(instruments ? kTreeInstrument : kTreeDrum, i)) free.push_back(i);
    if (free.empty()) {
        Error(QStringLiteral("All index are exist. Index range: %1 ~ %2").arg(range.first).arg(range.last));
        return;
    }
    int32_t chosen = -1;
    // A choice outside the free list, or a cancelled one, adds nothing.
    if (!host_.ChooseIndex(groupKind, free, &chosen) || std::find(free.begin(), free.end(), chosen) == free.end())
        return;
    auto place = [&](auto& records, TreeHandle group, const QString& text, int32_t image) {
        // The new record is default-constructed apart from its index, and is found again by index
        // because sorting moves it.
        records.emplace_back();
        records.back().index = chosen;
        SortEntries(records);
        auto it = std::find_if(records.begin(), records.end(), [chosen](const auto& r) { return r.index == chosen; });
        // The item goes after the item of the record now before it, or first. With instruments 0
        // and 2 present, choosing 1 puts it after 0's item.
        const TreeHandle after = it == records.begin() ? 0 : std::prev(it)->treeItem;
        it->treeItem = view_.InsertItem(group, after, text, image);
        return it->treeItem;
    };
    const TreeHandle item =
        instruments ? place(db_.instruments, view_.InstrumentsItem(), InstrumentItemText(chosen), kImageInstrument)
                    : place(db_.drums, view_.DrumsItem(), DrumItemText(chosen), kImageDrum);
    SelectOnly(item);
    host_.TableChanged();
    host_.OnSampleSelected(-1);
    host_.OnPaneChanged(instruments ? kPaneInstrumentPage : kPaneDrumPage, chosen, false);
}

void TreeCommands::DeleteRecord(int32_t kind, int32_t index) {
    auto erase = [&](auto& records, TreeHandle group, PaneKind list) {
        auto it = std::find_if(records.begin(), records.end(), [index](const auto& r) { return r.index == index; });
        // A missing index changes nothing and tells the host nothing.
        if (it == records.end()) return;
        view_.DeleteItem(it->treeItem);
        it = records.erase(it);
        host_.TableChanged();
        TreeHandle chosen = group;
        int32_t chosenIndex = -1;
        // The selection goes to the record that followed, else to the new last record, else to the
        // group with its list pane. With drums 36, 40 and 42, deleting 42 shows 40; deleting the
        // only drum shows the drum list.
        if (it == records.end() && !records.empty()) it = std::prev(it);
        if (it != records.end()) {
            chosen = it->treeItem;
            chosenIndex = it->index;
        }
        host_.OnSampleSelected(-1);
        if (chosenIndex >= 0)
            host_.OnPaneChanged(kind == kTreeInstrument ? kPaneInstrumentPage : kPaneDrumPage, chosenIndex, false);
        else host_.OnPaneChanged(list, 0, false);
        view_.ClearSelection();
        view_.SelectItem(chosen);
    };
    if (kind == kTreeInstrument) erase(db_.instruments, view_.InstrumentsItem(), kPaneInstrumentList);
    else if (kind == kTreeDrum) erase(db_.drums, view_.DrumsItem(), kPaneDrumList);
}

void TreeCommands::PasteRecord(int32_t kind, int32_t source, int32_t target) {
    const bool instrument = kind == kTreeInstrument;
    const QString noun = instrument ? QStringLiteral("instrument") : QStringLiteral("drum");
    // -1 is the "nothing copied" value set by ResetClipboard.
    if (source == -1) {
        Error(QStringLiteral("Please select the %1 index to copy.").arg(noun));
        return;
    }
    if (source == target) {
        Error(QStringLiteral("Copy and paste %1 index are the same [%2%3].")
                  .arg(noun, instrument ? QStringLiteral("INS") : QStringLiteral("DRUM"))
                  .arg(target));
        return;
    }
    auto paste = [&](auto& records) -> TreeHandle {
        auto* from = FindEntry(records, source);
        auto* to = FindEntry(records, target);
        // When either record is missing, 0 is returned and the host is not told.
        if (from == nullptr || to == nullptr) return 0;
        to->envelope = from->envelope;
        to->envelopeIds = from->envelopeIds;
        // The vibrato copy is compiled only for record types that have a vibrato member.
        if constexpr (requires { to->vibrato; }) {
            to->vibrato = from->vibrato;
            to->vibratoIds = from->vibratoIds;
        }
        // The target keeps its index, enabled flag and tree item; its sample items are removed and
        // each copied sample gets a new item under the target.
        for (const WaveEntry& old : to->samples) view_.DeleteItem(old.treeItem);
        to->samples.clear();
        const std::vector<WaveEntry> copied = from->samples;
        RecordRef ref;
        ref.kind = kind;
        ref.samples = &to->samples;
        ref.item = to->treeItem;
        for (const WaveEntry& sample : copied) AppendSampleItem(ref, sample);
        return to->treeItem;
    };
    const TreeHandle item = instrument ? paste(db_.instruments) : paste(db_.drums);
    if (item == 0) return;
    host_.TableChanged();
    host_.OnSampleSelected(-1);
    host_.OnPaneChanged(instrument ? kPaneInstrumentPage : kPaneDrumPage, target, true);
    view_.SetExpanded(item, true);
}

void TreeCommands::SetEnabled(int32_t kind, int32_t index, int32_t flag) {
    int32_t* enabled = nullptr;
    if (kind == kTreeInstrument) {
        if (auto* e = FindEntry(db_.instruments, index)) enabled = &e->enabled;
    } else if (kind == kTreeDrum) {
        if (auto* e = FindEntry(db_.drums, index)) enabled = &e->enabled;
    }
    // TableChanged fires only on a real change; the redraw happens even when no record was found.
    if (enabled != nullptr && *enabled != flag) {
        *enabled = flag;
        host_.TableChanged();
    }
    view_.RedrawAll();
}

void TreeCommands::DeleteSelection() {
    // The records are noted before the samples go: deleting a sample moves the selection to its
    // follower, which would otherwise drop the selected records from the deletion.
    const std::vector<TreeHandle> selected = view_.SelectedItems();
    std::vector<std::pair<int32_t, int32_t>> records;
    for (TreeHandle item : selected) {
        const int32_t kind = ItemKind(item);
        const int32_t index = ItemIndex(item);
        // Only records with a parsed index are kept for deletion.
        if ((kind == kTreeInstrument || kind == kTreeDrum) && index >= 0) records.emplace_back(kind, index);
    }
    // A selected sample whose record is also selected is deleted first, and then goes with the
    // record.
    for (TreeHandle item : selected)
        if (ItemKind(item) == kTreeSample) DeleteSample(item);
    for (const auto& [kind, index] : records) DeleteRecord(kind, index);
}

void TreeCommands::ExpandRecords(int32_t groupKind, bool expand) {
    auto walk = [&](auto& records, TreeHandle group) {
        for (auto& record : records)
            if (record.treeItem != 0) view_.SetExpanded(record.treeItem, expand);
        view_.EnsureVisible(group);
    };
    if (groupKind == kTreeInstruments) walk(db_.instruments, view_.InstrumentsItem());
    else if (groupKind == kTreeDrums) walk(db_.drums, view_.DrumsItem());
}

void TreeCommands::ExpandRecordWaves(int32_t kind, int32_t index, bool expand) {
    const RecordRef record = FindRecord(kind, index);
    // Nothing happens for a missing record or one with no tree item.
    if (record && record.item != 0) view_.SetExpanded(record.item, expand);
}

void TreeCommands::OnKeyUp(int key) {
    switch (key) {
    // Only these three keys act, through the same paths as their menu commands.
    case Qt::Key_Delete: DeleteSelection(); break;
    case Qt::Key_PageUp: MoveSampleUp(); break;
    case Qt::Key_PageDown: MoveSampleDown(); break;
    default: break;
    }
}

void TreeCommands::ResetClipboard() {
    // After this, pasting a sample does nothing and pasting a record reports that nothing was
    // selected.
    clipboard_ = WaveEntry{};
    copiedInstrument_ = copiedDrum_ = -1;
}

bool TreeCommands::RunMenuCommand(uint32_t id, TreeHandle clicked) {
    // What the menu was opened on.
    struct Click {
        TreeHandle item;
        int32_t kind;
        int32_t index;
        QString text;
    };
    using Run = void (*)(TreeCommands&, const Click&);
    struct Row {
        uint32_t id;
        Run run;
    };
    // Captureless lambdas convert to the Run function pointer, so the table can be a static
    // constexpr array. Both import ids call the same optional hook, and so do both export ids.
    static constexpr std::array kRows = {
        Row{kCmdAddInstrumentWave, [](TreeCommands& c, const Click& at) { c.AddWaveFiles(kTreeInstrument, at.index); }},
        Row{kCmdAddDrumWave, [](TreeCommands& c, const Click& at) { c.AddWaveFiles(kTreeDrum, at.index); }},
        Row{kCmdAddInstrument, [](TreeCommands& c, const Click& at) { c.AddIndex(at.kind); }},
        Row{kCmdAddDrum, [](TreeCommands& c, const Click& at) { c.AddIndex(at.kind); }},
        Row{kCmdImportFile,
            [](TreeCommands& c, const Click&) {
                if (c.importFile) c.importFile();
            }},
        Row{kCmdImportFile2,
            [](TreeCommands& c, const Click&) {
                if (c.importFile) c.importFile();
            }},
        Row{kCmdExportFile,
            [](TreeCommands& c, const Click&) {
                if (c.exportFile) c.exportFile();
            }},
        Row{kCmdExportFile2,
            [](TreeCommands& c, const Click&) {
                if (c.exportFile) c.exportFile();
            }},
        Row{kCmdExpandInstruments, [](TreeCommands& c, const Click& at) { c.ExpandGroup(at.kind); }},
        Row{kCmdExpandDrums, [](TreeCommands& c, const Click& at) { c.ExpandGroup(at.kind); }},
        Row{kCmdCollapseInstruments, [](TreeCommands& c, const Click& at) { c.CollapseGroup(at.kind); }},
        Row{kCmdCollapseDrums, [](TreeCommands& c, const Click& at) { c.CollapseGroup(at.kind); }},
        Row{kCmdDeleteSample, [](TreeCommands& c, const Click& at) { c.DeleteSample(at.item); }},
        Row{kCmdExpandInstrumentWaves,
            [](TreeCommands& c, const Click& at) { c.ExpandRecordWaves(kTreeInstrument, at.index, true); }},
        Row{kCmdExpandDrumWaves,
            [](TreeCommands& c, const Click& at) { c.ExpandRecordWaves(kTreeDrum, at.index, true); }},
        Row{kCmdCollapseInstrumentWaves,
            [](TreeCommands& c, const Click& at) { c.ExpandRecordWaves(kTreeInstrument, at.index, false); }},
        Row{kCmdCollapseDrumWaves,
            [](TreeCommands& c, const Click& at) { c.ExpandRecordWaves(kTreeDrum, at.index, false); }},
        Row{kCmdPlaySample, [](TreeCommands& c, const Click& at) { c.host_.PlaySample(at.text); }},
        Row{kCmdCopySample, [](TreeCommands& c, const Click& at) { c.CopySample(at.item); }},
        Row{kCmdPasteSample, [](TreeCommands& c, const Click& at) { c.PasteSample(at.item); }},
        Row{kCmdPasteInstrumentWave,
            [](TreeCommands& c, const Click& at) { c.PasteSampleInto(kTreeInstrument, at.index); }},
        Row{kCmdPasteDrumWave, [](TreeCommands& c, const Click& at) { c.PasteSampleInto(kTreeDrum, at.index); }},
        Row{kCmdDeleteInstrument, [](TreeCommands& c, const Click& at) { c.DeleteInstrument(at.index); }},
        Row{kCmdDeleteDrum, [](TreeCommands& c, const Click& at) { c.DeleteDrum(at.index); }},
        Row{kCmdCopyInstrument, [](TreeCommands& c, const Click& at) { c.copiedInstrument_ = at.index; }},
        Row{kCmdCopyDrum, [](TreeCommands& c, const Click& at) { c.copiedDrum_ = at.index; }},
        Row{kCmdPasteInstrument,
            [](TreeCommands& c, const Click& at) { c.PasteInstrument(c.copiedInstrument_, at.index); }},
        Row{kCmdPasteDrum, [](TreeCommands& c, const Click& at) { c.PasteDrum(c.copiedDrum_, at.index); }},
        Row{kCmdEnableInstrument, [](TreeCommands& c, const Click& at) { c.SetEnabled(at.kind, at.index, 1); }},
        Row{kCmdEnableDrum, [](TreeCommands& c, const Click& at) { c.SetEnabled(at.kind, at.index, 1); }},
        Row{kCmdDisableInstrument, [](TreeCommands& c, const Click& at) { c.SetEnabled(at.kind, at.index, 0); }},
        Row{kCmdDisableDrum, [](TreeCommands& c, const Click& at) { c.SetEnabled(at.kind, at.index, 0); }},
        Row{kCmdReplaceSample, [](TreeCommands& c, const Click& at) { c.ReplaceSample(at.item); }},
        Row{kCmdOpenLocation, [](TreeCommands& c, const Click& at) { c.OpenFileLocation(at.text); }},
    };
    // With no clicked item the kind is kTreeNone, the index -1 and the text empty; it is worked
    // out once for whichever row matches.
    const Click at{clicked, ItemKind(clicked), ItemIndex(clicked), clicked ? view_.ItemText(clicked) : QString()};
    for (const Row& row : kRows) {
        // The first row with the id runs. The result is true for a known id even when the command
        // changed nothing, and false only for an unknown one.
        if (row.id != id) continue;
        row.run(*this, at);
        return true;
    }
    return false;
}

}  // namespace wavetable
