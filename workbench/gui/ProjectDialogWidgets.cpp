/*
 * Builds the project dialogs and the QtProjectDialogs seam that runs each one modally. Every
 * dialog reads its starting values in the constructor, recomputes its derived path whenever an
 * input changes, and checks everything again in accept(). accept() keeps the dialog open,
 * sometimes after a message box, until the input passes. Only then does it store the result that
 * the seam's getters return and save the choices to Preferences. The seam writes its output
 * pointers only when the dialog was accepted.
 */
#include "ProjectDialogWidgets.h"

#include "ToolBarIcons.h"
#include "workbench/AppState.h"
#include "workbench/Preferences.h"
#include "workbench/ProjectPaths.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Icon indices passed to ToolBarIcon for the window icons of the dialogs.
constexpr int kNewImage = 0;
constexpr int kDuplicateImage = 5;
constexpr int kChangeChipImage = 9;

// Every box here has a null owner and, unless given, the "soundbench" caption. The return value is
// the platform answer id, such as IDYES, that the callers compare against.
int Box(const QString& text, unsigned int type, const char* caption = "soundbench") {
    return platform::ShowMessageBox(nullptr, text.toStdString(), caption, type);
}

// The id becomes the object name, so a control can be found by its id. A read-only edit shows a
// derived value that the dialog fills itself.
QLineEdit* Edit(const char* id, QWidget* parent, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(id));
    edit->setReadOnly(readOnly);
    return edit;
}

// Empty labels keep Qt's standard texts. The buttons route to accept() and reject(), so an
// overridden accept() runs its checks on OK.
QDialogButtonBox* OkCancel(QDialog* dialog, const QString& ok = {}, const QString& cancel = {}) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    if (!ok.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(ok);
    if (!cancel.isEmpty()) buttons->button(QDialogButtonBox::Cancel)->setText(cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Makes a folder one level deep (its parent must exist); true when it exists afterwards.
bool MakeFolder(const QString& folder) {
    // The result of mkdir is ignored because it also fails when the folder already exists. The
    // isDir check treats an existing folder as success.
    QDir().mkdir(folder);
    return QFileInfo(folder).isDir();
}

// Small dialogs are laid out at least this wide, so their titles show whole.
constexpr int kSmallDialogMinWidth = 360;

// adjustSize runs first so that sizeHint reflects the finished layout. The 120 pixels leave room
// for the title bar's icon and buttons. Example: a 200-pixel title gives 320 and a hint of 300 is
// smaller, so the width becomes 360.
void FitSmallDialog(QDialog* dialog) {
    dialog->adjustSize();
    const int titleWidth = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 120;
    dialog->resize(std::max({dialog->sizeHint().width(), kSmallDialogMinWidth, titleWidth}),
                   dialog->sizeHint().height());
}

// Strips every trailing slash but keeps a lone "/": "/a/b//" becomes "/a/b", and "/" stays "/".
QString WithoutTrailingSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

}  // namespace

// ---- Create New project ----

CNewProjectDlg::CNewProjectDlg(const AppState& app, Preferences& preferences, QWidget* parent)
    : QDialog(parent), m_app(app), m_preferences(preferences), m_lists(this) {
    setWindowTitle(QStringLiteral("Create New project"));
    setWindowIcon(ToolBarIcon(kNewImage));
    // Project name and base folder are editable. The full path is read-only and always comes from
    // those two.
    m_name = Edit("1031", this);
    m_base = Edit("1032", this);
    m_fullPath = Edit("1033", this, true);
    auto* browse = new QPushButton(QStringLiteral("Directory"), this);
    browse->setObjectName(QStringLiteral("1034"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Chip Series"), m_lists.SeriesBox());
    form->addRow(QStringLiteral("Chip Name"), m_lists.ChipBox());
    form->addRow(QStringLiteral("Project Name"), m_name);
    auto* baseRow = new QHBoxLayout;
    baseRow->addWidget(m_base, 1);
    baseRow->addWidget(browse);
    form->addRow(QString(), baseRow);
    form->addRow(QStringLiteral("Project Full Path"), m_fullPath);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));

    // The base folder and chip default to the last accepted choices. The project name always
    // starts as "QxProj".
    const S_NewProjectDefaults defaults = LoadNewProjectDefaults(preferences);
    const QString programFolder = app.GetAppPath(AppState::kProgramFolder);
    m_base->setText(ProposedBaseFolder(defaults.directory));
    m_name->setText(QStringLiteral("QxProj"));
    // Fills the series and chip lists from the program folder and preselects the remembered chip.
    m_lists.Fill(programFolder, defaults.chipName);
    // The texts are set before the connections below exist, so this one explicit call gives the
    // initial full path.
    UpdateFullPath();
    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateFullPath(); });
    connect(m_base, &QLineEdit::textChanged, this, [this] { UpdateFullPath(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseDirectory(); });
    resize(560, sizeHint().height());
}

