// The converter's resource record: the packed parameter block outside code addresses by offset,
// the format's modified flag, and the events the pipeline keeps in it.
#include <gtest/gtest.h>

#include <cstring>

#include "common/LeBytes.h"
#include "converter/PrjStatResInfo.h"

namespace {

TEST(PrjStatResInfo, FreshParameterBlockByOffset) {
    C_PrjStatResInfo record("/p/a.wav");
    uint8_t bytes[sizeof(S_ConvertParams)];
    std::memcpy(bytes, record.GetConvertParams(), sizeof bytes);
    ASSERT_EQ(sizeof bytes, 91u);
    EXPECT_EQ(le::Get16(bytes + 7), 100);       // percentage
    EXPECT_EQ(le::Get32(bytes + 25), 0x3F800000u);  // BitRate 1.0f
    for (size_t i = 0; i < sizeof bytes; ++i) {
        if ((i >= 7 && i < 9) || (i >= 25 && i < 29)) continue;
        EXPECT_EQ(bytes[i], 0) << i;
    }
    EXPECT_STREQ(record.GetName(), "/p/a.wav");
    EXPECT_STREQ(record.GetEqSettingsPath(), "");
}

TEST(PrjStatResInfo, JobFieldsLandAtTheirOffsets) {
    C_PrjStatResInfo record("a.wav");
    S_ConvertParams* p = record.GetConvertParams();
    p->reSmp = 8000;
    p->currentSampleRate = 16000;
    p->bstVol = -3.0f;
    p->loop = 1;
    p->eq = 1;
    p->eqIndex = 7;
    uint8_t bytes[sizeof(S_ConvertParams)];
    std::memcpy(bytes, p, sizeof bytes);
    EXPECT_EQ(le::Get32(bytes + 13), 8000u);
    EXPECT_EQ(le::Get32(bytes + 17), 16000u);
    EXPECT_EQ(le::Get32(bytes + 21), 0xC0400000u);
    EXPECT_EQ(le::Get32(bytes + 29), 1u);
    EXPECT_EQ(le::Get32(bytes + 33), 1u);
    EXPECT_EQ(le::Get32(bytes + 37), 7u);
}

TEST(PrjStatResInfo, SettingTheSameFormatLeavesItUnmodified) {
    C_PrjStatResInfo record("a.wav");
    record.SetFormat(0);
    EXPECT_EQ(record.GetModified(), 0);
    record.SetFormat(5);
    EXPECT_EQ(record.GetModified(), 1);
    EXPECT_EQ(record.GetFormat(), 5);
}

TEST(PrjStatResInfo, EventsAreClearedWithTheIndices) {
    C_PrjStatResInfo record("a.wav");
    record.GetActionEventMgr()->AddEventBySamplePos(1, 10, "", 2);
    ASSERT_EQ(record.GetActionEventMgr()->GetEventList()->GetCount(), 1);
    record.ClearEventsAndIndices();
    EXPECT_EQ(record.GetActionEventMgr()->GetEventList()->GetCount(), 0);
}

}  // namespace
