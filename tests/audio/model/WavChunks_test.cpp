/*
 * Checks the readers and writers of the RIFF metadata chunks: cue points, the sampler chunk, the
 * "adtl" label list, raw extra chunks and the text-info stub. Each reader is fed chunks built in
 * memory, or read back from a file made with RiffBuilder. Many of these chunks give counts and
 * sizes that claim more than their bytes hold. The tests check that only what is present is taken,
 * that a read replaces or keeps earlier contents as it should, and that writing gives exact bytes.
 * The last test cuts a full WAV at every byte and runs every reader over each prefix.
 */
#include "audio/model/WavChunks.h"

#include <gtest/gtest.h>

#include "testkit/RiffBuilder.h"
#include "test_support.h"

using namespace riff_test;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// A chunk for writing, its bytes taken back out after a WriteChunk.
Bytes Written(C_RiffChunk& chunk) {
    // The buffer is sized from the chunk's own length. An empty chunk skips ReadData, and a failed
    // read gives an empty result, so the comparison with the expected bytes fails visibly.
    Bytes out(chunk.GetLength());
    if (!out.empty() && !chunk.ReadData(out.data(), chunk.GetLength(), 0)) return {};
    return out;
}

// A chunk that holds the given bytes, as the reader would find it.
std::unique_ptr<C_RiffChunk> ChunkOf(const char* id, const Bytes& payload) {
    // The length given is the payload size, so GetLength equals payload.size(); SetData is called
    // only when there are bytes to give it.
    auto chunk = std::make_unique<C_RiffChunk>(id, static_cast<uint32_t>(payload.size()));
    if (!payload.empty()) chunk->SetData(payload.data());
    return chunk;
}

// Reads every chunk of a file with the reader that owns its id, as the WAV loader does.
struct ChunkReaders {
    // One channel of 16-bit samples at 8000 Hz. The cue and sampler readers keep a pointer to it,
    // so it is declared first and is built before them.
    C_WavInfo info{8000, 0, 1, 16, 16, 1};
    C_WavDataCueInfo cues{&info};
    C_WavDataSamplerInfo sampler{&info};
    C_WavDataListInfo list;
    // The extra-chunk store is reference counted: it is made with new and ended with Release in
    // the destructor, never deleted directly.
    C_WavDataExtraChunkInfo* extra = new C_WavDataExtraChunkInfo;
    ~ChunkReaders() { extra->Release(); }

    // Dispatches by exact four-character id; fmt, data and any other chunk are passed over. Every
    // reader runs even on a truncated file, so each must cope with chunks whose bytes are missing.
    void ReadAll(C_RiffFile& riff) {
        for (int i = 0; i < riff.GetCount(); ++i) {
            C_RiffChunk* c = riff.GetAt(i);
            if (c->IdEquals("cue ")) cues.ReadChunk(c);
            else if (c->IdEquals("smpl")) sampler.ReadChunk(c);
            else if (c->IdEquals("LIST")) list.ReadChunk(c);
            else if (c->IdEquals("WIOD")) extra->AddChunkFromRiff("WIOD", c);
        }
    }
};

}  // namespace

// ---- cue points ---------------------------------------------------------------------------

struct CueCountCase {
    const char* name;
    Bytes payload;
    int expectedPoints;
};

class CueCount : public testing::TestWithParam<CueCountCase> {};

// The point set beforehand must be gone after the read, since a read replaces the list; ReadChunk
// answers 1 even when the chunk held no readable point.
TEST_P(CueCount, ReadsOnlyThePointsTheChunkHolds) {
    C_WavDataCueInfo cues;
    cues.SetCuePoint(99, 1, "data", 0, 0, 1);  // replaced by the read
    auto chunk = ChunkOf("cue ", GetParam().payload);
    EXPECT_EQ(cues.ReadChunk(chunk.get()), 1);
    EXPECT_EQ(cues.GetCount(), GetParam().expectedPoints);
}

