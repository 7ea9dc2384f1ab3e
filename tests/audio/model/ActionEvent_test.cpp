/*
 * Exercises C_ActionEventMgr, which keeps action events and silence regions in lists sorted by
 * time, sample position or start. Each event stores a time or a sample position as its given value
 * and derives the other from the sample rate; the manager pushes the rate to its events only when
 * the rate changes. Inserts bisect the sorted list. Find results follow later removals, ids start
 * at 1 and are reused once released, and lists are reference counted so they can outlive the
 * manager. Copies and appends create new events with fresh ids and leave the source's objects
 * untouched.
 */
#include "audio/model/ActionEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These helpers flatten a list into a vector of one field, so a whole ordering compares in a
// single EXPECT_EQ.
std::vector<int> Times(I_CUList<I_ActionEvent>* list) {
    std::vector<int> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetAt(i)->GetTimeMs());
    return out;
}

std::vector<uint32_t> Positions(I_CUList<I_ActionEvent>* list) {
    std::vector<uint32_t> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetAt(i)->GetSamplePos());
    return out;
}

std::vector<int> MainIndexes(I_CUList<I_ActionEvent>* list) {
    std::vector<int> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetAt(i)->GetMainIndex());
    return out;
}

}  // namespace

// ---- derived time and position ------------------------------------------------------------

struct ConversionCase {
    int rate;
    // Chooses the add method: by sample position when true, by time otherwise; the two expected
    // fields hold what the event must report for both values.
    bool bySample;
    uint32_t value;  // the stored time (ms) or position
    int expectedMs;
    uint32_t expectedPos;
};

class ActionEventConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(ActionEventConversion, DerivesTheOtherValueFromTheRate) {
    const ConversionCase& c = GetParam();
    C_ActionEventMgr mgr;
    mgr.SetSampleRate(c.rate);
    I_ActionEvent* e = c.bySample ? mgr.AddEventBySamplePos(1, c.value, nullptr, 0)
                                  : mgr.AddEventByTime(1, static_cast<int>(c.value), nullptr, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTimeMs(), c.expectedMs);
    EXPECT_EQ(e->GetSamplePos(), c.expectedPos);
}

// Worked: 1 ms at 8000 Hz is 8 samples; 8001 samples are 1000.125 ms, truncated to 1000; 335
// samples at 16000 Hz are 20.9375 ms, truncated to 20. 0x7FFFFFFF ms times 8 overflows 32 bits, so
// the position clamps to 0xFFFFFFFF. With rate 0 the derived value is 0 and the given value is
// kept.
INSTANTIATE_TEST_SUITE_P(Rates, ActionEventConversion,
                         testing::Values(ConversionCase{8000, false, 1000, 1000, 8000},
                                         ConversionCase{16000, false, 1000, 1000, 16000},
                                         ConversionCase{8000, true, 8001, 1000, 8001},  // 1000.125 truncated
                                         ConversionCase{16000, true, 335, 20, 335},     // 20.9375 truncated
                                         ConversionCase{8000, false, 1, 1, 8},
                                         ConversionCase{16000, true, 15, 0, 15},  // under one ms
                                         ConversionCase{8000, false, 0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF},  // clamps
                                         ConversionCase{0, true, 500, 0, 500},  // no rate: no time
                                         ConversionCase{0, false, 500, 500, 0}));

TEST(ActionEvent, ChangingTheRateChangesOnlyTheDerivedValue) {
    C_ActionEventMgr mgr;
    mgr.SetSampleRate(8000);
    I_ActionEvent* byTime = mgr.AddEventByTime(1, 1000, "t", 0);
    I_ActionEvent* bySample = mgr.AddEventBySamplePos(2, 8000, "s", 0);
    // Each event keeps its given value and derives the other again: 1000 ms becomes 16000 samples,
    // 8000 samples become 500 ms, and the event's own rate now reads 16000.
    mgr.SetSampleRate(16000);
    EXPECT_EQ(byTime->GetTimeMs(), 1000);
    EXPECT_EQ(byTime->GetSamplePos(), 16000u);
    EXPECT_EQ(bySample->GetSamplePos(), 8000u);
    EXPECT_EQ(bySample->GetTimeMs(), 500);
    EXPECT_EQ(bySample->GetSampleRate(), 16000);

    // Setting one value makes it the truth.
    bySample->SetTimeMs(250);
    // 250 ms at 16000 Hz is 4000 samples, and 1600 samples are 100 ms; the value just set becomes
    // that event's given value.
    EXPECT_EQ(bySample->GetSamplePos(), 4000u);
    byTime->SetSamplePos(1600);
    EXPECT_EQ(byTime->GetTimeMs(), 100);
}

