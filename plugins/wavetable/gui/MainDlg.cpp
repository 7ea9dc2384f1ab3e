/*
 * Runs the wave-table page: OnInitDialog builds the tree, the property grid, the sample list, the
 * folder page, the mode buttons and the splitter, and wires them to the template, the table (db_)
 * and the preview service. Notifications from outside go through OnPluginNotify to
 * ShowNotifiedPane and OnPaneChanged, which build one right-hand pane from db_ and the selection
 * fields and show it. Edits from the grid and from the fields laid over list cells are checked
 * against the template before they are written into db_. Project work goes to a ProjectActions
 * object created on first use, and each entry point that reads or saves the table first waits for
 * a background load to finish. Most methods need OnInitDialog to have run, because the widget
 * pointers stay null until then.
 */
#include "MainDlg.h"
#include "IDTSourceEditor.h"

#include "plugins/wavetable/ChangeDetection.h"

#include "PageIcons.h"
#include "WidgetNames.h"

#include "plugins/wavetable/NoteTables.h"
#include "common/CipherKeys.h"
#include "plugins/wavetable/TreeLogic.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include <cstring>

namespace wavetable {
namespace {

constexpr char kCaption[] = "MIDI WaveTable Window";
constexpr int kSplitterEdges = 0xF0;
constexpr int kNameColumnWidth = 100;
constexpr int kNumberEditChars = 5;
// Read only by RowHeightDelegate, so every row of the sample list has this height whatever font or
// style is set.
constexpr int kListRowHeight = 24;

// Rows of the sample list are 24 pixels high, whatever the font.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Takes the width the base delegate computes and replaces only the height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kListRowHeight);
        return size;
    }
};

// The pane each notify code 1..6 builds and shows.
struct PaneRow {
    uint32_t code;
    PaneKind pane;
};
// ShowNotifiedPane indexes this table with base code minus one, so the rows must stay in
// notify-code order. For example, code 2 picks the second row, the drum page.
constexpr PaneRow kPaneRows[] = {
    {kNotifyInstrumentPage, kPaneInstrumentPage},
    {kNotifyDrumPage, kPaneDrumPage},
    {kNotifyResourceDirPage, kPaneResourceDir},
    {kNotifyInstrumentList, kPaneInstrumentList},
    {kNotifyDrumList, kPaneDrumList},
    {kNotifyGlobalPage, kPaneGlobalPage},
};

// Uses the widget's size hint, not its current size, so the layout is computed from what each
// button asks for.
LayoutSize SizeOf(const QWidget* w) {
    const QSize size = w->sizeHint();
    return {size.width(), size.height()};
}

QRect ToQRect(const LayoutRect& r) { return {r.x, r.y, r.width, r.height}; }

// Copies at most capacity - 1 bytes and always writes the terminator. For example, capacity 8 and
// a 12-byte source give 7 bytes and then '\0'.
void CopyCut(char* to, size_t capacity, const QByteArray& from) {
    const size_t n = std::min(capacity - 1, static_cast<size_t>(from.size()));
    std::memcpy(to, from.constData(), n);
    to[n] = '\0';
}

}  // namespace

// Only sets up the window and the repaint timer. The panes are built later by OnInitDialog. The
// timer is single-shot, so each start from FinishGridPage pushes one repaint out by kRepaintMs,
// and several page builds close together repaint once.
CMainDlg::CMainDlg(QWidget* parent, const QString& modulePath)
    : CQxPluginDlg(kTemplateId, parent), modulePath_(modulePath), prompt_(this), frameLog_(this) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(PageIcon());
    layoutFile_ = LayoutFilePath();
    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(kRepaintMs);
    connect(&repaintTimer_, &QTimer::timeout, this, &CMainDlg::OnRepaintTimer);
}

// Saves the layout only when OnInitDialog has built the widgets, because SaveLayout reads the
// splitter and the panes.
CMainDlg::~CMainDlg() {
    if (tree_ != nullptr) SaveLayout();
    repaintTimer_.stop();
    previews_.reset();  // stops both workers and any sound, then empties the preview folder
}

// A null sink falls back to the page's own frameLog_. The tree and the folder page get the new
// sink only if they already exist; when OnInitDialog creates them later it hands over log_ itself.
void CMainDlg::SetLogSink(HostLogSink* sink) {
    log_ = sink ? sink : &frameLog_;
    if (tree_) tree_->SetLogSink(log_);
    if (dirPage_) dirPage_->SetLogSink(log_);
}

