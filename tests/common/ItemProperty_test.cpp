/*
 * Tests C_ItemProperty, which reads one section of a bracketed config file as an item. Each test
 * starts from kChips, which the fixture writes to a fresh scratch file; the fixture then opens its
 * "Chip" section and releases it afterwards. The tests cover values inherited through ISA lines
 * that name bracketed sections, lists in braces, scalars with their success flags, and references
 * to other sections returned as shared item objects. They also check that looping ISA chains end,
 * and that clones and items on an already loaded file read the same data.
 */
#include "common/ItemProperty.h"

#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

// Base, Mid and Chip form the inheritance chain, with Other as Chip's second base; "Plain" has no
// brackets and so never counts as a base. LoopA and LoopB name each other, and Self names itself.
const char* const kChips =
    "[Base]\n"
    "Rate = 0x10\n"
    "Name = base name\n"
    "[Mid]\n"
    "ISA = [Base]\n"
    "Name = mid name\n"
    "[Chip]\n"
    "ISA = Plain, [Mid] [Other]\n"
    "List = {1, 2h, x, 101b}\n"
    "Flags = {0, false, TRUE, yes}\n"
    "Words = {a,, b , ,c}\n"
    "NoBraces = a, b\n"
    "EmptyList = {}\n"
    "Empty =\n"
    "Ref = [Base]\n"
    "Ref2 = [Base]\n"
    "NotRef = Base\n"
    "Items = {[Base], Plain, [Other]}\n"
    "Text = x12\n"
    "[Other]\n"
    "OtherOnly = 7\n"
    "[LoopA]\n"
    "ISA = [LoopB]\n"
    "A = a\n"
    "[LoopB]\n"
    "ISA = [loopa]\n"
    "B = b\n"
    "[Self]\n"
    "ISA = [Self]\n";

class ItemPropertyTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFileText(path, kChips);
        // The fixture owns this item and gives it back through Release in TearDown rather than
        // delete.
        chip = new C_ItemProperty(path.c_str(), "Chip");
    }
    void TearDown() override { chip->Release(); }

    TempDir dir;
    // Members are initialised in declaration order, so dir must stay declared before path, which
    // asks dir for a file name.
    std::string path = dir.file("ChipProperty.cfg");
    I_ItemProperty* chip = nullptr;
};