void CNewProjectDlg::UpdateFullPath() { m_fullPath->setText(NewProjectFullPath(m_base->text(), m_name->text())); }

// The folder chooser opens at the folder proposed from the current base text. An empty result
// means the user cancelled, and the base stays unchanged.
void CNewProjectDlg::OnBrowseDirectory() {
    const QString base = m_base->text();
    const QString start = ProposedBaseFolder(base);
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Please select a new folder as project base folder."), start);
    if (chosen.isEmpty()) return;
    m_base->setText(chosen);
    UpdateFullPath();
}

void CNewProjectDlg::accept() {
    // Recomputes the path first so the checks see exactly the current name and base.
    UpdateFullPath();
    const QString fullPath = m_fullPath->text();
    const QString base = m_base->text();
    // The name is one folder: "", ".", ".." or a separator would put the project (and the clean-up
    // of its folder) somewhere else.
    const qsizetype cut = fullPath.lastIndexOf(QLatin1Char('/'));
    // A cut of -1 means there is no slash, and a cut of 0 would leave an empty folder. Either way
    // the box is shown and the dialog stays open.
    if (!IsValidProjectName(m_name->text()) || cut <= 0) {
        Box(QStringLiteral("File path is invalid.\nPath:%1").arg(fullPath),
            platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    // The project's folder is everything before the last slash: "/a/b/p.sbp" has its cut at 4,
    // giving "/a/b".
    const QString folder = fullPath.left(cut);
    // Only this last folder is created, so the base folder above it must already exist.
    if (!MakeFolder(folder)) {
        Box(QStringLiteral("Can't create the specified folder.\nFolder:%1").arg(folder),
            platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    QStringList existing;
    // Asks only when the folder already holds a .sbp file. No is the default button, and any
    // answer but Yes leaves the dialog open.
    if (FindProjectFiles(QStringLiteral("*.sbp"), &existing, folder) > 0 &&
        Box(QStringLiteral("The project file already exists on specified folder.\r\n"
                           "All previous information could be cleaned on this folder.\r\n"
                           "Would you like to continue anyway?\r\nFolder Path:\"%1\"")
                .arg(folder),
            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) != platform::IDYES)
        return;
    // Without a chip the project could never be opened: the dialog stays.
    const QString chip = m_lists.SelectedChip();
    // No box is shown here; OK simply has no effect until a chip is selected.
    if (chip.isEmpty()) return;
    m_projectFile = fullPath;
    m_chipName = chip;
    // Defaults are saved only on success. The base is stored as typed, not the full path.
    SaveNewProjectDefaults(m_preferences, {base, chip});
    QDialog::accept();
}

// ---- Change Chip Name ----

ChangeChipDlg::ChangeChipDlg(const QString& programFolder, const QString& currentChip, QWidget* parent)
    : QDialog(parent), m_lists(this) {
    setWindowTitle(QStringLiteral("Change Chip Name"));
    setWindowIcon(ToolBarIcon(kChangeChipImage));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Chip Series"), m_lists.SeriesBox());
    form->addRow(QStringLiteral("Chip Name"), m_lists.ChipBox());
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
    // Preselects the project's current chip.
    m_lists.Fill(programFolder, currentChip);
    FitSmallDialog(this);
}

void ChangeChipDlg::accept() {
    // An empty choice keeps the dialog open, so ChosenChip is never empty after an accept.
    m_chosen = m_lists.SelectedChip();
    if (m_chosen.isEmpty()) return;
    QDialog::accept();
}

// ---- Project Duplicator ----

CDuplicateProjectDlg::CDuplicateProjectDlg(Preferences& preferences, const QString& suggestedName,
                                           const QString& startFolder, QWidget* parent)
    : QDialog(parent), m_preferences(preferences), m_sourceFolder(startFolder) {
    setWindowTitle(QStringLiteral("Project Duplicator"));
    setWindowIcon(ToolBarIcon(kDuplicateImage));
    auto* targetButton = new QPushButton(QStringLiteral("Target Folder"), this);
    targetButton->setObjectName(QStringLiteral("1035"));
    // The target is read-only and changes only through OnTargetFolder.
    m_target = Edit("1036", this, true);
    m_name = Edit("1037", this);
    auto check = [this](const char* id, const char* text) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setObjectName(QString::fromUtf8(id));
        return box;
    };
    m_appendDate = check("1038", "Append date string to project name");
    m_subFolder = check("1039", "Create sub-folder with new project name (suggested)");
    m_resources = check("1040", "Duplicate resource files (*.wav and etc.)");
    m_output = Edit("1041", this, true);
    m_locate = check("1042", "Locate Output Project");

    auto* layout = new QVBoxLayout(this);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(targetButton);
    targetRow->addWidget(m_target, 1);
    layout->addLayout(targetRow);
    auto* nameGroup = new QGroupBox(QStringLiteral("New Project Name"), this);
    auto* nameLayout = new QVBoxLayout(nameGroup);
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_appendDate, m_subFolder, m_resources})
        nameLayout->addWidget(w);
    layout->addWidget(nameGroup);
    auto* outputGroup = new QGroupBox(QStringLiteral("Output Path"), this);
    auto* outputLayout = new QVBoxLayout(outputGroup);
    outputLayout->addWidget(m_output);
    outputLayout->addWidget(m_locate);
    layout->addWidget(outputGroup);
    layout->addWidget(OkCancel(this, QStringLiteral("Duplicate"), QStringLiteral("Close")));

    // Values are set before the connections so setup triggers no updates. The resources and locate
    // boxes have no connection because they do not affect the output path.
    m_target->setText(startFolder);
    m_name->setText(suggestedName);
    const S_DuplicateOptions options = LoadDuplicateOptions(preferences);
    m_appendDate->setChecked(options.appendDate);
    m_resources->setChecked(options.duplicateResource);
    m_subFolder->setChecked(options.createSubFolder);
    m_locate->setChecked(options.locateOutputProject);
    UpdateOutputPath();
    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateOutputPath(); });
    connect(m_appendDate, &QCheckBox::toggled, this, [this] { UpdateOutputPath(); });
    connect(m_subFolder, &QCheckBox::toggled, this, [this] { UpdateOutputPath(); });
    connect(targetButton, &QPushButton::clicked, this, [this] { OnTargetFolder(); });
    resize(620, sizeHint().height());
}

