#include "common/CUList.h"
#include "common/UniqueIDGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each step: 'N' hands out an id and checks it, 'R' releases one, 'Z' resets.
struct IdStep {
    char op;
    int id;
};

TEST(UniqueIDGenerator, HandsOutAndReusesIdsLastInFirstOut) {
    struct Case {
        const char* name;
        std::vector<IdStep> steps;
    } cases[] = {
        {"fresh ids count from 1", {{'N', 1}, {'N', 2}, {'N', 3}}},
        {"a released id comes back first", {{'N', 1}, {'N', 2}, {'N', 3}, {'R', 2}, {'N', 2}, {'N', 4}}},
        {"most recently released first",
         {{'N', 1}, {'N', 2}, {'N', 3}, {'R', 3}, {'R', 1}, {'N', 1}, {'N', 3}, {'N', 4}}},
        {"a double release is kept once", {{'N', 1}, {'N', 2}, {'R', 1}, {'R', 1}, {'N', 1}, {'N', 3}}},
        {"ids not yet handed out are ignored", {{'N', 1}, {'R', 2}, {'R', 7}, {'N', 2}, {'N', 3}}},
        {"negative ids are ignored", {{'N', 1}, {'R', -1}, {'N', 2}}},
        {"reset forgets released ids", {{'N', 1}, {'N', 2}, {'R', 1}, {'Z', 0}, {'N', 1}, {'N', 2}, {'N', 3}}},
        {"ids released after a reset come back",
         {{'N', 1}, {'R', 1}, {'Z', 0}, {'N', 1}, {'N', 2}, {'R', 1}, {'N', 1}}},
    };
    for (const Case& c : cases) {
        C_UniqueIDGenerator gen;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const IdStep& s = c.steps[i];
            if (s.op == 'N') EXPECT_EQ(gen.NextID(), s.id) << c.name << ", step " << i;
            else if (s.op == 'R') gen.ReleaseID(s.id);
            else gen.Reset();
        }
    }
}

// An item handed out through an interface other than its own class; counts destructions.
class I_Thing {
public:
    virtual const std::string& Name() const = 0;
    virtual ~I_Thing() = default;
};

class Thing : public C_CUItem, public I_Thing {
public:
    explicit Thing(std::string name, int* destroyed = nullptr) : m_name(std::move(name)), m_destroyed(destroyed) {}
    ~Thing() override {
        if (m_destroyed) ++*m_destroyed;
    }
    const std::string& Name() const override { return m_name; }

private:
    std::string m_name;
    int* m_destroyed;
};

std::string NameOf(I_Thing* t) { return t ? t->Name() : "-"; }

// A non-owning list over things kept alive by the test.
struct ListFixture {
    std::vector<Thing> things;
    C_CUList<Thing, I_Thing, 0> list;
    explicit ListFixture(const std::string& names) {
        things.reserve(names.size());
        for (char n : names) things.emplace_back(std::string(1, n));
        for (Thing& t : things) list.Add(&t);
    }
    std::string Walk() {
        std::string out;
        list.MoveFirst();
        while (I_Thing* t = list.GetNext()) out += t->Name();
        return out;
    }
};

TEST(CUList, EmptyList) {
    C_CUList<Thing, I_Thing, 1> list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.GetPrev(), nullptr);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.FindByID(1), nullptr);
    EXPECT_EQ(list.MoveLast(), 0);
    EXPECT_EQ(list.RemoveAt(0), nullptr);
    EXPECT_EQ(list.RemoveByID(1), nullptr);
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CUList, CursorWalksBothWaysAndStopsAtTheEnds) {
    ListFixture f("abc");
    f.list.MoveFirst();
    EXPECT_EQ(NameOf(f.list.GetNext()), "a");
    EXPECT_EQ(NameOf(f.list.GetNext()), "b");
    EXPECT_EQ(NameOf(f.list.GetNext()), "c");
    EXPECT_EQ(f.list.GetNext(), nullptr);
    EXPECT_EQ(f.list.GetNext(), nullptr);
    // The cursor stayed on the last item.
    EXPECT_EQ(NameOf(f.list.GetPrev()), "b");
    EXPECT_EQ(f.list.MoveLast(), 3);
    EXPECT_EQ(NameOf(f.list.GetPrev()), "c");
    // Index access and lookup do not move the cursor.
    EXPECT_EQ(NameOf(f.list.GetAt(0)), "a");
    EXPECT_EQ(NameOf(f.list.FindByID(1)), "a");
    EXPECT_EQ(NameOf(f.list.GetPrev()), "b");
    EXPECT_EQ(NameOf(f.list.GetPrev()), "a");
    EXPECT_EQ(f.list.GetPrev(), nullptr);
    EXPECT_EQ(f.list.GetAt(3), nullptr);
    EXPECT_EQ(f.list.GetAt(-1), nullptr);
}

TEST(CUList, IdsAreGivenOnAddAndReusedAfterRemoval) {
    ListFixture f("abc");
    EXPECT_EQ(f.things[0].id, 1);
    EXPECT_EQ(f.things[2].id, 3);
    EXPECT_EQ(f.list.RemoveByID(2), &f.things[1]);
    EXPECT_EQ(f.things[1].id, 2);  // the removed item keeps its id field
    EXPECT_EQ(f.list.FindByID(2), nullptr);
    Thing d("d");
    f.list.Add(&d);
    EXPECT_EQ(d.id, 2);
    EXPECT_EQ(f.Walk(), "acd");
    EXPECT_EQ(NameOf(f.list.FindByID(2)), "d");
}

