// The text editor offscreen: set-up and lexer, loading and saving in the file's own encoding,
// line selection, edit commands and keys, and the find/replace operations with their dialog.
#include "plugins/wavetable/gui/DlgFindReplace.h"
#include "plugins/wavetable/gui/IDTSourceEditor.h"

#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include "test_support.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>

#include "plugins/wavetable/PageLayout.h"
#include <QTest>

#include "OffscreenApp.h"

#include <gtest/gtest.h>

using namespace wavetable;
using wavetable_test::RecordingPrompt;
using wavetable_test::RecordingSink;

namespace {

// Messages the tests read back from the control.
constexpr unsigned kGetLexer = 4002, kGetStyleAt = 2010, kGetSelectionStart = 2143, kGetSelectionEnd = 2145,
                   kGetCurrentPos = 2008, kSetSel = 2160, kGetMarginTypeN = 2241, kMarkerSymbolDefined = 2529;

// Returns empty bytes when the file cannot be opened, so a missing output file fails the byte
// comparison instead of stopping the test.
QByteArray ReadAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct EditorFixture : testing::Test {
    EditorFixture() {
        // Redirects the per-user configuration folder into the temporary directory, so preferences
        // written by the dialog land under dir/prefs, where the history test checks for them.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("prefs")));
        // Starts every test with an empty clipboard, so the copy checks see only what they put
        // there.
        QApplication::clipboard()->clear();
        editor.SetLogSink(&sink);
        editor.SetPrompt(&prompt);
        editor.resize(400, 300);
        // The editor is shown, activated and focused so key events reach it offscreen and the
        // dialog test can check that focus returns.
        editor.show();
        editor.activateWindow();
        editor.setFocus();
        QApplication::setActiveWindow(&editor);
    }
    // Installs an edit guard that reads the fixture's clock, then advances that clock one second,
    // so the first edit after setting the text is not taken for a repeat.
    void SetText(const char* text) {
        editor.setText(QString::fromUtf8(text));
        editor.Guard() = EditGuard([this] { return now; });
        now += std::chrono::milliseconds(1000);
    }
    std::string Text() const { return editor.text().toStdString(); }
    // Moves the clock past the guard before each edit.
    void Tick() { now += std::chrono::milliseconds(1000); }
    // Sends a message without arguments and returns the control's answer, for example the
    // selection start or end.
    long Sel(unsigned message) const { return editor.Send(message); }

    testing_support::TempDir dir;
    RecordingSink sink;
    RecordingPrompt prompt;
    std::chrono::milliseconds now{1000};
    // Declared last, so it is built after the sink, prompt and directory it uses and destroyed
    // before them.
    CIDTSourceEditor editor{nullptr};
};

TEST_F(EditorFixture, LoadShowsTheIdtWithTheAssemblerLexerAndFolding) {
    const std::string path = dir.file("t.idt");
    WriteAll(path, "; table\r\nMIDDLE_C = C5\r\nINS0\r\nDEFROOT(\"piano\", unote=C5)\r\n");
    ASSERT_EQ(editor.LoadFile(QString::fromStdString(path)), 0);
    EXPECT_EQ(editor.Send(kGetLexer), CIDTSourceEditor::kKeywordLexer);
    // Style positions are byte offsets, so the keyword is located in the UTF-8 bytes of the text.
    const long defroot = editor.text().toUtf8().indexOf("DEFROOT");
    EXPECT_EQ(editor.Send(kGetStyleAt, static_cast<unsigned long>(defroot)), 7);  // keyword list 1
    EXPECT_EQ(editor.Send(kGetStyleAt, 0), 1);                                    // comment
    EXPECT_EQ(editor.Send(kGetMarginTypeN, 2), 1);                                // line numbers
    EXPECT_EQ(editor.Send(kMarkerSymbolDefined, 30), 18);
    EXPECT_EQ(editor.Send(kMarkerSymbolDefined, 28), 16);
    EXPECT_EQ(editor.EncodingKind(), kTextAnsi);  // 7-bit text kept as 0
    EXPECT_EQ(editor.GetEditState(), 0x1E0u);     // loaded, unmodified, no selection
    // A file that does not exist makes the load return -2.
    EXPECT_EQ(editor.LoadFile(QString::fromStdString(dir.file("missing.idt"))), -2);
}

TEST_F(EditorFixture, TheTextFollowsADarkLookAndBack) {
    constexpr unsigned kStyleGetBack = 2482, kStyleGetFore = 2481;
    const std::string path = dir.file("t.idt");
    WriteAll(path, "; table\r\nINS0\r\nDEFROOT(\"piano\", unote=C5)\r\n");
    ASSERT_EQ(editor.LoadFile(QString::fromStdString(path)), 0);
    EXPECT_EQ(editor.Send(kStyleGetBack, 0), 0xFFFFFF);  // white paper on the light look
    EXPECT_EQ(editor.Send(kStyleGetFore, 5), 0x000000);
    QPalette dark = editor.palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 36));
    dark.setColor(QPalette::Window, QColor(45, 45, 50));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    editor.setPalette(dark);
    // Colours are packed with red in the low byte, blue in the high byte: 30 | 30 << 8 | 36 << 16
    // is 0x241E1E.
    const long paper = 30 | (30 << 8) | (36 << 16);
    for (unsigned long style : {0ul, 1ul, 7ul, 32ul}) EXPECT_EQ(editor.Send(kStyleGetBack, style), paper) << style;
    for (unsigned long style : {1ul, 4ul, 5ul, 7ul}) {
        const long fore = editor.Send(kStyleGetFore, style);
        // Unpacks the same byte layout into a colour, so the lightness check tests the text
        // against the dark paper.
        const QColor colour(fore & 0xFF, (fore >> 8) & 0xFF, (fore >> 16) & 0xFF);
        EXPECT_GE(colour.lightness(), 128) << "style " << style << " reads dark on dark paper";
    }
    // A reload keeps the look, and the light look comes back whole.
    ASSERT_EQ(editor.LoadFile(QString::fromStdString(path)), 0);
    EXPECT_EQ(editor.Send(kStyleGetBack, 0), paper);
    editor.setPalette(QApplication::palette());
    EXPECT_EQ(editor.Send(kStyleGetBack, 0), 0xFFFFFF);
    EXPECT_EQ(editor.Send(kStyleGetFore, 5), 0x000000);
}

