// RAM blocks: the layout from address 0 and what changes it.
#include <gtest/gtest.h>

#include "PrjStatDump.h"
#include "converter/PrjStatSectionInfo.h"

namespace {

// "name:start..end" in list order.
std::string Layout(C_PrjStatRamAllocateInfoList& list) {
    std::string out;
    // The loop ends at the first index where ItemAt returns null, so it walks the whole list in
    // its stored order.
    for (int i = 0; C_PrjStatRamAllocateInfo* r = list.ItemAt(i); ++i) {
        // If GetRange leaves an end unset, the -1 preset shows up in the text.
        int32_t start = -1, end = -1;
        r->GetRange(&start, &end);
        out += (out.empty() ? "" : " ") + std::string(r->GetName()) + ":" + std::to_string(start) + ".." +
               std::to_string(end);
    }
    return out;
}

class RamListTest : public ::testing::Test {
protected:
    C_PrjStatSrcFileInfoList index_;
    // The list gets the shared source-file index, so an allocation that names a file registers
    // under it (checked at the end of the first test).
    C_PrjStatRamAllocateInfoList list_{"RAM Allocate Info", &index_};
};

TEST_F(RamListTest, AddAllocationLaysBlocksOutInNameOrder) {
    list_.AddAllocation("B", 4, "r.asm", 1);
    list_.AddAllocation("A", 2, nullptr, 0);
    // B was added first, yet A is laid out first: the blocks are ordered by name. A (size 2) takes
    // 0..1, and B (size 4) starts right after it at 2 and ends at 2+4-1 = 5.
    EXPECT_EQ(Layout(list_), "A:0..1 B:2..5");
    EXPECT_EQ(list_.GetTotalSize(), 6);
    // A known name keeps its size.
    EXPECT_EQ(list_.AddAllocation("b", 10, nullptr, 0), list_.FindByName("B"));
    EXPECT_EQ(Layout(list_), "A:0..1 B:2..5");
    // A null name adds nothing and returns null.
    EXPECT_EQ(list_.AddAllocation(nullptr, 1, nullptr, 0), nullptr);
    EXPECT_EQ(prjstat_dump::Index(index_), "r.asm{ram B}");
}

TEST_F(RamListTest, FindOrCreateAppendsASizeOneBlockAndRemovalShiftsDown) {
    list_.AddAllocation("A", 2, nullptr, 0);
    list_.AddAllocation("C", 3, "r.asm", 7);
    list_.FindOrCreate("B", nullptr, 0);
    // FindOrCreate appends B after C rather than in name order, with size 1, so it starts and ends
    // at 5 (0+2+3).
    EXPECT_EQ(Layout(list_), "A:0..1 C:2..4 B:5..5");
    EXPECT_EQ(list_.Remove("A"), 1);
    // Removing A moves every later block down by its size of 2.
    EXPECT_EQ(Layout(list_), "C:0..2 B:3..3");
    // Dropping C's only place removes the block itself.
    EXPECT_EQ(list_.RemoveSrcFileLine("C", "r.asm", 7), 1);
    EXPECT_EQ(Layout(list_), "B:0..0");
    EXPECT_EQ(list_.GetTotalSize(), 1);
    list_.Remove("B");
    EXPECT_EQ(list_.GetTotalSize(), 0);
}

TEST_F(RamListTest, CloneKeepsSizesAndRanges) {
    list_.AddAllocation("A", 2, nullptr, 0);
    list_.AddAllocation("B", 3, nullptr, 0);
    I_PrjStatRamAllocateInfoList* clone = list_.Clone();
    // Clone returns the interface, so it is cast back to the concrete list for Layout. Release
    // frees the clone.
    EXPECT_EQ(Layout(*static_cast<C_PrjStatRamAllocateInfoList*>(clone)), "A:0..1 B:2..4");
    EXPECT_EQ(clone->GetTotalSize(), 5);
    clone->Release();
}

TEST(PrjStatSectionInfo, QueryInterfaceAndNames) {
    C_PrjStatSectionInfo section("CODE", nullptr);
    EXPECT_STREQ(section.GetItemName(), "CODE");
    void* out = nullptr;
    EXPECT_EQ(section.QueryInterface(kPrjStatSectionInfo, &out), 1);
    EXPECT_EQ(out, static_cast<I_PrjStatSectionInfo*>(&section));
    C_PrjStatRamAllocateInfo ram("R", nullptr);
    // A RAM block made without a size has size 1, matching what FindOrCreate appends.
    EXPECT_EQ(ram.GetSize(), 1);
    // A failed QueryInterface returns 0 and sets the out pointer to null.
    EXPECT_EQ(ram.QueryInterface(kPrjStatSectionInfo, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ram.QueryInterface(kPrjStatRamAllocateInfo, &out), 1);
}

}  // namespace
