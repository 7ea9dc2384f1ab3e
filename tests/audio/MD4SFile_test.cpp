// The event-entry lookup the MDPCM family of containers shares.
#include "audio/MD4SFile.h"

#include <gtest/gtest.h>

namespace {

TEST(MD4SFile, GetEventEntry) {
    const S_McmdEntry entries[] = {{100, 5, 3}, {200, 9, 1}, {300, 7, 0}};
    struct Case {
        uint32_t index, first, last;
        int answer;
        uint32_t end;
        uint16_t value;
        int has;
    } const cases[] = {
        {0, 0, 1000, 1, 100, 0, 0},           // index 0 never reports an event
        {1, 0, 1000, 1, 200, 0x050C, 1},      // entry 0's event, the run ends at entry 1
        {1, 0, 150, 1, 150, 0x050C, 1},       // clipped to the run
        {1, 101, 1000, 1, 200, 0, 0},         // entry 0 lies before the run
        {2, 150, 250, 1, 250, 0x0904, 1},
        {3, 250, 1000, 1, 1000, 0x0700, 1},   // past the final entry: the run's end
        {3, 0, 299, 0, 0, 0, 0},              // ... but not when the run ends before it
        {4, 0, 1000, 0, 0, 0, 0},             // past the count
    };
    for (const Case& c : cases) {
        uint32_t end = 0;
        uint16_t value = 0xFFFF;
        int has = -1;
        EXPECT_EQ(C_MD4SFile::GetEventEntry(entries, 3, c.index, c.first, c.last, &end, &value, &has), c.answer)
            << c.index << " " << c.first << "-" << c.last;
        if (!c.answer) continue;
        EXPECT_EQ(end, c.end) << c.index;
        EXPECT_EQ(value, c.value) << c.index;
        EXPECT_EQ(has, c.has) << c.index;
    }
    uint32_t end;
    uint16_t value;
    int has;
    EXPECT_EQ(C_MD4SFile::GetEventEntry(entries, 0, 0, 0, 10, &end, &value, &has), 0);
}

}  // namespace
