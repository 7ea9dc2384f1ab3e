// The project commands end to end, headless: a recording plug-in as the page, the settings
// component's stand-in, scripted file dialogs, project dialogs and message boxes.
#include "workbench/ProjectService.h"

#include "platform/DynamicLoader.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "tests/workbench/plugins/RecorderState.h"
#include "workbench/AppState.h"
#include "workbench/FrameController.h"
#include "workbench/LinkManager.h"
#include "workbench/PluginHost.h"
#include "workbench/VexilonSettingsBridge.h"

#include "QStringPrinter.h"
#include "BoxRecorder.h"
#include "test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

using testing_support::boxAnswers;
using testing_support::BoxTexts;
using testing_support::shownBoxes;

// Keeps only each appended tab's data value, so TabCount and TabData answer consistently with what
// the host added. The index passed to TabData must be below TabCount.
class NoTabs : public TabSink {
public:
    QWidget* HostWidget() override { return nullptr; }
    void AppendTab(const QString&, int, quint32 data) override { data_.push_back(data); }
    int TabCount() override { return static_cast<int>(data_.size()); }
    quint32 TabData(int index) override { return data_[static_cast<size_t>(index)]; }
    void SelectTab(int) override {}
    void SetTabsVisible(bool) override {}

private:
    std::vector<quint32> data_;
};

// Drops every message and row the plug-in host sends, so host output opens no window.
class NoMessages : public HostMessages {
public:
    void ShowMessageBox(const QString&, int) override {}
    void OutputRow(const QString&, int) override {}
};

// Records the last progress percentage (-1 until one is set) and counts title refreshes. The
// output pane is always reported visible.
class CountingView : public FrameView {
public:
    void PaneChanged(Pane) override {}
    bool IsOutputPaneVisible() override { return true; }
    void ShowOutputPane() override {}
    void SetProgress(int percent) override { progress = percent; }
    void RefreshTitle() override { ++titles; }
    int progress = -1;
    int titles = 0;
};

// Answers every dialog from fields the tests set beforehand and records what was asked. An empty
// choice, newFile or duplicate target file reads as the user cancelling. The start folder and
// suggested name passed in are kept for later checks.
class ScriptedSeams : public FileChooser, public ProjectDialogs, public ShellOpener {
public:
    bool Choose(const S_FileDialogSpec& ask, const QString& start, QString* path) override {
        asked.push_back(ask.title);
        startFolder = start;
        if (choice.isEmpty()) return false;
        *path = choice;
        return true;
    }
    bool NewProject(QString* file, QString* chip) override {
        if (newFile.isEmpty()) return false;
        // The parent folder is created before the file is returned, so New finds it present.
        fs::create_directories(fs::path(newFile.toStdString()).parent_path());
        *file = newFile;
        *chip = newChip;
        return true;
    }
    bool DuplicateProject(const QString& name, const QString& start, DuplicateProjectRequest* request) override {
        suggested = name;
        startFolder = start;
        if (duplicate.newProjectFile.isEmpty()) return false;
        *request = duplicate;
        return true;
    }
    // Always accepts, reporting importMode as the chosen type, and logs the question so tests can
    // tell it was shown.
    bool ImportType(int* mode) override {
        asked.push_back("Import Type");
        *mode = importMode;
        return true;
    }
    // Changing the chip is always cancelled.
    bool ChangeChip(const QString&, QString*) override { return false; }
    // The file asked for is logged. Returning fileManager tells the service whether showing it
    // worked, so false takes the path where no file manager is available.
    bool ShowFile(const QString& file) override {
        shown << file;
        return fileManager;
    }
    // Bundles this object as the file chooser, the project dialogs and the shell opener. It also
    // adds the changed-on-disk question, which logs "<what>: <path>" and the Yes text, then
    // returns changedAnswer.
    S_ProjectSeams All() {
        S_ProjectSeams all{this, this, this};
        all.askChangedOnDisk = [this](const QString& what, const QString& path, const QString&,
                                      const QString& yesDoes) {
            changedAsked << what + QStringLiteral(": ") + path;
            changedYes << yesDoes;
            return changedAnswer;
        };
        return all;
    }

    QString choice;
    QString newFile, newChip;
    DuplicateProjectRequest duplicate;
    int importMode = 0;
    std::vector<std::string> asked;
    QString startFolder, suggested;
    QStringList shown;
    bool fileManager = true;
    QStringList changedAsked;
    QStringList changedYes;
    // By default the file on disk is kept.
    workbench_base::E_ChangedOnDisk changedAnswer = workbench_base::kKeepOnDisk;
};

