// The page's text mode offscreen: the table as .idt text in the editor, the way back through the
// .idt reader, a failed way back with its Retry/Cancel question and its output-pane rows, the
// host's editor actions, and the import and export of text files.
#include "plugins/wavetable/gui/MainDlg.h"

#include "tests/plugins/wavetable/gui/PageFixture.h"

#include "test_support.h"

#include "plugins/wavetable/WaveTableJson.h"
#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace wavetable;

namespace {

// The host's main frame, also keeping the output-pane rows (the record lives only during the call).
class LocateFrame : public testing_support::RecordingFrame {
public:
    bool event(QEvent* e) override {
        auto* message = e->type() == PluginFrameEvent::kType ? static_cast<PluginFrameEvent*>(e) : nullptr;
        if (message == nullptr || message->message != UWM_LOCATE) return RecordingFrame::event(e);
        const auto* record = reinterpret_cast<const LocateRecord*>(message->lParam);
        rows << QString("%1 [%2] %3")
                    .arg(message->wParam)
                    .arg(QString::fromUtf8(record->source))
                    .arg(QString::fromUtf8(record->text));
        return true;
    }
    QStringList rows;
};

constexpr unsigned kTextModeGetLexer = 4002, kTextModeGetStyleAt = 2010, kTextModeMarkerSymbolDefined = 2529,
                   kTextModeGetSelectionStart = 2143, kTextModeGetSelectionEnd = 2145, kPositionFromLine = 2167;

struct TextModeFixture : testing::Test {
    TextModeFixture() {
        frame.resize(900, 700);
        area->setGeometry(0, 0, 900, 700);
        frame.show();
        page = std::make_unique<CMainDlg>(area, QString::fromStdString(dir.file("wavetabler.so")));
        page->SetTextModeAvailable(1);
        page->SetReaderFolder(QStringLiteral(TEST_BIN_DIR));
        page->askRetry = [this](const QString& text, const QString& title) {
            questions << title + u'|' + text;
            return retry;
        };
        EXPECT_EQ(page->CreatePluginWindow(), 1);
        page->ShowPageMaximized();
        page->OnPluginNotify(kNotifyEnablePanes, 1);
        WaveTableDb& db = page->Database();
        wavetable_test::FillSmallTable(db);
        page->Tree()->BuildTree();
        before = db;
    }
    QString EditorText() { return page->Editor()->text(); }
    QPushButton* Button(const char* id) { return page->findChild<QPushButton*>(id); }

