/*
 * These tests check the note tables that turn names like C4 into indexes and back, the middle C
 * names and the index ranges. They also check how the records default, reset, copy and sort.
 * Defaults use -1 for unset notes and tags, and Reset returns a record to its defaults. Copies
 * duplicate nested sample lists, and SortEntries orders by index while keeping equal indexes in
 * their prior order.
 */
#include "plugins/wavetable/NoteTables.h"
#include "plugins/wavetable/WaveTableDb.h"

#include "WaveTableTestDoubles.h"

#include <gtest/gtest.h>

using namespace wavetable;

// The cases follow index = (octave + 1) * 12 + semitone, with sharps only. For example, C4 = 5 *
// 12 = 60, A#4 = 60 + 10 = 70, and B9 = 10 * 12 + 11 = 131. Lower-case letters, flats, blanks and
// octaves outside -1 to 9 give -1.
TEST(NoteTables, NamesAndIndexes) {
    const struct {
        const char16_t* name;
        int32_t index;
    } cases[] = {
        {u"C-1", 0}, {u"C#-1", 1}, {u"B-1", 11}, {u"C0", 12},  {u"C4", 60}, {u"A#4", 70}, {u"B9", 131},
        {u"c4", -1}, {u"Db4", -1}, {u" C4", -1}, {u"C4 ", -1}, {u"", -1},   {u"C10", -1}, {u"C-2", -1},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(NoteNameToIndex(name), c.index) << name.toStdString();
        if (c.index >= 0) {
            EXPECT_EQ(NoteIndexToName(c.index), name);
        }
    }
    EXPECT_EQ(NoteIndexToName(-1), QString());
    EXPECT_EQ(NoteIndexToName(132), QString());
    // Each index below kNoteCount round-trips through its name.
    for (int32_t n = 0; n < kNoteCount; ++n) EXPECT_EQ(NoteNameToIndex(NoteIndexToName(n)), n);
}

TEST(NoteTables, MiddleCAndRanges) {
    // C3 and C6 name a middle C, while C7 and a lower-case c do not. Octave 2 gives no name.
    EXPECT_EQ(MiddleCNameToOctave("C3"), 3);
    EXPECT_EQ(MiddleCNameToOctave("C6"), 6);
    EXPECT_EQ(MiddleCNameToOctave("C7"), kNoMiddleC);
    EXPECT_EQ(MiddleCNameToOctave("c4"), kNoMiddleC);
    EXPECT_EQ(MiddleCName(5), "C5");
    EXPECT_EQ(MiddleCName(2), QString());
    EXPECT_EQ(kIndexRanges.instrumentMin, 0);
    EXPECT_EQ(kIndexRanges.instrumentMax, 127);
    EXPECT_EQ(kIndexRanges.drumMin, 35);
    EXPECT_EQ(kIndexRanges.drumMax, 81);
    // All three default notes are 60, which the table above names C4.
    const DefaultNotes notes;
    EXPECT_EQ(notes.key, 60);
    EXPECT_EQ(notes.lowPitch, 60);
    EXPECT_EQ(notes.highPitch, 60);
}

