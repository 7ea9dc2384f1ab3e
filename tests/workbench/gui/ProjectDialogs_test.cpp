// The project dialogs and the build-settings dialog, offscreen: fields filled, buttons pressed,
// boxes answered through the message-box hook.
#include "GuiTestSupport.h"

#include "workbench/AppState.h"
#include "workbench/Preferences.h"
#include "workbench/ProjectPaths.h"
#include "workbench/gui/BuildConfigDlg.h"
#include "workbench/gui/QxEditBrowseCtrl.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/ProjectDialogWidgets.h"
#include "workbench/gui/QxListCtrl.h"
#include "platform/ProfileFile.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

// Wraps std::string paths from the temporary folder so they compare with the dialogs' QString
// fields.
QString ProjectDialogsQ(const std::string& s) { return QString::fromStdString(s); }

// Finds a dialog's child by object name (the numeric ids used throughout). A missing id is
// recorded as a test failure that names the id, and the null result is still returned.
template <typename T>
T* Child(QWidget* dialog, const char* id) {
    T* child = dialog->findChild<T*>(QString::fromUtf8(id));
    EXPECT_NE(child, nullptr) << id;
    return child;
}

// Gives a combo box's entries in display order, so a whole list can be compared at once.
QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// A program folder <dir>/bin with a small chip catalogue (series B listed before A, chips X and Y,
// one in each); preferences cleared per test.
class DialogTest : public testing::Test {
protected:
    // Each test starts from a program folder holding only this catalogue. Series are listed "B, A"
    // and map by SeriesName, and chips map to a series by ISA: X belongs to A and Y to B. The
    // program path ends in bin/soundbench, so the program folder is bin. Directory and ChipName
    // are cleared in all three preference groups and synced, so a fresh Preferences in any test
    // sees no remembered folder or chip.
    DialogTest() {
        fs::create_directories(dir_.path() / "bin");
        WriteFileText(dir_.file("bin/ChipProperty.cfg"),
                      "[SupportChipSeries]\nSoundbench=B, A\n[A]\nSeriesName=A\n[B]\nSeriesName=B\n"
                      "[X]\nISA=A\n[Y]\nISA=B\n");
        app_.SetProgramPath(ProjectDialogsQ(dir_.file("bin/soundbench")));
        Preferences prefs;
        for (const char* group : {Preferences::kDefault, Preferences::kDuplicateProject, Preferences::kBuildOptions})
            for (const QString& key : {QStringLiteral("Directory"), QStringLiteral("ChipName")})
                prefs.SetValue(group, key, QVariant());
        prefs.Sync();
    }

    testing_support::TempDir dir_;
    AppState app_;
    guitest::ScriptedBoxes boxes_;
};

}  // namespace

// The series box shows A before B even though the catalogue lists B first. The remembered chip
// "Gone" is not in the catalogue, so the first series and its only chip are chosen. Choosing index
// 1 (B) refills the chip box with B's chip alone.
TEST_F(DialogTest, ChipListsFollowTheCatalogue) {
    Preferences prefs;
    prefs.SetValue(Preferences::kDefault, "ChipName", "Gone");
    CNewProjectDlg dialog(app_, prefs);
    auto* series = Child<QComboBox>(&dialog, "1029");
    auto* chips = Child<QComboBox>(&dialog, "1030");
    EXPECT_EQ(Items(series), (QStringList{"A", "B"}));
    EXPECT_EQ(series->currentText(), "A");
    EXPECT_EQ(Items(chips), QStringList{"X"});
    EXPECT_EQ(chips->currentText(), "X");
    series->setCurrentIndex(1);
    EXPECT_EQ(Items(chips), QStringList{"Y"});

    // Opened on chip Y, the change dialog selects Y's series B and returns Y unchanged when
    // accepted.
    ChangeChipDlg change(app_.GetAppPath(AppState::kProgramFolder), "Y");
    EXPECT_EQ(Child<QComboBox>(&change, "1029")->currentText(), "B");
    change.accept();
    EXPECT_EQ(change.result(), QDialog::Accepted);
    EXPECT_EQ(change.ChosenChip(), "Y");
}

