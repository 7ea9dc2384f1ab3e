// The reverse index from source files to the records that name them.
#include <gtest/gtest.h>

#include "PrjStatDump.h"
#include "converter/ResInfoRepository.h"

namespace {

using prjstat_dump::Index;
using prjstat_dump::Places;

class SrcFileIndexTest : public ::testing::Test {
protected:
    C_ResInfoRepository repo_;
    // Every list of the repository registers into this one index.
    C_PrjStatSrcFileInfoList& index_ = *repo_.SrcFiles();
};

TEST_F(SrcFileIndexTest, RegistersEachRecordOnceInNameOrder) {
    C_PrjStatResInfoList& res = *repo_.Resources();
    // The names are compared without case, so the two A.wav calls give one record, and the lookup
    // of "a.wav" below finds it.
    res.FindOrCreate("c.wav", "main.asm", 1);
    res.FindOrCreate("A.wav", "main.asm", 2);
    res.FindOrCreate("b.wav", "main.asm", 3);
    res.FindOrCreate("A.wav", "main.asm", 9);
    I_PrjStatResInfo* a = res.FindByName("a.wav");
    // "MAIN.ASM" matches main.asm without case. Registering a record that is already there returns
    // 1 and does not add it again, because the count below stays 3.
    EXPECT_EQ(index_.Register("MAIN.ASM", a), 1);
    // A null file name is refused with 0.
    EXPECT_EQ(index_.Register(nullptr, a), 0);
    // The file keeps the spelling it was first given. Its records are listed without case, which
    // puts A before b and c.
    EXPECT_EQ(Index(index_), "main.asm{res A.wav b.wav c.wav}");
    I_PrjStatSrcFileInfo* file = index_.FindByName("Main.asm");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetResourceRefs()->GetCount(), 3);
    EXPECT_EQ(file->GetAudioEquationRefs()->GetCount(), 0);
    EXPECT_EQ(file->GetBinaryRefs()->GetCount(), 0);
    EXPECT_EQ(index_.FindByName("other.asm"), nullptr);
}

TEST_F(SrcFileIndexTest, OnlyResourcesAndAudioEquationsKeepAFileRecord) {
    repo_.Resources()->FindOrCreate("a.wav", "f.asm", 1);
    repo_.LabelCalls()->FindOrCreate("L", "f.asm", 2);
    repo_.Binaries()->FindOrCreate("x.bin", "f.asm", 3);
    // The dump puts each kind of record in its own group, separated by '|'.
    EXPECT_EQ(Index(index_), "f.asm{res a.wav|lbl L|bin x.bin}");
    // The label call still names f.asm, yet the file record goes with its only resource.
    EXPECT_EQ(repo_.Resources()->RemoveSrcFileLine("a.wav", "f.asm", 1), 1);
    // Only the label call still names f.asm, so the file record is gone.
    EXPECT_EQ(Index(index_), "");
    EXPECT_EQ(Places(repo_.LabelCalls()->FindByName("L")->GetSrcFileLineList()), "f.asm:2");
    // Unregistering from a file without a record is no error.
    EXPECT_EQ(index_.Unregister("f.asm", static_cast<I_PrjStatLabelCallInfo*>(repo_.LabelCalls()->FindByName("L"))), 1);

    // A file named only by a section goes when the section lets it go.
    repo_.Sections()->FindOrCreate("S", "g.asm", 1);
    // A section alone keeps a file record too.
    EXPECT_EQ(Index(index_), "g.asm{sec S}");
    repo_.Sections()->RemoveSrcFileLine("S", "g.asm", 1);
    EXPECT_EQ(Index(index_), "");
}

TEST_F(SrcFileIndexTest, RemoveFileDropsThePlacesButKeepsTheRecords) {
    repo_.Resources()->FindOrCreate("a.wav", "f.asm", 1);
    repo_.Resources()->FindOrCreate("a.wav", "g.asm", 2);
    repo_.Resources()->FindOrCreate("a.wav", "F.asm", 5);
    repo_.AudioEquations()->FindOrCreateWithKey("E", "k", "f.asm", 3);
    repo_.Sections()->FindOrCreate("S", "f.asm", 4);
    EXPECT_EQ(index_.RemoveFile("F.ASM"), 1);
    EXPECT_EQ(index_.RemoveFile("none.asm"), 1);
    EXPECT_EQ(Index(index_), "g.asm{res a.wav}");
    EXPECT_EQ(Places(repo_.Resources()->FindByName("a.wav")->GetSrcFileLineList()), "g.asm:2");
    EXPECT_EQ(repo_.AudioEquations()->GetCount(), 1);
    // The equation's record stays even with no places left.
    EXPECT_EQ(repo_.AudioEquations()->ItemAt(0)->GetSrcFileLineList()->GetCount(), 0);
    EXPECT_EQ(repo_.Sections()->FindByName("S")->GetSrcFileLineList()->GetCount(), 0);
}

}  // namespace