// A cue chunk is a 4-byte count followed by 24 bytes per point. ThousandIn28Bytes claims 1000
// points, but its 4 + 24 = 28 bytes hold one. FewerAnnounced holds two points but claims one, and
// the count wins. PointCutShort claims two with only 23 bytes, one short of a point, so none is
// read. NoCount and Empty are shorter than the count itself.
INSTANTIATE_TEST_SUITE_P(
    Chunks, CueCount,
    testing::Values(CueCountCase{"ThousandIn28Bytes", CuePayload({{1, 10, "data", 0, 0, 10}}, 1000), 1},
                    CueCountCase{"AsAnnounced", CuePayload({{1, 1, "data", 0, 0, 1}, {2, 2, "data", 0, 0, 2}}), 2},
                    CueCountCase{"FewerAnnounced", CuePayload({{1, 1, "data", 0, 0, 1}, {2, 2, "data", 0, 0, 2}}, 1),
                                 1},
                    CueCountCase{"PointCutShort", Concat({CuePayload({}, 2), Bytes(23, 1)}), 0},
                    CueCountCase{"NoCount", Bytes{1, 0}, 0}, CueCountCase{"Empty", Bytes{}, 0}),
    [](const testing::TestParamInfo<CueCountCase>& info) { return info.param.name; });

// Points are written in list order after the count; each is id, position, four-byte chunk id,
// chunk start, block start and sample offset.
TEST(WavDataCueInfo, WritesEveryPointInListOrder) {
    C_WavDataCueInfo cues;
    cues.SetCuePoint(7, 800, "data", 0, 0, 800);
    cues.SetCuePoint(3, 100, "da", 1, 2, 3);
    cues.SetCuePoint(7, 900, "dataXYZ", 4, 5, 6);  // same id: replaced in place
    ASSERT_EQ(cues.GetCount(), 2);
    // The chunk id is kept to four characters: "dataXYZ" is stored as "data", and the shorter "da"
    // is kept as given.
    EXPECT_STREQ(cues.GetAt(1)->GetChunkId(), "da");
    EXPECT_STREQ(cues.GetAt(0)->GetChunkId(), "data");

    // The chunk is sized exactly from GetChunkSize: 4 + 2 × 24 = 52 bytes.
    C_RiffChunk chunk("cue ", cues.GetChunkSize());
    ASSERT_EQ(cues.WriteChunk(&chunk), 1);
    // Point 7 keeps first place but carries its new values 900, 4, 5 and 6; "da" is written
    // zero-filled to four bytes.
    EXPECT_EQ(Written(chunk), Concat({U32s({2, 7, 900}), Text("data"), U32s({4, 5, 6, 3, 100}), Bytes{'d', 'a', 0, 0},
                                      U32s({1, 2, 3})}));
    // A chunk of any length other than GetChunkSize is refused with 0.
    C_RiffChunk wrongSize("cue ", 4);
    EXPECT_EQ(cues.WriteChunk(&wrongSize), 0);

    // Reading what was written gives the same points.
    C_WavDataCueInfo again;
    // Reading back finds point 3 by id with all four of its numbers intact.
    again.ReadChunk(&chunk);
    ASSERT_EQ(again.GetCount(), 2);
    I_WavDataCuePoint* p = again.FindById(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPosition(), 100u);
    EXPECT_EQ(p->GetChunkStart(), 1u);
    EXPECT_EQ(p->GetBlockStart(), 2u);
    EXPECT_EQ(p->GetSampleOffset(), 3u);
}

