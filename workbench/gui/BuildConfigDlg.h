// CBuildConfigDlg, "Config Build Tool": the stored "Build Options" and the macro table. The build reads none of the
// options (it runs the chosen Tonewright on the open project's tool project), so Command, Arguments
// and Project File are shown read-only with a note saying so; Project File shows the tool project the
// build converts. OK checks the command and stores the six entries; Cancel stores nothing.
#pragma once

#include "workbench/BuildCommand.h"
#include "workbench/BuildSession.h"

#include <QDialog>

class AppState;
class CQxEditBrowseCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class CQxListCtrl;

class CBuildConfigDlg : public QDialog {
public:
    CBuildConfigDlg(AppState& app, const BuildMacros& macros, QWidget* parent = nullptr);
    void accept() override;
    int ValidateBuildCommand();

private:
    void LoadBuildSettings();

    AppState& m_app;
    BuildMacros m_macros;
    CQxEditBrowseCtrl* m_command;
    QComboBox* m_arguments;
    CQxEditBrowseCtrl* m_project;
    CQxEditBrowseCtrl* m_initDir;
    QComboBox* m_runMethod;
    CQxListCtrl* m_macroTable;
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