bool CMainDlg::OnInitDialog() {
    // A second call keeps the widgets already built and returns true without building them again.
    if (tree_ != nullptr) return true;
    tree_ = new CTreeIDT(this);
    grid_ = new CMyPropertyGridCtrl(this);
    list_ = new QTreeWidget(this);
    dirPage_ = new CDlgResourceDir(this, &db_.searchDirs, log_);
    // The folder page's first callback refreshes the sample icons and the preview preparation, and
    // the second asks the host to redraw the title.
    dirPage_->SetNotifications([this] { RefreshSamples(); },
                               [this] { FrameLogSink::SendToHost(this, UWM_REFRESH_TITLE, 0, 0); });
    numberEdit_ = new CMyNumberEdit(list_);
    noteCombo_ = new QComboBox(list_);
    importButton_ = new QPushButton(QStringLiteral("Import"), this);
    exportButton_ = new QPushButton(QStringLiteral("Export"), this);
    textModeButton_ = new QPushButton(QStringLiteral("Text Mode"), this);
    uiModeButton_ = new QPushButton(QStringLiteral("UI Mode"), this);
    // A click leaves the focus in a value's open editor: the switch takes the value (or stops at
    // its refusal) itself, once.
    textModeButton_->setFocusPolicy(Qt::TabFocus);
    splitter_ = new CControlSplitter(this);
    namespace names = widget_names;
    const std::pair<QWidget*, const char*> ids[] = {
        {tree_, names::kTree},
        {grid_, names::kGrid},
        {list_, names::kInstrumentList},
        {numberEdit_, names::kValueEditor},
        {importButton_, names::kImportButton},
        {exportButton_, names::kExportButton},
        {textModeButton_, names::kTextModeButton},
        {noteCombo_, names::kNoteCombo},
        {uiModeButton_, names::kUiModeButton},
        {splitter_, names::kSplitter},
    };
    // Each widget gets a fixed object name. The splitter below finds its sides by these names, so
    // they must be set before BuildPanes runs.
    for (const auto& [widget, id] : ids) widget->setObjectName(QString::fromLatin1(id));

    // The template sits beside the module under the same base name with a .json extension. For
    // example, ".../plugins/wave.dll" loads ".../plugins/wave.json".
    template_.Load(
        QFileInfo(modulePath_).path() + u'/' + QFileInfo(modulePath_).completeBaseName() + QStringLiteral(".json"),
        &Boxes());
    // The template's flag decides whether splitter and column widths are read from and written to
    // the layout file. It is compared with 1 elsewhere.
    storeLayout_ = template_.StoreLayoutFlag();
    // `decrypt` and Cipher.ini are installed beside the programs, one folder above the plug-in.
    const QString programs = QFileInfo(QFileInfo(modulePath_).path()).path();
    SetCipherKeyFolder(programs.toStdString());
    // The player is created first because PreviewService keeps the player's raw pointer in its
    // options.
    player_ = std::make_unique<AudioPreviewPlayer>(log_);
    previews_ = std::make_unique<PreviewService>(
        PreviewService::Options{QString(), programs + QStringLiteral("/decrypt"), log_, player_.get()});
    tree_->SetPlayWorkerStarter([this] { previews_->StartPlayWorker(); });
    tree_->SetDatabase(&db_);
    tree_->SetLogSink(log_);
    tree_->SetPageReports(this);
    tree_->SetReaderRecordSink([this](const LocateRecord* record) { ForwardReaderError(record); });
    // Hands the tree editor pointers into this page and callbacks back to it, so tree edits can
    // import and export text, mark the table changed, stop or restart preview preparation, and
    // play samples without knowing the dialog.
    TreeEditorSetup edit;
    edit.tree = tree_;
    edit.db = &db_;
    edit.tpl = &template_;
    edit.prompt = &Boxes();
    edit.reader = IdtReaderSetup{programs, tree_};
    edit.importButton = importButton_;
    edit.exportButton = exportButton_;
    edit.page = this;
    edit.mode = [this] { return mode_; };
    edit.importText = [this](const QString& path) { ImportIntoEditor(&path); };
    edit.exportText = [this](const QString& path) { ExportFromEditor(&path); };
    edit.tableChanged = [this] { MarkTableChanged(); };
    edit.stopPreparation = [this] { StopPreparation(); };
    edit.startPreparation = [this] { StartPreparation(); };
    edit.playSample = [this](const QString& title) { previews_->PlaySample(title, db_.searchDirs); };
    edit.projectFile = [this] { return Project().Paths().projectFile; };
    // Reports a sample rate only when PreparePreview returns 1. Any other result returns false and
    // leaves *rate unchanged.
    edit.prepareSampleRate = [this](const QString& path, int32_t* rate) {
        WaveFormat format;
        int32_t dataSize = 0;
        if (previews_->PreparePreview(path, &format, &dataSize) != 1) return false;
        *rate = static_cast<int32_t>(format.sampleRate);
        return true;
    };
    // The order matters: BuildPanes needs every widget created above, ResetAll goes through
    // Project() and resets the panes, and LayoutControls runs last so that the geometry is
    // computed from finished widgets.
    treeEditor_ = new TreeEditor(std::move(edit), this);
    BuildPanes();
    EnsureEditor();
    ResetAll();
    LayoutControls();
    return true;
}

// Fills the note combo with kNoteCount names from index 0 upward. The tree goes on the splitter's
// first side; the grid, the list and the folder page all share its second side, and only one of
// them is shown at a time.
void CMainDlg::BuildPanes() {
    for (int32_t n = 0; n < kNoteCount; ++n) noteCombo_->addItem(NoteIndexToName(n));
    splitter_->SetOrientation(kSplitVertical);
    splitter_->AddFirstSide(tree_->objectName(), kSplitterEdges);
    splitter_->AddSecondSide(grid_->objectName(), kSplitterEdges);
    splitter_->AddSecondSide(list_->objectName(), kSplitterEdges);
    splitter_->AddSecondSide(dirPage_, kSplitterEdges);

    grid_->SetHeader(QStringLiteral("Property"), QStringLiteral("Value"));
    grid_->SetNameColumnWidth(kNameColumnWidth);
    grid_->setFont(QApplication::font("QMenu"));
    connect(grid_, &CMyPropertyGridCtrl::propertyChanged, this, &CMainDlg::OnPropertyChanged);
    connect(grid_, &CMyPropertyGridCtrl::nameClicked, this, &CMainDlg::SelectTreeItemForProperty);

    // The number field commits in two ways: through its own commit callback and through
    // editingFinished. Both reach CommitNumberEdit, which does nothing more once editRow_ has been
    // cleared.
    numberEdit_->setMaxLength(kNumberEditChars);
    numberEdit_->hide();
    numberEdit_->SetCommit([this] { CommitNumberEdit(); });
    connect(numberEdit_, &QLineEdit::editingFinished, this, &CMainDlg::CommitNumberEdit);
    noteCombo_->hide();
    // The filter commits the combo when it loses focus; see eventFilter.
    noteCombo_->installEventFilter(this);
    connect(noteCombo_, &QComboBox::activated, this, &CMainDlg::CommitComboEdit);
    // Turns the clicked item into its top-level row index, which is the key OnListDblClk and
    // EditedSample use.
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) { OnListDblClk(list_->indexOfTopLevelItem(item), column); });
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setItemDelegate(new RowHeightDelegate(list_));

    importButton_->setIcon(ButtonImage(ButtonIcon::Import));
    exportButton_->setIcon(ButtonImage(ButtonIcon::Export));
    textModeButton_->setIcon(ButtonImage(ButtonIcon::TextMode));
    uiModeButton_->setIcon(ButtonImage(ButtonIcon::UiMode));
}

// Puts the page back to its state with no project: only the tree is visible, and the splitter
// percentage is reloaded. The text-mode button is shown only when an editor exists, and the editor
// is emptied and hidden.
void CMainDlg::ResetPanes() {
    for (QWidget* w :
         {static_cast<QWidget*>(grid_), static_cast<QWidget*>(dirPage_), static_cast<QWidget*>(numberEdit_),
          static_cast<QWidget*>(noteCombo_), static_cast<QWidget*>(list_)})
        w->hide();
    tree_->show();
    LoadLayout();
    textModeButton_->hide();
    uiModeButton_->hide();
    if (editor_ != nullptr) {
        editor_->hide();
        editor_->ClearText();  // nothing of a closed project's text stays behind
        textModeButton_->show();
        editor_->HideFindReplace();
    }
    tree_->SetReaderForwarding(0);
    tree_->Initialize();
    RefreshDirectoryList();
}

// Reads the whole stored layout into layout_ but applies only the splitter percentage here. The
// stored column widths are applied when each grid page or list is built.
void CMainDlg::LoadLayout() {
    wavetable::LoadLayout(layoutFile_, storeLayout_, layout_);
    splitter_->SetPercentage(layout_.splitterPercentage);
}

// Captures the widths of the pane on show first, so the file gets its current columns and not the
// ones read at load.
void CMainDlg::SaveLayout() {
    CaptureColumnWidths();
    layout_.splitterPercentage = splitter_->Percentage();
    wavetable::SaveLayout(layoutFile_, storeLayout_, layout_);
}

