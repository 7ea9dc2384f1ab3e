/*
 * Implements the resource-folder page: a row of four buttons over a list box. The list shows each
 * entry of the page's QStringList, which the page holds by pointer and does not own, as an elided
 * path with the full path as its tooltip. Double-clicking an entry floats a path editor over that
 * row. Ending that edit calls back into the editor, then the list, then the page's ReplaceDir, and
 * finally the page's notifyPage and refreshTitle callbacks. Every change to the folder list is
 * followed by RefreshList, which rebuilds all items from the list.
 */
#include "ResourceDirPage.h"

#include "PageIcons.h"
#include "WidgetNames.h"

#include "plugins/wavetable/SearchPath.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QToolTip>

namespace wavetable {
namespace {

// The pointer must move at least this many pixels on either axis before the tooltip is shown
// again.
constexpr int kTipStep = 10;

QString ElideToWidth(const QListWidget* list, const QString& dir) {
    // Elides in the middle to the viewport width minus 8, but never narrower than 20 px. For
    // example, a 100 px viewport gives 92 px, and a 25 px viewport gives 20 px.
    return list->fontMetrics().elidedText(dir, Qt::ElideMiddle, std::max(list->viewport()->width() - 8, 20));
}

}  // namespace

QString PickFolderWithDialog(QWidget* parent, const QString& initial) {
    // Returns an empty string when the user cancels the dialog.
    return QFileDialog::getExistingDirectory(parent, QString(), initial);
}

// ---- CMyPathEdit ----

void CMyPathEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // These keys are consumed rather than passed to QLineEdit. keyDecided_ remembers the decision
    // so the focus loss that follows repeats it instead of committing.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        keyDecided_ = 1;
        // Escape gives 0 (no commit); Return and Enter give 1.
        commit_ = key == Qt::Key_Escape ? 0 : 1;
        if (end_) end_(commit_);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CMyPathEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // With no key pressed since the last reset, losing focus counts as a commit. The reset makes
    // the next focus loss independent of this edit's key.
    const int commit = keyDecided_ ? commit_ : 1;
    keyDecided_ = 0;
    // end_ can run twice for one edit, once for the key and once for the focus loss. OnPathEditEnd
    // ignores the second call because the editor is already hidden by then.
    if (end_) end_(commit);
}

// ---- CEditBrowseCtrl ----

CEditBrowseCtrl::CEditBrowseCtrl(QWidget* parent)
    : QWidget(parent), edit_(new CMyPathEdit(this)), button_(new QPushButton(QStringLiteral("..."), this)) {
    edit_->setObjectName(QLatin1String(widget_names::kValueEditor));
    button_->setObjectName(QLatin1String(widget_names::kBrowseButton));
    // Without this, clicking "..." would take focus from the edit, and its focusOutEvent would end
    // the edit before the dialog opens.
    button_->setFocusPolicy(Qt::NoFocus);
    edit_->SetEndCallback([this](int commit) { OnPathEditEnd(commit); });
    connect(button_, &QPushButton::clicked, this, &CEditBrowseCtrl::OnBrowse);
}

void CEditBrowseCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is roughly square: its width is its hinted height plus 4. A 24 px hint gives a 28
    // px button, and the edit takes the rest of the width, inset 1 px at top and bottom.
    const int buttonWidth = button_->sizeHint().height() + 4;
    edit_->setGeometry(0, 1, width() - buttonWidth, height() - 2);
    button_->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
}

void CEditBrowseCtrl::OnBrowse() {
    // The picker starts at the typed path with a trailing slash. An empty result, from a cancel or
    // from no picker being set, changes nothing.
    const QString picked = picker_ ? picker_(this, edit_->text() + u'/').trimmed() : QString();
    if (picked.isEmpty()) return;
    edit_->setText(picked);
    // The picked path goes to the owner at once. Its answer is not checked here, so the editor
    // stays open either way.
    if (owner_) owner_(picked);
}

