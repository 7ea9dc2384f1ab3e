// The project dialogs: "Create New project" (CNewProjectDlg), "Change Chip Name" (ChangeChipDlg),
// "Project Duplicator" (CDuplicateProjectDlg), "Import Type" (CImportProjectDlg) and "About
// Soundbench" (CAboutDlg). Control ids are object names ("1031" the project name, ...). Every box
// goes through platform::ShowMessageBox.
#pragma once

#include "ChipLists.h"
#include "interfaces/PluginInterface.h"
#include "workbench/ProjectService.h"

#include <QDialog>

// Forward declarations suffice because the header holds only references and pointers to these
// types.
class AppState;
class Preferences;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// ProjectFile and ChipName are filled only by a successful accept(), so they stay empty while the
// dialog is cancelled.
class CNewProjectDlg : public QDialog {
public:
    CNewProjectDlg(const AppState& app, Preferences& preferences, QWidget* parent = nullptr);
    void UpdateFullPath();
    void OnBrowseDirectory();
    void accept() override;
    const QString& ProjectFile() const { return m_projectFile; }
    const QString& ChipName() const { return m_chipName; }

private:
    const AppState& m_app;
    Preferences& m_preferences;
    ChipLists m_lists;
    // The edits are children of the dialog, and Qt deletes them with it.
    QLineEdit* m_name;
    QLineEdit* m_base;
    QLineEdit* m_fullPath;
    QString m_projectFile;
    QString m_chipName;
};

// ChosenChip is meaningful only after the dialog was accepted.
class ChangeChipDlg : public QDialog {
public:
    ChangeChipDlg(const QString& programFolder, const QString& currentChip, QWidget* parent = nullptr);
    void accept() override;
    const QString& ChosenChip() const { return m_chosen; }

private:
    ChipLists m_lists;
    QString m_chosen;
};

// Request is filled only by a successful accept(). Until then it holds a default-constructed
// request.
class CDuplicateProjectDlg : public QDialog {
public:
    CDuplicateProjectDlg(Preferences& preferences, const QString& suggestedName, const QString& startFolder,
                         QWidget* parent = nullptr);
    void UpdateOutputPath();
    void OnTargetFolder();
    void accept() override;
    const DuplicateProjectRequest& Request() const { return m_request; }

private:
    Preferences& m_preferences;
    QLineEdit* m_target;
    QLineEdit* m_name;
    QCheckBox* m_appendDate;
    QCheckBox* m_subFolder;
    QCheckBox* m_resources;
    QLineEdit* m_output;
    QCheckBox* m_locate;
    // The output folder from the latest UpdateOutputPath, kept without normalization.
    QString m_outputFolder;
    QString m_sourceFolder;  // the original project's folder, which a duplicate must not share
    DuplicateProjectRequest m_request;
};

// Mode is 0 for Append and 1 for Replace, set when the dialog is accepted.
class CImportProjectDlg : public QDialog {
public:
    explicit CImportProjectDlg(QWidget* parent = nullptr);
    void accept() override;
    int Mode() const { return m_mode; }

private:
    QRadioButton* m_append;
    QRadioButton* m_replace;
    int m_mode = 0;
};

class CAboutDlg : public QDialog {
public:
    CAboutDlg(const QString& versionText, const QString& betaText, QWidget* parent = nullptr);
};

// The ProjectDialogs seam with these dialogs.
class QtProjectDialogs : public ProjectDialogs {
public:
    // The AppState must outlive the seam. The owner becomes the parent of each dialog it runs.
    QtProjectDialogs(const AppState& app, QWidget* owner) : m_app(app), m_owner(owner) {}
    bool NewProject(QString* projectFile, QString* chip) override;
    bool DuplicateProject(const QString& suggestedName, const QString& startFolder,
                          DuplicateProjectRequest* request) override;
    bool ImportType(int* mode) override;
    bool ChangeChip(const QString& current, QString* chosen) override;

private:
    const AppState& m_app;
    QWidget* m_owner;
};