// <root>/bin/soundbench with a recording page plug-in, the chip list, the settings component and the
// old build tool's Tarn.cfg; <root>/Templates/AudioRes; projects below <root>/work.
class ProjectServiceTest : public testing::Test {
protected:
    // Builds a program tree in a temporary root: the chip list and settings library copied from
    // the build, the recorder plug-in as the only page plug-in, and a build tool with its config.
    // Order matters here. The program path and settings are loaded before PluginHost looks in the
    // plug-in folder, and the frame, the bridge and the service are built after the host's Create.
    ProjectServiceTest() {
        for (const char* folder : {"bin/Plugins", "bin/Tool/Tonewright_V3", "Templates/AudioRes", "work"})
            fs::create_directories(root_.path() / folder);
        const std::string bin = testing_support::BinDir();
        fs::copy_file(bin + "/ChipProperty.cfg", root_.file("bin/ChipProperty.cfg"));
        fs::copy_file(bin + "/Vexwrap.so", root_.file("bin/Vexwrap.so"));
        fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/recorder.so",
                      root_.file("bin/Plugins/Respane.so"));
        WriteFileText(root_.file("bin/Tool/Tonewright_V3/Tonewright"), "tool");
        // The tool config carries a known version, 3.0.7, which a save with the copy switches on
        // puts into the tool project.
        WriteFileText(root_.file("bin/Tool/Tonewright_V3/Tarn.cfg"), "[IDESystem]\nKDQVersion=3.0.7\n");
        // The template's empty BodyName lets tests see whether a save copied the chip into it.
        WriteFileText(root_.file("Templates/AudioRes/AudioRes.twp"), "[Project]\nBodyName=\n[Resources]\n");
        WriteSettings(0);
        app_.SetProgramPath(Q(root_.file("bin/soundbench")));
        app_.LoadProgramSettings();
        host_ = std::make_unique<PluginHost>(app_, links_, &tabs_, &hostMessages_,
                                             app_.GetAppPath(AppState::kPluginFolder), false);
        EXPECT_TRUE(host_->Create());
        frame_ = std::make_unique<FrameController>(app_, host_.get(), &view_, S_ConsoleOptions{});
        leds_ = std::make_unique<VexilonSettingsBridge>(app_.GetAppPath(AppState::kProgramFolder));
        // The service is given app_, links_, the host, the frame, the view and the bridge, so all
        // of them must outlive it. It is declared after them, so it is destroyed before them.
        service_ = std::make_unique<ProjectService>(app_, links_, host_.get(), *frame_, &view_, *leds_, seams_.All());
        // The boxes of setting up are not the test's.
        shownBoxes.clear();
    }

    // Rewrites the program's INI with both copy switches set to the given value and reloads it
    // into app_. The Version 1.0.0 written here is where a new project's V1.0.0 comes from.
    void WriteSettings(int copySwitches) {
        WriteFileText(root_.file("bin/soundbench.ini"),
                      "[Main]\nVersion=1.0.0\n[Setting]\nCopyBodyNameToTWP=" + std::to_string(copySwitches) +
                          "\nCopyToolVerToTWP=" + std::to_string(copySwitches) + "\n");
        app_.LoadProgramSettings();
    }
    // Reaches the recorder plug-in's shared state through the RecorderState_ function exported by
    // the first loaded module. Tests read from it what the page was asked to do, and set through
    // it how the page answers.
    RecorderState& Page() {
        auto state =
            reinterpret_cast<PFN_RecorderState>(platform::ModuleSymbol(host_->Modules().at(0), "RecorderState_"));
        return *state();
    }
    std::string Work(const std::string& name) const { return root_.file("work/" + name); }
    // A project made by New: work/<name>/<name>.sbp for the chip.
    QString NewProject(const std::string& name, const char* chip = "KV3310") {
        seams_.newFile = Q(Work(name + "/" + name + ".sbp"));
        seams_.newChip = chip;
        service_->OnCommand(kCmdNewProject);
        seams_.newFile.clear();
        return Q(Work(name + "/" + name + ".sbp"));
    }
    QString OpenProjectFile() { return app_.GetProjectPath(AppState::kProjectFilePath); }
    QStringList OutputRows() const {
        QStringList rows;
        // Collects the Output pane's rows as text at the moment of the call.
        for (size_t i = 0; i < frame_->OutputPane().Rows().size(); ++i) rows << frame_->OutputPane().RowText(i);
        return rows;
    }

    testing_support::TempDir root_;
    AppState app_;
    CLinkManager links_;
    NoTabs tabs_;
    NoMessages hostMessages_;
    CountingView view_;
    ScriptedSeams seams_;
    std::unique_ptr<PluginHost> host_;
    std::unique_ptr<FrameController> frame_;
    std::unique_ptr<VexilonSettingsBridge> leds_;
    std::unique_ptr<ProjectService> service_;
    testing_support::BoxRecorder boxes_;  // last: it goes first
};

// The text shown for an unsupported device, with the name in brackets; an empty name gives "Device
// []".
const std::string kDeviceMessage(const std::string& device) {
    return "Device [" + device + "] is not supported so far.\n\nPlease try the other device. Thanks.";
}

}  // namespace

// The new project text is a fixed template with only the chip and the version filled in, and its
// tool project path is relative to the project folder.
TEST(NewProjectText, IsTheTemplateWithChipAndVersion) {
    EXPECT_EQ(ProjectService::NewProjectText("KV3310", "V1.0.0").toStdString(),
              "[Project_Info]\nDevice=KV3310\nUseTonewrightType=1\nVersion=V1.0.0\n\n"
              "[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n\n\n"
              "[OutputPath]\nIOPath=../\nVXLPath=../\n\n"
              "[Audio - Internal Instrument Definition Table File]\n\n"
              "[Audio - Internal Definition File]\n\n"
              "[Json]\n\n\n"
              "[Project_Status]\nEnforceRebuild=1\n");
}

// New writes the template, copies the AudioRes template beside it, opens the project and tells the
// page once, all without a message box.
TEST_F(ProjectServiceTest, NewProjectIsWrittenAndOpened) {
    const QString file = NewProject("P");
    const std::string sbp = file.toStdString();
    EXPECT_EQ(OpenProjectFile(), file);
    EXPECT_EQ(app_.GetChipName(), "KV3310");
    EXPECT_EQ(GetProfileString(sbp, "Project_Info", "Device", ""), "KV3310");
    EXPECT_EQ(GetProfileString(sbp, "Project_Info", "Version", ""), "V1.0.0");
    EXPECT_EQ(GetProfileString(sbp, "Project_Status", "EnforceRebuild", ""), "1");
    // The stored value is the relative path followed, after a comma, by the absolute path resolved
    // against the project folder.
    EXPECT_EQ(GetProfileString(sbp, "TonewrightPrj", "PrjPath", ""),
              "AudioRes/AudioRes.twp," + Work("P/AudioRes/AudioRes.twp"));
    EXPECT_TRUE(fs::exists(Work("P/AudioRes/AudioRes.twp")));
    // LF kept by the later profile writes.
    EXPECT_EQ(ReadFileText(sbp).find('\r'), std::string::npos);
    QStringList recent;
    app_.GetRecentProjects(&recent);
    EXPECT_EQ(recent.value(0), file);
    // Exactly one open reached the page plug-in.
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_OPEN_PROJECT).size(), 1u);
    // The streamed message is only evaluated when the expectation fails, and the list is not empty
    // then, so indexing [0] is in range.
    EXPECT_TRUE(shownBoxes.empty()) << BoxTexts()[0];
}

TEST_F(ProjectServiceTest, NewProjectMovesAsideOnlyAFolderThatHeldAProject) {
    // Keep holds notes.txt but no project, so New writes into it as it is: the note survives and
    // no .old folder is made.
    fs::create_directories(Work("Keep"));
    WriteFileText(Work("Keep/notes.txt"), "mine");
    NewProject("Keep");
    EXPECT_EQ(ReadFileText(Work("Keep/notes.txt")), "mine");
    EXPECT_FALSE(fs::exists(Work("Keep.old")));

    // A folder with a project starts empty; everything that was in it, links as links, moves to a
    // new sibling (never onto one that exists), and the Output pane says where.
    fs::create_directories(Work("Old/sub"));
    // Old.old already exists, so the move has to pick the next free name, Old.old-2, and leave
    // Old.old empty and untouched.
    fs::create_directories(Work("Old.old"));
    WriteFileText(Work("Old/Old.sbp"), "[Project_Info]\nDevice=KV3310\n");
    WriteFileText(Work("Old/sub/a.wav"), "a");
    // The symlink into Keep must be moved as a link, not followed and copied.
    fs::create_directory_symlink(Work("Keep"), Work("Old/sub/link"));
    fs::permissions(Work("Old"), fs::perms(0750));
    // The folder made again keeps the old mode whatever the umask would cut from it.
    const mode_t umaskBefore = ::umask(077);
    NewProject("Old");
    ::umask(umaskBefore);
    EXPECT_EQ(ReadFileText(Work("Old.old-2/Old.sbp")), "[Project_Info]\nDevice=KV3310\n");
    EXPECT_EQ(ReadFileText(Work("Old.old-2/sub/a.wav")), "a");
    EXPECT_TRUE(fs::is_symlink(Work("Old.old-2/sub/link")));
    EXPECT_TRUE(fs::is_empty(Work("Old.old")));
    EXPECT_FALSE(fs::exists(Work("Old/sub")));
    EXPECT_EQ(fs::status(Work("Old")).permissions(), fs::perms(0750));
    // The project file in the emptied folder is a fresh one, with the rebuild flag set.
    EXPECT_EQ(GetProfileString(Work("Old/Old.sbp"), "Project_Status", "EnforceRebuild", ""), "1");
    EXPECT_EQ(OpenProjectFile(), Q(Work("Old/Old.sbp")));
    EXPECT_TRUE(
        OutputRows().contains(Q("The previous contents of " + Work("Old") + " were moved to " + Work("Old.old-2"))))
        << OutputRows().join("\n").toStdString();
}