    testing_support::TempDir dir;
    LocateFrame frame;
    QWidget* area = new QWidget(&frame);
    std::unique_ptr<CMainDlg> page;
    WaveTableDb before;
    QStringList questions;
    bool retry = true;
};

TEST_F(TextModeFixture, TextModeShowsTheTableAsColouredIdt) {
    ASSERT_NE(page->Editor(), nullptr);
    EXPECT_TRUE(Button("1022")->isVisible());
    Button("1022")->click();
    EXPECT_EQ(page->Mode(), 1);
    EXPECT_TRUE(page->Editor()->isVisible());
    EXPECT_FALSE(page->Tree()->isVisible());
    EXPECT_TRUE(Button("1024")->isVisible());
    EXPECT_FALSE(Button("1022")->isVisible());
    const QByteArray text = EditorText().toUtf8();
    ASSERT_TRUE(text.contains("DEFROOT \"low\"")) << text.constData();
    EXPECT_TRUE(text.contains("DEFDRUM \"kick\""));
    CIDTSourceEditor* editor = page->Editor();
    EXPECT_EQ(editor->Send(kTextModeGetLexer), CIDTSourceEditor::kKeywordLexer);
    EXPECT_EQ(editor->Send(kTextModeGetStyleAt, static_cast<unsigned long>(text.indexOf("DEFROOT"))), 7);
    EXPECT_EQ(editor->Send(kTextModeMarkerSymbolDefined, 31), 20);
    // No temporary file is left behind and a second click changes nothing.
    EXPECT_FALSE(QFile::exists(editor->FilePath()));
    EXPECT_EQ(page->SwitchToTextMode(), 0);
}

TEST_F(TextModeFixture, AnEditComesBackIntoTheTreeAndTheTable) {
    page->OnTextModeClicked();
    page->Editor()->setText(EditorText().replace(QStringLiteral("\"low\""), QStringLiteral("\"organ\"")));
    page->OnUIModeClicked();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(page->Mode(), 0);
    ASSERT_EQ(page->Database().instruments.size(), 1u);
    EXPECT_EQ(page->Database().instruments[0].samples[0].title, QStringLiteral("organ"));
    ASSERT_EQ(page->Database().drums.size(), 1u);
    EXPECT_EQ(page->Database().drums[0].samples[0].sampleRate, 22050);
    EXPECT_FALSE(page->Tree()->findItems(QStringLiteral("organ"), Qt::MatchRecursive).isEmpty());
    EXPECT_TRUE(page->Tree()->isVisible());
    EXPECT_FALSE(page->Editor()->isVisible());
    EXPECT_TRUE(Button("1022")->isVisible());
}

TEST_F(TextModeFixture, ASyntaxErrorAsksAndPointsAtItsLine) {
    page->OnTextModeClicked();
    QString text = EditorText();
    const int line = static_cast<int>(text.left(text.indexOf(QStringLiteral("DEFROOT"))).count(u'\n')) + 1;
    page->Editor()->setText(text.replace(QStringLiteral("DEFROOT"), QStringLiteral("DEFWHAT")));
    page->OnUIModeClicked();  // Retry: stays in text mode
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(
        questions[0].startsWith(QStringLiteral("Error Checking|Some error occurred from text mode to UI mode.\r\n")));
    EXPECT_EQ(page->Mode(), 1);
    ASSERT_FALSE(frame.rows.isEmpty());
    EXPECT_TRUE(frame.rows[0].startsWith(QStringLiteral("1 [] (%1) ").arg(line))) << frame.rows[0].toStdString();

    // Locating the row selects its line in the editor.
    LocateRecord record{};
    record.line = line;
    page->LocateLine(record);
    CIDTSourceEditor* editor = page->Editor();
    EXPECT_EQ(editor->Send(kTextModeGetSelectionStart),
              editor->Send(kPositionFromLine, static_cast<unsigned long>(line - 1)));
    EXPECT_GT(editor->Send(kTextModeGetSelectionEnd), editor->Send(kTextModeGetSelectionStart));

    // Cancel: back to UI mode with the table as it was before text mode.
    retry = false;
    page->OnUIModeClicked();
    EXPECT_EQ(page->Mode(), 0);
    EXPECT_EQ(page->Database(), before);
    EXPECT_FALSE(page->Tree()->findItems(QStringLiteral("low"), Qt::MatchRecursive).isEmpty());
}

// The question's own box: Escape and the close button keep the text in text mode; only Cancel
// leaves it with the text's edits dropped.
TEST_F(TextModeFixture, OnlyCancelOfTheErrorQuestionDropsTheText) {
    page->askRetry = nullptr;
    page->OnTextModeClicked();
    const QString broken = EditorText().replace(QStringLiteral("DEFROOT"), QStringLiteral("DEFWHAT"));
    page->Editor()->setText(broken);
    const struct {
        const char* how;
        std::function<void(QMessageBox*)> act;
        int mode;
    } answers[] = {
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 1},
        {"close", [](QMessageBox* box) { box->close(); }, 1},
        {"Cancel", [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); }, 0},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.how);
        bool asked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                watch.stop();
                asked = true;
                a.act(box);
            }
        });
        watch.start(10);
        page->OnUIModeClicked();
        EXPECT_TRUE(asked);
        EXPECT_EQ(page->Mode(), a.mode);
        if (a.mode == 1) {
            EXPECT_EQ(EditorText(), broken);
        }
    }
    EXPECT_EQ(page->Database(), before);
}