// All duplicate ids are kept on read, and FindById answers with the later one: position 20, not
// 10.
TEST(WavDataCueInfo, DuplicateIdsAndRemoval) {
    auto chunk =
        ChunkOf("cue ", CuePayload({{5, 10, "data", 0, 0, 10}, {5, 20, "data", 0, 0, 20}, {9, 30, "data", 0, 0, 30}}));
    C_WavDataCueInfo cues;
    cues.ReadChunk(chunk.get());
    EXPECT_EQ(cues.GetCount(), 3);
    ASSERT_NE(cues.FindById(5), nullptr);
    EXPECT_EQ(cues.FindById(5)->GetPosition(), 20u);

    // Point 9 is the third list item: removal goes by cue point id, not list position.
    EXPECT_EQ(cues.RemoveById(9), 1);
    EXPECT_EQ(cues.FindById(9), nullptr);
    EXPECT_EQ(cues.RemoveById(9), 0);

    // Removing the earlier duplicate leaves the later one answering for the id.
    EXPECT_EQ(cues.RemoveAt(0), 1);
    ASSERT_NE(cues.FindById(5), nullptr);
    EXPECT_EQ(cues.FindById(5)->GetPosition(), 20u);
    // RemoveAt with an index past the two remaining points answers 0.
    EXPECT_EQ(cues.RemoveAt(5), 0);
    // Clear empties the list, so HasCuePoints and FindById both report nothing afterwards.
    cues.Clear();
    EXPECT_EQ(cues.HasCuePoints(), 0);
    EXPECT_EQ(cues.FindById(5), nullptr);
}

// ---- sampler ------------------------------------------------------------------------------

TEST(WavDataSamplerInfo, LoopsAddedAndRemovedKeepTheHeaderCount) {
    // Stereo 16-bit gives 4 bytes per frame, so loop sample positions 100 and 200 give start and
    // end bytes 400 and 800.
    C_WavInfo stereo16(8000, 0, 2, 16, 16, 1);
    C_WavDataSamplerInfo sampler(&stereo16);
    sampler.SetManufacturer(1);
    sampler.SetMidiUnityNote(60);
    // AddLoop answers the new number of loops.
    EXPECT_EQ(sampler.AddLoop(1, 0, 100, 200, 0, 0), 1);
    EXPECT_EQ(sampler.AddLoop(2, 1, 300, 400, 5, 6), 2);
    EXPECT_EQ(sampler.GetLoopAt(0)->GetStartByte(), 400u);
    EXPECT_EQ(sampler.GetLoopAt(0)->GetEndByte(), 800u);
    // Only loop 2 remains, and an index past it answers 0.
    EXPECT_EQ(sampler.RemoveLoopAt(0), 1);
    EXPECT_EQ(sampler.RemoveLoopAt(3), 0);
    // Two bytes of sampler-specific data follow the loops when the chunk is written.
    sampler.SetSamplerDataSize(2);

    C_RiffChunk chunk("smpl", sampler.GetChunkSize());
    // A 36-byte header, one 24-byte loop and the 2 data bytes make 62.
    ASSERT_EQ(chunk.GetLength(), 36u + 24 + 2);
    ASSERT_EQ(sampler.WriteChunk(&chunk), 1);
    // Header words: manufacturer 1, product 0, period 0, unity note 60, three zeros, loop count 1
    // and data size 2. Then come loop 2's six words and two zero data bytes.
    EXPECT_EQ(Written(chunk), Concat({U32s({1, 0, 0, 60, 0, 0, 0, 1, 2}), U32s({2, 1, 300, 400, 5, 6}), Bytes{0, 0}}));

    // ClearLoops also brings the header's loop count to 0, while Reset goes further and clears
    // header fields such as the manufacturer.
    sampler.ClearLoops();
    EXPECT_EQ(sampler.GetHeaderLoopCount(), 0u);
    sampler.Reset();
    EXPECT_EQ(sampler.GetManufacturer(), 0u);
}

struct SamplerCase {
    const char* name;
    Bytes payload;
    int loops;
    uint32_t dataSize;
};

class SamplerRead : public testing::TestWithParam<SamplerCase> {};

