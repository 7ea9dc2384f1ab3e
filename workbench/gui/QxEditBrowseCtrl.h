// CQxEditBrowseCtrl: a line edit with a browse button. In file mode the typed file name is checked
// for the characters "*?<>|" before any file dialog opens; in folder mode the folder chooser starts
// at the text. A different choice becomes the text and marks the box modified.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class CQxEditBrowseCtrl : public QWidget {
public:
    enum class Mode { None, File, Folder };

    CQxEditBrowseCtrl(const QString& id, QWidget* parent = nullptr);
    void SetFileMode(const QString& defaultSuffix, const QString& filter);
    void SetFolderMode();
    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_edit; }
    // The browse button's action.
    void OnBrowse();

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    Mode m_mode = Mode::None;
    QString m_suffix;
    QString m_filter;
};
