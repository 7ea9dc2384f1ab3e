// The manager's small objects: the instrument index, the external-storage view and the
// resource-info manipulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CUIniFile.h"
#include "converter/ModuleStatInfoMgr.h"

namespace {

// Walks the list with GetAt from position 0 until it answers false, so the vector keeps the order
// the index returns. When the caller passes no value pointer, the local v receives the file's
// value first and is then reused as the element buffer.
std::vector<int32_t> Numbers(I_InstrumentIndexInfo& index, const char* file, int32_t* value = nullptr) {
    C_CUElementList<int32_t> list;
    int32_t v = 0;
    index.GetInstrumentIndices(file, &list, value ? value : &v);
    std::vector<int32_t> out;
    for (int i = 0; list.GetAt(i, &v, nullptr); ++i) out.push_back(v);
    return out;
}

TEST(InstrumentIndexInfo, NumbersFilesAndValues) {
    C_InstrumentIndexInfo index;
    // Index 256 is refused with 0 and records nothing, so the lookup two lines down finds no file
    // at all.
    EXPECT_EQ(index.SetInstrumentIndex(256, "piano.ins", 1), 0);
    EXPECT_EQ(index.HasInstrumentAt(256), 0);
    EXPECT_EQ(index.GetInstrumentIndices("piano.ins", nullptr, nullptr), 0);

    // Index 9 is accepted, and this first spelling, "Piano.ins", becomes the stored name.
    EXPECT_EQ(index.SetInstrumentIndex(9, "Piano.ins", 1), 1);
    C_CUElementList<int32_t> numbers;
    numbers.Add(3, nullptr);
    numbers.Add(300, nullptr);
    numbers.Add(-1, nullptr);
    // Only 3 is taken from the three numbers, since 300 and -1 are refused like 256. "piano.INS"
    // matches the existing file without regard to case, and its value becomes 5.
    EXPECT_EQ(index.AddInstrument(&numbers, "piano.INS", 5), 1);
    int32_t value = 0;
    // Indices come back in ascending order, 3 before 9, although 9 was set first.
    EXPECT_EQ(Numbers(index, "PIANO.ins", &value), (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(value, 5);
    EXPECT_STREQ(index.GetInstrumentAt(3, &value), "Piano.ins");
    // Index 4 was never set and 1000 is out of range, and both give null.
    EXPECT_EQ(index.GetInstrumentAt(4, &value), nullptr);
    EXPECT_EQ(index.GetInstrumentAt(1000, &value), nullptr);
    EXPECT_EQ(index.SetInstrumentValue("piano.ins", 8), 1);
    // A file with no entry in the index answers 0 and gets no value.
    EXPECT_EQ(index.SetInstrumentValue("drum.ins", 8), 0);
    index.SetInstrumentIndex(9, "drum.ins", 2);  // 9 moves to the drum
    // After the move piano.ins keeps only 3, so an index is held by at most one file.
    EXPECT_EQ(Numbers(index, "piano.ins"), (std::vector<int32_t>{3}));
}

// Files are numbered from 1 in order of first appearance. Each file's indices are written
// ascending from _Index1, so 4 comes before 20 although 20 was added first.
TEST(InstrumentIndexInfo, SaveAndLoad) {
    C_InstrumentIndexInfo index;
    index.SetInstrumentIndex(20, "piano.ins", 1);
    index.SetInstrumentIndex(4, "piano.ins", 1);
    index.SetInstrumentIndex(7, "drum.ins", 2);
    C_CUIniFile ini;
    ASSERT_EQ(index.SaveInstrumentIndex(&ini), 1);
    const char* s = "Instrument Index Info";
    EXPECT_STREQ(ini.GetString(s, "InstrumentFile1", 0, 0), "piano.ins");
    EXPECT_STREQ(ini.GetString(s, "InstrumentFile2", 0, 0), "drum.ins");
    EXPECT_STREQ(ini.GetString(s, "InstrumentFile1_Index1", 0, 0), "4");
    EXPECT_STREQ(ini.GetString(s, "InstrumentFile1_Index2", 0, 0), "20");
    EXPECT_STREQ(ini.GetString(s, "InstrumentFile2_Index1", 0, 0), "7");

    // An out-of-range index written straight into the ini is skipped on load rather than failing
    // it.
    ini.SetString(s, "InstrumentFile1_Index3", "300", 1, 0, 0);
    C_InstrumentIndexInfo loaded;
    ASSERT_EQ(loaded.LoadInstrumentIndex(&ini), 1);
    EXPECT_EQ(Numbers(loaded, "piano.ins"), (std::vector<int32_t>{4, 20}));
    EXPECT_EQ(Numbers(loaded, "drum.ins"), (std::vector<int32_t>{7}));
    C_CUIniFile empty;
    // Loading from an empty ini answers 0 and still clears what was loaded before, as the next
    // check shows.
    EXPECT_EQ(loaded.LoadInstrumentIndex(&empty), 0);
    EXPECT_EQ(loaded.HasInstrumentAt(4), 0);
}

// The ext lists are kept apart from the manager's own lists, so the same path can be in both as
// two distinct records.
TEST(ExtStorageInfoMgr, WorksOnTheExternalListsOnly) {
    C_ModuleStatInfoMgr mgr;
    void* out = nullptr;
    ASSERT_EQ(mgr.GetSubInterface(kSubExtStorageInfo, &out), 1);
    auto* ext = static_cast<I_ExtStorageInfoMgr*>(out);
    mgr.AddResInfo("Sound/a.wav", "main.asm", 1);
    I_PrjStatResInfo* extRes = ext->AddExtResInfo("Sound/a.wav", "ext.asm", 2);
    ASSERT_NE(extRes, nullptr);
    EXPECT_NE(extRes, mgr.FindResInfo("Sound/a.wav"));
    // Base-name lookup drops the folder and the extension and ignores case, so "A" finds
    // "Sound/a.wav".
    EXPECT_EQ(ext->FindExtResInfoByBaseName("A"), extRes);
    EXPECT_EQ(ext->GetExtResInfoList()->GetCount(), 1);
    I_PrjStatAudioEquInfo* eq = ext->AddExtAudioEquInfoWithKey("E", "k", nullptr, 0);
    EXPECT_EQ(ext->FindExtAudioEquInfoByKey("K"), eq);
    EXPECT_EQ(ext->FindExtAudioEquInfoByNameAndKey("e", "k"), eq);
    EXPECT_EQ(ext->FindExtAudioEquInfo("E"), eq);
    EXPECT_EQ(mgr.FindAudioEquInfo("E"), nullptr);

    EXPECT_EQ(ext->RemoveExtResInfo("Sound/a.wav"), 1);
    EXPECT_EQ(ext->FindExtResInfo("Sound/a.wav"), nullptr);
    EXPECT_NE(mgr.FindResInfo("Sound/a.wav"), nullptr);  // list 1 unchanged
    EXPECT_EQ(mgr.GetResInfoList()->GetCount(), 1);
    EXPECT_EQ(ext->RemoveExtAudioEquInfoByNameAndKey("E", "k"), 1);
    ext->SetExtValue(3);
    EXPECT_EQ(ext->GetExtValue(), 3);
    void* self = nullptr;
    // The ext object can lead back to the manager, and the pointer equals the I_ModuleStatInfoMgr
    // view of mgr.
    EXPECT_EQ(ext->GetSubInterface(kSubModuleStatInfoMgr, &self), 1);
    EXPECT_EQ(self, static_cast<I_ModuleStatInfoMgr*>(&mgr));
}

// A host that records what it is given and answers one entry.
struct Host : I_ResInfoHost {
    std::vector<std::string> calls;
    void SetUidValue1(int32_t v) override { calls.push_back("uid1=" + std::to_string(v)); }
    void SetUidValue2(int32_t v) override { calls.push_back("uid2=" + std::to_string(v)); }
    void SetBaseName(const char* n) override { calls.push_back(std::string("base=") + n); }
    void SetUidValue5(int32_t v) override { calls.push_back("uid5=" + std::to_string(v)); }
    void SetFormat(int32_t v) override { calls.push_back("fmt=" + std::to_string(v)); }
    void SetResourceName(const char* n) override { calls.push_back(std::string("name=") + n); }
    void SetUidValue3(int32_t v) override { calls.push_back("uid3=" + std::to_string(v)); }
    // Answers only for the key pair (1, 2). Any other pair gets null, which the test uses as the
    // not-found case.
    const char* LookupResource(int32_t key1, int32_t key2) override {
        return key1 == 1 && key2 == 2 ? "Sound/a.wav" : nullptr;
    }
    int32_t GetUidValue1() override { return 11; }
    int32_t GetUidValue2() override { return 12; }
    int32_t GetFormat() override { return 13; }
    int32_t GetUidValue4() override { return 14; }
    int32_t GetUidValue3() override { return 15; }
};

// CopyResInfoTo finds the record by base name and pushes its fields into the host in a fixed
// order. The host receives the caller's key "A" as the base name, not the stored file name, and
// uid2 arrives as 1 without ever being set.
TEST(ModuleStatResInfoManipulator, CopiesToAndFromAHost) {
    C_ModuleStatInfoMgr mgr;
    void* out = nullptr;
    mgr.GetSubInterface(kSubResInfoManipulator, &out);
    auto* manipulator = static_cast<I_ResInfoManipulator*>(out);
    I_PrjStatResInfo* record = mgr.AddResInfo("Sound/a.wav", nullptr, 0);
    record->SetFormat(6);
    auto* uid = dynamic_cast<I_PrjStatResUIDInfo*>(record);
    uid->SetUidValue1(1);
    uid->SetUidValue3(3);
    uid->SetUidValue5(5);

    Host host;
    EXPECT_EQ(manipulator->CopyResInfoTo("A", &host), 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"uid1=1", "uid2=1", "base=A", "uid5=5", "fmt=6", "name=Sound/a.wav",
                                                    "uid3=3"}));
    // A name with no record answers 0, and so does a null host.
    EXPECT_EQ(manipulator->CopyResInfoTo("missing", &host), 0);
    EXPECT_EQ(manipulator->CopyResInfoTo("a", nullptr), 0);

    // CopyResInfoFrom asks the host to turn (1, 2) into a path, then fills the matching record
    // from the host's five getters.
    EXPECT_EQ(manipulator->CopyResInfoFrom(&host, 1, 2), 1);
    EXPECT_EQ(std::vector<int32_t>({uid->GetUidValue1(), uid->GetUidValue2(), record->GetFormat(), uid->GetUidValue4(),
                                    uid->GetUidValue3()}),
              std::vector<int32_t>({11, 12, 13, 14, 15}));
    // An unresolvable key pair or a null host answers 0.
    EXPECT_EQ(manipulator->CopyResInfoFrom(&host, 9, 9), 0);
    EXPECT_EQ(manipulator->CopyResInfoFrom(nullptr, 1, 2), 0);
}

}  // namespace