TEST_F(ProjectServiceTest, NewProjectRefusesNamesThatLeaveTheirFolder) {
    fs::create_directories(Work("base"));
    WriteFileText(Work("a.sbp"), "[Project_Info]\n");
    WriteFileText(Work("keep.txt"), "keep");
    // None of these three paths may be used. Each must produce exactly one invalid-path box, and
    // the boxes are cleared per path so the count holds for each one.
    for (const std::string& path : {Work("base/../.."), Work("base/./."), Work("base/a/b/a/b.sbp")}) {
        shownBoxes.clear();
        seams_.newFile = Q(path);
        seams_.newChip = "KV3310";
        service_->OnNewProject();
        ASSERT_EQ(shownBoxes.size(), 1u) << path;
        EXPECT_EQ(shownBoxes[0].text, "File path is invalid.\nPath:" + path);
    }
    // The neighbouring files survive and no project is open, so each refusal came before any move,
    // write or open.
    EXPECT_TRUE(fs::exists(Work("keep.txt")));
    EXPECT_TRUE(fs::exists(Work("a.sbp")));
    EXPECT_FALSE(app_.HasProject());
}

TEST_F(ProjectServiceTest, NewProjectStopsWhenItsFileCannotBeMade) {
    // A folder occupying the file's path makes the write fail. The box gives the path and the
    // system's reason on lines separated by CR LF.
    fs::create_directories(Work("P/P.sbp"));  // a folder where the file should go
    NewProject("P");
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].text, "Create project file fail.\r\nFile Path:" + Work("P/P.sbp") + "\r\ncannot replace " +
                                      Work("P/P.sbp") + ": Is a directory");
    EXPECT_EQ(shownBoxes[0].caption, "Create Project Fail");
    // Nothing is left open after the failure.
    EXPECT_FALSE(app_.HasProject());
}

TEST_F(ProjectServiceTest, OpenChecksTheDeviceBeforeTheExtension) {
    const QString current = NewProject("Current");
    // Every case must be refused with exactly its message, while the current project stays open
    // and the file stays unwritten. devicefree.txt shows the device is checked before the
    // extension. other.txt, whose lowercase device passes, is then refused for its extension. The
    // two byte-string cases are built with explicit lengths because they contain zero bytes; built
    // from the literal alone, each string would end at the first zero.
    const struct {
        std::string file;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty.sbp", "[Project_Info]\nDevice=\n", kDeviceMessage("")},
        {"unknown.sbp", "[Project_Info]\nDevice=ZZ9000\n", kDeviceMessage("ZZ9000")},
        {"devicefree.txt", "[Project_Info]\n", kDeviceMessage("")},
        {"other.txt", "[Project_Info]\nDevice=kv3310\n", "Unsupported project extension \".txt\""},
        // Files that are no project text are named with what is wrong.
        {"zero.sbp", "", "The project file \"" + Work("zero.sbp") + "\" is empty."},
        {"blank.sbp", " \r\n\r\n", "The project file \"" + Work("blank.sbp") + "\" is empty."},
        {"utf16.sbp", std::string("\xFF\xFE[\0P\0]\0", 8),
         "The project file \"" + Work("utf16.sbp") + "\" is UTF-16 text, not UTF-8."},
        {"binary.sbp", std::string("PK\x03\x04\x14\0\0\0", 8),
         "The project file \"" + Work("binary.sbp") + "\" is not a text file."},
    };
    for (const auto& c : cases) {
        shownBoxes.clear();
        WriteFileText(Work(c.file), c.text);
        seams_.choice = Q(Work(c.file));
        service_->OnCommand(kCmdOpenProject);
        ASSERT_EQ(shownBoxes.size(), 1u) << c.file;
        EXPECT_EQ(shownBoxes[0].text, c.message);
        EXPECT_EQ(OpenProjectFile(), current) << "the current project stays open";
        EXPECT_EQ(ReadFileText(Work(c.file)), c.text) << "nothing written";
    }
    // Every refusal uses this caption; only the last case's box is still recorded at this point.
    EXPECT_EQ(shownBoxes[0].caption, "Project Invalid");
    // An upper-case .SBP extension is accepted, and the chip is taken from the file's Device key.
    WriteFileText(Work("Upper.SBP"), "[Project_Info]\nDevice=KX2300\n");
    seams_.choice = Q(Work("Upper.SBP"));
    shownBoxes.clear();
    service_->OnCommand(kCmdOpenProject);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_EQ(OpenProjectFile(), Q(Work("Upper.SBP")));
    EXPECT_EQ(app_.GetChipName(), "KX2300");
    // The chooser logs each dialog's title; Open asked with "Open Project".
    EXPECT_EQ(seams_.asked.back(), "Open Project");
}

