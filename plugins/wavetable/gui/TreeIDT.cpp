/*
 * A single-column tree widget that shows a WaveTableDb as four groups (global setting, resource
 * folder, instruments, drums), with each instrument and drum record holding its samples as
 * children. A build clears the tree and makes the groups, adds the records either in one turn or a
 * piece per queued turn, then restores expansion, scroll position and selection. Each build raises
 * treeBuilds_, and queued pieces, sample walks and worker look-ups compare against it so they drop
 * out once their items are gone. Sample icons are looked up in place for small trees, or else
 * gathered in pieces, looked up on a worker thread and applied in pieces again. The mouse and key
 * handlers replace the widget's own selection and editing: a press selects, a release or a drag
 * finishes the click and reports it to the page, and keys act on release through onKeyUp.
 */
#include "TreeIDT.h"

#include "PageIcons.h"

#include "plugins/wavetable/NoteTables.h"
#include "plugins/wavetable/PageMessages.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>
#include <memory>

namespace wavetable {
namespace {

// The image number an item shows, so SetItemImage can skip an unchanged picture and ItemImage can
// read it back.
constexpr int kImageRole = Qt::UserRole + 1;
// The WalkSampleItems that has walked the item.
constexpr int kWalkRole = Qt::UserRole + 2;
constexpr int kIconSide = 24;
// Text colour for records, and their samples, whose enabled state is not 1.
const QColor kDisabledText(192, 192, 192);

}  // namespace

CTreeIDT::CTreeIDT(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    header()->hide();
    setIconSize(QSize(kIconSide, kIconSide));
    // Every row is one line beside an icon of one size: the view need not measure each row when
    // a group of thousands opens.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Expanding happens on a release over the expand button, and a double click is handled as a
    // second press.
    setExpandsOnDoubleClick(false);
}

// The note choices are made only once; for n = 5 the entry is NoteIndexToName(5) followed by
// "(005)", as the number is padded to three digits. The tree is rebuilt on every call.
void CTreeIDT::Initialize() {
    if (!initialised_) {
        if (noteChoices_.isEmpty())
            for (int32_t n = 0; n < kNoteCount; ++n)
                noteChoices_ << QStringLiteral("%1(%2)").arg(NoteIndexToName(n)).arg(n, 3, 10, QLatin1Char('0'));
        initialised_ = true;
    }
    BuildTree();
}

QTreeWidgetItem* CTreeIDT::NewItem(const QString& text, int32_t image) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    SetItemImage(item, image);
    item->setToolTip(0, text);
    return item;
}

QTreeWidgetItem* CTreeIDT::AddItem(QTreeWidgetItem* parent, const QString& text, int32_t image) {
    QTreeWidgetItem* item = NewItem(text, image);
    if (parent) parent->addChild(item);
    else addTopLevelItem(item);
    return item;
}

// The new item goes just after `after`, or first when `after` is null: with `after` at index 2 it
// lands at 3. Samples inserted here do not pass through AddRecords, so they take their record's
// enabled colour here.
QTreeWidgetItem* CTreeIDT::InsertItemAfter(QTreeWidgetItem* parent, QTreeWidgetItem* after, const QString& text,
                                           int32_t image) {
    QTreeWidgetItem* item = NewItem(text, image);
    const int at = after ? (parent ? parent->indexOfChild(after) : indexOfTopLevelItem(after)) + 1 : 0;
    if (parent) parent->insertChild(at, item);
    else insertTopLevelItem(at, item);
    if (parent && (GetItemKind(parent) == kTreeInstrument || GetItemKind(parent) == kTreeDrum))
        PaintRecordState(item, IsItemEnabled(kTreeSample, item));
    return item;
}

void CTreeIDT::SetItemImage(QTreeWidgetItem* item, int32_t image) {
    // An item that shows the picture already is left alone: each change is one the view hears of.
    const QVariant shown = item->data(0, kImageRole);
    if (shown.isValid() && shown.toInt() == image) return;
    item->setIcon(0, TreeImage(image));
    item->setData(0, kImageRole, image);
}