// With no remembered base folder, the name starts as "QxProj" and the base folder as the home
// folder.
TEST_F(DialogTest, NewProjectPreviewsAndChecks) {
    Preferences prefs;
    CNewProjectDlg dialog(app_, prefs);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "1031")->text(), "QxProj");
    // No base folder used yet: the user's home, never the program's folder.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "1032")->text(), QDir::homePath());
    {
        // A remembered base folder is offered only while it still exists. The saved "gone" folder
        // is never made, so the next dialog falls back to home.
        Preferences used;
        SaveNewProjectDefaults(used, {ProjectDialogsQ(dir_.path().string()), QString()});
        CNewProjectDlg again(app_, used);
        EXPECT_EQ(Child<QLineEdit>(&again, "1032")->text(), ProjectDialogsQ(dir_.path().string()));
        SaveNewProjectDefaults(used, {ProjectDialogsQ(dir_.file("gone")), QString()});
        CNewProjectDlg gone(app_, used);
        EXPECT_EQ(Child<QLineEdit>(&gone, "1032")->text(), QDir::homePath());
    }
    auto* name = Child<QLineEdit>(&dialog, "1031");
    auto* base = Child<QLineEdit>(&dialog, "1032");
    auto* full = Child<QLineEdit>(&dialog, "1033");
    base->setText("/data/Work");
    name->setText("Demo");
    // The preview is base/name/name.sbp. A name with a dot, such as "Demo.old", gets no ".sbp"
    // appended, so the file is "Demo.old" inside folder "Demo.old".
    EXPECT_EQ(full->text(), "/data/Work/Demo/Demo.sbp");
    name->setText("Demo.old");
    EXPECT_EQ(full->text(), "/data/Work/Demo.old/Demo.old");

    // A base folder that does not exist: the project folder cannot be made.
    base->setText(ProjectDialogsQ(dir_.file("nope")));
    // The project folder is base/name, here nope/Demo. Its parent is missing, so accepting shows
    // one box naming that folder and the dialog stays open.
    name->setText("Demo");
    dialog.accept();
    ASSERT_EQ(guitest::boxes.size(), 1u);
    EXPECT_EQ(guitest::boxes[0].text, "Can't create the specified folder.\nFolder:" + dir_.file("nope/Demo"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Names that leave their folder.
    base->setText(ProjectDialogsQ(dir_.file("")));
    // Each name yields one box whose text starts with the invalid-path message; rfind at position
    // 0 tests that prefix. The empty name counts as leaving its folder too.
    for (const char* bad : {"..", ".", "a/b", ""}) {
        guitest::boxes.clear();
        name->setText(bad);
        dialog.accept();
        ASSERT_EQ(guitest::boxes.size(), 1u) << bad;
        EXPECT_EQ(guitest::boxes[0].text.rfind("File path is invalid.\nPath:", 0), 0u);
    }
    // The refused "a/b" created no folder on the way.
    EXPECT_FALSE(fs::exists(dir_.file("a")));

    // An existing project in the folder asks first.
    fs::create_directories(dir_.path() / "Demo");
    // Any .sbp already in the folder raises the question, even one not named after the project.
    WriteFileText(dir_.file("Demo/Old.sbp"), "");
    name->setText("Demo");
    guitest::boxes.clear();
    // The scripted answer is returned for the next box. No leaves the dialog open, and a later Yes
    // lets the same accept go through.
    guitest::answers = {platform::IDNO};
    dialog.accept();
    ASSERT_EQ(guitest::boxes.size(), 1u);
    EXPECT_EQ(guitest::boxes[0].text,
              "The project file already exists on specified folder.\r\nAll previous information could be cleaned on "
              "this folder.\r\nWould you like to continue anyway?\r\nFolder Path:\"" +
                  dir_.file("Demo") + "\"");
    EXPECT_EQ(platform::DefaultButton(guitest::boxes[0].type), platform::IDNO);  // Return keeps the folder
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    guitest::answers = {platform::IDYES};
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ProjectFile(), ProjectDialogsQ(dir_.file("Demo/Demo.sbp")));
    EXPECT_EQ(dialog.ChipName(), "X");
    // Accepting stores the base folder (with its trailing separator, as dir_.file("") gives) and
    // the chip as the defaults for the next new project.
    EXPECT_EQ(LoadNewProjectDefaults(prefs).directory, ProjectDialogsQ(dir_.file("")));
    EXPECT_EQ(LoadNewProjectDefaults(prefs).chipName, "X");
}

