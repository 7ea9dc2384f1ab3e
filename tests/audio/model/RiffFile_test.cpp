/*
 * Tests how C_RiffFile reads and writes RIFF files. Files are built by hand with AddChunk, SetData
 * and SetDataView, or byte by byte with RiffBuilder; Write turns them into bytes and Read turns
 * bytes back into a chunk directory. Directory flattens what Read found into id, length and
 * data-offset triples so a whole directory can be compared in one expectation. Other cases cover
 * bounded ReadData, data kept after Close, rewriting the file that was read, writes that fail and
 * leave the old file in place, and nested LIST chunks.
 */
#include "audio/model/RiffFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/RiffBuilder.h"
#include "ReplaceChecks.h"
#include "test_support.h"

using namespace riff_test;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// One directory entry as the tests compare it; offset is where the chunk's data starts in the
// file, after its 8-byte header. The defaulted == lets whole vectors be compared with EXPECT_EQ.
struct ChunkSeen {
    std::string id;
    uint32_t length;
    uint32_t offset;
    bool operator==(const ChunkSeen&) const = default;
};

// Calls GetAt once for each field; an empty directory gives an empty vector.
std::vector<ChunkSeen> Directory(C_RiffFile& riff) {
    std::vector<ChunkSeen> out;
    for (int i = 0; i < riff.GetCount(); ++i)
        out.push_back({riff.GetAt(i)->GetChunkIdText(), riff.GetAt(i)->GetLength(), riff.GetAt(i)->GetOffset()});
    return out;
}

}  // namespace

TEST(RiffFile, WritesSizesAndPadBytes) {
    TempDir dir;
    C_RiffFile riff;
    riff.AddChunk("abc ", 3)->SetData("xyz");
    riff.AddChunk("four", 4)->SetData("1234");
    ASSERT_EQ(riff.Write(dir.file("out.wav").c_str(), "WAVE"), 1);
    // Size field 28 is 4 for "WAVE", plus 8 + 3 + 1 pad byte for the odd chunk, plus 8 + 4 for the
    // other; the file is those 28 bytes plus the 8-byte "RIFF"+size header, 36 in all.
    const Bytes expected = Concat({Text("RIFF"), U32s({28}), Text("WAVE"), Text("abc "), U32s({3}), Text("xyz"),
                                   Bytes{0}, Text("four"), U32s({4}), Text("1234")});
    EXPECT_EQ(ReadFileBytes(dir.file("out.wav")), expected);
    EXPECT_EQ(expected.size(), 36u);
    // Written chunks know where their data went.
    EXPECT_EQ(riff.GetAt(0)->GetOffset(), 20u);
    EXPECT_EQ(riff.GetAt(1)->GetOffset(), 32u);
    // No stray temporary files beside the output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A borrowed view is written and read as the chunk's data without a copy of its own: a change
// to the bytes before the write shows in the file; SetData afterwards copies and wins.
TEST(RiffFile, ViewedDataIsWrittenFromTheCallersBytes) {
    TempDir dir;
    char samples[] = "abcde";
    char other[] = "12345";
    C_RiffFile riff;
    // The view points at samples itself, so the change to samples[0] further down shows in both
    // ReadData and the file.
    riff.AddChunk("data", 5)->SetDataView(samples);
    C_RiffChunk* copied = riff.AddChunk("copy", 4);
    copied->SetDataView(other);
    // SetData after a view replaces it with a copy, so the later change to other[0] does not reach
    // the file.
    copied->SetData("wxyz");
    samples[0] = 'A';
    other[0] = '!';
    char read[5] = {};
    ASSERT_EQ(riff.GetAt(0)->ReadData(read, 5, 0), 1);
    EXPECT_EQ(std::string(read, 5), "Abcde");
    ASSERT_EQ(riff.Write(dir.file("out.wav").c_str(), "WAVE"), 1);
    // Size 30 = 4 + (8 + 5 + 1 pad) + (8 + 4).
    EXPECT_EQ(ReadFileBytes(dir.file("out.wav")),
              Concat({Text("RIFF"), U32s({30}), Text("WAVE"), Text("data"), U32s({5}), Text("Abcde"), Bytes{0},
                      Text("copy"), U32s({4}), Text("wxyz")}));
}

// expectedRead is what Read must return: 1 when the form is accepted, 0 when it is refused.
struct DirectoryCase {
    const char* name;
    Bytes file;
    const char* form;
    int expectedRead;
    std::vector<ChunkSeen> expected;
};

class RiffDirectory : public testing::TestWithParam<DirectoryCase> {};

TEST_P(RiffDirectory, ReadsTheChunkDirectory) {
    const DirectoryCase& c = GetParam();
    TempDir dir;
    WriteFileBytes(dir.file("in"), c.file);
    C_RiffFile riff;
    EXPECT_EQ(riff.Read(dir.file("in").c_str(), c.form), c.expectedRead);
    EXPECT_EQ(Directory(riff), c.expected);
}

// Each case's name becomes the test name through the generator below. Worked offsets: with a pad
// byte the chunk after "abc" starts at 20 + 3 + 1 + 8 = 32; without one at 31. The six zero bytes
// after a 1-byte chunk and its pad are skipped, so the next data is at 22 + 6 + 8 = 36. Build(4 +
// 12) makes the size field cover "WAVE" and one 4-byte chunk (8 + 4).
INSTANTIATE_TEST_SUITE_P(
    Files, RiffDirectory,
    testing::Values(
        DirectoryCase{"Padded",
                      RiffBuilder().Chunk("odd ", Text("abc")).Chunk("next", Text("12")).Build(),
                      "WAVE",
                      1,
                      {{"odd ", 3, 20}, {"next", 2, 32}}},
        DirectoryCase{"Unpadded",
                      RiffBuilder().Chunk("odd ", Text("abc"), false).Chunk("next", Text("12")).Build(),
                      "WAVE",
                      1,
                      {{"odd ", 3, 20}, {"next", 2, 31}}},
        DirectoryCase{"LowerCaseHeader",
                      RiffBuilder("wave").Chunk("data", Text("ab")).Build(std::nullopt, "riff"),
                      "WAVE",
                      1,
                      {{"data", 2, 20}}},
        DirectoryCase{"ZeroFillingBeforeAChunk",
                      RiffBuilder().Chunk("a   ", Text("1")).Raw(Bytes(6, 0)).Chunk("b   ", Text("2")).Build(),
                      "WAVE",
                      1,
                      {{"a   ", 1, 20}, {"b   ", 1, 36}}},
        // The size field covers the form type and the first chunk only.
        DirectoryCase{"SizeFieldStopsTheWalk",
                      RiffBuilder().Chunk("one ", Text("1234")).Chunk("two ", Text("5678")).Build(4 + 12),
                      "WAVE",
                      1,
                      {{"one ", 4, 20}}},
        // A chunk whose length runs past the file stays, and is the last one.
        DirectoryCase{"LengthBeyondTheFile",
                      RiffBuilder().Chunk("fmt ", Text("ab")).RawChunk("data", 0x7FFFFFF0, Text("xy")).Build(),
                      "WAVE",
                      1,
                      {{"fmt ", 2, 20}, {"data", 0x7FFFFFF0, 30}}},
        DirectoryCase{"HeaderCutShort",
                      Concat({RiffBuilder().Chunk("fmt ", Text("ab")).Build(), Text("dat")}),
                      "WAVE",
                      1,
                      {{"fmt ", 2, 20}}},
        DirectoryCase{"NoChunks", RiffBuilder().Build(), "WAVE", 1, {}},
        // A size field below 4 leaves the file's own end as the limit.
        DirectoryCase{
            "SizeFieldBelowFour", RiffBuilder().Chunk("data", Text("ab")).Build(0), "WAVE", 1, {{"data", 2, 20}}},
        DirectoryCase{"WrongForm", RiffBuilder("AVI ").Chunk("data", Text("ab")).Build(), "WAVE", 0, {}},
        DirectoryCase{"WrongMagic", RiffBuilder().Chunk("data", Text("ab")).Build(std::nullopt, "RIFX"), "WAVE", 0, {}},
        DirectoryCase{"ShorterThanTheHeader", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, "WAVE", 0, {}},
        DirectoryCase{"Empty", Bytes{}, "WAVE", 0, {}}),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return info.param.name; });

