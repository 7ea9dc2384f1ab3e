/*
 * Shows the build tool settings and the macro table in a modal dialog and stores them on OK. The
 * constructor builds the widgets, hides the ones the build does not use and fills the run methods,
 * the macros and the single Arguments entry. LoadBuildSettings then overwrites the fields from the
 * preferences and the composed build command; it must run after the run-method list is filled,
 * because it clamps its index against that list's count. accept checks the command text against
 * the macros before it writes the six settings and syncs them; a failed check leaves the dialog
 * open.
 */
#include "BuildConfigDlg.h"

#include "QxEditBrowseCtrl.h"
#include "QxListCtrl.h"
#include "workbench/AppState.h"
#include "workbench/Preferences.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The only entry the Arguments box offers; LoadBuildSettings replaces its edit text with the
// stored or composed arguments.
constexpr const char* kNewFormatArguments = "-Hide -Build -NewFormat";

}  // namespace

CBuildConfigDlg::CBuildConfigDlg(AppState& app, const BuildMacros& macros, QWidget* parent)
    : QDialog(parent), m_app(app), m_macros(macros) {
    setWindowTitle(QString::fromUtf8(kBuildSettingsCaption));
    m_command = new CQxEditBrowseCtrl(QStringLiteral("1010"), this);
    m_arguments = new QComboBox(this);
    m_arguments->setObjectName(QStringLiteral("1011"));
    m_arguments->setEditable(true);
    m_project = new CQxEditBrowseCtrl(QStringLiteral("1013"), this);
    m_initDir = new CQxEditBrowseCtrl(QStringLiteral("1012"), this);
    m_runMethod = new QComboBox(this);
    m_runMethod->setObjectName(QStringLiteral("1015"));
    m_macroTable = new CQxListCtrl(QStringLiteral("1014"), this);
    m_enable = new QCheckBox(QStringLiteral("Enable Build Tool"), this);
    m_enable->setObjectName(QStringLiteral("1016"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Command:"), m_command);
    form->addRow(QStringLiteral("&Arguments:"), m_arguments);
    form->addRow(QStringLiteral("&Project File:"), m_project);
    auto* initLabel = new QLabel(QStringLiteral("&Initial Directory:"), this);
    // The buddy is the inner edit, so the label's shortcut puts focus in the text field rather
    // than on the browse control.
    initLabel->setBuddy(m_initDir->Edit());
    form->addRow(initLabel, m_initDir);
    auto* note = new QLabel(QStringLiteral("The build runs the Tonewright chosen under Build > Use New / Use Old "
                                           "Tonewright, with that tool's own arguments, on the project file shown. "
                                           "Command and Arguments are kept as stored; no build reads them."),
                            this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(m_runMethod);
    layout->addWidget(m_macroTable, 1);
    layout->addWidget(m_enable);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Stored but not used by the build: shown hidden, as the settings keep them.
    initLabel->hide();
    m_initDir->hide();
    m_runMethod->hide();
    m_enable->hide();

    for (const S_RunMethod& method : RunMethods()) m_runMethod->addItem(QString::fromUtf8(method.text), method.data);
    // Defaults to the last run method; LoadBuildSettings selects the stored one afterwards.
    m_runMethod->setCurrentIndex(m_runMethod->count() - 1);
    m_macroTable->SetColumnShares({1, 2});
    m_macroTable->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    for (const auto& [name, value] : m_macros) m_macroTable->AddRow({name, value});
    m_command->SetFileMode(QString(), QStringLiteral("Executable (*)"));
    m_arguments->addItem(QString::fromUtf8(kNewFormatArguments));
    m_arguments->setCurrentIndex(0);
    m_project->SetFileMode(QStringLiteral("twp"), QStringLiteral("AudioRes.twp (*.twp)"));
    m_initDir->SetFolderMode();
    LoadBuildSettings();
    resize(640, 400);
}

void CBuildConfigDlg::LoadBuildSettings() {
    const Preferences preferences;
    const S_BuildCommand command = ComposeBuildCommand(m_app, preferences, true);
    const S_BuildSettings stored = ::LoadBuildSettings(preferences);
    // What is stored, else what the build would run; neither field is read by a build, so neither
    // can be edited here.
    m_command->SetText(stored.command.isEmpty() ? command.tool : stored.command);
    m_arguments->setEditText(stored.argument.isEmpty() ? command.arguments : stored.argument);
    m_command->setEnabled(false);
    m_arguments->setEnabled(false);
    m_initDir->SetText(command.initDir);
    // The tool project the build really converts: the open project's, else the stored pattern.
    const QString toolProject = m_app.HasProject() ? m_app.GetProjectPath(AppState::kToolProjectPath) : QString();
    m_project->SetText(toolProject.isEmpty() ? command.project : toolProject);
    m_project->setEnabled(false);
    // A run method outside the list falls back to the last entry: with three methods, both -1 and
    // 5 give index 2.
    const int index = command.runMethod < 0 || command.runMethod >= m_runMethod->count() ? m_runMethod->count() - 1
                                                                                         : command.runMethod;
    m_runMethod->setCurrentIndex(index);
    m_enable->setChecked(command.enable != 0);
}

int CBuildConfigDlg::ValidateBuildCommand() {
    QString warning;
    // Returns 1 when the command passes. Otherwise the warning that the check filled in is shown
    // with no owner window, and 0 is returned.
    if (::ValidateBuildCommand(m_command->Text(), m_macros, &warning)) return 1;
    platform::ShowMessageBox(nullptr, warning.toStdString(), kBuildSettingsCaption,
                             platform::MB_OK | platform::MB_ICONWARNING);
    return 0;
}

void CBuildConfigDlg::accept() {
    // A failing check returns before QDialog::accept, so the dialog stays open for another try.
    if (!ValidateBuildCommand()) return;
    Preferences preferences;
    S_BuildSettings settings;
    settings.command = m_command->Text();
    settings.argument = m_arguments->currentText();
    settings.project = ::LoadBuildSettings(preferences).project;  // the shown path is the project's, not a setting
    settings.initDir = m_initDir->Text();
    // The run method is stored as its list index, the same number LoadBuildSettings reads back and
    // clamps.
    settings.runMethod = m_runMethod->currentIndex();
    settings.enable = m_enable->isChecked() ? 1 : 0;
    SaveBuildSettings(preferences, settings);
    // Synced before the dialog closes, so the next reader of the preferences sees the new values.
    preferences.Sync();
    QDialog::accept();
}

void QtBuildSettingsDialog::Show(const BuildMacros& macros) {
    // The dialog lives on the stack: exec blocks until OK or Cancel, and the dialog is destroyed
    // when Show returns.
    CBuildConfigDlg dialog(m_app, macros, m_owner);
    dialog.exec();
}