// Returns at once before OnInitDialog, because resize events can arrive earlier. The grid, the
// folder page and the list all get the same right-pane rectangle, since only one of them is
// visible. The drag limits are updated after the new splitter geometry is set.
void CMainDlg::LayoutControls() {
    if (tree_ == nullptr) return;
    const PageGeometry g = wavetable::LayoutControls(
        LayoutInput{width(), height(), SizeOf(textModeButton_), SizeOf(uiModeButton_), SizeOf(importButton_),
                    SizeOf(exportButton_), splitter_->Percentage(), textModeAvailable_ == 1});
    tree_->setGeometry(ToQRect(g.tree));
    splitter_->setGeometry(ToQRect(g.splitter));
    textModeButton_->setGeometry(ToQRect(g.textMode));
    uiModeButton_->setGeometry(ToQRect(g.uiMode));
    if (editor_ != nullptr) editor_->setGeometry(ToQRect(g.editor));
    importButton_->setGeometry(ToQRect(g.importButton));
    exportButton_->setGeometry(ToQRect(g.exportButton));
    for (QWidget* pane : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(dirPage_), static_cast<QWidget*>(list_)})
        pane->setGeometry(ToQRect(g.rightPane));
    splitter_->UpdateDragLimits();
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    CQxPluginDlg::resizeEvent(event);
    LayoutControls();
}

// Records only the shown pane's widths. The folder page and no pane record nothing. OnPaneChanged
// calls this before it rebuilds, so the pane being left keeps its widths.
void CMainDlg::CaptureColumnWidths() {
    auto listWidths = [this] {
        std::vector<int> widths;
        for (int c = 0; c < list_->columnCount(); ++c) widths.push_back(list_->columnWidth(c));
        return widths;
    };
    switch (shownPane_) {
    case kPaneInstrumentPage: layout_.instrumentNameWidth = grid_->NameColumnWidth(); break;
    case kPaneDrumPage: layout_.drumNameWidth = grid_->NameColumnWidth(); break;
    case kPaneGlobalPage: layout_.globalNameWidth = grid_->NameColumnWidth(); break;
    case kPaneInstrumentList: layout_.instrumentListWidths = listWidths(); break;
    case kPaneDrumList: layout_.drumListWidths = listWidths(); break;
    default: break;
    }
}

// Without force, asking for the pane already shown does nothing. An open edit in the folder list
// is ended unless the folder page is the pane being shown.
void CMainDlg::ShowPane(int32_t kind, bool force) {
    if (kind == shownPane_ && !force) return;
    grid_->hide();
    dirPage_->hide();
    list_->hide();
    // A field left open over a value refused goes with the pane it stood in.
    editRow_ = editColumn_ = -1;
    numberEdit_->hide();
    noteCombo_->hide();
    if (kind != kPaneResourceDir) dirPage_->List()->EndEdit();
    shownPane_ = kind;
    if (kind == kPaneInstrumentPage || kind == kPaneDrumPage || kind == kPaneGlobalPage) grid_->show();
    else if (kind == kPaneInstrumentList || kind == kPaneDrumList) list_->show();
    else if (kind == kPaneResourceDir) dirPage_->show();
}

// The page notifications (UWM_MAINDLG_NOTIFY) as they arrive from outside the page; each goes
// to the typed method that does its work.
int32_t CMainDlg::OnPluginNotify(uint32_t code, intptr_t lParam) {
    // Pane codes and their forced forms, from the first page code up to the global page code plus
    // kNotifyForcedOffset, build a pane. Every other code goes to the switch below.
    if (code >= kNotifyInstrumentPage && code <= kNotifyGlobalPage + kNotifyForcedOffset) {
        ShowNotifiedPane(code, static_cast<int32_t>(lParam));
        return 0;
    }
    switch (code) {
    case kNotifySelectSample: OnSampleSelected(static_cast<int32_t>(lParam)); break;
    case kNotifyRefreshSamples: RefreshSamples(); break;
    case kNotifyTemplateIdtPath:
        // This code and kNotifyGetMode pass a pointer to fill in through lParam. A null pointer is
        // skipped.
        if (auto* path = reinterpret_cast<QString*>(lParam)) *path = Project().Paths().templateIdt;
        break;
    case kNotifySelectPropertyItem: SelectTreeItemForProperty(reinterpret_cast<QTreeWidgetItem*>(lParam)); break;
    case kNotifyReaderRecord: ForwardReaderError(reinterpret_cast<const LocateRecord*>(lParam)); break;
    case kNotifyGetMode:
        if (auto* mode = reinterpret_cast<int32_t*>(lParam)) *mode = mode_;
        break;
    case kNotifyEnablePanes: EnablePanes(lParam != 0); break;
    case kNotifyImportFile: ImportIntoEditor(reinterpret_cast<const QString*>(lParam)); break;
    case kNotifyExportFile: ExportFromEditor(reinterpret_cast<const QString*>(lParam)); break;
    default: break;
    }
    return 0;
}

// A code above kNotifyGlobalPage is a forced one: the offset is removed to find the row. For
// example, code 2 picks the drum page unforced, and 2 + kNotifyForcedOffset picks the same page
// forced.
void CMainDlg::ShowNotifiedPane(uint32_t code, int32_t index) {
    const bool forced = code > kNotifyGlobalPage;
    const uint32_t base = forced ? code - kNotifyForcedOffset : code;
    OnPaneChanged(kPaneRows[base - 1].pane, index, forced);
}

// Asking again, unforced, for the pane already shown rebuilds only a record page, and only when it
// is another record or a sample is selected. Other panes are kept as they are.
void CMainDlg::OnPaneChanged(PaneKind pane, int32_t index, bool forced) {
    if (!forced && shownPane_ == pane) {
        // A record page is built again for another record or when a sample was selected.
        const bool samePage = (pane == kPaneInstrumentPage && selInstrument_ == index && selSample_ == -1) ||
                              (pane == kPaneDrumPage && selDrum_ == index && selSample_ == -1) ||
                              (pane != kPaneInstrumentPage && pane != kPaneDrumPage);
        if (samePage) return;
    }
    // Captures the widths before the build replaces the pane's columns and header.
    CaptureColumnWidths();
    switch (pane) {
    case kPaneInstrumentPage:
    case kPaneDrumPage:
    case kPaneGlobalPage: BuildRecordPage(pane, index); break;
    case kPaneInstrumentList:
    case kPaneDrumList: BuildSampleList(pane); break;
    case kPaneResourceDir:
        selInstrument_ = selDrum_ = selSample_ = -1;
        RefreshDirectoryList();
        break;
    default: break;
    }
    // Shows the pane with force, because shownPane_ may already equal it after a rebuild of the
    // same kind.
    ShowPane(pane, true);
    // The record page's builder has already used selSample_ to choose its current group, so it is
    // cleared here and the same sample is not chosen again on the next build.
    if (pane == kPaneInstrumentPage || pane == kPaneDrumPage) selSample_ = -1;
}

