#include "ResourcePage.h"

#include "jobformats/FormatTable.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace respane {

namespace {

const QString kTitle = QStringLiteral("Resources");

// The format cell's editor: the converter's formats by name and id.
class FormatDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() != kColFormat) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        for (const S_FormatChoice& choice : FormatChoices()) {
            box->addItem(FormatLabelWithRate(choice.format), choice.format);
            box->setItemData(box->count() - 1, FormatToolTip(choice.format), Qt::ToolTipRole);
        }
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor); box && index.column() == kColFormat) {
            box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor); box && index.column() == kColFormat) {
            model->setData(index, box->currentData(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The list's view. Its columns sized to their contents measure the rows in view only, shown or
// not: the stock view measures every row of a hidden list (10,000 rows cost a turn of hundreds of
// ms when the found marks or the rows arrive while another page is shown), and the view measures
// the rows in view again when it is shown.
class ResourceView : public QTableView {
public:
    using QTableView::QTableView;

    // Rows measured at most for a column, however tall the view.
    static constexpr int kMeasuredRows = 200;

    int sizeHintForColumn(int column) const override {
        if (model() == nullptr) return -1;
        ensurePolished();
        const int rows = model()->rowCount(rootIndex());
        QHeaderView* vertical = verticalHeader();
        const int top = std::max(0, vertical->visualIndexAt(0));
        int bottom = vertical->visualIndexAt(viewport()->height());
        if (bottom < 0) bottom = rows - 1;  // the rows end above the view's foot
        bottom = std::min(bottom, top + kMeasuredRows - 1);
        int hint = 0;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = vertical->logicalIndex(visual);
            if (vertical->isSectionHidden(row)) continue;
            hint = std::max(hint, sizeHintForIndex(model()->index(row, column, rootIndex())).width());
        }
        return showGrid() ? hint + 1 : hint;
    }

protected:
    // The first click of a double-click on a cell of a selected row queues the edit a click there
    // starts once the double-click interval is over. The double-click takes its place (the page
    // opens the editor or says why it cannot): left queued, that edit makes the view refuse the
    // page's, and the double-click drops it afterwards, so no editor opened at all.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A double-click is none of this view's edit triggers: this drops the queued edit, no more.
        if (index.isValid()) edit(index, DoubleClicked, nullptr);
        QTableView::mouseDoubleClickEvent(event);
    }
};

}  // namespace

ResourcePage::ResourcePage(QWidget* parent)
    : CQxPluginDlg(kTemplateId, parent), prompt_(this), frameLog_(this), project_(table_, &frameLog_, this) {
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("ResourcePage"));
    project_.SetBuildEndInBackground(true);  // a build's end keeps the window's turns short
}