// The header loop count is rewritten to the loops actually read, and the chunk size is recomputed
// from the loops and data found.
TEST_P(SamplerRead, ReadsOnlyWhatTheChunkHolds) {
    C_WavDataSamplerInfo sampler;
    auto chunk = ChunkOf("smpl", GetParam().payload);
    EXPECT_EQ(sampler.ReadChunk(chunk.get()), 1);
    EXPECT_EQ(sampler.GetLoopCount(), GetParam().loops);
    EXPECT_EQ(sampler.GetHeaderLoopCount(), static_cast<uint32_t>(GetParam().loops));
    EXPECT_EQ(sampler.GetSamplerDataSize(), GetParam().dataSize);
    EXPECT_EQ(sampler.GetChunkSize(), 36u + 24u * GetParam().loops + GetParam().dataSize);
}

// ThousandLoopsClaimed has one 24-byte loop after its header, so one loop is kept.
// HugeDataSizeClaimed gets the 4 bytes present instead of 0xFFFFFFF0. ShortHeader has 12 of the 36
// header bytes, so nothing is taken and the size stays 36.
INSTANTIATE_TEST_SUITE_P(
    Chunks, SamplerRead,
    testing::Values(
        SamplerCase{"OneLoopAndData",
                    Concat({U32s({0, 0, 0, 60, 0, 0, 0, 1, 3}), U32s({1, 0, 5, 9, 0, 0}), Bytes(3, 7)}), 1, 3},
        SamplerCase{"ThousandLoopsClaimed", Concat({U32s({0, 0, 0, 60, 0, 0, 0, 1000, 0}), U32s({1, 0, 5, 9, 0, 0})}),
                    1, 0},
        SamplerCase{"HugeDataSizeClaimed", Concat({U32s({0, 0, 0, 60, 0, 0, 0, 0, 0xFFFFFFF0}), Bytes(4, 0)}), 0, 4},
        SamplerCase{"ShortHeader", U32s({1, 2, 3}), 0, 0}),
    [](const testing::TestParamInfo<SamplerCase>& info) { return info.param.name; });

// ---- LIST "adtl" --------------------------------------------------------------------------

struct LabelCase {
    std::string text;
    uint32_t size;
    Bytes textBytes;
};

class LabelLayout : public testing::TestWithParam<LabelCase> {};

// A label is written as "labl", its size, the cue id and the zero-filled text. The "ltxt" after it
// is 20 bytes: cue id 4, length 1234 and twelve zero bytes.
TEST_P(LabelLayout, WritesSizeAndZeroFilledText) {
    const LabelCase& c = GetParam();
    C_WavDataListInfo list;
    ASSERT_EQ(list.AddLabel(4, c.text.c_str()), 1);
    list.AddText(4, 1234);
    C_RiffChunk chunk("LIST", list.GetChunkSize());
    ASSERT_EQ(list.WriteChunk(&chunk), 1);
    EXPECT_EQ(Written(chunk), Concat({Text("adtl"), Text("labl"), U32s({c.size, 4}), c.textBytes, Text("ltxt"),
                                      U32s({20, 4, 1234, 0, 0, 0})}));
}

// Text bytes are the length rounded down to even plus two, and the size adds the 4-byte id. So
// "abcd" and "abcde" both give 6 text bytes and size 10, and "" gives 2 bytes and size 6.
INSTANTIATE_TEST_SUITE_P(Texts, LabelLayout,
                         testing::Values(LabelCase{"abcd", 10, Concat({Text("abcd"), Bytes{0, 0}})},
                                         LabelCase{"abcde", 10, Concat({Text("abcde"), Bytes{0}})},
                                         LabelCase{"", 6, Bytes{0, 0}},
                                         LabelCase{"(1,2)", 10, Concat({Text("(1,2)"), Bytes{0}})}));