void CMainDlg::RefreshSamples() {
    tree_->RefreshSampleIcons();
    // The preview preparation starts again in a turn of its own, not in the one that changed the
    // folders (a tab switch, an open's end): it copies every sample's title and waits for the
    // worker it replaces. Refreshes before it share it; a stop meanwhile drops it.
    if (preparationDue_) return;
    // The flag is set before the call is queued. StopPreparation clears it, so a queued call that
    // finds it cleared starts nothing.
    preparationDue_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (preparationDue_) StartPreparation();
        },
        Qt::QueuedConnection);
}

// Turns the panes and all four buttons on or off together. The host sends this through
// kNotifyEnablePanes.
void CMainDlg::EnablePanes(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(grid_), static_cast<QWidget*>(tree_), static_cast<QWidget*>(list_),
          static_cast<QWidget*>(dirPage_), static_cast<QWidget*>(importButton_), static_cast<QWidget*>(exportButton_),
          static_cast<QWidget*>(textModeButton_), static_cast<QWidget*>(uiModeButton_)})
        w->setEnabled(enabled);
}

// paneBuilds_ counts each record page built, and BuildSampleList counts each list.
void CMainDlg::BuildRecordPage(int32_t kind, int32_t index) {
    if (kind == kPaneInstrumentPage) ShowInstrumentPage(index);
    else if (kind == kPaneDrumPage) ShowDrumPage(index);
    else ShowGlobalPage();
    ++paneBuilds_;
}

// Starts a batched update that FinishGridPage ends with EndUpdate. The two must be called in
// pairs.
void CMainDlg::BeginGridPage(const QString& title) {
    grid_->BeginUpdate();
    grid_->SetHeader(title, QStringLiteral("Value"));
    grid_->RemoveAll();
}

// The stored name-column width is used only when layouts are stored and a width was saved. A
// stored 0 means none, so the column is fitted instead. The single-shot timer is restarted so that
// a repaint follows the rebuild.
void CMainDlg::FinishGridPage(int storedWidth, QTreeWidgetItem* current) {
    grid_->Tree()->expandAll();
    grid_->EndUpdate();
    if (current) grid_->SetCurrent(current);
    if (storeLayout_ == 1 && storedWidth != 0) {
        grid_->SetKeepNameColumnWidth(1, storedWidth);
        grid_->SetNameColumnWidth(storedWidth);
    } else {
        grid_->FitNameColumn();
    }
    repaintTimer_.start();
}

// Adds nothing and returns null for an id that is not in the template or that the template does
// not support. The callers ignore the result.
QTreeWidgetItem* CMainDlg::AddDefinedProperty(QTreeWidgetItem* parent, int32_t id, double value) {
    const PropertyDef* def = template_.Find(id);
    if (def == nullptr || !template_.IsSupported(id)) return nullptr;
    return grid_->AddProperty(parent, def->name, SetupPropertyValue(value, *def));
}

// Matches records by their index field, not by their position in the vector. A selection of -1
// matches only an entry whose index is -1, and if two entries share an index the last one wins.
PropertySelection CMainDlg::Selection() {
    PropertySelection selection;
    for (InstrumentEntry& entry : db_.instruments)
        if (entry.index == selInstrument_) selection.instrument = &entry;
    for (DrumEntry& entry : db_.drums)
        if (entry.index == selDrum_) selection.drum = &entry;
    return selection;
}

namespace {

// Maps a sample property id to the field it shows. Any other id gives 0.
double SampleValue(const WaveEntry& sample, int32_t id) {
    switch (id) {
    case kPropKey: return sample.key;
    case kPropCent: return sample.cent;
    case kPropLowPitch: return sample.lowPitch;
    case kPropHighPitch: return sample.highPitch;
    case kPropSampleRate: return sample.sampleRate;
    default: return 0;
    }
}

}  // namespace

// Both selections are cleared first, and `selected` (selInstrument_ or selDrum_) is set only when
// a record with this index is found. An unknown index leaves a titled, empty page. envelope and
// envelopeIds are parallel arrays. The current row is the envelope group, unless sample position
// selSample_ exists, in which case that sample's group becomes current.
template <typename Entry>
void CMainDlg::ShowRecordPage(const std::vector<Entry>& records, int32_t index, const QString& title, int32_t& selected,
                              int storedWidth, const RecordRows<Entry>& rows) {
    selInstrument_ = selDrum_ = -1;
    BeginGridPage(title);
    QTreeWidgetItem* current = nullptr;
    for (const Entry& entry : records) {
        if (entry.index != index) continue;
        selected = index;
        current = grid_->AddGroup(nullptr, QStringLiteral("Volume Envelop"));
        for (size_t i = 0; i < entry.envelope.size(); ++i)
            AddDefinedProperty(current, entry.envelopeIds[i], entry.envelope[i]);
        if (rows.extraGroups) rows.extraGroups(entry);
        for (size_t s = 0; s < entry.samples.size(); ++s) {
            const WaveEntry& sample = entry.samples[s];
            QTreeWidgetItem* group =
                grid_->AddGroup(nullptr, sample.title, previews_->BuildSampleTooltip(sample.title, db_.searchDirs));
            rows.sampleRows(group, entry, sample);
            if (static_cast<int32_t>(s) == selSample_) current = group;
        }
        break;
    }
    FinishGridPage(storedWidth, current);
}

void CMainDlg::ShowInstrumentPage(int32_t index) {
    RecordRows<InstrumentEntry> rows;
    // Instrument pages add a Vibrato group after the envelope, built from the parallel vibrato and
    // vibratoIds arrays.
    rows.extraGroups = [this](const InstrumentEntry& entry) {
        QTreeWidgetItem* vibrato = grid_->AddGroup(nullptr, QStringLiteral("Vibrato"));
        for (size_t i = 0; i < entry.vibrato.size(); ++i)
            AddDefinedProperty(vibrato, entry.vibratoIds[i], entry.vibrato[i]);
    };
    // Each sample group gets one row for every id in the instrument's sampleIds, with values taken
    // through SampleValue.
    rows.sampleRows = [this](QTreeWidgetItem* group, const InstrumentEntry& entry, const WaveEntry& sample) {
        for (int32_t id : entry.sampleIds) AddDefinedProperty(group, id, SampleValue(sample, id));
    };
    ShowRecordPage(db_.instruments, index, QStringLiteral("Instrument %1 Property").arg(index), selInstrument_,
                   layout_.instrumentNameWidth, rows);
}

