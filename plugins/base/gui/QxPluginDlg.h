// CQxPluginDlg: the base of a plug-in page. It knows its template, whether it shows itself when
// created, and how it is created: the derived page builds its controls in OnInitDialog; a failure
// shows "Failed to load plugin, create UI fail." with the system's text.
#pragma once

#include "plugins/base/HostLog.h"

#include <QWidget>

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