void CEditBrowseCtrl::OnPathEditEnd(int commit) {
    // The focus loss that follows Enter or Escape finds the editor already closed (or the owner
    // still taking the path).
    if (isHidden() || ending_) return;
    // Empty text or a commit of 0 skips the owner and simply hides the editor, so the listed
    // folder is unchanged.
    const QString text = edit_->text();
    if (!text.isEmpty() && commit == 1 && owner_) {
        // ending_ blocks re-entry while the owner runs; the focus loss mentioned above then
        // returns early.
        ending_ = true;
        const bool taken = owner_(text);
        ending_ = false;
        // A refused path keeps the editor shown with the typed text.
        if (!taken) return;
    }
    hide();
}

// ---- CToolTipListBox ----

CToolTipListBox::CToolTipListBox(QWidget* parent, CDlgResourceDir* page)
    : QListWidget(parent), page_(page), editor_(new CEditBrowseCtrl(viewport())) {
    // The editor is a child of the viewport, so visualItemRect, which is in viewport coordinates,
    // places it directly over a row.
    setObjectName(QLatin1String(widget_names::kResourceDirList));
    setMouseTracking(true);
    setAcceptDrops(true);
    // The list only accepts drops; its items cannot be dragged out.
    setDragDropMode(QAbstractItemView::DropOnly);
    editor_->SetOwnerCallback([this](const QString& path) { return OnEditCommitted(path); });
    editor_->hide();
}

void CToolTipListBox::BeginEdit(int index) {
    QListWidgetItem* entry = item(index);
    // The row must exist both as a list item and as an entry in the page's folder list.
    if (entry == nullptr || index >= page_->Dirs().size()) return;
    editedIndex_ = index;
    // Clears any Escape decision left over from the previous edit.
    editor_->Edit()->Restart();
    editor_->Edit()->setText(page_->Dirs()[index]);
    editor_->setGeometry(visualItemRect(entry));
    editor_->show();
    editor_->Edit()->setFocus();
}

void CToolTipListBox::EndEdit() {
    // Hiding before the editor loses focus makes the later OnPathEditEnd return early, so the
    // typed text is discarded.
    editedIndex_ = -1;
    editor_->hide();
}

bool CToolTipListBox::CommitEdit() {
    const int index = editedIndex_;
    // With no edit open, or a stale index, there is nothing to refuse, so this reports success.
    if (editor_->isHidden() || index < 0 || index >= page_->Dirs().size()) return true;
    editor_->OnPathEditEnd(1);
    // Still shown after an Enter-style end means the owner refused the path. Focus returns to the
    // edit so it can be corrected.
    if (editor_->isHidden()) return true;
    editor_->Edit()->setFocus();
    return false;
}

bool CToolTipListBox::OnEditCommitted(const QString& path) {
    const int index = editedIndex_;
    // A stale index reports success, which lets the editor close without a change.
    if (index < 0 || index >= page_->Dirs().size()) return true;
    // On refusal, ReplaceDir has already logged why; returning false keeps the editor open.
    if (!page_->ReplaceDir(index, path)) return false;
    if (QListWidgetItem* entry = item(index)) {
        // Only the edited row is updated, by re-eliding it to the current width; the rest of the
        // list is not rebuilt.
        entry->setText(ElideToWidth(this, path));
        entry->setToolTip(path);
    }
    // The page's OnListEdited receives this and sends both notifications.
    if (owner_) owner_(index, path);
    return true;
}

void CToolTipListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler is not called, so a double-click only ever starts this editor.
    if (index.isValid()) BeginEdit(index.row());
}

void CToolTipListBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    QListWidgetItem* entry = itemAt(point);
    if (entry == nullptr) {
        QToolTip::hideText();
    } else if (std::abs(point.x() - lastTip_.x()) >= kTipStep || std::abs(point.y() - lastTip_.y()) >= kTipStep) {
        lastTip_ = point;
        const int row = this->row(entry);
        // Uses the full path from the page when the row is in range; otherwise it falls back to
        // the item's text.
        const QString tip = row < page_->Dirs().size() ? page_->Dirs()[row] : entry->text();
        entry->setToolTip(tip);
        QToolTip::showText(viewport()->mapToGlobal(point), tip, viewport());
    }
    QListWidget::mouseMoveEvent(event);
}

void CToolTipListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Any open edit is dropped without committing before the list handles the key.
        EndEdit();
        QListWidget::keyPressEvent(event);
        return;
    // Up and Down move the selected folder rather than the selection. The base handler is skipped,
    // so the current row moves only through OnCommand.
    case Qt::Key_Up: page_->OnCommand(CDlgResourceDir::kMoveUp); return;
    case Qt::Key_Down: page_->OnCommand(CDlgResourceDir::kMoveDown); return;
    default: QListWidget::keyPressEvent(event);
    }
}

void CToolTipListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // Folders are elided to the width the list has now (each item keeps its whole path as tip).
    for (int row = 0; row < count(); ++row) item(row)->setText(ElideToWidth(this, item(row)->toolTip()));
    // Keeps an open editor over its row after the resize.
    if (editedIndex_ >= 0 && item(editedIndex_)) editor_->setGeometry(visualItemRect(item(editedIndex_)));
}

void CToolTipListBox::DropPaths(const QStringList& paths) {
    QStringList folders;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A file stands for its containing folder: "/a/b/x.wav" becomes "/a/b". A folder becomes
        // its own absolute path.
        folders << (info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    }
    // Nothing is sent when no paths were dropped.
    if (!folders.isEmpty()) page_->OnCommand(CDlgResourceDir::kAddFolders, folders);
}

void CToolTipListBox::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs are not accepted, so they never reach dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CToolTipListBox::dragMoveEvent(QDragMoveEvent* event) {
    // The drag must be accepted on every move as well, or the drop is refused.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CToolTipListBox::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    DropPaths(paths);
    event->acceptProposedAction();
}

// ---- CDlgResourceDir ----

CDlgResourceDir::CDlgResourceDir(QWidget* parent, QStringList* dirs, HostLogSink* log)
    : QWidget(parent), dirs_(dirs), log_(log) {
    setObjectName(QStringLiteral("136"));
    const struct {
        const char* id;
        const char* text;
        ButtonIcon icon;
    } buttons[] = {{"1014", "Add", ButtonIcon::Add},
                   {"1015", "Delete", ButtonIcon::Delete},
                   {"1016", "Move Up", ButtonIcon::MoveUp},
                   {"1017", "Move Down", ButtonIcon::MoveDown}};
    // The array order fixes which button index each connect below uses: 0 adds, 1 deletes, 2 moves
    // up, 3 moves down.
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QPushButton(ButtonImage(buttons[i].icon), QString::fromLatin1(buttons[i].text), this);
        buttons_[i]->setObjectName(QString::fromLatin1(buttons[i].id));
    }
    connect(buttons_[0], &QPushButton::clicked, this, &CDlgResourceDir::OnAdd);
    connect(buttons_[1], &QPushButton::clicked, this, [this] { OnCommand(kDelete); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { OnCommand(kMoveUp); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { OnCommand(kMoveDown); });
    // The list receives this page as its source of folders and the target of its commands.
    list_ = new CToolTipListBox(this, this);
    list_->SetOwnerCallback([this](int index, const QString& path) { OnListEdited(index, path); });
}

void CDlgResourceDir::SetNotifications(std::function<void()> notifyPage, std::function<void()> refreshTitle) {
    notifyPage_ = std::move(notifyPage);
    refreshTitle_ = std::move(refreshTitle);
}

void CDlgResourceDir::SetFolderPicker(FolderPicker picker) {
    // One copy goes to the page for Add, and the other to the editor's "..." button.
    picker_ = picker;
    list_->Editor()->SetFolderPicker(std::move(picker));
}

void CDlgResourceDir::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    int x = 0;
    for (QPushButton* button : buttons_) {
        const QSize size = button->sizeHint();
        // Buttons sit left to right at their hinted sizes with 4 px gaps. Hints of 80 px give x
        // positions of 0, 84, 168 and 252.
        button->setGeometry(x, 0, size.width(), size.height());
        x += size.width() + 4;
    }
    // The list starts 10 px below the buttons and is 10 px narrower than the page.
    const int top = buttons_[0]->height() + 10;
    list_->setGeometry(0, top, width() - 10, height() - top);
    // The list is rebuilt so every path is elided to the new width.
    RefreshList();
}