void CMainDlg::ShowDrumPage(int32_t index) {
    RecordRows<DrumEntry> rows;
    // A drum sample has one row: its sample rate under the drum's sampleId.
    rows.sampleRows = [this](QTreeWidgetItem* group, const DrumEntry& entry, const WaveEntry& sample) {
        AddDefinedProperty(group, entry.sampleId, sample.sampleRate);
    };
    ShowRecordPage(db_.drums, index, QStringLiteral("Drum %1 Property").arg(index), selDrum_, layout_.drumNameWidth,
                   rows);
}

void CMainDlg::ShowGlobalPage() {
    // The global page belongs to no record, so all three selections are cleared. settingIds and
    // settingValues are parallel arrays.
    selInstrument_ = selDrum_ = selSample_ = -1;
    BeginGridPage(QStringLiteral("Global Setting"));
    for (size_t i = 0; i < db_.settingIds.size(); ++i)
        AddDefinedProperty(nullptr, db_.settingIds[i], db_.settingValues[i]);
    FinishGridPage(layout_.globalNameWidth, nullptr);
}

// The parent row's text names the group, which StorePropertyValue and GetStoredPropertyValue use
// to find which sample the row belongs to. propertyRefused_ records the outcome for
// CommitPendingEdits. A normalised form of an accepted value replaces the cell text before it is
// stored.
void CMainDlg::OnPropertyChanged(QTreeWidgetItem* property) {
    if (property == nullptr) return;
    propertyRefused_ = false;
    const QString group = property->parent() ? property->parent()->text(0) : QString();
    const int32_t id = CMyPropertyGridCtrl::PropertyId(property);
    QString text = grid_->Value(property);
    QString normalised, error;
    if (ValidatePropertyValue(template_, text, &normalised, &error, id)) {
        if (!normalised.isEmpty()) {
            grid_->SetValue(property, normalised);
            text = normalised;
        }
        if (!StorePropertyValue(template_, &db_, Selection(), id, group, text))
            LogToHost(log_, PLUGIN_LEVEL_WARNING, QStringLiteral("Store the change value to database fail"),
                      kPaneOutput);
    } else {
        propertyRefused_ = true;
        QString last;
        if (GetStoredPropertyValue(template_, Selection(), id, group, &last)) {
            // The cell keeps the stored value; its open editor keeps what was typed, to be corrected.
            grid_->SetValue(property, last);
            grid_->RefuseTyped(property, text);
            LogToHost(log_, PLUGIN_LEVEL_WARNING, error, kPaneOutput);
        } else {
            LogToHost(log_, PLUGIN_LEVEL_WARNING, QStringLiteral("Can't reset to the last value"), kPaneOutput);
        }
    }
    // The title is refreshed whether the value was stored, refused or could not be reset.
    FrameLogSink::SendToHost(this, UWM_REFRESH_TITLE, 0, 0);
}

// Queued, so the tree selection changes after the current event (such as a click in the grid) has
// finished. The TreeHandle is turned back into the item pointer it holds.
void CMainDlg::PostTreeSelect(TreeHandle item) {
    QMetaObject::invokeMethod(
        tree_, [tree = tree_, item] { tree->OnTreeSelect(1, reinterpret_cast<QTreeWidgetItem*>(item)); },
        Qt::QueuedConnection);
}

namespace {

// Returns the item of the sample at samplePosition when that position lies inside the record's
// samples, otherwise the record's own item. Returns 0 when no record has this index.
template <typename Entry>
TreeHandle RecordItem(const std::vector<Entry>& records, int32_t index, int32_t samplePosition) {
    for (const Entry& entry : records) {
        if (entry.index != index) continue;
        if (samplePosition >= 0 && static_cast<size_t>(samplePosition) < entry.samples.size())
            return entry.samples[static_cast<size_t>(samplePosition)].treeItem;
        return entry.treeItem;
    }
    return 0;
}

}  // namespace

// Selects at once, not queued, the tree item that matches the pane on show. No item is selected
// when the pane is none or the record is not found.
void CMainDlg::SelectTreeItemForPane() {
    QTreeWidgetItem* item = nullptr;
    switch (shownPane_) {
    case kPaneInstrumentPage:
        item = reinterpret_cast<QTreeWidgetItem*>(RecordItem(db_.instruments, selInstrument_, selSample_));
        break;
    case kPaneDrumPage: item = reinterpret_cast<QTreeWidgetItem*>(RecordItem(db_.drums, selDrum_, selSample_)); break;
    case kPaneInstrumentList: item = tree_->GroupItem(kTreeInstruments); break;
    case kPaneDrumList: item = tree_->GroupItem(kTreeDrums); break;
    case kPaneResourceDir: item = tree_->GroupItem(kTreeResourceDir); break;
    case kPaneGlobalPage: item = tree_->GroupItem(kTreeGlobal); break;
    default: break;
    }
    if (item != nullptr) tree_->OnTreeSelect(1, item);
}

// The clicked row's own text is matched against the selected record's sample titles first, then
// its group's text. Every sample whose title matches posts a select, in order. When nothing
// matches, the record itself is selected.
void CMainDlg::SelectTreeItemForProperty(QTreeWidgetItem* property) {
    if (property == nullptr) return;
    const PropertySelection selection = Selection();
    auto postMatching = [&](const QString& name) {
        bool found = false;
        auto scan = [&](const std::vector<WaveEntry>& samples) {
            for (const WaveEntry& sample : samples)
                if (sample.title == name) {
                    PostTreeSelect(sample.treeItem);
                    found = true;
                }
        };
        if (selection.instrument) scan(selection.instrument->samples);
        if (selection.drum) scan(selection.drum->samples);
        return found;
    };
    if (postMatching(property->text(0))) return;
    if (property->parent() && postMatching(property->parent()->text(0))) return;
    if (selection.instrument) PostTreeSelect(selection.instrument->treeItem);
    else if (selection.drum) PostTreeSelect(selection.drum->treeItem);
}

void CMainDlg::BuildSampleList(int32_t kind) {
    if (kind == kPaneInstrumentList) ShowInstrumentList();
    else ShowDrumList();
    ++paneBuilds_;
}

namespace {

// What each sample row of the lists carries: the record's position in its vector, the sample's
// position in the record, and the instrument index (-1 for drums).
constexpr int kRecordRole = Qt::UserRole + 1;
constexpr int kSampleRole = Qt::UserRole + 2;
constexpr int kInstrumentRole = Qt::UserRole + 3;

// Columns of the instrument list after "Instruments" and "Sample Name": the property each shows.
constexpr int32_t kInstrumentColumns[] = {kPropKey, kPropCent, kPropLowPitch, kPropHighPitch};
// Value columns start after "Instruments" and "Sample Name", so column c maps to
// kInstrumentColumns[c - 2]: 2 key, 3 cent, 4 low pitch, 5 high pitch.
constexpr int kFirstValueColumn = 2;

}  // namespace

