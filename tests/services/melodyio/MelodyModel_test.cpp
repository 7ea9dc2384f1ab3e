// Editing the melody model: event placement by time and by id, insert, move and remove rules of
// the track and event lists, ids, payload copies and the text fields.
#include "services/melodyio/MelodyData.h"
#include "services/melodyio/MelodyTrack.h"
#include "ModelDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The times of a track's events in list order.
std::vector<uint32_t> Times(I_MelodyTrack* track) {
    // DumpTrack yields one entry per event in list order, so a track whose times were changed in
    // place comes out unsorted here.
    std::vector<uint32_t> out;
    for (const EventDump& e : DumpTrack(track)) out.push_back(e.time);
    return out;
}

// Reads by GetAt rather than the list's cursor; MoveKeepsIdsAndTheCursorIndex calls this between
// cursor steps and expects the cursor unchanged.
std::vector<int> Ids(I_CUList<I_MelodyEvent>* list) {
    std::vector<int> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetAt(i)->GetID());
    return out;
}

std::vector<int> TrackIds(I_MelodyData& model) {
    std::vector<int> out;
    for (int i = 0; i < model.GetTrackCount(); ++i) out.push_back(model.GetTrack(i)->GetID());
    return out;
}

// A note-on at velocity 0x64 with data1 as the key; callers vary data1 to tell apart events at one
// time. Returns AddEvent's answer: the new id, or -1 when refused.
int Add(I_MelodyTrack* track, uint32_t time, uint8_t data1 = 0x3C) {
    MidiEventRecord r = Record(time, 0x90, data1, 0x64);
    return track->AddEvent(&r);
}

TEST(MelodyTrack, AddEventKeepsTimeOrderAndEqualTimesInAddedOrder) {
    C_MelodyTrack track;
    const int ten = Add(&track, 10);
    const int fiveA = Add(&track, 5, 1);
    const int fiveB = Add(&track, 5, 2);
    const int zero = Add(&track, 0);
    const int five = Add(&track, 5, 3);
    // An event at a time already present goes after every event of that time: the three 5s keep
    // the order they were added in.
    EXPECT_EQ(Times(&track), (std::vector<uint32_t>{0, 5, 5, 5, 10}));
    EXPECT_EQ(Ids(track.GetEventList()), (std::vector<int>{zero, fiveA, fiveB, five, ten}));
    // FindTimeSlot gives the index of the first event later than the time: for times {0,5,5,5,10},
    // 4 gives 1, 5 gives 4, and 100 gives the count, 5.
    EXPECT_EQ(track.Events().FindTimeSlot(4), 1);
    EXPECT_EQ(track.Events().FindTimeSlot(5), 4);
    EXPECT_EQ(track.Events().FindTimeSlot(100), 5);
}

TEST(MelodyTrack, PlacementByIdAndIndex) {
    C_MelodyTrack track;
    MidiEventRecord r = Record(7, 0x80, 0x3C, 0x00);
    // The record's time is 7, but these calls place by index or id and never sort: c lands before
    // b at tick 20 even though 7 comes first.
    EXPECT_EQ(track.InsertEventAt(1, &r), -1);  // an empty list takes index 0 only
    const int a = track.InsertEventAt(0, &r);
    const int b = Add(&track, 20);
    const int c = track.AddEventBefore(&r, b);   // at b's index
    const int d = track.AddEventAfter(&r, a);    // right after a
    const int e = track.AddEventAfter(&r, b);    // after the last one
    const int f = track.AddEventBefore(&r, 99);  // unknown id: at the end
    const int g = track.AddEventAfter(&r, 99);
    // Trace of the order: [a], [a,b], [a,c,b], [a,d,c,b], [a,d,c,b,e], then f and g at the end
    // because their id is unknown, and h before a.
    const int h = track.InsertEventBefore(a, &r);
    // Unlike AddEventBefore, InsertEventBefore does not fall back to the end for an unknown id; it
    // refuses with -1.
    EXPECT_EQ(track.InsertEventBefore(99, &r), -1);
    EXPECT_EQ(track.InsertEventAt(8, &r), -1);  // index == count: not an insert
    EXPECT_EQ(track.InsertEventAt(-1, &r), -1);
    EXPECT_EQ(track.AddEvent(nullptr), -1);
    EXPECT_EQ(Ids(track.GetEventList()), (std::vector<int>{h, a, d, c, b, e, f, g}));
    EXPECT_EQ(track.GetEventList()->GetCount(), 8);
}