// Only the instrument and drum groups have records; each sample is painted with its record's state
// rather than its own.
void CTreeIDT::RepaintRecordStates() {
    for (QTreeWidgetItem* group : {groups_[2], groups_[3]}) {
        if (group == nullptr) continue;
        for (int r = 0; r < group->childCount(); ++r) {
            QTreeWidgetItem* record = group->child(r);
            const int32_t enabled = IsItemEnabled(GetItemKind(record), record);
            PaintRecordState(record, enabled);
            for (int s = 0; s < record->childCount(); ++s) PaintRecordState(record->child(s), enabled);
        }
    }
    viewport()->update();
}

// Clearing the foreground role gives the view's default colour back; any value other than 1 paints
// grey.
void CTreeIDT::PaintRecordState(QTreeWidgetItem* item, int32_t enabled) {
    if (enabled == 1) item->setData(0, Qt::ForegroundRole, QVariant());
    else item->setForeground(0, kDisabledText);
}

CTreeIDT::~CTreeIDT() {
    // The look-up delivers to this tree: it is waited for before the tree goes.
    if (lookup_.joinable()) lookup_.join();
}

// A null sampleImages becomes an empty list, so each sample's picture is looked up as its item is
// made.
void CTreeIDT::BuildTree(const std::vector<int32_t>* sampleImages) {
    setUpdatesEnabled(false);
    BeginBuild(sampleImages ? *sampleImages : std::vector<int32_t>());
    AddRecords(std::numeric_limits<size_t>::max());
    EndBuild();
}

// The groups and their expanded states show at once, the records follow a piece per turn, and
// `built` runs after the last step; FinishPieces completes it all at once.
void CTreeIDT::BuildTreeInPieces(const std::vector<int32_t>& sampleImages, std::function<void()> built) {
    setUpdatesEnabled(false);
    BeginBuild(sampleImages);
    // The groups open before their records come: the view then lays out each piece as it comes
    // rather than thousands of rows in the turn a group opens.
    if (db_ != nullptr) {
        groups_[2]->setExpanded(db_->instrumentsExpanded == 1);
        groups_[3]->setExpanded(db_->drumsExpanded == 1);
    }
    setUpdatesEnabled(true);
    piecesBuilt_ = std::move(built);
    piecesPending_ = true;
    piecesEnded_ = piecesShown_ = false;
    NextPieceLater();
}

void CTreeIDT::NextPieceLater() {
    // A turn a piece of records, then one for the groups' expanded states and the selection (a
    // group of thousands of records is laid out when it opens), then one for `built`.
    QMetaObject::invokeMethod(
        this,
        [this, build = treeBuilds_] {
            // The captured build count no longer matches once BeginBuild ran again, so a call
            // queued for the old items does nothing.
            if (build != treeBuilds_ || !piecesPending_) return;  // rebuilt or finished since
            if (!piecesEnded_) {
                setUpdatesEnabled(false);
                // AddRecords returns true while records remain, so the next turn adds another
                // kPieceRecords.
                if (AddRecords(kPieceRecords)) {
                    setUpdatesEnabled(true);
                } else {
                    setUpdatesEnabled(true);
                    piecesEnded_ = true;
                }
            } else if (!piecesShown_) {
                EndBuild();
                piecesShown_ = true;
            } else {
                // The last step queues nothing more.
                return EndPieces();
            }
            NextPieceLater();
        },
        Qt::QueuedConnection);
}

// Completes whichever steps remain in this turn; the call still queued then finds piecesPending_
// false and returns.
void CTreeIDT::FinishPieces() {
    if (!piecesPending_) return;
    if (!piecesEnded_) {
        setUpdatesEnabled(false);
        AddRecords(std::numeric_limits<size_t>::max());
        setUpdatesEnabled(true);
    }
    if (!piecesShown_) EndBuild();
    EndPieces();
}

void CTreeIDT::EndPieces() {
    piecesPending_ = false;
    // The callback is taken out before it runs, so a build it starts can store its own callback
    // without that being cleared here.
    const std::function<void()> built = std::move(piecesBuilt_);
    piecesBuilt_ = nullptr;
    if (built) built();
}

