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
#include "plugins/wavetable/gui/WidgetNames.h"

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
#include <QTreeWidgetItemIterator>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

// Named: the desktop checks compile in batches, where anonymous namespaces of two files are one.
namespace save_all_or_nothing {

using respane_test::BoxAnswerer;
using respane_test::FilesUnder;
using respane_test::kResourcesTab;
using respane_test::kWaveTableTab;
using respane_test::Q;
using testing_support::OutputRows;
using testing_support::ReadFileText;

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

    QPushButton* TextModeButton() {
        return WaveTablePage()->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kTextModeButton));
    }
    QsciScintilla* TextEditor() {
        return qobject_cast<QsciScintilla*>(WaveTablePage()->findChild<QWidget*>(QStringLiteral("Editor")));
    }
    // The wave table in text mode, its release set to 999 (out of range) in the text.
    void RefuseTextLine() {
        ShowTab(kWaveTableTab);
        QTest::mouseClick(TextModeButton(), Qt::LeftButton);
        QsciScintilla* editor = TextEditor();
        ASSERT_TRUE(editor != nullptr &&
                    desktop_check::WaitFor([&] { return editor->isVisible(); }, "the text mode's editor shown"));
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
        auto* list = WaveTablePage()->findChild<QTreeWidget*>(QLatin1String(wavetable::widget_names::kInstrumentList));
        ClickTreeItem(QStringLiteral("Instruments"),
                      [&] { return list->isVisible() && list->topLevelItemCount() > 0; });
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        const QPoint cent(list->header()->sectionViewportPosition(3) + list->columnWidth(3) / 2, row.center().y());
        // A double click is taken on the cell the press before it chose.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cent);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cent);
        auto* editor = list->findChild<QLineEdit*>(QLatin1String(wavetable::widget_names::kValueEditor));
        if (editor == nullptr || !desktop_check::WaitFor([&] { return editor->isVisible(); }, "the CENT editor shown"))
            return nullptr;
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
         EXPECT_TRUE(
             desktop_check::WaitFor([&] { return !frame.Build().IsBuilding(); }, "the build's end", kBuildDeadlineMs));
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
            ASSERT_TRUE(desktop_check::WaitFor([&] { return !boxes.texts.isEmpty(); }, "a box"));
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
        ASSERT_TRUE(desktop_check::WaitFor(
            [&] { return OutputRows(*frame).find("Files written: ") != std::string::npos; }, "the written files' row"))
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
            EXPECT_TRUE(desktop_check::WaitFor(
                [&] { return OutputRows(*frame).find("The value range is") != std::string::npos; },
                "the refusal's row"))
                << OutputRows(*frame);
            desktop_check::Drain();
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

// The texts of the wave-table grid's rows, name and value.
QStringList GridTexts(QTreeWidget* grid) {
    QStringList texts;
    for (QTreeWidgetItemIterator it(grid); *it; ++it) texts << (*it)->text(0) + u'=' + (*it)->text(1);
    return texts;
}

// A paste over an instrument replaces it; Ctrl+Z gives it back, the grid shows it as a click on it
// does, and the save writes the table as it was.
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
    ASSERT_TRUE(desktop_check::WaitFor([&] { return Starred(); }, "the paste's change"));
    QTreeWidgetItem* pasted = TreeItem(QStringLiteral("INS53"));
    ASSERT_TRUE(pasted->childCount() == 1 && pasted->child(0)->text(0) == "chime") << "INS53 holds INS0's sample";
    ASSERT_TRUE(desktop_check::SendKey(Tree(), Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(desktop_check::WaitFor(
        [&] {
            QTreeWidgetItem* speech = TreeItem(QStringLiteral("speech1_8k"));
            return speech != nullptr && speech->parent()->text(0) == "INS53";
        },
        "INS53 back with its sample"));
    const QStringList undone = GridTexts(Grid());
    ClickTreeItem(QStringLiteral("INS0"), [&] { return GridTexts(Grid()) != undone; });
    ClickTreeItem(QStringLiteral("INS53"), [&] { return Grid()->isVisible(); });
    EXPECT_EQ(undone.join(u'|').toStdString(), GridTexts(Grid()).join(u'|').toStdString());
    SaveKey();
    EXPECT_TRUE(desktop_check::WaitFor([&] { return !Starred(); }, "the save")) << OutputRows(*frame);
    EXPECT_EQ(ReadFileText(Json().string()), original);
}

// A search folder that is not there is refused as the field is taken: the field stays open with
// the path typed, the Output names it, and the save stops before it writes.
TEST_F(SaveAllOrNothingDesktop, AMissingSearchFolderIsRefusedAtCommit) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    ASSERT_TRUE(OpenNew("D"));
    const std::map<std::string, std::string> before = FilesUnder(folder_);
    ShowTab(kWaveTableTab);
    auto* list = WaveTablePage()->findChild<QListWidget*>(QLatin1String(wavetable::widget_names::kResourceDirList));
    ClickTreeItem(QString::fromUtf16(wavetable::kResourceDirText),
                  [&] { return list->isVisible() && list->count() > 0; });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    auto* editor = list->viewport()->findChild<QLineEdit*>(QLatin1String(wavetable::widget_names::kValueEditor));
    ASSERT_TRUE(editor != nullptr &&
                desktop_check::WaitFor([&] { return editor->isVisible(); }, "the search folder's field shown"));
    const QString missing = Q((folder_ / "nosuch").string());
    editor->selectAll();
    ASSERT_TRUE(desktop_check::SendText(editor, missing));
    SaveKey();
    EXPECT_TRUE(desktop_check::WaitFor(
        [&] {
            return OutputRows(*frame).find("The directory does not exist: " + missing.toStdString()) !=
                   std::string::npos;
        },
        "the refusal's row"))
        << OutputRows(*frame);
    desktop_check::Drain();
    EXPECT_TRUE(editor->isVisible()) << "the field was closed";
    EXPECT_EQ(editor->text(), missing);
    EXPECT_TRUE(FilesUnder(folder_) == before) << "a file was written";
    EXPECT_FALSE(Starred());
}

// A text the table refuses, UI Mode, Retry on the "Error Checking" box: what is typed next goes
// into the text.
TEST_F(SaveAllOrNothingDesktop, RetryOnTheErrorCheckingBoxGivesTheKeyboardBackToTheText) {
    ASSERT_TRUE(desktop_check::ShowHosted(*frame));
    ASSERT_TRUE(OpenNew("R"));
    RefuseTextLine();
    QsciScintilla* editor = TextEditor();
    auto* uiMode = WaveTablePage()->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kUiModeButton));
    ASSERT_NE(uiMode, nullptr);
    BoxAnswerer boxes([](QMessageBox* box) { box->button(QMessageBox::Retry)->click(); });
    QTest::mouseClick(uiMode, Qt::LeftButton);
    ASSERT_TRUE(desktop_check::WaitFor([&] { return !boxes.texts.isEmpty(); }, "the Error Checking box"));
    desktop_check::Drain();
    ASSERT_TRUE(editor->isVisible()) << "the page left text mode";
    const QString before = editor->text();
    ASSERT_TRUE(desktop_check::SendKeyToFocus(frame.get(), Qt::Key_Q));
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(desktop_check::WaitFor([&] { return editor->text() != before; }, "the typed key in the text"))
        << "the keyboard is at " << (focus ? focus->metaObject()->className() : "no widget");
}

}  // namespace save_all_or_nothing
