// A save with one page that cannot save, on a real X server with both real plug-ins: a Boost
// changed on the Resources page, and the wave table made unsavable (its sample renamed on disk, or
// a refused line in its text mode). Ctrl+S > Cancel, Build, Close Project > Yes > Cancel and
// Exit > Yes > Cancel leave every file of the project as it was; an enforced save writes and names
// what it wrote. Then the values a page refuses: they stop the command and stay in their open
// editor; a paste over an instrument taken back by Ctrl+Z; a search folder that is not there.
#include "workbench/AppState.h"
#include "workbench/BuildSession.h"
#include "workbench/FrameCommands.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/QtMessageBox.h"
#include "outside/Respane/ResourceTable.h"
#include "plugins/wavetable/TreeLogic.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ProjectFrame.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "DesktopCheck.h"
#include "FrameTexts.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

// Named: the desktop checks compile in batches, where anonymous namespaces of two files are one.
namespace save_all_or_nothing {

using respane_test::BoxAnswerer;
using respane_test::kResourcesTab;
using respane_test::kWaveTableTab;
using respane_test::Q;
using testing_support::OutputRows;
using testing_support::ReadFileText;

constexpr int kDeadlineMs = 15000;
constexpr int kBuildDeadlineMs = 120000;

// Two instruments, each of one sample: INS0 plays "chime", INS53 "speech1_8k".
const char kTable[] = R"({ "IDT_Instruments" : [ { "Instrument_Index" : 0, "Instrument_Expand" : 1,)"
                      R"( "VolumeEnvelop" : [ 0.05, 0.1, 1.0, 0.3 ], "WaveInfo" : [ { "Wave_FileName" : "chime",)"
                      R"( "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48, "Wave_HPitch" : 72 } ] },)"
                      R"( { "Instrument_Index" : 53, "Instrument_Expand" : 1,)"
                      R"( "VolumeEnvelop" : [ 0.5, 1.0, 0.75, 2.0 ], "WaveInfo" : [ { "Wave_FileName" : "speech1_8k",)"
                      R"( "Wave_ExtName" : ".wav", "Wave_Key" : 62, "Wave_LPitch" : 50, "Wave_HPitch" : 74 } ] } ],)"
                      R"( "IDT_Drums" : [], "Instruments_Expand" : 1, "IDT_SearchPath" : [ "sounds" ] })";

const QString kSaveFailed = QStringLiteral("Save current project failed.");

// The save's failure box answered with `failed`, every other box with Yes or OK.
std::function<void(QMessageBox*)> Answer(QMessageBox::StandardButton failed = QMessageBox::Cancel) {
    return [failed](QMessageBox* box) {
        QAbstractButton* button = box->text().startsWith(kSaveFailed) ? box->button(failed) : nullptr;
        if (button == nullptr) return respane_test::AnswerYesOrOk(box);
        button->click();
    };
}

// Every file under `folder` with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = ReadFileText(entry.path().string());
    return files;
}