// The output depends on today's date when the date is appended, so the path is recomputed each
// time it is needed. The folder is kept in m_outputFolder for accept().
void CDuplicateProjectDlg::UpdateOutputPath() {
    const S_DuplicateOutput out = DuplicateOutputPath(m_target->text(), m_name->text(), m_appendDate->isChecked(),
                                                      m_subFolder->isChecked(), QDate::currentDate());
    m_output->setText(out.projectFile);
    m_outputFolder = out.folder;
}

// m_target has no textChanged connection, so this explicit update is what refreshes the output
// after a new target. Cancelling the chooser changes nothing.
void CDuplicateProjectDlg::OnTargetFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), m_target->text());
    if (chosen.isEmpty()) return;
    m_target->setText(chosen);
    UpdateOutputPath();
}

void CDuplicateProjectDlg::accept() {
    // Recomputes so the date and inputs are current before any check.
    UpdateOutputPath();
    const QString folder = WithoutTrailingSlash(m_outputFolder);
    // The sharing check runs before any folder is made, so a rejected duplicate creates nothing on
    // disk.
    if (const QString sharing = DuplicateSharingProblem(m_sourceFolder, m_output->text()); !sharing.isEmpty()) {
        Box(sharing, platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // The folder is created without trailing slashes. The request below still carries
    // m_outputFolder as computed.
    if (!MakeFolder(folder)) {
        Box(QStringLiteral("Can't create the specified folder.\r\nFolder Path:\"%1\"").arg(folder),
            platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    // The first button, Yes, is the default here. Any other answer keeps the dialog open.
    if (QFileInfo::exists(m_output->text()) &&
        Box(QStringLiteral("The project file already exists. All previous information could be overwritten and "
                           "lost. Would you like to clean it anyway?"),
            platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    // Resets the request so no field from an earlier accept survives.
    m_request = DuplicateProjectRequest();
    m_request.targetFolder = m_outputFolder;
    m_request.newProjectFile = m_output->text();
    m_request.copyResources = m_resources->isChecked() ? 1 : 0;
    m_request.locateOutputProject = m_locate->isChecked() ? 1 : 0;
    // Options are saved only when the duplicate goes ahead.
    SaveDuplicateOptions(m_preferences, {m_appendDate->isChecked(), m_resources->isChecked(), m_subFolder->isChecked(),
                                         m_locate->isChecked()});
    QDialog::accept();
}

// ---- Import Type ----

CImportProjectDlg::CImportProjectDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import Type"));
    m_append = new QRadioButton(QStringLiteral("Append"), this);
    m_append->setObjectName(QStringLiteral("1043"));
    m_replace = new QRadioButton(QStringLiteral("Replace"), this);
    m_replace->setObjectName(QStringLiteral("1044"));
    // Append is preselected, so Mode is 0 unless Replace is chosen.
    m_append->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Import the tool project's settings as"), this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(m_append);
    row->addWidget(m_replace);
    layout->addWidget(group);
    layout->addWidget(OkCancel(this));
    FitSmallDialog(this);
}

void CImportProjectDlg::accept() {
    // 1 means Replace and 0 means Append.
    m_mode = m_replace->isChecked() ? 1 : 0;
    QDialog::accept();
}

// ---- About ----

CAboutDlg::CAboutDlg(const QString& versionText, const QString& betaText, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Soundbench"));
    auto* picture = new QLabel(this);
    // Falls back to a standard style icon when the application has no window icon.
    picture->setPixmap(QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_MediaVolume).pixmap(48, 48)
                           : QApplication::windowIcon().pixmap(48, 48));
    auto* name = new QLabel(QStringLiteral("Soundbench"), this);
    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("1022"));
    // With a beta text the label joins the two, so "2.3" and "b1" show as "2.3(b1)".
    version->setText(betaText.isEmpty() ? versionText : QStringLiteral("%1(%2)").arg(versionText, betaText));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    close->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Close"));
    connect(close, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    layout->addLayout(texts, 1);
    layout->addWidget(close, 0, Qt::AlignTop);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    name->setFont(big);
    FitSmallDialog(this);
}

// ---- the seam ----

bool QtProjectDialogs::NewProject(QString* projectFile, QString* chip) {
    // A fresh Preferences object is made for each call and lives only as long as the dialog.
    Preferences preferences;
    CNewProjectDlg dialog(m_app, preferences, m_owner);
    // On Cancel the outputs are left untouched and false is returned.
    if (dialog.exec() != QDialog::Accepted) return false;
    *projectFile = dialog.ProjectFile();
    *chip = dialog.ChipName();
    return true;
}

bool QtProjectDialogs::DuplicateProject(const QString& suggestedName, const QString& startFolder,
                                        DuplicateProjectRequest* request) {
    Preferences preferences;
    CDuplicateProjectDlg dialog(preferences, suggestedName, startFolder, m_owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    *request = dialog.Request();
    return true;
}

bool QtProjectDialogs::ImportType(int* mode) {
    CImportProjectDlg dialog(m_owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    *mode = dialog.Mode();
    return true;
}

bool QtProjectDialogs::ChangeChip(const QString& current, QString* chosen) {
    // The chip lists come from the application's program folder.
    ChangeChipDlg dialog(m_app.GetAppPath(AppState::kProgramFolder), current, m_owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    *chosen = dialog.ChosenChip();
    return true;
}