// Without the catalogue no chip can be chosen, so neither dialog closes as accepted, even with a
// valid base folder.
TEST_F(DialogTest, ChipDialogsStayOpenWithoutAChip) {
    fs::remove(dir_.file("bin/ChipProperty.cfg"));
    Preferences prefs;
    CNewProjectDlg dialog(app_, prefs);
    Child<QLineEdit>(&dialog, "1032")->setText(ProjectDialogsQ(dir_.path().string()));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ChangeChipDlg change(app_.GetAppPath(AppState::kProgramFolder), "X");
    change.accept();
    EXPECT_NE(change.result(), QDialog::Accepted);
}

// The duplicator starts from project "P" and target folder T. Unchecking 1039 drops the project's
// own sub-folder, giving T/P.sbp. Checking 1038 adds today's date as yyyyMMdd to both folder and
// file, for example P_20240105/P_20240105.sbp.
TEST_F(DialogTest, DuplicatorOutputPathAndRequest) {
    Preferences prefs;
    const std::string target = dir_.file("T");
    fs::create_directories(target);
    CDuplicateProjectDlg dialog(prefs, "P", ProjectDialogsQ(target));
    auto* output = Child<QLineEdit>(&dialog, "1041");
    EXPECT_EQ(output->text(), ProjectDialogsQ(target + "/P/P.sbp"));  // a sub-folder of its own at first
    Child<QCheckBox>(&dialog, "1039")->setChecked(false);
    EXPECT_EQ(output->text(), ProjectDialogsQ(target + "/P.sbp"));
    Child<QCheckBox>(&dialog, "1038")->setChecked(true);
    Child<QCheckBox>(&dialog, "1039")->setChecked(true);
    const QString stamp = QDate::currentDate().toString("yyyyMMdd");
    const QString expected = ProjectDialogsQ(target) + "/P_" + stamp + "/P_" + stamp + ".sbp";
    EXPECT_EQ(output->text(), expected);
    Child<QCheckBox>(&dialog, "1040")->setChecked(true);  // resources: no new path
    EXPECT_EQ(output->text(), expected);
    // Box 1042 is locateOutputProject in the request; 1040 is copyResources.
    Child<QCheckBox>(&dialog, "1042")->setChecked(true);
    dialog.accept();
    // Accepting creates the dated folder at once. The request's target folder ends in "/", and its
    // source folder stays empty because the dialog was given none.
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory((ProjectDialogsQ(target) + "/P_" + stamp).toStdString()));
    const DuplicateProjectRequest& request = dialog.Request();
    EXPECT_TRUE(request.sourceFolder.isEmpty());
    EXPECT_EQ(request.targetFolder, ProjectDialogsQ(target) + "/P_" + stamp + "/");
    EXPECT_EQ(request.newProjectFile, expected);
    EXPECT_EQ(request.copyResources, 1);
    EXPECT_EQ(request.locateOutputProject, 1);
    // All four check boxes are stored in the preferences the dialog was given, which is why the
    // next dialog opens with them checked.
    const S_DuplicateOptions stored = LoadDuplicateOptions(prefs);
    EXPECT_TRUE(stored.appendDate && stored.createSubFolder && stored.duplicateResource && stored.locateOutputProject);

    // Reopened: the boxes come back checked; an existing output file asks first.
    CDuplicateProjectDlg again(prefs, "P", ProjectDialogsQ(target));
    EXPECT_TRUE(Child<QCheckBox>(&again, "1038")->isChecked());
    // An existing output file, not just an existing folder, brings up the overwrite question. The
    // message differs from the new project's and uses no folder path.
    WriteFileText(expected.toStdString(), "");
    guitest::answers = {platform::IDNO};
    again.accept();
    ASSERT_EQ(guitest::boxes.size(), 1u);
    EXPECT_EQ(guitest::boxes[0].text,
              "The project file already exists. All previous information could be overwritten "
              "and lost. Would you like to clean it anyway?");
    EXPECT_NE(again.result(), QDialog::Accepted);

    // A target that cannot hold the folder.
    CDuplicateProjectDlg broken(prefs, "P", ProjectDialogsQ(dir_.file("missing/deeper")));
    guitest::boxes.clear();
    broken.accept();
    ASSERT_EQ(guitest::boxes.size(), 1u);
    EXPECT_EQ(guitest::boxes[0].text, "Can't create the specified folder.\r\nFolder Path:\"" +
                                          dir_.file("missing/deeper/P_" + stamp.toStdString()) + "\"");
}