class SaveAllOrNothingDesktop
    : public desktop_check::SharedApplication<SaveAllOrNothingDesktop, respane_test::ProjectFrameDesktop> {
public:
    static constexpr char kApplicationName[] = "SaveAllOrNothingDesktop_test";
    static void SetUpTestSuite() {
        SharedApplication::SetUpTestSuite();
        // Exit closes the window when it goes through; a check that sees it refused shows it again.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    SaveAllOrNothingDesktop() : SharedApplication(QSize(1200, 800)) {}

    // A project of five resources and the two-instrument wave table, saved once, open in the
    // shown, active frame.
    bool OpenNew(const std::string& name) {
        const auto chime = [](const fs::path& folder) {
            fs::copy_file(folder / "sounds/speech1_8k.wav", folder / "sounds/chime.wav");
        };
        if (!OpenFive(name, kTable, chime)) return false;
        frame->OnCommand(kCmdSaveProject);
        return desktop_check::MakeActive(frame.get());
    }
    // The widget with the keyboard focus, or the frame.
    QWidget* Focused() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : frame.get();
    }
    void SaveKey() { desktop_check::SendKey(Focused(), Qt::Key_S, Qt::ControlModifier); }

    // Res1's Boost set to `typed` and taken with Return.
    void ChangeBoost(const QString& typed) {
        ShowTab(kResourcesTab);
        QTableView* view = respane_test::ResourceTable(*frame);
        ASSERT_NE(view, nullptr);
        const QModelIndex cell = view->model()->index(1, respane::kColBoost);
        view->setCurrentIndex(cell);
        ASSERT_TRUE(desktop_check::SendKey(view, Qt::Key_F2));
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        ASSERT_TRUE(desktop_check::SendText(editor, typed));
        ASSERT_TRUE(desktop_check::SendKey(editor, Qt::Key_Return));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->indexWidget(cell) == nullptr && Starred(); }, kDeadlineMs))
            << "the Boost was not taken";
    }
    QPushButton* TextModeButton() { return WaveTablePage()->findChild<QPushButton*>(QStringLiteral("1022")); }
    QsciScintilla* TextEditor() {
        return qobject_cast<QsciScintilla*>(WaveTablePage()->findChild<QWidget*>(QStringLiteral("Editor")));
    }
    // The wave table in text mode, its release set to 999 (out of range) in the text.
    void RefuseTextLine() {
        ShowTab(kWaveTableTab);
        QTest::mouseClick(TextModeButton(), Qt::LeftButton);
        QsciScintilla* editor = TextEditor();
        ASSERT_TRUE(editor != nullptr && QTest::qWaitFor([&] { return editor->isVisible(); }, kDeadlineMs));
        static const QRegularExpression release(QStringLiteral("(DEFADSR <[^>]*R=)([^,>]+)>"));
        QString text = editor->text();
        const QRegularExpressionMatch m = release.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        editor->setText(text.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("999")));
        editor->setFocus();
    }
    // The CENT of INS0's sample in the instrument list opened and `typed` typed into it, no Return.
    QLineEdit* TypeCent(const QString& typed) {
        ShowTab(kWaveTableTab);
        auto* list = WaveTablePage()->findChild<QTreeWidget*>(QStringLiteral("1018"));
        ClickTreeItem(QStringLiteral("Instruments"),
                      [&] { return list->isVisible() && list->topLevelItemCount() > 0; });
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        const QPoint cent(list->header()->sectionViewportPosition(3) + list->columnWidth(3) / 2, row.center().y());
        // A double click is taken on the cell the press before it chose.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cent);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cent);
        auto* editor = list->findChild<QLineEdit*>(QStringLiteral("1019"));
        if (editor == nullptr || !QTest::qWaitFor([&] { return editor->isVisible(); }, kDeadlineMs)) return nullptr;
        editor->selectAll();
        desktop_check::SendText(editor, typed);
        return editor;
    }
};

// How the wave table is made unsavable.
struct S_Unsavable {
    const char* name;
    std::function<void(SaveAllOrNothingDesktop&)> make;
};
const S_Unsavable kUnsavable[] = {
    {"sample renamed on disk",
     [](SaveAllOrNothingDesktop& c) { fs::rename(c.folder_ / "sounds/chime.wav", c.folder_ / "sounds/chime2.wav"); }},
    {"refused text-mode line", [](SaveAllOrNothingDesktop& c) { c.RefuseTextLine(); }},
};

// The commands that save first, each answered so that nothing is saved.
struct S_Command {
    const char* name;
    std::function<void(SaveAllOrNothingDesktop&, MainFrame&)> run;
};
const S_Command kCommands[] = {
    {"Ctrl+S > Cancel", [](SaveAllOrNothingDesktop& c, MainFrame&) { c.SaveKey(); }},
    {"Build",
     [](SaveAllOrNothingDesktop&, MainFrame& frame) {
         QTest::mouseClick(frame.ToolBar()->widgetForAction(frame.Action(BuildSession::kCmdBuild)), Qt::LeftButton);
         EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.Build().IsBuilding(); }, kBuildDeadlineMs));
     }},
    {"Close Project > Yes > Cancel",
     [](SaveAllOrNothingDesktop&, MainFrame& frame) { frame.Action(kCmdCloseProject)->trigger(); }},
    {"Exit > Yes > Cancel", [](SaveAllOrNothingDesktop&, MainFrame& frame) { frame.Action(kCmdExit)->trigger(); }},
};

