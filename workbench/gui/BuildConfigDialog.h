// "Config Build Tool": the composed build command, the macro table and the stored "Build Options".
// OK checks the command and stores the six entries; Cancel stores nothing.
#pragma once

#include "workbench/BuildCommand.h"
#include "workbench/BuildSession.h"

#include <QDialog>

class AppState;
class EditBrowse;
class QCheckBox;
class QComboBox;
class QLabel;
class ReportList;

class BuildConfigDialog : public QDialog {
public:
    BuildConfigDialog(AppState& app, const BuildMacros& macros, QWidget* parent = nullptr);
    void accept() override;
    int ValidateBuildCommand();

private:
    void LoadBuildSettings();

    AppState& m_app;
    BuildMacros m_macros;
    EditBrowse* m_command;
    QComboBox* m_arguments;
    EditBrowse* m_project;
    EditBrowse* m_initDir;
    QComboBox* m_runMethod;
    ReportList* m_macroTable;
    QCheckBox* m_enable;
};

// The build road's settings-dialog seam.
class QtBuildSettingsDialog : public BuildSettingsDialog {
public:
    QtBuildSettingsDialog(AppState& app, QWidget* owner) : m_app(app), m_owner(owner) {}
    void Show(const BuildMacros& macros) override;

private:
    AppState& m_app;
    QWidget* m_owner;
};