// Left untouched, the import dialog answers mode 0; choosing radio 1044 makes it 1.
TEST_F(DialogTest, ImportTypeAndAbout) {
    CImportProjectDlg untouched;
    untouched.accept();
    EXPECT_EQ(untouched.Mode(), 0);
    CImportProjectDlg replace;
    Child<QRadioButton>(&replace, "1044")->setChecked(true);
    replace.accept();
    EXPECT_EQ(replace.Mode(), 1);

    // The version label appends the build in parentheses only when the build text is not empty.
    CAboutDlg about("V1.0.0", "rc1");
    EXPECT_EQ(about.windowTitle(), "About Soundbench");
    EXPECT_EQ(Child<QLabel>(&about, "1022")->text(), "V1.0.0(rc1)");
    CAboutDlg release("V1.0.0", "");
    EXPECT_EQ(Child<QLabel>(&release, "1022")->text(), "V1.0.0");

    // Each small dialog is laid out wide enough for its title and shows its labels.
    ChangeChipDlg chip(ProjectDialogsQ(dir_.file("bin")), "X");
    // Each dialog must be at least 360 wide and 100 wider than its title text in its own font. Its
    // height must also cover the minimum size hint, so no label is clipped.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&untouched, &about, &chip}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        EXPECT_GE(dialog->width(), 360);
        EXPECT_GE(dialog->width(), dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 100);
        EXPECT_GE(dialog->height(), dialog->minimumSizeHint().height());
    }
    QStringList labels;
    for (const QLabel* label : chip.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Chip Series") && labels.contains("Chip Name")) << labels.join(", ").toStdString();
}

// Each name holds one of * ? < > | (the first also has a folder part). OnBrowse answers with
// exactly one box and leaves the text as typed.
TEST_F(DialogTest, EditBrowseRefusesIllegalNamesBeforeAnyDialog) {
    CQxEditBrowseCtrl box("1010");
    box.SetFileMode(QString(), "Executable (*)");
    bool dialogOpened = false;
    // Any modal window that does appear is flagged and closed. processEvents runs later so a file
    // dialog queued rather than shown directly would still be caught.
    const guitest::ModalWatch watch = guitest::WhenModal([&](QWidget* modal) {
        dialogOpened = true;
        modal->close();
    });
    for (const char* name : {"/opt/a*b", "c?d", "e<f", "g>h", "i|j"}) {
        box.SetText(name);
        guitest::boxes.clear();
        box.OnBrowse();
        EXPECT_EQ(guitest::boxes.size(), 1u) << name;
        EXPECT_EQ(box.Text(), name);
    }
    QApplication::processEvents();
    EXPECT_FALSE(dialogOpened);
}

