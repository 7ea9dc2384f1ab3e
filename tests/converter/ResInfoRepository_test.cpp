// The repository's nine lists, their names and shared index, and its teardown with records
// registered everywhere (run under AddressSanitizer).
#include <gtest/gtest.h>

#include "PrjStatDump.h"
#include "converter/ResInfoRepository.h"

namespace {

TEST(ResInfoRepository, ListsNamesAndContexts) {
    C_ResInfoRepository repo;
    // The one source-file index every list points to.
    C_PrjStatSrcFileInfoList* index = repo.SrcFiles();
    ASSERT_NE(index, nullptr);
    struct Row {
        const char* name;
        const char* listName;
        C_PrjStatSrcFileInfoList* context;
    } rows[] = {
        {"resources", repo.Resources()->GetListName(), repo.Resources()->GetContext()},
        {"audio equations", repo.AudioEquations()->GetListName(), repo.AudioEquations()->GetContext()},
        {"label calls", repo.LabelCalls()->GetListName(), repo.LabelCalls()->GetContext()},
        {"sections", repo.Sections()->GetListName(), repo.Sections()->GetContext()},
        {"RAM", repo.RamAllocations()->GetListName(), repo.RamAllocations()->GetContext()},
        {"ext resources", repo.ExtStorageResources()->GetListName(), repo.ExtStorageResources()->GetContext()},
        {"ext audio equations", repo.ExtStorageAudioEquations()->GetListName(),
         repo.ExtStorageAudioEquations()->GetContext()},
        {"binaries", repo.Binaries()->GetListName(), repo.Binaries()->GetContext()},
    };
    const char* expected[] = {"Resource Info",
                              "Audio Equation Info",
                              "Label Call Info",
                              "Section Info",
                              "RAM Allocate Info",
                              "Ext Storage Resource Info",
                              "Ext Storage Audio Equation Info",
                              "Binary Info"};
    // Each list reports its fixed name and the shared index as its context.
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_STREQ(rows[i].listName, expected[i]) << rows[i].name;
        EXPECT_EQ(rows[i].context, index) << rows[i].name;
    }
    // Both resource lists have the same type but are separate objects.
    EXPECT_NE(static_cast<void*>(repo.Resources()), static_cast<void*>(repo.ExtStorageResources()));
}

TEST(ResInfoRepository, TearsDownWithRecordsRegisteredEverywhere) {
    // Made on the heap so the delete at the end runs the teardown where AddressSanitizer watches
    // it.
    auto* repo = new C_ResInfoRepository;
    repo->Resources()->FindOrCreate("a.wav", "f.asm", 1);
    repo->AudioEquations()->FindOrCreateWithKey("E", "k", "f.asm", 2);
    repo->LabelCalls()->AddCall("L", 1, "f.asm", 3);
    repo->Sections()->FindOrCreate("S", "f.asm", 4);
    repo->RamAllocations()->AddAllocation("R", 2, "f.asm", 5);
    repo->ExtStorageResources()->FindOrCreate("x.wav", "g.asm", 6);
    repo->ExtStorageAudioEquations()->FindOrCreateWithKey("X", "k", "g.asm", 7);
    repo->Binaries()->FindOrCreate("b.bin", "f.asm", 8);
    // Each kind lists under every file its records named. The ext lists show up as res and aeq
    // under g.asm.
    EXPECT_EQ(prjstat_dump::Index(*repo->SrcFiles()),
              "f.asm{res a.wav|aeq E|lbl L|sec S|ram R|bin b.bin} g.asm{res x.wav|aeq X}");
    EXPECT_EQ(repo->Resources()->FindByName("a.wav")->GetSourceFileCount(), 2);
    delete repo;  // the index goes before the lists that point to it
}

}  // namespace
