/*
 * Binds a CTreeIDT tree to the wave-table commands. The constructor builds the context menus from
 * TreeMenuPopups and hooks the tree's context-menu, key and rebuild callbacks, which the
 * destructor removes again. Deletions and replacing pastes are run inside an undo snapshot of the
 * table. Files dropped on an instrument or drum are added as its samples. The editor also serves
 * as the log, tree, dialog and page context for table import and export. Each optional setup
 * callback is checked before it is called, and the choose… hooks, when set, replace the real file
 * and choice dialogs.
 */
#include "TreeEditor.h"

#include "plugins/wavetable/PageMessages.h"
#include "plugins/wavetable/SearchPath.h"
#include "TreeDialogs.h"

#include "workbench/base/gui/DesktopShellOpener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>

namespace wavetable {
namespace {

// A dropped path longer than this is not taken (the file-drop buffer's size).
constexpr qsizetype kMaxDropPath = 1040;
// Within this many pixels of an edge the tree scrolls while files are dragged.
constexpr int kScrollMargin = 10;
// The file-dialog filter for choosing wave samples.
constexpr char kWaveFilter[] = "Wave File (*.wav *.wax)";

// The local files a drag carries, in drag order; empty when it carries anything else.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // A single non-local URL refuses the whole drag rather than just skipping that entry.
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

TreeHandle TreeWidgetView::InsertItem(TreeHandle parent, TreeHandle after, const QString& text, int32_t image) {
    // Items are passed to the table commands as TreeHandle values and converted back here.
    return Handle(tree_->InsertItemAfter(Item(parent), Item(after), text, image));
}

// Deleting a QTreeWidgetItem removes it from the tree together with its children.
void TreeWidgetView::DeleteItem(TreeHandle item) { delete Item(item); }

std::vector<TreeHandle> TreeWidgetView::ChildItems(TreeHandle item) const {
    std::vector<TreeHandle> children;
    for (int i = 0; i < Item(item)->childCount(); ++i) children.push_back(Handle(Item(item)->child(i)));
    return children;
}

void TreeWidgetView::SetItemText(TreeHandle item, const QString& text) {
    Item(item)->setText(0, text);
    // The tooltip always mirrors the text, so long names can be read in full.
    Item(item)->setToolTip(0, text);
}

std::vector<TreeHandle> TreeWidgetView::SelectedItems() const {
    std::vector<TreeHandle> selected;
    for (QTreeWidgetItem* item : tree_->GetSelectedItems()) selected.push_back(Handle(item));
    return selected;
}

TreeEditor::TreeEditor(TreeEditorSetup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      view_(setup_.tree),
      commands_(*setup_.db, view_, *this, this, setup_.prompt),
      treeGuard_(setup_.tree),
      viewport_(setup_.tree->viewport()) {
    CTreeIDT* tree = setup_.tree;
    // Default sample notes are set only when a template is present.
    if (setup_.tpl) commands_.SetDefaultNotes(setup_.tpl->DefaultSampleNotes());
    commands_.importFile = [this] { ImportFile(); };
    commands_.exportFile = [this] { ExportFile(); };
    // By default the menu runs modally; replacing execMenu changes how the chosen action is
    // obtained.
    execMenu = [](QMenu* menu, const QPoint& at) { return menu->exec(at); };
    for (const MenuPopup& popup : TreeMenuPopups()) {
        auto menu = std::make_unique<QMenu>(QString::fromLatin1(popup.title));
        for (const MenuEntry& entry : popup.entries) {
            // Entries with id 0 are separators.
            if (entry.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(entry.text));
            // The command id is kept in the action data and read back when the menu is prepared
            // and when an entry is chosen.
            action->setData(entry.id);
        }
        popups_.push_back(std::move(menu));
    }
    tree->onContextMenu = [this](QTreeWidgetItem* item, const QPoint& at) { OnContextMenu(item, at); };
    tree->onKeyUp = [this](int key) {
        // The Delete key takes the undoable path; every other key goes to the commands as is.
        if (key == Qt::Key_Delete) DeleteSelection();
        else commands_.OnKeyUp(key);
    };
    tree->onRebuilt = [this] {
        // A rebuild replaces every item, so no pointer to an item from before it is kept as the
        // drop target.
        commands_.ResetClipboard();
        dropItem_ = nullptr;
    };
    tree->setAcceptDrops(true);
    // Drops arrive at the viewport, whose filter handles drags. The filter on the tree itself
    // catches reader-log messages.
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    if (setup_.importButton) connect(setup_.importButton, &QAbstractButton::clicked, this, [this] { ImportFile(); });
    if (setup_.exportButton) connect(setup_.exportButton, &QAbstractButton::clicked, this, [this] { ExportFile(); });
}

TreeEditor::~TreeEditor() {
    // The callbacks are cleared only while the tree still exists, so it cannot call into a
    // destroyed editor.
    if (treeGuard_) {
        setup_.tree->onContextMenu = nullptr;
        setup_.tree->onKeyUp = nullptr;
        setup_.tree->onRebuilt = nullptr;
        setup_.tree->viewport()->removeEventFilter(this);
        setup_.tree->removeEventFilter(this);
    }
}

QMenu* TreeEditor::PrepareMenu(QTreeWidgetItem* item) {
    CTreeIDT* tree = setup_.tree;
    const int32_t kind = tree->GetItemKind(item);
    const int32_t popup = PopupForKind(kind);
    // Item kinds without a popup get no menu.
    if (popup < 0) return nullptr;
    const TreeHandle handle = TreeWidgetView::Handle(item);
    // Instrument and drum items whose index cannot be resolved get no menu either.
    if ((kind == kTreeInstrument || kind == kTreeDrum) && commands_.ItemIndex(handle) < 0) return nullptr;
    MenuContext context;
    context.recordEnabled = tree->IsItemEnabled(kind, item);
    QString path;
    // A sample counts as found only when FindSampleFile returns 1 for the search folders.
    context.sampleFound = kind == kTreeSample && FindSampleFile(item->text(0), setup_.db->searchDirs, &path) == 1;
    context.clipboardHoldsSample = !commands_.SampleClipboard().title.isEmpty();
    context.copiedInstrument = commands_.CopiedInstrument();
    context.copiedDrum = commands_.CopiedDrum();
    // PopupForKind's result indexes the menus in the order TreeMenuPopups listed them.
    QMenu* menu = popups_[static_cast<size_t>(popup)].get();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const MenuEntryState state = EntryState(action->data().toUInt(), context);
        action->setEnabled(state.enabled);
        // An entry is checkable only while it is checked, so unchecked entries show no check box.
        action->setCheckable(state.checked);
        action->setChecked(state.checked);
    }
    return menu;
}

void TreeEditor::OnContextMenu(QTreeWidgetItem* item, const QPoint& viewportPoint) {
    CTreeIDT* tree = setup_.tree;
    QList<QPersistentModelIndex> before;
    // Persistent indexes survive the command. Rows it deletes become invalid and are skipped when
    // the selection is restored.
    for (const QModelIndex& index : tree->selectionModel()->selectedIndexes()) before << index;
    tree->ClearSelection();
    // The right-clicked item becomes the only selection, so the command acts on it.
    item->setSelected(true);
    // Reset here so that an OnPaneChanged call during the command can set it.
    paneShown_ = false;
    if (QMenu* menu = PrepareMenu(item)) {
        QAction* chosen = execMenu(menu, tree->viewport()->mapToGlobal(viewportPoint));
        if (chosen != nullptr) {
            const uint32_t id = chosen->data().toUInt();
            const TreeHandle clicked = TreeWidgetView::Handle(item);
            // What deletes, and a paste that replaces a record, can be taken back.
            if (id == kCmdDeleteSample || id == kCmdDeleteInstrument || id == kCmdDeleteDrum ||
                id == kCmdPasteInstrument || id == kCmdPasteDrum)
                Undoable([&] { commands_.RunMenuCommand(id, clicked); });
            else commands_.RunMenuCommand(id, clicked);
        }
    }
    // A command that showed a pane left the tree selecting what the pane shows. Otherwise the
    // page still shows what was selected before (items the command deleted are gone from it).
    if (paneShown_) return;
    tree->ClearSelection();
    for (const QPersistentModelIndex& index : before)
        if (index.isValid()) tree->selectionModel()->select(index, QItemSelectionModel::Select);
}

template <typename Run>
void TreeEditor::Undoable(Run run) {
    // The whole table is copied before the command runs, and undo_ records it together with the
    // table afterwards.
    const WaveTableDb before = *setup_.db;
    run();
    undo_.Record(before, *setup_.db);
}

bool TreeEditor::CanDeleteSelection() const {
    // The tree must be enabled and focused, so Delete typed into another control does not delete
    // tree items.
    return setup_.tree->isEnabled() && setup_.tree->hasFocus() && setup_.tree->HasDeletableSelection();
}

void TreeEditor::DeleteSelection() {
    Undoable([this] { commands_.DeleteSelection(); });
}

bool TreeEditor::UndoDelete() {
    WaveTableDb& db = *setup_.db;
    // Without an undoable change, nothing is touched.
    if (!undo_.CanUndo(db)) return false;
    commands_.SaveExpandState();  // the tree comes back open as the user left it
    TableUndo::Undone undone;
    undo_.Undo(&db, &undone);
    // Preparation is stopped around the rebuild and started again afterwards; the page is then
    // told the table changed.
    StopPreparation();
    setup_.tree->BuildTree();
    StartPreparation();
    TableChanged();
    // Stays 0 when no record has the undone index, in which case nothing is selected.
    TreeHandle shown = 0;
    auto find = [&](const auto& records) {
        for (const auto& record : records) {
            if (record.index != undone.index) continue;
            const auto sample = static_cast<size_t>(undone.sample);
            // A sample index in range selects that sample's item; otherwise the record's own item
            // is selected. With sample -1 the record is shown; with sample 2 of 3, samples[2] is
            // shown.
            shown = undone.sample >= 0 && sample < record.samples.size() ? record.samples[sample].treeItem
                                                                         : record.treeItem;
        }
    };
    if (undone.kind == kTreeInstrument) find(db.instruments);
    else if (undone.kind == kTreeDrum) find(db.drums);
    // The pane is built again from the table even when it shows the same record: a paste taken
    // back leaves the record's page as it was, showing what the paste put there.
    if (QTreeWidgetItem* item = TreeWidgetView::Item(shown)) {
        // Selecting the item rebuilds its pane from the restored table.
        setup_.tree->OnTreeSelect(1, item);
        setup_.tree->NotifySelection(item, true);
    }
    return true;
}

void TreeEditor::MarkDropTarget(QTreeWidgetItem* item) {
    CTreeIDT* tree = setup_.tree;
    dropItem_ = nullptr;
    const int32_t kind = tree->GetItemKind(item);
    // Only instrument and drum items can take dropped files; any other item clears the target.
    if (kind != kTreeInstrument && kind != kTreeDrum) return;
    dropItem_ = item;
    tree->ClearSelection();
    item->setSelected(true);
    // The tree takes focus so the marked item shows as selected.
    if (!tree->hasFocus()) tree->setFocus();
}

void TreeEditor::AutoScroll(const QPoint& point) {
    CTreeIDT* tree = setup_.tree;
    const QRect area = tree->viewport()->rect();
    QScrollBar* v = tree->verticalScrollBar();
    QScrollBar* h = tree->horizontalScrollBar();
    // The tree scrolls one step when the pointer is within 10 px of an edge. For a 200 px tall
    // viewport, bottom() is 199, so y ≥ 189 scrolls down and y ≤ 10 scrolls up.
    if (point.y() >= area.bottom() - kScrollMargin) v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (point.y() <= area.top() + kScrollMargin) v->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (point.x() >= area.right() - kScrollMargin) h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (point.x() <= area.left() + kScrollMargin) h->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

bool TreeEditor::OnDrag(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = DroppedFiles(drop->mimeData());
    if (paths.isEmpty()) {
        drop->ignore();
        // Non-file drags are ignored but still consumed, so the tree's own drag handling never
        // sees them.
        return true;
    }
    // Shift shows a move; otherwise the drag shows a copy.
    drop->setDropAction(drop->modifiers() & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
    const QPoint point = drop->position().toPoint();
    if (event->type() == QEvent::DragEnter) dropItem_ = nullptr;
    if (event->type() == QEvent::DragMove) {
        if (QTreeWidgetItem* item = setup_.tree->itemAt(point)) {
            // The item under the pointer is expanded so its children can be reached while
            // dragging.
            item->setExpanded(true);
            MarkDropTarget(item);
        } else {
            dropItem_ = nullptr;
        }
        AutoScroll(point);
    } else if (event->type() == QEvent::Drop && dropItem_ != nullptr) {
        const TreeHandle target = TreeWidgetView::Handle(dropItem_);
        const int32_t kind = commands_.ItemKind(target);
        const int32_t index = commands_.ItemIndex(target);
        QStringList taken;
        for (const QString& path : paths)
            if (path.size() <= kMaxDropPath) taken << path;
        // The whole list goes to the instrument or drum whose index could be resolved.
        if (index >= 0 && kind == kTreeInstrument) commands_.AddInstrumentSamples(index, taken);
        else if (index >= 0 && kind == kTreeDrum) commands_.AddDrumSample(index, taken);
        dropItem_ = nullptr;
    }
    // Every drag that carries files is accepted.
    drop->accept();
    return true;
}

bool TreeEditor::eventFilter(QObject* watched, QEvent* event) {
    // The .idt reader reports to the tree (UWM_READER_LOG) while an import loads a file.
    if (watched == setup_.tree && event->type() == PluginFrameEvent::kType) {
        auto* message = static_cast<PluginFrameEvent*>(event);
        // Other frame messages are not consumed.
        if (message->message != UWM_READER_LOG) return false;
        // The reader gets the tree's answer through the message's result.
        message->result = setup_.tree->OnReaderLog(reinterpret_cast<const LocateRecord*>(message->lParam));
        return true;
    }
    // Compared by address only: the filter also sees the tree's last events while it is destroyed.
    if (watched != viewport_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return OnDrag(event);
    // Leaving is consumed and leaves dropItem_ as it was.
    case QEvent::DragLeave: return true;
    default: return QObject::eventFilter(watched, event);
    }
}

TableFileContext TreeEditor::FileContext() {
    // The editor fills the log, tree, dialog and page roles itself.
    TableFileContext c;
    c.db = setup_.db;
    c.tpl = setup_.tpl;
    c.reader = setup_.reader;
    c.prompt = setup_.prompt;
    c.log = this;
    c.tree = this;
    c.dialogs = this;
    c.page = this;
    return c;
}

// Both the buttons and the commands' import and export hooks come here.
int32_t TreeEditor::ImportFile() { return ImportTableFile(FileContext()); }
int32_t TreeEditor::ExportFile() { return ExportTableFile(FileContext()); }

void TreeEditor::OnSampleSelected(int32_t position) {
    // Only forwarded when the setup has a page.
    if (setup_.page != nullptr) setup_.page->OnSampleSelected(position);
}

void TreeEditor::OnPaneChanged(PaneKind pane, int32_t index, bool forced) {
    // Tells OnContextMenu that the command showed a pane, so it keeps the new selection.
    paneShown_ = true;
    if (setup_.page != nullptr) setup_.page->OnPaneChanged(pane, index, forced);
}

void TreeEditor::TableChanged() {
    if (setup_.tableChanged) setup_.tableChanged();
}

QString TreeEditor::ProjectFile() const { return setup_.projectFile ? setup_.projectFile() : QString(); }

QStringList TreeEditor::ChooseWaveFiles(bool multiple) {
    // A set hook replaces the dialog entirely, including the folder memory.
    if (chooseWaveFiles) return chooseWaveFiles(multiple);
    const QString filter = QString::fromLatin1(kWaveFilter);
    const QString project = ProjectFile();
    // The dialog opens in the last wave folder chosen, with the project file taken into account.
    const QString start = workbench_base::DialogStartFolder(waveFolder_, project);
    QStringList chosen;
    if (multiple) {
        chosen = QFileDialog::getOpenFileNames(setup_.tree, QString(), start, filter);
    } else if (const QString one = QFileDialog::getOpenFileName(setup_.tree, QString(), start, filter);
               !one.isEmpty()) {
        chosen << one;
    }
    // The folder is remembered from the first file chosen, and only when a file was chosen.
    if (!chosen.isEmpty()) waveFolder_ = workbench_base::DialogChoice(waveFolder_, chosen.front(), project);
    return chosen;
}

bool TreeEditor::ChooseIndex(int32_t, const std::vector<int32_t>& freeIndexes, int32_t* chosen) {
    if (chooseIndex) return chooseIndex(freeIndexes, chosen);
    CDlgAddIndex dialog(setup_.tree);
    dialog.SetIndexes(std::vector<int>(freeIndexes.begin(), freeIndexes.end()));
    // A cancel, or no index chosen, returns false and leaves *chosen untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenIndex() < 0) return false;
    *chosen = dialog.ChosenIndex();
    return true;
}

bool TreeEditor::PrepareSampleRate(const QString& path, int32_t* sampleRate) {
    // False when no callback is set.
    return setup_.prepareSampleRate && setup_.prepareSampleRate(path, sampleRate);
}

void TreeEditor::PlaySample(const QString& title) {
    if (setup_.playSample) setup_.playSample(title);
}

// Opens the file's location in the desktop shell; the result says whether that worked.
bool TreeEditor::ShowFileLocation(const QString& path) { return DesktopShellOpener().ShowFile(path); }

QString TreeEditor::ChooseOpenFile(const QString& filter) { return ChooseTableFile(filter, false); }
QString TreeEditor::ChooseSaveFile(const QString& filter) { return ChooseTableFile(filter, true); }

QString TreeEditor::ChooseTableFile(const QString& filter, bool save) {
    if (chooseTableFile) return chooseTableFile(filter, save);
    const QString project = ProjectFile();
    const QString start = workbench_base::DialogStartFolder(tableFolder_, project);
    const QString chosen = save ? QFileDialog::getSaveFileName(setup_.tree, QString(), start, filter)
                                : QFileDialog::getOpenFileName(setup_.tree, QString(), start, filter);
    // tableFolder_ is passed through DialogChoice with every result, including an empty one from a
    // cancelled dialog.
    tableFolder_ = workbench_base::DialogChoice(tableFolder_, chosen, project);
    return chosen;
}

bool TreeEditor::ChooseImportMethod(int32_t* method) {
    if (chooseImportMethod) return chooseImportMethod(method);
    CDlgImportMethod dialog(setup_.tree);
    dialog.SetMethod(*method);  // the caller's choice until one is stored
    // A cancel leaves *method as the caller passed it.
    if (dialog.exec() != QDialog::Accepted) return false;
    *method = dialog.GetMethod();
    return true;
}

void TreeEditor::SetBusyCursor(bool busy) {
    // Override cursors stack, so each busy call needs a matching non-busy call.
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

// 0 when no mode callback is set.
int32_t TreeEditor::Mode() { return setup_.mode ? setup_.mode() : 0; }

void TreeEditor::ImportText(const QString& path) {
    if (setup_.importText) setup_.importText(path);
}

void TreeEditor::ExportText(const QString& path) {
    if (setup_.exportText) setup_.exportText(path);
}

void TreeEditor::StopPreparation() {
    if (setup_.stopPreparation) setup_.stopPreparation();
}

void TreeEditor::RebuildTree() { setup_.tree->BuildTree(); }

void TreeEditor::SelectInstrumentsItem() {
    setup_.tree->ClearSelection();
    // The instruments group item, when it exists, becomes the only selection.
    if (QTreeWidgetItem* group = setup_.tree->GroupItem(kTreeInstruments)) group->setSelected(true);
}

void TreeEditor::Send(uint32_t message, const QString& text, int32_t level) {
    // Messages are dropped when the tree has no log sink.
    if (HostLogSink* sink = setup_.tree->LogSink()) sink->Send(message, text, level);
}

void TreeEditor::StartPreparation() {
    // Only called when the setup provides a start callback.
    if (setup_.startPreparation) setup_.startPreparation();
}

}  // namespace wavetable