// Clears every selection and any open cell edit, because the rows they point at are removed.
// Updates stay off until FinishListColumns turns them on. Header labels from the first value
// column onward are centred.
void CMainDlg::StartListColumns(const QStringList& headers, const std::vector<int>&) {
    selInstrument_ = selDrum_ = selSample_ = editRow_ = editColumn_ = -1;
    // A field left open over a value refused is dropped with the rows it stood over.
    numberEdit_->hide();
    noteCombo_->hide();
    list_->setUpdatesEnabled(false);
    list_->clear();
    list_->setColumnCount(static_cast<int>(headers.size()));
    list_->setHeaderLabels(headers);
    for (int c = kFirstValueColumn; c < headers.size(); ++c) list_->headerItem()->setTextAlignment(c, Qt::AlignCenter);
}

// Columns that the stored vector covers take their stored width when layouts are stored. The rest
// fit their contents. For example, 3 stored widths over 7 columns set columns 0 to 2 and fit
// columns 3 to 6.
void CMainDlg::FinishListColumns(const std::vector<int>& stored) {
    for (int c = 0; c < list_->columnCount(); ++c) {
        if (storeLayout_ == 1 && c < static_cast<int>(stored.size()))
            list_->setColumnWidth(c, stored[static_cast<size_t>(c)]);
        else list_->resizeColumnToContents(c);
    }
    list_->setUpdatesEnabled(true);
}

void CMainDlg::ShowInstrumentList() {
    StartListColumns(
        {QStringLiteral("Instruments"), QStringLiteral("Sample Name"), QStringLiteral("   Key   "),
         QStringLiteral("   Cent   "), QStringLiteral("Low Pitch"), QStringLiteral("High Pitch"), QString()},
        layout_.instrumentListWidths);
    // One row per sample. The record's name goes only in its first sample's row, and later rows
    // leave column 0 blank. A record with no samples still gets a name row, but without role data,
    // so EditedSample refuses it.
    for (size_t r = 0; r < db_.instruments.size(); ++r) {
        const InstrumentEntry& entry = db_.instruments[r];
        auto* first = new QTreeWidgetItem(list_, QStringList{InstrumentItemText(entry.index)});
        for (size_t s = 0; s < entry.samples.size(); ++s) {
            QTreeWidgetItem* row = s == 0 ? first : new QTreeWidgetItem(list_, QStringList{QString()});
            const WaveEntry& sample = entry.samples[s];
            row->setText(1, sample.title);
            // The 4 here is the number of entries in kInstrumentColumns.
            for (int c = 0; c < 4; ++c) {
                const int32_t id = kInstrumentColumns[c];
                if (const PropertyDef* def = template_.Find(id))
                    row->setText(kFirstValueColumn + c, SetupPropertyValue(SampleValue(sample, id), *def).text);
                row->setTextAlignment(kFirstValueColumn + c, Qt::AlignCenter);
            }
            row->setData(0, kRecordRole, static_cast<int>(r));
            row->setData(0, kSampleRole, static_cast<int>(s));
            row->setData(0, kInstrumentRole, entry.index);
        }
    }
    FinishListColumns(layout_.instrumentListWidths);
}

void CMainDlg::ShowDrumList() {
    StartListColumns(
        {QStringLiteral("Drums   "), QStringLiteral("Sample Name"), QStringLiteral("Sample Rate"), QString()},
        layout_.drumListWidths);
    for (size_t r = 0; r < db_.drums.size(); ++r) {
        const DrumEntry& entry = db_.drums[r];
        auto* first = new QTreeWidgetItem(list_, QStringList{DrumItemText(entry.index)});
        for (size_t s = 0; s < entry.samples.size(); ++s) {
            QTreeWidgetItem* row = s == 0 ? first : new QTreeWidgetItem(list_, QStringList{QString()});
            const WaveEntry& sample = entry.samples[s];
            row->setText(1, sample.title);
            if (const PropertyDef* def = template_.Find(entry.sampleId))
                row->setText(kFirstValueColumn, SetupPropertyValue(sample.sampleRate, *def).text);
            row->setTextAlignment(kFirstValueColumn, Qt::AlignCenter);
            row->setData(0, kRecordRole, static_cast<int>(r));
            row->setData(0, kSampleRole, static_cast<int>(s));
            // -1 in the instrument role marks a drum row, which EditedSample checks against the
            // pane on show.
            row->setData(0, kInstrumentRole, -1);
        }
    }
    FinishListColumns(layout_.drumListWidths);
}

// Maps a list row back to its sample through the stored record and sample positions. It returns
// null for rows without role data, for positions that are out of range, and for a row whose
// instrument role does not match the pane on show.
WaveEntry* CMainDlg::EditedSample(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (item == nullptr || !item->data(0, kRecordRole).isValid()) return nullptr;
    const int record = item->data(0, kRecordRole).toInt();
    const int sample = item->data(0, kSampleRole).toInt();
    auto pick = [&](auto& records) -> WaveEntry* {
        if (record < 0 || record >= static_cast<int>(records.size())) return nullptr;
        auto& samples = records[static_cast<size_t>(record)].samples;
        return sample >= 0 && sample < static_cast<int>(samples.size()) ? &samples[static_cast<size_t>(sample)]
                                                                        : nullptr;
    };
    if (shownPane_ == kPaneInstrumentList && item->data(0, kInstrumentRole).toInt() >= 0) return pick(db_.instruments);
    if (shownPane_ == kPaneDrumList && item->data(0, kInstrumentRole).toInt() == -1) return pick(db_.drums);
    return nullptr;
}

// The row gives the vertical extent and the header section gives the column's x and width. Both
// are in viewport coordinates, so the rectangle is shifted by the viewport's offset within the
// list, which is the editors' parent.
void CMainDlg::PlaceOverCell(QWidget* editor, int row, int column) {
    QRect cell = list_->visualItemRect(list_->topLevelItem(row));
    cell.setLeft(list_->header()->sectionViewportPosition(column));
    cell.setWidth(list_->columnWidth(column));
    editor->setGeometry(cell.translated(list_->viewport()->geometry().topLeft()));
    editor->show();
    editor->raise();
    editor->setFocus();
}

