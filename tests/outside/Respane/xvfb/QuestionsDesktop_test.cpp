// The questions of the workbench and its plug-ins in the main frame on a real X server, with both
// real plug-ins loaded as the program loads them (each shared object with its own copy of the
// platform library): a save over a resource list and a wave table both changed on disk asks each
// page's question in the frame's box, and each answer does what it says; with no box to show, the
// files and the edits both stay. The question before a close or an exit is put off by Escape and
// by the box's close button: the project stays open with its changes.
#include "workbench/AppState.h"
#include "workbench/FrameCommands.h"
#include "workbench/FrameController.h"
#include "workbench/PaneModel.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/QtMessageBox.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ProjectFrame.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "DesktopCheck.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Last, for its macros; the file compiles alone (DEFINES in CMakeLists.txt).
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

using respane_test::BoxAnswerer;
using respane_test::Q;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

constexpr int kBoxDeadlineMs = 30000;

const char kTable[] =
    R"({ "IDT_Instruments" : [ { "Instrument_Index" : 0, "WaveInfo" : [ { "Wave_FileName" : "speech1_8k",)"
    R"( "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48, "Wave_HPitch" : 72 } ] } ],)"
    R"( "IDT_Drums" : [], "IDT_SearchPath" : [ "sounds" ] })";

// The first wave's value of `key` in a wave-table file; -1 when the file does not hold one.
int WaveValue(const fs::path& json, const char* key) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFileText(json.string())));
    const QJsonValue value =
        doc.object()["IDT_Instruments"].toArray().at(0).toObject()["WaveInfo"].toArray().at(0).toObject()[key];
    return value.isDouble() ? value.toInt() : -1;
}

// The [Resources] section of a tool project's text (a whole save also writes other sections).
std::string ResourceSection(const std::string& twp) {
    const size_t from = twp.find("[Resources]");
    return from == std::string::npos ? std::string() : twp.substr(from, twp.find("\n[", from + 1) - from);
}

std::function<void(QMessageBox*)> Click(QMessageBox::StandardButton button) {
    return [button](QMessageBox* box) { box->button(button)->click(); };
}
void PressEscape(QMessageBox* box) { desktop_check::SendKey(box, Qt::Key_Escape); }
void CloseBox(QMessageBox* box) { box->close(); }  // what the title bar's x asks of the window

class QuestionsDesktop : public desktop_check::SharedApplication<QuestionsDesktop, respane_test::ProjectFrameDesktop> {
public:
    static constexpr char kApplicationName[] = "QuestionsDesktop_test";

protected:
    QuestionsDesktop() : SharedApplication(QSize(1100, 760)) {}

    // A project of the example's five resources and a wave table, open in the frame.
    bool OpenNew(const std::string& name) { return OpenFive(name, kTable); }
    // The output pane's rows, one a line, for a failure's message.
    std::string OutputRows() {
        const PaneModel& output = frame->Controller().OutputPane();
        std::string rows;
        for (size_t row = 0; row < output.Rows().size(); ++row) rows += output.RowText(row).toStdString() + "\n";
        return rows;
    }
    // Once the boxes of a command closed: the frame has the X server's keyboard focus again, which
    // no window manager gives it back here. False (the check failed, saying so) when it never does.
    bool FrameHasTheKeyboardAgain() {
        return desktop_check::WaitFor([&] { return XFocus() == frame->winId(); },
                                      "the frame to have the keyboard again after its boxes closed");
    }
    // The window the X server gives the keys to (0 for none).
    static WId XFocus() {
        static Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return 0;
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }

    QTableView* Resources() { return respane_test::ResourceTable(*frame); }
    // Removes the second resource on the Resources page.
    void RemoveResource() {
        frame->Tabs()->setCurrentIndex(0);
        Resources()->selectRow(1);
        QWidget* page = desktop_check::PageTitled(frame->PageArea(), QStringLiteral("Resources"));
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("Remove")), Qt::LeftButton);
    }
    // The wave-table page in text mode with the first wave's high pitch set to its key (60).
    QsciScintilla* EditWaveTable() {
        frame->Tabs()->setCurrentIndex(1);
        QWidget* page = desktop_check::PageTitled(frame->PageArea(), QStringLiteral("MIDI WaveTable Window"));
        if (page == nullptr) return nullptr;
        QTest::mouseClick(page->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kTextModeButton)),
                          Qt::LeftButton);
        auto* editor = qobject_cast<QsciScintilla*>(page->findChild<QWidget*>(QStringLiteral("Editor")));
        if (editor == nullptr) return nullptr;
        // DEFROOT "name" <KEY=note, ..., HIGH=note>: the last note becomes the first.
        static const QRegularExpression root(QStringLiteral("(DEFROOT \"[^\"]*\" <\\w+=)([^,>]+)(.*, \\w+=)([^,>]+)>"));
        QString text = editor->text();
        const QRegularExpressionMatch m = root.match(text);
        if (!m.hasMatch()) return nullptr;
        text.replace(m.capturedStart(4), m.capturedLength(4), m.captured(2));
        editor->setText(text);
        edited_ = text;
        return editor;
    }

    QString edited_;
};

// Both pages edited, both files changed on disk (another resource value, another low pitch), then
// Save: each page asks in the frame's box. Cancel keeps the file and the edits, Yes reloads the
// file, No writes the edits over it; with no box to show, the file and the edits both stay.
TEST_F(QuestionsDesktop, APageChangedOnDiskIsAskedAboutInTheFramesBox) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    enum Outcome { kKept, kReloaded, kOverwritten };
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool boxShown;
        Outcome outcome;
    } cases[] = {
        {"Cancel", Click(QMessageBox::Cancel), true, kKept}, {"Escape", PressEscape, true, kKept},
        {"Yes", Click(QMessageBox::Yes), true, kReloaded},   {"No", Click(QMessageBox::No), true, kOverwritten},
        {"NoBox", Click(QMessageBox::Yes), false, kKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenNew(c.name));
        RemoveResource();
        ASSERT_EQ(Resources()->model()->rowCount(), 4);
        QsciScintilla* editor = EditWaveTable();
        ASSERT_NE(editor, nullptr) << "no DEFROOT line to edit";
        // Changed behind the window's back.
        std::string twp = ReadFileText(Twp().string());
        twp.replace(twp.find("speech1_8k.wav, 30"), 18, "speech1_8k.wav, 31");
        WriteFileText(Twp().string(), twp);
        std::string json = kTable;
        json.replace(json.find("\"Wave_LPitch\" : 48"), 18, "\"Wave_LPitch\" : 50");
        WriteFileText(Json().string(), json);

        if (!c.boxShown) InstallQtMessageBoxes(nullptr);
        BoxAnswerer boxes(c.answer);
        ASSERT_TRUE(desktop_check::MakeActive(frame.get()));
        frame->OnCommand(kCmdSaveProject);
        if (!c.boxShown) InstallQtMessageBoxes(frame.get());
        EXPECT_TRUE(FrameHasTheKeyboardAgain());

        if (c.boxShown) {
            // Kept files end the save at once: the page after it is not asked, nothing forces it.
            ASSERT_EQ(boxes.texts.size(), c.outcome == kKept ? 1 : 2)
                << boxes.texts.join(" | ").toStdString() << "\noutput pane:\n"
                << OutputRows();
            EXPECT_TRUE(boxes.texts[0].startsWith("The resource list in " + Q(Twp().string())))
                << boxes.texts[0].toStdString();
            if (c.outcome != kKept) {
                EXPECT_TRUE(boxes.texts[1].startsWith("The wave table in ")) << boxes.texts[1].toStdString();
            }
        } else {
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" | ").toStdString();
        }
        const std::string twpNow = ReadFileText(Twp().string());
        const int rows = Resources()->model()->rowCount();
        switch (c.outcome) {
        case kKept:
            EXPECT_EQ(twpNow, twp);
            EXPECT_EQ(rows, 4) << "the removal is kept on the page";
            EXPECT_EQ(ReadFileText(Json().string()), json);
            EXPECT_EQ(editor->text(), edited_) << "the wave-table edit is kept on the page";
            EXPECT_EQ(app.IsProjectModified(), 1);
            break;
        case kReloaded:
            EXPECT_EQ(ResourceSection(twpNow), ResourceSection(twp));
            EXPECT_EQ(rows, 5);
            EXPECT_EQ(ReadFileText(Json().string()), json);
            EXPECT_NE(editor->text(), edited_) << "the page shows the table from disk";
            break;
        case kOverwritten:
            EXPECT_EQ(rows, 4);
            EXPECT_EQ(twpNow.find("speech1_8k.wav, 31"), std::string::npos) << twpNow;
            EXPECT_EQ(twpNow.find("Res4="), std::string::npos) << "four resources written\n" << twpNow;
            EXPECT_EQ(WaveValue(Json(), "Wave_HPitch"), 60) << ReadFileText(Json().string());
            break;
        }
        app.SetModified(0);
    }
}