TEST(MelodyTrack, RemoveFreesIdsForReuse) {
    C_MelodyTrack track;
    for (uint32_t t = 0; t < 4; ++t) Add(&track, t);  // ids 1..4
    // RemoveEvent takes an id and answers 1 or 0; removing the same id again finds nothing.
    EXPECT_EQ(track.RemoveEvent(2), 1);
    EXPECT_EQ(track.RemoveEvent(2), 0);
    EXPECT_EQ(track.RemoveEventAt(0), 1);  // id 1
    EXPECT_EQ(track.RemoveEventAt(5), 0);
    // Freed ids come back last-freed first: 1, then 2. Only then does a fresh id follow, 5,
    // because 3 and 4 are still held.
    EXPECT_EQ(Add(&track, 9), 1);  // the last released id comes back first
    EXPECT_EQ(Add(&track, 9), 2);
    EXPECT_EQ(Add(&track, 9), 5);
    track.RemoveAllEvents();
    EXPECT_EQ(track.GetEventList()->GetCount(), 0);
    // Emptying the track also resets the ids, so numbering starts again at 1.
    EXPECT_EQ(Add(&track, 0), 1);
}

TEST(MelodyTrack, MoveKeepsIdsAndTheCursorIndex) {
    C_MelodyTrack track;
    for (uint32_t t = 0; t < 4; ++t) Add(&track, t * 10);  // ids 1..4
    I_CUList<I_MelodyEvent>* list = track.GetEventList();
    list->MoveFirst();
    list->GetNext();
    list->GetNext();  // cursor on index 1
    // MoveEvent takes indices, not ids: index 0 goes to index 3, turning {1,2,3,4} into {2,3,4,1}.
    EXPECT_EQ(track.MoveEvent(0, 3), 1);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3, 4, 1}));
    // The cursor stays on its index, not on the event it was on, so stepping on after the move
    // reads from the new order.
    EXPECT_EQ(list->GetNext()->GetID(), 4);  // the cursor stayed on index 1
    EXPECT_EQ(track.MoveEventAt(3, 0), 1);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(track.MoveEvent(0, 4), 0);  // to == count: nothing moves
    EXPECT_EQ(track.MoveEvent(-1, 0), 0);
    // Index 4 equals the count and is refused, even though an event with id 4 exists.
    EXPECT_EQ(track.MoveEvent(4, 0), 0);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));
    // SetTime does not move an event.
    list->GetAt(0)->SetTime(100);
    EXPECT_EQ(Times(&track), (std::vector<uint32_t>{100, 10, 20, 30}));
}

// Where a writer puts each event: the first event's time, then each delta after it.
std::vector<uint32_t> WrittenTimes(I_MelodyTrack* track) {
    std::vector<uint32_t> out;
    uint32_t at = 0;
    for (const EventDump& e : DumpTrack(track)) {
        // Only the first event's stored time is used; every later tick comes from the deltas
        // alone.
        out.push_back(out.empty() ? e.time : at);
        at = out.back() + e.delta;
    }
    return out;
}