// A missing file, a null path and a folder path each make Read return 0.
TEST(RiffFile, MissingFileIsRefused) {
    TempDir dir;
    C_RiffFile riff;
    EXPECT_EQ(riff.Read(dir.file("nothing.wav").c_str(), "WAVE"), 0);
    EXPECT_EQ(riff.Read(nullptr, "WAVE"), 0);
    EXPECT_EQ(riff.Read(dir.path().c_str(), "WAVE"), 0);
}

// Chunk 1 holds 14 bytes: 16 bytes from 0 and 4 bytes from 11 both run past its end and return 0;
// 4 bytes from 10 end exactly at 14 and give "klmn".
TEST(RiffFile, ReadDataIsBoundedByTheChunkAndTheFile) {
    TempDir dir;
    WriteFileBytes(dir.file("in"), RiffBuilder()
                                       .Chunk("emty", {})
                                       .Chunk("four", Text("abcdefghijklmn"))
                                       .RawChunk("long", 0x7FFFFFF0, Text("xy"))
                                       .Build());
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(dir.file("in").c_str(), "WAVE"), 1);
    ASSERT_EQ(riff.GetCount(), 3);
    char buffer[16] = {};
    EXPECT_EQ(riff.GetAt(0)->ReadData(buffer, 0, 0), 0);
    C_RiffChunk* fourteen = riff.GetAt(1);
    EXPECT_EQ(fourteen->ReadData(buffer, 16, 0), 0);
    EXPECT_EQ(fourteen->ReadData(buffer, 4, 11), 0);
    ASSERT_EQ(fourteen->ReadData(buffer, 4, 10), 1);
    EXPECT_EQ(std::string(buffer, 4), "klmn");
    // Claims more than the file holds: refused without reading or allocating the claim.
    EXPECT_EQ(riff.GetAt(2)->ReadData(buffer, 2, 0), 0);
    // The chunk is stored as "four", so the lookup ignores case.
    EXPECT_NE(riff.FindChunk("FOUR"), nullptr);
    EXPECT_EQ(riff.FindChunk("five"), nullptr);
}

