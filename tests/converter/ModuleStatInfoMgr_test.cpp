/*
 * Exercises C_ModuleStatInfoMgr through its two interfaces. GetSubInterface maps numeric ids to
 * owned sub-objects, attached objects, or an optional resolver for ids it does not know. The tests
 * also cover merging configuration from another manager, and adding, finding and removing
 * resource, equation, label, section, RAM and binary records. They also check how records keep
 * source-file entries alive and how event index records are saved to an ini. C_MergeROMLocator's
 * resource table, run settings and temp-file cleanup on destruction are covered too, along with
 * C_FileRemover.
 */
#include "converter/ModuleStatInfoMgr.h"

#include <gtest/gtest.h>

#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "converter/MergeROMLocator.h"
#include "test_support.h"

namespace {

TEST(ModuleStatInfoMgr, SubInterfaces) {
    C_ModuleStatInfoMgr mgr;
    I_ModuleStatInfoMgr& primary = mgr;
    // out starts non-null so each call is seen to overwrite it.
    void* out = &mgr;

    ASSERT_EQ(primary.GetSubInterface(kSubSynthLibConfig, &out), 1);
    auto* synth = static_cast<I_SynthLibConfigInfoMgr*>(out);
    synth->SetSetSilenceCondition(1);
    synth->SetSilencePCMRange(4);
    synth->SetSilenceLimitLength(25);
    // A value set through the returned pointer reads back through SynthLibConfig(), so both reach
    // one object.
    EXPECT_EQ(mgr.SynthLibConfig().GetSetSilenceCondition(), 1);
    EXPECT_EQ(mgr.SynthLibConfig().GetSilencePCMRange(), 4);
    EXPECT_EQ(mgr.SynthLibConfig().GetSilenceLimitLength(), 25);

    ASSERT_EQ(primary.GetSubInterface(kSubModuleStatInfoMgr2, &out), 1);
    I_ModuleStatInfoMgr2* second = static_cast<I_ModuleStatInfoMgr2*>(out);
    EXPECT_EQ(second->GetSubInterface(kSubModuleStatInfoMgr, &out), 1);
    // The second interface leads back to the primary view of the same manager.
    EXPECT_EQ(out, static_cast<void*>(&primary));

    // Attached objects answer 1 even when nothing is attached; unknown ids clear the pointer.
    out = &mgr;
    EXPECT_EQ(primary.GetSubInterface(kSubAttachedObject10, &out), 1);
    EXPECT_EQ(out, nullptr);
    out = &mgr;
    EXPECT_EQ(primary.GetSubInterface(42, &out), 0);
    EXPECT_EQ(out, nullptr);
}

// The resolver answers only id 42 and hands back itself.
TEST(ModuleStatInfoMgr, ResolverAndAttachedObjects) {
    struct Resolver : I_SubInterfaceResolver {
        int Resolve(int id, void** out) override {
            *out = id == 42 ? this : nullptr;
            return id == 42;
        }
    } resolver;
    C_ModuleStatInfoMgr mgr;
    I_ModuleStatInfoMgr2& second = mgr;
    second.SetIdResolver(&resolver);
    void* out = nullptr;
    EXPECT_EQ(mgr.GetSubInterface(42, &out), 1);
    EXPECT_EQ(out, &resolver);
    // TakeIdResolver returns the resolver and detaches it, so id 42 fails again.
    EXPECT_EQ(second.TakeIdResolver(), &resolver);
    EXPECT_EQ(mgr.GetSubInterface(42, &out), 0);

    int object = 0;
    second.SetAttachedObject11(&object);
    EXPECT_EQ(mgr.GetSubInterface(kSubAttachedObject11, &out), 1);
    EXPECT_EQ(out, &object);
    // Take hands the object back once and leaves nothing attached, so a second take gives null.
    EXPECT_EQ(second.TakeAttachedObject11(), &object);
    EXPECT_EQ(second.TakeAttachedObject11(), nullptr);

    // A null text is stored as an empty string rather than a null pointer.
    mgr.SetText1(nullptr);
    EXPECT_STREQ(mgr.GetText1(), "");
    mgr.MergeConfigFrom(0, &mgr);  // with itself: nothing happens
}

TEST(MergeROMLocator, ResourceTableAndRunSettings) {
    C_ModuleStatInfoMgr mgr;
    C_MergeROMLocator context;
    // A new locator already holds two play-table generators, and the second is in mode 1.
    EXPECT_EQ(context.PlayTableGenerators().size(), 2u);
    EXPECT_EQ(context.PlayTableGenerators()[1]->GetMode(), 1);
    context.ResourceTable().push_back({"Audio_Hello.md4", 12});
    // The lookup compares the whole file name without regard to case. "Audio_Hello" without the
    // extension finds nothing.
    ASSERT_NE(context.FindResourceEntry("AUDIO_HELLO.MD4"), nullptr);
    EXPECT_EQ(context.FindResourceEntry("audio_hello.md4")->line, 12);
    EXPECT_EQ(context.FindResourceEntry("Audio_Hello"), nullptr);

    // Besides storing the path, manager and rebuild flag, SetRunSettings empties the resource
    // table, as the last check shows.
    context.SetRunSettings(&mgr, "/p/game.twp", 1);
    EXPECT_EQ(context.GetProjectPath(), "/p/game.twp");
    EXPECT_EQ(context.GetModuleInfo(), &mgr);
    EXPECT_EQ(context.GetRebuildAll(), 1);
    EXPECT_EQ(context.FindResourceEntry("Audio_Hello.md4"), nullptr);
}

// With choice 0 the list-0 file survives and the list-1 file is deleted, and with choice 1 it is
// the other way round. The never-made path in list 1 does not stop the run.
TEST(MergeROMLocator, EndsByDeletingTheChosenTempList) {
    testing_support::TempDir dir;
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        const std::string first = dir.file("first.tmp"), second = dir.file("second.tmp");
        testing_support::WriteFileText(first, "1");
        testing_support::WriteFileText(second, "2");
        {
            // The locator is scoped so its destructor has run before the existence checks.
            C_MergeROMLocator context;
            context.SetTempListChoice(choice);
            context.TempFiles(0).Add(first.c_str());
            context.TempFiles(1).Add(second.c_str());
            context.TempFiles(1).Add(dir.file("never-made.tmp").c_str());
        }
        EXPECT_EQ(std::filesystem::exists(first), choice == 0);
        EXPECT_EQ(std::filesystem::exists(second), choice != 0);
        // Removes whichever file survived, so the next choice starts from the same state.
        std::filesystem::remove(first);
        std::filesystem::remove(second);
    }
}

