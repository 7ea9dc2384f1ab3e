#include "MainDlg.h"

#include "PageIcons.h"

#include "plugins/wavetable/NoteTables.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include <cstring>

namespace wavetable {
namespace {

constexpr char kCaption[] = "MIDI WaveTable Window";
constexpr int kSplitterEdges = 0xF0;
constexpr int kNameColumnWidth = 100;
constexpr int kNumberEditChars = 5;
constexpr int kListRowHeight = 24;

// Rows of the sample list are 24 pixels high, whatever the font.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kListRowHeight);
        return size;
    }
};

// The pane each notify code 1..6 builds and shows.
struct PaneRow {
    uint32_t code;
    int32_t pane;
};
constexpr PaneRow kPaneRows[] = {
    {kNotifyInstrumentPage, kPaneInstrumentPage}, {kNotifyDrumPage, kPaneDrumPage},
    {kNotifyResourceDirPage, kPaneResourceDir},   {kNotifyInstrumentList, kPaneInstrumentList},
    {kNotifyDrumList, kPaneDrumList},             {kNotifyGlobalPage, kPaneGlobalPage},
};

LayoutSize SizeOf(const QWidget* w) {
    const QSize size = w->sizeHint();
    return {size.width(), size.height()};
}

QRect ToQRect(const LayoutRect& r) { return {r.x, r.y, r.width, r.height}; }

void CopyCut(char* to, size_t capacity, const QByteArray& from) {
    const size_t n = std::min(capacity - 1, static_cast<size_t>(from.size()));
    std::memcpy(to, from.constData(), n);
    to[n] = '\0';
}

}  // namespace

CMainDlg::CMainDlg(QWidget* parent, const QString& modulePath)
    : CQxPluginDlg(kTemplateId, parent), modulePath_(modulePath), prompt_(this), frameLog_(this) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(PageIcon());
    layoutFile_ = LayoutFilePath(modulePath.toStdString());
    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(kRepaintMs);
    connect(&repaintTimer_, &QTimer::timeout, this, &CMainDlg::OnRepaintTimer);
}

CMainDlg::~CMainDlg() {
    if (tree_ != nullptr) SaveLayout();
    repaintTimer_.stop();
}

void CMainDlg::SetLogSink(HostLogSink* sink) {
    log_ = sink ? sink : &frameLog_;
    if (tree_) tree_->SetLogSink(log_);
}

bool CMainDlg::OnInitDialog() {
    if (tree_ != nullptr) return true;
    tree_ = new CTreeIDT(this);
    grid_ = new QTreeWidget(this);
    list_ = new QTreeWidget(this);
    dirPage_ = new QWidget(this);
    numberEdit_ = new QLineEdit(list_);
    noteCombo_ = new QComboBox(list_);
    importButton_ = new QPushButton(QStringLiteral("Import"), this);
    exportButton_ = new QPushButton(QStringLiteral("Export"), this);
    textModeButton_ = new QPushButton(QStringLiteral("Text Mode"), this);
    uiModeButton_ = new QPushButton(QStringLiteral("UI Mode"), this);
    splitter_ = new CControlSplitter(this);
    const std::pair<QWidget*, const char*> ids[] = {
        {tree_, "1006"},         {grid_, "1008"},         {list_, "1018"},           {numberEdit_, "1019"},
        {importButton_, "1020"}, {exportButton_, "1021"}, {textModeButton_, "1022"}, {noteCombo_, "1023"},
        {uiModeButton_, "1024"}, {splitter_, "6034"},     {dirPage_, "136"},
    };
    for (const auto& [widget, id] : ids) widget->setObjectName(QString::fromLatin1(id));

    template_.Load(QFileInfo(modulePath_).path() + u'/' + QFileInfo(modulePath_).completeBaseName() + QStringLiteral(".json"),
                   &Boxes());
    storeLayout_ = template_.StoreLayoutFlag();
    tree_->SetDatabase(&db_);
    tree_->SetLogSink(log_);
    tree_->SetPageNotifier([this](uint32_t code, intptr_t lParam) { OnPluginNotify(code, lParam); });
    BuildPanes();
    EnsureEditor();
    ResetAll();
    LayoutControls();
    return true;
}