// Taking an event out, putting one in and moving one leave every other event at its tick, where
// a writer puts it; the deltas around the place are mended.
TEST(MelodyTrack, EditsKeepTheOtherEventsAtTheirTicks) {
    // what labels the trace, edit changes a fresh five-event track at ticks {0,0,480,480,960} with
    // ids 1 to 5, and times is the expected result.
    struct Case {
        const char* what;
        void (*edit)(C_MelodyTrack&);
        std::vector<uint32_t> times;
    };
    const Case cases[] = {
        {"remove the first", [](C_MelodyTrack& t) { t.RemoveEventAt(0); }, {0, 480, 480, 960}},
        {"remove one at its tick's end", [](C_MelodyTrack& t) { t.RemoveEventAt(1); }, {0, 480, 480, 960}},
        {"remove one after a gap", [](C_MelodyTrack& t) { t.RemoveEventAt(2); }, {0, 0, 480, 960}},
        {"remove the last", [](C_MelodyTrack& t) { t.RemoveEventAt(4); }, {0, 0, 480, 480}},
        {"remove by id",
         [](C_MelodyTrack& t) { t.RemoveEvent(t.GetEventList()->GetAt(3)->GetID()); },
         {0, 0, 480, 960}},
        {"remove every other in one pass",
         [](C_MelodyTrack& t) { t.RemoveEventsWhere([](I_MelodyEvent* e) { return e->GetID() % 2 == 1; }); },
         {0, 480}},
        {"remove a run in one pass",
         [](C_MelodyTrack& t) {
             // Ids 2, 3 and 4 go, leaving ids 1 and 5 at ticks 0 and 960. For that, id 1's delta
             // has to grow across the whole run, to 960.
             t.RemoveEventsWhere([](I_MelodyEvent* e) { return e->GetID() >= 2 && e->GetID() <= 4; });
         },
         {0, 960}},
        {"add in a gap", [](C_MelodyTrack& t) { Add(&t, 100); }, {0, 0, 100, 480, 480, 960}},
        {"add before the first",
         [](C_MelodyTrack& t) {
             MidiEventRecord r = Record(0, 0xB0, 7, 100);
             t.InsertEventAt(0, &r);
         },
         {0, 0, 0, 480, 480, 960}},
        {"insert by index at its time",
         [](C_MelodyTrack& t) {
             MidiEventRecord r = Record(700, 0xB0, 7, 100);
             // Index 4 sits between ticks 480 and 960, so time 700 keeps the list in order, and
             // the deltas either side become 220 and 260.
             t.InsertEventAt(4, &r);
         },
         {0, 0, 480, 480, 700, 960}},
        {"move within its tick", [](C_MelodyTrack& t) { t.MoveEvent(0, 1); }, {0, 0, 480, 480, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        C_MelodyTrack track;
        // Each case starts from its own track, so the ids the cases' predicates test are always 1
        // to 5.
        for (uint32_t time : {0u, 0u, 480u, 480u, 960u}) Add(&track, time);
        // Checks that the deltas agree with the times before the edit, so a failure afterwards is
        // due to the edit.
        ASSERT_EQ(WrittenTimes(&track), Times(&track));
        c.edit(track);
        EXPECT_EQ(Times(&track), c.times);
        EXPECT_EQ(WrittenTimes(&track), c.times);
    }
}

TEST(MelodyTrack, SetEventValueSplitsSevenBitHalves) {
    C_MelodyTrack track;
    const int id = Add(&track, 0);
    // The value is split into two 7-bit halves: 0x2345 is 9029, giving 70 (0x46) in byte 2 and 69
    // (0x45) in byte 3.
    EXPECT_EQ(track.SetEventValue(id, 0x2345), 1);
    const uint8_t* b = track.GetEventList()->GetAt(0)->GetBytes();
    EXPECT_EQ(b[2], 0x2345 >> 7);
    EXPECT_EQ(b[3], 0x2345 % 128);
    // An unknown id changes nothing and answers 0.
    EXPECT_EQ(track.SetEventValue(id + 1, 1), 0);
}

TEST(MelodyTrack, EventsOwnTheirPayloads) {
    C_MelodyTrack track;
    std::vector<uint8_t> payload = {'a', 'b', 'c'};
    MidiEventRecord meta = Record(0, 0xFF, 0x01, 0, &payload);
    ASSERT_GT(track.AddEvent(&meta), 0);
    // The track copied the bytes when the event was added, so changing the caller's vector
    // afterwards leaves "abc" in place.
    payload[0] = 'z';
    I_MelodyEvent* e = track.GetEventList()->GetAt(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->GetPayload()), e->GetLength()), "abc");
    e->SetLength(5);
    // Growing the length keeps the old bytes and fills the new room with zeros.
    EXPECT_EQ(std::vector<uint8_t>(e->GetPayload(), e->GetPayload() + 5), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0}));
    e->SetLength(0);
    // A length of 0 leaves no payload at all, a null pointer rather than an empty buffer.
    EXPECT_EQ(e->GetPayload(), nullptr);

    // A payload length without payload bytes is refused rather than read from nowhere.
    MidiEventRecord broken = Record(0, 0xF0);
    broken.length = 4;
    broken.payload = nullptr;
    EXPECT_EQ(track.AddEvent(&broken), -1);
    // A channel message keeps no payload, whatever the record points at.
    MidiEventRecord note = Record(0, 0x91, 1, 2);
    // Status 0x91 is a channel message: the payload pointer is ignored, the channel comes from the
    // low nibble (1), and the length counts status plus two data bytes.
    note.payload = payload.data();
    ASSERT_GT(track.AddEvent(&note), 0);
    // Both events are at time 0, so the note, added later, sits after the meta event at index 1.
    I_MelodyEvent* n = track.GetEventList()->GetAt(1);
    EXPECT_EQ(n->GetPayload(), nullptr);
    EXPECT_EQ(n->GetChannelNumber(), 1);
    EXPECT_EQ(n->GetLength(), 3u);
}