TEST(ActionEvent, SettingTheCurrentRateLeavesEventsUntouched) {
    C_ActionEventMgr mgr;
    mgr.SetSampleRate(8000);
    I_ActionEvent* e = mgr.AddEventByTime(1, 10, nullptr, 0);
    // An event's own rate can differ from the manager's. Setting the manager to the rate it
    // already has does not push that rate down, while the real change to 16000 overwrites the
    // event's 11025.
    e->SetSampleRate(11025);
    mgr.SetSampleRate(8000);
    EXPECT_EQ(e->GetSampleRate(), 11025);
    mgr.SetSampleRate(16000);
    EXPECT_EQ(e->GetSampleRate(), 16000);
}

TEST(ActionEvent, FieldsAndNullName) {
    C_ActionEventMgr mgr;
    // The arguments are main index, time, name and sub index. A null name reads back as an empty
    // string, both at creation and after SetName(nullptr), and the user value starts at 0.
    I_ActionEvent* e = mgr.AddEventByTime(3, 5, nullptr, 7);
    EXPECT_STREQ(e->GetName(), "");
    e->SetName("beep");
    EXPECT_STREQ(e->GetName(), "beep");
    e->SetName(nullptr);
    EXPECT_STREQ(e->GetName(), "");
    EXPECT_EQ(e->GetMainIndex(), 3);
    EXPECT_EQ(e->GetSubIndex(), 7);
    EXPECT_EQ(e->GetUserValue(), 0);
    e->SetUserValue(42);
    EXPECT_EQ(e->GetUserValue(), 42);
}

// ---- sorted inserts -----------------------------------------------------------------------

TEST(ActionEventMgr, AddByTimeKeepsTimeOrder) {
    C_ActionEventMgr mgr;
    // Added out of order, the events still come out ascending by time, and the main indexes follow
    // their events.
    mgr.AddEventByTime(3, 300, nullptr, 0);
    mgr.AddEventByTime(1, 100, nullptr, 0);
    mgr.AddEventByTime(2, 200, nullptr, 0);
    EXPECT_EQ(Times(mgr.GetEventList()), (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(MainIndexes(mgr.GetEventList()), (std::vector<int>{1, 2, 3}));
}

TEST(ActionEventMgr, AddByTimeAtAnExistingTime) {
    C_ActionEventMgr mgr;
    for (int t : {100, 200, 300}) mgr.AddEventByTime(t / 100, t, nullptr, 0);
    // Equal to the last time: goes after it.
    mgr.AddEventByTime(30, 300, nullptr, 0);
    // Equal to an earlier time: goes before the equal event the bisection meets.
    mgr.AddEventByTime(20, 200, nullptr, 0);
    // The new 200 lands between 100 and the first 200, and the second 300 lands after the old one.
    EXPECT_EQ(MainIndexes(mgr.GetEventList()), (std::vector<int>{1, 20, 2, 3, 30}));
}

TEST(ActionEventMgr, AddBySamplePosGoesBeforeEveryEqualPosition) {
    C_ActionEventMgr mgr;
    mgr.SetSampleRate(8000);
    // Each add equals the current last position, so it is appended, which keeps 1, 2, 3 in
    // insertion order.
    for (int i = 1; i <= 3; ++i) mgr.AddEventBySamplePos(i, 500, nullptr, 0);
    mgr.AddEventBySamplePos(9, 900, nullptr, 0);
    // Appended three times in a row: each equal to the last position.
    EXPECT_EQ(MainIndexes(mgr.GetEventList()), (std::vector<int>{1, 2, 3, 9}));
    // This time 500 matches a run that is not at the end, and the insert goes before the whole
    // run.
    mgr.AddEventBySamplePos(4, 500, nullptr, 0);
    EXPECT_EQ(MainIndexes(mgr.GetEventList()), (std::vector<int>{4, 1, 2, 3, 9}));
    mgr.AddEventBySamplePos(5, 700, nullptr, 0);
    mgr.AddEventBySamplePos(6, 0, nullptr, 0);
    // 0 goes to the front, and 700 goes between the 500s and 900.
    EXPECT_EQ(Positions(mgr.GetEventList()), (std::vector<uint32_t>{0, 500, 500, 500, 500, 700, 900}));
}

TEST(ActionEventMgr, SilenceRegionsSortedByStart) {
    C_ActionEventMgr mgr;
    // A zero-length region at start 0 is accepted.
    ASSERT_NE(mgr.AddSilenceRegion(0, 0), nullptr);
    mgr.AddSilenceRegion(400, 10);
    mgr.AddSilenceRegion(100, 20);
    // With equal starts in the middle of the list, the later region (100, 30) is placed before
    // (100, 20).
    mgr.AddSilenceRegion(100, 30);
    I_CUList<I_ActionSilenceRegion>* regions = mgr.GetSilenceRegionList();
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (int i = 0; i < regions->GetCount(); ++i)
        got.emplace_back(regions->GetAt(i)->GetStart(), regions->GetAt(i)->GetLength());
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {100, 30}, {100, 20}, {400, 10}}));
    // A region's value starts at 0.
    EXPECT_EQ(regions->GetAt(0)->GetValue(), 0);

    // A find by start returns the matching regions in list order, so the later length 30 comes
    // first; a start with no region gives an empty list.
    I_CUList<I_ActionSilenceRegion>* at100 = mgr.FindSilenceRegionsByStart(100);
    ASSERT_EQ(at100->GetCount(), 2);
    EXPECT_EQ(at100->GetAt(0)->GetLength(), 30u);
    EXPECT_EQ(mgr.FindSilenceRegionsByStart(5)->GetCount(), 0);
}