// What opening fills into a project file is said and marks the project modified; a saved
// project opens without a single byte written.
TEST_F(ProjectServiceTest, OpeningSaysWhatItChangedAndChangesNothingTwice) {
    fs::create_directories(Work("R"));
    const std::string sbp = Work("R/R.sbp");
    // The file lacks the tool project path and the output paths, so opening fills them in.
    WriteFileText(sbp, "[Project_Info]\nDevice=KV3310\nVersion=V1.0.0\n");
    seams_.choice = Q(sbp);
    service_->OnCommand(kCmdOpenProject);
    ASSERT_EQ(OpenProjectFile(), Q(sbp));
    // The Output row names each filled key as "[section] key". Device was already present, so it
    // is not named.
    const QString said = OutputRows().filter("was brought up to date when it opened").value(0);
    EXPECT_TRUE(said.startsWith(Q("The project file \"" + sbp + "\" was brought up to date when it opened: ")))
        << OutputRows().join("\n").toStdString();
    for (const char* key : {"[TonewrightPrj] PrjPath", "[OutputPath] IOPath", "[OutputPath] VXLPath"})
        EXPECT_TRUE(said.contains(key)) << key;
    EXPECT_FALSE(said.contains("Device"));
    // Filling keys counts as an unsaved change.
    EXPECT_EQ(app_.IsProjectModified(), 1);

    // After a save, a close and a reopen from the same chosen file, the bytes must be identical
    // and no row may say anything was filled, so a second opening finds nothing to fill.
    ASSERT_EQ(service_->SaveProject(0), 1);
    const std::string saved = ReadFileText(sbp);
    service_->OnCommand(kCmdCloseProject);
    service_->OnCommand(kCmdOpenProject);
    ASSERT_EQ(OpenProjectFile(), Q(sbp));
    EXPECT_EQ(ReadFileText(sbp), saved);
    EXPECT_EQ(app_.IsProjectModified(), 0);
    EXPECT_TRUE(OutputRows().filter("was brought up to date").isEmpty());
}

// The opening's repairs are the project's unsaved change: a save that fails leaves the file as it
// was before the opening; the next save that gets through writes them.
TEST_F(ProjectServiceTest, AFailedSaveLeavesTheFileAsItWasBeforeTheOpening) {
    fs::create_directories(Work("F"));
    const std::string sbp = Work("F/F.sbp");
    const std::string text = "[Project_Info]\nDevice=KV3310\n";
    WriteFileText(sbp, text);
    seams_.choice = Q(sbp);
    service_->OnCommand(kCmdOpenProject);
    ASSERT_EQ(OpenProjectFile(), Q(sbp));
    // Opening has already written its repairs to disk at this point.
    ASSERT_NE(ReadFileText(sbp), text) << "the opening filled keys in";
    // With saveResult 0 the page refuses to save, and with 0 passed to SaveProject no offer to
    // force is made.
    Page().saveResult = 0;
    EXPECT_EQ(service_->SaveProject(0), 0);
    // The failed save restores the bytes from before the opening, even though the opening had
    // written to the file.
    EXPECT_EQ(ReadFileText(sbp), text);
    EXPECT_EQ(app_.IsProjectModified(), 1);

    Page().saveResult = 1;
    ASSERT_EQ(service_->SaveProject(0), 1);
    // The next successful save writes the repairs: the relative and absolute tool path pair, and
    // IOPath "../".
    EXPECT_EQ(GetProfileString(sbp, "TonewrightPrj", "PrjPath", ""),
              "AudioRes/AudioRes.twp," + Work("F/AudioRes/AudioRes.twp"));
    EXPECT_EQ(GetProfileString(sbp, "OutputPath", "IOPath", ""), "../");
}