// AddLabel refuses null and 64 characters; 63 is the longest it accepts.
TEST(WavDataListInfo, LabelsAreAtMost63Characters) {
    C_WavDataListInfo list;
    EXPECT_EQ(list.AddLabel(1, std::string(64, 'x').c_str()), 0);
    EXPECT_EQ(list.AddLabel(1, nullptr), 0);
    EXPECT_EQ(list.AddLabel(1, std::string(63, 'x').c_str()), 1);

    // Read back: an 80-character label from another tool reads as its first 63.
    auto chunk =
        ChunkOf("LIST", Concat({Text("adtl"), Label(2, std::string(80, 'y')), Label(3, "SILENCE"), LabelText(3, 500)}));
    // The read replaces the 63-character label added above, leaving only the chunk's two labels.
    ASSERT_EQ(list.ReadChunk(chunk.get()), 1);
    ASSERT_EQ(list.GetLabelCount(), 2);
    uint32_t id = 0;
    // The 80-character label is cut to its first 63 characters, and GetLabel also hands back its
    // cue id.
    EXPECT_EQ(std::string(list.GetLabel(0, &id)), std::string(63, 'y'));
    EXPECT_EQ(id, 2u);
    EXPECT_STREQ(list.GetLabel(1, &id), "SILENCE");
    // An index past the labels gives null.
    EXPECT_EQ(list.GetLabel(2, &id), nullptr);
    EXPECT_EQ(list.FindTextLength(3), 500u);
    // Cue 2 has no "ltxt", so its text length reads as 0.
    EXPECT_EQ(list.FindTextLength(2), 0u);
}

struct ListCase {
    const char* name;
    Bytes payload;
    int answer;
    std::vector<std::string> labels;
    int texts;
};

class ListRead : public testing::TestWithParam<ListCase> {};

// The label added before the read shows whether the read replaced the labels (an "adtl" list) or
// left them (anything else).
TEST_P(ListRead, WalksOnlyWhatIsThere) {
    const ListCase& c = GetParam();
    C_WavDataListInfo list;
    list.AddLabel(77, "kept unless read");
    auto chunk = ChunkOf("LIST", c.payload);
    EXPECT_EQ(list.ReadChunk(chunk.get()), c.answer);
    std::vector<std::string> labels;
    for (int i = 0; i < list.GetLabelCount(); ++i) labels.push_back(list.GetLabel(i, nullptr));
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(list.GetTextCount(), c.texts);
}

