// The page's text mode: the editor's creation, the switches between the tree and the .idt text,
// the host's editor actions (locate, keys, edit commands and state) and the import and export
// of text files while the editor is shown.
#include "MainDlg.h"

#include "plugins/wavetable/SearchPath.h"
#include "plugins/wavetable/TextModeSwitch.h"
#include "plugins/wavetable/ToolProjectImport.h"

#include "interfaces/IdtloadReader.h"

#include <QFileInfo>
#include <QMessageBox>

namespace wavetable {

namespace {

// Receives the .idt reader's records (UWM_READER_LOG) and gives them to the tree, which shows them
// or, in text mode, hands them to the page to become rows of the output pane.
class ReaderLogRelay : public QObject {
public:
    ReaderLogRelay(QObject* parent, CTreeIDT* tree) : QObject(parent), tree_(tree) {}
    bool event(QEvent* e) override {
        if (e->type() != PluginFrameEvent::kType) return QObject::event(e);
        auto* message = static_cast<PluginFrameEvent*>(e);
        if (message->message == UWM_READER_LOG)
            tree_->OnReaderLog(reinterpret_cast<const LocateRecord*>(message->lParam));
        return true;
    }

private:
    CTreeIDT* tree_;
};

// Retry (stay in text mode and mend the text) or Cancel (leave it, dropping the text's edits).
// Escape and the close button stay: only Cancel itself drops the edits.
bool AskRetryTextMode(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Retry | QMessageBox::Cancel, parent);
    box.setEscapeButton(QMessageBox::Retry);
    return box.exec() != QMessageBox::Cancel;
}

}  // namespace

void CMainDlg::SetTextModeAvailable(int32_t available) {
    textModeAvailable_ = available;
    EnsureEditor();
}

void CMainDlg::EnsureEditor() {
    if (textModeAvailable_ != 1 || tree_ == nullptr || editor_ != nullptr) return;
    editor_ = new CIDTSourceEditor(this);
    editor_->SetLogSink(log_);
    editor_->SetPrompt(&Boxes());
    editor_->hide();
    textModeButton_->show();
    connect(textModeButton_, &QPushButton::clicked, this, &CMainDlg::OnTextModeClicked);
    connect(uiModeButton_, &QPushButton::clicked, this, &CMainDlg::OnUIModeClicked);
    // The first edit of the text (and an undo back to the loaded text) changes what the host's
    // title shows: IsModified answers from the editor's undo state in text mode.
    connect(editor_, &QsciScintilla::modificationChanged, this,
            [this] { FrameLogSink::SendToHost(this, UWM_REFRESH_TITLE, 0, 0); });
    LayoutControls();
}

int32_t CMainDlg::SwitchToTextMode() {
    if (mode_ == 1) return 0;
    ClearHostLog(log_);
    conversion_ = 1;
    int32_t done = 0;
    if (editor_ != nullptr) {
        editor_->SetLogSink(log_);
        done = TableToEditor(template_, db_, *editor_, log_);
    }
    conversion_ = 0;
    return done;
}

int32_t CMainDlg::SwitchToUIMode(WaveTableDb* target, int32_t clearLog) {
    target->Reset();
    if (mode_ != 1) return 0;
    if (clearLog == 1) ClearHostLog(log_);
    conversion_ = 1;
    int32_t done = 0;
    if (editor_ != nullptr) {
        if (readerRelay_ == nullptr) readerRelay_ = new ReaderLogRelay(this, tree_);
        const QString folder =
            readerFolder_.isEmpty() ? QFileInfo(modulePath_).path() + QStringLiteral("/..") : readerFolder_;
        done = EditorToTable(template_, *editor_, target, &Boxes(), IdtReaderSetup{folder, readerRelay_});
        if (done) editor_->HideFindReplace();
    }
    conversion_ = 0;
    return done;
}

void CMainDlg::ShowTableInEditor() {
    if (mode_ != 1 || editor_ == nullptr) return;
    conversion_ = 1;
    TableToEditor(template_, db_, *editor_, log_);
    conversion_ = 0;
}

void CMainDlg::ShowPaneAgain() {
    if (mode_ == 1) return;
    const UiModeReturn back = ReturnToUiNotify(shownPane_, db_, selInstrument_, selDrum_);
    if (back.clearSelection) {
        if (shownPane_ == kPaneInstrumentPage) selInstrument_ = -1;
        else selDrum_ = -1;
        selSample_ = -1;
    }
    const int32_t index = shownPane_ == kPaneInstrumentPage ? selInstrument_
                          : shownPane_ == kPaneDrumPage     ? selDrum_
                                                            : 0;
    if (back.code != 0) ShowNotifiedPane(back.code, index);
    // A rebuilt tree selects "Global Setting": it selects what the pane shows again.
    SelectTreeItemForPane();
}