void CMainDlg::OnListDblClk(int row, int column) {
    // Another cell: a field left open over a refused value goes.
    editRow_ = editColumn_ = -1;
    numberEdit_->hide();
    noteCombo_->hide();
    // Only rows that map to a sample can be edited. On the instrument list, columns 2, 4 and 5
    // (notes) open the combo and column 3 (cent) opens the number field. On the drum list, column
    // 2 (sample rate) opens the number field. Other columns open nothing.
    if (row < 0 || column < 0 || EditedSample(row) == nullptr) return;
    const QString text = list_->topLevelItem(row)->text(column);
    const bool instruments = shownPane_ == kPaneInstrumentList;
    if (instruments && (column == 2 || column == 4 || column == 5)) {
        editRow_ = row;
        editColumn_ = column;
        // findText gives -1 for text that is not a note name, which leaves the combo with no
        // current item.
        noteCombo_->setCurrentIndex(noteCombo_->findText(text));
        PlaceOverCell(noteCombo_, row, column);
    } else if ((instruments && column == 3) || (!instruments && column == 2)) {
        editRow_ = row;
        editColumn_ = column;
        // The field gets 1 for the cent column and 0 for the sample-rate column.
        numberEdit_->SetDecimal(instruments ? 1 : 0);
        numberEdit_->setText(text);
        PlaceOverCell(numberEdit_, row, column);
    }
}

// Checks the value with the same template validation the grid uses. A refusal is logged and
// returns false.
bool CMainDlg::CheckListValue(int32_t id, const QString& text) {
    // The list's cells take what the grid takes: a refused value leaves the old one.
    QString normalised, error;
    if (ValidatePropertyValue(template_, text, &normalised, &error, id)) return true;
    LogToHost(log_, PLUGIN_LEVEL_WARNING, error, kPaneOutput);
    return false;
}

// Returns false only when a value is refused. With no open edit, or a row that no longer maps to a
// sample, it just hides the combo and returns true. For example, column 4 gives
// kInstrumentColumns[2], the low pitch, and the chosen name is stored as its note index.
bool CMainDlg::CommitComboEdit() {
    const int row = editRow_, column = editColumn_;
    WaveEntry* sample = row < 0 || shownPane_ != kPaneInstrumentList ? nullptr : EditedSample(row);
    const QString name = noteCombo_->currentText();
    const int32_t id = sample != nullptr ? kInstrumentColumns[column - kFirstValueColumn] : 0;
    // A refused note leaves the field open with what was chosen, to be corrected.
    if (sample != nullptr && !CheckListValue(id, name)) return false;
    editRow_ = editColumn_ = -1;
    noteCombo_->hide();
    if (sample == nullptr) return true;
    list_->topLevelItem(row)->setText(column, name);
    list_->resizeColumnToContents(column);
    const int32_t note = NoteNameToIndex(name);
    if (id == kPropKey) sample->key = note;
    else if (id == kPropLowPitch) sample->lowPitch = note;
    else sample->highPitch = note;
    return true;
}

// The trimmed text is validated first and then stored as an integer, and the cell is rewritten
// from that integer. For example, " 012 " passes as "012", is stored as 12 and is shown as "12".
// Cent goes to the instrument sample and the rate to the drum sample.
bool CMainDlg::CommitNumberEdit() {
    const int row = editRow_, column = editColumn_;
    WaveEntry* sample =
        row < 0 || (shownPane_ != kPaneInstrumentList && shownPane_ != kPaneDrumList) ? nullptr : EditedSample(row);
    const bool instruments = shownPane_ == kPaneInstrumentList;
    const int32_t id = instruments ? kPropCent : kPropSampleRate;
    const QString text = numberEdit_->text().trimmed();
    // A refused value leaves the field open with what was typed, to be corrected.
    if (sample != nullptr && !CheckListValue(id, text)) return false;
    editRow_ = editColumn_ = -1;
    numberEdit_->hide();  // (its focus leaving it finds no edit left)
    if (sample == nullptr) return true;
    const int32_t value = text.toInt();
    list_->topLevelItem(row)->setText(column, QString::number(value));
    list_->resizeColumnToContents(column);
    (instruments ? sample->cent : sample->sampleRate) = value;
    return true;
}

// Commits the open edits in a fixed order: number field, note combo, folder list, grid editor. The
// first refusal stops the rest and returns false, and the list fields get the focus back.
// propertyRefused_ is cleared before the grid commit, because OnPropertyChanged sets it if the
// committed value is refused, and the callback reads it.
bool CMainDlg::CommitPendingEdits() {
    if (numberEdit_ != nullptr && numberEdit_->isVisible() && !CommitNumberEdit()) {
        numberEdit_->setFocus();
        return false;
    }
    if (noteCombo_ != nullptr && noteCombo_->isVisible() && !CommitComboEdit()) {
        noteCombo_->setFocus();
        return false;
    }
    if (dirPage_ != nullptr && !dirPage_->List()->CommitEdit()) return false;
    if (grid_ == nullptr) return true;
    propertyRefused_ = false;
    return CommitOpenEditor(grid_->Tree(), [this] { return propertyRefused_; });
}

// A focus loss commits the combo only while its popup is closed, because opening the popup also
// takes the focus from the combo.
bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == noteCombo_ && event->type() == QEvent::FocusOut && noteCombo_->isVisible() &&
        !noteCombo_->view()->isVisible())
        CommitComboEdit();
    return CQxPluginDlg::eventFilter(watched, event);
}

void CMainDlg::RefreshDirectoryList() { dirPage_->RefreshList(); }

// Repaints the grid's viewport and the dialog area under the grid, which reaches a little below
// its bottom edge.
void CMainDlg::OnRepaintTimer() {
    grid_->Tree()->viewport()->update();
    update(grid_->geometry().adjusted(0, 0, 0, 12));
}

void CMainDlg::ForwardReaderError(const LocateRecord* record) {
    // Reader records are forwarded only while conversion_ is 1.
    if (conversion_ != 1 || record == nullptr) return;
    LocateRecord copy{};
    copy.type = record->type;
    copy.line = record->line;
    // strnlen is bounded by the array's size, so source text that fills the array without a
    // terminator is still read within it. A nonzero line is put in front as "(12) message", and
    // CopyCut trims the result to fit the copy's text.
    const QByteArray text(record->text, static_cast<qsizetype>(strnlen(record->text, sizeof record->text)));
    CopyCut(
        copy.text, sizeof copy.text,
        record->line != 0 ? QStringLiteral("(%1) %2").arg(record->line).arg(QString::fromUtf8(text)).toUtf8() : text);
    FrameLogSink::SendToHost(this, UWM_LOCATE, 1, reinterpret_cast<intptr_t>(&copy));
}

void CMainDlg::StartPreparation() {
    // Clearing the flag lets the next RefreshSamples queue another start.
    preparationDue_ = false;
    // The worker walks a copy taken here, so edits on this thread never race it.
    PreparationSnapshot snapshot{SampleTitles(db_), db_.searchDirs};
    previews_->StartPreparation(std::move(snapshot));
}

void CMainDlg::StopPreparation() {
    preparationDue_ = false;
    // Before OnInitDialog there is no preview service, and only the flag is cleared.
    if (previews_) previews_->StopPreparation();
}

void CMainDlg::ShowPageMaximized() {
    FillParent();
    show();
}