TEST(CUList, CursorAfterRemoval) {
    // The cursor is put on an index (-1 before the first, 5 after the last of "abcde"), one
    // entry is removed, then GetNext and GetPrev are asked in turn from that state.
    struct Case {
        int cursor;
        int removeAt;
        const char* next;
        const char* prev;
    } cases[] = {
        {2, 0, "e", "c"},   // before the cursor: the index now names the following entry "d"
        {2, 2, "e", "b"},   // at the cursor: the same
        {2, 4, "d", "b"},   // after the cursor: it stays on "c"
        {4, 4, "-", "d"},   // the last one while on it: the cursor goes after the last
        {-1, 0, "b", "-"},  // before the first: stays there
        {5, 1, "-", "e"},   // after the last: stays after the last
        {3, 3, "-", "c"},   // on "d", remove it: index 3 names "e" now
    };
    for (const Case& c : cases) {
        for (int ask = 0; ask < 2; ++ask) {
            ListFixture f("abcde");
            if (c.cursor == 5) {
                f.list.MoveLast();
            } else {
                f.list.MoveFirst();
                for (int i = 0; i <= c.cursor; ++i) f.list.GetNext();
            }
            ASSERT_NE(f.list.RemoveAt(c.removeAt), nullptr);
            std::string got = NameOf(ask == 0 ? f.list.GetNext() : f.list.GetPrev());
            EXPECT_EQ(got, ask == 0 ? c.next : c.prev)
                << "cursor " << c.cursor << ", remove " << c.removeAt << (ask == 0 ? ", next" : ", prev");
        }
    }
}

TEST(CUList, InsertAt) {
    ListFixture f("ace");
    f.list.MoveFirst();
    f.list.GetNext();
    f.list.GetNext();  // on "c"
    Thing b("b"), d("d"), x("x");
    EXPECT_EQ(f.list.InsertAt(1, &b), 1);  // before the cursor: it moves along with "c"
    EXPECT_EQ(b.id, 4);
    EXPECT_EQ(NameOf(f.list.GetNext()), "e");
    EXPECT_EQ(f.list.InsertAt(3, &d), 1);
    EXPECT_EQ(f.Walk(), "abcde");
    EXPECT_EQ(f.list.InsertAt(5, &x), 0);  // appending goes through Add
    EXPECT_EQ(f.list.InsertAt(-1, &x), 0);
    EXPECT_EQ(x.id, 0);

    C_CUList<Thing, I_Thing, 0> empty;
    EXPECT_EQ(empty.InsertAt(1, &x), 0);
    EXPECT_EQ(empty.InsertAt(0, &x), 1);
    EXPECT_EQ(x.id, 1);
}

TEST(CUList, RemoveAllDeletesOnlyOwnedItems) {
    struct Case {
        bool owning;
        int destroyedByRemoveAll;
    } cases[] = {{true, 3}, {false, 0}};
    for (const Case& c : cases) {
        int destroyed = 0;
        std::vector<Thing*> made;
        for (const char* n : {"a", "b", "c"}) made.push_back(new Thing(n, &destroyed));
        auto check = [&](auto& list) {
            for (Thing* t : made) list.Add(t);
            // Taking an item out never deletes it, whatever the list's kind.
            Thing* taken = list.RemoveAt(0);
            ASSERT_EQ(taken, made[0]);
            EXPECT_EQ(destroyed, 0);
            list.Add(taken);
            list.RemoveAll();
            EXPECT_EQ(destroyed, c.destroyedByRemoveAll) << (c.owning ? "owning" : "non-owning");
            EXPECT_EQ(list.GetCount(), 0);
            // Ids start again at 1 and the cursor is before the first position.
            Thing* again = new Thing("z", &destroyed);
            list.Add(again);
            EXPECT_EQ(again->id, 1);
            EXPECT_EQ(NameOf(list.GetNext()), "z");
            if (!c.owning) {
                list.RemoveAll();
                delete again;
                for (Thing* t : made) delete t;
            }
        };
        if (c.owning) {
            C_CUList<Thing, I_Thing, 1> list;
            check(list);
        } else {
            C_CUList<Thing, I_Thing, 0> list;
            check(list);
        }
        EXPECT_EQ(destroyed, 4);  // every thing exactly once, by the list or by the test
    }
}

TEST(CUList, ReleaseDeletesTheListAtZeroReferences) {
    int destroyed = 0;
    auto* list = new C_CUList<Thing, I_Thing, 1>;
    list->Add(new Thing("a", &destroyed));
    list->Add(new Thing("b", &destroyed));
    I_CUList<I_Thing>* iface = list;
    EXPECT_EQ(iface->AddRef(), 2);
    EXPECT_EQ(iface->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(iface->Release(), 0);
    EXPECT_EQ(destroyed, 2);
}

// A list whose interface adds its own operation after the list ones, as named lists do.
class I_ThingList : public I_CUList<I_Thing> {
public:
    virtual int CountNamed(const char* name) = 0;
};

class C_ThingList : public C_CUCustomList<I_ThingList, Thing, I_Thing, 1> {
public:
    int CountNamed(const char* name) override {
        int n = 0;
        for (Thing* t : m_items) n += t->Name() == name;
        return n;
    }
};

TEST(CUList, DerivedListInterfaceAndListsAsItems) {
    C_CUList<C_ThingList, I_ThingList, 1> lists;
    auto* inner = new C_ThingList;
    inner->Add(new Thing("a"));
    inner->Add(new Thing("a"));
    lists.Add(inner);
    EXPECT_EQ(inner->id, 1);
    I_ThingList* found = lists.FindByID(1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->CountNamed("a"), 2);
    EXPECT_EQ(found->GetCount(), 2);
}

}  // namespace