// The way back holds the text's values to the grid's rules: every value out of its row's range or
// of the wrong kind is refused on its own line (the reader refuses what is no number or note),
// the table stays as it was, and Retry keeps the text for mending.
TEST_F(TextModeFixture, ValuesTheGridRefusesAreRefusedOnTheirLine) {
    const struct {
        const char* from;
        const char* to;
        const char* row;  // after "(line) "
    } cases[] = {
        {"CENT=-5", "CENT=500", "[INS2][low]: CENT = 500: The value range is -99 ~ 99"},
        {"CENT=-5", "CENT=-100", "[INS2][low]: CENT = -100: The value range is -99 ~ 99"},
        {"A=0.50", "A=300", "[INS2]: Attack (second) = 300.00: The value range is 0.00 ~ 255.00"},
        {"S=0.75", "S=1.5", "[INS2]: Sustain (level) = 1.50: The value range is 0.00 ~ 1.00"},
        {"Rate=3.00", "Rate=11", "[INS2]: Frequency (Hz) = 11.00: The value range is 0.00 ~ 10.00"},
        {"SR=22050", "SR=5", "[DRUM36][kick]: SampleRate = 5: The value range is 10 ~ 96000"},
        {"SR=22050", "SR=96001", "[DRUM36][kick]: SampleRate = 96001: The value range is 10 ~ 96000"},
        {"MIDDLE_C = C4", "MIDDLE_C = C7", "[Global Setting]: Middle C = C7: Unexception value checking."},
        {"UNOTE=C4, CENT=-5", "CENT=-5", "[INS2][low]: The key is empty."},
        {"CENT=-5", "CENT=abc", "Item \"CENT\" is no number: \"abc\"."},
        {"UNOTE=C4, CENT=-5", "UNOTE=60, CENT=-5", "Item \"UNOTE\" is no note name: \"60\"."},
        {"SR=22050", "SR=22050.5", "Item \"SR\" is no whole number: \"22050.5\"."},
        {"A=0.50", "A=fast", "Item \"A\" is no number: \"fast\"."},
    };
    for (const auto& c : cases) {
        page->OnTextModeClicked();
        QString text = EditorText();
        const qsizetype at = text.indexOf(QString::fromLatin1(c.from));
        ASSERT_GE(at, 0) << c.from;
        const int line = static_cast<int>(text.left(at).count(u'\n')) + 1;
        page->Editor()->setText(text.replace(at, qstrlen(c.from), QString::fromLatin1(c.to)));
        frame.rows.clear();
        questions.clear();
        retry = true;
        page->OnUIModeClicked();
        EXPECT_EQ(questions.size(), 1) << c.to;
        EXPECT_EQ(page->Mode(), 1) << c.to;
        EXPECT_EQ(frame.rows, QStringList{QStringLiteral("1 [] (%1) %2").arg(line).arg(QString::fromLatin1(c.row))})
            << c.to;
        retry = false;
        page->OnUIModeClicked();
        EXPECT_EQ(page->Database(), before) << c.to;
    }
}

// An index the .idt text can't hold follows one rule in both views: a table holding one is refused
// text mode at the first click, with the reason in the Output pane and the tree kept; a text that
// names one is refused on its way back at the first click, in one row, not one a line of its block.
TEST_F(TextModeFixture, AnIndexOutsideItsRangeIsRefusedAlikeInBothViews) {
    page->Database().instruments[0].index = 4997;
    page->Tree()->BuildTree();
    frame.received.clear();
    Button("1022")->click();
    EXPECT_EQ(page->Mode(), 0);
    EXPECT_TRUE(page->Tree()->isVisible());
    EXPECT_TRUE(Button("1022")->isVisible());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(frame.received.filter(QStringLiteral("[INS4997]: The index is outside 0 to 127.")).size() == 1)
        << frame.received.join(u'\n').toStdString();

    page->Database().instruments[0].index = 2;
    page->Tree()->BuildTree();
    before = page->Database();
    Button("1022")->click();
    ASSERT_EQ(page->Mode(), 1);
    page->Editor()->setText(EditorText().replace(QStringLiteral("INS2:"), QStringLiteral("INS200:")));
    frame.rows.clear();
    Button("1024")->click();  // Retry: stays in text mode
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(page->Mode(), 1);
    ASSERT_EQ(frame.rows.size(), 1) << frame.rows.join(u'\n').toStdString();
    EXPECT_TRUE(frame.rows[0].endsWith(QStringLiteral("INS index 200 is outside 0 to 127.")))
        << frame.rows[0].toStdString();
    retry = false;
    Button("1024")->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(page->Mode(), 0);
    EXPECT_EQ(page->Database(), before);
}