TEST_F(EditorFixture, FilesSaveBackInTheirOwnBytes) {
    // A little-endian byte-order mark followed by I, N, S, é, CR and LF, each as one byte and a
    // zero byte: 12 bytes after the mark.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + QByteArray("I\0N\0S\0\xE9\0\r\0\n\0", 12);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf16le mark", utf16},
        {"ascii", "INS0\r\nDEFROOT(\"a\")\r\n"},
        {"latin1 title", "INS0\r\nDEFROOT(\"caf\xE9\")\r\n"},
        {"utf8 mark", "\xEF\xBB\xBFINS0 \xC3\xA9\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are overwritten in each round, so every case compares only its own output.
        const std::string in = dir.file("in.idt"), out = dir.file("out.idt");
        WriteAll(in, c.bytes);
        ASSERT_EQ(editor.LoadFile(QString::fromStdString(in)), 0);
        ASSERT_EQ(editor.SaveFile(QString::fromStdString(out)), 0);
        EXPECT_EQ(ReadAll(out), c.bytes);
    }
    // None of the round trips may write a log line.
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(EditorFixture, LatinOneTextThatNoLongerFitsIsSavedAsUtf8WithAWarning) {
    const std::string in = dir.file("in.idt"), out = dir.file("out.idt");
    WriteAll(in, "caf\xE9\r\n");
    ASSERT_EQ(editor.LoadFile(QString::fromStdString(in)), 0);
    // The euro sign has no Latin-1 byte, so the text can no longer be saved in the file's
    // encoding.
    editor.setText(editor.text() + QString::fromUtf8("\xE2\x82\xAC"));  // the euro sign
    ASSERT_EQ(editor.SaveFile(QString::fromStdString(out)), 0);
    // The whole file is rewritten as UTF-8, so the é that was the single byte E9 becomes C3 A9.
    EXPECT_EQ(ReadAll(out), QByteArray("caf\xC3\xA9\r\n\xE2\x82\xAC"));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].level, PLUGIN_LEVEL_WARNING);
    // A folder that does not exist makes the save return -1, where a missing file on load gave -2.
    EXPECT_EQ(editor.SaveFile(QString::fromStdString(dir.file("no/such/folder/x.idt"))), -1);
}

TEST_F(EditorFixture, GoToLineSelectsTheLineWithoutItsLastCharacter) {
    SetText("first\nsecond\n");
    editor.GoToLine(1);
    EXPECT_EQ(Sel(kGetSelectionStart), 0);
    EXPECT_EQ(Sel(kGetSelectionEnd), 5);
    editor.GoToLine(2);
    EXPECT_EQ(Sel(kGetSelectionStart), 6);
    EXPECT_EQ(Sel(kGetSelectionEnd), 12);
}