// Pointing at the real delivery folder lets FillBuildMacros produce the full macro table. The
// dialog lists 8 rows with the first macro first, and the run-method box starts at index 3.
TEST_F(DialogTest, BuildSettingsStoreOnOkOnly) {
    app_.SetProgramPath(ProjectDialogsQ(testing_support::BinDir() + "/soundbench"));
    const BuildMacros macros = FillBuildMacros(app_);
    Preferences prefs;
    {
        CBuildConfigDlg dialog(app_, macros);
        auto* table = Child<CQxListCtrl>(&dialog, "1014");
        ASSERT_EQ(table->rowCount(), 8);
        EXPECT_EQ(table->item(0, 0)->text(), macros[0].first);
        EXPECT_EQ(Child<QComboBox>(&dialog, "1015")->currentIndex(), 3);
        // Cancel: nothing stored.
        dialog.reject();
        // Rejecting writes nothing, so Run_Method is still unset.
        EXPECT_FALSE(prefs.Value(Preferences::kBuildOptions, "Run_Method").isValid());
    }
    {
        CBuildConfigDlg dialog(app_, macros);
        auto* command = Child<CQxEditBrowseCtrl>(&dialog, "1010");
        // The absolute command is refused with one box captioned "Config Build Tool". The Command
        // key stays unset while the dialog is open.
        command->SetText("/opt/tools/make.cmd");
        dialog.accept();
        ASSERT_EQ(guitest::boxes.size(), 1u);
        EXPECT_EQ(guitest::boxes[0].caption, "Config Build Tool");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(prefs.Value(Preferences::kBuildOptions, "Command").isValid());

        // A path relative to "." is accepted and stored under the program-folder macro as
        // "$(EXE_DIRECTORY)/tool.sh". The other keys are written alongside it.
        command->SetText("./tool.sh");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A fresh Preferences reads back what the accepted dialog wrote.
    Preferences stored;
    EXPECT_EQ(stored.Value(Preferences::kBuildOptions, "Command").toString(), "$(EXE_DIRECTORY)/tool.sh");
    EXPECT_EQ(stored.Value(Preferences::kBuildOptions, "Run_Method").toInt(), 3);
    for (const char* key : {"Argument", "Project", "InitDir", "Enable"})
        EXPECT_TRUE(stored.Value(Preferences::kBuildOptions, key).isValid()) << key;

    // Reopened, it shows what was stored; the fields no build reads are read-only, and the project
    // file is the tool project the build converts.
    const std::string twp = dir_.file("Proj/AudioRes/AudioRes.twp");
    // The project and its tool project are set, so the reopened dialog can show the .twp path.
    app_.SetProjectPath(ProjectDialogsQ(dir_.file("Proj/Proj.sbp")), AppState::kProjectFile);
    app_.SetProjectPath(ProjectDialogsQ(twp), AppState::kToolProject);
    CBuildConfigDlg reopened(app_, macros);
    auto* command = Child<CQxEditBrowseCtrl>(&reopened, "1010");
    EXPECT_EQ(command->Text(), "$(EXE_DIRECTORY)/tool.sh");
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(&reopened, "1011")->isEnabled());
    auto* project = Child<CQxEditBrowseCtrl>(&reopened, "1013");
    EXPECT_EQ(project->Text(), ProjectDialogsQ(twp));
    EXPECT_FALSE(project->isEnabled());
    EXPECT_TRUE(Child<QLabel>(&reopened, "note")->text().contains("no build reads them"));
}

