// The Microsoft and IMA ADPCM readers: output sizes, hand-built blocks with values worked out
// from the published rules, refusals, and a sample-exact comparison with sox where it exists.
#include "audio/model/AdpcmWavReaders.h"

#include <gtest/gtest.h>

#include "testkit/WavFileBuilder.h"
#include "test_support.h"
#include "audio/model/WavFile.h"

using riff_test::Bytes;
using riff_test::RiffBuilder;
using namespace wav_test;

namespace {

// Builds codec info from a fmt chunk at 8000 Hz; 2 is the WAVE format tag for MS ADPCM, and
// SetFormatBytes must return 1 for the info to be usable.
C_WavFileCodecInfo MsInfo(uint16_t channels, uint16_t align, uint16_t perBlock) {
    C_WavFileCodecInfo info;
    Bytes fmt = MsFmt(channels, 8000, align, perBlock);
    EXPECT_EQ(info.SetFormatBytes(2, fmt.data(), fmt.size()), 1);
    return info;
}

// The same for IMA ADPCM, WAVE format tag 17.
C_WavFileCodecInfo ImaInfo(uint16_t channels, uint16_t align, uint16_t perBlock) {
    C_WavFileCodecInfo info;
    Bytes fmt = ImaFmt(channels, 8000, align, perBlock);
    EXPECT_EQ(info.SetFormatBytes(17, fmt.data(), fmt.size()), 1);
    return info;
}

// Mono Microsoft ADPCM block header: predictor, delta, sample 1, sample 2.
Bytes MsHeader(uint8_t predictor, int16_t delta, int16_t s1, int16_t s2) {
    // Written little-endian, 7 bytes in all, the size of a mono MS block header.
    Bytes out;
    LeWriter w(out);
    w.U8(predictor);
    w.I16(delta);
    w.I16(s1);
    w.I16(s2);
    return out;
}

// Decodes one block into room for the given count of 16-bit samples and returns them; the
// decoder's return code goes to result when one is asked for.
std::vector<int16_t> DecodeBlock(C_MSADPCMEncDec& codec, const C_WavFileCodecInfo& info, const Bytes& block,
                                 size_t samples, int* result = nullptr) {
    // Two bytes per sample; Decode takes byte counts for both sizes.
    Bytes out(samples * 2, 0);
    int rc = codec.Decode(info, block.data(), out.data(), static_cast<uint32_t>(block.size()),
                          static_cast<uint32_t>(out.size()));
    if (result) *result = rc;
    return Samples16(out.data(), out.size());
}

}  // namespace

// The compared counts are bytes, two per sample. MS mono: a 7-byte header gives 2 samples and
// every further byte gives 2, so a 20-byte rest gives 2 + 2 * 13 = 28 samples. MS stereo: a
// 14-byte header gives 4, and 16 further bytes give 32, for 36 in all.
TEST(AdpcmOutputSize, FullAndPartialBlocks) {
    struct Case {
        const char* name;
        C_WavFileCodecInfo info;
        uint32_t input;
        uint64_t bytes;
    };
    // IMA: a 4-byte header per channel gives one sample, and each 4-byte group of a channel gives
    // 8, so 16 bytes give 1 + 3 * 8 = 25. A stereo rest of 12 bytes has one group for the left
    // channel only, so only the two header samples count. With 9 samples per block, a 200-byte
    // rest is capped at 9.
    const Case cases[] = {
        {"3 full MS blocks", MsInfo(1, 256, 500), 768, 3000},
        {"20 more bytes", MsInfo(1, 256, 500), 788, 2 * (1500 + 2 * 20 - 12)},
        {"rest shorter than the header adds nothing", MsInfo(1, 256, 500), 768 + 6, 3000},
        {"stereo MS partial", MsInfo(2, 512, 500), 512 + 30, 2 * (1000 + 60 - 24)},
        {"IMA full blocks", ImaInfo(1, 256, 505), 512, 2 * 1010},
        {"nothing at all", ImaInfo(1, 256, 505), 0, 0},
        // An IMA partial block holds its header sample and 8 samples per whole 4-byte group.
        {"IMA rest of 16 bytes", ImaInfo(1, 256, 505), 512 + 16, 2 * (1010 + 25)},
        {"IMA rest of 7 bytes holds the header sample only", ImaInfo(1, 256, 505), 512 + 7, 2 * 1011},
        {"IMA rest shorter than the header", ImaInfo(1, 256, 505), 512 + 3, 2 * 1010},
        {"IMA stereo rest of 40 bytes", ImaInfo(2, 512, 505), 512 + 40, 2 * (1010 + 2 * 33)},
        {"IMA stereo group held by one channel only", ImaInfo(2, 512, 505), 512 + 12, 2 * (1010 + 2)},
        {"IMA partial block capped at the block's samples", ImaInfo(1, 256, 9), 256 + 200, 2 * (9 + 9)},
    };
    for (const Case& c : cases) EXPECT_EQ(C_MSADPCMEncDec::GetDecodedSampleCount(c.info, c.input), c.bytes) << c.name;
}