// Chunk 0 was read before Close and can still be read after it; chunk 1 was never read and returns
// 0 once the file is closed.
TEST(RiffFile, DataOutlivesTheOpenFileOnlyWhenCached) {
    TempDir dir;
    WriteFileBytes(dir.file("in"), RiffBuilder().Chunk("aaaa", Text("12")).Chunk("bbbb", Text("34")).Build());
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(dir.file("in").c_str(), "WAVE"), 1);
    char b[2];
    ASSERT_EQ(riff.GetAt(0)->ReadData(b, 2, 0), 1);
    riff.Close();
    EXPECT_EQ(riff.GetAt(0)->ReadData(b, 2, 0), 1);
    EXPECT_EQ(riff.GetAt(1)->ReadData(b, 2, 0), 0);
}

// The form is asked for as "wave" and the file says "WAVE"; Read still accepts it.
TEST(RiffFile, RewritesTheFileItWasReadFrom) {
    TempDir dir;
    const std::string path = dir.file("in.wav");
    WriteFileBytes(path, RiffBuilder().Chunk("fmt ", Text("format")).Chunk("data", Text("abc"), false).Build());
    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(path.c_str(), "wave"), 1);
    riff.AddChunk("note", 2)->SetData("hi");
    ASSERT_EQ(riff.Write(path.c_str(), "WAVE"), 1);
    // The rewritten file keeps the old one's permissions: a private file stays private.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Chunks nobody read were copied from the old file; the odd one got its pad byte.
    EXPECT_EQ(ReadFileBytes(path),
              RiffBuilder().Chunk("fmt ", Text("format")).Chunk("data", Text("abc")).Chunk("note", Text("hi")).Build());
}

// Three writes that must fail: a chunk whose bytes were never set, a chunk that claims 1000 bytes
// its file does not hold, and a path in a folder that does not exist.
TEST(RiffFile, FailedWriteKeepsWhatWasThere) {
    TempDir dir;
    const std::string path = dir.file("keep.wav");
    const Bytes before = RiffBuilder().Chunk("data", Text("old!")).Build();
    WriteFileBytes(path, before);

    C_RiffFile noData;
    noData.AddChunk("data", 4);  // its bytes were never set
    EXPECT_EQ(noData.Write(path.c_str(), "WAVE"), 0);
    EXPECT_EQ(ReadFileBytes(path), before);

    // A chunk that claims more than its file holds cannot be copied.
    WriteFileBytes(dir.file("broken"), RiffBuilder().RawChunk("data", 1000, Text("ab")).Build());
    C_RiffFile broken;
    ASSERT_EQ(broken.Read(dir.file("broken").c_str(), "WAVE"), 1);
    EXPECT_EQ(broken.Write(path.c_str(), "WAVE"), 0);
    EXPECT_EQ(ReadFileBytes(path), before);

    C_RiffFile fine;
    fine.AddChunk("data", 1)->SetData("x");
    EXPECT_EQ(fine.Write(dir.file("no/such/folder/out.wav").c_str(), "WAVE"), 0);
    // Two entries, keep.wav and broken: the failed writes left no files of their own.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// A nested labl chunk takes 8 header bytes + 1 data byte + 1 pad byte = 10. The LIST length set by
// AddChunk must equal that total for Write to succeed.
TEST(RiffFile, NestedChunksStandInForMissingData) {
    TempDir dir;
    C_RiffFile riff;
    C_RiffChunk* list = riff.AddChunk("LIST", 4 + 10);
    C_RiffChunkList& nested = list->GetNestedList();
    auto* inner = new C_RiffChunk("labl", 1);
    inner->SetData("z");
    nested.Add(inner);
    // The nested chunks take 10 bytes: a 14-byte header promise does not match.
    EXPECT_EQ(riff.Write(dir.file("bad").c_str(), "WAVE"), 0);

    C_RiffFile good;
    C_RiffChunk* outer = good.AddChunk("LIST", 10);
    auto* only = new C_RiffChunk("labl", 1);
    only->SetData("z");
    outer->GetNestedList().Add(only);
    ASSERT_EQ(good.Write(dir.file("good").c_str(), "WAVE"), 1);
    EXPECT_EQ(ReadFileBytes(dir.file("good")),
              RiffBuilder().Chunk("LIST", Concat({Text("labl"), U32s({1}), Text("z"), Bytes{0}})).Build());
}

// The shared check from ReplaceChecks.h drives the writer lambda, which reports success as true,
// on a file named out.wav.
TEST(RiffFile, WriteReplacesTheFileSafely) {
    testing_support::ExpectSafeReplace(
        [](const std::string& path) {
            C_RiffFile riff;
            riff.AddChunk("data", 8)->SetData("12345678");
            return riff.Write(path.c_str(), "WAVE") == 1;
        },
        "out.wav");
}
