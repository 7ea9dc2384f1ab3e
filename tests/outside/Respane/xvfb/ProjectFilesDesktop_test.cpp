// The workbench's own project files on a real X server with both real plug-ins: a save whose
// project file, tool project or wave-table JSON cannot be written (the file made immutable, or its
// folder's disk full) says which file and why, keeps the "*", keeps the program running and starts
// no build, and names the files it wrote as the disk holds them. A Save As or a Duplicate that
// cannot write the new project whole leaves nothing of it behind and the window on the original.
#include "workbench/AppState.h"
#include "workbench/BuildSession.h"
#include "workbench/FrameCommands.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/ProjectDialogWidgets.h"
#include "outside/Respane/ResourceTable.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ProjectFrame.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "DesktopCheck.h"
#include "FrameTexts.h"
#include "ImmutableFile.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

// Named: the desktop checks compile in batches, where anonymous namespaces of two files are one.
namespace project_files_desktop {

using respane_test::BoxAnswerer;
using respane_test::FilesUnder;
using respane_test::kResourcesTab;
using respane_test::Q;
using testing_support::OutputRows;
using testing_support::ReadFileText;
using testing_support::SetImmutable;

constexpr int kBuildDeadlineMs = 120000;

// INS0 plays "speech1_8k".
const char kTable[] = R"({ "IDT_Instruments" : [ { "Instrument_Index" : 0, "Instrument_Expand" : 1,)"
                      R"( "VolumeEnvelop" : [ 0.05, 0.1, 1.0, 0.3 ], "WaveInfo" : [ { "Wave_FileName" : "speech1_8k",)"
                      R"( "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48, "Wave_HPitch" : 72 } ] } ],)"
                      R"( "IDT_Drums" : [], "Instruments_Expand" : 1, "IDT_SearchPath" : [ "sounds" ] })";

const QString kSaveFailed = QStringLiteral("Save current project failed.");
// A comment that makes the project file longer than the wave-table JSON beside it.
constexpr char kPadding[] = "; notes of the team: the project file is longer than its wave table\n";

// The save's failure box answered with Cancel, every other box with Yes or OK.
void Answer(QMessageBox* box) {
    QAbstractButton* cancel = box->text().startsWith(kSaveFailed) ? box->button(QMessageBox::Cancel) : nullptr;
    if (cancel == nullptr) return respane_test::AnswerYesOrOk(box);
    cancel->click();
}

// How a file of the project is kept from being written, while this lives. The full disk is the
// shim this test program links (FullDisk.h): it fills the file's folder.
class Refusal {
public:
    enum E_Kind { kImmutable, kDiskFull };
    // A full disk leaves each file of the folder `room` bytes.
    Refusal(E_Kind kind, const fs::path& file, uintmax_t room) : m_kind(kind), m_file(file) {
        if (kind == kImmutable) {
            m_made = SetImmutable(file, true);
        } else {
            ::setenv("FULL_DISK_FOLDER", fs::weakly_canonical(file.parent_path()).c_str(), 1);
            ::setenv("FULL_DISK_BYTES", std::to_string(room).c_str(), 1);
            m_made = true;
        }
    }
    ~Refusal() {
        if (m_kind == kImmutable) SetImmutable(m_file, false);
        ::unsetenv("FULL_DISK_FOLDER");
        ::unsetenv("FULL_DISK_BYTES");
    }
    bool Made() const { return m_made; }

private:
    E_Kind m_kind;
    fs::path m_file;
    bool m_made = false;
};

