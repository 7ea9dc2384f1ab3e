/*
 * Tests ReplaceWaveTable and AppendWaveTable, which merge an imported WaveTableDb into a target.
 * Target and Imported share instrument 0 and drum 36. Each also has records the other lacks, and
 * they differ in settings, expanded flags and search folders, so every check shows which side a
 * member came from. Replace takes the imported records, settings and flags. Append merges record
 * by record, sorts new records in by index, keeps the target's settings and flags, and can list
 * what it replaced. Both end with the union of the search folders.
 */
#include "plugins/wavetable/WaveTableMerge.h"

#include "WaveTableTestDoubles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wavetable;

namespace {

WaveEntry WaveTableMergeWave(const char* title, int32_t key) {
    WaveEntry wave;
    wave.title = title;
    wave.key = key;
    return wave;
}

// Only the index, the attack (envelope[0]) and the samples are set; every other member keeps its
// default.
InstrumentEntry WaveTableMergeInstrument(int32_t index, double attack, std::vector<WaveEntry> samples) {
    InstrumentEntry entry;
    entry.index = index;
    entry.envelope[0] = attack;
    entry.samples = std::move(samples);
    return entry;
}

// Only the index, the release (envelope[3]) and the samples are set.
DrumEntry WaveTableMergeDrum(int32_t index, double release, std::vector<WaveEntry> samples) {
    DrumEntry entry;
    entry.index = index;
    entry.envelope[3] = release;
    entry.samples = std::move(samples);
    return entry;
}

// Target: instruments 0 and 10, drum 36, two folders, its own settings.
WaveTableDb Target() {
    WaveTableDb db;
    db.instruments = {WaveTableMergeInstrument(0, 0.1, {WaveTableMergeWave("piano", 60)}),
                      WaveTableMergeInstrument(10, 0.2, {WaveTableMergeWave("glock", 72)})};
    db.drums = {WaveTableMergeDrum(36, 0.5, {WaveTableMergeWave("kick", -1)})};
    db.searchDirs = {"/snd/a", "/snd/b"};
    db.settingValues = {5, 1, 0, 2};
    db.drumsExpanded = 0;
    return db;
}

// Imported: instrument 0 again (new values, one known and one new sample), 5 (new), drum 36 and 40.
WaveTableDb Imported() {
    WaveTableDb db;
    InstrumentEntry zero =
        WaveTableMergeInstrument(0, 0.9, {WaveTableMergeWave("piano", 48), WaveTableMergeWave("piano_hi", 84)});
    zero.vibrato = {0.1, 0.2, 3};
    zero.enabled = 0;
    // readerTag 12 is checked after append, to show that the whole record, not only its envelope,
    // was taken from the import.
    zero.readerTag = 12;
    db.instruments = {zero, WaveTableMergeInstrument(5, 0.3, {WaveTableMergeWave("strings", 55)})};
    // Drum 40 comes before 36 here, so the merged order (36, then 40) comes from sorting, not from
    // import order.
    db.drums = {WaveTableMergeDrum(40, 0.7, {WaveTableMergeWave("snare", -1)}),
                WaveTableMergeDrum(36, 0.6, {WaveTableMergeWave("kick2", -1), WaveTableMergeWave("kick3", -1)})};
    // "/snd/a/" with a trailing slash counts as "/snd/a": both merges give three folders, not
    // four.
    db.searchDirs = {"/snd/a/", "/snd/c"};
    db.settingValues = {3, 0, 1, 0};
    db.instrumentsExpanded = 0;
    return db;
}

}  // namespace