// Answers the boxes in turn with `answers` (the last one again after that).
std::function<void(QMessageBox*)> InTurn(std::vector<std::function<void(QMessageBox*)>> answers) {
    auto next = std::make_shared<size_t>(0);
    return [answers = std::move(answers), next](QMessageBox* box) {
        answers[std::min(*next, answers.size() - 1)](box);
        ++*next;
    };
}

// The project file, the resource list and the wave table all changed on disk while both pages hold
// edits. Ctrl+S answered No, No, Escape writes nothing, and says so as the user's choice; the next
// Ctrl+S asks all three questions again, and No, No, No writes all three.
TEST_F(QuestionsDesktop, ACancelledSaveAsksEveryQuestionAgain) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    ASSERT_TRUE(OpenNew("Again"));
    RemoveResource();
    ASSERT_NE(EditWaveTable(), nullptr) << "no DEFROOT line to edit";
    std::string sbp = ReadFileText(sbp_);
    sbp.replace(sbp.find("Device=KV3310"), 13, "Device=KV3320");
    WriteFileText(sbp_, sbp);
    std::string twp = ReadFileText(Twp().string());
    twp.replace(twp.find("speech1_8k.wav, 30"), 18, "speech1_8k.wav, 31");
    WriteFileText(Twp().string(), twp);
    std::string json = kTable;
    json.replace(json.find("\"Wave_LPitch\" : 48"), 18, "\"Wave_LPitch\" : 50");
    WriteFileText(Json().string(), json);
    const auto questions = [](const QStringList& texts) {
        QStringList what;
        for (const QString& text : texts) what << text.section(" in ", 0, 0);
        return what;
    };
    const QStringList all{"The project", "The resource list", "The wave table"};

    {
        BoxAnswerer boxes(InTurn({Click(QMessageBox::No), Click(QMessageBox::No), PressEscape}));
        ASSERT_TRUE(desktop_check::SendKey(frame.get(), Qt::Key_S, Qt::ControlModifier));
        EXPECT_TRUE(FrameHasTheKeyboardAgain());
        EXPECT_EQ(questions(boxes.texts), all) << boxes.texts.join(" | ").toStdString();
    }
    EXPECT_EQ(ReadFileText(sbp_), sbp);
    EXPECT_EQ(ReadFileText(Twp().string()), twp);
    EXPECT_EQ(ReadFileText(Json().string()), json);
    EXPECT_EQ(app.IsProjectModified(), 1);
    const PaneModel& output = frame->Controller().OutputPane();
    bool cancelSaid = false;
    for (size_t row = 0; row < output.Rows().size(); ++row) {
        const QString text = output.RowText(row);
        EXPECT_NE(output.Rows()[row].kind, 3) << "a Cancel is no failure: " << text.toStdString();
        cancelSaid |= text.contains("Save cancelled: the wave table file");
    }
    EXPECT_TRUE(cancelSaid) << OutputRows();

    {
        BoxAnswerer boxes(Click(QMessageBox::No));
        ASSERT_TRUE(desktop_check::SendKey(frame.get(), Qt::Key_S, Qt::ControlModifier));
        EXPECT_EQ(questions(boxes.texts), all) << "every question again: " << boxes.texts.join(" | ").toStdString();
    }
    EXPECT_NE(ReadFileText(sbp_).find("Device=KV3310"), std::string::npos) << ReadFileText(sbp_);
    EXPECT_EQ(ReadFileText(Twp().string()).find("speech1_8k.wav, 31"), std::string::npos);
    EXPECT_EQ(WaveValue(Json(), "Wave_HPitch"), 60) << ReadFileText(Json().string());
    EXPECT_EQ(app.IsProjectModified(), 0);
    app.SetModified(0);
}