// Back in UI mode the tree selects what the grid shows, also when an edit rebuilt the tree.
TEST_F(TextModeFixture, BackInUiModeTheTreeSelectsWhatTheGridShows) {
    CTreeIDT* tree = page->Tree();
    QTreeWidgetItem* ins = tree->findItems(QStringLiteral("INS2"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(ins, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->LabelRect(ins).center());
    ASSERT_EQ(page->ShownPane(), kPaneInstrumentPage);
    for (const bool edit : {false, true}) {
        page->OnTextModeClicked();
        if (edit) page->Editor()->setText(EditorText().replace(QStringLiteral("CENT=-5"), QStringLiteral("CENT=-6")));
        page->OnUIModeClicked();
        ASSERT_TRUE(questions.isEmpty());
        EXPECT_EQ(page->ShownPane(), kPaneInstrumentPage) << edit;
        EXPECT_EQ(page->Grid()->HeaderName(), QStringLiteral("Instrument 2 Property")) << edit;
        QStringList selected;
        for (QTreeWidgetItem* item : tree->GetSelectedItems()) selected << item->text(0);
        EXPECT_EQ(selected, QStringList{QStringLiteral("INS2")}) << edit;
    }
}

TEST_F(TextModeFixture, HostEditActionsMatchTheEditor) {
    // The host's road: DoAction's page sub-codes 6 (mode), 7 (edit state) and 8 (edit command).
    const auto mode = [this] {
        int32_t value = -1;
        DispatchAction(page.get(), PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_MODE, &value);
        return value;
    };
    const auto state = [this] {
        int32_t bits = -1;
        DispatchAction(page.get(), PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_EDIT_STATE, &bits);
        return static_cast<uint32_t>(bits);
    };
    const auto command = [this](uint32_t bit) {
        DispatchAction(page.get(), PLUGIN_ACTION_PAGE, PLUGIN_PAGE_EDIT_COMMAND,
                       reinterpret_cast<void*>(uintptr_t{bit}));
    };
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(state(), 0u);  // UI mode
    page->OnTextModeClicked();
    EXPECT_EQ(mode(), 1);
    CIDTSourceEditor* editor = page->Editor();
    QApplication::setActiveWindow(&frame);
    editor->setFocus();
    EXPECT_EQ(state(), editor->GetEditState());
    EXPECT_EQ(state() & CIDTSourceEditor::kEditCopy, 0u);
    command(CIDTSourceEditor::kEditSelectAll);
    EXPECT_EQ(state() & CIDTSourceEditor::kEditCopy, uint32_t{CIDTSourceEditor::kEditCopy});
    EXPECT_EQ(state(), editor->GetEditState());
    editor->Guard() = EditGuard([] { return std::chrono::milliseconds(0); });  // one more command, past the guard
    command(CIDTSourceEditor::kEditDelete);
    EXPECT_TRUE(EditorText().isEmpty());
    EXPECT_EQ(state(), editor->GetEditState());
    EXPECT_EQ(state() & CIDTSourceEditor::kEditUndo, uint32_t{CIDTSourceEditor::kEditUndo});

    // Export and import of text files while the editor is shown.
    const QString out = QString::fromStdString(dir.file("out.idt"));
    page->OnPluginNotify(kNotifyExportFile, reinterpret_cast<intptr_t>(&out));
    EXPECT_TRUE(frame.received.last().contains(QStringLiteral("[MIDI Wave Table] Export file successfully. [")));
    std::filesystem::create_directory(dir.file("sub"));
    testing_support::WriteFileText(dir.file("sub/in.idt"), "INS1:\r\n");
    const QString in = QString::fromStdString(dir.file("sub/in.idt"));
    page->OnPluginNotify(kNotifyImportFile, reinterpret_cast<intptr_t>(&in));
    EXPECT_EQ(EditorText(), QStringLiteral("INS1:\r\n"));
    EXPECT_TRUE(page->Database().searchDirs.contains(QString::fromStdString(dir.file("sub"))));
    const QString missing = QString::fromStdString(dir.file("none.idt"));
    page->OnPluginNotify(kNotifyImportFile, reinterpret_cast<intptr_t>(&missing));
    EXPECT_TRUE(frame.received.last().contains(QStringLiteral("[MIDI Wave Table] Import file failed. [")));

    DispatchAction(page.get(), PLUGIN_ACTION_PAGE, PLUGIN_PAGE_CLOSE_EDITOR, nullptr);
    EXPECT_EQ(page->Editor(), nullptr);
    EXPECT_EQ(state(), 0u);
}

}  // namespace

namespace {

// A project whose table file holds reals the text rounds and samples with their extensions.
struct ProjectOnDisk {
    explicit ProjectOnDisk(const testing_support::TempDir& dir) {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path() / "Audio");
        fs::create_directories(dir.path() / "snd");
        for (const char* file : {"low.wav", "high.wav", "kick.wax"})
            testing_support::WriteFileText(dir.file(std::string("snd/") + file), "x");
        testing_support::WriteFileText(dir.file("Audio/Game.twp"), "[Project]\n");
        sbp = QString::fromStdString(dir.file("Game.sbp"));
        testing_support::WriteFileText(sbp.toStdString(), "[TonewrightPrj]\nPrjPath=Audio/Game.twp\n");
        json = dir.file("QxTemplateIDT.json");
        WaveTableDb table;
        wavetable_test::FillSmallTable(table);
        table.instruments[0].envelope = {0.01, 0.1, 1.0 / 3, 2};
        for (WaveEntry& wave : table.instruments[0].samples) wave.extension = ".wav";
        table.drums[0].samples[0].extension = ".wax";
        table.settingValues = {4, 1, 1, 2};
        table.searchDirs << QString::fromStdString(dir.file("snd"));
        EXPECT_EQ(WriteWaveTableJson(table, QString::fromStdString(json)), 1);
        bytes = testing_support::ReadFileText(json);
    }
    QString sbp;
    std::string json;
    std::string bytes;
};

int TitleRefreshes(const testing_support::RecordingFrame& frame) {
    return static_cast<int>(
        frame.received.filter(QRegularExpression("^" + QString::number(UWM_REFRESH_TITLE) + " ")).size());
}

}  // namespace

