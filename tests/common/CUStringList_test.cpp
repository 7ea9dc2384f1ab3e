/*
 * Checks C_CUStringList as an ordered list of owned text copies with a cursor walked forward by
 * MoveFirst and GetNext or backward by MoveLast and GetPrev, plus the case-insensitive lookups
 * FindStringInList and IsStringInList.
 */
#include "common/CUStringList.h"
#include "common/TextFunctions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each text is followed by "|", so an empty entry shows as "||"; GetNext returns null past the
// last entry, which ends the walk.
std::string CUStringListWalk(I_CUStringList& list) {
    std::string out;
    list.MoveFirst();
    while (const char* t = list.GetNext()) out += std::string(t) + "|";
    return out;
}

// Add returns 1 for any text, even an empty one, and 0 for null, which is not stored; GetAt past
// the end returns null and MoveLast returns the count.
TEST(CUStringList, KeepsCopiesInOrder) {
    C_CUStringList list;
    char text[] = "one";
    EXPECT_EQ(list.Add(text), 1);
    text[0] = 'X';  // the list holds its own copy
    EXPECT_EQ(list.Add("two"), 1);
    EXPECT_EQ(list.Add(""), 1);
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(CUStringListWalk(list), "one|two||");
    EXPECT_STREQ(list.GetAt(1), "two");
    EXPECT_STREQ(list.GetString(0), "one");
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.MoveLast(), 3);
    EXPECT_STREQ(list.GetPrev(), "");
    EXPECT_STREQ(list.GetPrev(), "two");

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetNext(), nullptr);
}

TEST(CUStringList, AddList) {
    C_CUStringList a, b;
    a.Add("x");
    b.Add("p");
    b.Add("q");
    a.AddList(&b);
    EXPECT_EQ(CUStringListWalk(a), "x|p|q|");
    a.AddList(nullptr);
    EXPECT_EQ(a.GetCount(), 3);
    // Into itself: every text once more, and the call ends.
    a.AddList(&a);
    EXPECT_EQ(CUStringListWalk(a), "x|p|q|x|p|q|");
}

// The index of the first case-insensitive match is returned, so "abc" finds "ABC" at 1; a partial
// match, an empty list or a null list gives -1, and a null text matches an empty entry.
TEST(CUStringList, FindStringInList) {
    C_CUStringList list;
    list.Add("x");
    list.Add("ABC");
    list.Add("abc");
    EXPECT_EQ(FindStringInList("abc", &list), 1);
    EXPECT_EQ(FindStringInList("X", &list), 0);
    EXPECT_EQ(FindStringInList("ab", &list), -1);
    EXPECT_EQ(FindStringInList("abc", nullptr), -1);
    EXPECT_TRUE(IsStringInList("aBc", &list));
    EXPECT_FALSE(IsStringInList(nullptr, &list));
    C_CUStringList empty;
    EXPECT_EQ(FindStringInList("", &empty), -1);
    list.Add("");
    EXPECT_EQ(FindStringInList(nullptr, &list), 3);
}

}  // namespace