TEST(MsAdpcmDecode, HeaderSamplesThenPredictedNibbles) {
    C_MSADPCMEncDec codec;
    // Predictor 1 (512, -256): prediction = 2 x sample 1 - sample 2.
    Bytes block = MsHeader(1, 16, 100, 50);
    // Nibbles are read high first and are signed, so 0xF is -1.
    block.push_back(0x17);  // +1, +7
    block.push_back(0xF0);  // -1, 0
    std::vector<int16_t> out = DecodeBlock(codec, MsInfo(1, 11, 6), block, 6);
    // 50, 100 from the header; 2*100-50 + 1*16 = 166 (delta 16*230>>8 = 14 -> 16);
    // 2*166-100 + 7*16 = 344 (delta 16*614>>8 = 38); 2*344-166 - 38 = 484 (delta 38*230>>8 = 34);
    // 2*484-344 + 0 = 624.
    EXPECT_EQ(out, (std::vector<int16_t>{50, 100, 166, 344, 484, 624}));
}

TEST(MsAdpcmDecode, StereoInterleavesChannelsNibbleByNibble) {
    C_MSADPCMEncDec codec;
    Bytes block;
    LeWriter w(block);
    // Stereo headers interleave each field by channel: predictors, then deltas, then sample 1,
    // then sample 2.
    w.U8(0);  // predictors: (256, 0) keeps sample 1
    w.U8(0);
    w.I16(16);  // deltas
    w.I16(32);
    w.I16(10);  // sample 1
    w.I16(-10);
    w.I16(1);  // sample 2
    w.I16(-1);
    w.U8(0x12);  // left +1, right +2
    std::vector<int16_t> out = DecodeBlock(codec, MsInfo(2, 15, 3), block, 6);
    // Output starts with both sample-2 values, then both sample-1 values. The left channel
    // predicts 10 and adds 1 * 16 to reach 26; the right predicts -10 and adds 2 * 32 to reach 54.
    EXPECT_EQ(out, (std::vector<int16_t>{1, -1, 10, -10, 26, 54}));
}

TEST(MsAdpcmDecode, SaturatesAndStopsAtTheOutputRoom) {
    C_MSADPCMEncDec codec;
    // Predictor 0 predicts sample 1, 30000; nibble 7 times delta 20000 adds 140000, which
    // saturates at 32767.
    Bytes block = MsHeader(0, 20000, 30000, 0);
    block.push_back(0x77);
    // There is room for only 3 samples, so the second nibble of 0x77 is never decoded.
    std::vector<int16_t> out = DecodeBlock(codec, MsInfo(1, 8, 4), block, 3);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 30000, 32767}));
}

TEST(ImaAdpcmDecode, StereoBlockStartsWithBothHeaderSamples) {
    C_DVIADPCMCodec codec;
    Bytes block;
    LeWriter w(block);
    // Each IMA channel header is a 16-bit sample, a step index and a reserved byte.
    w.I16(1000);  // left header: sample, step index 0
    w.U8(0);
    w.U8(0);
    w.I16(-1000);  // right header: step index 10 (step 19)
    w.U8(10);
    w.U8(0);
    // Data comes in 4-byte groups that alternate left and right, with nibbles read low first, so
    // 0x71 gives 1 then 7.
    w.U32(0x00000071);  // left: nibbles 1, 7, then zeros
    w.U32(0x0000000C);  // right: nibble 12 (-4), then zeros
    std::vector<int16_t> out = DecodeBlock(codec, ImaInfo(2, 16, 9), block, 18);
    ASSERT_EQ(out.size(), 18u);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -1000);
    // Left, step 7: nibble 1 -> +(0 + 1) = 1001, index 0; nibble 7 -> +(0+7+3+1) = 1012, index 8 (step 16).
    EXPECT_EQ(out[2], 1001);
    EXPECT_EQ(out[4], 1012);
    EXPECT_EQ(out[6], 1014);  // nibble 0 with step 16: +2
    // Right, step 19: nibble 12 -> -(2 + 19) = -1021.
    EXPECT_EQ(out[3], -1021);
}