// The table holds two rows in 1:2 column shares. CopyCell with no selection copies nothing and
// shows no box.
TEST_F(DialogTest, QxListCtrlCopiesOneCell) {
    CQxListCtrl list("1014");
    list.SetColumnShares({1, 2});
    list.AddRow({"$(EXE_DIRECTORY)", "/opt/sb/bin"});
    list.AddRow({"$(PROJECT_NAME)", "Demo"});
    list.CopyCell(1, 1);
    EXPECT_TRUE(guitest::boxes.empty()) << "nothing selected";
    // Gives the view a size, so the second row's value cell has an area to click.
    list.resize(300, 200);
    list.selectRow(1);
    // A right click on the second row's value cell.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.visualItemRect(list.item(1, 1)).center());
    EXPECT_EQ(QApplication::clipboard()->text(), "Demo");
    ASSERT_EQ(guitest::boxes.size(), 1u);
    EXPECT_EQ(guitest::boxes[0].text, "Text \"Demo\" is copied to clipboard.");
}

// The program folder gets real copies of the catalogue, the settings component and the .ini, plus
// a one-line AudioRes template. LoadProgramSettings reads them before the frame is built.
TEST_F(DialogTest, NewProjectThroughTheProjectCommands) {
    // A delivery folder of its own: the program's chip list and settings component, the templates.
    const std::string bin = testing_support::BinDir();
    for (const char* file : {"ChipProperty.cfg", "Vexwrap.so", "soundbench.ini"})
        fs::copy_file(bin + "/" + file, dir_.file(std::string("bin/") + file), fs::copy_options::overwrite_existing);
    fs::create_directories(dir_.path() / "Templates/AudioRes");
    WriteFileText(dir_.file("Templates/AudioRes/AudioRes.twp"), "[Project]\n");
    fs::create_directories(dir_.path() / "work");
    app_.LoadProgramSettings();
    MainFrame frame(app_, S_ConsoleOptions{});
    // The new-project dialog opened by the command is filled with base folder "work" and name
    // "Fresh", then accepted.
    const guitest::ModalWatch watch = guitest::WhenModal([&](QWidget* modal) {
        Child<QLineEdit>(modal, "1032")->setText(ProjectDialogsQ(dir_.file("work")));
        Child<QLineEdit>(modal, "1031")->setText("Fresh");
        static_cast<QDialog*>(modal)->accept();
    });
    frame.Projects().OnCommand(kCmdNewProject);
    const std::string sbp = dir_.file("work/Fresh/Fresh.sbp");
    EXPECT_TRUE(fs::exists(sbp));
    // The command creates the .sbp, makes it the current project and writes a Device entry under
    // Project_Info. It also copies the AudioRes template into the project folder.
    EXPECT_EQ(app_.GetProjectPath(AppState::kProjectFilePath), ProjectDialogsQ(sbp));
    EXPECT_EQ(GetProfileString(sbp, "Project_Info", "Device", ""), "KV3310");
    EXPECT_TRUE(fs::exists(dir_.file("work/Fresh/AudioRes/AudioRes.twp")));
}

// The guide is found through UserGuidePath from the program folder and must carry its title.
TEST(UserGuide, IsInstalledBesideTheProgramFolderWithItsPictures) {
    const QString guide = UserGuidePath(ProjectDialogsQ(testing_support::BinDir()));
    ASSERT_TRUE(QFileInfo(guide).isFile()) << guide.toStdString();
    const std::string html = testing_support::ReadFileText(guide.toStdString());
    EXPECT_NE(html.find("<title>Soundbench GUI User Guide</title>"), std::string::npos);
    // Every picture it shows is there (one that may be missing hides itself).
    const QRegularExpression image(R"re(<img src="([^"]+)"([^>]*)>)re");
    int pictures = 0;
    for (auto it = image.globalMatch(QString::fromStdString(html)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(2).contains("onerror")) continue;
        ++pictures;
        EXPECT_TRUE(QFileInfo(QFileInfo(guide).dir().filePath(match.captured(1))).isFile())
            << match.captured(1).toStdString();
    }
    EXPECT_GE(pictures, 2);
}
