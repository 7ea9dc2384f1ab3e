// CQxPluginDlg: the base of a plug-in page. It knows its template, whether it shows itself when
// created, and how it is created: the derived page builds its controls in OnInitDialog; a failure
// shows "Failed to load plugin, create UI fail." with the system's text.
#pragma once

#include "plugins/base/HostLog.h"

#include <QWidget>

#include <functional>

class QAbstractItemView;

namespace pluginbase {

class CQxPluginDlg : public QWidget {
    Q_OBJECT
public:
    CQxPluginDlg(int templateId, QWidget* parent);

    virtual int GetTemplateId() const { return templateId_; }
    virtual void SetVisibleOnCreate(int visible) { visibleOnCreate_ = visible; }
    // Builds the page; nonzero on success.
    virtual int CreatePluginWindow();

    // Makes the page fill its parent and follow its size ("shown maximised" inside a tab area).
    void FillParent();

    // PLUGIN_PAGE_COMMIT_EDITS: takes the value of every open editor of the page (a cell, a field)
    // into the page's table, as Return would. False when a value was refused: the page said why
    // and the host's command stops. A page without editors has nothing to take.
    virtual bool CommitPendingEdits() { return true; }

    // The cell editor open in `view` (on its current row), its value handed to the model and the
    // editor closed, as Return does; true when none is open. When `refused` answers true after the
    // hand-over, the model did not take the value: the editor stays open with it, and false.
    static bool CommitOpenEditor(QAbstractItemView* view, const std::function<bool()>& refused = {});

protected:
    // Creates the page's controls; false when it could not.
    virtual bool OnInitDialog() = 0;
    virtual Prompt& Boxes() = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int templateId_;
    int visibleOnCreate_ = 1;
};

// Copies a page caption into the host's caption buffer: at most capacity - 1 characters and the
// terminator; nothing without a buffer.
void CopyCaption(const QString& caption, char16_t* buffer, int capacity);

}  // namespace pluginbase