// Text mode and back without an edit: the project is not modified and saving it writes the table
// file byte for byte as it was. An edit marks it, and the edited number is saved as typed.
TEST_F(TextModeFixture, ARoundTripWithoutEditsLeavesTheProjectAsItWas) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    page->OnTextModeClicked();
    page->OnUIModeClicked();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(page->IsModified(), 0);
    ASSERT_EQ(page->ApplyToProject(nullptr, 0), 1);
    EXPECT_EQ(testing_support::ReadFileText(project.json), project.bytes);

    page->OnTextModeClicked();
    const int refreshes = TitleRefreshes(frame);
    ASSERT_TRUE(page->Editor()->findFirst(QStringLiteral("<A=0.01,"), false, true, false, false));
    page->Editor()->replace(QStringLiteral("<A=0.02,"));
    EXPECT_GT(TitleRefreshes(frame), refreshes) << "the first edit shows in the host's title";
    EXPECT_EQ(page->IsModified(), 1);
    page->OnUIModeClicked();
    EXPECT_EQ(page->IsModified(), 1);
    EXPECT_EQ(page->Database().instruments[0].envelope, (std::array<double, 4>{0.02, 0.1, 1.0 / 3, 2}));
    ASSERT_EQ(page->ApplyToProject(nullptr, 0), 1);
    const std::string saved = testing_support::ReadFileText(project.json);
    EXPECT_NE(saved.find("0.02,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Wave_ExtName\" : \".wax\""), std::string::npos);
    EXPECT_NE(saved.find("0.3333333333333333,"), std::string::npos);
}

// A save in text mode saves the text: the page is no longer modified (the title's "*" goes with the
// first save), until the text changes again (an undo past the save is a change).
TEST_F(TextModeFixture, SavingInTextModeClearsTheModifiedMark) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    page->OnTextModeClicked();
    ASSERT_TRUE(page->Editor()->findFirst(QStringLiteral("<A=0.01,"), false, true, false, false));
    page->Editor()->replace(QStringLiteral("<A=0.02,"));
    ASSERT_EQ(page->IsModified(), 1);
    const int refreshes = TitleRefreshes(frame);
    ASSERT_EQ(page->ApplyToProject(nullptr, 0), 1);
    EXPECT_EQ(page->Mode(), 1);
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_GT(TitleRefreshes(frame), refreshes) << "the host's title is asked again";
    EXPECT_NE(testing_support::ReadFileText(project.json).find("0.02,"), std::string::npos);

    page->Editor()->undo();
    EXPECT_EQ(page->IsModified(), 1) << "the text is no longer what was saved";
}

