// Audio-equation records: lookup by name and key, key order, copies.
#include <gtest/gtest.h>

#include "PrjStatDump.h"
#include "converter/PrjStatAudioEquInfo.h"

namespace {

using prjstat_dump::Index;

// Joins the list as "name=key" pairs with "|" in list order, so one string compare checks the
// whole sequence; the loop stops when ItemAt returns null past the last record.
std::string Keys(C_PrjStatAudioEquInfoList& list) {
    std::string out;
    for (int i = 0; C_PrjStatAudioEquInfo* r = list.ItemAt(i); ++i)
        out += (out.empty() ? "" : "|") + std::string(r->GetName()) + "=" + r->GetKey();
    return out;
}

// Records in list_ register their source files in index_ because it is the list's context; index_
// is declared first, so it is built before the list and destroyed after it.
class AudioEquListTest : public ::testing::Test {
protected:
    C_PrjStatSrcFileInfoList index_;
    C_PrjStatAudioEquInfoList list_{"Audio Equation Info", &index_};
};

TEST_F(AudioEquListTest, FindOrCreateWithKeyMakesOneRecordPerNameAndKey) {
    // Name and key both match without regard to letter case, so the "EQ"/"k1" call returns the
    // same record and only adds the place a.equ:2 to it.
    C_PrjStatAudioEquInfo* first = list_.FindOrCreateWithKey("Eq", "K1", "a.equ", 1);
    EXPECT_EQ(list_.FindOrCreateWithKey("EQ", "k1", "a.equ", 2), first);
    C_PrjStatAudioEquInfo* second = list_.FindOrCreateWithKey("Eq", "K2", nullptr, 0);
    EXPECT_NE(second, first);
    // A null key is stored as an empty string, which is why "Other=" later shows nothing after the
    // equals sign.
    C_PrjStatAudioEquInfo* blank = list_.FindOrCreateWithKey("Other", nullptr, nullptr, 0);
    EXPECT_STREQ(blank->GetKey(), "");
    // A null name is refused even with a key: no record is made and null comes back.
    EXPECT_EQ(list_.FindOrCreateWithKey(nullptr, "K", nullptr, 0), nullptr);
    // A pair behind the first record of its name is found again, not made twice.
    EXPECT_EQ(list_.FindOrCreateWithKey("EQ", "k2", nullptr, 0), second);
    // A null key matches the empty key stored for "Other", again ignoring case.
    EXPECT_EQ(list_.FindOrCreateWithKey("other", nullptr, nullptr, 0), blank);
    // FindOrCreateWithKey appends in creation order here; it does not sort by key.
    EXPECT_EQ(Keys(list_), "Eq=K1|Eq=K2|Other=");
    // Both places of the matched pair land on the first record, in call order.
    EXPECT_EQ(prjstat_dump::Places(first->GetSrcFileLineList()), "a.equ:1 a.equ:2");

    EXPECT_EQ(list_.FindByKey("k2"), second);
    EXPECT_EQ(list_.FindByNameAndKey("eq", "K2"), second);
    // A null key finds nothing, even though records named Eq exist.
    EXPECT_EQ(list_.FindByNameAndKey("eq", nullptr), nullptr);
    EXPECT_EQ(list_.FindByNameAndKey("eq", "K3"), nullptr);
    second->SetAlias("Al");
    EXPECT_EQ(list_.FindByAlias("AL"), second);
    // a.equ is listed once with Eq once, although Eq has two places there; second and blank had no
    // file, so nothing else appears.
    EXPECT_EQ(Index(index_), "a.equ{aeq Eq}");

    // Removal returns 1 when a record went and 0 when none matched; dropping the only record
    // placed in a.equ also empties the index.
    EXPECT_EQ(list_.RemoveByNameAndKey("Eq", "K1"), 1);
    EXPECT_EQ(list_.RemoveByNameAndKey("Eq", "K1"), 0);
    EXPECT_EQ(Keys(list_), "Eq=K2|Other=");
    EXPECT_EQ(Index(index_), "");
}

TEST_F(AudioEquListTest, InsertSortedPlacesByTrimmedKey) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        const char* expected;
    } cases[] = {
        {"blanks around a key are ignored", {"B", "D", " \tC\n"}, "B| \tC\n|D"},
        {"an empty key is appended", {"B", "D", ""}, "B|D|"},
        {"a blank-only key is appended", {"B", "D", "  "}, "B|D|  "},
        {"a key equal to the first goes first", {"B", "D", "b"}, "b|B|D"},
        {"a key above the last is appended", {"B", "D", " z "}, "B|D| z "},
    };
    for (const Case& c : cases) {
        C_PrjStatAudioEquInfoList list("Audio Equation Info", &index_);
        for (const char* key : c.keys) {
            auto* record = new C_PrjStatAudioEquInfo("n", &index_);
            record->SetKey(key);
            EXPECT_EQ(list.InsertSorted(record), 1);
        }
        std::string keys;
        for (int i = 0; C_PrjStatAudioEquInfo* r = list.ItemAt(i); ++i)
            keys += (i ? "|" : "") + std::string(r->GetKey());
        EXPECT_EQ(keys, c.expected) << c.name;
    }
}

TEST_F(AudioEquListTest, SetNameRenamesInPlaceAndCopiesDropTheExtraText) {
    C_PrjStatAudioEquInfo* b = list_.FindOrCreateWithKey("B", "1", nullptr, 0);
    list_.FindOrCreateWithKey("C", "2", nullptr, 0);
    b->SetName("Z");
    b->SetAlias("al");
    b->SetExtraText("extra");
    EXPECT_EQ(prjstat_dump::Names(list_), "1:Z 2:C");
    EXPECT_EQ(list_.FindByName("B"), nullptr);

    C_PrjStatAudioEquInfo copy(*b);
    EXPECT_STREQ(copy.GetName(), "Z");
    EXPECT_STREQ(copy.GetAlias(), "al");
    EXPECT_STREQ(copy.GetKey(), "1");
    EXPECT_STREQ(copy.GetExtraText(), "");
    void* out = nullptr;
    EXPECT_EQ(copy.QueryInterface(kPrjStatAudioEquInfo, &out), 1);
    EXPECT_EQ(out, static_cast<I_PrjStatAudioEquInfo*>(&copy));
}

}  // namespace