// A project file another window or program changed after this one read it: a save asks, and keeps
// it, reloads it or overwrites it as answered. The window's own writes (the opening, saves, the
// rebuild flag of a settings change) are no change.
TEST_F(ProjectServiceTest, AProjectFileChangedOnDiskIsNeverOverwrittenUnasked) {
    const std::string sbp = NewProject("P").toStdString();
    // The window's own writes in between (a save, and the rebuild flag written through app_) must
    // not count as changes on disk, so no question may be asked.
    ASSERT_EQ(service_->SaveProject(1), 1);
    app_.WriteEnforceRebuild(1);
    ASSERT_EQ(service_->SaveProject(1), 1);
    ASSERT_EQ(service_->SaveProject(1), 1);
    EXPECT_EQ(seams_.changedAsked, QStringList{});

    // The other window chose another chip and saved.
    std::string theirs = ReadFileText(sbp);
    const size_t device = theirs.find("Device=KV3310");
    ASSERT_NE(device, std::string::npos);
    // 13 is the length of "Device=KV3310", so the replacement swaps only the chip.
    theirs.replace(device, 13, "Device=KV3320");
    const QString kept = Q("Save cancelled: the project file " + sbp +
                           " was changed on disk after it was read here; it is kept as it "
                           "is.");
    const QString reloaded = Q("The project was reloaded from " + sbp + "; the changes made here are dropped.");
    struct Case {
        workbench_base::E_ChangedOnDisk answer;
        int saved;
        bool fileIsTheirs;
        const char* chipHere;
        int modified;  // the title's "*"
        bool pluginsSaved;
        QString said;
    };
    // Keep saves nothing, leaves their file and stays modified. Overwrite replaces their file with
    // this window's KV3310 and saves the pages. Reload leaves their file and takes KV3320 from it,
    // unmodified, with no page save.
    const Case cases[] = {
        {workbench_base::kKeepOnDisk, 0, true, "KV3310", 1, false, kept},
        {workbench_base::kOverwriteDisk, 1, false, "KV3310", 0, true, {}},
        {workbench_base::kReloadFromDisk, 1, true, "KV3320", 0, false, reloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Each case starts from their version on disk with the window and page both modified, so
        // every save has to ask.
        WriteFileText(sbp, theirs);
        app_.SetModified(1);
        // The page's unsaved edits make the Yes text name that page at its end.
        Page().modified = 1;
        seams_.changedAsked.clear();
        seams_.changedAnswer = c.answer;
        const size_t savesBefore = Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size();
        EXPECT_EQ(service_->SaveProject(1), c.saved);
        Page().modified = 0;
        EXPECT_EQ(seams_.changedAsked, QStringList{Q("The project: " + sbp)});
        // Yes reopens the whole project: the page with unsaved edits is named as losing them.
        EXPECT_TRUE(seams_.changedYes.last().startsWith("reopen the whole project from disk"));
        EXPECT_TRUE(seams_.changedYes.last().endsWith(u"(Respane)")) << seams_.changedYes.last().toStdString();
        EXPECT_EQ(ReadFileText(sbp) == theirs, c.fileIsTheirs);
        EXPECT_EQ(GetProfileString(sbp, "Project_Info", "Device", ""), c.fileIsTheirs ? "KV3320" : "KV3310");
        EXPECT_EQ(app_.GetChipName(), c.chipHere);
        EXPECT_EQ(app_.IsProjectModified(), c.modified);
        EXPECT_EQ(Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size() > savesBefore, c.pluginsSaved);
        // Keep and reload each write one row; overwrite writes none.
        EXPECT_EQ(OutputRows(), c.said.isEmpty() ? QStringList{} : QStringList{c.said});
    }
    // The reloaded file is what the next save compares with.
    seams_.changedAsked.clear();
    // After the reload, the reloaded bytes are what the next save compares against, so this save
    // asks nothing.
    EXPECT_EQ(service_->SaveProject(1), 1);
    EXPECT_EQ(seams_.changedAsked, QStringList{});

    // Without anyone to ask (command-line mode) the file is kept.
    WriteFileText(sbp, theirs + "\n");
    // Seams built from the three interfaces alone leave askChangedOnDisk unset, which is what
    // takes the unasked path.
    service_ = std::make_unique<ProjectService>(app_, links_, host_.get(), *frame_, &view_, *leds_,
                                                S_ProjectSeams{&seams_, &seams_, &seams_});
    EXPECT_EQ(service_->SaveProject(0), 0);
    EXPECT_EQ(ReadFileText(sbp), theirs + "\n");
    EXPECT_EQ(OutputRows(), QStringList{kept});
}

// A tool project that is no profile text stops the save before anyone writes into it.
TEST_F(ProjectServiceTest, SaveLeavesAToolProjectOfAnotherKindAlone) {
    NewProject("T");
    const std::string twp = app_.GetProjectPath(AppState::kToolProjectPath).toStdString();
    // The tool project is replaced by UTF-16 bytes with embedded zeros, so the length is passed
    // explicitly. The file must stay byte for byte, and no page save may happen.
    const std::string utf16("\xFF\xFE[\0R\0e\0s\0]\0\n\0", 14);
    WriteFileText(twp, utf16);
    app_.SetModified(1);
    EXPECT_EQ(service_->SaveProject(0), 0);
    EXPECT_EQ(ReadFileText(twp), utf16);
    EXPECT_EQ(OutputRows(), QStringList{Q("The Tonewright project \"" + twp +
                                          "\" is UTF-16 text, not UTF-8; nothing is written to it.")});
    EXPECT_TRUE(Page().Of(PLUGIN_ACTION_SAVE_PROJECT).empty());
}

TEST_F(ProjectServiceTest, OpeningAReadOnlyProjectMakesItWritable) {
    WriteFileText(Work("ro.sbp"), "[Project_Info]\nDevice=KV3310\n");
    // The file has no owner write bit before opening.
    fs::permissions(Work("ro.sbp"), fs::perms::owner_read | fs::perms::group_read);
    seams_.choice = Q(Work("ro.sbp"));
    service_->OnOpenProject();
    // Opening added the owner write bit.
    EXPECT_NE(fs::status(Work("ro.sbp")).permissions() & fs::perms::owner_write, fs::perms::none);
}

// Yes saves, No goes on without saving; a question put off (Escape or the box closed answers
// Cancel) stops the caller with the changes unsaved.
TEST_F(ProjectServiceTest, AskSaveModifiedSavesOnYesAndStopsWhenPutOff) {
    NewProject("P");
    app_.SetModified(1);
    // Each boxAnswers list scripts the answer to the one question asked by the call that follows.
    boxAnswers = {platform::IDNO};
    // No returns 1 so the caller goes on, and the project stays modified.
    EXPECT_EQ(service_->AskSaveModified(), 1);
    EXPECT_EQ(app_.IsProjectModified(), 1);
    boxAnswers = {platform::IDCANCEL};
    // Cancel returns 0, and nothing is saved.
    EXPECT_EQ(service_->AskSaveModified(), 0);
    EXPECT_EQ(app_.IsProjectModified(), 1);
    boxAnswers = {platform::IDYES};
    // Yes saves and clears the modified flag.
    EXPECT_EQ(service_->AskSaveModified(), 1);
    EXPECT_EQ(shownBoxes.back().text, "Do you want to save all modifications to the current project?");
    EXPECT_EQ(shownBoxes.back().caption, "Message");
    EXPECT_EQ(app_.IsProjectModified(), 0);
}

TEST_F(ProjectServiceTest, SaveNeedsTheToolProjectAndTheLedExport) {
    const QString file = NewProject("P");
    app_.SetModified(1);
    // Without the tool project the save fails after the project file has been written; the second
    // row sorts the files into written and not written.
    fs::remove(Work("P/AudioRes/AudioRes.twp"));
    EXPECT_EQ(service_->SaveProject(1), 0);
    // What the failed save wrote is said, as for the pages' files.
    const QString rows =
        "Files written: " + Q(Work("P/P.sbp")) + ". Files not written: " + Q(Work("P/AudioRes/AudioRes.twp")) + ".";
    EXPECT_EQ(OutputRows(),
              (QStringList{"Can't find Tonewright project path. [" + Q(Work("P/AudioRes/AudioRes.twp")) + "]", rows}));
    EXPECT_EQ(app_.IsProjectModified(), 1);

    // Once the tool project is back, even as a one-line file, the save goes through and the
    // settings export is reported in the Debug pane.
    WriteFileText(Work("P/AudioRes/AudioRes.twp"), "[Project]\n");
    EXPECT_EQ(service_->SaveProject(1), 1);
    EXPECT_EQ(app_.IsProjectModified(), 0);
    EXPECT_EQ(frame_->DebugPane().RowText(0),
              "Save Vexilon Setting successfully. [" + Q(Work("P/AudioRes/AudioRes.twp")) + "]");
    // The tool project was rewritten without BodyName, and with the copy switches off nothing adds
    // one, so the default "-" comes back.
    EXPECT_EQ(GetProfileString(file.toStdString(), "Project_Info", "UseTonewrightType", ""), "1");
    EXPECT_EQ(GetProfileString(Work("P/AudioRes/AudioRes.twp"), "Project", "BodyName", "-"), "-");

    // Without the settings component the export fails, and with it the save.
    fs::remove(root_.file("bin/Vexwrap.so"));
    // The bridge and the service are both rebuilt, so the service uses a bridge created after the
    // library was removed.
    leds_ = std::make_unique<VexilonSettingsBridge>(app_.GetAppPath(AppState::kProgramFolder));
    service_ = std::make_unique<ProjectService>(app_, links_, host_.get(), *frame_, &view_, *leds_, seams_.All());
    app_.SetModified(1);
    // The failed export fails the save with the same written and not-written row as before.
    EXPECT_EQ(service_->SaveProject(1), 0);
    EXPECT_EQ(OutputRows(),
              (QStringList{"Save Vexilon Setting failed. [" + Q(Work("P/AudioRes/AudioRes.twp")) + "]", rows}));
    EXPECT_EQ(app_.IsProjectModified(), 1);
}

TEST_F(ProjectServiceTest, SaveCopiesChipAndToolVersionWhenSwitchedOn) {
    // With both switches at 1, a save copies the chip into BodyName and the tool config's 3.0.7
    // into KDQVersion.
    NewProject("P");
    WriteSettings(1);
    EXPECT_EQ(service_->SaveProject(1), 1);
    const std::string twp = Work("P/AudioRes/AudioRes.twp");
    EXPECT_EQ(GetProfileString(twp, "Project", "BodyName", ""), "KV3310");
    EXPECT_EQ(GetProfileString(twp, "Project", "KDQVersion", ""), "3.0.7");
}

TEST_F(ProjectServiceTest, APluginThatRefusesToSaveAsksBeforeForcing) {
    NewProject("P");
    Page().saveResult = 0;
    // With askEnforce 1 a page's refusal brings up the offer to force, and Cancel keeps the save
    // failed.
    boxAnswers = {platform::IDCANCEL};
    EXPECT_EQ(service_->SaveProject(1), 0);
    EXPECT_EQ(shownBoxes.back().caption, "Error Handling");
    // rfind with position 0 returns 0 only when the text starts with the prefix, so only the start
    // of the message is pinned.
    EXPECT_EQ(shownBoxes.back().text.rfind("Save current project failed.\nDo you want to enforce saving project?\n", 0),
              0u);
    // With askEnforce 0 there is no offer, only a box telling the user to fix the errors.
    EXPECT_EQ(service_->SaveProject(0), 0);
    EXPECT_EQ(shownBoxes.back().text, "Save current project failed.\nPlease fix all of the errors and try again.\n");
}

// A page whose own check fails stops the save before any file is written: Cancel (or the OK-only
// box of a build) leaves every file as it was and no page saved; an enforced save writes and names
// which files it wrote and which it did not.
TEST_F(ProjectServiceTest, APageCheckThatFailsWritesNothingUntilEnforced) {
    const std::string sbp = NewProject("P").toStdString();
    const std::string twp = Work("P/AudioRes/AudioRes.twp");
    const std::string table = Work("P/table.json");
    WriteFileText(table, "{}");
    const std::string sbpBytes = ReadFileText(sbp), twpBytes = ReadFileText(twp);
    app_.SetModified(1);
    Page().checkAnswer = 0;
    // The page's check fails and names two files. The enforced save's row later lists the tool
    // project among the files written and table.json among those not written.
    Page().checkFiles = {Q(table), Q(twp)};
    const size_t savesBefore = Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size();
    // askEnforce 1 brings up a question that Cancel answers, and 0 an OK-only box. Either way
    // nothing is written, no page save happens and the project stays modified.
    for (const int askEnforce : {1, 0}) {
        SCOPED_TRACE(askEnforce);
        boxAnswers = {platform::IDCANCEL};
        EXPECT_EQ(service_->SaveProject(askEnforce), 0);
        EXPECT_EQ(shownBoxes.back().text.rfind("Save current project failed.\n", 0), 0u);
        EXPECT_EQ(Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size(), savesBefore);
        EXPECT_EQ(ReadFileText(sbp), sbpBytes);
        EXPECT_EQ(ReadFileText(twp), twpBytes);
        EXPECT_EQ(app_.IsProjectModified(), 1);
    }

    // OK on the forcing question enforces the save, and the page receives data 1 to say so.
    boxAnswers = {platform::IDOK};
    EXPECT_EQ(service_->SaveProject(1), 1);
    const std::vector<RecordedCall> saves = Page().Of(PLUGIN_ACTION_SAVE_PROJECT);
    ASSERT_EQ(saves.size(), savesBefore + 1);
    EXPECT_EQ(saves.back().data, 1) << "the save is forced";
    EXPECT_TRUE(
        OutputRows().contains("Files written: " + Q(sbp) + ", " + Q(twp) + ". Files not written: " + Q(table) + "."))
        << OutputRows().join(" | ").toStdString();
}

// The pages are asked about their files before anything is written: a page that keeps its files
// (Cancel or Escape on its question) stops the save with no file written and no question after it;
// one that reloaded them lets the save go on.
TEST_F(ProjectServiceTest, APageKeepingItsFilesStopsTheSaveBeforeAnyWrite) {
    const std::string sbp = NewProject("P").toStdString();
    const std::string twp = Work("P/AudioRes/AudioRes.twp");
    const std::string sbpBytes = ReadFileText(sbp), twpBytes = ReadFileText(twp);
    app_.SetModified(1);
    Page().saveResult = 0;  // a page asked only in its save would fail it and bring up the forcing box
    // askAnswer 0 makes the page keep its files when it is asked before the save.
    Page().askAnswer = 0;
    shownBoxes.clear();
    const size_t savesBefore = Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size();
    EXPECT_EQ(service_->SaveProject(1), 0);
    // The page was asked exactly once, before any write, and no box followed.
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ASK_BEFORE_SAVE).size(), 1u);
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size(), savesBefore);
    EXPECT_TRUE(shownBoxes.empty()) << shownBoxes.back().text;
    EXPECT_EQ(ReadFileText(sbp), sbpBytes);
    EXPECT_EQ(ReadFileText(twp), twpBytes);
    EXPECT_EQ(app_.IsProjectModified(), 1);

    // Answers 1 and 2 both let the save go on to the pages.
    for (const int32_t answer : {1, 2}) {
        SCOPED_TRACE(answer);
        Page().saveResult = 1;
        Page().askAnswer = answer;
        EXPECT_EQ(service_->SaveProject(1), 1);
        EXPECT_GT(Page().Of(PLUGIN_ACTION_SAVE_PROJECT).size(), savesBefore);
    }
}

