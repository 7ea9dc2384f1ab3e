// TreeEditor: the edit side of the wave-table tree. It runs TreeCommands on the tree widget (the
// context menu of menu 133, the Delete / Page Up / Page Down keys, files dropped on an instrument
// or drum) and the Import and Export commands of the page's buttons and menus, with the file
// choosers, the "Add Index" and "Import Method" dialogs and the desktop's file manager. The drop
// handling of TreeWidgetView and TreeEditor carries the tree's drop target CTreeDropTarget.
#pragma once

#include "TreeIDT.h"

#include "plugins/wavetable/IdtImport.h"
#include "plugins/wavetable/PropertyTemplate.h"
#include "plugins/wavetable/TableFileCommands.h"
#include "plugins/wavetable/TableUndo.h"
#include "plugins/wavetable/TreeCommands.h"
#include "plugins/wavetable/TreeMenu.h"
#include "workbench/base/DialogFolder.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAbstractButton;

namespace wavetable {

// TreeView over the tree widget; handles are the items' addresses.
class TreeWidgetView : public TreeView {
public:
    explicit TreeWidgetView(CTreeIDT* tree) : tree_(tree) {}
    static QTreeWidgetItem* Item(TreeHandle h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
    static TreeHandle Handle(QTreeWidgetItem* item) { return reinterpret_cast<TreeHandle>(item); }

    TreeHandle InstrumentsItem() const override { return Handle(tree_->GroupItem(kTreeInstruments)); }
    TreeHandle DrumsItem() const override { return Handle(tree_->GroupItem(kTreeDrums)); }
    bool IsExpanded(TreeHandle item) const override { return Item(item)->isExpanded(); }
    TreeHandle InsertItem(TreeHandle parent, TreeHandle after, const QString& text, int32_t image) override;
    void DeleteItem(TreeHandle item) override;
    TreeHandle ParentItem(TreeHandle item) const override { return Handle(Item(item)->parent()); }
    std::vector<TreeHandle> ChildItems(TreeHandle item) const override;
    QString ItemText(TreeHandle item) const override { return Item(item)->text(0); }
    void SetItemText(TreeHandle item, const QString& text) override;
    void SetItemImage(TreeHandle item, int32_t image) override { tree_->SetItemImage(Item(item), image); }
    void SetExpanded(TreeHandle item, bool expanded) override { Item(item)->setExpanded(expanded); }
    void ClearSelection() override { tree_->ClearSelection(); }
    void SelectItem(TreeHandle item) override { Item(item)->setSelected(true); }
    void EnsureVisible(TreeHandle item) override { tree_->scrollToItem(Item(item)); }
    std::vector<TreeHandle> SelectedItems() const override;
    void RedrawAll() override { tree_->RepaintRecordStates(); }

private:
    CTreeIDT* tree_;
};

// What the editor needs of the page.
struct TreeEditorSetup {
    CTreeIDT* tree = nullptr;
    WaveTableDb* db = nullptr;
    const PropertyTemplate* tpl = nullptr;
    Prompt* prompt = nullptr;
    IdtReaderSetup reader;
    QAbstractButton* importButton = nullptr;
    QAbstractButton* exportButton = nullptr;
    // Where the commands' results are reported (the page).
    TreePageReports* page = nullptr;
    // The page's mode (0 UI, 1 text; unset: 0), and the text-mode editor's Import and Export.
    std::function<int32_t()> mode;
    std::function<void(const QString& path)> importText;
    std::function<void(const QString& path)> exportText;
    // Every change the tree makes to the table (the page's modified state).
    std::function<void()> tableChanged;
    // The preview side (the preparation worker around a table swap, playing a sample, preparing a
    // dropped drum sample's preview); unset ones do nothing.
    std::function<void()> stopPreparation;
    std::function<void()> startPreparation;
    std::function<void(const QString& title)> playSample;
    std::function<bool(const QString& path, int32_t* sampleRate)> prepareSampleRate;
    // The open project's file (empty: none): the file dialogs start in its folder.
    std::function<QString()> projectFile;
};

class TreeEditor : public QObject,
                   private TreeCommandHost,
                   private TableFileDialogs,
                   private TableFilePage,
                   private ImportTreeHooks,
                   private HostLogSink {
    Q_OBJECT
public:
    TreeEditor(TreeEditorSetup setup, QObject* parent);
    ~TreeEditor() override;

    TreeCommands& Commands() { return commands_; }
    TreeWidgetView& View() { return view_; }

    // The popup menu 133 shows for an item (its entries' states set), or null for none.
    QMenu* PrepareMenu(QTreeWidgetItem* item);
    // The right press on a label: the item selected while the menu is up, the chosen command run,
    // then the selection of before given back unless the command showed a pane of the page (its
    // selection is then the one the page shows).
    void OnContextMenu(QTreeWidgetItem* item, const QPoint& viewportPoint);
    // How a popup is shown; tests replace it.
    std::function<QAction*(QMenu* menu, const QPoint& globalPoint)> execMenu;

    // While files are dragged: the instrument or drum under the pointer becomes the only selected item.
    void MarkDropTarget(QTreeWidgetItem* item);
    QTreeWidgetItem* DropTarget() const { return dropItem_; }

    // Dialog overrides for tests (empty: the real dialogs).
    std::function<QStringList(bool multiple)> chooseWaveFiles;
    std::function<QString(const QString& filter, bool save)> chooseTableFile;
    std::function<bool(int32_t* method)> chooseImportMethod;
    std::function<bool(const std::vector<int32_t>& free, int32_t* chosen)> chooseIndex;

    int32_t ImportFile();
    int32_t ExportFile();

    // The tree's deletes (the Delete key, the popups' Delete entries, the host's Edit > Delete) and
    // its pastes over an instrument or drum can each be taken back (Ctrl+Z, Edit > Undo) while
    // nothing else changed the table.
    // Delete has something to delete: the tree has the focus and a sample, instrument or drum selected.
    bool CanDeleteSelection() const;
    void DeleteSelection();
    bool CanUndoDelete() const { return undo_.CanUndo(*setup_.db); }
    // The last delete taken back: the tree built again, what came back selected and its pane shown.
    bool UndoDelete();
    // Another table (a project opened or closed): nothing before it can be taken back.
    void ForgetDeletes() { undo_.Clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TreePageReports (of TreeCommandHost and ImportTreeHooks): to the page.
    void OnSampleSelected(int32_t position) override;
    void OnPaneChanged(PaneKind pane, int32_t index, bool forced) override;
    // TreeCommandHost
    QStringList ChooseWaveFiles(bool multiple) override;
    bool ChooseIndex(int32_t groupKind, const std::vector<int32_t>& freeIndexes, int32_t* chosen) override;
    bool PrepareSampleRate(const QString& path, int32_t* sampleRate) override;
    void PlaySample(const QString& title) override;
    bool ShowFileLocation(const QString& path) override;
    void TableChanged() override;
    // TableFileDialogs
    QString ChooseOpenFile(const QString& filter) override;
    QString ChooseSaveFile(const QString& filter) override;
    bool ChooseImportMethod(int32_t* method) override;
    void SetBusyCursor(bool busy) override;
    // TableFilePage
    int32_t Mode() override;
    void ImportText(const QString& path) override;
    void ExportText(const QString& path) override;
    // ImportTreeHooks
    void StopPreparation() override;
    void RebuildTree() override;
    void SelectInstrumentsItem() override;
    void StartPreparation() override;
    // HostLogSink: the page's current sink (it may be replaced after the editor is made).
    void Send(uint32_t message, const QString& text, int32_t level) override;

    TableFileContext FileContext();
    QString ProjectFile() const;
    // The import and export dialog (or the tests' chooseTableFile), started by tableFolder_.
    QString ChooseTableFile(const QString& filter, bool save);
    bool OnDrag(QEvent* event);
    // Runs a command that deletes, as a step the undo can take back.
    template <typename Run>
    void Undoable(Run run);
    void AutoScroll(const QPoint& point);

    TreeEditorSetup setup_;
    TreeWidgetView view_;
    TreeCommands commands_;
    std::vector<std::unique_ptr<QMenu>> popups_;  // menu 133, kept for the tree's life
    QPointer<QTreeWidget> treeGuard_;
    QObject* viewport_;
    QTreeWidgetItem* dropItem_ = nullptr;
    bool paneShown_ = false;  // a report since the context menu opened showed a pane
    TableUndo undo_;
    // Where the wave-file and the table-file dialogs were last used (DialogStartFolder).
    workbench_base::S_DialogFolder waveFolder_;
    workbench_base::S_DialogFolder tableFolder_;
};

}  // namespace wavetable
