// The sorted (file, line) places of a statistics record.
#include <gtest/gtest.h>

#include "PrjStatDump.h"
#include "converter/SrcFileLine.h"

namespace {

// One place to add: a file name and a signed line number, which the list orders as unsigned.
struct Place {
    const char* file;
    int32_t line;
};

// Each case adds its places in turn and expects the dump, places joined by spaces as file:line;
// Add answers 1 even for a pair already kept, and line -1 prints and sorts as 4294967295.
TEST(SrcFileLineList, KeepsFileThenUnsignedLineOrderWithoutDuplicates) {
    struct Case {
        const char* name;
        std::vector<Place> adds;
        const char* expected;
    } cases[] = {
        {"files equal regardless of case, lines decide", {{"b.c", 5}, {"A.c", 9}, {"a.C", 3}}, "a.C:3 A.c:9 b.c:5"},
        {"a duplicate pair is kept once", {{"a.c", 4}, {"A.C", 4}, {"a.c", 4}}, "a.c:4"},
        {"line 4294967295 sorts after line 7", {{"a.c", -1}, {"a.c", 7}}, "a.c:7 a.c:4294967295"},
        {"a place equal to the first goes first", {{"a.c", 1}, {"b.c", 2}, {"a.c", 0}}, "a.c:0 a.c:1 b.c:2"},
        {"halving between first and last",
         {{"a.c", 1}, {"e.c", 1}, {"c.c", 1}, {"b.c", 1}, {"d.c", 1}},
         "a.c:1 b.c:1 c.c:1 d.c:1 e.c:1"},
    };
    for (const Case& c : cases) {
        C_SrcFileLineList list;
        for (const Place& p : c.adds) EXPECT_EQ(list.Add(p.file, p.line, 1), 1) << c.name;
        EXPECT_EQ(prjstat_dump::Places(&list), c.expected) << c.name;
    }
}

TEST(SrcFileLineList, RemovesAndCopies) {
    C_SrcFileLineList list;
    // A null file name is refused with 0 and adds nothing.
    EXPECT_EQ(list.Add(nullptr, 1, 1), 0);
    list.Add("b.c", 2, 1);
    list.Add("a.c", 1, 1);
    // A third argument of 0 skips the sorted insert, so c.c:3 lands after z.c:0 though it sorts
    // before it.
    list.Add("z.c", 0, 0);  // unsorted: appended
    list.Add("c.c", 3, 0);
    EXPECT_EQ(prjstat_dump::Places(&list), "a.c:1 b.c:2 z.c:0 c.c:3");

    // Remove matches the file regardless of case and answers 1 once; the pair is then gone, so the
    // second call and a null name answer 0.
    EXPECT_EQ(list.Remove("B.C", 2), 1);
    EXPECT_EQ(list.Remove("b.c", 2), 0);
    EXPECT_EQ(list.Remove(nullptr, 2), 0);

    // The copy keeps the list order, and its items carry ids 1, 2, 3 in that order.
    C_SrcFileLineList copy(list);
    EXPECT_EQ(prjstat_dump::Places(&copy), "a.c:1 z.c:0 c.c:3");
    int ids[3];
    for (int i = 0; i < 3; ++i) ids[i] = copy.ItemAt(i)->id;
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 3);
}

}  // namespace
