// The resource-directory page (CDlgResourceDir) and its parts: the list box of search folders
// (CToolTipListBox: elided paths with full-path tooltips, in-place editing, Up/Down moving the
// selected folder, dropped files adding their folders) and the in-place path editor
// (CEditBrowseCtrl with CMyPathEdit and a "..." folder button).
#pragma once

#include "plugins/wavetable/HostLog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace wavetable {

// Asks the user for a folder, starting at `initial`; empty when cancelled.
using FolderPicker = std::function<QString(QWidget* parent, const QString& initial)>;
QString PickFolderWithDialog(QWidget* parent, const QString& initial);

// The path edit: Enter ends with commit, Escape without; losing the focus repeats the last key's
// decision, or commits when no key decided.
class CMyPathEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMyPathEdit(QWidget* parent) : QLineEdit(parent) {}
    void SetEndCallback(std::function<void(int commit)> end) { end_ = std::move(end); }
    // A new edit starts undecided.
    void Restart() {
        commit_ = 1;
        keyDecided_ = 0;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void(int)> end_;
    int commit_ = 1;
    int keyDecided_ = 0;
};

class CEditBrowseCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CEditBrowseCtrl(QWidget* parent);
    // The owner takes a path typed or picked: false when it refused it (and said why).
    void SetOwnerCallback(std::function<bool(const QString&)> owner) { owner_ = std::move(owner); }
    void SetFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }
    CMyPathEdit* Edit() { return edit_; }
    QPushButton* BrowseButton() { return button_; }
    void OnBrowse();
    // Ends the edit: with commit 1 the owner takes the text; a path it refused leaves the field open
    // with what was typed, to be corrected (Escape ends it without a change).
    void OnPathEditEnd(int commit);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMyPathEdit* edit_;
    QPushButton* button_;
    std::function<bool(const QString&)> owner_;
    bool ending_ = false;
    FolderPicker picker_ = PickFolderWithDialog;
};

class CDlgResourceDir;

class CToolTipListBox : public QListWidget {
    Q_OBJECT
public:
    CToolTipListBox(QWidget* parent, CDlgResourceDir* page);
    void SetOwnerCallback(std::function<void(int index, const QString& path)> owner) { owner_ = std::move(owner); }
    CEditBrowseCtrl* Editor() { return editor_; }
    int EditedIndex() const { return editedIndex_; }
    void BeginEdit(int index);
    // False when the page refused the path (said).
    bool OnEditCommitted(const QString& path);
    // An open path edit ends as Enter ends it; false when the path was refused (said): the edit
    // stays open with the path typed.
    bool CommitEdit();
    // An open path edit is dropped, its text with it (the list is no longer shown).
    void EndEdit();
    // Files dropped on the list: their folders (a folder stays itself).
    void DropPaths(const QStringList& paths);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CDlgResourceDir* page_;
    CEditBrowseCtrl* editor_;
    std::function<void(int, const QString&)> owner_;
    int editedIndex_ = -1;
    QPoint lastTip_{-1, -1};
};

class CDlgResourceDir : public QWidget {
    Q_OBJECT
public:
    enum Command { kDelete = 1, kMoveUp = 2, kMoveDown = 3, kAddFolders = 4 };

    // dirs: the wave table's search folders; notifyPage sends the page notification 14,
    // refreshTitle the host's title refresh.
    CDlgResourceDir(QWidget* parent, QStringList* dirs, HostLogSink* log);
    void SetNotifications(std::function<void()> notifyPage, std::function<void()> refreshTitle);
    void SetFolderPicker(FolderPicker picker);
    void SetLogSink(HostLogSink* log) { log_ = log; }

    void RefreshList();
    // UWM_RESDIR_COMMAND; `folders` for command 4.
    int32_t OnCommand(int command, const QStringList& folders = {});
    void OnAdd();
    void OnListEdited(int index, const QString& path);
    // Replaces one folder; refused (false, with a warning line) when the path names another listed
    // folder, since the list never holds one folder twice.
    bool ReplaceDir(int index, const QString& path);

    CToolTipListBox* List() { return list_; }
    const QStringList& Dirs() const { return *dirs_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Changed(bool notifyPage);

    QStringList* dirs_;
    HostLogSink* log_;
    FolderPicker picker_ = PickFolderWithDialog;
    std::function<void()> notifyPage_, refreshTitle_;
    QPushButton* buttons_[4] = {};
    CToolTipListBox* list_ = nullptr;
};

}  // namespace wavetable