// A value of -1 marks a key, pitch or reader tag that is not yet set. The default sample rate of
// 10 is the low end of the SampleRate range that the save checks.
TEST(WaveTableDb, RecordDefaults) {
    const WaveEntry wave;
    EXPECT_TRUE(wave.title.isEmpty());
    EXPECT_EQ(wave.key, -1);
    EXPECT_EQ(wave.cent, 0);
    EXPECT_EQ(wave.lowPitch, -1);
    EXPECT_EQ(wave.highPitch, -1);
    EXPECT_EQ(wave.sampleRate, 10);
    EXPECT_EQ(wave.readerTag, -1);
    EXPECT_EQ(wave.treeItem, 0u);

    const InstrumentEntry ins;
    EXPECT_EQ(ins.index, -1);
    EXPECT_EQ(ins.readerTag, -1);
    EXPECT_EQ(ins.envelope, (std::array<double, 4>{0, 0, 0, 0}));
    // Instruments and drums share the envelope ids 1 to 4, and the other ids follow without
    // overlap.
    EXPECT_EQ(ins.envelopeIds, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(ins.vibratoIds, (std::array<int32_t, 3>{5, 7, 6}));
    EXPECT_EQ(ins.sampleIds, (std::array<int32_t, 4>{8, 9, 10, 11}));
    EXPECT_EQ(ins.enabled, 1);
    EXPECT_EQ(ins.expanded, 1);

    const DrumEntry drum;
    EXPECT_EQ(drum.index, -1);
    EXPECT_EQ(drum.sampleId, 12);
    EXPECT_EQ(drum.envelopeIds, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(drum.enabled, 1);
}

TEST(WaveTableDb, ResetRestoresTheDefaults) {
    WaveTableDb db;
    db.instruments.resize(2);
    db.drums.resize(1);
    db.searchDirs << "/a";
    db.settingValues = {6, 1, 1, 3};
    db.settingIds[0] = 99;
    db.instrumentsExpanded = 0;
    db.drumsExpanded = 0;
    // Reset empties the records and search folders, sets setting ids 13 to 16, and restores the
    // setting values and both group expand flags.
    db.Reset();
    EXPECT_TRUE(db.instruments.empty());
    EXPECT_TRUE(db.drums.empty());
    EXPECT_TRUE(db.searchDirs.isEmpty());
    EXPECT_EQ(db.settingIds, (std::array<int32_t, 4>{13, 14, 15, 16}));
    EXPECT_EQ(db.settingValues, (std::array<double, 4>{4.0, 0, 0, 0}));
    EXPECT_EQ(db.instrumentsExpanded, 1);
    EXPECT_EQ(db.drumsExpanded, 1);

    InstrumentEntry ins;
    ins.index = 3;
    ins.samples.resize(2);
    ins.enabled = 0;
    ins.Reset();
    // After Reset, the record equals a freshly built one, samples included.
    EXPECT_EQ(ins, InstrumentEntry{});
}

TEST(WaveTableDb, CopyOfAnInstrumentIsDeep) {
    InstrumentEntry original;
    original.index = 7;
    original.envelope = {0.1, 0.2, 0.8, 0.5};
    WaveEntry a;
    a.title = "piano_a";
    a.key = 60;
    a.lowPitch = 0;
    a.highPitch = 64;
    a.treeItem = 0x1234;
    WaveEntry b = a;
    b.title = "piano_b";
    b.key = 72;
    b.treeItem = 0x5678;
    original.samples = {a, b};

    // The copy owns its sample list, so editing or shortening it leaves the original's two samples
    // intact. Assigning a whole table copies the nested samples too.
    InstrumentEntry copy = original;
    ASSERT_EQ(copy.samples.size(), 2u);
    EXPECT_EQ(copy.samples[0].title, "piano_a");
    EXPECT_EQ(copy.samples[1].key, 72);
    EXPECT_EQ(copy.samples[1].treeItem, 0x5678u);
    EXPECT_EQ(copy, original);

    copy.samples[0].title = "changed";
    copy.samples.pop_back();
    EXPECT_EQ(original.samples.size(), 2u);
    EXPECT_EQ(original.samples[0].title, "piano_a");

    WaveTableDb db;
    db.instruments.push_back(original);
    WaveTableDb other;
    other = db;
    other.instruments[0].samples[0].key = 1;
    EXPECT_EQ(db.instruments[0].samples[0].key, 60);
}

TEST(WaveTableDb, StableSortKeepsEqualIndexesInOrder) {
    std::vector<DrumEntry> drums(4);
    const int32_t indexes[] = {40, 36, 40, 35};
    for (size_t i = 0; i < drums.size(); ++i) {
        drums[i].index = indexes[i];
        drums[i].readerTag = static_cast<int32_t>(i);
    }
    SortEntries(drums);
    const int32_t wantIndex[] = {35, 36, 40, 40};
    // Tags 0 and 2 both hold index 40 and keep that order, which shows the sort is stable.
    const int32_t wantTag[] = {3, 1, 0, 2};
    for (size_t i = 0; i < drums.size(); ++i) {
        EXPECT_EQ(drums[i].index, wantIndex[i]);
        EXPECT_EQ(drums[i].readerTag, wantTag[i]);
    }
    // The comparison is a strict less-than: 35 against 36 is true, and two 40s give false.
    EXPECT_TRUE(CompareEntryIndex(drums[0], drums[1]));
    EXPECT_FALSE(CompareEntryIndex(drums[2], drums[3]));
}