void CMainDlg::BuildPanes() {
    for (int32_t n = 0; n < kNoteCount; ++n) noteCombo_->addItem(NoteIndexToName(n));
    splitter_->SetOrientation(kSplitVertical);
    splitter_->AddFirstSide(tree_->objectName(), kSplitterEdges);
    splitter_->AddSecondSide(grid_->objectName(), kSplitterEdges);
    splitter_->AddSecondSide(list_->objectName(), kSplitterEdges);
    splitter_->AddSecondSide(dirPage_, kSplitterEdges);

    grid_->setColumnCount(2);
    grid_->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    grid_->header()->resizeSection(0, kNameColumnWidth);
    grid_->setRootIsDecorated(false);
    grid_->setFont(QApplication::font("QMenu"));

    numberEdit_->setMaxLength(kNumberEditChars);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setItemDelegate(new RowHeightDelegate(list_));

    importButton_->setIcon(ButtonImage(ButtonIcon::Import));
    exportButton_->setIcon(ButtonImage(ButtonIcon::Export));
    textModeButton_->setIcon(ButtonImage(ButtonIcon::TextMode));
    uiModeButton_->setIcon(ButtonImage(ButtonIcon::UiMode));
}

void CMainDlg::ResetPanes() {
    for (QWidget* w : {static_cast<QWidget*>(grid_), dirPage_, static_cast<QWidget*>(numberEdit_),
                       static_cast<QWidget*>(noteCombo_), static_cast<QWidget*>(list_)})
        w->hide();
    tree_->show();
    LoadLayout();
    textModeButton_->hide();
    uiModeButton_->hide();
    if (editor_ != nullptr) {
        editor_->hide();
        textModeButton_->show();
        editor_->HideFindReplace();
    }
    tree_->SetReaderForwarding(0);
    tree_->Initialize();
    RefreshDirectoryList();
}

void CMainDlg::LoadLayout() {
    wavetable::LoadLayout(layoutFile_, storeLayout_, layout_);
    splitter_->SetPercentage(layout_.splitterPercentage);
}

void CMainDlg::SaveLayout() {
    CaptureColumnWidths();
    layout_.splitterPercentage = splitter_->Percentage();
    wavetable::SaveLayout(layoutFile_, storeLayout_, layout_);
}

void CMainDlg::LayoutControls() {
    if (tree_ == nullptr) return;
    const PageGeometry g = wavetable::LayoutControls(LayoutInput{width(), height(), SizeOf(textModeButton_), SizeOf(uiModeButton_),
                                                      SizeOf(importButton_), SizeOf(exportButton_),
                                                      splitter_->Percentage(), textModeAvailable_ == 1});
    tree_->setGeometry(ToQRect(g.tree));
    splitter_->setGeometry(ToQRect(g.splitter));
    textModeButton_->setGeometry(ToQRect(g.textMode));
    uiModeButton_->setGeometry(ToQRect(g.uiMode));
    if (editor_ != nullptr) editor_->setGeometry(ToQRect(g.editor));
    importButton_->setGeometry(ToQRect(g.importButton));
    exportButton_->setGeometry(ToQRect(g.exportButton));
    for (QWidget* pane : {static_cast<QWidget*>(grid_), dirPage_, static_cast<QWidget*>(list_)})
        pane->setGeometry(ToQRect(g.rightPane));
    splitter_->UpdateDragLimits();
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    CQxPluginDlg::resizeEvent(event);
    LayoutControls();
}

