#include "converter/ModuleStatInfoMgr.h"

#include <gtest/gtest.h>

#include "converter/MergeROMLocator.h"
#include "test_support.h"

namespace {

TEST(ModuleStatInfoMgr, SubInterfaces) {
    C_ModuleStatInfoMgr mgr;
    I_ModuleStatInfoMgr& primary = mgr;
    void* out = &mgr;

    ASSERT_EQ(primary.GetSubInterface(kSubSynthLibConfig, &out), 1);
    auto* synth = static_cast<I_SynthLibConfigInfoMgr*>(out);
    synth->SetSetSilenceCondition(1);
    synth->SetSilencePCMRange(4);
    synth->SetSilenceLimitLength(25);
    EXPECT_EQ(mgr.SynthLibConfig().GetSetSilenceCondition(), 1);
    EXPECT_EQ(mgr.SynthLibConfig().GetSilencePCMRange(), 4);
    EXPECT_EQ(mgr.SynthLibConfig().GetSilenceLimitLength(), 25);

    ASSERT_EQ(primary.GetSubInterface(kSubModuleStatInfoMgr2, &out), 1);
    I_ModuleStatInfoMgr2* second = static_cast<I_ModuleStatInfoMgr2*>(out);
    EXPECT_EQ(second->GetSubInterface(kSubModuleStatInfoMgr, &out), 1);
    EXPECT_EQ(out, static_cast<void*>(&primary));

    // Attached objects answer 1 even when nothing is attached; unknown ids clear the pointer.
    out = &mgr;
    EXPECT_EQ(primary.GetSubInterface(kSubAttachedObject10, &out), 1);
    EXPECT_EQ(out, nullptr);
    out = &mgr;
    EXPECT_EQ(primary.GetSubInterface(42, &out), 0);
    EXPECT_EQ(out, nullptr);
    out = &mgr;
    EXPECT_EQ(primary.GetSubInterface(kSubIROptionsEx, &out), 0);
    EXPECT_EQ(out, nullptr);
}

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
    EXPECT_EQ(second.TakeIdResolver(), &resolver);
    EXPECT_EQ(mgr.GetSubInterface(42, &out), 0);

    int object = 0;
    second.SetAttachedObject11(&object);
    EXPECT_EQ(mgr.GetSubInterface(kSubAttachedObject11, &out), 1);
    EXPECT_EQ(out, &object);
    EXPECT_EQ(second.TakeAttachedObject11(), &object);
    EXPECT_EQ(second.TakeAttachedObject11(), nullptr);

    mgr.SetText1(nullptr);
    EXPECT_STREQ(mgr.GetText1(), "");
    mgr.MergeConfigFrom(0, &mgr);  // with itself: nothing happens
}

TEST(MergeROMLocator, ResourceTableAndRunSettings) {
    C_ModuleStatInfoMgr mgr;
    C_MergeROMLocator context;
    EXPECT_EQ(context.PlayTableGenerators().size(), 2u);
    EXPECT_EQ(context.PlayTableGenerators()[1]->GetMode(), 1);
    context.ResourceTable().push_back({"Audio_Hello.md4", 12});
    ASSERT_NE(context.FindResourceEntry("AUDIO_HELLO.MD4"), nullptr);
    EXPECT_EQ(context.FindResourceEntry("audio_hello.md4")->line, 12);
    EXPECT_EQ(context.FindResourceEntry("Audio_Hello"), nullptr);

    context.SetRunSettings(&mgr, "/p/game.twp", 1);
    EXPECT_EQ(context.GetProjectPath(), "/p/game.twp");
    EXPECT_EQ(context.GetModuleInfo(), &mgr);
    EXPECT_EQ(context.GetRebuildAll(), 1);
    EXPECT_EQ(context.FindResourceEntry("Audio_Hello.md4"), nullptr);
}

TEST(MergeROMLocator, EndsByDeletingTheChosenTempList) {
    testing_support::TempDir dir;
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        const std::string first = dir.file("first.tmp"), second = dir.file("second.tmp");
        testing_support::WriteFileText(first, "1");
        testing_support::WriteFileText(second, "2");
        {
            C_MergeROMLocator context;
            context.SetTempListChoice(choice);
            context.TempFiles(0).Add(first.c_str());
            context.TempFiles(1).Add(second.c_str());
            context.TempFiles(1).Add(dir.file("never-made.tmp").c_str());
        }
        EXPECT_EQ(std::filesystem::exists(first), choice == 0);
        EXPECT_EQ(std::filesystem::exists(second), choice != 0);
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
    EXPECT_EQ(remover.RemoveFiles(), 1u);
    EXPECT_EQ(remover.GetCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("folder")));  // only files are deleted
}

}  // namespace
