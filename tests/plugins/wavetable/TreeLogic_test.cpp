// The tree's rules without widgets: item kinds, indexes, what a selection tells the page, Shift
// ranges and reader lines.
#include "plugins/wavetable/TreeLogic.h"

#include "plugins/wavetable/PageMessages.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wavetable;

// Top-level items are matched on their exact text, so letter case matters. A child item takes its
// kind from its parent: under Instruments a text containing INS is an instrument, and under Drums
// a text containing DRUM is a drum. Under an instrument or drum, even a text naming a group is a
// sample, and under a sample nothing is classified.
TEST(TreeLogic, ItemKindsByTextAndParent) {
    struct Case {
        const char* text;
        bool topLevel;
        int32_t parentKind;
        int32_t kind;
    };
    const Case cases[] = {
        {"Instruments", true, kTreeNone, kTreeInstruments},
        {"Drums", true, kTreeNone, kTreeDrums},
        {"Global Setting", true, kTreeNone, kTreeGlobal},
        {"Resource Directory", true, kTreeNone, kTreeResourceDir},
        {"instruments", true, kTreeNone, kTreeNone},  // exact texts
        {"INS3", true, kTreeNone, kTreeNone},
        {"INS3", false, kTreeInstruments, kTreeInstrument},
        {"xINSy", false, kTreeInstruments, kTreeInstrument},  // "contains"
        {"DRUM35", false, kTreeDrums, kTreeDrum},
        {"DRUM35", false, kTreeInstruments, kTreeNone},
        {"INSTRUMENTS", false, kTreeInstrument, kTreeSample},  // a sample's title is only a title
        {"DRUMLOOP", false, kTreeDrum, kTreeSample},
        {"Instruments", false, kTreeInstrument, kTreeSample},
        {"piano", false, kTreeSample, kTreeNone},
    };
    // The text and the parent kind are streamed into each failure so that a broken row can be
    // found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTreeItem(c.text, c.topLevel, c.parentKind), c.kind) << c.text << " " << c.parentKind;
}

// Unlike the classifier, the index reader needs the kind's prefix at the very start, so xINS3
// gives -1, as does the other kind's prefix or a sample kind. Digits are read up to the first
// non-digit, and no digits at all read as 0. A run of fourteen 9s reads as 999999999 rather than
// wrapping.
TEST(TreeLogic, ItemIndexFromLeadingDigits) {
    EXPECT_EQ(ParseItemIndex(kTreeInstrument, "INS0"), 0);
    EXPECT_EQ(ParseItemIndex(kTreeInstrument, "INS127"), 127);
    EXPECT_EQ(ParseItemIndex(kTreeInstrument, "INS12abc"), 12);
    EXPECT_EQ(ParseItemIndex(kTreeInstrument, "INSx"), 0);
    EXPECT_EQ(ParseItemIndex(kTreeInstrument, "xINS3"), -1);
    EXPECT_EQ(ParseItemIndex(kTreeInstrument, "DRUM3"), -1);
    EXPECT_EQ(ParseItemIndex(kTreeDrum, "DRUM35"), 35);
    EXPECT_EQ(ParseItemIndex(kTreeSample, "INS3"), -1);
    EXPECT_EQ(ParseItemIndex(kTreeInstrument, "INS99999999999999"), 999999999);  // never overflows
    // The text builders give back the form the reader parses, so INS5 reads as 5 again.
    EXPECT_EQ(InstrumentItemText(5), "INS5");
    EXPECT_EQ(DrumItemText(35), "DRUM35");
}

namespace {

// Instrument 3 holds low and high at positions 0 and 1. Drum 36 holds kick and is disabled, which
// the enable checks below rely on.
WaveTableDb TwoRecords() {
    WaveTableDb db;
    InstrumentEntry piano;
    piano.index = 3;
    piano.samples.resize(2);
    piano.samples[0].title = "low";
    piano.samples[1].title = "high";
    db.instruments.push_back(piano);
    DrumEntry kick;
    kick.index = 36;
    kick.enabled = 0;
    kick.samples.resize(1);
    kick.samples[0].title = "kick";
    db.drums.push_back(kick);
    return db;
}

}  // namespace