class ProjectFilesDesktop
    : public desktop_check::SharedApplication<ProjectFilesDesktop, respane_test::ProjectFrameDesktop> {
public:
    static constexpr char kApplicationName[] = "ProjectFilesDesktop_test";
    static void SetUpTestSuite() {
        SharedApplication::SetUpTestSuite();
        // Exit closes the window when it goes through; a check that sees it refused shows it again.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    ProjectFilesDesktop() : SharedApplication(QSize(1200, 800)) {}

    // A project of five resources and a one-instrument wave table, saved once, open in the shown,
    // active frame.
    bool OpenNew(const std::string& name, int paddingLines = 0) {
        const auto pad = [&](const fs::path& folder) {
            std::string text = ReadFileText((folder / (name + ".sbp")).string());
            for (int line = 0; line < paddingLines; ++line) text += kPadding;
            testing_support::WriteFileText((folder / (name + ".sbp")).string(), text);
        };
        if (!OpenFive(name, kTable, pad)) return false;
        frame->OnCommand(kCmdSaveProject);
        return desktop_check::MakeActive(frame.get());
    }
    QWidget* Focused() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : frame.get();
    }
    fs::path Sbp() const { return fs::path(sbp_); }

    // Option > Change Chip Name > KV3320 > OK.
    void ChangeChip() {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<ChangeChipDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
                const int at = box->findText(QStringLiteral("KV3320"));
                if (at >= 0) box->setCurrentIndex(at);
            }
            watch.stop();
            dialog->accept();
        });
        watch.start(20);
        QAction* command = frame->Action(kCmdChangeChip);
        // The menu's commands are enabled for an open project a turn of the window later.
        ASSERT_TRUE(desktop_check::WaitFor([&] { return command->isEnabled(); }, "Change Chip Name enabled"));
        command->trigger();
        EXPECT_EQ(app.GetChipName(), QStringLiteral("KV3320"));
    }
    // INS0's release set to 0.5 in the wave-table grid and taken with Return.
    void ChangeRelease() {
        QLineEdit* editor = TypeRelease(QStringLiteral("0.5"));
        ASSERT_NE(editor, nullptr) << "the Release editor did not open";
        const QPointer<QLineEdit> open(editor);
        ASSERT_TRUE(desktop_check::SendKey(editor, Qt::Key_Return));
        ASSERT_TRUE(desktop_check::WaitFor([&] { return open.isNull() || !open->isVisible(); }, "the release taken"));
    }
};

// The files a save writes, and which of them a case refuses.
struct S_File {
    const char* name;
    std::function<fs::path(const ProjectFilesDesktop&)> path;
    // The wave table is left as it is when its JSON shares the refused file's folder: the page
    // writes it again, and it fits the room the full disk leaves when its length stays.
    bool editTable;
};
const S_File kFiles[] = {
    {"project file", [](const ProjectFilesDesktop& c) { return c.Sbp(); }, false},
    {"tool project", [](const ProjectFilesDesktop& c) { return c.Twp(); }, true},
    {"wave-table JSON", [](const ProjectFilesDesktop& c) { return c.Json(); }, true},
};

struct S_Command {
    const char* name;
    std::function<void(ProjectFilesDesktop&, MainFrame&)> run;
};
const S_Command kCommands[] = {
    {"Ctrl+S > Cancel",
     [](ProjectFilesDesktop& c, MainFrame&) { desktop_check::SendKey(c.Focused(), Qt::Key_S, Qt::ControlModifier); }},
    {"Exit > Yes > Cancel", [](ProjectFilesDesktop&, MainFrame& frame) { frame.Action(kCmdExit)->trigger(); }},
    {"Build",
     [](ProjectFilesDesktop&, MainFrame& frame) {
         QTest::mouseClick(frame.ToolBar()->widgetForAction(frame.Action(BuildSession::kCmdBuild)), Qt::LeftButton);
         EXPECT_TRUE(
             desktop_check::WaitFor([&] { return !frame.Build().IsBuilding(); }, "the build's end", kBuildDeadlineMs));
     }},
};

// The paths a "Files written: ... Files not written: ..." row names in its written part.
QStringList WrittenIn(const std::string& rows) {
    const size_t written = rows.find("Files written: ");
    const size_t kept = rows.find(". Files not written: ", written);
    if (written == std::string::npos || kept == std::string::npos) return {};
    const QString list = Q(rows.substr(written + 15, kept - written - 15));
    return list == QStringLiteral("none") ? QStringList() : list.split(QStringLiteral(", "));
}

