#include "QtFileChooser.h"

#include <QFileDialog>

bool QtFileChooser::Choose(const S_FileDialogSpec& spec, const QString& startFolder, QString* path) {
    QFileDialog dialog(m_owner, QString::fromUtf8(spec.title), startFolder, QString::fromUtf8(spec.filter));
    dialog.setDefaultSuffix(QString::fromUtf8(spec.defaultSuffix));
    dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = dialog.selectedFiles().constFirst();
    return true;
}
