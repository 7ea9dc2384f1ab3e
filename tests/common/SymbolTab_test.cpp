#include "common/SymbolTab.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(HashString, GoldenValues) {
    // The 1996 lookup2 hash with initial value 0x12345678 over the upper-cased name.
    struct Case {
        const char* name;
        uint32_t hash;
    } cases[] = {
        {"", 0x3df641a9u},
        {"A", 0x7af2c7e5u},
        {"a", 0x7af2c7e5u},
        {"KEY", 0x2c46e206u},
        {"Key", 0x2c46e206u},
        {"FileName", 0xe2ba14e5u},
        {"ABCDEFGHIJK", 0xa7033404u},              // 11 bytes: all in the final block
        {"abcdefghijkl", 0x69fc5ccau},             // exactly one full block
        {"SampleRate_of_Channel_1", 0x2a7e2ce6u},  // one block and 11 bytes
        {"\xC3\x84X", 0x60d30561u},                // bytes above 127 count as negative
    };
    for (const Case& c : cases) EXPECT_EQ(HashString(c.name), c.hash) << c.name;
    EXPECT_EQ(HashString(nullptr), HashString(""));
}

// A symbol entry of the test's own: the name pointer first, then an insertion number.
struct Sym {
    const char* name;
    int seq;
};

TEST(StLHashT, SizesAndThresholds) {
    struct Case {
        uint32_t initial;
        uint16_t fill;
        uint32_t buckets;
        uint32_t threshold;
    } cases[] = {
        {1000, 2, 1024, 2048}, {0, 4, 2, 8},
        {1, 1, 2, 2},          {2, 1, 2, 2},
        {3, 3, 4, 12},         {1024, 1, 1024, 1024},
        {1025, 1, 2048, 2048}, {1u << 20, 0xFFFF, 1u << 20, 0xFFFFFFFFu},  // the product stops short of overflowing
    };
    for (const Case& c : cases) {
        C_SymbolTab tab(c.initial, c.fill, nullptr);
        EXPECT_EQ(tab.GetBucketCount(), c.buckets) << c.initial;
        EXPECT_EQ(tab.GetThreshold(), c.threshold) << c.initial;
        EXPECT_EQ(tab.First(), nullptr);
    }
}

TEST(StLHashT, GrowsOnTheInsertThatFindsMoreThanTheThreshold) {
    std::vector<std::string> names;
    for (int i = 0; i < 2050; ++i) names.push_back("k" + std::to_string(i));
    std::vector<Sym> syms(names.size());
    C_SymbolTab tab(1000, 2, nullptr);
    for (size_t i = 0; i < 2049; ++i) {
        syms[i] = {names[i].c_str(), int(i)};
        ASSERT_EQ(tab.Insert(&syms[i]), -1);
    }
    EXPECT_EQ(tab.GetBucketCount(), 1024u);
    syms[2049] = {names[2049].c_str(), 2049};
    EXPECT_EQ(tab.Insert(&syms[2049]), -1);
    EXPECT_EQ(tab.GetBucketCount(), 2048u);
    EXPECT_EQ(tab.GetThreshold(), 4096u);
    EXPECT_EQ(tab.GetCount(), 2050u);
}