// A record the text added and a save took into the table is in the tree back in UI mode, where
// it can be selected; the file holds it too.
TEST_F(TextModeFixture, ARecordSavedInTextModeIsInTheTreeBackInUiMode) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    page->OnTextModeClicked();
    const QString text = EditorText();
    const qsizetype from = text.indexOf(QStringLiteral("INS2:")), to = text.indexOf(QStringLiteral("DRUM"));
    ASSERT_TRUE(from >= 0 && to > from) << text.toStdString();
    const QString block = text.mid(from, to - from).replace(QStringLiteral("INS2:"), QStringLiteral("INS9:"));
    ASSERT_TRUE(block.contains(QStringLiteral("DEFADSR")) && block.contains(QStringLiteral("DEFROOT")));
    page->Editor()->setText(text + QStringLiteral("\r\n") + block);
    ASSERT_EQ(page->ApplyToProject(nullptr, 0), 1);
    ASSERT_NE(testing_support::ReadFileText(project.json).find("\"Instrument_Index\" : 9"), std::string::npos)
        << testing_support::ReadFileText(project.json);
    page->OnUIModeClicked();
    EXPECT_TRUE(questions.isEmpty());
    CTreeIDT* tree = page->Tree();
    QTreeWidgetItem* ins9 = tree->findItems(QStringLiteral("INS9"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(ins9, nullptr);
    EXPECT_EQ(ins9->childCount(), 2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->LabelRect(ins9).center());
    EXPECT_EQ(page->Grid()->HeaderName(), QStringLiteral("Instrument 9 Property"));
    EXPECT_EQ(page->IsModified(), 0);
}

// A text saved, then edits abandoned: the page is the table as saved, in the tree and unmodified.
TEST_F(TextModeFixture, EditsAbandonedAfterASaveReturnToTheSavedTable) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    page->TreeEdits()->Commands().SetEnabled(kTreeDrum, 36, 0);
    ASSERT_EQ(page->IsModified(), 1);
    page->OnTextModeClicked();
    page->Editor()->setText(EditorText() + QStringLiteral("\r\nINS9:\r\n"));
    ASSERT_EQ(page->ApplyToProject(nullptr, 0), 1);
    page->Editor()->setText(EditorText().replace(QStringLiteral("DEFROOT"), QStringLiteral("DEFWHAT")));
    retry = false;
    page->OnUIModeClicked();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_FALSE(page->Tree()->findItems(QStringLiteral("INS9"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

// A reload from disk (an answer to the save's question) shows the pane again from the table read,
// or the list when its record is gone, and the tree selects what the pane shows.
TEST_F(TextModeFixture, AReloadFromDiskShowsThePaneAgainAndTheTreeSelectsIt) {
    const ProjectOnDisk project(dir);
    wavetable_test::RecordingPrompt prompt;
    prompt.changedOnDisk = pluginbase::kReloadFromDisk;
    page->SetPrompt(&prompt);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    CTreeIDT* tree = page->Tree();
    const auto selected = [&] {
        QStringList texts;
        for (QTreeWidgetItem* item : tree->GetSelectedItems()) texts << item->text(0);
        return texts;
    };
    const auto click = [&](const char* text) {
        QTreeWidgetItem* item =
            tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(item, nullptr) << text;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->LabelRect(item).center());
    };
    const auto writeOnDisk = [&](double attack, bool drums) {
        WaveTableDb table;
        wavetable_test::FillSmallTable(table);
        table.instruments[0].envelope[0] = attack;
        if (!drums) table.drums.clear();
        ASSERT_EQ(WriteWaveTableJson(table, QString::fromStdString(project.json)), 1);
    };

    click("INS2");
    ASSERT_EQ(page->Grid()->HeaderName(), QStringLiteral("Instrument 2 Property"));
    writeOnDisk(0.25, true);
    ASSERT_EQ(page->AskBeforeSave(), 2);
    EXPECT_EQ(prompt.changedAsked.size(), 1);
    EXPECT_EQ(page->ShownPane(), kPaneInstrumentPage);
    EXPECT_EQ(page->Grid()->HeaderName(), QStringLiteral("Instrument 2 Property"));
    EXPECT_EQ(page->Grid()->Value(page->Grid()->FindRow(QStringLiteral("Attack (second)"))), QStringLiteral("0.25"));
    EXPECT_EQ(selected(), QStringList{QStringLiteral("INS2")});

    click("DRUM36");
    writeOnDisk(0.25, false);
    ASSERT_EQ(page->AskBeforeSave(), 2);
    EXPECT_EQ(page->ShownPane(), kPaneDrumList);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Drums")});
}

// Abandoning a text that does not convert takes its edits back: the page is as modified as it was
// before text mode, and the host's title is refreshed to show it.
TEST_F(TextModeFixture, AbandonedEditsLeaveThePageAsModifiedAsBefore) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_EQ(page->IsModified(), 0);
    page->OnTextModeClicked();
    ASSERT_TRUE(page->Editor()->findFirst(QStringLiteral("DEFROOT"), false, true, false, false));
    page->Editor()->replace(QStringLiteral("DEFWHAT"));
    ASSERT_EQ(page->IsModified(), 1);
    retry = false;
    const int refreshes = TitleRefreshes(frame);
    page->OnUIModeClicked();
    EXPECT_EQ(page->Mode(), 0);
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_GT(TitleRefreshes(frame), refreshes);
}

// Closing the project in text mode leaves nothing of it on the page: no editor, no text.
TEST_F(TextModeFixture, ClosingInTextModeShowsNothingOfTheProject) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    page->OnTextModeClicked();
    ASSERT_TRUE(page->Editor()->isVisible());
    page->ResetAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Mode(), 0);
    EXPECT_FALSE(page->Editor()->isVisible());
    EXPECT_TRUE(EditorText().isEmpty()) << EditorText().left(80).toStdString();
    EXPECT_FALSE(Button("1024")->isVisible());
}

