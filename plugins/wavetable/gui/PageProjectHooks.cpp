/*
 * Implements ProjectPageHooks by forwarding each request of the project actions to the main page,
 * its tree or its preview workers. The tree hooks do nothing when the page has no tree, except
 * RebuildTreeInPieces, which still runs its completion callback. StoreExpandState lends the tree
 * to the expand-state logic through TreeExpandAdapter, which turns tree items into opaque handles
 * and back.
 */
#include "PageProjectHooks.h"

#include "MainDlg.h"

#include "plugins/wavetable/TreeLogic.h"
#include "plugins/wavetable/WaveTableFile.h"

namespace wavetable {

namespace {

// The tree's items as the table's handles.
class TreeExpandAdapter : public TreeExpandState {
public:
    // Holds a reference to the tree, so it is used only as a temporary inside StoreExpandState.
    explicit TreeExpandAdapter(const CTreeIDT& tree) : tree_(tree) {}
    TreeHandle InstrumentsItem() const override { return Handle(tree_.GroupItem(kTreeInstruments)); }
    TreeHandle DrumsItem() const override { return Handle(tree_.GroupItem(kTreeDrums)); }
    bool IsExpanded(TreeHandle item) const override {
        // Handle 0 stands for a missing group item and reads as collapsed. Any other handle is
        // cast back to the item that Handle produced.
        return item != 0 && reinterpret_cast<const QTreeWidgetItem*>(item)->isExpanded();
    }

private:
    static TreeHandle Handle(const QTreeWidgetItem* item) { return reinterpret_cast<TreeHandle>(item); }
    const CTreeIDT& tree_;
};

}  // namespace

void PageProjectHooks::StopPreparation() { page_->StopPreparation(); }

void PageProjectHooks::StartPreparation() { page_->StartPreparation(); }

void PageProjectHooks::RebuildTree() {
    if (page_->Tree() != nullptr) page_->Tree()->BuildTree();
}

void PageProjectHooks::RebuildTreeInPieces(const std::vector<int32_t>& sampleImages, std::function<void()> built) {
    // Without a tree, built runs at once, so whatever waits on the build still continues.
    if (page_->Tree() == nullptr) return built();
    page_->Tree()->BuildTreeInPieces(sampleImages, std::move(built));
}

void PageProjectHooks::FinishTreeBuild() {
    if (page_->Tree() != nullptr) page_->Tree()->FinishPieces();
}

void PageProjectHooks::BackgroundLoadEnded() { page_->BackgroundLoadEnded(); }

void PageProjectHooks::SelectInstrumentsItem() {
    CTreeIDT* tree = page_->Tree();
    if (tree == nullptr) return;
    tree->ClearSelection();
    // The selection is cleared first, so the instruments group ends up the only selected item.
    // OnTreeSelect runs only when that group exists.
    if (QTreeWidgetItem* item = tree->GroupItem(kTreeInstruments)) tree->OnTreeSelect(1, item);
}

void PageProjectHooks::NotifyPage(int32_t code, intptr_t value) {
    page_->OnPluginNotify(static_cast<uint32_t>(code), value);
}

void PageProjectHooks::OnSampleSelected(int32_t position) { page_->OnSampleSelected(position); }

void PageProjectHooks::OnPaneChanged(PaneKind pane, int32_t index, bool forced) {
    page_->OnPaneChanged(pane, index, forced);
}

void PageProjectHooks::ResetPage() { page_->ResetPageState(); }

void PageProjectHooks::TableChanged() { page_->MarkTableChanged(); }

// Only a result of exactly 1 from SwitchToUIMode counts as a successful conversion.
bool PageProjectHooks::ConvertEditorText(WaveTableDb* table) { return page_->SwitchToUIMode(table, 0) == 1; }

void PageProjectHooks::StoreExpandState(WaveTableDb* table) {
    if (page_->Tree() != nullptr) wavetable::StoreExpandState(table, TreeExpandAdapter(*page_->Tree()));
}

void PageProjectHooks::TableReloaded() {
    // The editor is refilled from the reloaded table before the current pane is shown again.
    page_->ShowTableInEditor();
    page_->ShowPaneAgain();
}

void PageProjectHooks::TableSaved() { page_->MarkTextSaved(); }

void PageProjectHooks::SetPreviewSubFolder(const QString& name) {
    if (page_->Previews() != nullptr) page_->Previews()->SetProjectKey(name);
}

}  // namespace wavetable