// ---- find, remove, clear ------------------------------------------------------------------

TEST(ActionEventMgr, FindBySamplePosFindsRunsAndTheLastCandidate) {
    C_ActionEventMgr mgr;
    mgr.SetSampleRate(8000);
    mgr.AddEventBySamplePos(1, 10, nullptr, 0);
    mgr.AddEventBySamplePos(2, 20, nullptr, 0);
    // The finds hit the first element, the last element, a gap between them and a value past the
    // end.
    EXPECT_EQ(MainIndexes(mgr.FindEventsBySamplePos(20)), (std::vector<int>{2}));
    EXPECT_EQ(MainIndexes(mgr.FindEventsBySamplePos(10)), (std::vector<int>{1}));
    EXPECT_EQ(mgr.FindEventsBySamplePos(15)->GetCount(), 0);
    EXPECT_EQ(mgr.FindEventsBySamplePos(99)->GetCount(), 0);

    // Each new 15 goes before the earlier ones, so the run reads 6, 5, 4, 3, and the find returns
    // it in that order.
    for (int i = 3; i <= 6; ++i) mgr.AddEventBySamplePos(i, 15, nullptr, 0);
    EXPECT_EQ(MainIndexes(mgr.FindEventsBySamplePos(15)), (std::vector<int>{6, 5, 4, 3}));

    C_ActionEventMgr empty;
    // An empty manager answers a find with an empty list.
    EXPECT_EQ(empty.FindEventsBySamplePos(0)->GetCount(), 0);
}

TEST(ActionEventMgr, FindByTimeAndMainIndex) {
    C_ActionEventMgr mgr;
    mgr.SetSampleRate(16000);
    // 335 samples at 16000 Hz truncate to 20 ms, so this event matches time 20; the later event
    // added by time 20 equals the last time and goes after it, which gives 1 then 2.
    mgr.AddEventBySamplePos(1, 335, nullptr, 0);  // 20 ms
    mgr.AddEventByTime(2, 20, nullptr, 0);
    mgr.AddEventByTime(1, 40, nullptr, 0);
    EXPECT_EQ(MainIndexes(mgr.FindEventsByTime(20)), (std::vector<int>{1, 2}));
    // Main index 1 matches the event added by sample position and the one at 40 ms, in list order.
    EXPECT_EQ(Times(mgr.FindEventsByMainIndex(1)), (std::vector<int>{20, 40}));
    EXPECT_EQ(mgr.FindEventsByTime(21)->GetCount(), 0);
}