// Saving in text mode runs the same check: a refused value leaves the table file as it was.
TEST_F(TextModeFixture, SavingInTextModeRefusesWhatTheGridRefuses) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    page->OnTextModeClicked();
    page->Editor()->setText(EditorText().replace(QStringLiteral("CENT=-5"), QStringLiteral("CENT=500")));
    frame.rows.clear();
    EXPECT_EQ(page->ApplyToProject(nullptr, 0), 0);
    EXPECT_EQ(testing_support::ReadFileText(project.json), project.bytes);
    ASSERT_FALSE(frame.rows.isEmpty());
    EXPECT_TRUE(frame.rows[0].endsWith(QStringLiteral("[INS2][low]: CENT = 500: The value range is -99 ~ 99")))
        << frame.rows[0].toStdString();
    EXPECT_EQ(page->Mode(), 1);
}

// A change the tree makes to the table marks the page modified and refreshes the host's title.
TEST_F(TextModeFixture, TreeChangesMarkThePageModified) {
    const ProjectOnDisk project(dir);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    EXPECT_EQ(page->IsModified(), 0);
    page->TreeEdits()->Commands().SetEnabled(kTreeDrum, 36, 0);
    EXPECT_EQ(TitleRefreshes(frame), 1);
    EXPECT_EQ(page->IsModified(), 1);
    ASSERT_EQ(page->ApplyToProject(nullptr, 0), 1);
    EXPECT_EQ(page->IsModified(), 0);
    // Deleting a drum's only sample is no difference the table comparison sees, yet a change.
    const QList<QTreeWidgetItem*> kick = page->Tree()->findItems(QStringLiteral("kick"), Qt::MatchRecursive);
    ASSERT_EQ(kick.size(), 1);
    page->TreeEdits()->Commands().DeleteSample(reinterpret_cast<TreeHandle>(kick[0]));
    EXPECT_TRUE(page->Database().drums[0].samples.empty());
    EXPECT_EQ(page->IsModified(), 1);
}