void CDlgResourceDir::RefreshList() {
    // Updates are paused so the list repaints once, not once per item. clear() also drops the
    // current row, which is why callers set it again afterwards.
    list_->setUpdatesEnabled(false);
    list_->clear();
    for (const QString& dir : *dirs_) {
        auto* entry = new QListWidgetItem(ElideToWidth(list_, dir), list_);
        entry->setToolTip(dir);
    }
    list_->setUpdatesEnabled(true);
}

void CDlgResourceDir::Changed(bool notifyPage) {
    // Moving an entry passes false: the title is still refreshed, but the page is not notified.
    if (notifyPage && notifyPage_) notifyPage_();
    if (refreshTitle_) refreshTitle_();
}

void CDlgResourceDir::OnAdd() {
    const QString picked = picker_ ? picker_(this, QString()) : QString();
    // Nothing changes when the dialog is cancelled or when AddSearchDir does not add the folder.
    if (picked.isEmpty() || !AddSearchDir(picked, dirs_)) return;
    RefreshList();
    Changed(true);
}

int32_t CDlgResourceDir::OnCommand(int command, const QStringList& folders) {
    // The selected row and the count are read before any change to the list.
    const int selected = list_->currentRow();
    const int count = static_cast<int>(dirs_->size());
    switch (command) {
    case kDelete:
        if (selected < 0 || selected >= count) break;
        dirs_->removeAt(selected);
        RefreshList();
        if (notifyPage_) notifyPage_();
        // The selection moves to the row before the deleted one, or to row 0. Deleting row 3 of 5
        // selects row 2; deleting row 0 selects the former row 1. With an empty list, nothing is
        // selected.
        if (!dirs_->isEmpty()) list_->setCurrentRow(selected > 0 ? selected - 1 : 0);
        else list_->setCurrentRow(-1);
        if (refreshTitle_) refreshTitle_();
        break;
    case kMoveUp:
    case kMoveDown: {
        // The neighbour to swap with. Moving the first row up or the last row down fails the range
        // check and does nothing.
        const int other = command == kMoveUp ? selected - 1 : selected + 1;
        if (selected < 0 || selected >= count || other < 0 || other >= count) break;
        dirs_->swapItemsAt(selected, other);
        RefreshList();
        // The selection follows the moved folder, which RefreshList would otherwise have cleared.
        list_->setCurrentRow(other);
        Changed(false);
        break;
    }
    case kAddFolders: {
        bool added = false;
        // AddSearchDir is called before || so every folder is tried even after one has been added.
        for (const QString& folder : folders) added = AddSearchDir(folder, dirs_) || added;
        if (added) {
            RefreshList();
            Changed(true);
        }
        break;
    }
    default: break;
    }
    // Every command returns 0, whatever it did.
    return 0;
}

bool CDlgResourceDir::ReplaceDir(int index, const QString& path) {
    // An unchanged path is accepted without checking. The index must be valid; OnEditCommitted
    // checks its range before calling.
    if ((*dirs_)[index] == path) return true;
    // A folder that is not there would leave every sample in it missing.
    if (!QFileInfo(path).isDir()) {
        LogToHost(log_, PLUGIN_LEVEL_WARNING, QStringLiteral("The directory does not exist: %1").arg(path),
                  kPaneOutput);
        return false;
    }
    // The duplicate test runs on a copy without the edited entry, so the entry never clashes with
    // itself. For [A,B,C], replacing index 1 tests C against [A,C].
    QStringList others = *dirs_;
    others.removeAt(index);
    if (AddSearchDir(path, &others)) {
        (*dirs_)[index] = path;
        return true;
    }
    LogToHost(log_, PLUGIN_LEVEL_WARNING, QStringLiteral("The directory is listed already: %1").arg(path), kPaneOutput);
    return false;
}

// The index and path are not used; any edit both notifies the page and refreshes the title.
void CDlgResourceDir::OnListEdited(int, const QString&) { Changed(true); }

}  // namespace wavetable