TEST(ActionEventMgr, FoundEventsKeepTheIdsTheManagerKnowsThemBy) {
    C_ActionEventMgr mgr;
    std::vector<int> ids;
    // Ids are given in order of adding, 1 to 4; only the 40 ms event has main index 7.
    for (int t : {10, 20, 30, 40}) ids.push_back(mgr.AddEventByTime(t == 40 ? 7 : 1, t, nullptr, 0)->GetId());
    ASSERT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));

    I_CUList<I_ActionEvent>* found = mgr.FindEventsByMainIndex(7);
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(found->GetAt(0)->GetId(), 4);
    // A found list can also be searched by id, and it returns the same object as the manager's
    // list.
    EXPECT_EQ(found->FindByID(4), found->GetAt(0));
    // Further finds must not renumber the events: every id still resolves through FindEvent.
    mgr.FindEventsByTime(30);
    mgr.FindEventsBySamplePos(0);
    for (int id : ids) {
        ASSERT_NE(mgr.FindEvent(id), nullptr) << id;
        EXPECT_EQ(mgr.FindEvent(id)->GetId(), id);
    }
    // RemoveEvent returns 1 for a removed id, and afterwards that id resolves to null.
    EXPECT_EQ(mgr.RemoveEvent(4), 1);
    EXPECT_EQ(mgr.FindEvent(4), nullptr);

    mgr.AddSilenceRegion(5, 1);
    // Region ids count separately from event ids, starting at 1. (5, 2) equals the last start, so
    // it follows (5, 1) and sits at index 1 with id 2.
    mgr.AddSilenceRegion(5, 2);
    I_CUList<I_ActionSilenceRegion>* regions = mgr.FindSilenceRegionsByStart(5);
    ASSERT_EQ(regions->GetCount(), 2);
    EXPECT_EQ(regions->GetAt(1)->GetId(), 2);
    // Removing region 2 leaves region 1, still found by id with its length of 1.
    EXPECT_EQ(mgr.RemoveSilenceRegion(2), 1);
    EXPECT_EQ(mgr.FindSilenceRegion(1)->GetLength(), 1u);
}

TEST(ActionEventMgr, RemovingAFoundEventTakesItOutOfTheFindResult) {
    C_ActionEventMgr mgr;
    mgr.AddEventByTime(1, 10, nullptr, 0);
    int id = mgr.AddEventByTime(1, 20, nullptr, 0)->GetId();
    // The found list is held and checked again after changes made through the manager.
    I_CUList<I_ActionEvent>* found = mgr.FindEventsByMainIndex(1);
    ASSERT_EQ(found->GetCount(), 2);
    // Removing through the manager also drops the event from the earlier find result, and
    // ClearEvents empties it.
    ASSERT_EQ(mgr.RemoveEvent(id), 1);
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(found->GetAt(0)->GetTimeMs(), 10);
    mgr.ClearEvents();
    EXPECT_EQ(found->GetCount(), 0);
}

TEST(ActionEventMgr, RemoveAndClear) {
    C_ActionEventMgr mgr;
    // Removing from empty lists returns 0.
    EXPECT_EQ(mgr.RemoveEvent(1), 0);
    EXPECT_EQ(mgr.RemoveSilenceRegion(1), 0);
    mgr.AddEventByTime(1, 10, nullptr, 0);
    mgr.AddEventByTime(1, 20, nullptr, 0);
    EXPECT_EQ(mgr.RemoveEvent(1), 1);
    // A second removal of the same id finds nothing.
    EXPECT_EQ(mgr.RemoveEvent(1), 0);
    // A released id is handed out again.
    EXPECT_EQ(mgr.AddEventByTime(1, 30, nullptr, 0)->GetId(), 1);
    // After ClearEvents, ids start over at 1; clearing regions restarts region ids the same way.
    mgr.ClearEvents();
    EXPECT_EQ(mgr.GetEventList()->GetCount(), 0);
    EXPECT_EQ(mgr.AddEventByTime(1, 5, nullptr, 0)->GetId(), 1);

    mgr.AddSilenceRegion(1, 1);
    mgr.AddSilenceRegion(2, 1);
    mgr.ClearSilenceRegions();
    EXPECT_EQ(mgr.GetSilenceRegionList()->GetCount(), 0);
    EXPECT_EQ(mgr.AddSilenceRegion(9, 9)->GetId(), 1);
}

// ---- copies and appends -------------------------------------------------------------------