// Every file of a folder and below, by its path, as a digest of its bytes.
std::map<std::string, QByteArray> Digests(const fs::path& folder) {
    std::map<std::string, QByteArray> digests;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            digests[entry.path().string()] = QCryptographicHash::hash(
                QByteArray::fromStdString(ReadFileText(entry.path().string())), QCryptographicHash::Sha256);
    return digests;
}

// The bundled example with a row removed on the Resources page and another value of a row changed
// in its tool project on disk: Save, then Cancel (and again, Escape) on the page's question writes
// nothing at all, neither the other page nor the frame, and no other box follows.
TEST_F(QuestionsDesktop, CancelOnAPagesQuestionWritesNoFile) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    fs::create_directory_symlink(fs::path(TEST_BUILD_DIR) / "tools", root_.path() / "tools");
    const testing_support::RunResult made = testing_support::RunProgram(
        "/bin/bash", {testing_support::SourceDir() + "/examples/demo/make-project.sh", bin_.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    folder_ = root_.path() / "demo/project";
    ASSERT_EQ(desktop_check::OpenProject(app, *frame, Q((folder_ / "demo.sbp").string())), 1);
    RemoveResource();
    ASSERT_EQ(Resources()->model()->rowCount(), 4);
    std::string twp = ReadFileText(Twp().string());
    const size_t row = twp.find("Res1=battery.wav, 5, 8000, 3,");
    ASSERT_NE(row, std::string::npos) << twp;
    twp.replace(row, 29, "Res1=battery.wav, 5, 8000, 4,");
    WriteFileText(Twp().string(), twp);
    const std::map<std::string, QByteArray> before = Digests(folder_);

    const struct {
        const char* name;
        std::function<void(QMessageBox*)> answer;
    } answers[] = {{"Cancel", Click(QMessageBox::Cancel)}, {"Escape", PressEscape}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        BoxAnswerer boxes(a.answer);
        ASSERT_TRUE(desktop_check::MakeActive(frame.get()));
        frame->OnCommand(kCmdSaveProject);
        EXPECT_TRUE(FrameHasTheKeyboardAgain());
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" | ").toStdString() << "\noutput pane:\n" << OutputRows();
        EXPECT_TRUE(boxes.texts[0].startsWith("The resource list in ")) << boxes.texts[0].toStdString();
        EXPECT_TRUE(Digests(folder_) == before) << "a project file was written\n" << ReadFileText(Twp().string());
        EXPECT_EQ(Resources()->model()->rowCount(), 4) << "the removal is kept on the page";
        EXPECT_EQ(app.IsProjectModified(), 1);
    }
}

// Close Project and Exit over a changed project ask whether to save; Escape and the box's close
// button put the question off: nothing is saved, closed or dropped.
TEST_F(QuestionsDesktop, EscapeAndTheBoxsCloseButtonPutTheCloseQuestionOff) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    ASSERT_TRUE(OpenNew("Kept"));
    RemoveResource();
    ASSERT_EQ(app.IsProjectModified(), 1);
    const std::string twp = ReadFileText(Twp().string());
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> answer;
    } answers[] = {{"Escape", PressEscape}, {"close button", CloseBox}};
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {{"Close Project", [&] { frame->OnCommand(kCmdCloseProject); }},
                    {"Exit", [&] { frame->OnCommand(kCmdExit); }}};
    for (const auto& command : commands) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(command.name) + " answered by " + a.name);
            BoxAnswerer boxes(a.answer);
            ASSERT_TRUE(desktop_check::MakeActive(frame.get()));
            command.run();
            EXPECT_TRUE(FrameHasTheKeyboardAgain());
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_EQ(boxes.texts[0], "Do you want to save all modifications to the current project?");
            EXPECT_TRUE(frame->isVisible());
            EXPECT_TRUE(app.HasProject());
            EXPECT_EQ(app.IsProjectModified(), 1);
            EXPECT_EQ(Resources()->model()->rowCount(), 4);
            EXPECT_EQ(ReadFileText(Twp().string()), twp);
        }
    }
}

}  // namespace