void CMainDlg::CaptureColumnWidths() {
    auto listWidths = [this] {
        std::vector<int> widths;
        for (int c = 0; c < list_->columnCount(); ++c) widths.push_back(list_->columnWidth(c));
        return widths;
    };
    switch (shownPane_) {
    case kPaneInstrumentPage: layout_.instrumentNameWidth = grid_->columnWidth(0); break;
    case kPaneDrumPage: layout_.drumNameWidth = grid_->columnWidth(0); break;
    case kPaneGlobalPage: layout_.globalNameWidth = grid_->columnWidth(0); break;
    case kPaneInstrumentList: layout_.instrumentListWidths = listWidths(); break;
    case kPaneDrumList: layout_.drumListWidths = listWidths(); break;
    default: break;
    }
}

void CMainDlg::ShowPane(int32_t kind, bool force) {
    if (kind == shownPane_ && !force) return;
    grid_->hide();
    dirPage_->hide();
    list_->hide();
    shownPane_ = kind;
    if (kind == kPaneInstrumentPage || kind == kPaneDrumPage || kind == kPaneGlobalPage) grid_->show();
    else if (kind == kPaneInstrumentList || kind == kPaneDrumList) list_->show();
    else if (kind == kPaneResourceDir) dirPage_->show();
}

int32_t CMainDlg::OnPluginNotify(uint32_t code, intptr_t lParam) {
    if (code >= kNotifyInstrumentPage && code <= kNotifyGlobalPage + kNotifyForcedOffset) {
        const bool forced = code > kNotifyGlobalPage;
        const uint32_t base = forced ? code - kNotifyForcedOffset : code;
        const int32_t pane = kPaneRows[base - 1].pane;
        const int32_t index = static_cast<int32_t>(lParam);
        if (!forced && shownPane_ == pane) {
            // A record page is built again for another record or when a sample was selected.
            const bool samePage = (pane == kPaneInstrumentPage && selInstrument_ == index && selSample_ == -1) ||
                                  (pane == kPaneDrumPage && selDrum_ == index && selSample_ == -1) ||
                                  (pane != kPaneInstrumentPage && pane != kPaneDrumPage);
            if (samePage) return 0;
        }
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
        ShowPane(pane, true);
        if (pane == kPaneInstrumentPage || pane == kPaneDrumPage) selSample_ = -1;
        return 0;
    }
    switch (code) {
    case kNotifySelectSample: selSample_ = static_cast<int32_t>(lParam); break;
    case kNotifyRefreshSamples:
        tree_->RefreshSampleIcons();
        if (startPreparation) startPreparation();
        break;
    case kNotifyTemplateIdtPath:
        if (auto* path = reinterpret_cast<QString*>(lParam)) *path = templateIdt_;
        break;
    case kNotifyReaderRecord: ForwardReaderError(reinterpret_cast<const LocateRecord*>(lParam)); break;
    case kNotifyGetMode:
        if (auto* mode = reinterpret_cast<int32_t*>(lParam)) *mode = mode_;
        break;
    case kNotifyEnablePanes:
        for (QWidget* w : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(tree_), static_cast<QWidget*>(list_),
                           dirPage_, static_cast<QWidget*>(importButton_), static_cast<QWidget*>(exportButton_),
                           static_cast<QWidget*>(textModeButton_), static_cast<QWidget*>(uiModeButton_)})
            w->setEnabled(lParam != 0);
        break;
    case kNotifyImportFile: ImportIntoEditor(reinterpret_cast<const QString*>(lParam)); break;
    case kNotifyExportFile: ExportFromEditor(reinterpret_cast<const QString*>(lParam)); break;
    default: break;  // 16 belongs to the property pages
    }
    return 0;
}