// The frame as the X server shows it, into build-test/screenshots/<name>.png.
void SaveShot(MainFrame& frame, const std::string& name) {
    fs::create_directories(SCREENSHOT_DIR);
    desktop_check::GrabWindow(frame).save(Q(std::string(SCREENSHOT_DIR) + "/" + name + ".png"));
}

void SaveRefused(ProjectFilesDesktop& c, Refusal::E_Kind kind, const char* reason, const std::string& shot) {
    int made = 0;
    for (const S_File& file : kFiles) {
        for (const S_Command& command : kCommands) {
            SCOPED_TRACE(std::string(file.name) + ", " + command.name);
            ASSERT_TRUE(c.OpenNew("P" + std::to_string(++made), 32));
            c.ChangeChip();
            c.ChangeBoost("6");
            if (file.editTable) c.ChangeRelease();
            const fs::path refused = file.path(c);
            const std::map<std::string, std::string> before = FilesUnder(c.folder_);
            const uintmax_t room = file.editTable ? 0 : fs::file_size(c.Json());
            ASSERT_GT(fs::file_size(c.Sbp()), room + 200);
            {
                const Refusal refusal(kind, refused, room);
                ASSERT_TRUE(refusal.Made());
                BoxAnswerer boxes(Answer);
                command.run(c, *c.frame);
                ASSERT_TRUE(desktop_check::WaitFor([&] { return !boxes.texts.isEmpty(); }, "a box"));
                EXPECT_TRUE(boxes.texts.back().startsWith(kSaveFailed)) << boxes.texts.join(" | ").toStdString();
                desktop_check::Drain();
            }
            const std::string rows = OutputRows(*c.frame);
            // A row names the file and the system's reason.
            bool named = false;
            for (const QString& row : Q(rows).split(u'\n'))
                named |= row.contains(Q(refused.filename().string())) && row.contains(QLatin1String(reason));
            EXPECT_TRUE(named) << rows;
            // The rows say what the disk holds.
            const QStringList written = WrittenIn(rows);
            ASSERT_NE(rows.find("Files not written: "), std::string::npos) << rows;
            for (const fs::path& path : {c.Sbp(), c.Twp(), c.Json()}) {
                const bool changed = ReadFileText(path.string()) != before.at(path.string());
                EXPECT_EQ(written.contains(Q(path.string())), changed) << path << "\n" << rows;
            }
            EXPECT_EQ(ReadFileText(refused.string()), before.at(refused.string()));
            EXPECT_TRUE(c.app.HasProject());
            EXPECT_TRUE(c.frame->isVisible());
            EXPECT_TRUE(c.Starred());
            EXPECT_FALSE(c.frame->Build().IsBuilding());
            EXPECT_EQ(c.frame->Build().LastOutcome() == BuildSession::kOutcomeFailed,
                      std::string(command.name) == "Build");
            EXPECT_EQ(OutputRows(*c.frame).find("Build completed"), std::string::npos);
            if (made == 1) SaveShot(*c.frame, shot);
        }
    }
}

TEST_F(ProjectFilesDesktop, AFileThatRefusesTheWriteFailsTheSaveWithItsReason) {
    const fs::path probe = root_.path() / "probe";
    testing_support::WriteFileText(probe.string(), "x");
    if (!SetImmutable(probe, true)) GTEST_SKIP() << "files cannot be made immutable here";
    SetImmutable(probe, false);
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    SaveRefused(*this, Refusal::kImmutable, "Operation not permitted", "save-refused-immutable");
}

TEST_F(ProjectFilesDesktop, AFullDiskFailsTheSaveWithItsReason) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    SaveRefused(*this, Refusal::kDiskFull, "No space left on device", "save-refused-full-disk");
}