TEST_F(SaveAllOrNothingDesktop, ASaveThatFailsOrIsCancelledWritesNoFile) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    int made = 0;
    for (const S_Unsavable& unsavable : kUnsavable) {
        for (const S_Command& command : kCommands) {
            SCOPED_TRACE(std::string(unsavable.name) + ", " + command.name);
            ASSERT_TRUE(OpenNew("P" + std::to_string(++made)));
            ChangeBoost("6");
            unsavable.make(*this);
            const std::map<std::string, std::string> before = FilesUnder(folder_);
            BoxAnswerer boxes(Answer());
            command.run(*this, *frame);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, kDeadlineMs)) << "no box came";
            EXPECT_TRUE(boxes.texts.back().startsWith(kSaveFailed)) << boxes.texts.join(" | ").toStdString();
            EXPECT_TRUE(FilesUnder(folder_) == before) << "a file was written";
            EXPECT_TRUE(app.HasProject());
            EXPECT_TRUE(frame->isVisible());
            EXPECT_TRUE(Starred());
            EXPECT_EQ(frame->Build().LastOutcome() == BuildSession::kOutcomeFailed,
                      std::string(command.name) == "Build");
        }
    }
}

// OK on the failure box enforces the save: it writes what it can and the Output names the files
// written and those not.
TEST_F(SaveAllOrNothingDesktop, AnEnforcedSaveNamesTheFilesItWrote) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    const struct {
        const S_Unsavable& unsavable;
        const char* notWritten;  // a file the enforced save leaves, or none
    } kCases[] = {{kUnsavable[0], nullptr}, {kUnsavable[1], "QxTemplateIDT.json"}};
    int made = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.unsavable.name);
        ASSERT_TRUE(OpenNew("E" + std::to_string(++made)));
        ChangeBoost("6");
        c.unsavable.make(*this);
        const std::string json = ReadFileText(Json().string());
        BoxAnswerer boxes(Answer(QMessageBox::Ok));
        SaveKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return OutputRows(*frame).find("Files written: ") != std::string::npos; },
                                    kDeadlineMs))
            << OutputRows(*frame);
        const std::string rows = OutputRows(*frame);
        const size_t written = rows.find("Files written: ");
        const size_t kept = rows.find("Files not written: ", written);
        ASSERT_NE(kept, std::string::npos) << rows;
        EXPECT_NE(rows.substr(written, kept - written).find("AudioRes.twp"), std::string::npos) << rows;
        EXPECT_NE(ReadFileText((folder_ / "AudioRes/AudioRes.twp").string()).find("Res1=speech2_16k.wav, 5, 8000, 6,"),
                  std::string::npos);
        if (c.notWritten != nullptr) {
            EXPECT_NE(rows.find(c.notWritten, kept), std::string::npos) << rows;
            EXPECT_EQ(ReadFileText(Json().string()), json);
        }
    }
}

// Runs what the refusal left posted (a close, a deferred deletion), so an editor that was to
// close has closed before the check looks at it.
void DrainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// A value the wave table refuses, typed and not confirmed: the Text Mode switch, Ctrl+S and Return
// each stop at it with the reason in the Output, and its editor stays open with what was typed.
TEST_F(SaveAllOrNothingDesktop, ARefusedValueStaysInItsOpenEditor) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    const struct {
        const char* name;
        QString typed;
        std::function<QLineEdit*(SaveAllOrNothingDesktop&, const QString&)> open;
    } kEditors[] = {
        {"Release", QStringLiteral("300"),
         [](SaveAllOrNothingDesktop& c, const QString& t) { return c.TypeRelease(t); }},
        {"CENT", QStringLiteral("500"), [](SaveAllOrNothingDesktop& c, const QString& t) { return c.TypeCent(t); }},
    };
    const struct {
        const char* name;
        std::function<void(SaveAllOrNothingDesktop&, QLineEdit*)> run;
    } kStops[] = {
        {"Text Mode",
         [](SaveAllOrNothingDesktop& c, QLineEdit*) { QTest::mouseClick(c.TextModeButton(), Qt::LeftButton); }},
        {"Ctrl+S", [](SaveAllOrNothingDesktop& c, QLineEdit*) { c.SaveKey(); }},
        {"Return", [](SaveAllOrNothingDesktop&, QLineEdit* editor) { desktop_check::SendKey(editor, Qt::Key_Return); }},
    };
    int made = 0;
    for (const auto& editor : kEditors) {
        for (const auto& stop : kStops) {
            SCOPED_TRACE(std::string(editor.name) + ", " + stop.name);
            ASSERT_TRUE(OpenNew("V" + std::to_string(++made)));
            const std::map<std::string, std::string> before = FilesUnder(folder_);
            QLineEdit* open = editor.open(*this, editor.typed);
            ASSERT_NE(open, nullptr) << "the editor did not open";
            QPointer<QLineEdit> guard(open);
            stop.run(*this, open);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return OutputRows(*frame).find("The value range is") != std::string::npos; }, kDeadlineMs))
                << OutputRows(*frame);
            DrainEvents();
            ASSERT_FALSE(guard.isNull()) << "the editor was closed";
            EXPECT_TRUE(guard->isVisible()) << "the editor was closed";
            EXPECT_EQ(guard->text(), editor.typed);
            EXPECT_FALSE(TextEditor() && TextEditor()->isVisible()) << "the page went to text mode";
            EXPECT_TRUE(FilesUnder(folder_) == before) << "a file was written";
            EXPECT_FALSE(Starred());
            // Escape drops the text: the next case starts from a closed editor.
            desktop_check::SendKey(guard, Qt::Key_Escape);
        }
    }
}

