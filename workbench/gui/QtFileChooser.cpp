/*
 * Runs one modal Qt file dialog per request, in save or open mode, and returns the first selected
 * path.
 */
#include "QtFileChooser.h"

#include <QFileDialog>

bool QtFileChooser::Choose(const S_FileDialogSpec& ask, const QString& startFolder, QString* path) {
    QFileDialog dialog(m_owner, QString::fromUtf8(ask.title), startFolder, QString::fromUtf8(ask.filter));
    dialog.setDefaultSuffix(QString::fromUtf8(ask.defaultSuffix));
    dialog.setAcceptMode(ask.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(ask.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Cancelling or selecting nothing returns false and leaves *path untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = dialog.selectedFiles().constFirst();
    return true;
}
