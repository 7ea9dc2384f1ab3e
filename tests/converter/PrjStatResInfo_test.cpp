// Resource and binary records and their lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PrjStatDump.h"
#include "common/CUStringList.h"
#include "common/LeBytes.h"
#include "converter/PrjStatResInfo.h"

namespace {

using prjstat_dump::Index;
using prjstat_dump::Names;

// Joins the index set's values in order; GetAt returns false past the end, and the id is not
// requested here.
std::string Indices(I_PrjStatResInfo* record) {
    std::string out;
    uint32_t v;
    for (int i = 0; record->GetIndexList()->GetAt(i, &v, nullptr); ++i)
        out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

// AddIndex compares as unsigned, so 4294967295 sorts last and 0 first; it returns 1 on insert, and
// when the value is present it returns the value itself without adding it.
TEST(PrjStatResInfo, AddIndexKeepsUnsignedOrderWithoutDuplicates) {
    struct Case {
        uint32_t value;
        int result;
        const char* expected;
    } cases[] = {
        {5, 1, "2 5 9"},
        {9, 9, "2 5 9"},  // present: the value itself, nothing inserted
        {4294967295u, 1, "2 5 9 4294967295"},
        {0, 1, "0 2 5 9 4294967295"},
    };
    C_PrjStatResInfo record("a.wav");
    record.AddIndex(2);
    record.AddIndex(9);
    for (const Case& c : cases) {
        EXPECT_EQ(record.AddIndex(c.value), c.result) << c.value;
        EXPECT_EQ(Indices(&record), c.expected) << c.value;
    }
    // ClearEventsAndIndices empties the set and restarts its ids at 1.
    record.ClearEventsAndIndices();
    EXPECT_EQ(Indices(&record), "");
    record.AddIndex(3);
    int id = 0;
    uint32_t v;
    record.GetIndexList()->GetAt(0, &v, &id);
    EXPECT_EQ(id, 1);  // the set's ids start again
}

TEST(PrjStatResInfo, CopyTakesTheRecordButNotParametersAliasOrModified) {
    C_PrjStatSrcFileInfoList index;
    C_PrjStatResInfo record("Sound/a.wav", &index);
    record.SetExtraText("extra");
    record.SetUserValue(7);
    record.SetFormat(12);
    record.SetAlias("alias");
    record.AddIndex(4);
    record.AddSrcFileLine("f.asm", 3);
    record.GetActionEventMgr()->AddEventBySamplePos(1, 10, "", 2);
    record.GetConvertParams()->reSmp = 8000;
    record.GetConvertParams()->bitRate = 0;
    // The setters above leave the record marked modified, which the copy then resets.
    ASSERT_EQ(record.GetModified(), 1);

    // The copy keeps name, extra text, user value, format, indices, events and places, but alias
    // comes back empty, modified 0 and the parameters at their defaults.
    C_PrjStatResInfo copy(record);
    EXPECT_STREQ(copy.GetName(), "Sound/a.wav");
    EXPECT_STREQ(copy.GetItemName(), "Sound/a.wav");
    EXPECT_STREQ(copy.GetExtraText(), "extra");
    EXPECT_EQ(copy.GetUserValue(), 7);
    EXPECT_EQ(copy.GetFormat(), 12);
    EXPECT_STREQ(copy.GetAlias(), "");
    EXPECT_EQ(copy.GetModified(), 0);
    EXPECT_EQ(Indices(&copy), "4");
    EXPECT_EQ(copy.GetActionEventMgr()->GetEventList()->GetCount(), 1);
    EXPECT_EQ(prjstat_dump::Places(copy.GetSrcFileLineList()), "f.asm:3");
    S_ConvertParams defaults = DefaultConvertParams();
    EXPECT_EQ(std::memcmp(copy.GetConvertParams(), &defaults, sizeof defaults), 0);
    // The index is empty once the original drops its places, so the copy's place f.asm:3 holds no
    // entry there.
    record.RemoveAllSrcFileLines();
    EXPECT_EQ(Index(index), "");
}

TEST(PrjStatResInfo, TextSettersTakeNullAsEmpty) {
    C_PrjStatResInfo record("a.wav");
    record.SetAlias("x");
    // Null alias and extra text are stored as empty, and ClearAlias empties the alias as well.
    record.SetAlias(nullptr);
    record.SetExtraText(nullptr);
    EXPECT_STREQ(record.GetAlias(), "");
    EXPECT_STREQ(record.GetExtraText(), "");
    record.SetAlias("x");
    record.ClearAlias();
    EXPECT_STREQ(record.GetAlias(), "");
    // Without a context a record keeps its places only.
    EXPECT_EQ(record.AddSrcFileLine("f.c", 1), 1);
    // With no context the place is kept but no source file is counted.
    EXPECT_EQ(record.GetSourceFileCount(), 0);
    EXPECT_EQ(record.RemoveSrcFileLine("f.c", 1), 0);
    EXPECT_EQ(record.GetSrcFileLineList()->GetCount(), 0);
}

TEST(PrjStatResInfoList, FindsByBaseNameAndAliasAndCopiesNames) {
    C_PrjStatSrcFileInfoList index;
    C_PrjStatResInfoList list("Resource Info", &index);
    list.FindOrCreate("Sound/Intro.wav", "a.asm", 1);
    list.FindOrCreate("C:\\Proj\\Voice\\hello.v1.wav", nullptr, 0);
    // FindByName ignores letter case in the whole path.
    list.FindByName("sound/intro.WAV")->SetAlias("Start");
    // FindByBaseName compares the name after its last directory separator, either slash, and
    // without its last extension, ignoring case; "hello" therefore misses "hello.v1".
    EXPECT_STREQ(list.FindByBaseName("intro")->GetName(), "Sound/Intro.wav");
    EXPECT_STREQ(list.FindByBaseName("hello.v1")->GetName(), "C:\\Proj\\Voice\\hello.v1.wav");
    EXPECT_EQ(list.FindByBaseName("hello"), nullptr);
    EXPECT_EQ(list.FindByBaseName(nullptr), nullptr);
    EXPECT_STREQ(list.FindByAlias("START")->GetName(), "Sound/Intro.wav");
    EXPECT_EQ(list.FindByAlias(nullptr), nullptr);
    EXPECT_EQ(list.FindByAlias("other"), nullptr);

    C_CUStringList names;
    // CopyNames returns 1 and fills the string list in list order.
    EXPECT_EQ(list.CopyNames(&names), 1);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names.GetAt(1), "C:\\Proj\\Voice\\hello.v1.wav");

    I_PrjStatResInfoList* clone = list.Clone();
    // A cloned resource record loses its alias.
    EXPECT_STREQ(clone->GetAt(0)->GetAlias(), "");
    clone->Release();
}

TEST(PrjStatBinInfo, KindByExtension) {
    struct Case {
        const char* name;
        int kind;
    } cases[] = {
        {"out/ROM.BIN", 0}, {"a.bin", 0},      {"code.oc", 1},       {"code.OC", 1},
        {"noext", -1},      {"a.bin.txt", -1}, {"dir.bin/file", -1}, {"a.binx", -1},
    };
    // Kind 0 for a .bin and 1 for a .oc ending, in any letter case; any other last extension,
    // none, or one that belongs to a directory gives -1.
    for (const Case& c : cases) EXPECT_EQ(C_PrjStatBinInfo(c.name, nullptr).GetKind(), c.kind) << c.name;
}

TEST(PrjStatBinInfo, CopyTakesValuesAndAlias) {
    C_PrjStatSrcFileInfoList index;
    C_PrjStatBinInfoList list("Binary Info", &index);
    I_PrjStatResUIDInfo* primary = list.FindOrCreate("a.bin", "f.asm", 2);
    C_PrjStatBinInfo* record = list.FindByName("a.bin");
    // Its I_PrjStatBinUIDInfo base converts to the very pointer FindOrCreate returned.
    EXPECT_EQ(static_cast<I_PrjStatResUIDInfo*>(static_cast<I_PrjStatBinUIDInfo*>(record)), primary);
    record->SetAlias("al");
    record->SetPair1(1, 2);
    record->SetPair2(3, 4);
    record->SetValue1(5);
    record->SetValue2(6);
    EXPECT_EQ(Index(index), "f.asm{bin a.bin}");

    // Unlike a resource clone, a binary clone keeps the alias and all six values; releasing it
    // leaves the original with id 1.
    I_PrjStatBinInfoList* clone = list.Clone();
    I_PrjStatBinInfo* copy = clone->GetAt(0);
    EXPECT_STREQ(copy->GetAlias(), "al");
    EXPECT_EQ(std::vector<int>({copy->GetPair1First(), copy->GetPair1Second(), copy->GetPair2First(),
                                copy->GetPair2Second(), copy->GetValue1(), copy->GetValue2()}),
              std::vector<int>({1, 2, 3, 4, 5, 6}));
    clone->Release();
    EXPECT_EQ(Names(list), "1:a.bin");
}

// The packed parameter block outside code addresses by offset, the format's modified flag, and
// the events the pipeline keeps in the record.
TEST(PrjStatResInfo, FreshParameterBlockByOffset) {
    C_PrjStatResInfo record("/p/a.wav");
    uint8_t bytes[sizeof(S_ConvertParams)];
    std::memcpy(bytes, record.GetConvertParams(), sizeof bytes);
    // The block is packed into 91 bytes; in a fresh record only the percentage 100 at offset 7 and
    // BitRate 1.0f at offset 25 are non-zero.
    ASSERT_EQ(sizeof bytes, 91u);
    EXPECT_EQ(le::Get16(bytes + 7), 100);           // percentage
    EXPECT_EQ(le::Get32(bytes + 25), 0x3F800000u);  // BitRate 1.0f
    for (size_t i = 0; i < sizeof bytes; ++i) {
        if ((i >= 7 && i < 9) || (i >= 25 && i < 29)) continue;
        EXPECT_EQ(bytes[i], 0) << i;
    }
    EXPECT_STREQ(record.GetName(), "/p/a.wav");
    // The equalizer settings path starts empty.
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
    // Each field is four little-endian bytes: reSmp at 13, currentSampleRate at 17, bstVol at 21
    // (0xC0400000 is the float -3.0), loop at 29, eq at 33 and eqIndex at 37.
    EXPECT_EQ(le::Get32(bytes + 13), 8000u);
    EXPECT_EQ(le::Get32(bytes + 17), 16000u);
    EXPECT_EQ(le::Get32(bytes + 21), 0xC0400000u);
    EXPECT_EQ(le::Get32(bytes + 29), 1u);
    EXPECT_EQ(le::Get32(bytes + 33), 1u);
    EXPECT_EQ(le::Get32(bytes + 37), 7u);
}

TEST(PrjStatResInfo, SettingTheSameFormatLeavesItUnmodified) {
    C_PrjStatResInfo record("a.wav");
    // Setting the current format 0 leaves modified at 0; only a changed value sets it.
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
    // ClearEventsAndIndices empties the event list as well as the indices.
    record.ClearEventsAndIndices();
    EXPECT_EQ(record.GetActionEventMgr()->GetEventList()->GetCount(), 0);
}

}  // namespace