// Each report reads as {flag, sample position, pane, record index}. Here the flag is false only
// for Resource Directory. The position is -1 unless a sample is chosen. The index comes from the
// record's text, or from the parent's text for a sample.
TEST(TreeLogic, SelectionReportPerKind) {
    const WaveTableDb db = TwoRecords();
    using R = SelectionReport;
    EXPECT_EQ(SelectionReportFor(db, kTreeInstruments, "Instruments", kTreeNone, ""),
              (R{true, -1, kPaneInstrumentList, 0}));
    EXPECT_EQ(SelectionReportFor(db, kTreeDrums, "Drums", kTreeNone, ""), (R{true, -1, kPaneDrumList, 0}));
    EXPECT_EQ(SelectionReportFor(db, kTreeResourceDir, "Resource Directory", kTreeNone, ""),
              (R{false, -1, kPaneResourceDir, 0}));
    EXPECT_EQ(SelectionReportFor(db, kTreeGlobal, "Global Setting", kTreeNone, ""), (R{true, -1, kPaneGlobalPage, 0}));
    EXPECT_EQ(SelectionReportFor(db, kTreeInstrument, "INS3", kTreeInstruments, "Instruments"),
              (R{true, -1, kPaneInstrumentPage, 3}));
    EXPECT_EQ(SelectionReportFor(db, kTreeSample, "high", kTreeInstrument, "INS3"),
              (R{true, 1, kPaneInstrumentPage, 3}));
    EXPECT_EQ(SelectionReportFor(db, kTreeSample, "kick", kTreeDrum, "DRUM36"), (R{true, 0, kPaneDrumPage, 36}));
    // A title missing from the drum's samples still reports the drum page, with position -1.
    EXPECT_EQ(SelectionReportFor(db, kTreeSample, "gone", kTreeDrum, "DRUM36"), (R{true, -1, kPaneDrumPage, 36}));
    // An instrument text without a leading INS yields no index and so no report, and neither does
    // an unclassified item.
    EXPECT_FALSE(SelectionReportFor(db, kTreeInstrument, "xINS", kTreeInstruments, "Instruments").has_value());
    EXPECT_FALSE(SelectionReportFor(db, kTreeNone, "?", kTreeNone, "").has_value());
}

// A position is found by matching the record by index, then the sample by exact title. The enable
// check reads the record's flag and gives 0 for a missing record or a group kind.
TEST(TreeLogic, WavePositionsAndEnableFlags) {
    const WaveTableDb db = TwoRecords();
    EXPECT_EQ(FindInstrumentWavePos(db, 3, "high"), 1);
    EXPECT_EQ(FindInstrumentWavePos(db, 3, "HIGH"), -1);  // case-sensitive
    EXPECT_EQ(FindInstrumentWavePos(db, 4, "high"), -1);
    EXPECT_EQ(FindDrumWavePos(db, 36, "kick"), 0);
    EXPECT_EQ(IsRecordEnabled(db, kTreeInstrument, 3), 1);
    EXPECT_EQ(IsRecordEnabled(db, kTreeDrum, 36), 0);
    EXPECT_EQ(IsRecordEnabled(db, kTreeDrum, 37), 0);
    EXPECT_EQ(IsRecordEnabled(db, kTreeGlobal, 0), 0);
}

// The two ends may come in either order and both are included. With the flag false, everything
// outside the range is cleared. With it true, the range is added, so the old picks at 0 and 6
// stay.
TEST(TreeLogic, ShiftRangesEitherWay) {
    const std::vector<bool> before = {true, false, false, false, false, false, true};
    EXPECT_EQ(ShiftRangeSelection(before, 2, 4, false),
              (std::vector<bool>{false, false, true, true, true, false, false}));
    EXPECT_EQ(ShiftRangeSelection(before, 4, 2, false),
              (std::vector<bool>{false, false, true, true, true, false, false}));
    EXPECT_EQ(ShiftRangeSelection(before, 2, 4, true), (std::vector<bool>{true, false, true, true, true, false, true}));
}

// Types 1, 2 and 3 map to levels 64, 48 and 16 and to panes 2, 1 and 1. The line adds (line) only
// when the line is not 0, and puts warning or error before the reader's text.
TEST(TreeLogic, ReaderRecordsBecomeLines) {
    struct Case {
        int32_t type;
        int32_t line;
        const char* text;
        int32_t level;
        int32_t pane;
    };
    const Case cases[] = {
        {1, 4, "game.idt(4): read", 64, 2},          {1, 0, "game.idt: read", 64, 2},
        {2, 7, "game.idt(7): warning :read", 48, 1}, {2, 0, "game.idt: warning :read", 48, 1},
        {3, 9, "game.idt(9): error :read", 16, 1},   {3, 0, "game.idt: error :read", 16, 1},
    };
    for (const Case& c : cases) {
        // The record is value-initialized so that unset fields are 0 before the strcpy calls.
        LocateRecord record{};
        record.type = c.type;
        record.line = c.line;
        // The source mixes backslash and slash separators, and only game.idt is left in each
        // expected line.
        std::strcpy(record.source, "C:\\proj\\sub/game.idt");
        std::strcpy(record.text, "read");
        const ReaderLogLine line = FormatReaderLog(record);
        ASSERT_TRUE(line.valid);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.level, c.level);
        EXPECT_EQ(line.pane, c.pane);
    }
    // A type outside 1 to 3 gives an invalid line.
    LocateRecord other{};
    other.type = 7;
    EXPECT_FALSE(FormatReaderLog(other).valid);
}