// Clears every item, so pointers into the old tree (anchor_, pressed_) are reset first. The groups
// are made in the order that GroupItem's indexes assume.
void CTreeIDT::BeginBuild(const std::vector<int32_t>& sampleImages) {
    sampleClipboard_ = WaveEntry{};
    copiedInstrument_ = copiedDrum_ = -1;
    anchor_ = pressed_ = nullptr;
    ++treeBuilds_;  // a look-up or a piece pending now is for the items about to go
    piecesPending_ = false;
    piecesBuilt_ = nullptr;
    buildScroll_ = verticalScrollBar()->value();
    clear();
    groups_[0] = AddItem(nullptr, QString::fromUtf16(kGlobalSettingText), kImageGlobal);
    groups_[1] = AddItem(nullptr, QString::fromUtf16(kResourceDirText), kImageResourceDir);
    groups_[2] = AddItem(nullptr, QString::fromUtf16(kInstrumentsText), kImageInstrument);
    groups_[3] = AddItem(nullptr, QString::fromUtf16(kDrumsText), kImageDrum);
    buildImages_ = sampleImages;
    // The given pictures are matched to samples by position, so a list whose length differs from
    // the titles' count (10 titles, 9 pictures) is dropped and each sample is looked up instead.
    if (db_ != nullptr && buildImages_.size() != static_cast<size_t>(SampleTitles(*db_).size())) buildImages_.clear();
    buildRecord_ = buildSample_ = 0;
}

// buildRecord_ counts across instruments, then drums. With 3 instruments, 5 drums, buildRecord_ 2
// and count 4: instrument 2 is added (count 3, buildRecord_ 3), then drums 0 to 2 (buildRecord_
// 6), and 6 < 8 returns true.
bool CTreeIDT::AddRecords(size_t count) {
    if (db_ == nullptr) return false;
    // The items are made apart from the tree and go in a group at a time: an item the tree holds
    // already tells the view of every change made to it.
    auto addRecords = [&](auto& records, size_t first, QTreeWidgetItem* group, int32_t image, auto itemText) {
        // min keeps the sum in range when count is the size_t maximum that a full build passes.
        const size_t last = first + std::min(count, records.size() - first);
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(last - first));
        for (size_t r = first; r < last; ++r) {
            auto& record = records[r];
            QTreeWidgetItem* item = NewItem(itemText(record.index), image);
            // The record keeps the item's address as its handle, the same form TreeWidgetView
            // converts back.
            record.treeItem = reinterpret_cast<TreeHandle>(item);
            PaintRecordState(item, record.enabled);
            for (WaveEntry& sample : record.samples) {
                const int32_t sampleImage =
                    buildImages_.empty() ? GetSampleImage(sample.title) : buildImages_[buildSample_];
                ++buildSample_;
                QTreeWidgetItem* child = NewItem(sample.title, sampleImage);
                item->addChild(child);
                sample.treeItem = reinterpret_cast<TreeHandle>(child);
                PaintRecordState(child, record.enabled);
            }
            items << item;
        }
        group->addChildren(items);
        // Expansion is set once the items are in the group rather than while they are made apart
        // from it.
        for (size_t r = first; r < last; ++r)
            if (records[r].expanded == 1) reinterpret_cast<QTreeWidgetItem*>(records[r].treeItem)->setExpanded(true);
        return last - first;
    };
    // The records in tree order: the instruments, then the drums.
    const size_t instruments = db_->instruments.size();
    if (buildRecord_ < instruments) {
        const size_t added =
            addRecords(db_->instruments, buildRecord_, groups_[2], kImageInstrument, InstrumentItemText);
        buildRecord_ += added;
        count -= added;
    }
    // Drums come only after the last instrument and only with count left; buildRecord_ minus the
    // instrument count is the next drum's position.
    if (count > 0 && buildRecord_ >= instruments)
        buildRecord_ += addRecords(db_->drums, buildRecord_ - instruments, groups_[3], kImageDrum, DrumItemText);
    return buildRecord_ < instruments + db_->drums.size();
}

// Ends every build: expansion and scroll as before, the global group as the only selection, then
// the play worker and onRebuilt callbacks.
void CTreeIDT::EndBuild() {
    if (db_ != nullptr) {
        groups_[2]->setExpanded(db_->instrumentsExpanded == 1);
        groups_[3]->setExpanded(db_->drumsExpanded == 1);
    }
    buildImages_.clear();
    verticalScrollBar()->setValue(buildScroll_);
    setUpdatesEnabled(true);
    ClearSelection();
    groups_[0]->setSelected(true);
    if (startPlayWorker_) startPlayWorker_();
    if (onRebuilt) onRebuilt();
}