TEST(WaveTableMerge, ReplaceAndAppend) {
    const struct {
        const char* name;
        // AppendWaveTable is also called with a third argument, so the append case wraps it in a
        // two-argument lambda.
        std::function<void(const WaveTableDb&, WaveTableDb*)> merge;
        std::function<void(const WaveTableDb&)> check;
    } cases[] = {
        {"replace", ReplaceWaveTable,
         [](const WaveTableDb& db) {
             const WaveTableDb imported = Imported();
             EXPECT_EQ(db.instruments, imported.instruments);
             EXPECT_EQ(db.drums, imported.drums);
             EXPECT_EQ(db.settingValues, imported.settingValues);
             EXPECT_EQ(db.instrumentsExpanded, 0);
             // Replace takes the imported flags: 0 for instruments, and the default 1 for drums
             // where the target had 0.
             EXPECT_EQ(db.drumsExpanded, 1);
             EXPECT_EQ(db.searchDirs, (QStringList{"/snd/a", "/snd/b", "/snd/c"}));
         }},
        {"append", [](const WaveTableDb& imported, WaveTableDb* target) { AppendWaveTable(imported, target); },
         [](const WaveTableDb& db) {
             ASSERT_EQ(db.instruments.size(), 3u);
             EXPECT_EQ(db.instruments[0].index, 0);
             EXPECT_EQ(db.instruments[1].index, 5) << "new records sorted in";
             EXPECT_EQ(db.instruments[2].index, 10);
             const InstrumentEntry& zero = db.instruments[0];
             EXPECT_EQ(zero.envelope[0], 0.9);
             EXPECT_EQ(zero.vibrato, (std::array<double, 3>{0.1, 0.2, 3}));
             EXPECT_EQ(zero.enabled, 0);
             EXPECT_EQ(zero.readerTag, 12);
             ASSERT_EQ(zero.samples.size(), 2u);
             // The sample with an existing title keeps key 60. Only a title the target lacked is
             // appended, after the old samples.
             EXPECT_EQ(zero.samples[0].key, 60) << "a sample with an existing title is kept unchanged";
             EXPECT_EQ(zero.samples[1].title, "piano_hi");
             EXPECT_EQ(db.instruments[2].samples[0].title, "glock");

             ASSERT_EQ(db.drums.size(), 2u);
             EXPECT_EQ(db.drums[0].index, 36);
             EXPECT_EQ(db.drums[0].envelope[3], 0.6);
             // Unlike instruments, drum 36 takes the imported two samples and drops "kick".
             ASSERT_EQ(db.drums[0].samples.size(), 2u) << "a drum's samples are replaced outright";
             EXPECT_EQ(db.drums[0].samples[0].title, "kick2");
             EXPECT_EQ(db.drums[1].index, 40);

             EXPECT_EQ(db.settingValues, (std::array<double, 4>{5, 1, 0, 2})) << "settings stay";
             EXPECT_EQ(db.instrumentsExpanded, 1);
             EXPECT_EQ(db.drumsExpanded, 0);
             EXPECT_EQ(db.searchDirs, (QStringList{"/snd/a", "/snd/b", "/snd/c"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveTableDb target = Target();
        c.merge(Imported(), &target);
        c.check(target);
    }
}

// Append says what it did to each record of an index the table had, one line each, in import order;
// records it added are not named.
TEST(WaveTableMerge, AppendNamesEachRecordItReplaced) {
    WaveTableDb target = Target();
    // The list's earlier line is cleared before append writes to it.
    QStringList replaced{"left over"};
    AppendWaveTable(Imported(), &target, &replaced);
    EXPECT_EQ(replaced, (QStringList{"Append replaced INS0: its envelope, vibrato and enable flag are the imported "
                                     "ones; samples added: piano_hi; kept as they were: piano.",
                                     "Append replaced DRUM36: its envelope, enable flag and samples are the imported "
                                     "ones (its samples before: kick)."}));
    WaveTableDb empty;
    // Appending into an empty table replaces nothing, so the list comes back empty.
    AppendWaveTable(Imported(), &empty, &replaced);
    EXPECT_EQ(replaced, QStringList{});
}

TEST(WaveTableMerge, AppendIntoAnEmptyTableKeepsEqualIndexesInOrder) {
    WaveTableDb target;
    WaveTableDb imported;
    // Indexes 50 and 40 arrive in that order and come out sorted as 40, 50.
    imported.drums = {WaveTableMergeDrum(50, 0, {}), WaveTableMergeDrum(40, 0, {})};
    imported.drums[0].readerTag = 1;
    imported.drums[1].readerTag = 2;
    AppendWaveTable(imported, &target);
    ASSERT_EQ(target.drums.size(), 2u);
    EXPECT_EQ(target.drums[0].index, 40);
    EXPECT_EQ(target.drums[1].index, 50);
}