TEST(FileRemover, DeletesExistingFilesAndEmpties) {
    testing_support::TempDir dir;
    testing_support::WriteFileText(dir.file("a"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    C_FileRemover remover;
    remover.Add(dir.file("a").c_str());
    remover.Add(dir.file("missing").c_str());
    remover.Add(dir.file("folder").c_str());
    // Of three entries only the regular file is deleted, and the count is 1. The missing path and
    // the folder are skipped, yet the list is emptied anyway.
    EXPECT_EQ(remover.RemoveFiles(), 1u);
    EXPECT_EQ(remover.GetCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("folder")));  // only files are deleted
}

}  // namespace

namespace {

struct Resolver : I_SubInterfaceResolver {
    int Resolve(int id, void** out) override {
        *out = id == 42 ? this : nullptr;
        return id == 42;
    }
};

TEST(ModuleStatInfoMgr, SubInterfaceTable) {
    testing_support::TempDir dir;
    // The manager reads from an empty temporary folder, which makes the version-file result
    // deterministic.
    C_ModuleStatInfoMgr mgr(dir.path().string());
    void* ir = nullptr;
    // The id-13 pointer is kept before the loop to check that later calls return the same object.
    ASSERT_EQ(mgr.GetSubInterface(kSubIROptionsEx, &ir), 1);
    struct Row {
        int id;
        int result;
        void* object;
    } rows[] = {
        {0, 0, nullptr},
        {kSubModuleStatInfoMgr, 1, static_cast<I_ModuleStatInfoMgr*>(&mgr)},
        {kSubResInfoManipulator, 1, nullptr},  // checked below by type
        {kSubCadenscriptInfo, 1, static_cast<I_CadenscriptInfoMgr2*>(&mgr.Cadenscript())},
        {kSubModuleStatInfoMgr2, 1, static_cast<I_ModuleStatInfoMgr2*>(&mgr)},
        {kSubInstrumentIndexInfo, 1, nullptr},
        {kSubCadenscriptInfoAlias, 1, static_cast<I_CadenscriptInfoMgr2*>(&mgr.Cadenscript())},
        {kSubSynthLibConfig, 1, static_cast<I_SynthLibConfigInfoMgr*>(&mgr.SynthLibConfig())},
        {kSubVexilonPinMap, 1, mgr.PinMap()},
        {kSubExtStorageInfo, 1, nullptr},
        {kSubAttachedObject10, 1, nullptr},
        {kSubAttachedObject11, 1, nullptr},
        {kSubIRProtocolInfo, 1, nullptr},
        {kSubIROptionsEx, 1, mgr.Cadenscript().GetIROptionsEx()},
        {14, 0, nullptr},
        {42, 0, nullptr},
    };
    // The table is run twice, once with the resolver attached. Ids the manager already answers,
    // and the unknown ids 0 and 14 that the resolver refuses, give the same results both times.
    // Only 42 changes.
    for (bool withResolver : {false, true}) {
        Resolver resolver;
        if (withResolver) mgr.SetIdResolver(&resolver);
        for (const Row& row : rows) {
            void* out = &mgr;
            int result = mgr.GetSubInterface(row.id, &out);
            bool resolved = withResolver && row.id == 42;
            // Rows with a null object and result 1 are only checked as non-null, except the two
            // attached slots, which stay null while nothing is attached.
            EXPECT_EQ(result, resolved ? 1 : row.result) << row.id;
            if (resolved) EXPECT_EQ(out, &resolver);
            else if (row.object) EXPECT_EQ(out, row.object) << row.id;
            else if (row.result == 0 || row.id == kSubAttachedObject10 || row.id == kSubAttachedObject11)
                EXPECT_EQ(out, nullptr) << row.id;
            else EXPECT_NE(out, nullptr) << row.id;
        }
        // Detached before the loop's resolver goes out of scope, so the manager never holds a
        // pointer to a destroyed object.
        mgr.TakeIdResolver();
    }
    // The objects behind ids 2, 5, 9 and 12 answer as their interfaces.
    void* out = nullptr;
    mgr.GetSubInterface(kSubInstrumentIndexInfo, &out);
    EXPECT_EQ(static_cast<I_InstrumentIndexInfo*>(out)->HasInstrumentAt(0), 0);
    mgr.GetSubInterface(kSubExtStorageInfo, &out);
    EXPECT_EQ(static_cast<I_ExtStorageInfoMgr*>(out)->GetExtValue(), 0);
    mgr.GetSubInterface(kSubIRProtocolInfo, &out);
    EXPECT_EQ(static_cast<I_IRProtocolInfoMgr*>(out)->GetCount(), 0);
    mgr.GetSubInterface(kSubResInfoManipulator, &out);
    EXPECT_EQ(static_cast<I_ResInfoManipulator*>(out)->CopyResInfoTo("x", nullptr), 0);
    // Id 13 is the same object every time.
    void* again = nullptr;
    mgr.GetSubInterface(kSubIROptionsEx, &again);
    EXPECT_EQ(again, ir);
    EXPECT_EQ(mgr.GetVersionFileResult(), 1);  // no spcust.ver in the folder
}

TEST(ModuleStatInfoMgr, MergeConfigCopiesScriptSynthAndPins) {
    C_ModuleStatInfoMgr mine, theirs;
    theirs.Cadenscript().SetEventNum(12);
    theirs.Cadenscript().SetScanDelayCount(5);
    theirs.SynthLibConfig().SetSilencePCMRange(9);
    theirs.SynthLibConfig().SetEnableSIM(1);
    ASSERT_NE(theirs.PinMap(), nullptr);
    theirs.PinMap()->SetFirmwarePWMFrequency(1234);

    // Merging from itself or from null changes nothing, so the script settings still differ from
    // theirs.
    mine.MergeConfigFrom(0, &mine);
    mine.MergeConfigFrom(0, nullptr);
    EXPECT_EQ(mine.Cadenscript().IsEqual(0, &theirs.Cadenscript(), 1), 0);

    // One merge copies the script settings, the synth configuration and the pin map.
    mine.MergeConfigFrom(0, &theirs);
    EXPECT_EQ(mine.Cadenscript().IsEqual(0, &theirs.Cadenscript(), 1), 1);
    EXPECT_EQ(mine.Cadenscript().GetScanDelayCount(), 5);
    EXPECT_EQ(mine.SynthLibConfig().IsEqual(0, &theirs.SynthLibConfig(), 0), 1);
    EXPECT_EQ(mine.SynthLibConfig().GetSilencePCMRange(), 9);
    EXPECT_EQ(mine.PinMap()->IsEqual(0, theirs.PinMap(), 1), 1);
    EXPECT_EQ(mine.PinMap()->GetFirmwarePWMFrequency(), 1234);
}

TEST(ModuleStatInfoMgr, ResourceAndEquationSlots) {
    C_ModuleStatInfoMgr mgr;
    EXPECT_EQ(mgr.FindResInfo(nullptr), nullptr);
    // A null path is refused with null, as is a null name on lookup.
    EXPECT_EQ(mgr.AddResInfo(nullptr, "a.asm", 1), nullptr);
    I_PrjStatResInfo* intro = mgr.AddResInfo("Sound/Intro.wav", "main.asm", 3);
    ASSERT_NE(intro, nullptr);
    // The same path in a different case returns the existing record instead of adding a second
    // one.
    EXPECT_EQ(mgr.AddResInfo("sound/intro.WAV", "main.asm", 4), intro);
    intro->SetAlias("Start");
    EXPECT_EQ(mgr.FindResInfoByBaseName("intro"), intro);
    EXPECT_EQ(mgr.FindResInfoByAlias("start"), intro);
    EXPECT_EQ(mgr.FindResInfo("Sound/Intro.wav"), intro);
    EXPECT_EQ(mgr.GetResInfoList()->GetCount(), 1);

    I_PrjStatAudioEquInfo* eq = mgr.AddAudioEquInfoWithKey("Eq", "K", "eq.equ", 1);
    eq->SetAlias("EqAlias");
    EXPECT_EQ(mgr.FindAudioEquInfoByKey("k"), eq);
    EXPECT_EQ(mgr.FindAudioEquInfoByAlias("eqalias"), eq);
    EXPECT_EQ(mgr.FindAudioEquInfoByNameAndKey("eq", "K"), eq);
    // An equation added without a key reports an empty key rather than null.
    EXPECT_EQ(mgr.AddAudioEquInfo("Plain", nullptr, 0)->GetKey(), std::string(""));
    // Answers 2 here, matching the two records that had an alias. The record without an alias does
    // not add to it.
    EXPECT_EQ(mgr.ClearAllAliases(), 2);
    EXPECT_STREQ(intro->GetAlias(), "");
    EXPECT_STREQ(eq->GetAlias(), "");
    EXPECT_EQ(mgr.RemoveAudioEquInfoByNameAndKey("Eq", "K"), 1);
    EXPECT_EQ(mgr.RemoveAudioEquInfo("Plain"), 1);
    EXPECT_EQ(mgr.RemoveResInfoSrcLine("Sound/Intro.wav", "main.asm", 3), 1);
    EXPECT_EQ(mgr.RemoveResInfo("Sound/Intro.wav"), 1);
    // Once every record naming a source file is removed, that file's entry disappears as well.
    EXPECT_EQ(mgr.GetSrcFileList()->GetCount(), 0);
}

TEST(ModuleStatInfoMgr, RemoveSrcFileDropsRecordsLeftWithoutPlaces) {
    C_ModuleStatInfoMgr mgr;
    mgr.AddResInfo("only.wav", "gone.asm", 1);
    mgr.AddResInfo("both.wav", "gone.asm", 2);
    mgr.AddResInfo("both.wav", "kept.asm", 3);
    mgr.AddAudioEquInfoWithKey("E", "k", "gone.asm", 4);
    mgr.AddLabelCall("L", 1, "gone.asm", 5);
    mgr.AddSection("S", "kept.asm", 6);
    mgr.AddRamAllocation("R", 2, "gone.asm", 7);  // RAM blocks are not walked
    // The file name matches without regard to case. Each record loses its places in gone.asm and
    // is dropped only when no place is left, so both.wav survives with its kept.asm line.
    EXPECT_EQ(mgr.RemoveSrcFile("GONE.asm"), 1);
    EXPECT_EQ(mgr.FindResInfo("only.wav"), nullptr);
    ASSERT_NE(mgr.FindResInfo("both.wav"), nullptr);
    EXPECT_EQ(mgr.FindResInfo("both.wav")->GetSrcFileLineList()->GetCount(), 1);
    EXPECT_EQ(mgr.FindAudioEquInfo("E"), nullptr);
    EXPECT_EQ(mgr.FindLabelCall("L"), nullptr);
    EXPECT_NE(mgr.FindSection("S"), nullptr);
    EXPECT_NE(mgr.FindRamAllocation("R"), nullptr);
    EXPECT_EQ(mgr.FindSrcFile("gone.asm"), nullptr);
    ASSERT_NE(mgr.FindSrcFile("kept.asm"), nullptr);
    // An unknown file also answers 1.
    EXPECT_EQ(mgr.RemoveSrcFile("never.asm"), 1);
}

TEST(ModuleStatInfoMgr, CollectRelatedSrcFilesListsEachFileOnce) {
    C_ModuleStatInfoMgr mgr;
    mgr.AddResInfo("a.wav", "main.asm", 1);
    mgr.AddResInfo("a.wav", "sub.asm", 2);
    mgr.AddResInfo("b.wav", "main.asm", 3);
    mgr.AddResInfo("b.wav", "SUB.asm", 4);
    mgr.AddAudioEquInfoWithKey("E", "k", "main.asm", 5);
    mgr.AddAudioEquInfoWithKey("E", "k", "eq.equ", 6);
    mgr.AddLabelCall("L", 1, "label.asm", 7);
    C_CUStringList files;
    files.Add("main.asm");
    // Adds files sharing a record with main.asm, each only once and ignoring case, so SUB.asm is
    // not added beside sub.asm. Entries already in the list stay, and label.asm is left out
    // because L has no place in main.asm.
    EXPECT_EQ(mgr.CollectRelatedSrcFiles("main.asm", &files), 1);
    std::vector<std::string> got;
    for (int i = 0; i < files.GetCount(); ++i) got.push_back(files.GetAt(i));
    EXPECT_EQ(got, (std::vector<std::string>{"main.asm", "sub.asm", "eq.equ"}));
    // A file with no records, or a null list, answers 0.
    EXPECT_EQ(mgr.CollectRelatedSrcFiles("none.asm", &files), 0);
    EXPECT_EQ(mgr.CollectRelatedSrcFiles("main.asm", nullptr), 0);
}

TEST(ModuleStatInfoMgr, BinariesAndClearingThemLeavesNoDanglingReference) {
    C_ModuleStatInfoMgr mgr;
    I_PrjStatBinInfo* bin = mgr.AddBinInfo("out/rom.bin", "ROM", 1, 2, 3, 4, 77, 9);
    ASSERT_NE(bin, nullptr);
    EXPECT_STREQ(bin->GetAlias(), "ROM");
    // Only the sum of the two pair fields is checked, and it is 5.
    EXPECT_EQ(bin->GetPair1Second() + bin->GetPair2First(), 5);
    EXPECT_EQ(bin->GetValue2(), 9);
    void* uid = nullptr;
    ASSERT_EQ(bin->QueryInterface(kPrjStatUIDInfo, &uid), 1);
    EXPECT_EQ(static_cast<I_PrjStatResUIDInfo*>(uid)->GetUidValue1(), 77);
    EXPECT_EQ(bin->GetKind(), 0);
    // A path already present returns the existing binary rather than a new record.
    EXPECT_EQ(mgr.AddBinInfo("out/rom.bin", "Again", 0, 0, 0, 0, 1, 0), bin);
    EXPECT_EQ(mgr.FindBinInfo("OUT/ROM.BIN"), bin);

    // A binary registered under a file that a resource keeps alive.
    mgr.AddResInfo("a.wav", "main.asm", 1);
    // The source line is attached directly to the binary, so main.asm's file record gains a binary
    // reference.
    static_cast<C_PrjStatBinInfo*>(mgr.Repository().Binaries()->ItemAt(0))->AddSrcFileLine("main.asm", 2);
    ASSERT_EQ(mgr.FindSrcFile("main.asm")->GetBinaryRefs()->GetCount(), 1);
    // Clearing binaries also drops their references from source-file records. The file itself
    // stays because the resource still uses it.
    mgr.ClearBinInfoList();
    EXPECT_EQ(mgr.GetBinInfoList()->GetCount(), 0);
    I_CUElementList<I_PrjStatBinInfo*>* refs = mgr.FindSrcFile("main.asm")->GetBinaryRefs();
    EXPECT_EQ(refs->GetCount(), 0);
    I_PrjStatBinInfo* ref = nullptr;
    for (int i = 0; refs->GetAt(i, &ref, nullptr); ++i) EXPECT_NE(ref->GetName(), nullptr);  // ASan: no freed record
    // Ids start again at 1.
    mgr.AddBinInfo("b.oc", "", 0, 0, 0, 0, 0, 0);
    // After the clear, the next binary gets id 1 again.
    EXPECT_EQ(mgr.Repository().Binaries()->ItemAt(0)->GetId(), 1);
    EXPECT_EQ(mgr.RemoveBinInfo("b.oc"), 1);
}

TEST(ModuleStatInfoMgr, LabelCallsSectionsAndRamThroughTheSecondInterface) {
    C_ModuleStatInfoMgr mgr;
    I_ModuleStatInfoMgr2& second = mgr;
    I_PrjStatLabelCallInfo* label = second.AddLabelCall("Tune", 0, "a.asm", 1);
    ASSERT_NE(label, nullptr);
    // A newly added label is marked as used (1).
    EXPECT_EQ(label->GetUsed(), 1);
    EXPECT_EQ(second.FindLabelCall("TUNE"), label);
    EXPECT_EQ(second.GetLabelCallList()->GetCount(), 1);
    EXPECT_EQ(second.RemoveLabelCallSrcLine("Tune", "a.asm", 1), 1);
    // Removing the label's only source line removes the label too.
    EXPECT_EQ(second.FindLabelCall("Tune"), nullptr);

    I_PrjStatSectionInfo* section = second.AddSection("CODE", "a.asm", 2);
    EXPECT_EQ(second.FindSection("code"), section);
    EXPECT_EQ(second.GetSectionList()->GetCount(), 1);
    EXPECT_EQ(second.RemoveSection("CODE"), 1);

    second.AddRamAllocation("B", 4, nullptr, 0);
    I_PrjStatRamAllocateInfo* a = second.AddRamAllocation("A", 2, "a.asm", 3);
    int32_t start = -1, end = -1;
    // B, added first with size 4, ends up at 2..5 inclusive after A (size 2) is added. The total
    // of 6 is 2 + 4.
    second.FindRamAllocation("B")->GetRange(&start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(second.GetRamAllocationList()->GetTotalSize(), 6);
    EXPECT_EQ(second.RemoveRamAllocationSrcLine("A", "a.asm", 3), 1);
    // Removing A's only source line removes the RAM block.
    EXPECT_EQ(second.FindRamAllocation("A"), nullptr);
    (void)a;
    EXPECT_EQ(second.RemoveRamAllocation("B"), 1);
}

TEST(ModuleStatInfoMgr, EventIndexRecords) {
    C_ModuleStatInfoMgr mgr;
    // The max index is -1 before anything is set.
    EXPECT_EQ(mgr.GetUserCmdIndexInfo()->GetMaxIndex(), -1);
    mgr.SetUserCmdIndexInfo(nullptr, 4, 9);
    // A null source file is stored as an empty string.
    EXPECT_STREQ(mgr.GetUserCmdIndexInfo()->GetSrcFile(), "");
    mgr.SetUserCmdIndexInfo("cmd.asm", 4, 9);
    mgr.SetInstrumentIndexInfo("ins.asm", 7, 3);
    void* out = nullptr;
    mgr.GetSubInterface(kSubInstrumentIndexInfo, &out);
    auto* index = static_cast<I_InstrumentIndexInfo*>(out);
    index->SetInstrumentIndex(5, "piano.ins", 1);
    C_CUIniFile ini;
    EXPECT_EQ(mgr.SaveUserCmdIndexInfo(&ini), 1);
    EXPECT_EQ(mgr.SaveInstrumentIndexInfo(&ini), 1);
    EXPECT_STREQ(ini.GetString("BuildOption", "UserCmdSrcFile", 0, 0), "cmd.asm");
    // The user-command and instrument records are saved as separate keys in the BuildOption
    // section.
    EXPECT_EQ(ini.GetInt("BuildOption", "UserCmdSrcLineNo", 0), 4);
    EXPECT_EQ(ini.GetInt("BuildOption", "UserCmdMaxIndexNo", 0), 9);
    EXPECT_STREQ(ini.GetString("BuildOption", "InstrumentSrcFile", 0, 0), "ins.asm");
    EXPECT_EQ(ini.GetInt("BuildOption", "InstrumentMaxIndexNo", 0), 3);
    mgr.ClearUserCmdIndexInfo();
    // Clearing resets the line to 0.
    EXPECT_EQ(mgr.GetUserCmdIndexInfo()->GetLine(), 0);
    mgr.ClearInstrumentIndexInfo();
    EXPECT_EQ(mgr.GetInstrumentEventIndexInfo()->GetMaxIndex(), -1);
    // ClearInstrumentIndexInfo also empties the instrument index object fetched through id 5.
    EXPECT_EQ(index->HasInstrumentAt(5), 0);
}

}  // namespace