TEST_F(EditorFixture, EditCommandsWithinOneHundredMillisecondsActOnce) {
    SetText("abc");
    editor.Send(kSetSel, 0, 0);
    editor.RunEditCommand(CIDTSourceEditor::kEditDelete);
    // The second delete comes 50 ms after the first and is dropped, so only "a" goes.
    now += std::chrono::milliseconds(50);
    editor.RunEditCommand(CIDTSourceEditor::kEditDelete);
    EXPECT_EQ(Text(), "bc");
    // The third delete comes 100 ms after the dropped one and 150 ms after the first, and it acts.
    now += std::chrono::milliseconds(100);
    editor.RunEditCommand(CIDTSourceEditor::kEditDelete);
    EXPECT_EQ(Text(), "c");
    // After the edits the state adds the undo flag to the loaded, unmodified, no-selection bits.
    EXPECT_EQ(editor.GetEditState(), 0x1E0u | CIDTSourceEditor::kEditUndo);
}

TEST_F(EditorFixture, DeleteRemovesAWholeCharacterAndKeysFollowTheirRules) {
    // é takes two UTF-8 bytes, and the caret at 1 sits just before them.
    SetText("x\xC3\xA9y");
    editor.Send(kSetSel, 1, 1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(editor.HandleHostKey(&del));
    // Both bytes of é go at once, never half of the character.
    EXPECT_EQ(Text(), "xy");
    // The same key event reaching the control after the host acts once.
    Tick();
    // The clock is advanced between the host's handling and the direct send, so the edit guard's
    // time window cannot merge them; only "a" must still be deleted, because the same event
    // arrives twice.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), false, 1);
    again.setTimestamp(77);
    SetText("abcd");
    editor.Send(kSetSel, 0, 0);
    EXPECT_TRUE(editor.HandleHostKey(&again));
    Tick();
    QApplication::sendEvent(&editor, &again);
    EXPECT_EQ(Text(), "bcd");

    // Ctrl+C with an empty selection does nothing (the clipboard keeps its text).
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    Tick();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    editor.HandleHostKey(&copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    Tick();
    // Selecting offsets 0 to 2 of "bcd" gives "bc", which the copy then puts on the clipboard.
    editor.Send(kSetSel, 0, 2);
    QKeyEvent copy2(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    editor.HandleHostKey(&copy2);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bc"));
}

TEST_F(EditorFixture, ContextMenuEnablesByTheEditorsState) {
    SetText("abc");
    // The caller owns the returned menu, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(editor.BuildContextMenu());
    std::map<int, bool> enabled;
    // Actions are keyed by the command number held in their data; separators carry none and are
    // skipped.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) enabled[a->data().toInt()] = a->isEnabled();
    EXPECT_FALSE(enabled.at(57634));  // Copy, no selection
    EXPECT_FALSE(enabled.at(57643));  // Undo, nothing to undo (setText empties nothing: reset below)
    EXPECT_TRUE(enabled.at(32842));
    EXPECT_TRUE(enabled.at(57642));
    editor.RunMenuCommand(57642);  // Select All
    // Select All ends the selection after the third character of "abc".
    EXPECT_EQ(Sel(kGetSelectionEnd), 3);
}

TEST_F(EditorFixture, FindNextReportsAndRestores) {
    SetText("abc x abc");
    std::string result;
    // Up from the start without wrap: not found, the caret stays.
    EXPECT_EQ(editor.FindNext("x", 0, false, false, true, &result), -1);
    EXPECT_EQ(result, "No string \"x\" found.");
    EXPECT_EQ(Sel(kGetCurrentPos), 0);
    // Down finds and selects.
    result.clear();
    EXPECT_EQ(editor.FindNext("abc", 0, true, false, true, &result), 0);
    EXPECT_EQ(Sel(kGetSelectionStart), 0);
    EXPECT_EQ(Sel(kGetSelectionEnd), 3);
    // With wrap: nothing found puts the caret back.
    editor.Send(kSetSel, 4, 4);
    // The caret at 4 sits on the "x"; "zzz" occurs nowhere, so after the wrapped search it is put
    // back at 4.
    EXPECT_EQ(editor.FindNext("zzz", 0, true, true, true, &result), -1);
    EXPECT_EQ(Sel(kGetCurrentPos), 4);
    // With wrap: found from the start again.
    editor.Send(kSetSel, 7, 7);
    // From 7 the only "x" lies behind the caret at 4, so it is found only by wrapping to the
    // start.
    EXPECT_EQ(editor.FindNext("x", 0, true, true, true, &result), 0);
    EXPECT_EQ(Sel(kGetSelectionStart), 4);
}

// Each case must end: "a" replaced by "aa" gives 3 replacements without rescanning the inserted
// text, and empty matches ("x*" or an empty find in "ab") step past each position, giving one
// replacement before every character plus one at the end of "ab".
TEST_F(EditorFixture, ReplaceAllAlwaysEnds) {
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        bool regex;
        int count;
        const char* after;
        const char* result;
    } cases[] = {
        {"aaa", "a", "aa", false, 3, "aaaaaa", "3 strings were replaced."},
        {"aaa", "x*", "y", true, 3, "yayaya", "3 strings were replaced."},
        {"abc", "b", "B", false, 1, "aBc", "1 string was replaced"},
        {"abc", "q", "Q", false, 0, "abc", "No string found!"},
        {"a1b22", "[0-9]+", "#", true, 2, "a#b#", "2 strings were replaced."},
        {"a(b", "(", "x", true, 0, "a(b", "No string found!"},           // a broken expression finds nothing
        {"ab", "", "-", false, 3, "-a-b-", "3 strings were replaced."},  // an empty text moves on too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        SetText(c.text);
        std::string result;
        const int flags = c.regex ? 0x600000 : 0;
        EXPECT_EQ(editor.ReplaceAll(c.find, c.replacement, flags, c.regex, &result), c.count);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(EditorFixture, ReplaceOneReplacesTheSelectionAndSelectsTheNext) {
    SetText("cat cat");
    std::string result;
    editor.Send(kSetSel, 0, 3);
    // The selected "cat" at 0 to 3 is replaced and the next "cat" at 4 to 7 becomes the selection.
    editor.ReplaceOne("cat", "dog", 0, false, true, false, &result);
    EXPECT_EQ(Text(), "dog cat");
    EXPECT_EQ(Sel(kGetSelectionStart), 4);
    EXPECT_EQ(Sel(kGetSelectionEnd), 7);
}

TEST_F(EditorFixture, DialogKeepsTwentyNewestFirstAndHandsTheFocusBack) {
    SetText("abc");
    editor.ShowFindReplace(true, CDlgFindReplace::kModeReplace);
    CDlgFindReplace* dialog = editor.FindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Replace Window"));
    dialog->FindBox()->setEditText(QString());
    // An empty find text is refused through the prompt with a warning box, and no search runs.
    dialog->OnFindNext();
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("Find string is empty."));
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Warning"));
    dialog->FindBox()->setEditText(QStringLiteral("b"));
    dialog->ReplaceBox()->setEditText(QString());
    // An empty replacement is refused too, and the text stays "abc".
    dialog->OnReplaceAll();
    EXPECT_EQ(prompt.boxes.back().text, QStringLiteral("Replace string is empty."));
    EXPECT_EQ(Text(), "abc");

    // Searching w0 to w24 fills a 20-entry history, newest first, so the oldest kept is w5;
    // searching w22 again moves it to the front without a second copy, and the list stays at 20.
    for (int i = 0; i < 25; ++i) {
        dialog->FindBox()->setEditText(QStringLiteral("w%1").arg(i));
        dialog->OnFindNext();
    }
    dialog->FindBox()->setEditText(QStringLiteral("w22"));
    dialog->OnFindNext();
    // None of the searched words occur in "abc", so every search reports not found.
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("No string \"w22\" found."));
    QStringList items;
    for (int i = 0; i < dialog->FindBox()->count(); ++i) items << dialog->FindBox()->itemText(i);
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items[0], QStringLiteral("w22"));
    EXPECT_EQ(items[1], QStringLiteral("w24"));
    EXPECT_EQ(items[19], QStringLiteral("w5"));
    EXPECT_EQ(items.count(QStringLiteral("w22")), 1);

    // The history goes to the preferences when the editor goes, and comes back.
    dialog->SaveHistory();
    // In the plug-in's one preferences file, never in the workbench's.
    QSettings prefs = wavetable::PluginPreferences();
    // The preferences file lies under the redirected configuration folder set in the fixture.
    EXPECT_EQ(prefs.fileName().toStdString(), dir.file("prefs") + "/Korvane/wavetabler.ini");
    EXPECT_EQ(prefs.value(QStringLiteral("FindReplaceIDT/Find00")).toString(), QStringLiteral("w22"));
    EXPECT_EQ(prefs.value(QStringLiteral("FindReplaceIDT/Find19")).toString(), QStringLiteral("w5"));

    // Focus is taken away first, so the check below shows that closing the dialog gives it back.
    editor.clearFocus();
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    // Focus can arrive through queued events, so the check polls until it holds or times out.
    QTRY_VERIFY(editor.hasFocus());
}

}  // namespace
