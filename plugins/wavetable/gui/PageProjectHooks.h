// The page's side of the project actions: what ProjectActions asks of the tree, the panes and
// the preview workers, answered by the main page.
#pragma once

#include "plugins/wavetable/ProjectActions.h"

namespace wavetable {

class CMainDlg;

class PageProjectHooks : public ProjectPageHooks {
public:
    explicit PageProjectHooks(CMainDlg* page) : page_(page) {}

    void StopPreparation() override;
    void RebuildTree() override;
    void RebuildTreeInPieces(const std::vector<int32_t>& sampleImages, std::function<void()> built) override;
    void FinishTreeBuild() override;
    void BackgroundLoadEnded() override;
    void SelectInstrumentsItem() override;
    void NotifyPage(int32_t code, intptr_t value) override;
    void OnSampleSelected(int32_t position) override;
    void OnPaneChanged(PaneKind pane, int32_t index, bool forced) override;
    void StartPreparation() override;
    void TableChanged() override;
    void ResetPage() override;
    bool ConvertEditorText(WaveTableDb* table) override;
    void StoreExpandState(WaveTableDb* table) override;
    void SetPreviewSubFolder(const QString& name) override;
    void TableReloaded() override;
    void TableSaved() override;

private:
    CMainDlg* page_;
};

}  // namespace wavetable