void CMainDlg::MarkTextSaved() {
    if (mode_ != 1 || editor_ == nullptr) return;
    editor_->setModified(false);
    // A text abandoned later returns to the table as saved now, not as it was before text mode.
    modifiedBeforeText_ = 0;
}

void CMainDlg::OnTextModeClicked() {
    // The text is written from the table: a value still in an editor goes in first.
    if (!CommitPendingEdits() || SwitchToTextMode() != 1) return;
    uiModeButton_->show();
    textModeButton_->hide();
    editor_->show();
    editor_->setFocus();
    for (QWidget* w : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(dirPage_), static_cast<QWidget*>(list_),
                       static_cast<QWidget*>(tree_), static_cast<QWidget*>(splitter_)})
        w->hide();
    tree_->SetReaderForwarding(1);
    modifiedBeforeText_ = modified_;
    tableInTree_ = db_;
    mode_ = 1;
}

void CMainDlg::OnUIModeClicked() {
    bool abandoned = false;
    WaveTableDb converted;
    std::optional<WaveTableDb> edited;
    if (SwitchToUIMode(&converted, 1)) {
        // A text without edits gives the table back as it was: nothing to mark.
        WaveTableDb merged = MergeEditedTable(template_, db_, converted);
        if (!(merged == db_)) edited = std::move(merged);
    } else {
        const QString text = QString::fromLatin1(kErrorCheckingText);
        const QString title = QString::fromLatin1(kErrorCheckingTitle);
        const bool retry = askRetry ? askRetry(text, title) : AskRetryTextMode(this, text, title);
        if (retry) {
            // The text is to be mended: the keyboard goes back to it, not to the button clicked.
            if (editor_ != nullptr) editor_->setFocus(Qt::OtherFocusReason);
            return;
        }
        ClearHostLog(log_);
        // The text's edits are gone: the table is as changed as it was before text mode.
        abandoned = true;
    }
    // The tree is built again from the table whenever it no longer shows it: after an edit, and
    // after a save in text mode, which took the text into the table already.
    if (edited || !(db_ == tableInTree_)) {
        StopPreparation();
        if (edited) db_ = std::move(*edited);
        tree_->BuildTree();
        StartPreparation();
        if (edited) MarkTableChanged();
    }
    tableInTree_ = WaveTableDb{};
    uiModeButton_->hide();
    textModeButton_->show();
    tree_->show();
    splitter_->show();
    tree_->SetReaderForwarding(0);
    if (editor_ != nullptr) editor_->hide();
    mode_ = 0;
    ShowPaneAgain();
    if (abandoned) {
        modified_ = modifiedBeforeText_;
        FrameLogSink::SendToHost(this, UWM_REFRESH_TITLE, 0, 0);
    }
}

void CMainDlg::ImportIntoEditor(const QString* path) {
    if (path == nullptr || mode_ != 1 || editor_ == nullptr) return;
    const int32_t loaded = editor_->LoadFile(*path) == 0 ? 1 : 0;
    ReportTableFile(log_, "Import", *path, loaded);
    if (loaded == 1) InsertSearchDir(QFileInfo(*path).path(), &db_.searchDirs, 0);
}

void CMainDlg::ExportFromEditor(const QString* path) {
    if (path == nullptr || mode_ != 1 || editor_ == nullptr) return;
    ReportTableFile(log_, "Export", *path, editor_->SaveFile(*path) == 0 ? 1 : 0);
}

void CMainDlg::LocateLine(const LocateRecord& record) {
    if (editor_ != nullptr && record.line != -1 && editor_->isVisible()) editor_->GoToLine(record.line);
}

void CMainDlg::CloseEditor() {
    delete editor_;
    editor_ = nullptr;
}

int32_t CMainDlg::EditState() {
    if (mode_ == 1) return editor_ != nullptr ? static_cast<int32_t>(editor_->GetEditState()) : 0;
    // In UI mode the tree's deletes: Delete while the Delete key has work, Undo while a delete can
    // be taken back.
    if (treeEditor_ == nullptr) return 0;
    uint32_t bits = 0;
    if (treeEditor_->CanDeleteSelection()) bits |= CIDTSourceEditor::kEditDelete;
    if (treeEditor_->CanUndoDelete()) bits |= CIDTSourceEditor::kEditUndo;
    return static_cast<int32_t>(bits);
}

void CMainDlg::RunEditCommand(uint32_t command) {
    if (mode_ == 1) {
        if (editor_ != nullptr) editor_->RunEditCommand(command);
        return;
    }
    if (treeEditor_ == nullptr) return;
    if (command == CIDTSourceEditor::kEditDelete && treeEditor_->CanDeleteSelection()) treeEditor_->DeleteSelection();
    else if (command == CIDTSourceEditor::kEditUndo) treeEditor_->UndoDelete();
}

}  // namespace wavetable
