// The editor's file texts, edit guard, search flags, result texts and find/replace history.
#include "plugins/wavetable/EditorText.h"
#include "plugins/wavetable/PageMessages.h"
#include "plugins/wavetable/TextModeSwitch.h"

#include "test_support.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace wavetable;

namespace {

// Each byte sequence decodes to a kind, a Latin-1 flag and UTF-8 text, then encodes back to
// exactly the original bytes with widened false. A byte-order mark is stripped from the text and
// restored from the kind on encode. Pure ASCII stays kTextAnsi with latin1 false, while eight-bit
// bytes that are not UTF-8 set latin1 and are converted.
TEST(EditorText, KindsDecodeAndEncodeBack) {
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncodingKind kind;
        bool latin1;
        const char* utf8;
    } cases[] = {
        {"ascii kept as 0", "INS0\r\n", kTextAnsi, false, "INS0\r\n"},
        {"latin1", "caf\xE9", kTextAnsi, true, "caf\xC3\xA9"},
        {"utf8 without mark", "caf\xC3\xA9", kTextUtf8NoMark, false, "caf\xC3\xA9"},
        {"utf8 mark",
         "\xEF\xBB\xBF"
         "a",
         kTextUtf8, false, "a"},
        {"utf16 le mark",
         QByteArray("\xFF\xFE"
                    "a\0\xE9\0",
                    6),
         kTextUtf16Le, false, "a\xC3\xA9"},
        {"utf16 be mark", QByteArray("\xFE\xFF\0a", 4), kTextUtf16Be, false, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorFileText text = DecodeEditorFile(c.bytes);
        EXPECT_EQ(text.kind, c.kind);
        EXPECT_EQ(text.latin1, c.latin1);
        EXPECT_EQ(text.utf8, c.utf8);
        QByteArray out;
        // widened starts true, so the check below shows that the encoder writes false rather than
        // leaving the value alone.
        bool widened = true;
        ASSERT_TRUE(EncodeEditorText(text.utf8, text.kind, text.latin1, &out, &widened));
        EXPECT_EQ(out, c.bytes);
        EXPECT_FALSE(widened);
    }
}

TEST(EditorText, EightBitTextThatNeedsMoreIsWrittenAsUtf8) {
    QByteArray out;
    bool widened = false;
    // A Latin-1 file that now holds a euro sign: UTF-8, reported.
    ASSERT_TRUE(EncodeEditorText("\xC3\xA9\xE2\x82\xAC", kTextAnsi, true, &out, &widened));
    EXPECT_EQ(out, QByteArray("\xC3\xA9\xE2\x82\xAC"));
    EXPECT_TRUE(widened);
    // A 7-bit file that now holds an accent stays UTF-8 (never a Latin-1 byte the reader cannot read).
    ASSERT_TRUE(EncodeEditorText("\xC3\xA9", kTextAnsi, false, &out, &widened));
    EXPECT_EQ(out, QByteArray("\xC3\xA9"));
    EXPECT_FALSE(widened);
    // A lone 0x80 byte is no valid UTF-8, so encoding to UTF-16 fails.
    EXPECT_FALSE(EncodeEditorText("\x80", kTextUtf16Le, false, &out, &widened));
}

// The clock is injected. After an allowed call at 5000, 5099 is refused and 5100 is allowed. So
// the refused call does not restart the window, or 5100 would be only 1 ms after it.
TEST(EditorText, GuardIgnoresWithinOneHundredMilliseconds) {
    std::chrono::milliseconds now{5000};
    EditGuard guard([&now] { return now; });
    EXPECT_TRUE(guard.Allow());
    now += std::chrono::milliseconds(99);
    EXPECT_FALSE(guard.Allow());
    now += std::chrono::milliseconds(1);
    EXPECT_TRUE(guard.Allow());
}

TEST(EditorText, FlagsAndTexts) {
    FindReplaceRequest r;
    EXPECT_EQ(SearchFlags(r), 0);
    r.matchCase = r.wholeWord = r.regularExpression = 1;
    // Each option sets its own bits, and the three combine by OR.
    EXPECT_EQ(SearchFlags(r), 4 | 2 | 0x600000);
    EXPECT_EQ(NotFoundText("x"), "No string \"x\" found.");
    // Zero, one and many differ in wording and in final punctuation, and the texts must match
    // exactly.
    EXPECT_EQ(ReplacedCountText(0), "No string found!");
    EXPECT_EQ(ReplacedCountText(1), "1 string was replaced");
    EXPECT_EQ(ReplacedCountText(7), "7 strings were replaced.");
}

// Adding 0 to 24 leaves 24 down to 5, newest first and capped at 20. Adding "20" again moves it to
// the front without a duplicate, giving 20, 24, 23, 22, 21, 19, down to 5.
TEST(EditorText, HistoryKeepsTwentyNewestFirst) {
    QStringList items;
    for (int i = 0; i < 25; ++i) AddHistory(&items, QString::number(i));
    AddHistory(&items, QStringLiteral("20"));
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items.front(), QStringLiteral("20"));
    EXPECT_EQ(items[1], QStringLiteral("24"));
    EXPECT_EQ(items.back(), QStringLiteral("5"));
    // The key is the prefix followed by the index padded to two digits.
    EXPECT_EQ(HistoryKey("Replace", 7), QStringLiteral("Replace07"));

    testing_support::TempDir dir;
    QSettings settings(QString::fromStdString(dir.file("prefs.ini")), QSettings::IniFormat);
    SaveHistory(settings, "Find", items);
    // After the shorter save, loading returns only three entries, and the newest sits under
    // FindReplaceIDT/Find00.
    SaveHistory(settings, "Find", items.mid(0, 3));  // shorter lists clear the keys past their end
    EXPECT_EQ(LoadHistory(settings, "Find"), items.mid(0, 3));
    EXPECT_EQ(settings.value(QStringLiteral("FindReplaceIDT/Find00")).toString(), QStringLiteral("20"));
}

TEST(TextModeSwitch, ReturnToTheShownPane) {
    WaveTableDb db;
    InstrumentEntry ins;
    ins.index = 3;
    db.instruments.push_back(ins);
    const struct {
        int32_t pane, ins, drum;
        uint32_t code;
        bool clear;
    } cases[] = {
        {kPaneInstrumentPage, 3, -1, 7, false}, {kPaneInstrumentPage, 4, -1, 10, true},
        {kPaneDrumPage, -1, 35, 11, true},      {kPaneInstrumentList, -1, -1, 10, false},
        {kPaneDrumList, -1, -1, 11, false},     {kPaneResourceDir, -1, -1, 9, false},
        {kPaneGlobalPage, -1, -1, 12, false},   {kPaneNone, -1, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        // The instrument page returns code 7 only when the shown index exists in db (3). For index
        // 4 it falls back to code 10 and clears the selection. The drum page with 35, absent from
        // this db, gives 11 and also clears.
        const UiModeReturn r = ReturnToUiNotify(c.pane, db, c.ins, c.drum);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.clearSelection, c.clear);
    }
}

}  // namespace
