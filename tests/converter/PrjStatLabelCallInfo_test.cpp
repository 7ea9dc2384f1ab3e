// Label calls: kinds, the used flag and the grouped order AddCall keeps.
#include <gtest/gtest.h>

#include "PrjStatDump.h"
#include "converter/PrjStatLabelCallInfo.h"

namespace {

// "name:kind:used" in list order.
std::string State(C_PrjStatLabelCallInfoList& list) {
    std::string out;
    for (int i = 0; C_PrjStatLabelCallInfo* r = list.ItemAt(i); ++i)
        out += (out.empty() ? "" : " ") + std::string(r->GetName()) + ":" + std::to_string(r->GetKind()) + ":" +
               std::to_string(r->GetUsed());
    return out;
}

// One AddCall input: a label name and the call type passed with it.
struct Call {
    const char* name;
    int type;
};

TEST(PrjStatLabelCallInfoList, AddCallKeepsGroupsAndNameOrder) {
    // The expectations show the rules: a new label gets kind 0 for type 0, kind 2 for type 2, kind
    // 3 for type 4 and kind 1 for types 1 and 3; type 0 sets the used flag; the list is sorted by
    // kind, then by name ignoring case, except type 7, which appends with kind 0.
    struct Case {
        const char* name;
        std::vector<Call> calls;
        const char* expected;
    } cases[] = {
        {"type 0 makes a used label of kind 0", {{"A", 0}}, "A:0:1"},
        {"type 2 then moves it to group 2", {{"A", 0}, {"A", 2}}, "A:2:1"},
        {"type 1 leaves a kind-2 label alone", {{"A", 2}, {"A", 1}}, "A:2:0"},
        {"kind 3 moves with type 2", {{"A", 4}, {"B", 1}, {"A", 2}}, "B:1:0 A:2:0"},
        {"kind 3 stays with type 4", {{"A", 4}, {"B", 2}, {"A", 4}}, "B:2:0 A:3:0"},
        {"type 0 marks a known label used where it is", {{"A", 2}, {"A", 0}}, "A:2:1"},
        {"type 7 appends with kind 0", {{"B", 1}, {"A", 7}}, "B:1:0 A:0:0"},
        {"groups in order, names inside a group",
         {{"D", 4}, {"C", 2}, {"b", 1}, {"A", 1}, {"Z", 0}, {"E", 3}, {"y", 0}},
         "y:0:1 Z:0:1 A:1:0 b:1:0 E:1:0 C:2:0 D:3:0"},
        {"a name differing in case is the same label", {{"A", 1}, {"a", 0}}, "A:1:1"},
        {"an empty group goes before the next higher group", {{"X", 2}, {"Y", 4}, {"M", 1}}, "M:1:0 X:2:0 Y:3:0"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh list with no context, so the null files register nothing.
        C_PrjStatLabelCallInfoList list("Label Call Info", nullptr);
        // AddCall returns a record for every non-null name, whether found or made.
        for (const Call& call : c.calls) EXPECT_NE(list.AddCall(call.name, call.type, nullptr, 0), nullptr) << c.name;
        EXPECT_EQ(State(list), c.expected) << c.name;
    }
}

TEST(PrjStatLabelCallInfoList, AddCallAddsThePlaceAndRefusesNull) {
    C_PrjStatSrcFileInfoList index;
    C_PrjStatLabelCallInfoList list("Label Call Info", &index);
    // A null name is refused and returns null, even with a place.
    EXPECT_EQ(list.AddCall(nullptr, 1, "f.asm", 1), nullptr);
    C_PrjStatLabelCallInfo* record = list.AddCall("Tune", 0, "f.asm", 4);
    // The same record moves from kind 0 to kind 2, keeps its used flag and gains the second place.
    EXPECT_EQ(list.AddCall("TUNE", 2, "f.asm", 5), record);  // moved, same record
    EXPECT_EQ(prjstat_dump::Places(record->GetSrcFileLineList()), "f.asm:4 f.asm:5");
    EXPECT_EQ(prjstat_dump::Index(index), "f.asm{lbl Tune}");
    // FindOrCreate makes a kind-1 label at the end.
    list.FindOrCreate("New", nullptr, 0);
    EXPECT_EQ(State(list), "Tune:2:1 New:1:0");
}

TEST(PrjStatLabelCallInfo, TableIndexLabelAndCopy) {
    // With type 4 the record has kind 3, which ApplyCallType(0) keeps while setting used; the copy
    // carries both values.
    C_PrjStatLabelCallInfo record("Play_Intro", 4, nullptr);
    EXPECT_STREQ(record.GetTableIndexLabel(), "_$$_TableIndex_$$_Play_Intro");
    // The name is appended verbatim; a "%s" inside it is not treated as a format.
    EXPECT_STREQ(C_PrjStatLabelCallInfo("x%sy", nullptr).GetTableIndexLabel(), "_$$_TableIndex_$$_x%sy");
    // The two-argument constructor gives kind 1.
    EXPECT_EQ(C_PrjStatLabelCallInfo("L", nullptr).GetKind(), 1);
    record.ApplyCallType(0);
    C_PrjStatLabelCallInfo copy(record);
    EXPECT_STREQ(copy.GetTableIndexLabel(), "_$$_TableIndex_$$_Play_Intro");
    EXPECT_EQ(copy.GetKind(), 3);
    EXPECT_EQ(copy.GetUsed(), 1);
}

}  // namespace