TEST(StLHashT, TenThousandNamesKeepTheirOrderAcrossSplits) {
    const int kNames = 10000;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back("Name_" + std::to_string(i * 7919));
    std::vector<Sym> syms(kNames);
    C_SymbolTab tab(1, 1, nullptr);
    for (int i = 0; i < kNames; ++i) {
        syms[i] = {names[i].c_str(), i};
        ASSERT_EQ(tab.Insert(&syms[i]), -1) << names[i];
    }
    EXPECT_EQ(tab.GetCount(), uint32_t(kNames));
    // 2 buckets, doubled whenever an insert finds more entries than buckets (fill factor 1):
    // the insert that finds 8193 present makes 16384.
    EXPECT_EQ(tab.GetBucketCount(), 16384u);

    // The walk goes bucket by bucket; inside a bucket, entries stay in insertion order.
    const uint32_t mask = tab.GetBucketCount() - 1;
    std::vector<bool> seen(kNames, false);
    uint32_t lastBucket = 0;
    int lastSeq = -1;
    int walked = 0;
    for (void* e = tab.First(); e; e = tab.Next()) {
        const Sym* s = static_cast<const Sym*>(e);
        uint32_t bucket = HashString(s->name) & mask;
        ASSERT_GE(bucket, lastBucket);
        if (bucket == lastBucket) {
            EXPECT_GT(s->seq, lastSeq) << s->name;
        }
        lastBucket = bucket;
        lastSeq = s->seq;
        EXPECT_FALSE(seen[s->seq]);
        seen[s->seq] = true;
        ++walked;
    }
    EXPECT_EQ(walked, kNames);

    // Every name is found under any spelling of its case, and is not inserted twice.
    for (int i = 0; i < kNames; i += 97) {
        std::string upper = names[i];
        for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
        Sym search{upper.c_str(), -1};
        EXPECT_EQ(tab.Find(&search), &syms[i]);
        EXPECT_EQ(tab.Insert(&search), 1);
    }
    Sym missing{"Name_x", -1};
    EXPECT_EQ(tab.Find(&missing), nullptr);
    EXPECT_EQ(tab.GetCount(), uint32_t(kNames));
}

TEST(IniSymbolTab, NamesIgnoreCase) {
    C_IniSymbolTab keys(1000, 2, S_SymbolEntry::Free);
    S_SymbolEntry* key = S_SymbolEntry::Create("KEY", "1");
    EXPECT_EQ(keys.Insert(key), -1);
    S_SymbolEntry* again = S_SymbolEntry::Create("Key", "2");
    EXPECT_EQ(keys.Insert(again), 1);  // refused: the entry stays the caller's
    S_SymbolEntry::Free(again);
    EXPECT_EQ(keys.GetCount(), 1u);
    EXPECT_EQ(keys.FindByName("key"), key);
    EXPECT_STREQ(keys.FindByName("kEy")->value, "1");
    EXPECT_EQ(keys.FindByName("keys"), nullptr);
    EXPECT_EQ(keys.FindByName(nullptr), nullptr);

    // An entry without a value, and one whose value is replaced.
    S_SymbolEntry* empty = S_SymbolEntry::Create("Empty", nullptr);
    EXPECT_EQ(keys.Insert(empty), -1);
    EXPECT_EQ(keys.FindByName("EMPTY")->value, nullptr);
    key->SetValue("changed");
    EXPECT_STREQ(keys.FindByName("KEY")->value, "changed");
    EXPECT_EQ(key->user1, 0);
    EXPECT_EQ(key->user2, 0);
    EXPECT_EQ(keys.Insert(nullptr), 0);
}

// Counts how often the free callback sees each entry.
std::map<const void*, int>* g_freed = nullptr;
void CountFree(void* entry) { ++(*g_freed)[entry]; }

TEST(StLHashT, DestructorFreesEveryEntryOnce) {
    std::map<const void*, int> freed;
    g_freed = &freed;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("n" + std::to_string(i));
    std::vector<Sym> syms(names.size());
    {
        C_SymbolTab tab(2, 1, CountFree);
        for (size_t i = 0; i < names.size(); ++i) {
            syms[i] = {names[i].c_str(), int(i)};
            tab.Insert(&syms[i]);
        }
        Sym dup{"N7", 0};
        EXPECT_EQ(tab.Insert(&dup), 1);
        EXPECT_TRUE(freed.empty());
    }
    EXPECT_EQ(freed.size(), names.size());
    for (const Sym& s : syms) EXPECT_EQ(freed[&s], 1) << s.name;
    g_freed = nullptr;
}

}  // namespace
