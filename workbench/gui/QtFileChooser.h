// The project commands' file dialogs as Qt file dialogs.
#pragma once

#include "workbench/ProjectService.h"

class QWidget;

class QtFileChooser : public FileChooser {
public:
    explicit QtFileChooser(QWidget* owner) : m_owner(owner) {}
    bool Choose(const S_FileDialogSpec& ask, const QString& startFolder, QString* path) override;

private:
    QWidget* m_owner;
};