// Walks both record groups whether or not they are expanded.
QList<QTreeWidgetItem*> CTreeIDT::SampleItems() const {
    QList<QTreeWidgetItem*> samples;
    for (QTreeWidgetItem* group : {groups_[2], groups_[3]}) {
        if (group == nullptr) continue;
        for (int r = 0; r < group->childCount(); ++r) {
            QTreeWidgetItem* record = group->child(r);
            for (int s = 0; s < record->childCount(); ++s) samples << record->child(s);
        }
    }
    return samples;
}

// One sample walk: its own mark, the build it began in, and the caller's callbacks.
struct CTreeIDT::S_SampleWalk {
    uint64_t mark = 0;
    uint64_t builds = 0;
    std::function<bool()> still;
    std::function<void(QTreeWidgetItem*)> each;
    std::function<void(bool)> done;
};

// `each` runs over every sample, kPieceImages per queued turn; `done(true)` follows the last one,
// and `done(false)` runs when the tree was rebuilt or `still` returned false before a piece.
void CTreeIDT::WalkSampleItems(std::function<bool()> still, std::function<void(QTreeWidgetItem*)> each,
                               std::function<void(bool whole)> done) {
    auto walk = std::make_shared<S_SampleWalk>();
    walk->mark = ++sampleWalks_;
    walk->builds = treeBuilds_;
    walk->still = std::move(still);
    walk->each = std::move(each);
    walk->done = std::move(done);
    // Not even the first piece in the caller's turn, which may have much else to do (a tab
    // switch, an open's end).
    QMetaObject::invokeMethod(
        this, [this, walk] { WalkSamplePiece(walk); }, Qt::QueuedConnection);
}

void CTreeIDT::WalkSamplePiece(const std::shared_ptr<S_SampleWalk>& walk) {
    if (walk->builds != treeBuilds_ || (walk->still && !walk->still())) return walk->done(false);
    // The items walked already carry the walk's mark: a position would slip past an item when
    // one before it is taken out between two pieces.
    qsizetype walked = 0;
    bool more = false;
    {
        // The view is told once: told of each item it would lay the whole tree out again each
        // time, and neither a mark nor a picture changes an item's size.
        const QSignalBlocker quiet(model());
        // The list is taken again for each piece, so samples removed between pieces are not
        // visited, and those already bearing this walk's mark are skipped.
        for (QTreeWidgetItem* item : SampleItems()) {
            if (item->data(0, kWalkRole).toULongLong() == walk->mark) continue;
            if (walked == kPieceImages) {
                more = true;
                break;
            }
            item->setData(0, kWalkRole, QVariant::fromValue<qulonglong>(walk->mark));
            walk->each(item);
            ++walked;
        }
    }
    viewport()->update();
    if (!more) return walk->done(true);
    QMetaObject::invokeMethod(
        this, [this, walk] { WalkSamplePiece(walk); }, Qt::QueuedConnection);
}

// Fewer than kBackgroundLookups samples are looked up in this turn.
void CTreeIDT::RefreshSampleIcons() {
    const QStringList dirs = db_ ? db_->searchDirs : QStringList();
    const QList<QTreeWidgetItem*> samples = SampleItems();
    if (samples.size() < kBackgroundLookups) {
        for (QTreeWidgetItem* sample : samples) SetItemImage(sample, SampleImage(sample->text(0), dirs));
        return;
    }
    // Many files: looked up on a worker, one look-up at a time; a refresh meanwhile looks again
    // after it, as the folders may have changed since it began.
    if (lookingUp_) {
        lookAgain_ = true;
        return;
    }
    if (lookup_.joinable()) lookup_.join();  // the last look-up, delivered already
    lookingUp_ = true;
    // The titles are taken a piece a turn, as the answer is set.
    auto titles = std::make_shared<QStringList>();
    titles->reserve(samples.size());
    WalkSampleItems([this] { return !lookAgain_; }, [titles](QTreeWidgetItem* sample) { *titles << sample->text(0); },
                    [this, titles, dirs, builds = treeBuilds_](bool whole) {
                        if (whole) LookUpOnWorker(builds, std::move(*titles), dirs);
                        else EndSampleLookup();
                    });
}

