#include "common/CUElementList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

#pragma pack(push, 1)
struct Point5 {
    uint8_t kind;
    uint16_t x;
    uint16_t y;
};
#pragma pack(pop)
static_assert(sizeof(Point5) == 5);

TEST(CUElementList, EntriesArePacked) {
    EXPECT_EQ(C_CUElementList<Point5>::kEntrySize, 9u);
    EXPECT_EQ(C_CUElementList<uint8_t>::kEntrySize, 5u);
    EXPECT_EQ(C_CUElementList<double>::kEntrySize, 12u);

    // Values stored at odd offsets come back whole.
    C_CUElementList<Point5> points;
    for (int i = 0; i < 7; ++i) {
        int id = 0;
        EXPECT_EQ(points.Add(Point5{uint8_t(i), uint16_t(1000 + i), uint16_t(60000 - i)}, &id), 1);
        EXPECT_EQ(id, i + 1);
    }
    Point5 p{};
    int id = 0;
    ASSERT_TRUE(points.GetAt(5, &p, &id));
    EXPECT_EQ(int{p.kind}, 5);
    EXPECT_EQ(int{p.x}, 1005);
    EXPECT_EQ(int{p.y}, 59995);
    EXPECT_EQ(id, 6);
}

std::string Walk(C_CUElementList<char>& list) {
    std::string out;
    char c;
    list.MoveFirst();
    while (list.GetNext(&c, nullptr)) out += c;
    return out;
}

void Fill(C_CUElementList<char>& list, const char* values) {
    for (const char* p = values; *p; ++p) list.Add(*p, nullptr);
}

TEST(CUElementList, CursorAndIndexAccess) {
    C_CUElementList<char> list;
    char c = '?';
    int id = -5;
    EXPECT_FALSE(list.GetNext(&c, &id));
    EXPECT_FALSE(list.GetPrev(&c, &id));
    EXPECT_FALSE(list.GetAt(0, &c, &id));
    EXPECT_EQ(list.MoveLast(), 0);
    EXPECT_EQ(c, '?');
    EXPECT_EQ(id, -5);

    Fill(list, "abc");
    list.MoveFirst();
    ASSERT_TRUE(list.GetNext(&c, &id));
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(id, 1);
    // Without a place for the value nothing is read and the cursor stays.
    EXPECT_FALSE(list.GetNext(nullptr, &id));
    ASSERT_TRUE(list.GetNext(&c, nullptr));
    EXPECT_EQ(c, 'b');
    ASSERT_TRUE(list.GetNext(&c, nullptr));
    EXPECT_FALSE(list.GetNext(&c, nullptr));
    ASSERT_TRUE(list.GetPrev(&c, &id));
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(id, 2);
    EXPECT_EQ(list.MoveLast(), 3);
    ASSERT_TRUE(list.GetPrev(&c, nullptr));
    EXPECT_EQ(c, 'c');
    EXPECT_FALSE(list.GetAt(3, &c, nullptr));
    EXPECT_FALSE(list.GetAt(-1, &c, nullptr));
    EXPECT_FALSE(list.GetAt(0, nullptr, &id));
}

TEST(CUElementList, AddList) {
    C_CUElementArray<char> a, b;
    Fill(a, "xy");
    Fill(b, "abc");
    EXPECT_EQ(a.AddList(&b), 3);
    EXPECT_EQ(Walk(a), "xyabc");
    int id = 0;
    char c;
    ASSERT_TRUE(a.GetAt(2, &c, &id));
    EXPECT_EQ(id, 3);  // appended values get ids of this list
    EXPECT_EQ(a.AddList(nullptr), 0);

    // Appending a list to itself copies its entries once and ends.
    EXPECT_EQ(b.AddList(&b), 3);
    EXPECT_EQ(Walk(b), "abcabc");
}

TEST(CUElementList, InsertRemoveAndReset) {
    C_CUElementList<char> list;
    Fill(list, "ace");
    list.MoveFirst();
    char c;
    list.GetNext(&c, nullptr);
    list.GetNext(&c, nullptr);  // on 'c'
    int id = 0;
    EXPECT_EQ(list.InsertAt(1, 'b', &id), 1);
    EXPECT_EQ(id, 4);
    ASSERT_TRUE(list.GetNext(&c, nullptr));
    EXPECT_EQ(c, 'e');  // the cursor stayed on 'c'
    EXPECT_EQ(list.InsertAt(4, 'z', nullptr), 0);

    // Removing the entry with id 2 ('c') frees that id for the next value.
    EXPECT_TRUE(list.RemoveByID(2));
    EXPECT_FALSE(list.RemoveByID(2));
    EXPECT_EQ(Walk(list), "abe");
    list.Add('f', &id);
    EXPECT_EQ(id, 2);
    list.MoveLast();
    EXPECT_TRUE(list.RemoveAt(3));
    EXPECT_FALSE(list.RemoveAt(3));
    // The cursor was past the entry taken out: it is after the new last one.
    EXPECT_FALSE(list.GetNext(&c, nullptr));
    ASSERT_TRUE(list.GetPrev(&c, nullptr));
    EXPECT_EQ(c, 'e');

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.GetPrev(&c, nullptr));
    list.Add('q', &id);
    EXPECT_EQ(id, 1);
    C_CUElementList<char> empty;
    EXPECT_EQ(empty.InsertAt(1, 'x', nullptr), 0);
    EXPECT_EQ(empty.InsertAt(0, 'x', &id), 1);
    EXPECT_EQ(id, 1);
}

}  // namespace
