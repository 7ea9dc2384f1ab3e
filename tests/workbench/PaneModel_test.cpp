/*
 * Tests PaneModel: log levels map to row kinds and colours, and messages become one trimmed row
 * per non-empty line, cut to a length limit. Locate records go into rows and come back out
 * unchanged. CopyUtf8Field cuts UTF-8 text into fixed byte fields without splitting a multi-byte
 * character.
 */
#include "workbench/PaneModel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Zero-initialises the record and copies at most size minus one bytes, so each field keeps a
// terminating zero.
LocateRecord Record(int type, const char* source, int line, const char* text) {
    LocateRecord r{};
    r.type = type;
    r.line = line;
    std::strncpy(r.source, source, sizeof r.source - 1);
    std::strncpy(r.text, text, sizeof r.text - 1);
    return r;
}

}  // namespace

TEST(PaneModel, LevelsKindsAndColours) {
    struct Case {
        int level;
        int kind;
        uint32_t colour;
    };
    // Levels 16, 48 and 64 give kinds 3, 2 and 1, each with its own colour. Levels 0 and 32 both
    // fall to kind 7 and the system text colour.
    const Case cases[] = {{16, 3, 0x0000C0},
                          {48, 2, 0x004EC4},
                          {64, 1, 0x006000},
                          {0, 7, PaneModel::kSystemTextColour},
                          {32, 7, PaneModel::kSystemTextColour}};
    for (const Case& c : cases) {
        EXPECT_EQ(PaneModel::KindOfLevel(c.level), c.kind) << c.level;
        EXPECT_EQ(PaneModel::ColourOfKind(c.kind), c.colour) << c.level;
    }
}

TEST(PaneModel, MessagesBecomeOneRowPerLine) {
    PaneModel pane;
    // Lines are trimmed of spaces and of "\r", blank lines are dropped, and "%d %s" stays literal.
    // An empty message adds no row, and index numbers the rows from 0.
    pane.AddMessage(48, "first line\n  second line \r\n\n\n");
    pane.AddMessage(64, "100 %d %s done");
    pane.AddMessage(16, "");
    ASSERT_EQ(pane.Rows().size(), 3u);
    EXPECT_EQ(pane.RowText(0), "first line");
    EXPECT_EQ(pane.RowText(1), "second line");
    EXPECT_EQ(pane.RowColour(1), 0x004EC4u);
    EXPECT_EQ(pane.RowText(2), "100 %d %s done");
    EXPECT_EQ(pane.Rows()[2].index, 2);
    // CopyText joins the chosen rows with CRLF after each one, including the last.
    EXPECT_EQ(pane.CopyText({0, 2}), "first line\r\n100 %d %s done\r\n");
    pane.Clear();
    EXPECT_TRUE(pane.Rows().empty());
}

// A message longer than a pane takes keeps its first 2080 characters, and never half a character.
TEST(PaneModel, ALongMessageIsCutToTheLimit) {
    const QString note = QString::fromUtf8("\xF0\x9F\x8E\xB5");  // two UTF-16 units
    struct Case {
        QString text;
        QStringList rows;
    };
    // The six characters of "first\n" count toward the limit, so the second row keeps 2074 x's. A
    // two-unit note starting at 2079 would end past 2080, so it goes along with "tail"; starting
    // at 2078 it ends at 2080 and stays.
    const Case cases[] = {
        {"first\n" + QString(3000, QChar('x')), {"first", QString(2080 - 6, QChar('x'))}},
        {QString(2079, QChar('a')) + note + "tail", {QString(2079, QChar('a'))}},
        {QString(2078, QChar('a')) + note + "tail", {QString(2078, QChar('a')) + note}},
    };
    for (const Case& c : cases) {
        PaneModel pane;
        pane.AddMessage(64, c.text);
        QStringList rows;
        for (size_t i = 0; i < pane.Rows().size(); ++i) rows << pane.RowText(i);
        EXPECT_EQ(rows, c.rows) << c.text.size();
    }
}

TEST(PaneModel, LocateRowsGoBackAsTheyCame) {
    PaneModel pane;
    // A record with empty text adds no row and returns false.
    EXPECT_FALSE(pane.AddLocate(Record(3, "a.idt", 7, "")));
    ASSERT_TRUE(pane.AddLocate(Record(3, "/p/b\xC3\xA4nk.idt", 12, "sample \"kick\" not found")));
    pane.AddMessage(64, "plain");
    EXPECT_EQ(pane.RowText(0), QString::fromUtf8("/p/b\xC3\xA4nk.idt: sample \"kick\" not found"));

    LocateRecord back;
    ASSERT_TRUE(pane.LocateRecordFor(0, &back));
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.line, 12);
    EXPECT_STREQ(back.source, "/p/b\xC3\xA4nk.idt");
    EXPECT_STREQ(back.text, "sample \"kick\" not found");
    ASSERT_TRUE(pane.LocateRecordFor(1, &back));
    EXPECT_STREQ(back.source, "");
    EXPECT_EQ(back.line, 0);
    EXPECT_EQ(back.type, 1);
    // An index past the last row returns false.
    EXPECT_FALSE(pane.LocateRecordFor(5, &back));
}

TEST(PaneModel, FieldsAreCutWithoutSplittingACharacter) {
    char field[8];
    // An 8-byte field holds 7 bytes plus the terminator. The two-byte character would take bytes 7
    // and 8, so the text stops after 6.
    CopyUtf8Field(field, sizeof field, "abcdef\xC3\xA4xyz");  // the a-umlaut would straddle the end
    EXPECT_STREQ(field, "abcdef");
    CopyUtf8Field(field, sizeof field,
                  "ab\xE2\x82\xAC"
                  "cd");  // fits: 7 bytes
    EXPECT_STREQ(field,
                 "ab\xE2\x82\xAC"
                 "cd");
    LocateRecord back;
    PaneModel pane;
    // Each euro sign is 3 bytes, and 255 bytes fit before the terminator, so 85 whole characters
    // are copied.
    pane.AddRow(1, QString(200, QChar(0x20AC)), QString(), 0);  // 600 bytes of euro signs
    ASSERT_TRUE(pane.LocateRecordFor(0, &back));
    EXPECT_EQ(std::strlen(back.text), 255u);  // 85 whole characters
}