// "No, overwrite it" on the project file's question holds for that save only: when a page's
// question cancels it afterwards, nothing is written and the next save asks about the file again.
TEST_F(ProjectServiceTest, ASaveCancelledAfterTheProjectQuestionAsksItAgain) {
    const std::string sbp = NewProject("P").toStdString();
    ASSERT_EQ(service_->SaveProject(1), 1);
    std::string theirs = ReadFileText(sbp);
    theirs.replace(theirs.find("Device=KV3310"), 13, "Device=KV3320");
    // Another program changes the chip on disk after this window's last save.
    WriteFileText(sbp, theirs);
    app_.SetModified(1);
    seams_.changedAsked.clear();
    // The answer to the changed-on-disk question is overwrite, but the page's own question then
    // cancels the save.
    seams_.changedAnswer = workbench_base::kOverwriteDisk;
    Page().askAnswer = 0;  // the page's own question: Cancel
    EXPECT_EQ(service_->SaveProject(1), 0);
    EXPECT_EQ(ReadFileText(sbp), theirs);
    // The changed-on-disk question came first, and only once.
    EXPECT_EQ(seams_.changedAsked.size(), 1);

    Page().askAnswer = 1;
    EXPECT_EQ(service_->SaveProject(1), 1);
    EXPECT_EQ(seams_.changedAsked.size(), 2) << "the cancelled save's answer is not taken again";
    // The second save carries out the overwrite and puts this window's chip back.
    EXPECT_EQ(GetProfileString(sbp, "Project_Info", "Device", ""), "KV3310");
}