// An "INFO" list is no label list and leaves the old label. Unknown sub-chunks are stepped over
// with their pad byte, and a last odd-sized sub-chunk may lack its pad. A sub-chunk claiming more
// than the list holds ends the walk but keeps what came before. A 2-byte "labl" is too short for
// its id and is not taken. A 4-byte "ltxt" leaves only the text before it counted. A bare "adtl"
// clears the labels, while two bytes with no list type change nothing.
INSTANTIATE_TEST_SUITE_P(
    Chunks, ListRead,
    testing::Values(
        ListCase{"InfoListChangesNothing",
                 Concat({Text("INFO"), SubChunk("INAM", 4, Text("abc"))}),
                 1,
                 {"kept unless read"},
                 0},
        ListCase{"OtherSubChunksPassedOver",
                 Concat({Text("adtl"), SubChunk("note", 5, Concat({U32s({1}), Text("z"), Bytes{0}})), Label(1, "a")}),
                 1,
                 {"a"},
                 0},
        ListCase{"OddSizeWithoutPadAtTheEnd",
                 Concat({Text("adtl"), SubChunk("labl", 5, Concat({U32s({1}), Text("q")}))}),
                 1,
                 {"q"},
                 0},
        ListCase{"SubChunkLongerThanTheList",
                 Concat({Text("adtl"), Label(1, "ok"), SubChunk("labl", 1000, Concat({U32s({2}), Text("zz")}))}),
                 1,
                 {"ok"},
                 0},
        ListCase{"LabelShorterThanItsId",
                 Concat({Text("adtl"), Label(1, "ok"), SubChunk("labl", 2, Bytes{1, 0})}),
                 1,
                 {"ok"},
                 0},
        ListCase{"TextShorterThanItsFields",
                 Concat({Text("adtl"), LabelText(1, 9), SubChunk("ltxt", 4, U32s({2})), LabelText(3, 9)}),
                 1,
                 {},
                 1},
        ListCase{"HeaderOnly", Text("adtl"), 1, {}, 0},
        ListCase{"NoListType", Bytes{'a', 'd'}, 1, {"kept unless read"}, 0}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// ---- extra chunks -------------------------------------------------------------------------

TEST(WavDataExtraChunkInfo, KeepsRawChunksByExactId) {
    // Duplicate ids are kept in order, and null data is accepted only with length 0.
    C_WavDataExtraChunkInfo* extra = new C_WavDataExtraChunkInfo;
    EXPECT_EQ(extra->AddChunk("WIOD", "one", 3), 1);
    EXPECT_EQ(extra->AddChunk("VXLW", nullptr, 0), 1);
    EXPECT_EQ(extra->AddChunk("WIOD", "two", 3), 1);
    EXPECT_EQ(extra->AddChunk("MIOW", nullptr, 5), 0);
    EXPECT_EQ(extra->GetCount(), 3);
    // Ids match exactly, case included.
    EXPECT_EQ(extra->FindChunk("wiod"), nullptr);

    const uint8_t* bytes = nullptr;
    ASSERT_NE(extra->FindChunk("WIOD"), nullptr);
    // GetData answers the length and sets the pointer. With two "WIOD" chunks held, FindChunk
    // gives the first.
    EXPECT_EQ(extra->FindChunk("WIOD")->GetData(&bytes), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 3), "one");
    // The id is compared over its four characters only.
    EXPECT_EQ(std::string(extra->GetAt(1)->GetChunkId(), 4), "VXLW");

    // RemoveChunk drops the first chunk with the id, so "two" is now the one found; an id not held
    // answers 0.
    EXPECT_EQ(extra->RemoveChunk("WIOD"), 1);
    extra->FindChunk("WIOD")->GetData(&bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 3), "two");
    EXPECT_EQ(extra->RemoveChunk("VXLI"), 0);
    extra->Release();
}

// The third chunk announces 0x7FFFFFF0 bytes but holds three. The RIFF reader still lists it, but
// AddChunkFromRiff refuses it, so only the two complete chunks are kept, the empty one with length
// 0.
TEST(WavDataExtraChunkInfo, CopiesRiffChunksTheFileReallyHolds) {
    TempDir dir;
    WriteFileBytes(
        dir.file("in"),
        RiffBuilder().Chunk("VXLI", Text("light")).Chunk("VXLW", {}).RawChunk("WIOD", 0x7FFFFFF0, Text("cut")).Build());
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(dir.file("in").c_str(), "WAVE"), 1);
    ASSERT_EQ(riff.GetCount(), 3);
    C_WavDataExtraChunkInfo* extra = new C_WavDataExtraChunkInfo;
    EXPECT_EQ(extra->AddChunkFromRiff("VXLI", riff.GetAt(0)), 1);
    EXPECT_EQ(extra->AddChunkFromRiff("VXLW", riff.GetAt(1)), 1);
    EXPECT_EQ(extra->AddChunkFromRiff("WIOD", riff.GetAt(2)), 0);
    EXPECT_EQ(extra->GetCount(), 2);
    const uint8_t* bytes = nullptr;
    EXPECT_EQ(extra->FindChunk("VXLI")->GetData(&bytes), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 5), "light");
    EXPECT_EQ(extra->FindChunk("VXLW")->GetData(&bytes), 0u);
    extra->Release();
}

