// CMainDlg: the one page of the wave-table plug-in ("MIDI WaveTable Window"). It owns the tree,
// the splitter, the property grid, the sample list with its in-place editors, the
// resource-directory page and the buttons; lays them out; follows the tree's reports
// (TreePageReports) and answers the numbered page notifications (UWM_MAINDLG_NOTIFY) that arrive
// from outside; keeps the pane widths in the layout file beside the plug-in; and answers the
// host's actions (I_WaveTablePage). Its icon buttons CButtonST (Import, Export, Text Mode, UI
// Mode) are push buttons with the page's icons.
#pragma once

#include "ControlSplitter.h"
#include "IDTSourceEditor.h"
#include "PageProjectHooks.h"
#include "NumberEdit.h"
#include "PropertyGrid.h"
#include "ResourceDirPage.h"
#include "TreeEditor.h"
#include "TreeIDT.h"

#include "plugins/base/gui/HostBridge.h"
#include "plugins/base/gui/QxPluginDlg.h"
#include "plugins/wavetable/PageDispatch.h"
#include "plugins/wavetable/PageLayout.h"
#include "plugins/wavetable/PageMessages.h"
#include "plugins/wavetable/AudioPreviewPlayer.h"
#include "plugins/wavetable/PreviewService.h"
#include "plugins/wavetable/PropertyTemplate.h"
#include "plugins/wavetable/TreePageReports.h"
#include "plugins/wavetable/WaveTableDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

namespace wavetable {

using pluginbase::CQxPluginDlg;
using pluginbase::FrameLogSink;
using pluginbase::PagePrompt;

class CMainDlg : public CQxPluginDlg, public I_WaveTablePage, public TreePageReports {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kRepaintTimerId = 1284;
    static constexpr int kRepaintMs = 100;
    // An open reads a table file this large or larger on a worker (ProjectActionsSetup::backgroundBytes).
    static constexpr qint64 kBackgroundLoadBytes = 256 * 1024;

    // modulePath: the plug-in's own file; the template and the layout file are named after it.
    CMainDlg(QWidget* parent, const QString& modulePath);
    ~CMainDlg() override;

    void SetTextModeAvailable(int32_t available);
    void SetCommandLine(bool commandLine) { prompt_.SetCommandLine(commandLine); }
    // Tests replace the boxes and the host lines.
    void SetPrompt(Prompt* prompt) { promptOverride_ = prompt; }
    void SetLogSink(HostLogSink* sink);
    HostLogSink* LogSink() { return log_; }

    // UWM_MAINDLG_NOTIFY, as it arrives from outside the page; always 0. The page's own widgets
    // call the typed methods below.
    int32_t OnPluginNotify(uint32_t code, intptr_t lParam);
    // A pane notification (kNotifyInstrumentPage .. kNotifyGlobalPage, + kNotifyForcedOffset to
    // build it again when shown): OnPaneChanged with its pane.
    void ShowNotifiedPane(uint32_t code, int32_t index);
    // TreePageReports: the tree's selection and its commands' results.
    void OnSampleSelected(int32_t position) override { selSample_ = position; }
    void OnPaneChanged(PaneKind pane, int32_t index, bool forced) override;
    // The tree's sample icons again (a piece a turn), and the previews prepared for the samples
    // now found (from a later turn).
    void RefreshSamples();
    // Enables or disables the tree, the panes and the buttons.
    void EnablePanes(bool enabled);
    void ShowPane(int32_t kind, bool force);
    void CaptureColumnWidths();
    void ResetPanes();
    void LayoutControls();
    void SaveLayout();
    void LoadLayout();

    WaveTableDb& Database() { return db_; }
    const PropertyTemplate& Template() const { return template_; }
    CTreeIDT* Tree() { return tree_; }
    int32_t ShownPane() const { return shownPane_; }
    int32_t SelectedInstrument() const { return selInstrument_; }
    int32_t SelectedDrum() const { return selDrum_; }
    int32_t SelectedSample() const { return selSample_; }
    // How many panes were built (pages and lists); a shown pane is not built again.
    int PaneBuilds() const { return paneBuilds_; }
    bool RepaintPending() const { return repaintTimer_.isActive(); }
    const std::string& LayoutFile() const { return layoutFile_; }
    const PageLayoutSettings& Layout() const { return layout_; }
    CControlSplitter* Splitter() { return splitter_; }
    TreeEditor* TreeEdits() { return treeEditor_; }