TEST_F(ProjectServiceTest, ImportSetsRebuildAndModified) {
    const QString file = NewProject("P");
    WriteFileText(file.toStdString(), ReadFileText(file.toStdString()));
    // The rebuild flag and the modified flag are cleared, so the import's setting of both is
    // visible.
    WriteEnforceRebuildTo(file, 0);
    app_.SetModified(0);
    // A .sbp import skips the type question and passes data 1 to the page.
    WriteFileText(Work("other.sbp"), "[Json]\nVexilon={\"SLEDInfoMgr\":{\"S\":1}}\n");
    seams_.choice = Q(Work("other.sbp"));
    service_->OnCommand(kCmdImportProject);
    EXPECT_EQ(seams_.asked, (std::vector<std::string>{"Import Project"}));
    ASSERT_EQ(Page().Of(PLUGIN_ACTION_IMPORT_PROJECT).size(), 1u);
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_IMPORT_PROJECT)[0].data, 1);
    // The JSON held in the imported file's [Json] section reaches the bridge's settings.
    EXPECT_EQ(leds_->Settings()["SLEDInfoMgr"]["S"].asInt(), 1);
    EXPECT_EQ(ReadEnforceRebuild(file), 1);
    EXPECT_EQ(app_.IsProjectModified(), 1);

    WriteEnforceRebuildTo(file, 0);
    app_.SetModified(0);
    // A .twp import asks for the import type, and its answer (0 here) is passed to the page as
    // data.
    WriteFileText(Work("tool.twp"), "[Json]\nVexilon={\"SLEDInfoMgr\":{\"T\":2},\"VexilonWrapInfoMgr\":{}}\n");
    seams_.choice = Q(Work("tool.twp"));
    seams_.importMode = 0;
    service_->OnCommand(kCmdImportProject);
    EXPECT_EQ(seams_.asked.back(), "Import Type");
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_IMPORT_PROJECT).back().data, 0);
    EXPECT_EQ(leds_->Settings()["SLEDInfoMgr"]["T"].asInt(), 2);
    EXPECT_EQ(ReadEnforceRebuild(file), 1);
    EXPECT_EQ(app_.IsProjectModified(), 1);

    shownBoxes.clear();
    // An unsupported extension is refused after the dialog with a single box.
    seams_.choice = Q(Work("notes.wav"));
    service_->OnImportProject();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unsupported project extension \".wav\""});
}

// Open and Import start in the project's folder, then where each was last used with that project.
TEST_F(ProjectServiceTest, OpenAndImportStartInTheProjectsFolderThenTheLastOneUsed) {
    NewProject("P");
    service_->OnOpenProject();  // cancelled
    EXPECT_EQ(seams_.startFolder, Q(Work("P")));
    fs::create_directories(Work("old"));
    seams_.choice = Q(Work("old/notes.wav"));  // refused by its extension, after the dialog
    service_->OnImportProject();
    // The refused import still started in the project folder, and its chosen folder is remembered
    // for the next import.
    EXPECT_EQ(seams_.startFolder, Q(Work("P")));
    seams_.choice.clear();
    service_->OnImportProject();
    // The next import, cancelled, starts in old, where the refused choice pointed.
    EXPECT_EQ(seams_.startFolder, Q(Work("old")));
    service_->OnOpenProject();
    EXPECT_EQ(seams_.startFolder, Q(Work("P"))) << "each dialog keeps its own folder";
}

TEST_F(ProjectServiceTest, SaveAsContinuesWithTheNewFileAndOntoItselfSaves) {
    const QString original = NewProject("P");
    seams_.choice = Q(Work("P/Copy.sbp"));
    service_->OnCommand(kCmdSaveProjectAs);
    // Save As starts in the project's folder with a trailing slash.
    EXPECT_EQ(seams_.startFolder, Q(Work("P") + "/"));
    EXPECT_EQ(OpenProjectFile(), Q(Work("P/Copy.sbp")));
    EXPECT_EQ(GetProfileString(Work("P/Copy.sbp"), "Project_Info", "Device", ""), "KV3310");
    const auto duplicates = Page().Of(PLUGIN_ACTION_DUPLICATE_PROJECT);
    // The page was asked once to duplicate into the new file.
    ASSERT_EQ(duplicates.size(), 1u);

    const std::string before = Work("before.sbp");
    fs::copy_file(Work("P/Copy.sbp"), before);
    app_.SetModified(1);
    // Save As onto the open file itself is a plain save: no duplicate, the modified flag cleared,
    // and the file not emptied first.
    service_->OnCommand(kCmdSaveProjectAs);  // same file again
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_DUPLICATE_PROJECT).size(), 1u) << "no duplicate onto itself";
    EXPECT_EQ(app_.IsProjectModified(), 0);
    EXPECT_EQ(GetProfileString(Work("P/Copy.sbp"), "Project_Info", "Device", ""), "KV3310");
    EXPECT_EQ(GetProfileString(Work("P/Copy.sbp"), "TonewrightPrj", "PrjPath", ""),
              GetProfileString(before, "TonewrightPrj", "PrjPath", ""))
        << "not emptied first";
    // The first project file is left in place.
    EXPECT_TRUE(fs::exists(original.toStdString()));
}

// A new project file that cannot be made stops Save As and Duplicate before the plug-ins copy
// anything, and says why; the window stays on the project.
TEST_F(ProjectServiceTest, SaveAsAndDuplicateStopWhenTheNewFileCannotBeMade) {
    const QString original = NewProject("P");
    fs::create_directories(Work("P/Copy.sbp"));  // a folder where the file should go
    seams_.choice = Q(Work("P/Copy.sbp"));
    service_->OnCommand(kCmdSaveProjectAs);
    fs::create_directories(Work("Q/Copy.sbp"));  // a duplicate goes into a folder of its own
    seams_.duplicate.newProjectFile = Q(Work("Q/Copy.sbp"));
    seams_.duplicate.targetFolder = Q(Work("Q") + "/");
    service_->OnCommand(kCmdDuplicateProject);
    // Into a folder that is not there: the system's reason is said too.
    seams_.choice = Q(Work("nosuch/Copy.sbp"));
    service_->OnCommand(kCmdSaveProjectAs);
    // Builds the expected box text: the command and the system's reason, then the folder where
    // nothing was kept, then the project that stays open, joined by CR LF.
    const auto failed = [&](const std::string& command, const std::string& folder, const std::string& why) {
        return command + " failed: " + why + ".\r\nNothing of the new project was kept in " + Work(folder) +
               ".\r\nThis window stays on " + original.toStdString() + ".";
    };
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  failed("Save As Project", "P", "cannot replace " + Work("P/Copy.sbp") + ": Is a directory"),
                  failed("Duplicate Project", "Q", "cannot replace " + Work("Q/Copy.sbp") + ": Is a directory"),
                  failed("Save As Project", "nosuch",
                         "cannot create a file beside " + Work("nosuch/Copy.sbp") + ": No such file or directory")}));
    // None of the three failures reached the page with a duplicate call.
    EXPECT_TRUE(Page().Of(PLUGIN_ACTION_DUPLICATE_PROJECT).empty());
    EXPECT_EQ(OpenProjectFile(), original);
}

