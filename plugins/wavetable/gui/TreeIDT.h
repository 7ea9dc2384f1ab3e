// CTreeIDT: the wave-table tree on the left of the page. It shows the four groups, every
// instrument and drum with their samples, keeps its own multi-selection (presses count only on an
// item's label; Shift ranges over the visible items, Ctrl toggles), tells the page what was
// selected, and turns the reader's records into lines of the host's panes.
#pragma once

#include "plugins/wavetable/HostLog.h"
#include "plugins/wavetable/TreeLogic.h"
#include "plugins/wavetable/TreePageReports.h"

#include <QHash>
#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace wavetable {

class CTreeIDT : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeIDT(QWidget* parent);
    ~CTreeIDT() override;

    void SetDatabase(WaveTableDb* db) { db_ = db; }
    // Where a selection is reported (the page).
    void SetPageReports(TreePageReports* page) { page_ = page; }
    // Where the reader's records go while forwarding is on (the page's error list).
    void SetReaderRecordSink(std::function<void(const LocateRecord*)> sink) { readerSink_ = std::move(sink); }
    void SetLogSink(HostLogSink* sink) { log_ = sink; }
    // Starts the play worker at the end of every BuildTree (the preview fills it in).
    void SetPlayWorkerStarter(std::function<void()> start) { startPlayWorker_ = std::move(start); }
    // 1 while the page converts text: reader records then go to the reader-record sink.
    void SetReaderForwarding(int32_t forward) { forwardReaderLog_ = forward; }

    void Initialize();
    // sampleImages: each sample's picture when known already (SampleTitles' order), else the
    // files are looked up.
    void BuildTree(const std::vector<int32_t>* sampleImages = nullptr);
    // The same, the records kPieceRecords at a time in later turns of the event loop (groups
    // collapsed until the last); `built` runs after the last. A rebuild meanwhile drops what is
    // left (and `built`).
    void BuildTreeInPieces(const std::vector<int32_t>& sampleImages, std::function<void()> built);
    static constexpr size_t kPieceRecords = 250;
    // Builds what is left of BuildTreeInPieces' tree now.
    void FinishPieces();
    bool BuildingPieces() const { return piecesPending_; }
    // The sample icons again (found / missing on the search path). With kBackgroundLookups
    // samples or more the titles are taken and the icons set kPieceImages items a turn, the files
    // looked up on a worker between: no turn walks every item.
    void RefreshSampleIcons();
    static constexpr qsizetype kPieceImages = 1000;
    // Waits for the worker's look-up, if any, and sets its icons.
    void FinishSampleLookup();
    bool LookingUpSamples() const { return lookingUp_; }

    int32_t GetItemKind(const QTreeWidgetItem* item) const;
    int32_t IsItemEnabled(int32_t kind, const QTreeWidgetItem* item) const;
    int32_t GetSampleImage(const QString& title) const;
    // The image an item was given (1 to 6).
    static int32_t ItemImage(const QTreeWidgetItem* item);
    QTreeWidgetItem* GroupItem(int32_t kind) const;

    // The selected items that are visible, in display order.
    QList<QTreeWidgetItem*> GetSelectedItems() const;
    QTreeWidgetItem* GetFirstSelected() const;
    // Clears every item's selected state, hidden ones included.
    void ClearSelection();
    // A sample, an instrument or a drum is among the selected items: the Delete key has work.
    bool HasDeletableSelection() const;

    // Tells the page what the item shows; `forced` builds its pane again even when it shows that
    // record already.
    void NotifySelection(QTreeWidgetItem* item, bool forced = false);
    // The note choice list "C-1(000)" .. "B9(131)".
    const QStringList& NoteChoices() const { return noteChoices_; }
    // The label of an item (where a press selects it), in viewport coordinates.
    QRect LabelRect(const QTreeWidgetItem* item) const;

    // An item made as BuildTree makes them, under `parent` right after `after` (null: first child).
    QTreeWidgetItem* InsertItemAfter(QTreeWidgetItem* parent, QTreeWidgetItem* after, const QString& text,
                                     int32_t image);
    void SetItemImage(QTreeWidgetItem* item, int32_t image);
    // Greys the instrument, drum and sample items of disabled records again.
    void RepaintRecordStates();
    HostLogSink* LogSink() const { return log_; }
    // The edit commands' hooks: a right press on a label, a key release, the end of BuildTree.
    std::function<void(QTreeWidgetItem* item, const QPoint& viewportPoint)> onContextMenu;
    std::function<void(int key)> onKeyUp;
    std::function<void()> onRebuilt;

    // UWM_READER_LOG: a reader record as a line of the host's panes (or to the page).
    int32_t OnReaderLog(const LocateRecord* record);
    // UWM_TREE_SELECT: with wParam 1 selects only `item` (expanding what hides it) and focuses the tree.
    int32_t OnTreeSelect(uintptr_t wParam, QTreeWidgetItem* item);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* NewItem(const QString& text, int32_t image);
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, int32_t image);
    QList<QTreeWidgetItem*> VisibleItems() const;
    void SetFocused(QTreeWidgetItem* item);
    void ClickSelect(Qt::KeyboardModifiers keys, QTreeWidgetItem* item);
    void FinishClick(QTreeWidgetItem* item, Qt::KeyboardModifiers keys, bool dragged);
    bool OnExpandButton(const QTreeWidgetItem* item, const QPoint& point) const;
    void PaintRecordState(QTreeWidgetItem* item, int32_t enabled);
    // BuildTree in steps: the groups; the next `count` records (true while more are left); the
    // groups' expanded states, the selection and the hooks.
    void BeginBuild(const std::vector<int32_t>& sampleImages);
    bool AddRecords(size_t count);
    void EndBuild();
    void NextPieceLater();
    void EndPieces();
    // Every sample item, the instruments' then the drums', in tree order.
    QList<QTreeWidgetItem*> SampleItems() const;
    // Calls `each` on every sample item, kPieceImages items a turn from the next one, then
    // `done(true)`. The walk goes by item, not by position: an item put in between two pieces is
    // walked too and one taken out moves none past the walk. It ends with `done(false)` when the
    // tree is built again, or `still` answers false, before a piece.
    struct S_SampleWalk;
    void WalkSampleItems(std::function<bool()> still, std::function<void(QTreeWidgetItem*)> each,
                         std::function<void(bool whole)> done);
    void WalkSamplePiece(const std::shared_ptr<S_SampleWalk>& walk);
    // The files of `titles` looked up on the worker; the answer goes to ApplySampleImages.
    void LookUpOnWorker(uint64_t builds, QStringList titles, const QStringList& dirs);
    // The look-up's answer (images by title), set kPieceImages items a turn; the look-up ends
    // after the last.
    void ApplySampleImages(uint64_t builds, const QStringList& dirs,
                           const std::shared_ptr<const QHash<QString, int32_t>>& byTitle);
    void EndSampleLookup();

    WaveTableDb* db_ = nullptr;
    TreePageReports* page_ = nullptr;
    std::function<void(const LocateRecord*)> readerSink_;
    HostLogSink* log_ = nullptr;
    std::function<void()> startPlayWorker_;
    int32_t forwardReaderLog_ = 0;
    bool initialised_ = false;
    QStringList noteChoices_;
    QTreeWidgetItem* groups_[4] = {};
    WaveEntry sampleClipboard_;
    int32_t copiedInstrument_ = -1;
    int32_t copiedDrum_ = -1;
    QTreeWidgetItem* anchor_ = nullptr;
    // A press on a label waits for its release (a click) or a move past the drag distance.
    QTreeWidgetItem* pressed_ = nullptr;
    QPoint pressPoint_;
    Qt::KeyboardModifiers pressKeys_;
    // The sample look-up on a worker (RefreshSampleIcons) and the tree builds it was made for.
    std::thread lookup_;
    bool lookingUp_ = false;
    bool lookAgain_ = false;
    uint64_t treeBuilds_ = 0;
    uint64_t sampleWalks_ = 0;  // the mark of the last WalkSampleItems on the items it walked
    // The build under way: the samples' pictures when known, the next record and sample, the
    // scroll position to return to; and BuildTreeInPieces' pending pieces.
    std::vector<int32_t> buildImages_;
    size_t buildRecord_ = 0, buildSample_ = 0;
    int buildScroll_ = 0;
    bool piecesPending_ = false;
    bool piecesEnded_ = false;  // every record added
    bool piecesShown_ = false;  // and the groups' states set
    std::function<void()> piecesBuilt_;
};

}  // namespace wavetable