TEST(AdpcmDecode, HeaderValuesPastTheTablesAreRefused) {
    int rc = -1;
    C_MSADPCMEncDec ms;
    DecodeBlock(ms, MsInfo(1, 8, 4), MsHeader(7, 16, 0, 0), 4, &rc);  // 7 coefficient pairs: 0..6
    EXPECT_EQ(rc, 0);
    // A refused block returns 0, and LastError names the offending index.
    EXPECT_NE(ms.LastError().find("predictor index 7"), std::string::npos) << ms.LastError();

    C_DVIADPCMCodec ima;
    // The step index byte is 89, one past the end of the 89-entry IMA step table; 88 is the
    // largest index accepted.
    Bytes block = {0, 0, 89, 0, 0, 0, 0, 0};
    DecodeBlock(ima, ImaInfo(1, 8, 9), block, 9, &rc);
    EXPECT_EQ(rc, 0);
    block[2] = 88;
    DecodeBlock(ima, ImaInfo(1, 8, 9), block, 9, &rc);
    EXPECT_EQ(rc, 1);
}

TEST(AdpcmWavFile, BadBlockHeaderFailsTheSampleLoad) {
    testing_support::TempDir dir;
    Bytes data = MsHeader(9, 16, 0, 0);
    // Padded to the 8-byte block that the fmt chunk below declares.
    data.resize(8, 0);
    const std::string path =
        Write(dir, "bad.wav", RiffBuilder().Chunk("fmt ", MsFmt(1, 8000, 8, 4)).Chunk("data", data).Build());
    C_WavFile* f = new C_WavFile;
    // Load succeeds on the header alone. The bad predictor shows only when LoadData decodes the
    // samples, and its error reaches GetLastError.
    ASSERT_EQ(f->Load(path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(f->GetCodecKind(), 3);
    EXPECT_EQ(f->LoadData(0), 0);
    EXPECT_NE(f->GetLastError().find("predictor index 9"), std::string::npos) << f->GetLastError();
    f->Release();
}

TEST(AdpcmWavFile, SampleCountsFollowTheBlocksInTheFile) {
    // Three 256-byte mono blocks of 500 samples, then a rest of 0, 20 or 5 bytes.
    auto file = [](size_t rest) {
        Bytes data;
        for (int b = 0; b < 3; ++b) {
            Bytes block = MsHeader(0, 16, 0, 0);
            block.resize(256, 0x11);
            data.insert(data.end(), block.begin(), block.end());
        }
        Bytes partial = MsHeader(0, 16, 0, 0);
        // Padding to at least 7 bytes first and then cutting to the rest gives a whole header when
        // the rest is 20 and a cut header when it is 5.
        partial.resize(std::max<size_t>(rest, 7), 0x11);
        partial.resize(rest);
        data.insert(data.end(), partial.begin(), partial.end());
        return RiffBuilder().Chunk("fmt ", MsFmt(1, 8000, 256, 500)).Chunk("data", data).Build();
    };
    // 1528 = 1500 + 28 from the 20-byte rest, as in the size table; 5 bytes do not reach a header
    // and add nothing.
    const std::pair<size_t, uint32_t> cases[] = {{0, 1500}, {20, 1528}, {5, 1500}};
    testing_support::TempDir dir;
    for (auto [rest, samples] : cases) {
        C_WavFile* f = new C_WavFile;
        ASSERT_EQ(f->OpenWithData(Write(dir, "ms.wav", file(rest)).c_str(), 0), 1) << f->GetLastError();
        EXPECT_EQ(f->GetWavInfo()->GetSampleCount(), samples) << rest;
        // The file reports 16-bit decoded samples.
        EXPECT_EQ(f->GetWavInfo()->GetBitsPerSample(), 16);
        // Every nibble is +1: each block climbs by its delta from the header's zeros.
        EXPECT_EQ(Samples16(f->GetSampleData(), 8), (std::vector<int16_t>{0, 0, 16, 32}));
        f->Release();
    }
}

// Files encoded by sox, decoded by both sox and us.
class AdpcmAgainstSox : public ::testing::TestWithParam<const char*> {};

TEST_P(AdpcmAgainstSox, DecodesSampleExact) {
    // The test is skipped rather than failed when sox is absent.
    if (!testing_support::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    testing_support::TempDir dir;
    const std::string source = testing_support::SourceDir() + "/tests/data/speech/speech2_8k.wav";
    const std::string encoded = dir.file("encoded.wav");
    const std::string decoded = dir.file("decoded.wav");
    auto run = [](std::vector<std::string> args) {
        testing_support::RunResult r = testing_support::RunProgram("sox", args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
    };
    // Encodes a mono copy with the parameter's codec, then has sox decode it to 16-bit PCM for
    // reference.
    run({source, "-c", "1", "-e", GetParam(), encoded});
    run({encoded, "-e", "signed-integer", "-b", "16", decoded});

    C_WavFile* ours = new C_WavFile;
    C_WavFile* theirs = new C_WavFile;
    ASSERT_EQ(ours->OpenWithData(encoded.c_str(), 0), 1) << ours->GetLastError();
    ASSERT_EQ(theirs->OpenWithData(decoded.c_str(), 0), 1);
    std::vector<int16_t> a = Samples16(ours->GetSampleData(), ours->GetWavInfo()->GetDataSize());
    std::vector<int16_t> b = Samples16(theirs->GetSampleData(), theirs->GetWavInfo()->GetDataSize());

    // Our count is the block arithmetic over the data chunk; sox may stop earlier at the length
    // its "fact" chunk gives.
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(encoded.c_str(), "WAVE"), 1);
    C_WavFileCodecInfo info;
    Bytes fmt(riff.FindChunk("fmt ")->GetLength());
    riff.FindChunk("fmt ")->ReadData(fmt.data(), static_cast<uint32_t>(fmt.size()), 0);
    // The format tag comes from our file, so the info matches what our file decoded.
    ASSERT_EQ(info.SetFormatBytes(ours->GetFormatTag(), fmt.data(), fmt.size()), 1);
    EXPECT_EQ(2 * a.size(), C_MSADPCMEncDec::GetDecodedSampleCount(info, riff.FindChunk("data")->GetLength()));
    EXPECT_EQ(ours->GetWavInfo()->GetBitsPerSample(), 16);
    // Ours may be longer but never shorter; requiring more than 10000 reference samples keeps the
    // comparison meaningful before ours is cut to the sox length.
    ASSERT_GE(a.size(), b.size());
    ASSERT_GT(b.size(), 10000u);
    a.resize(b.size());
    EXPECT_EQ(a, b);
    ours->Release();
    theirs->Release();
}

// The data chunk of a sox-encoded file cut to every kind of partial last block: sox and we agree
// on every sample, mono and stereo.
TEST(ImaAdpcmAgainstSox, PartialLastBlocksDecodeSampleExact) {
    if (!testing_support::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    testing_support::TempDir dir;
    const std::string source = testing_support::SourceDir() + "/tests/data/speech/speech2_8k.wav";
    for (const size_t channels : {1u, 2u}) {
        const std::string encoded = dir.file("encoded.wav");
        testing_support::RunResult r =
            testing_support::RunProgram("sox", {source, "-c", std::to_string(channels), "-e", "ima-adpcm", encoded});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        C_RiffFile riff;
        ASSERT_EQ(riff.Read(encoded.c_str(), "WAVE"), 1);
        Bytes fmt(riff.FindChunk("fmt ")->GetLength());
        riff.FindChunk("fmt ")->ReadData(fmt.data(), static_cast<uint32_t>(fmt.size()), 0);
        Bytes data(riff.FindChunk("data")->GetLength());
        riff.FindChunk("data")->ReadData(data.data(), static_cast<uint32_t>(data.size()), 0);
        // The test takes the sox IMA blocks to be 256 bytes per channel.
        const size_t align = 256 * channels;
        ASSERT_GT(data.size(), 3 * align);
        // Rests inside the header, at and around whole groups of each channel, and the longest.
        for (const size_t rest : {size_t{1}, size_t{3}, 4 * channels, 4 * channels + 3, 8 * channels, 8 * channels + 5,
                                  16 * channels, 16 * channels + 1, size_t{100}, align - 1}) {
            const std::string name = std::to_string(channels) + " channel(s), rest " + std::to_string(rest);
            // Keeps two whole blocks, then the rest bytes of the third.
            const Bytes cutData(data.begin(), data.begin() + static_cast<long>(2 * align + rest));
            const std::string cut =
                Write(dir, "cut.wav", RiffBuilder().Chunk("fmt ", fmt).Chunk("data", cutData).Build());
            const std::string decoded = dir.file("decoded.wav");
            r = testing_support::RunProgram("sox", {cut, "-e", "signed-integer", "-b", "16", decoded});
            ASSERT_EQ(r.exitCode, 0) << r.output;

            C_WavFile* ours = new C_WavFile;
            C_WavFile* theirs = new C_WavFile;
            ASSERT_EQ(ours->OpenWithData(cut.c_str(), 0), 1) << ours->GetLastError();
            ASSERT_EQ(theirs->OpenWithData(decoded.c_str(), 0), 1);
            EXPECT_EQ(Samples16(ours->GetSampleData(), ours->GetWavInfo()->GetDataSize()),
                      Samples16(theirs->GetSampleData(), theirs->GetWavInfo()->GetDataSize()))
                << name;
            ours->Release();
            theirs->Release();
        }
    }
}

// Test names must be alphanumeric, so the hyphenated parameters are named by their first letter:
// Ms or Ima.
INSTANTIATE_TEST_SUITE_P(Sox, AdpcmAgainstSox, ::testing::Values("ms-adpcm", "ima-adpcm"),
                         [](const auto& info) { return std::string(info.param[0] == 'm' ? "Ms" : "Ima"); });