    // The sample previews (made at dialog start): the tree's play worker, the preparation worker.
    PreviewService* Previews() { return previews_.get(); }
    void StartPreparation();
    void StopPreparation();

    // I_WaveTablePage
    void ShowPageMaximized() override;
    void MinimizePage() override;
    int32_t OpenProject(const QString& projectFile) override;
    int32_t ResetAll() override;
    int32_t ApplyToProject(const QString* projectFile, int32_t force) override;
    int32_t AskBeforeSave() override;
    int32_t CheckBeforeSave(QStringList* files) override;
    int32_t CommitEdits() override { return CommitPendingEdits() ? 1 : 0; }
    // The grid's open cell, the sample list's open field and the directory page's path edit give
    // their values to the table, as Return would; a refused value is said in the output pane and
    // stops the command (the grid's editor stays open with it).
    bool CommitPendingEdits() override;
    int32_t ImportProject(const QString& path, int32_t mode) override;
    int32_t DuplicateProject(const DuplicateProjectRequest& request) override;
    void SelectPage(bool shown) override;
    void AttachDirs(SearchDirBlock* block) override { attachedDirs_ = block; }
    SearchDirBlock* AttachedDirs() const { return attachedDirs_; }
    QStringList SearchDirs() const override;
    void ReplaceSearchDirs(const QStringList& dirs) override;
    void HostKey(QKeyEvent* key) override;
    void LocateLine(const LocateRecord& record) override;
    void CloseEditor() override;
    int32_t Mode() const override { return mode_; }
    int32_t EditState() override;
    void RunEditCommand(uint32_t command) override;
    // The modified flag, else whether the table differs from the saved copy.
    int32_t IsModified() override;
    // Every change of the table: the modified flag set and the host asked to show it in its title.
    void MarkTableChanged();
    int32_t PrepareBuild(int32_t* touched) override;
    void EnablePage(bool enabled) override { setEnabled(enabled); }

    void ForwardReaderError(const LocateRecord* record);

    // The host's support bits and link manager, for the project actions.
    void SetHost(uint32_t supportBits, ILinkManager* linkManager);
    ProjectActions& Project();
    // The shown pane none, the selections -1 and the panes emptied.
    void ResetPageState();
    // An open's table still being read on a worker is waited for and taken.
    void FinishLoad() const;
    // That read was taken: folders the host handed over meanwhile replace the file's.
    void BackgroundLoadEnded();

    // Text mode (MainDlgTextMode.cpp).
    CIDTSourceEditor* Editor() { return editor_; }
    int32_t SwitchToTextMode();
    int32_t SwitchToUIMode(WaveTableDb* target, int32_t clearLog);
    // In text mode, the editor shows the table as it is now (after it was read again from its file).
    void ShowTableInEditor();
    // In UI mode, the pane shown built again from the table as it is now, or the list when its
    // record is gone, and the tree selecting what it shows (after the table was read again).
    void ShowPaneAgain();
    // Text mode: the editor's text was saved (the title's mark follows it from here).
    void MarkTextSaved();
    void OnTextModeClicked();
    void OnUIModeClicked();
    // The folder holding the .idt reader (the plug-in's parent folder unless set).
    void SetReaderFolder(const QString& folder) { readerFolder_ = folder; }
    // The Retry/Cancel question after a failed return to UI mode: true for Retry, Escape or the box
    // closed (only Cancel drops the text). Tests answer it.
    std::function<bool(const QString& text, const QString& title)> askRetry;

    // The three grid pages, the grid's change notification and the tree item of a grid row.
    void ShowInstrumentPage(int32_t index);
    void ShowDrumPage(int32_t index);
    void ShowGlobalPage();
    void OnPropertyChanged(QTreeWidgetItem* property);
    void SelectTreeItemForProperty(QTreeWidgetItem* property);
    // Selects the tree item of the pane shown (the selected sample's, the record's or the group's).
    void SelectTreeItemForPane();
    CMyPropertyGridCtrl* Grid() { return grid_; }
    CDlgResourceDir* DirectoryPage() { return dirPage_; }