// A joinable std::thread may not be assigned to, so the previous worker is joined first. The
// worker only maps titles to pictures from its own copies, and the map is applied on the tree's
// thread.
void CTreeIDT::LookUpOnWorker(uint64_t builds, QStringList titles, const QStringList& dirs) {
    if (lookup_.joinable()) lookup_.join();
    lookup_ = std::thread([this, builds, titles = std::move(titles), dirs] {
        auto byTitle = std::make_shared<QHash<QString, int32_t>>();
        byTitle->reserve(titles.size());
        for (const QString& title : titles) byTitle->insert(title, SampleImage(title, dirs));
        QMetaObject::invokeMethod(
            this,
            [this, builds, dirs, byTitle] {
                // A refresh asked for during the look-up discards this answer and starts again.
                if (lookAgain_) return EndSampleLookup();
                ApplySampleImages(builds, dirs, byTitle);
            },
            Qt::QueuedConnection);
    });
}

void CTreeIDT::ApplySampleImages(uint64_t builds, const QStringList& dirs,
                                 const std::shared_ptr<const QHash<QString, int32_t>>& byTitle) {
    // Kept only for the tree and the folders they were looked up for (a rebuild looked its files
    // up itself); a sample added or renamed since is looked up here.
    const auto current = [this, builds, dirs] {
        return builds == treeBuilds_ && dirs == (db_ ? db_->searchDirs : QStringList());
    };
    // A tree rebuilt, or search folders changed, before the answer came means nothing is applied.
    if (!current()) return EndSampleLookup();
    WalkSampleItems(
        current,
        [this, dirs, byTitle](QTreeWidgetItem* sample) {
            const QString title = sample->text(0);
            const auto found = byTitle->constFind(title);
            SetItemImage(sample, found != byTitle->constEnd() ? *found : SampleImage(title, dirs));
        },
        [this](bool) { EndSampleLookup(); });
}

// A refresh that came during the look-up starts once here.
void CTreeIDT::EndSampleLookup() {
    lookingUp_ = false;
    if (!lookAgain_) return;
    lookAgain_ = false;
    RefreshSampleIcons();
}

// Blocks until no look-up is running: joins the worker and delivers the tree's queued calls,
// looping because each piece delivered queues the next, and an ending look-up may start another.
void CTreeIDT::FinishSampleLookup() {
    while (lookingUp_) {
        if (lookup_.joinable()) lookup_.join();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

// Kinds come from the item's text and its ancestors' kinds, found recursively up to a top-level
// item.
int32_t CTreeIDT::GetItemKind(const QTreeWidgetItem* item) const {
    if (item == nullptr) return kTreeNone;
    const QTreeWidgetItem* parent = item->parent();
    return ClassifyTreeItem(item->text(0), parent == nullptr, parent ? GetItemKind(parent) : kTreeNone);
}

// A sample takes its record's state; 0 when there is no table or item.
int32_t CTreeIDT::IsItemEnabled(int32_t kind, const QTreeWidgetItem* item) const {
    if (db_ == nullptr || item == nullptr) return 0;
    if (kind == kTreeSample) {
        const QTreeWidgetItem* parent = item->parent();
        const int32_t parentKind = GetItemKind(parent);
        return IsRecordEnabled(*db_, parentKind, ParseItemIndex(parentKind, parent->text(0)));
    }
    return IsRecordEnabled(*db_, kind, ParseItemIndex(kind, item->text(0)));
}

int32_t CTreeIDT::GetSampleImage(const QString& title) const {
    return SampleImage(title, db_ ? db_->searchDirs : QStringList());
}

// 0 for null, and also for an item without a stored picture, as an invalid QVariant converts to 0.
int32_t CTreeIDT::ItemImage(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : 0; }

QTreeWidgetItem* CTreeIDT::GroupItem(int32_t kind) const {
    switch (kind) {
    case kTreeGlobal: return groups_[0];
    case kTreeResourceDir: return groups_[1];
    case kTreeInstruments: return groups_[2];
    case kTreeDrums: return groups_[3];
    default: return nullptr;
    }
}

// Depth-first in display order; children of collapsed items are left out. The shift-click range is
// taken over this list.
QList<QTreeWidgetItem*> CTreeIDT::VisibleItems() const {
    QList<QTreeWidgetItem*> items;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        items << item;
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) walk(topLevelItem(i));
    return items;
}

// Selected items under a collapsed parent are not returned.
QList<QTreeWidgetItem*> CTreeIDT::GetSelectedItems() const {
    QList<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* item : VisibleItems())
        if (item->isSelected()) selected << item;
    return selected;
}

