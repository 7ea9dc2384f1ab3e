// The symbol list's cursor and lookup as a host walks it.
#include "parsers/hdrscan/SymbolList.h"

#include <gtest/gtest.h>

// Find matches the exact name, including case. With two entries of the same name it returns the
// one added first, and a null name finds nothing.
TEST(SymbolList, FindReturnsTheFirstOfTwoNamesakes) {
    C_SymbolList list;
    list.Add(new C_SymbolInfo("x", kSymbolDeclaration));
    list.Add(new C_SymbolInfo("y", kSymbolDeclaration));
    list.Add(new C_SymbolInfo("x", kSymbolFunctionDefinition));
    ASSERT_NE(list.Find("x"), nullptr);
    EXPECT_EQ(list.Find("x")->GetKind(), kSymbolDeclaration);
    EXPECT_EQ(list.Find("X"), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
    // Entries with the same name are kept, so both count.
    EXPECT_EQ(list.Count(), 3);
}

TEST(SymbolList, NextAfterTheLastKeepsReturningNull) {
    C_SymbolList list;
    list.Add(new C_SymbolInfo("a", 0));
    list.Add(new C_SymbolInfo("b", 1));
    // A fresh cursor stands before the first entry, so Next gives "a"; First moves the cursor back
    // to the first entry and returns it.
    EXPECT_STREQ(list.Next()->GetName(), "a");  // a fresh cursor stands before the first
    EXPECT_STREQ(list.First()->GetName(), "a");
    EXPECT_STREQ(list.Next()->GetName(), "b");
    // Past the last entry Next keeps returning null until First restarts the walk.
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_STREQ(list.First()->GetName(), "a");
}

TEST(SymbolList, EmptyListAndNullSymbol) {
    C_SymbolList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    // Adding null returns 0 and leaves the count at zero.
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SymbolList, SymbolAnswersThroughItsInterface) {
    C_SymbolInfo symbol("count", kSymbolDeclaration);
    // text and value are set directly on the symbol and read back through I_SymbolInfo.
    symbol.text = "int count;";
    symbol.value = 12;
    I_SymbolInfo& view = symbol;
    EXPECT_STREQ(view.GetName(), "count");
    EXPECT_EQ(view.GetKind(), kSymbolDeclaration);
    EXPECT_STREQ(view.GetText(), "int count;");
    EXPECT_EQ(view.GetValue(), 12);
}