// Events stay where they were made while the track grows past many blocks of storage, loses
// events and takes new ones in their room; payloads stay each event's own.
TEST(MelodyTrack, EventsStayPutWhileTheTrackGrowsAndShrinks) {
    C_MelodyTrack track;
    constexpr uint32_t kCount = 20000;
    std::vector<uint8_t> text = {'t', '0'};
    for (uint32_t t = 0; t < kCount; ++t) {
        text[1] = static_cast<uint8_t>('0' + t % 10);
        MidiEventRecord meta = Record(t, 0xFF, 0x01, 0, &text);
        MidiEventRecord note = Record(t, 0x90, static_cast<uint8_t>(t % 128), 0x64);
        // Every third event is a meta text carrying 't' and a digit; the rest are notes whose key
        // is t % 128.
        ASSERT_GT(track.AddEvent(t % 3 == 0 ? &meta : &note), 0);
    }
    I_CUList<I_MelodyEvent>* list = track.GetEventList();
    // Index 19998 holds time 19998, an even time that the odd-time removal keeps.
    I_MelodyEvent* last = list->GetAt(kCount - 2);
    // Exactly the 10000 odd times go, in one pass.
    EXPECT_EQ(track.RemoveEventsWhere([](I_MelodyEvent* e) { return e->GetTime() % 2 == 1; }), int{kCount / 2});
    for (uint32_t t = kCount; t < kCount + kCount / 2; ++t) {
        MidiEventRecord meta = Record(t, 0xFF, 0x01, 0, &text);
        ASSERT_GT(track.AddEvent(&meta), 0);
    }
    ASSERT_EQ(list->GetCount(), int{kCount});
    // The 10000 even times 0..19998 now fill indices 0..9999, so time 19998 sits at index 9999.
    // The pointer taken earlier must still be that event.
    EXPECT_EQ(list->GetAt(kCount / 2 - 1), last);
    EXPECT_EQ(last->GetTime(), kCount - 2);
    for (int i = 0; i < list->GetCount(); ++i) {
        I_MelodyEvent* e = list->GetAt(i);
        const uint32_t t = e->GetTime();
        ASSERT_EQ(t, i < int{kCount / 2} ? 2u * i : uint32_t(i + kCount / 2)) << i;
        if (e->GetStatus() == 0xFF) {
            ASSERT_EQ(e->GetLength(), 2u) << i;
            // The added metas all share text's last digit, '9' from t = 19999. The original metas
            // keep the digit they had when copied.
            const uint8_t digit = t < kCount ? static_cast<uint8_t>('0' + t % 10) : text[1];
            EXPECT_EQ(e->GetPayload()[1], digit) << i;
        } else {
            EXPECT_EQ(e->GetBytes()[1], t % 128) << i;
        }
    }
    // A payload cut short keeps its first bytes.
    last = list->GetAt(list->GetCount() - 1);
    // The last event is one of the added metas. Cutting it to one byte keeps 't'.
    last->SetLength(1);
    EXPECT_EQ(last->GetPayload()[0], 't');
    track.RemoveAllEvents();
    EXPECT_EQ(list->GetCount(), 0);
    // As with a small list, emptying a large one restarts ids at 1.
    EXPECT_EQ(Add(&track, 7), 1);
    EXPECT_EQ(Times(&track), (std::vector<uint32_t>{7}));
}

// A list given room for a few events grows past it block by block, its events staying put, and
// does so again once emptied.
TEST(MelodyTrack, RoomForAFewEventsGrowsPastIt) {
    C_MelodyTrack track;
    // Room for 3 events is far fewer than the 300 added. Each event's address is recorded as it is
    // made and must stay valid as the list grows.
    track.Events().Reserve(3);
    std::vector<I_MelodyEvent*> made;
    for (int round = 0; round < 2; ++round) {
        made.clear();
        for (uint32_t t = 0; t < 300; ++t) {
            // The id is t + 1 in both rounds, since RemoveAllEvents restarts the numbering.
            ASSERT_EQ(Add(&track, t), int(t) + 1);
            made.push_back(track.GetEventList()->GetAt(int(t)));
        }
        for (uint32_t t = 0; t < 300; ++t) {
            ASSERT_EQ(track.GetEventList()->GetAt(int(t)), made[t]) << t;
            ASSERT_EQ(made[t]->GetTime(), t) << t;
        }
        track.RemoveAllEvents();
    }
}