QTreeWidgetItem* CTreeIDT::GetFirstSelected() const {
    const QList<QTreeWidgetItem*> selected = GetSelectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Items under a collapsed record lose their state too: expanded again, they would show a second
// selection beside the one the page follows.
void CTreeIDT::ClearSelection() { clearSelection(); }

// Moves the current item without changing the selection.
void CTreeIDT::SetFocused(QTreeWidgetItem* item) {
    selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::NoUpdate);
}

// Nothing is sent without an item, a table or a page, or when SelectionReportFor yields no report.
void CTreeIDT::NotifySelection(QTreeWidgetItem* item, bool forced) {
    if (item == nullptr || db_ == nullptr || page_ == nullptr) return;
    const int32_t kind = GetItemKind(item);
    const QTreeWidgetItem* parent = item->parent();
    const std::optional<SelectionReport> report =
        SelectionReportFor(*db_, kind, item->text(0), GetItemKind(parent), parent ? parent->text(0) : QString());
    if (report) SendSelectionReport(*report, *page_, forced);
}

// The text beside the icon: with a cell at x 40 and a 24-pixel icon the label starts at 68 and is
// the text's width plus 8. Presses outside it select nothing.
QRect CTreeIDT::LabelRect(const QTreeWidgetItem* item) const {
    if (item == nullptr) return {};
    const QRect cell = visualItemRect(item);
    const int left = cell.left() + iconSize().width() + 4;
    return {left, cell.top(), fontMetrics().horizontalAdvance(item->text(0)) + 8, cell.height()};
}

// The one-indentation strip left of an item that has children: with a cell at x 40 and an
// indentation of 20, x from 20 to 39.
bool CTreeIDT::OnExpandButton(const QTreeWidgetItem* item, const QPoint& point) const {
    if (item == nullptr || item->childCount() == 0) return false;
    const QRect cell = visualItemRect(item);
    return point.x() < cell.left() && point.x() >= cell.left() - indentation();
}

// Shift selects the range from the anchor, or else the current item, to `item` over the visible
// items; if either end is not visible only the focus moves. Ctrl leaves the selection for
// FinishClick to toggle. A plain press on an item already selected keeps the others until the
// release.
void CTreeIDT::ClickSelect(Qt::KeyboardModifiers keys, QTreeWidgetItem* item) {
    const bool shift = keys & Qt::ShiftModifier;
    const bool ctrl = keys & Qt::ControlModifier;
    if (shift) {
        const QList<QTreeWidgetItem*> visible = VisibleItems();
        QTreeWidgetItem* anchor = anchor_ ? anchor_ : currentItem();
        const int from = static_cast<int>(visible.indexOf(anchor));
        const int to = static_cast<int>(visible.indexOf(item));
        if (from >= 0 && to >= 0) {
            std::vector<bool> states;
            for (QTreeWidgetItem* v : visible) states.push_back(v->isSelected());
            states = ShiftRangeSelection(states, from, to, ctrl);
            for (int i = 0; i < visible.size(); ++i) visible[i]->setSelected(states[static_cast<size_t>(i)]);
        }
        SetFocused(item);
        return;
    }
    anchor_ = nullptr;
    if (ctrl) return;
    if (!item->isSelected()) {
        ClearSelection();
    }
    item->setSelected(true);
    SetFocused(item);
}