TEST(ActionEventMgr, CopyTakesEventsWithFreshIdsButNoRegionsOrRate) {
    C_ActionEventMgr source;
    source.SetSampleRate(8000);
    source.AddEventByTime(1, 100, "a", 2);
    // 1600 samples at 8000 Hz are 200 ms, so b sorts after a. Once id 1 is removed, c at 300 ms
    // takes id 1, leaving the source list as b (id 2), then c (id 1).
    source.AddEventBySamplePos(3, 1600, "b", 4);  // 200 ms
    source.RemoveEvent(1);
    source.AddEventByTime(5, 300, "c", 6);  // reuses id 1
    source.AddSilenceRegion(10, 10);

    // The copy holds events only: its rate reads 0 and no regions come across, yet each event
    // keeps its own rate of 8000.
    C_ActionEventMgr copy(source);
    EXPECT_EQ(copy.GetSampleRate(), 0);
    EXPECT_EQ(copy.GetSilenceRegionList()->GetCount(), 0);
    I_CUList<I_ActionEvent>* events = copy.GetEventList();
    ASSERT_EQ(events->GetCount(), 2);
    // Ids are given afresh in list order, so b becomes 1 and c becomes 2.
    EXPECT_EQ(events->GetAt(0)->GetId(), 1);
    EXPECT_EQ(events->GetAt(1)->GetId(), 2);
    EXPECT_STREQ(events->GetAt(0)->GetName(), "b");
    EXPECT_EQ(events->GetAt(0)->GetSamplePos(), 1600u);
    EXPECT_EQ(events->GetAt(0)->GetSampleRate(), 8000);
    EXPECT_EQ(events->GetAt(1)->GetSubIndex(), 6);
    // The copy is deep: changing it leaves the source alone.
    events->GetAt(0)->SetName("changed");
    EXPECT_STREQ(source.GetEventList()->GetAt(0)->GetName(), "b");
}

TEST(ActionEventMgr, AppendAddsByTime) {
    C_ActionEventMgr source;
    source.SetSampleRate(8000);
    source.AddEventBySamplePos(1, 800, "x", 2);  // 100 ms
    source.AddEventByTime(3, 50, "y", 4);

    C_ActionEventMgr target;
    target.SetSampleRate(16000);
    target.AddEventByTime(9, 75, nullptr, 0);
    // Returns 1 on success; the source's 100 ms and 50 ms events merge by time around the target's
    // 75.
    EXPECT_EQ(target.AppendEvents(source.GetEventList()), 1);
    EXPECT_EQ(Times(target.GetEventList()), (std::vector<int>{50, 75, 100}));
    // Events added by time: their position follows the target's rate.
    EXPECT_EQ(target.GetEventList()->GetAt(2)->GetSamplePos(), 1600u);
    EXPECT_STREQ(target.GetEventList()->GetAt(2)->GetName(), "x");

    // Appending a list to itself copies each event once.
    EXPECT_EQ(target.AppendEvents(target.GetEventList()), 1);
    EXPECT_EQ(Times(target.GetEventList()), (std::vector<int>{50, 50, 75, 75, 100, 100}));
    // A null list appends nothing and returns 0.
    EXPECT_EQ(target.AppendEvents(nullptr), 0);

    C_ActionEventMgr regions;
    regions.AddSilenceRegion(30, 3);
    regions.AddSilenceRegion(10, 1);
    // Regions are inserted by start, so 10 comes before 30 in the target.
    EXPECT_EQ(target.AppendSilenceRegions(regions.GetSilenceRegionList()), 1);
    EXPECT_EQ(target.GetSilenceRegionList()->GetAt(0)->GetStart(), 10u);
    EXPECT_EQ(target.GetSilenceRegionList()->GetCount(), 2);
}

TEST(ActionEventMgr, ListsCanBeHeldPastTheManager) {
    I_CUList<I_ActionEvent>* kept = nullptr;
    {
        C_ActionEventMgr mgr;
        mgr.AddEventByTime(1, 1, nullptr, 0);
        kept = mgr.GetEventList();
        // The extra reference keeps the list alive after the manager is destroyed at the end of
        // the block.
        kept->AddRef();
    }
    // The manager deleted its events and released its reference; ours keeps the (empty) list.
    EXPECT_EQ(kept->GetCount(), 0);
    // Release returns the count left, which is 0 once this last reference is dropped.
    EXPECT_EQ(kept->Release(), 0);
}