void CMainDlg::MinimizePage() { setWindowState(windowState() | Qt::WindowMinimized); }

// The object is created on first use with pointers to the page's table, saved copy, mode and
// flags, which it reads and writes. The reader folder, prompt, log and hooks are set again on
// every call, so a later SetLogSink or a change to readerFolder_ reaches it. With no reader folder
// set, it uses the folder above the module.
ProjectActions& CMainDlg::Project() {
    if (!project_) {
        ProjectPageState state{&db_, &savedCopy_, &mode_, &modified_, &attachedDirs_};
        ProjectActionsSetup setup;
        setup.tpl = &template_;
        setup.backgroundBytes = kBackgroundLoadBytes;
        project_ = std::make_unique<ProjectActions>(state, setup);
    }
    ProjectActionsSetup& setup = project_->Setup();
    setup.reader = {
        readerFolder_.isEmpty() ? QFileInfo(modulePath_).absolutePath() + QStringLiteral("/..") : readerFolder_, tree_};
    setup.prompt = &Boxes();
    setup.log = log_;
    setup.page = &projectHooks_;
    return *project_;
}

void CMainDlg::SetHost(uint32_t supportBits, ILinkManager* linkManager) { Project().SetHost(supportBits, linkManager); }

int32_t CMainDlg::OpenProject(const QString& projectFile) { return Project().OpenProject(projectFile); }

int32_t CMainDlg::ResetAll() { return Project().ResetAll(); }

// Stops any sound, forgets the shown pane, the selections, the open cell edit, the stashed folders
// and pending tree deletes, then returns the panes to their empty state through ResetPanes.
void CMainDlg::ResetPageState() {
    // A closed (or replaced) project's sample stops sounding with it.
    if (previews_) previews_->StopSound();
    shownPane_ = kPaneNone;
    handedDirs_.reset();
    selInstrument_ = selDrum_ = selSample_ = editRow_ = editColumn_ = -1;
    if (treeEditor_ != nullptr) treeEditor_->ForgetDeletes();
    ResetPanes();
}

// What reads, saves or changes the table takes an open's table still being read first.
int32_t CMainDlg::ApplyToProject(const QString* projectFile, int32_t force) {
    FinishLoad();
    return Project().ApplyToProject(projectFile, force);
}

int32_t CMainDlg::AskBeforeSave() {
    FinishLoad();
    return Project().AskBeforeSave();
}

int32_t CMainDlg::CheckBeforeSave(QStringList* files) {
    FinishLoad();
    return Project().CheckBeforeSave(files);
}

int32_t CMainDlg::ImportProject(const QString& path, int32_t mode) {
    FinishLoad();
    return Project().ImportProject(path, mode);
}

int32_t CMainDlg::DuplicateProject(const DuplicateProjectRequest& request) {
    FinishLoad();
    return Project().DuplicateProject(&request);
}

// Does nothing before the project object exists.
void CMainDlg::FinishLoad() const {
    if (project_) project_->FinishLoad();
}

// The stash is moved out and cleared before ReplaceSearchDirs runs, so that call applies the
// folders and does not stash them again.
void CMainDlg::BackgroundLoadEnded() {
    FrameLogSink::SendToHost(this, UWM_REFRESH_TITLE, 0, 0);
    // Folders the host handed over meanwhile replace the file's, as they would have after it.
    if (!handedDirs_) return;
    const QStringList dirs = std::move(*handedDirs_);
    handedDirs_.reset();
    ReplaceSearchDirs(dirs);
}

// A hidden page also hides the find/replace dialog. A shown page gives the focus to the editor if
// it is visible, that is, in text mode.
void CMainDlg::SelectPage(bool shown) {
    setVisible(shown);
    if (editor_ == nullptr) return;
    if (!shown) editor_->HideFindReplace();
    if (shown && editor_->isVisible()) editor_->setFocus();
}

QStringList CMainDlg::SearchDirs() const {
    // Folders handed over meanwhile are the ones the table will have; a table read already has
    // its own while its tree is built.
    if (handedDirs_) return *handedDirs_;
    // While the table is still being read its folders are not final, so the read is finished
    // first.
    if (project_ && project_->Reading()) FinishLoad();
    return db_.searchDirs;
}

// While a load is running, the folders are only stashed, and a later call replaces an earlier one.
// BackgroundLoadEnded applies the last stash. Otherwise the folders take effect at once, and the
// folder list and sample icons refresh.
void CMainDlg::ReplaceSearchDirs(const QStringList& dirs) {
    if (project_ && project_->Loading()) {
        handedDirs_ = dirs;
        return;
    }
    db_.searchDirs = dirs;
    RefreshDirectoryList();
    RefreshSamples();
}

// Waits for any load first. In text mode (mode_ 1) every key goes to the editor. Otherwise the
// page acts only on a Delete press while the folder page is visible.
void CMainDlg::HostKey(QKeyEvent* key) {
    FinishLoad();
    if (editor_ != nullptr && mode_ == 1) {
        editor_->HandleHostKey(key);
        return;
    }
    if (key != nullptr && dirPage_->isVisible() && key->type() == QEvent::KeyPress && key->key() == Qt::Key_Delete)
        dirPage_->OnCommand(CDlgResourceDir::kDelete);
}

int32_t CMainDlg::PrepareBuild(int32_t* touched) {
    FinishLoad();
    return Project().PrepareBuild(touched);
}

// Sets the flag directly and redraws the title. IsModified may later clear it after comparing the
// table with the saved copy.
void CMainDlg::MarkTableChanged() {
    modified_ = 1;
    FrameLogSink::SendToHost(this, UWM_REFRESH_TITLE, 0, 0);
}

int32_t CMainDlg::IsModified() {
    // In text mode an editor whose text is not as loaded or last saved counts as a change.
    class EditorUndo : public UndoState {
    public:
        // Lets the change tracker ask whether the editor's text differs from what was loaded or
        // last saved.
        explicit EditorUndo(const CIDTSourceEditor& editor) : editor_(editor) {}
        bool TextChanged() const override { return editor_.isModified(); }

    private:
        const CIDTSourceEditor& editor_;
    };
    // A table still being read or built cannot have been edited (the panes are off until it is
    // whole): the answer is the flag, and the title is asked again once the load has ended.
    if (project_ && project_->Loading()) return modified_;
    // An editor is passed only in text mode, so in the panes mode only the table comparison
    // counts.
    std::unique_ptr<EditorUndo> undo;
    if (mode_ == 1 && editor_ != nullptr) undo = std::make_unique<EditorUndo>(*editor_);
    // The tracker starts from the current flag, and its answer becomes the new flag.
    ChangeTracker tracker;
    tracker.SetFlag(modified_);
    modified_ = tracker.IsModified(savedCopy_, db_, undo.get(), log_);
    return modified_;
}

}  // namespace wavetable