// A drag adds the item to the selection, a plain click leaves it alone selected, ctrl toggles it,
// and shift keeps the range ClickSelect made. Only a click without shift moves the anchor.
void CTreeIDT::FinishClick(QTreeWidgetItem* item, Qt::KeyboardModifiers keys, bool dragged) {
    const bool shift = keys & Qt::ShiftModifier;
    const bool ctrl = keys & Qt::ControlModifier;
    if (dragged) {
        item->setSelected(true);
    } else if (!shift) {
        if (ctrl) {
            item->setSelected(!item->isSelected());
        } else {
            ClearSelection();
            item->setSelected(true);
        }
    }
    SetFocused(item);
    setFocus();
    if (!shift) anchor_ = item;
    NotifySelection(item);
}

// The base handler is not called, so the widget's own press selection never runs. A right press
// counts only on a label and when onContextMenu is set.
void CTreeIDT::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && onContextMenu) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item != nullptr && LabelRect(item).contains(event->position().toPoint()))
            onContextMenu(item, event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // The selection is read before the tree takes focus and set back after, so whatever taking
    // focus does to it is undone.
    const QList<QTreeWidgetItem*> kept = GetSelectedItems();
    setFocus();
    ClearSelection();
    for (QTreeWidgetItem* item : kept) item->setSelected(true);
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(point);
    if (item == nullptr || !LabelRect(item).contains(point)) return;
    ClickSelect(event->modifiers(), item);
    pressed_ = item;
    pressPoint_ = point;
    pressKeys_ = event->modifiers();
}

void CTreeIDT::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ == nullptr) return;
    // Once the pointer has moved the drag distance the press finishes as a drag; pressed_ is
    // cleared, so this happens once.
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    QTreeWidgetItem* item = pressed_;
    pressed_ = nullptr;
    FinishClick(item, pressKeys_, true);
}

void CTreeIDT::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A press still pending finishes as a click.
    if (pressed_ != nullptr) {
        QTreeWidgetItem* item = pressed_;
        pressed_ = nullptr;
        FinishClick(item, pressKeys_, false);
        return;
    }
    // With no press pending, a plain left release on an expand button toggles the item, reports it
    // and makes it the only selection.
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ControlModifier)) return;
    QTreeWidgetItem* item = itemAt(point);
    if (item == nullptr || !OnExpandButton(item, point)) return;
    item->setExpanded(!item->isExpanded());
    NotifySelection(item);
    ClearSelection();
    item->setSelected(true);
}

// A double click acts as a press, so it neither edits nor expands.
void CTreeIDT::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// True when any visible selected item is a sample, instrument or drum.
bool CTreeIDT::HasDeletableSelection() const {
    const QList<QTreeWidgetItem*> selected = GetSelectedItems();
    return std::any_of(selected.begin(), selected.end(), [this](const QTreeWidgetItem* item) {
        const int32_t kind = GetItemKind(item);
        return kind == kTreeSample || kind == kTreeInstrument || kind == kTreeDrum;
    });
}

bool CTreeIDT::event(QEvent* event) {
    // Delete is the tree's own key while it has something to delete (its release deletes): the
    // host's Edit > Delete, which names the same key, must not run it a second time.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && HasDeletableSelection()) {
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

// No built-in key handling; keys act on release through onKeyUp.
void CTreeIDT::keyPressEvent(QKeyEvent*) {}

void CTreeIDT::keyReleaseEvent(QKeyEvent* event) {
    if (onKeyUp) onKeyUp(event->key());
}

// With forwardReaderLog_ at 1 the record goes unformatted to readerSink_; otherwise a valid
// formatted line goes to the host log. Always returns 0.
int32_t CTreeIDT::OnReaderLog(const LocateRecord* record) {
    if (record == nullptr) return 0;
    if (forwardReaderLog_ == 1) {
        if (readerSink_) readerSink_(record);
        return 0;
    }
    const ReaderLogLine line = FormatReaderLog(*record);
    if (line.valid) LogToHost(log_, line.level, line.text, line.pane);
    return 0;
}

// Only wParam 1 selects; the item becomes the only selection, current and focused. Always returns
// 0.
int32_t CTreeIDT::OnTreeSelect(uintptr_t wParam, QTreeWidgetItem* item) {
    if (wParam == 1 && item != nullptr) {
        ClearSelection();
        item->setSelected(true);
        scrollToItem(item);  // a sample under a collapsed record is shown
        SetFocused(item);
        setFocus();
    }
    return 0;
}

}  // namespace wavetable