void CMainDlg::BuildRecordPage(int32_t kind, int32_t index) {
    if (kind == kPaneInstrumentPage) selInstrument_ = index;
    if (kind == kPaneDrumPage) selDrum_ = index;
    grid_->setUpdatesEnabled(false);
    grid_->clear();
    const int stored = kind == kPaneInstrumentPage ? layout_.instrumentNameWidth
                       : kind == kPaneDrumPage     ? layout_.drumNameWidth
                                                   : layout_.globalNameWidth;
    if (stored > 0) grid_->setColumnWidth(0, stored);
    grid_->setUpdatesEnabled(true);
    ++paneBuilds_;
    repaintTimer_.start();
}

void CMainDlg::BuildSampleList(int32_t) {
    selInstrument_ = selDrum_ = selSample_ = editRow_ = editColumn_ = -1;
    list_->setUpdatesEnabled(false);
    list_->clear();
    list_->setUpdatesEnabled(true);
    ++paneBuilds_;
}

void CMainDlg::RefreshDirectoryList() {}

void CMainDlg::OnRepaintTimer() {
    grid_->viewport()->update();
    update(grid_->geometry().adjusted(0, 0, 0, 12));
}

void CMainDlg::ForwardReaderError(const LocateRecord* record) {
    if (conversion_ != 1 || record == nullptr) return;
    LocateRecord copy{};
    copy.type = record->type;
    copy.line = record->line;
    const QByteArray text(record->text, static_cast<qsizetype>(strnlen(record->text, sizeof record->text)));
    CopyCut(copy.text, sizeof copy.text,
            record->line != 0 ? QStringLiteral("(%1) %2").arg(record->line).arg(QString::fromUtf8(text)).toUtf8() : text);
    FrameLogSink::SendToHost(this, UWM_LOCATE, 1, reinterpret_cast<intptr_t>(&copy));
}

void CMainDlg::ShowPageMaximized() {
    FillParent();
    show();
}

void CMainDlg::MinimizePage() { setWindowState(windowState() | Qt::WindowMinimized); }

int32_t CMainDlg::OpenProject(const QString&) { return 0; }

int32_t CMainDlg::ResetAll() {
    projectFile_.clear();
    foreignProject_.clear();
    templateIdt_.clear();
    waveTableJson_.clear();
    toolProject_.clear();
    shownPane_ = kPaneNone;
    selInstrument_ = selDrum_ = selSample_ = editRow_ = editColumn_ = -1;
    mode_ = 0;
    modified_ = 0;
    if (stopPreparation) stopPreparation();
    db_.Reset();
    ResetPanes();
    OnPluginNotify(kNotifyEnablePanes, 0);
    return 1;
}

int32_t CMainDlg::ApplyToProject(const QString* projectFile, int32_t) {
    if (projectFile != nullptr && QFileInfo::exists(*projectFile)) {
        const QString line = QString::fromLatin1(kLogPrefix) + QStringLiteral("Apply MIDI wave table setting failed.");
        log_->Send(UWM_OUTPUT_LOG, line, PLUGIN_LEVEL_ERROR);
        return 0;
    }
    if (toolProject_.isEmpty() || !QFileInfo::exists(toolProject_)) {
        LogToHost(log_, PLUGIN_LEVEL_ERROR,
                  QStringLiteral("Apply MIDI wave table setting failed. Can't find Tonewright project path."), kPaneOutput);
        return 0;
    }
    return 0;
}

int32_t CMainDlg::ImportProject(const QString&, int32_t) { return 0; }

int32_t CMainDlg::DuplicateProject(const DuplicateProjectRequest&) { return 0; }

void CMainDlg::SelectPage(bool shown) {
    setVisible(shown);
    if (editor_ == nullptr) return;
    if (!shown) editor_->HideFindReplace();
    if (shown && editor_->isVisible()) editor_->setFocus();
}

void CMainDlg::ReplaceSearchDirs(const QStringList& dirs) {
    db_.searchDirs = dirs;
    RefreshDirectoryList();
    OnPluginNotify(kNotifyRefreshSamples, 0);
}


int32_t CMainDlg::PrepareBuild(int32_t*) { return 0; }

}  // namespace wavetable
