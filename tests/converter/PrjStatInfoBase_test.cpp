// What every statistics record and list shares, shown on the section list (the kind that adds
// nothing of its own): lookup, sorted insertion, places and the reverse index, interfaces, copies.
#include <gtest/gtest.h>

#include "PrjStatDump.h"
#include "converter/PrjStatSectionInfo.h"

namespace {

using prjstat_dump::Index;
using prjstat_dump::Names;
using prjstat_dump::Places;

// Records in list_ register their files in index_, which is declared first so it outlives the
// list.
class SectionListTest : public ::testing::Test {
protected:
    C_PrjStatSrcFileInfoList index_;
    C_PrjStatSectionInfoList list_{"Section Info", &index_};
};

TEST_F(SectionListTest, FindOrCreateIgnoresLetterCaseAndAppends) {
    // FindOrCreate hands back the record as its I_PrjStatResUIDInfo interface; later lookups
    // compare against that pointer.
    I_PrjStatResUIDInfo* code = list_.FindOrCreate("Code", "main.asm", 3);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(list_.FindOrCreate("CODE", nullptr, 0), code);
    list_.FindOrCreate("Alpha", nullptr, 0);
    // A null name is refused even when a place is given.
    EXPECT_EQ(list_.FindOrCreate(nullptr, "main.asm", 1), nullptr);
    // FindOrCreate appends rather than sorting, so ids 1 and 2 stay in creation order with Code
    // before Alpha.
    EXPECT_EQ(Names(list_), "1:Code 2:Alpha");
    int index = -1;
    // The optional second argument receives the position of the match, here 1.
    EXPECT_EQ(list_.FindByName("alpha", &index), list_.ItemAt(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list_.FindByName(nullptr), nullptr);
    EXPECT_EQ(Index(index_), "main.asm{sec Code}");
}

TEST_F(SectionListTest, InsertSortedKeepsNameOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> inserts;
        const char* expected;
    } cases[] = {
        {"a name equal to the first record's goes first", {"B", "D", "b"}, "3:b 1:B 2:D"},
        {"greater than the last is appended", {"A", "C", "z"}, "1:A 2:C 3:z"},
        {"between by halving", {"A", "E", "C", "B", "D"}, "1:A 4:B 3:C 5:D 2:E"},
    };
    for (const Case& c : cases) {
        C_PrjStatSectionInfoList list("Section Info", &index_);
        // InsertSorted returns 1 on success; ids follow insertion order, so Names shows where each
        // record landed, e.g. B, inserted fourth, lands between A and C in the halving case.
        for (const char* name : c.inserts) EXPECT_EQ(list.InsertSorted(new C_PrjStatSectionInfo(name, &index_)), 1);
        EXPECT_EQ(Names(list), c.expected) << c.name;
    }
    // A null record is refused with 0.
    EXPECT_EQ(list_.InsertSorted(nullptr), 0);
}

TEST_F(SectionListTest, InsertingAtOrBeforeTheCursorKeepsItOnItsRecord) {
    list_.InsertSorted(new C_PrjStatSectionInfo("B", &index_));
    list_.InsertSorted(new C_PrjStatSectionInfo("D", &index_));
    // After GetNext yields B the cursor rests on D; inserting A ahead of it must shift the cursor
    // so the next call still yields D.
    list_.MoveFirst();
    ASSERT_STREQ(list_.GetNext()->GetName(), "B");
    list_.InsertSorted(new C_PrjStatSectionInfo("A", &index_));
    EXPECT_STREQ(list_.GetNext()->GetName(), "D");
}

TEST_F(SectionListTest, PlacesRegisterAndTheLastOneTakesTheRecord) {
    list_.FindOrCreate("S", "f.c", 1);
    list_.FindOrCreate("S", "f.c", 2);
    list_.FindOrCreate("S", "g.c", 7);
    // Places are kept in call order; each file appears once in the index however many lines it
    // has.
    EXPECT_EQ(Places(list_.FindByName("S")->GetSrcFileLineList()), "f.c:1 f.c:2 g.c:7");
    EXPECT_EQ(Index(index_), "f.c{sec S} g.c{sec S}");

    // One of two places in f.c: still registered there.
    EXPECT_EQ(list_.RemoveSrcFileLine("S", "f.c", 1), 1);
    EXPECT_EQ(Index(index_), "f.c{sec S} g.c{sec S}");
    // The same place a second time returns 0 because it is already gone; null name or file also
    // returns 0.
    EXPECT_EQ(list_.RemoveSrcFileLine("S", "f.c", 1), 0);
    EXPECT_EQ(list_.RemoveSrcFileLine(nullptr, "f.c", 1), 0);
    EXPECT_EQ(list_.RemoveSrcFileLine("S", nullptr, 1), 0);

    // File names compare without regard to case; removing the last place in f.c drops f.c from the
    // index.
    EXPECT_EQ(list_.RemoveSrcFileLine("S", "F.C", 2), 1);
    EXPECT_EQ(Index(index_), "g.c{sec S}");
    // Removing the record's last place removes the record itself, so the count falls to 0.
    EXPECT_EQ(list_.RemoveSrcFileLine("S", "g.c", 7), 1);
    EXPECT_EQ(list_.GetCount(), 0);
    EXPECT_EQ(Index(index_), "");
}

TEST_F(SectionListTest, RemoveUnregistersEveryFile) {
    list_.FindOrCreate("S", "f.c", 1);
    list_.FindOrCreate("S", "g.c", 2);
    list_.FindOrCreate("T", "g.c", 3);
    // Remove ignores letter case and returns 1, then 0 once nothing matches; T keeps its id 2.
    EXPECT_EQ(list_.Remove("s"), 1);
    EXPECT_EQ(list_.Remove("s"), 0);
    EXPECT_EQ(Names(list_), "2:T");
    // Sections do not keep a file record alive: g.c went with S although T still names it.
    EXPECT_EQ(Index(index_), "");
}

// Only kPrjStatUIDInfo and kPrjStatSectionInfo answer 1 with their interface pointer; any other id
// answers 0 and writes null.
TEST_F(SectionListTest, QueryInterfaceAnswersTheRecordsOwnIdsOnly) {
    I_PrjStatResUIDInfo* primary = list_.FindOrCreate("S", nullptr, 0);
    auto* record = list_.FindByName("S");
    struct Case {
        int id;
        int result;
        void* expected;
    } cases[] = {
        {kPrjStatUIDInfo, 1, primary},
        {kPrjStatSectionInfo, 1, static_cast<I_PrjStatSectionInfo*>(record)},
        {kPrjStatResInfo, 0, nullptr},
        {kPrjStatRamAllocateInfo, 0, nullptr},
        {0, 0, nullptr},
        {42, 0, nullptr},
    };
    for (const Case& c : cases) {
        // A non-null sentinel proves that a failed query overwrites the out pointer with null.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(primary->QueryInterface(c.id, &out), c.result) << c.id;
        EXPECT_EQ(out, c.expected) << c.id;
    }
    // A null out pointer makes even a known id answer 0.
    EXPECT_EQ(primary->QueryInterface(kPrjStatUIDInfo, nullptr), 0);
}

TEST_F(SectionListTest, FreshRecordValuesAndAddressRanges) {
    list_.FindOrCreate("S", nullptr, 0);
    I_PrjStatNamedUIDInfo* record = list_.FindByName("S");
    ASSERT_NE(record, nullptr);
    // A fresh record starts with UidValue1 0, UidValue2 1, UidValue5 0 and empty text; a null text
    // is stored as empty.
    EXPECT_EQ(record->GetUidValue1(), 0);
    EXPECT_EQ(record->GetUidValue2(), 1);
    EXPECT_EQ(record->GetUidValue5(), 0);
    EXPECT_STREQ(record->GetUidText(), "");
    record->SetUidText(nullptr);
    EXPECT_STREQ(record->GetUidText(), "");
    EXPECT_EQ(record->GetSourceFileCount(), 0);
    // The place is added through the concrete record, and the count read through the interface
    // rises, since both name one object.
    list_.FindByName("S")->AddSrcFileLine("x.c", 1);
    EXPECT_EQ(record->GetSourceFileCount(), 1);

    // Ranges get ids from 1 in add order, so R2 is id 2 at position 1; 5+6+7 gives 18, and the
    // fourth value keeps its sign as -8.
    EXPECT_EQ(record->AddAddrRange("R1", 1, 2, 3, 4), 1);
    EXPECT_EQ(record->AddAddrRange("R2", 5, 6, 7, -8), 1);
    I_PrjStatAddrRange* range = record->GetAddrRangeList()->GetAt(1);
    int32_t a, b, c;
    intptr_t d;
    range->GetRange(&a, &b);
    range->GetExtra(&c, &d);
    EXPECT_STREQ(range->GetName(), "R2");
    EXPECT_EQ(a + b + c, 18);
    EXPECT_EQ(d, -8);
    EXPECT_EQ(record->GetAddrRangeList()->FindByID(2), range);
    // Clearing also restarts the range ids, so R3 gets id 1.
    record->ClearAddrRanges();
    EXPECT_EQ(record->GetAddrRangeList()->GetCount(), 0);
    record->AddAddrRange("R3", 0, 0, 0, 0);
    EXPECT_EQ(record->GetAddrRangeList()->FindByID(1)->GetName(), std::string("R3"));
}

TEST_F(SectionListTest, CloneCopiesRecordsWithIdsFromOne) {
    list_.FindOrCreate("A", "f.c", 1);
    list_.FindOrCreate("B", nullptr, 0);
    list_.FindOrCreate("C", nullptr, 0);
    list_.Remove("A");
    // Removing A freed id 1, which D reuses while being appended, giving the order B(2), C(3),
    // D(1).
    list_.FindOrCreate("D", "f.c", 4);  // takes the released id 1
    C_PrjStatSectionInfo* d = list_.FindByName("D");
    d->SetUidValue3(33);
    d->SetUidText("text");
    d->SetTag(5);
    d->AddAddrRange("R", 1, 2, 3, 4);
    d->GetAddrRangeList()->GetAt(0)->SetText("range text");
    ASSERT_EQ(Names(list_), "2:B 3:C 1:D");

    I_PrjStatSectionInfoList* clone = list_.Clone();
    auto* copy = static_cast<C_PrjStatSectionInfoList*>(clone);
    // Clone renumbers from 1 in list order and keeps the list name and context.
    EXPECT_EQ(Names(*copy), "1:B 2:C 3:D");
    EXPECT_STREQ(copy->GetListName(), "Section Info");
    EXPECT_EQ(copy->GetContext(), &index_);
    C_PrjStatSectionInfo* dCopy = copy->FindByName("D");
    EXPECT_EQ(dCopy->GetUidValue3(), 33);
    // The copy keeps value3, tag, places and ranges, but its uid text and range text come back
    // empty; UidValue2 is the fresh default 1.
    EXPECT_EQ(dCopy->GetUidValue2(), 1);
    EXPECT_STREQ(dCopy->GetUidText(), "");
    EXPECT_EQ(dCopy->GetTag(), 5);
    EXPECT_EQ(Places(dCopy->GetSrcFileLineList()), "f.c:4");
    ASSERT_EQ(dCopy->GetAddrRangeList()->GetCount(), 1);
    EXPECT_STREQ(dCopy->GetAddrRangeList()->GetAt(0)->GetName(), "R");
    EXPECT_STREQ(dCopy->GetAddrRangeList()->GetAt(0)->GetText(), "");
    // Destroying the copy leaves the index alone.
    clone->Release();
    EXPECT_EQ(Index(index_), "f.c{sec D}");
}

}  // namespace
