/*
 * Builds a line edit with a browse button beside it and runs that button's dialog. The button
 * stays disabled until SetFileMode or SetFolderMode picks a mode. OnBrowse then reads the edit's
 * text, opens a file or folder dialog seeded from it, and writes the choice back. In file mode, a
 * text that holds one of the rejected characters stops with a warning box before any dialog opens.
 */
#include "QxEditBrowseCtrl.h"

#include "platform/MessageBox.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Each character is tested against the whole typed text, not only its last path part.
constexpr const char* kIllegalNameCharacters = "*?<>|";

}  // namespace

CQxEditBrowseCtrl::CQxEditBrowseCtrl(const QString& id, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)) {
    setObjectName(id);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_button->setObjectName(QStringLiteral("browse"));
    m_button->setText(QStringLiteral("..."));
    // Disabled until a mode is set; with Mode::None, OnBrowse would return without opening
    // anything.
    m_button->setEnabled(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { OnBrowse(); });
}

void CQxEditBrowseCtrl::SetFileMode(const QString& defaultSuffix, const QString& filter) {
    m_mode = Mode::File;
    m_suffix = defaultSuffix;
    m_filter = filter;
    m_button->setEnabled(true);
}

void CQxEditBrowseCtrl::SetFolderMode() {
    m_mode = Mode::Folder;
    m_button->setEnabled(true);
}

QString CQxEditBrowseCtrl::Text() const { return m_edit->text(); }

void CQxEditBrowseCtrl::SetText(const QString& text) { m_edit->setText(text); }

void CQxEditBrowseCtrl::OnBrowse() {
    const QString text = m_edit->text();
    QString chosen;
    if (m_mode == Mode::File) {
        // The part after the last slash, trimmed: "dir/a.wav " gives "a.wav", while "dir/" gives
        // an empty name, and the dialog then opens with no file selected and the text left
        // unchecked.
        const QString name = text.section(QLatin1Char('/'), -1).trimmed();
        const QString initial = name.isEmpty() ? QString() : text;
        // Only runs when the name is non-empty, because `initial` is empty otherwise; "a?b/"
        // therefore passes and opens the dialog.
        for (const char* c = kIllegalNameCharacters; *c; ++c) {
            if (initial.contains(QLatin1Char(*c))) {
                platform::ShowMessageBox(nullptr, QStringLiteral("Invalid filename.\n%1").arg(name).toStdString(),
                                         "soundbench", platform::MB_OK | platform::MB_ICONWARNING);
                m_edit->setFocus();
                return;
            }
        }
        QFileDialog dialog(this, QString(), QString(), m_filter);
        dialog.setDefaultSuffix(m_suffix);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!initial.isEmpty()) dialog.selectFile(initial);
        // Cancel, or an accepted dialog with no file, leaves the text as it was.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        chosen = dialog.selectedFiles().constFirst();
    } else if (m_mode == Mode::Folder) {
        // An empty result means the chooser was cancelled.
        chosen = QFileDialog::getExistingDirectory(this, QString(), text);
        if (chosen.isEmpty()) return;
    } else {
        return;
    }
    // Only a real change marks the edit modified, so picking the same path again does not count as
    // an edit.
    if (chosen != text) {
        m_edit->setText(chosen);
        m_edit->setModified(true);
    }
}