    // The sample lists and their in-place editing.
    void ShowInstrumentList();
    void ShowDrumList();
    void OnListDblClk(int row, int column);
    // The list's open field taken; false when its value was refused (said).
    bool CommitComboEdit();
    bool CommitNumberEdit();
    QTreeWidget* List() { return list_; }
    CMyNumberEdit* NumberEdit() { return numberEdit_; }
    QComboBox* NoteCombo() { return noteCombo_; }

protected:
    bool OnInitDialog() override;
    Prompt& Boxes() override { return promptOverride_ ? *promptOverride_ : prompt_; }
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanes();
    void BuildRecordPage(int32_t kind, int32_t index);
    // What an instrument or drum page adds to the envelope group: further groups, and the rows of
    // each sample's group.
    template <typename Entry>
    struct RecordRows {
        std::function<void(const Entry&)> extraGroups;
        std::function<void(QTreeWidgetItem*, const Entry&, const WaveEntry&)> sampleRows;
    };
    template <typename Entry>
    void ShowRecordPage(const std::vector<Entry>& records, int32_t index, const QString& title, int32_t& selected,
                        int storedWidth, const RecordRows<Entry>& rows);
    void BeginGridPage(const QString& title);
    void FinishGridPage(int storedWidth, QTreeWidgetItem* current);
    QTreeWidgetItem* AddDefinedProperty(QTreeWidgetItem* parent, int32_t id, double value);
    PropertySelection Selection();
    void PostTreeSelect(TreeHandle item);
    void StartListColumns(const QStringList& headers, const std::vector<int>& stored);
    void FinishListColumns(const std::vector<int>& stored);
    WaveEntry* EditedSample(int row);
    void PlaceOverCell(QWidget* editor, int row, int column);
    bool CheckListValue(int32_t id, const QString& text);
    void BuildSampleList(int32_t kind);
    void RefreshDirectoryList();
    void OnRepaintTimer();
    void EnsureEditor();
    void ImportIntoEditor(const QString* path);
    void ExportFromEditor(const QString* path);

    std::unique_ptr<AudioPreviewPlayer> player_;  // outlives the previews that play through it
    std::unique_ptr<PreviewService> previews_;
    QString modulePath_;
    std::string layoutFile_;
    PropertyTemplate template_;
    WaveTableDb db_;
    WaveTableDb savedCopy_;
    PagePrompt prompt_;
    Prompt* promptOverride_ = nullptr;
    FrameLogSink frameLog_;
    HostLogSink* log_ = &frameLog_;

    int32_t storeLayout_ = 0;
    int32_t textModeAvailable_ = 0;
    int32_t mode_ = 0;
    int32_t conversion_ = 0;
    int32_t modified_ = 0;
    int32_t modifiedBeforeText_ = 0;  // what an abandoned text returns to
    WaveTableDb tableInTree_;         // in text mode, the table the hidden tree shows
    int32_t selInstrument_ = -1, selDrum_ = -1, selSample_ = -1, editRow_ = -1, editColumn_ = -1;
    int32_t shownPane_ = kPaneNone;
    friend class PageProjectHooks;
    PageProjectHooks projectHooks_{this};
    std::unique_ptr<ProjectActions> project_;
    PageLayoutSettings layout_;
    int paneBuilds_ = 0;
    QTimer repaintTimer_;
    SearchDirBlock* attachedDirs_ = nullptr;
    std::optional<QStringList> handedDirs_;  // handed over while an open's table was being read
    bool preparationDue_ = false;            // RefreshSamples' start of the preparation is still to come

    CTreeIDT* tree_ = nullptr;
    TreeEditor* treeEditor_ = nullptr;  // the tree's edit commands, Import and Export
    CMyPropertyGridCtrl* grid_ = nullptr;
    QTreeWidget* list_ = nullptr;
    CDlgResourceDir* dirPage_ = nullptr;
    bool propertyRefused_ = false;  // the grid's last edit was refused (its old value shows again)
    CMyNumberEdit* numberEdit_ = nullptr;
    QComboBox* noteCombo_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* textModeButton_ = nullptr;
    QPushButton* uiModeButton_ = nullptr;
    CControlSplitter* splitter_ = nullptr;
    CIDTSourceEditor* editor_ = nullptr;
    QObject* readerRelay_ = nullptr;
    QString readerFolder_;
};

}  // namespace wavetable