TEST_F(ItemPropertyTest, InheritanceThroughIsa) {
    EXPECT_TRUE(chip->Exists());
    EXPECT_STREQ(chip->GetName(), "Chip");
    // "0x10" in Base is read as hex, giving 16.
    EXPECT_EQ(chip->GetInt("Rate"), 16);                // from Base, through Mid
    // Both Mid and Base define Name, and Mid's value is the one returned.
    EXPECT_STREQ(chip->GetString("Name"), "mid name");  // the nearer base wins
    EXPECT_STREQ(chip->GetString("OtherOnly"), "7");    // second base
    EXPECT_EQ(chip->GetString("Nothing"), nullptr);

    struct Case {
        const char* name;
        bool isA;
    };
    // IsA holds for the item itself and for every bracketed ancestor. The "base" case shows the
    // comparison minds case, even though section lookup in CloneAndSharedFiles ignores it.
    const Case cases[] = {{"Chip", true},  {"Mid", true},    {"Base", true}, {"Other", true},
                          {"base", false}, {"Plain", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(chip->IsA(c.name), c.isA) << c.name;
}

TEST_F(ItemPropertyTest, ListsOfEveryKind) {
    int n = -1;
    // n starts at -1 to prove the call writes the count. Of {1, 2h, x, 101b}, "x" is skipped and
    // 2h = 2 and 101b = 5 are kept, giving 3 entries.
    const int* ints = chip->GetIntList("List", &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(ints, ints + n), (std::vector<int>{1, 2, 5}));

    // "0" and "false" read as false; "TRUE" and "yes" read as true.
    const bool* flags = chip->GetBoolList("Flags", &n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<bool>(flags, flags + n), (std::vector<bool>{false, false, true, true}));

    const char* const* words = chip->GetStringList("Words", &n);
    ASSERT_EQ(n, 4);  // the empty piece is skipped, the blank one stays as ""
    EXPECT_EQ(std::vector<std::string>(words, words + n), (std::vector<std::string>{"a", "b", "", "c"}));

    // A value without braces, empty braces and a missing key all give null from every list getter,
    // and the string getter sets the count to 0.
    for (const char* key : {"NoBraces", "EmptyList", "Missing"}) {
        n = -1;
        EXPECT_EQ(chip->GetStringList(key, &n), nullptr) << key;
        EXPECT_EQ(n, 0) << key;
        EXPECT_EQ(chip->GetIntList(key, &n), nullptr) << key;
        EXPECT_EQ(chip->GetItemList(key, &n), nullptr) << key;
    }
    // Answers are cached: the same array again.
    EXPECT_EQ(chip->GetIntList("List", &n), ints);
}

TEST_F(ItemPropertyTest, ScalarsAndTheirFlags) {
    int flag = -1;
    // An empty value gives -1 from GetInt with flag 0, and false from GetBool.
    EXPECT_EQ(chip->GetInt("Empty"), -1);
    EXPECT_EQ(chip->GetIntEx("Empty", &flag), -1);
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(chip->GetBool("Empty"));
    EXPECT_FALSE(chip->GetBoolEx("Empty", &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(chip->GetInt("Missing"), -1);

    EXPECT_EQ(chip->GetIntEx("Rate", &flag), 16);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(chip->GetIntEx("Text", &flag), 0);  // "x12": what the parse left behind
    EXPECT_EQ(flag, 0);
    // Text that fails the integer parse still reads as true with flag 1.
    EXPECT_TRUE(chip->GetBoolEx("Text", &flag));
    EXPECT_EQ(flag, 1);
}

TEST_F(ItemPropertyTest, ItemReferences) {
    I_ItemProperty* base = chip->GetItem("Ref");
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->GetName(), "Base");
    EXPECT_EQ(base->GetInt("Rate"), 16);
    EXPECT_EQ(chip->GetItem("Ref2"), base);  // one object per name

    // A value without brackets gives a non-existent, nameless item rather than null. A missing key
    // returns that same object.
    I_ItemProperty* empty = chip->GetItem("NotRef");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->Exists());
    EXPECT_STREQ(empty->GetName(), "");
    EXPECT_EQ(empty->GetString("Rate"), nullptr);
    EXPECT_EQ(empty->GetInt("Rate"), -1);
    EXPECT_FALSE(empty->GetBool("Rate"));
    EXPECT_EQ(chip->GetItem("Missing"), empty);

    int n = 0;
    // In {[Base], Plain, [Other]} the unbracketed "Plain" is dropped, and the first entry is the
    // very object GetItem returned.
    I_ItemProperty* const* items = chip->GetItemList("Items", &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(items[0], base);
    EXPECT_STREQ(items[1]->GetName(), "Other");
}

TEST_F(ItemPropertyTest, LoopingIsaChainsEnd) {
    // LoopA finds B through LoopB and keeps its own A, while lookups that find nothing still end
    // with null and -1.
    C_ItemProperty loop(path.c_str(), "LoopA");
    EXPECT_STREQ(loop.GetString("B"), "b");
    EXPECT_STREQ(loop.GetString("A"), "a");
    EXPECT_EQ(loop.GetString("Missing"), nullptr);
    EXPECT_EQ(loop.GetInt("Missing"), -1);
    EXPECT_TRUE(loop.IsA("LoopB"));
    EXPECT_FALSE(loop.IsA("Nowhere"));

    // An ISA naming its own section gives no values and no extra bases.
    C_ItemProperty self(path.c_str(), "Self");
    EXPECT_EQ(self.GetString("Anything"), nullptr);
    EXPECT_FALSE(self.IsA("Other"));
}

TEST_F(ItemPropertyTest, CloneAndSharedFiles) {
    I_ItemProperty* clone = chip->Clone();
    EXPECT_STREQ(clone->GetName(), "Chip");
    EXPECT_EQ(clone->GetInt("Rate"), 16);
    clone->Release();

    // A clone of an item on a shared file reads that file.
    I_ItemProperty* base = chip->GetItem("Ref");
    // base came from chip's file rather than from a path, and its clone still reads that file.
    I_ItemProperty* baseClone = base->Clone();
    EXPECT_EQ(baseClone->GetInt("Rate"), 16);
    baseClone->Release();

    C_CUIniFile shared;
    shared.LoadText("[S]\nk=v\n");
    // "s" opens section [S] and "K" finds key k, so section and key lookup ignore case here.
    C_ItemProperty onShared(&shared, "s");
    EXPECT_TRUE(onShared.Exists());
    EXPECT_STREQ(onShared.GetString("K"), "v");

    // A file that cannot be read still gives an object, but it reports that it does not exist and
    // returns the default values.
    C_ItemProperty unreadable(dir.file("none.cfg").c_str(), "Chip");
    EXPECT_FALSE(unreadable.Exists());
    EXPECT_EQ(unreadable.GetString("Rate"), nullptr);
    EXPECT_EQ(unreadable.GetInt("Rate"), -1);
}

}  // namespace
