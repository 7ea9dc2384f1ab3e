// The toggle table of the grid-based PWM method: toggle positions of full, empty and partial
// levels over whole and cut periods, the start mask, and the events it writes.
#include "ledpwm/PwmEventGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "audio/model/ActionEvent.h"

namespace {

using Toggles = std::map<int32_t, uint32_t>;

struct LevelStep {
    int32_t position;
    int32_t level;
};

struct ToggleCase {
    const char* name;
    std::vector<LevelStep> steps;  // pin 0, mask 1, unit 4, 4 levels (period 16)
    Toggles expected;
};

TEST(MipsPwmTable, TogglePositions) {
    const ToggleCase cases[] = {
        {"full level from 0 toggles once at 0 and stays high", {{0, 3}, {99, 3}}, {{0, 1}}},
        {"half level over two whole periods", {{0, 2}, {32, 2}}, {{0, 1}, {8, 1}, {16, 1}, {24, 1}}},
        // Third period is cut at 40: fall = trunc(1/4 x 8 + 32) = 34, moved to the grid: 36.
        {"quarter level with a cut last period",
         {{0, 1}, {40, 1}},
         {{0, 1}, {4, 1}, {16, 1}, {20, 1}, {32, 1}, {36, 1}}},
        // Cut period whose fall lands on the start of the cut: nothing toggles there.
        {"cut period too short for a fall", {{0, 1}, {16, 1}, {20, 1}}, {{0, 1}, {4, 1}}},
        {"level 0 from a high pin toggles it low", {{0, 3}, {20, 0}, {40, 0}}, {{0, 1}, {20, 1}}},
        {"level 0 from the start never toggles", {{0, 0}, {40, 0}}, {}},
        // The position is moved to the nearest grid point: 33 -> 32.
        {"position rounded to the grid", {{0, 2}, {33, 2}}, {{0, 1}, {8, 1}, {16, 1}, {24, 1}}},
    };
    for (const ToggleCase& c : cases) {
        C_VXLMipsPwmTable table(4);
        for (const LevelStep& s : c.steps) table.AddLevel(0, s.position, s.level, 4, 1);
        EXPECT_EQ(table.GetToggles(), c.expected) << c.name;
    }
}

TEST(MipsPwmTable, StartMaskAndUsedFlag) {
    C_VXLMipsPwmTable table(4);
    table.AddLevel(0, 0, 3, 4, 0x1);
    EXPECT_FALSE(table.IsUsed());
    table.AddLevel(0, 40, 3, 4, 0x1);
    table.AddLevel(0, 80, 3, 4, 0x1);  // last position is no longer 0: no new start bit
    table.AddLevel(5, 0, 0, 4, 0x20);
    table.AddLevel(5, 40, 0, 4, 0x20);  // started at 0: in the start mask even without toggles
    EXPECT_TRUE(table.IsUsed());
    EXPECT_EQ(table.GetStartMask(), 0x21u);
    table.AddLevel(40, 40, 3, 4, 0x1);  // pins beyond 31 are ignored
    EXPECT_EQ(table.GetToggles(), (Toggles{{0, 0x1}}));
}

using Event = std::tuple<int, uint32_t, int>;  // main index, position, sub index

std::vector<Event> EventsOf(C_ActionEventMgr& mgr) {
    std::vector<Event> out;
    I_CUList<I_ActionEvent>* list = mgr.GetEventList();
    for (int i = 0; i < list->GetCount(); ++i) {
        I_ActionEvent* e = list->GetAt(i);
        out.emplace_back(e->GetMainIndex(), e->GetSamplePos(), e->GetSubIndex());
        EXPECT_STREQ(e->GetName(), "");
    }
    return out;
}

TEST(MipsPwmTable, WritesStartAndToggleBytes) {
    C_VXLMipsPwmTable table(4);
    // Pins 0 and 9 start at full level: position 0 toggles both; pin 9 is in byte 1.
    table.AddLevel(0, 0, 3, 4, 0x0001);
    table.AddLevel(0, 40, 3, 4, 0x0001);
    table.AddLevel(9, 0, 3, 4, 0x0200);
    table.AddLevel(9, 40, 3, 4, 0x0200);
    table.AddToggle(12, 0x0200);
    table.AddToggle(12, 0x01000000);
    C_ActionEventMgr mgr;
    mgr.SetSampleRate(16000);
    ASSERT_TRUE(table.WriteEvents(&mgr));
    std::vector<Event> events = EventsOf(mgr);
    std::sort(events.begin(), events.end());
    const std::vector<Event> expected = {{244, 12, 1}, {246, 12, 2}, {250, 0, 2}, {251, 0, 1}};
    EXPECT_EQ(events, expected);
}

TEST(MipsPwmTable, StartBytesStopAtTheFirstEmptyStartByte) {
    // Only pin 8 starts: byte 0 of the start mask is empty, so nothing is written at 0.
    C_VXLMipsPwmTable table(4);
    table.AddLevel(8, 0, 3, 4, 0x0100);
    table.AddLevel(8, 40, 3, 4, 0x0100);
    C_ActionEventMgr mgr;
    ASSERT_TRUE(table.WriteEvents(&mgr));
    EXPECT_TRUE(EventsOf(mgr).empty());
    EXPECT_FALSE(table.WriteEvents(nullptr));
}

}  // namespace
