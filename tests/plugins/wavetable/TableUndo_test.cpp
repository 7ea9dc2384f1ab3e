// The tree deletes' takings-back: a chain of steps valid while the table is as each left it.
#include "plugins/wavetable/TableUndo.h"

#include "plugins/wavetable/TreeLogic.h"
#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include <gtest/gtest.h>

using namespace wavetable;

namespace {

// Instruments 3 (samples a, b) and 7 (c); drum 40 (d).
WaveTableDb Table() {
    WaveTableDb db;
    InstrumentEntry ins;
    ins.index = 3;
    ins.samples = {wavetable_test::MakeWave("a", 60), wavetable_test::MakeWave("b", 62)};
    db.instruments.push_back(ins);
    ins.index = 7;
    ins.samples = {wavetable_test::MakeWave("c", 64)};
    db.instruments.push_back(ins);
    DrumEntry drum;
    drum.index = 40;
    drum.samples = {wavetable_test::MakeWave("d", -1)};
    db.drums.push_back(drum);
    return db;
}

// The tree built again: every handle new.
void NewHandles(WaveTableDb* db, TreeHandle first) {
    for (auto& ins : db->instruments) {
        ins.treeItem = first++;
        for (WaveEntry& w : ins.samples) w.treeItem = first++;
    }
    for (auto& drum : db->drums) drum.treeItem = first++;
}

}  // namespace

TEST(TableUndo, StepsComeBackNewestFirstWithWhatTheyTookBack) {
    TableUndo undo;
    WaveTableDb db = Table();
    const WaveTableDb original = db;
    EXPECT_FALSE(undo.CanUndo(db));

    WaveTableDb before = db;
    db.instruments[0].samples.erase(db.instruments[0].samples.begin() + 1);  // sample b
    undo.Record(before, db);
    before = db;
    db.drums.clear();  // drum 40
    undo.Record(before, db);
    before = db;
    db.instruments.erase(db.instruments.begin());  // instrument 3
    undo.Record(before, db);
    undo.Record(db, db);  // nothing changed: no step
    ASSERT_EQ(undo.Steps(), 3u);

    const struct {
        int32_t kind, index, sample;
    } expected[] = {{kTreeInstrument, 3, -1}, {kTreeDrum, 40, -1}, {kTreeInstrument, 3, 1}};
    TreeHandle handles = 100;
    for (const auto& e : expected) {
        ASSERT_TRUE(undo.CanUndo(db));
        TableUndo::Undone undone;
        ASSERT_TRUE(undo.Undo(&db, &undone));
        EXPECT_EQ(undone.kind, e.kind);
        EXPECT_EQ(undone.index, e.index);
        EXPECT_EQ(undone.sample, e.sample);
        NewHandles(&db, handles += 100);  // the tree is built again after each
    }
    EXPECT_TRUE(SameTableContent(db, original));
    EXPECT_FALSE(undo.CanUndo(db));
    TableUndo::Undone undone;
    EXPECT_FALSE(undo.Undo(&db, &undone));
}

TEST(TableUndo, AnotherChangeEndsTheChain) {
    TableUndo undo;
    WaveTableDb db = Table();
    WaveTableDb before = db;
    db.drums.clear();
    undo.Record(before, db);

    // A change that is no step: nothing can be taken back, and the table stays as it is.
    db.instruments[1].envelope[0] = 0.5;
    EXPECT_FALSE(undo.CanUndo(db));
    TableUndo::Undone undone;
    const WaveTableDb changed = db;
    EXPECT_FALSE(undo.Undo(&db, &undone));
    EXPECT_EQ(db, changed);

    // A step after it: only that one comes back.
    before = db;
    db.instruments.pop_back();
    undo.Record(before, db);
    EXPECT_EQ(undo.Steps(), 1u);
    ASSERT_TRUE(undo.Undo(&db, &undone));
    EXPECT_EQ(db.instruments[1].envelope[0], 0.5);
    EXPECT_TRUE(db.drums.empty());
    EXPECT_FALSE(undo.CanUndo(db));
}

TEST(TableUndo, HandlesAndExpandedFlagsAreNoChangeAndTheTreeKeepsItsShape) {
    TableUndo undo;
    WaveTableDb db = Table();
    WaveTableDb before = db;
    db.instruments.erase(db.instruments.begin());
    undo.Record(before, db);
    // Saved meanwhile: the tree's open records were stored into the table.
    db.instruments[0].expanded = 0;
    db.drumsExpanded = 0;
    NewHandles(&db, 1);
    ASSERT_TRUE(undo.CanUndo(db));
    TableUndo::Undone undone;
    ASSERT_TRUE(undo.Undo(&db, &undone));
    ASSERT_EQ(db.instruments.size(), 2u);
    EXPECT_EQ(db.instruments[0].expanded, 1);  // the record taken back as it was
    EXPECT_EQ(db.instruments[1].expanded, 0);  // the others as the tree shows them
    EXPECT_EQ(db.drumsExpanded, 0);
}

TEST(TableUndo, TheOldestStepGoesPastTheDepth) {
    TableUndo undo;
    WaveTableDb db;
    for (size_t i = 0; i < TableUndo::kDepth + 3; ++i) {
        const WaveTableDb before = db;
        db.settingValues[kSettingDefaultWaveTable] = static_cast<double>(i + 1);
        undo.Record(before, db);
    }
    EXPECT_EQ(undo.Steps(), TableUndo::kDepth);
    TableUndo::Undone undone;
    while (undo.Undo(&db, &undone)) {}
    EXPECT_EQ(db.settingValues[kSettingDefaultWaveTable], 3.0);
}