bool ResourcePage::OnInitDialog() {
    add_ = new QPushButton(QStringLiteral("Add..."), this);
    remove_ = new QPushButton(QStringLiteral("Remove"), this);
    up_ = new QPushButton(QStringLiteral("Move Up"), this);
    down_ = new QPushButton(QStringLiteral("Move Down"), this);
    summary_ = new QLabel(this);
    add_->setObjectName(QStringLiteral("Add"));
    remove_->setObjectName(QStringLiteral("Remove"));
    up_->setObjectName(QStringLiteral("MoveUp"));
    down_->setObjectName(QStringLiteral("MoveDown"));
    summary_->setObjectName(QStringLiteral("Summary"));
    add_->setToolTip(QStringLiteral("Add sound, LED/PWM and MIDI files from the project's resource folder"));

    view_ = new ResourceView(this);
    view_->setObjectName(QStringLiteral("Resources"));
    view_->setModel(&table_);
    view_->setItemDelegate(new FormatDelegate(view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    // Each column has its own mode (none for the header as a whole): a change the view hears of
    // then measures the rows again only when it touches a column sized to its contents, not for
    // the results a build fills in.
    QHeaderView* header = view_->horizontalHeader();
    for (int column = 0; column < kColumnCount; ++column)
        header->setSectionResizeMode(
            column, column == kColFile || column == kColResult ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Those columns hold short values of a few kinds: the rows in view decide their widths (the
    // view's own sizeHintForColumn). Measuring every row costs a long list a turn of the window each
    // time it is shown or changes.
    setAcceptDrops(true);
    view_->setAcceptDrops(false);
    view_->viewport()->setAcceptDrops(false);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {add_, remove_, up_, down_}) buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(summary_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(view_, 1);

    // Files moved into place (or away) outside the program show as found (or missing) when the
    // window is back in front or the folders they are looked for in change.
    watcher_ = new QFileSystemWatcher(this);
    refresh_.setSingleShot(true);
    refresh_.setInterval(kRefreshDelayMs);
    connect(&refresh_, &QTimer::timeout, this, [this] { project_.RefreshFound(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refresh_.start(); });
    connect(&table_, &QAbstractItemModel::modelReset, this, &ResourcePage::WatchFolders);
    connect(&table_, &QAbstractItemModel::rowsInserted, this, &ResourcePage::WatchFolders);

    connect(add_, &QPushButton::clicked, this, &ResourcePage::ChooseAndAddFiles);
    connect(remove_, &QPushButton::clicked, this, [this] { table_.Remove(SelectedRows()); });
    connect(up_, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(view_, &QTableView::doubleClicked, this, &ResourcePage::OnDoubleClick);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResourcePage::UpdateButtons);
    connect(&table_, &ResourceTable::refused, this,
            [this](const QString& why) { prompt_.Show(why, kTitle, PLUGIN_LEVEL_WARNING); });
    connect(&table_, &ResourceTable::modifiedChanged, this,
            [this] { pluginbase::FrameLogSink::SendToHost(this, UWM_REFRESH_TITLE, 0, 0); });
    connect(&table_, &QAbstractItemModel::modelReset, this, &ResourcePage::UpdateButtons);
    connect(&table_, &QAbstractItemModel::rowsMoved, this, &ResourcePage::UpdateButtons);
    connect(&table_, &QAbstractItemModel::rowsInserted, this, &ResourcePage::UpdateButtons);
    connect(&table_, &QAbstractItemModel::rowsRemoved, this, &ResourcePage::UpdateButtons);
    connect(&table_, &QAbstractItemModel::dataChanged, this, &ResourcePage::UpdateButtons);
    UpdateButtons();
    return true;
}

void ResourcePage::SetHost(uint32_t supportBits, ILinkManager* linkManager) {
    project_.SetHost(supportBits, linkManager);
}

void ResourcePage::SetCommandLine(bool commandLine) {
    commandLine_ = commandLine;
    prompt_.SetCommandLine(commandLine);
}

QList<int> ResourcePage::SelectedRows() const {
    QList<int> rows;
    if (view_ == nullptr) return rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ResourcePage::MoveSelected(int delta) {
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1 || !table_.Move(rows.front(), delta)) return;
    SelectRow(rows.front() + delta);
}

void ResourcePage::AddFiles(const QStringList& files) {
    project_.FinishRead();  // added after the rows of the list being read, not in place of them
    if (!enabled_ || project_.ToolProject().isEmpty()) return;
    QStringList refused;
    const int first = table_.rowCount();
    if (table_.Add(files, &refused) > 0) SelectRow(first);
    if (refused.isEmpty()) return;
    QStringList reasons;
    for (const QString& file : refused) {
        const QString problem = InputFileProblem(file);
        reasons << (problem.isEmpty() ? QStringLiteral("\"%1\" is not a file.").arg(file) : problem);
    }
    prompt_.Show(QStringLiteral("These files are not added:\n\n%1").arg(reasons.join(u'\n')), kTitle,
                 PLUGIN_LEVEL_WARNING);
}

void ResourcePage::ChooseAndAddFiles() {
    project_.FinishRead();  // the dialog starts in the resource folders the list names
    if (!enabled_ || project_.ToolProject().isEmpty()) return;
    QFileDialog dialog(this, QStringLiteral("Add Resources"), AddStartFolder(table_.Project()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("Sound, LED/PWM and MIDI files (%1)").arg(InputPatterns().join(u' ')),
                           QStringLiteral("All files (*)")});
    if (dialog.exec() == QDialog::Accepted) AddFiles(dialog.selectedFiles());
}

QString AddStartFolder(const S_ToolProject& project) {
    for (const std::string& folder : project.resourceFolders)
        if (QFileInfo(QString::fromStdString(folder)).isDir()) return QString::fromStdString(folder);
    return QString::fromStdString(project.folder);
}

void ResourcePage::WatchFolders() {
    if (watcher_ == nullptr) return;
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    QStringList folders;
    const S_ToolProject& project = table_.Project();
    if (!project.folder.empty()) folders << QString::fromStdString(project.folder);
    for (const std::string& folder : project.resourceFolders) folders << QString::fromStdString(folder);
    folders << table_.SearchFolders();
    folders.removeDuplicates();
    QStringList existing;
    for (const QString& folder : folders)
        if (QFileInfo(folder).isDir()) existing << folder;
    if (!existing.isEmpty()) watcher_->addPaths(existing);
}

void ResourcePage::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Z undoes the list's last change (Edit > Undo reaches it through the host); a cell's
    // editor takes its own Ctrl+Z first.
    if (event->matches(QKeySequence::Undo)) {
        if (enabled_) table_.Undo();
        event->accept();
        return;
    }
    CQxPluginDlg::keyPressEvent(event);
}

bool ResourcePage::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isVisible() && !project_.ToolProject().isEmpty()) refresh_.start();
    return CQxPluginDlg::event(event);
}

void ResourcePage::SelectPage(bool shown) {
    if (!commandLine_) setVisible(shown);
}

ResourcePageHooks::E_ChangedOnDisk ResourcePage::AskChangedOnDisk(const QString& toolProject) {
    return prompt_.AskChangedOnDisk(QStringLiteral("The resource list"), toolProject, kTitle);
}

bool ResourcePage::CommitPendingEdits() {
    bool refused = false;
    const QMetaObject::Connection heard =
        connect(&table_, &ResourceTable::refused, this, [&refused] { refused = true; });
    const bool taken = CommitOpenEditor(view_, [&refused] { return refused; });
    disconnect(heard);
    return taken;
}

void ResourcePage::SelectRow(int row) {
    if (view_ == nullptr || row < 0 || row >= table_.rowCount()) return;
    view_->selectRow(row);
    view_->scrollTo(table_.index(row, 0));
}

void ResourcePage::EnablePage(bool enabled) {
    enabled_ = enabled;
    setAcceptDrops(enabled);
    UpdateButtons();
}

void ResourcePage::UpdateButtons() {
    if (view_ == nullptr) return;
    const bool open = !project_.ToolProject().isEmpty();
    const QList<int> rows = SelectedRows();
    add_->setEnabled(enabled_ && open);
    remove_->setEnabled(enabled_ && !rows.isEmpty());
    up_->setEnabled(enabled_ && rows.size() == 1 && rows.front() > 0);
    down_->setEnabled(enabled_ && rows.size() == 1 && rows.front() + 1 < table_.rowCount());
    int missing = 0;  // none told before the files are looked up
    for (int row = 0; row < table_.rowCount() && !table_.FoundPending(); ++row)
        missing += table_.FoundPath(row).isEmpty() ? 1 : 0;
    QString text = QStringLiteral("%1 resources").arg(table_.rowCount());
    if (missing > 0) text += QStringLiteral(", %1 missing").arg(missing);
    if (!enabled_) text += QStringLiteral(" (building)");
    summary_->setText(open ? text : QStringLiteral("No project"));
}

void ResourcePage::OnDoubleClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    const int row = index.row();
    if (!table_.FoundPending() && table_.FoundPath(row).isEmpty()) {
        QStringList places;
        for (const QString& place : table_.SearchPlaces(row))
            places << QStringLiteral("%1. %2").arg(places.size() + 1).arg(place);
        prompt_.Show(
            QStringLiteral("Res%1: \"%2\" was not found.\n\nThe build tool looks for it here, in this order:\n%3")
                .arg(row)
                .arg(QString::fromStdString(table_.Entries()[row].file), places.join(u'\n')),
            kTitle, PLUGIN_LEVEL_WARNING);
        return;
    }
    if (table_.flags(index) & Qt::ItemIsEditable) view_->edit(index);
}

void ResourcePage::dragEnterEvent(QDragEnterEvent* event) {
    if (enabled_ && !project_.ToolProject().isEmpty() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ResourcePage::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    AddFiles(files);
}

}  // namespace respane