TEST(MelodyTrack, HasItsOwnActionEventManager) {
    C_MelodyData model;
    I_MelodyTrack* a = model.AddTrack();
    I_MelodyTrack* b = model.AddTrack();
    ASSERT_NE(a->GetActionEventMgr(), nullptr);
    EXPECT_NE(a->GetActionEventMgr(), b->GetActionEventMgr());
    EXPECT_EQ(a->GetActionEventMgr()->GetEventList()->GetCount(), 0);
    // An event added to a's manager leaves b's list empty, so the two tracks share no manager
    // state.
    a->GetActionEventMgr()->AddEventBySamplePos(1, 100, "x", 0);
    EXPECT_EQ(b->GetActionEventMgr()->GetEventList()->GetCount(), 0);
    EXPECT_EQ(model.RemoveTrack(a->GetID()), 1);  // its events go with it
}

TEST(MelodyData, TrackListEditing) {
    C_MelodyData model;
    EXPECT_EQ(model.InsertTrackAt(1), nullptr);
    I_MelodyTrack* first = model.InsertTrackAt(0);  // an empty list takes index 0
    ASSERT_NE(first, nullptr);
    model.AddTrack();
    model.AddTrack();                            // ids 1, 2, 3
    // The same index rules as events: an empty list takes only index 0, and an index equal to the
    // count is refused.
    EXPECT_EQ(model.InsertTrackAt(3), nullptr);  // index == count is not an insert
    EXPECT_EQ(model.InsertTrackAt(-1), nullptr);
    I_MelodyTrack* four = model.InsertTrackBefore(2);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(model.InsertTrackBefore(42), nullptr);
    // Track 4 went before the track with id 2, which was at index 1.
    EXPECT_EQ(TrackIds(model), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(model.FindTrack(4), four);
    // FindTrack looks up an id, GetTrack an index; index 4 equals the count and gives null.
    EXPECT_EQ(model.GetTrack(4), nullptr);

    // Track 1 takes the index that track 3 holds (3), giving {4,2,3,1}. MoveTrack then moves by
    // index.
    EXPECT_EQ(model.MoveTrackById(1, 3), 1);  // to the index of track 3
    EXPECT_EQ(TrackIds(model), (std::vector<int>{4, 2, 3, 1}));
    EXPECT_EQ(model.MoveTrackById(1, 42), 0);
    EXPECT_EQ(model.MoveTrack(3, 0), 1);
    EXPECT_EQ(TrackIds(model), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(model.MoveTrack(0, 4), 0);

    // Index 1 holds track 4, so removing it leaves {1,2,3}; RemoveTrack(3) then goes by id.
    EXPECT_EQ(model.RemoveTrackAt(1), 1);
    EXPECT_EQ(model.RemoveTrack(3), 1);
    EXPECT_EQ(model.RemoveTrack(3), 0);
    // Two tracks remain, so index 2 equals the count and nothing is removed.
    EXPECT_EQ(model.RemoveTrackAt(2), 0);
    EXPECT_EQ(TrackIds(model), (std::vector<int>{1, 2}));
    EXPECT_EQ(model.GetTrackList()->GetCount(), 2);
    model.RemoveAllTracks();
    EXPECT_EQ(model.GetTrackCount(), 0);
    EXPECT_EQ(model.AddTrack()->GetID(), 1);
}

TEST(MelodyData, TextFields) {
    C_MelodyData model;
    EXPECT_EQ(model.GetCopyright(), nullptr);
    // The length counts characters: 3 keeps "abc", -1 takes the whole C string, and 0 clears the
    // field to null.
    model.SetTextA("abcdef", 3);
    EXPECT_STREQ(model.GetTextA(), "abc");
    model.SetTextA("whole", -1);
    EXPECT_STREQ(model.GetTextA(), "whole");
    model.SetTextA("x", 0);
    EXPECT_EQ(model.GetTextA(), nullptr);
    model.SetTextB("y", 1);
    // A null source clears the field even when a length is given.
    model.SetTextB(nullptr, 5);
    EXPECT_EQ(model.GetTextB(), nullptr);
    const char withZero[] = {'a', '\0', 'b'};
    model.SetSequenceName(withZero, 3);
    // The given length is copied as it stands, inner zero included, and one terminating zero is
    // added after it.
    EXPECT_EQ(std::memcmp(model.GetSequenceName(), "a\0b\0", 4), 0);
    model.SetCopyright("c", 1);
    EXPECT_STREQ(model.GetCopyright(), "c");
    model.SetDivision(384);
    EXPECT_EQ(model.GetDivision(), 384u);
    uint16_t a = 9, b = 9;
    model.GetTimeSignature(&a, &b);
    // A fresh model writes 0 into both outputs; the 9s make sure the call actually wrote them.
    EXPECT_EQ(a + b, 0);
}

}  // namespace