// A duplicate beside its original would share its tool project and wave table: refused with the
// reason before anything is written.
TEST_F(ProjectServiceTest, ADuplicateBesideItsOriginalIsRefused) {
    const QString original = NewProject("P");
    // The duplicate's file would sit in the original's folder, so it is refused before anything is
    // written.
    seams_.duplicate.newProjectFile = Q(Work("P/KV3310.sbp"));
    seams_.duplicate.targetFolder = Q(Work("P") + "/");
    service_->OnCommand(kCmdDuplicateProject);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("would share the Tonewright project and the wave table"), std::string::npos);
    EXPECT_FALSE(fs::exists(Work("P/KV3310.sbp")));
    EXPECT_TRUE(Page().Of(PLUGIN_ACTION_DUPLICATE_PROJECT).empty());
    EXPECT_EQ(OpenProjectFile(), original);
}

TEST_F(ProjectServiceTest, DuplicateReopensByLocateOutputProject) {
    const QString original = NewProject("P");
    // locate 0 keeps the original open after the duplicate, and 1 switches to the new file. After
    // a switch the original is reopened by hand, so the next round starts from it.
    for (int locate : {0, 1}) {
        SCOPED_TRACE(locate);
        const std::string name = "D" + std::to_string(locate);
        fs::create_directories(Work(name));
        seams_.duplicate.targetFolder = Q(Work(name) + "/");
        seams_.duplicate.newProjectFile = Q(Work(name + "/" + name + ".sbp"));
        seams_.duplicate.locateOutputProject = locate;
        service_->OnCommand(kCmdDuplicateProject);
        // The dialog was offered the chip as the suggested name and the project folder, with a
        // trailing slash, to start in.
        EXPECT_EQ(seams_.suggested, "KV3310");
        EXPECT_EQ(seams_.startFolder, Q(Work("P") + "/"));
        EXPECT_TRUE(fs::exists(Work(name + "/" + name + ".sbp")));
        EXPECT_EQ(OpenProjectFile(), locate ? seams_.duplicate.newProjectFile : original);
        if (locate) {
            service_->CloseProject();
            // The path and the chip are stored in app_ before OpenProject is called.
            app_.SetProjectPath(original, AppState::kProjectFile);
            app_.SetChipName("KV3310");
            service_->OpenProject("KV3310", original);
        }
    }
    shownBoxes.clear();
    const size_t made = Page().Of(PLUGIN_ACTION_DUPLICATE_PROJECT).size();
    const std::string text = ReadFileText(original.toStdString());
    // Duplicating onto the open project's own file is refused with one box naming it, with no page
    // call and no write.
    seams_.duplicate.newProjectFile = original;
    service_->OnCommand(kCmdDuplicateProject);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_NE(shownBoxes[0].text.find(original.toStdString()), std::string::npos);
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_DUPLICATE_PROJECT).size(), made);
    EXPECT_EQ(ReadFileText(original.toStdString()), text);
}

TEST_F(ProjectServiceTest, RecentEntriesOpenAsTheMenuShowedThem) {
    WriteFileText(Work("a.sbp"), "[Project_Info]\nDevice=KV3310\n");
    WriteFileText(Work("b.sbp"), "[Project_Info]\nDevice=KX2300\n");
    // Commands are kCmdRecentFirst plus the entry's index: +1 opens b.sbp, +2 names the missing
    // gone.sbp, and +3 lies past the three entries.
    service_->SetRecentMenu({Q(Work("a.sbp")), Q(Work("b.sbp")), Q(Work("gone.sbp"))});
    service_->OnCommand(kCmdRecentFirst + 1);
    EXPECT_EQ(OpenProjectFile(), Q(Work("b.sbp")));
    service_->OnCommand(kCmdRecentFirst + 2);
    // A missing file is refused with a box, and b.sbp stays open.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Project path is not exist.\nPath:\"" + Work("gone.sbp") + "\"\n"});
    EXPECT_EQ(OpenProjectFile(), Q(Work("b.sbp")));
    service_->OnCommand(kCmdRecentFirst + 3);  // beyond the menu
    // Still one box: the command past the menu showed none and changed nothing.
    EXPECT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(OpenProjectFile(), Q(Work("b.sbp")));
}

TEST_F(ProjectServiceTest, CloseAndProjectFolder) {
    const QString file = NewProject("P");
    service_->OnCommand(kCmdProjectFolder);
    // The shell opener was given the project file itself.
    EXPECT_EQ(seams_.shown, QStringList{file});
    EXPECT_TRUE(OutputRows().filter("project folder").isEmpty());
    // Without a file manager the folder is named in the Output pane instead.
    seams_.fileManager = false;
    service_->OnCommand(kCmdProjectFolder);
    const QStringList said = OutputRows().filter("Can't show the project folder");
    ASSERT_EQ(said.size(), 1) << OutputRows().join('\n').toStdString();
    // The row ends with the project's folder in brackets.
    EXPECT_TRUE(said.front().endsWith("[" + QFileInfo(file).absolutePath() + "]")) << said.front().toStdString();
    service_->OnCommand(kCmdCloseProject);
    EXPECT_FALSE(app_.HasProject());
    EXPECT_EQ(Page().Of(PLUGIN_ACTION_CLOSE_PROJECT).size(), 2u);  // New closed nothing open, then Close
    // Closing resets the progress to 0.
    EXPECT_EQ(view_.progress, 0);
}

TEST_F(ProjectServiceTest, CommandLineReportsTheOpen) {
    // The frame is rebuilt with console options set to true and the service with no seams at all,
    // so nothing can show a dialog.
    frame_ = std::make_unique<FrameController>(app_, host_.get(), &view_, S_ConsoleOptions{true});
    service_ = std::make_unique<ProjectService>(app_, links_, host_.get(), *frame_, &view_, *leds_, S_ProjectSeams{});
    WriteFileText(Work("a.sbp"), "[Project_Info]\nDevice=KV3310\n");
    // Both streams are captured, because the test does not pin which one each line goes to.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The path is stored in app_ before the open, just as the duplicate test stores it before
    // reopening.
    app_.SetProjectPath(Q(Work("a.sbp")), AppState::kProjectFile);
    EXPECT_EQ(service_->OpenProjectAndReport(Q(Work("a.sbp")), "KV3310"), 1);
    // An unsupported device returns 0 and prints its message instead of showing a box.
    EXPECT_EQ(service_->CheckDeviceSupported("ZZ1"), 0);
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Open project successfully: \"" + Work("a.sbp") + "\""), std::string::npos) << out;
    EXPECT_NE(out.find("Device [ZZ1] is not supported so far."), std::string::npos) << out;
    EXPECT_TRUE(shownBoxes.empty());
}