// The LIST chunk claims 1000 bytes in a shorter file. The list reader answers 1 but keeps its own
// label. The cue and sampler readers, fed the same chunk, take nothing: no points and a bare
// 36-byte sampler size.
TEST(WavChunks, ChunksLongerThanTheirFileReadAsNothing) {
    TempDir dir;
    WriteFileBytes(dir.file("in"),
                   RiffBuilder().RawChunk("LIST", 1000, Concat({Text("adtl"), Label(1, "(1,2)")})).Build());
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(dir.file("in").c_str(), "WAVE"), 1);
    ASSERT_EQ(riff.GetCount(), 1);
    C_WavDataListInfo list;
    list.AddLabel(5, "mine");
    EXPECT_EQ(list.ReadChunk(riff.GetAt(0)), 1);
    ASSERT_EQ(list.GetLabelCount(), 1);
    EXPECT_STREQ(list.GetLabel(0, nullptr), "mine");

    C_WavDataCueInfo cues;
    EXPECT_EQ(cues.ReadChunk(riff.GetAt(0)), 1);
    EXPECT_EQ(cues.GetCount(), 0);
    C_WavDataSamplerInfo sampler;
    EXPECT_EQ(sampler.ReadChunk(riff.GetAt(0)), 1);
    EXPECT_EQ(sampler.GetChunkSize(), 36u);
}

// The text-info object holds no data: value 0 and size 4. Reading a null chunk answers 1, and
// writing one answers 0.
TEST(WavDataTextInfo, AnswersItsConstants) {
    C_WavDataTextInfo text;
    EXPECT_EQ(text.GetValue(), 0);
    EXPECT_EQ(text.GetChunkSize(), 4u);
    EXPECT_EQ(text.ReadChunk(nullptr), 1);
    EXPECT_EQ(text.WriteChunk(nullptr), 0);
}

// ---- whole files, cut at every byte -------------------------------------------------------

TEST(WavChunks, EveryPrefixOfAWavWithMetadataReadsCleanly) {
    // Six chunks: the format, ten data bytes, two cue points, one sampler loop, two labels with
    // one text length, and a raw "WIOD" chunk.
    const Bytes full =
        RiffBuilder()
            .Chunk("fmt ", U32s({0x00010001, 8000, 16000, 0x00100002}))
            .Chunk("data", Bytes(10, 0x11))
            .Chunk("cue ", CuePayload({{1, 2, "data", 0, 0, 2}, {2, 4, "data", 0, 0, 4}}))
            .Chunk("smpl", Concat({U32s({0, 0, 125000, 60, 0, 0, 0, 1, 0}), U32s({1, 0, 1, 3, 0, 0})}))
            .Chunk("LIST", Concat({Text("adtl"), Label(1, "(1,2)"), Label(2, "SILENCE"), LabelText(2, 3)}))
            .Chunk("WIOD", Text("curve"))
            .Build();
    TempDir dir;
    const std::string path = dir.file("cut.wav");
    // Every length from 0 to the full size is written and read. Below the 12-byte RIFF header Read
    // fails; from there on it succeeds with whatever chunks it finds, and all readers run over
    // them.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        WriteFileBytes(path, Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
        C_RiffFile riff;
        int read = riff.Read(path.c_str(), "WAVE");
        ASSERT_EQ(read, cut >= 12 ? 1 : 0) << cut;
        ChunkReaders readers;
        readers.ReadAll(riff);
        // Only the uncut file has known contents to check; for shorter prefixes just the reads
        // themselves are exercised.
        if (cut < full.size()) continue;
        EXPECT_EQ(riff.GetCount(), 6);
        EXPECT_EQ(readers.cues.GetCount(), 2);
        EXPECT_EQ(readers.sampler.GetLoopCount(), 1);
        EXPECT_EQ(readers.list.GetLabelCount(), 2);
        EXPECT_EQ(readers.list.FindTextLength(2), 3u);
        EXPECT_NE(readers.extra->FindChunk("WIOD"), nullptr);
    }
}