// The file dialog's answer: the given path.
class GivenFile : public FileChooser {
public:
    explicit GivenFile(QString path) : m_path(std::move(path)) {}
    bool Choose(const S_FileDialogSpec&, const QString&, QString* path) override {
        *path = m_path;
        return true;
    }

private:
    QString m_path;
};

// Save As and Duplicate into a folder that cannot take the new project: nothing of it stays, the
// box says why, and the window stays on the original project with its edits.
TEST_F(ProjectFilesDesktop, ANewProjectThatCannotBeWrittenLeavesNothing) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    const struct {
        const char* name;
        const char* reason;
        std::function<void(const fs::path& target)> prepare;
        bool fullDisk;
    } kTargets[] = {
        {"a file named AudioRes", "AudioRes",
         [](const fs::path& target) { testing_support::WriteFileText((target / "AudioRes").string(), "other tool"); },
         false},
        {"disk full after the first file", "No space left on device", [](const fs::path&) {}, true},
    };
    const struct {
        const char* name;
        int command;
    } kCommandsOf[] = {{"Save As", kCmdSaveProjectAs}, {"Duplicate", kCmdDuplicateProject}};
    int made = 0;
    for (const auto& target : kTargets) {
        for (const auto& command : kCommandsOf) {
            SCOPED_TRACE(std::string(target.name) + ", " + command.name);
            ASSERT_TRUE(OpenNew("S" + std::to_string(++made)));
            ChangeBoost("4");
            const QString original = app.GetProjectPath(AppState::kProjectFilePath);
            const fs::path folder = root_.path() / ("T" + std::to_string(made));
            fs::create_directories(folder);
            target.prepare(folder);
            const std::map<std::string, std::string> before = FilesUnder(folder);
            const QString newFile = Q((folder / "New.sbp").string());
            GivenFile chooser(newFile);
            respane_test::GivenDuplicate dialogs(respane_test::GivenDuplicate::Into(newFile));
            frame->SetProjectSeams({&chooser, &dialogs, nullptr, {}});
            // The box as it shows, kept for a look at its text (build-test/screenshots/).
            BoxAnswerer boxes([&](QMessageBox* box) {
                fs::create_directories(SCREENSHOT_DIR);
                box->grab().save(
                    Q(std::string(SCREENSHOT_DIR) + "/new-project-failed-" + std::to_string(made) + ".png"));
                respane_test::AnswerYesOrOk(box);
            });
            if (target.fullDisk) {
                ::setenv("FULL_DISK_FOLDER", fs::weakly_canonical(folder).c_str(), 1);
                ::setenv("FULL_DISK_BYTES", "1", 1);
            }
            frame->OnCommand(command.command);
            ::unsetenv("FULL_DISK_FOLDER");
            ::unsetenv("FULL_DISK_BYTES");
            ASSERT_TRUE(desktop_check::WaitFor([&] { return !boxes.texts.isEmpty(); }, "a box")) << OutputRows(*frame);
            const QString box = boxes.texts.back();
            EXPECT_TRUE(box.contains(QStringLiteral(" failed: ")) && box.contains(QLatin1String(target.reason)))
                << box.toStdString();
            EXPECT_TRUE(FilesUnder(folder) == before) << "something of the new project stayed";
            EXPECT_EQ(app.GetProjectPath(AppState::kProjectFilePath), original);
            EXPECT_TRUE(frame->windowTitle().contains(QFileInfo(original).fileName()))
                << frame->windowTitle().toStdString();
            QTableView* view = respane_test::ResourceTable(*frame);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->model()->rowCount(), 5);
            EXPECT_EQ(view->model()->index(1, respane::kColBoost).data().toString(), QStringLiteral("4"));
            // Save As keeps the edits unsaved; Duplicate saved them first.
            EXPECT_EQ(Starred(), command.command == kCmdSaveProjectAs);
        }
    }
}

}  // namespace project_files_desktop