// Answers the next popup menu with its entry of the given text, as a click would.
void ChooseFromNextMenu(const QString& entry, QTimer* watch) {
    QObject::disconnect(watch, nullptr, nullptr, nullptr);
    QObject::connect(watch, &QTimer::timeout, [entry, watch] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return;
        for (QAction* action : menu->actions()) {
            if (action->text() != entry) continue;
            watch->stop();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    });
    watch->start(20);
}

// A paste over an instrument replaces it; Ctrl+Z gives it back, and the save writes the table as
// it was.
TEST_F(SaveAllOrNothingDesktop, APasteOverAnInstrumentIsTakenBackByUndo) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    ASSERT_TRUE(OpenNew("U"));
    const std::string original = ReadFileText(Json().string());
    ShowTab(kWaveTableTab);
    QTimer watch;
    for (const auto& [item, entry] : {std::pair{"INS0", "Copy instrument"}, std::pair{"INS53", "Paste instrument"}}) {
        ChooseFromNextMenu(QString::fromLatin1(entry), &watch);
        QTest::mousePress(Tree()->viewport(), Qt::RightButton, {}, LabelOf(TreeItem(QString::fromLatin1(item))));
        QTest::mouseRelease(Tree()->viewport(), Qt::RightButton, {}, LabelOf(TreeItem(QString::fromLatin1(item))));
        EXPECT_FALSE(watch.isActive()) << "the menu of " << item << " did not offer " << entry;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Starred(); }, kDeadlineMs)) << "the paste changed nothing";
    QTreeWidgetItem* pasted = TreeItem(QStringLiteral("INS53"));
    ASSERT_TRUE(pasted->childCount() == 1 && pasted->child(0)->text(0) == "chime") << "INS53 holds INS0's sample";
    ASSERT_TRUE(desktop_check::SendKey(Tree(), Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QTreeWidgetItem* speech = TreeItem(QStringLiteral("speech1_8k"));
            return speech != nullptr && speech->parent()->text(0) == "INS53";
        },
        kDeadlineMs))
        << "INS53 did not come back";
    SaveKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Starred(); }, kDeadlineMs)) << OutputRows(*frame);
    EXPECT_EQ(ReadFileText(Json().string()), original);
}

// A search folder that is not there is refused as the field is taken: the field stays open with
// the path typed, the Output names it, and the save stops before it writes.
TEST_F(SaveAllOrNothingDesktop, AMissingSearchFolderIsRefusedAtCommit) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    ASSERT_TRUE(OpenNew("D"));
    const std::map<std::string, std::string> before = FilesUnder(folder_);
    ShowTab(kWaveTableTab);
    auto* list = WaveTablePage()->findChild<QListWidget*>(QStringLiteral("1013"));
    ClickTreeItem(QString::fromUtf16(wavetable::kResourceDirText),
                  [&] { return list->isVisible() && list->count() > 0; });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    auto* editor = list->viewport()->findChild<QLineEdit*>(QStringLiteral("1019"));
    ASSERT_TRUE(editor != nullptr && QTest::qWaitFor([&] { return editor->isVisible(); }, kDeadlineMs));
    const QString missing = Q((folder_ / "nosuch").string());
    editor->selectAll();
    ASSERT_TRUE(desktop_check::SendText(editor, missing));
    SaveKey();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return OutputRows(*frame).find("The directory does not exist: " + missing.toStdString()) !=
                   std::string::npos;
        },
        kDeadlineMs))
        << OutputRows(*frame);
    DrainEvents();
    EXPECT_TRUE(editor->isVisible()) << "the field was closed";
    EXPECT_EQ(editor->text(), missing);
    EXPECT_TRUE(FilesUnder(folder_) == before) << "a file was written";
    EXPECT_FALSE(Starred());
}

}  // namespace save_all_or_nothing
