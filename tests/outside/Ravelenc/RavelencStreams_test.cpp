// The encoder stand-in's codec table: the encoder file layout, round trips through the final
// file, refused codecs and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "GoldenHash.h"
#include "testkit/WavFileBuilder.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "converter/EncoderOutput.h"
#include "outside/Ravelenc/RavelencStreams.h"
#include "test_support.h"

namespace {

std::vector<int16_t> Speechlike(size_t count) {
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = i / 8000.0;
        pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 300 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) +
                                      2500 * std::sin(2 * M_PI * 1250 * t));
    }
    return pcm;
}

double SnrDb(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        signal += double(a[i]) * a[i];
        noise += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    }
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

// The encoder file fixed up as the converter does it: `code` is the code the converter starts
// the fix-up with, `stored` the one the file must end up with.
std::vector<uint8_t> FixUp(const std::vector<uint8_t>& encoderFile, int code, int stored,
                           const S_EncoderParams& params = DefaultEncoderParams()) {
    testing_support::TempDir dir;
    const std::string path = dir.file("out.bin");
    testing_support::WriteFileBytes(path, std::vector<unsigned char>(encoderFile.begin(), encoderFile.end()));
    const std::string fixed = dir.file("fixed.bin");
    if (code != 224) {
        uint16_t caller = static_cast<uint16_t>(code);
        EXPECT_EQ(PublishEncoderOutput(path, fixed, &caller, kFixCodecMode, &params), E_FixResult::Fixed);
    }
    const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(code != 224 ? fixed : path);
    EXPECT_GE(bytes.size(), 2u);
    if (bytes.size() >= 2) {
        EXPECT_EQ(le::Get16(bytes.data()), stored);
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Each codec through the converter's fix-up (defaults: offset 28 is 0, offset 32 is 1, no loop)
// and back. The first code is the converter's before the fix-up (its 96->112 and 64->160 rules).
TEST(RavelencStreams, RoundTripThroughTheFinalFileOfEachCodec) {
    struct Row {
        int codec;
        const char* tag;  // "" for the container that is final already
        int code, stored;
        double minSnr;
    };
    const Row rows[] = {{5, "WP16", 5, 5, 200.0},      {14, "WLP8", 14, 14, 25.0},   {7, "WMD4", 7, 7, 25.0},
                        {128, "WIMA", 128, 128, 18.0}, {224, "", 224, 224, 18.0},    {8, "WEVS", 8, 9, 18.0},
                        {47, "WQXS", 47, 47, 20.0},    {64, "EQXO", 160, 66, 20.0},  {80, "EQXL", 80, 81, 20.0},
                        {96, "WQXV", 112, 112, 20.0},  {144, "EQOS", 144, 178, 20.0}};
    const std::vector<int16_t> pcm = Speechlike(4001);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.codec);
        ASSERT_TRUE(CanEncodeCodec(r.codec));
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(EncodeSpeechSamples(pcm, 8000, r.codec, file, &error)) << error;
        if (*r.tag) {
            EXPECT_EQ(std::memcmp(file.data(), r.tag, 4), 0);
            EXPECT_EQ(le::Get16(file.data() + 4), 8000);
            EXPECT_EQ(le::Get32(file.data() + 6), 4001u);
        }
        const std::vector<uint8_t> final = FixUp(file, r.code, r.stored);
        std::vector<int16_t> back;
        uint32_t rate = 0;
        ASSERT_TRUE(DecodeEncodedResource(final, back, &rate, &error)) << error;
        EXPECT_EQ(rate, 8000u);
        ASSERT_EQ(back.size(), pcm.size());
        const double snr = SnrDb(pcm, back);
        RecordProperty("snr_" + std::to_string(r.codec), std::to_string(snr));
        EXPECT_GE(snr, r.minSnr);
    }
}

// The transform coders follow the job's bits per sample: 320 x the rate bits a frame, so the
// file never shrinks as the rate grows and the sound comes back closer; rates the coder cannot
// take are refused by name.
TEST(RavelencStreams, TransformCodersFollowTheBitRate) {
    const std::vector<int16_t> pcm = Speechlike(8000);
    S_EncoderParams params = DefaultEncoderParams();
    size_t lastSize = 0;
    double lowSnr = 0, highSnr = 0;
    for (int tenths = 5; tenths <= 30; ++tenths) {
        SCOPED_TRACE(tenths);
        params.bitRate80 = static_cast<float>(tenths / 10.0);
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(EncodeSpeechSamples(pcm, 8000, 80, file, &error, &params)) << error;
        // Header, u16 budget, 26 frames (25 and the coder's delay) of 32 x tenths bits.
        EXPECT_EQ(file.size(), 10u + 2u + 26u * 4u * static_cast<size_t>(tenths));
        EXPECT_EQ(le::Get16(file.data() + 10), 32 * tenths);
        EXPECT_GT(file.size(), lastSize);
        lastSize = file.size();
        std::vector<int16_t> back;
        uint32_t rate = 0;
        ASSERT_TRUE(DecodeEncodedResource(FixUp(file, 80, 81), back, &rate, &error)) << error;
        ASSERT_EQ(back.size(), pcm.size());
        (tenths == 5 ? lowSnr : highSnr) = SnrDb(pcm, back);
    }
    EXPECT_GT(highSnr, lowSnr + 3.0);  // measured 21.6 dB at 0.5, 26.2 dB at 3.0
    for (const float bad : {0.0f, -1.0f, 3.5f, std::numeric_limits<float>::quiet_NaN()}) {
        params.bitRate144 = bad;
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(EncodeSpeechSamples(pcm, 8000, 144, file, &error, &params));
        EXPECT_EQ(error.rfind("Codec 144 cannot code at ", 0), 0u) << error;
    }
}

// The companions beside the output: events and silent stretches for the codecs whose final
// codes carry them, nothing for the others; a failed write leaves nothing behind.
TEST(RavelencStreams, CompanionFilesBesideTheOutput) {
    testing_support::TempDir dir;
    std::vector<int16_t> pcm = Speechlike(4000);
    std::fill(pcm.begin() + 1000, pcm.begin() + 1500, int16_t{0});
    const std::string source = wav_test::Write(dir, "in.wav",
                                               riff_test::RiffBuilder()
                                                   .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
                                                   .Chunk("data", wav_test::Pcm16(pcm))
                                                   .Build());
    S_EncoderJob job;
    job.silenceLimitLength = 100;
    std::string error;
    ASSERT_TRUE(EncodeSpeechFile(source, dir.file("Audio_A.qxos"), 144, &error, &job)) << error;
    EXPECT_EQ(testing_support::ReadFileBytes(dir.file("Audio_A.evo")), (std::vector<unsigned char>{0, 0}));
    const std::vector<unsigned char> seg = testing_support::ReadFileBytes(dir.file("Audio_A.seg"));
    ASSERT_GE(seg.size(), 2u);
    // The zeroed stretch, perhaps widened by quiet neighbours of the sine.
    ASSERT_EQ(le::Get16(seg.data()), 1);
    ASSERT_EQ(seg.size(), 10u);
    EXPECT_LE(le::Get32(seg.data() + 2), 1000u);
    EXPECT_GE(le::Get32(seg.data() + 6), 1499u);
    EXPECT_LT(le::Get32(seg.data() + 6), 1510u);

    // QXO carries them only where the fix-up appends them (offset 32 is 1).
    job.params.alternateCodes32 = 0;
    ASSERT_TRUE(EncodeSpeechFile(source, dir.file("Audio_B.qxo"), 64, &error, &job)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("Audio_B.evo")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Audio_B.seg")));

    // A companion that cannot be written takes the output with it.
    std::filesystem::create_directory(dir.file("Audio_C.seg"));
    EXPECT_FALSE(EncodeSpeechFile(source, dir.file("Audio_C.evo"), 8, &error, &job));
    EXPECT_EQ(error, "Cannot write " + dir.file("Audio_C.seg"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Audio_C.evo")));

    // An output that cannot be opened is named.
    EXPECT_FALSE(EncodeSpeechFile(source, dir.file("missing/Audio_D.p16"), 5, &error, &job));
    EXPECT_EQ(error, "Cannot write " + dir.file("missing/Audio_D.p16"));
}

// A file already at the output (the converter's draft of its job before) is written over: the
// output holds this job's bytes alone, whether the old file was longer or shorter.
TEST(RavelencStreams, OutputWrittenOverAnOldFileHoldsTheNewBytesAlone) {
    testing_support::TempDir dir;
    const std::string source = wav_test::Write(dir, "in.wav",
                                               riff_test::RiffBuilder()
                                                   .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
                                                   .Chunk("data", wav_test::Pcm16(Speechlike(4000)))
                                                   .Build());
    std::string error;
    ASSERT_TRUE(EncodeSpeechFile(source, dir.file("fresh.md4"), 7, &error)) << error;
    const std::vector<unsigned char> fresh = testing_support::ReadFileBytes(dir.file("fresh.md4"));
    for (const size_t old : {fresh.size() * 3, size_t{5}}) {
        SCOPED_TRACE(old);
        testing_support::WriteFileBytes(dir.file("draft.md4"), std::vector<unsigned char>(old, 0xA5));
        ASSERT_TRUE(EncodeSpeechFile(source, dir.file("draft.md4"), 7, &error)) << error;
        EXPECT_EQ(testing_support::ReadFileBytes(dir.file("draft.md4")), fresh);
    }
}

// A long sound is coded a piece at a time and read from its file as it goes: every codec's file
// and companions keep the bytes the whole-sound coders wrote, over piece ends that fall inside a
// coder's frame, block or code byte and a last piece of odd length. The second sound is long
// enough for the silent stretches to be scanned in parts.
TEST(RavelencStreams, LongSoundsKeepTheirGoldenBytes) {
    const auto sound = [](size_t count) {
        std::vector<int16_t> pcm = Speechlike(count);
        for (size_t at = 30011; at + 4000 < count; at += 700001)
            std::fill_n(pcm.begin() + static_cast<ptrdiff_t>(at), 4000, int16_t{3});
        return pcm;
    };
    struct Row {
        size_t samples;
        int codec;
        const char* extension;
        uint64_t golden;
    };
    const Row rows[] = {
        {2142077, 5, ".p16", 0xae6ed653baf42be2ull},    {2142077, 14, ".lp8", 0x27e79524d2dbb512ull},
        {2142077, 7, ".md4", 0xc69afc7086d73d03ull},    {2142077, 128, ".ima", 0x833ec118275f85a1ull},
        {2142077, 224, ".qxa", 0x348c4a284d5f2a75ull},  {2142077, 8, ".evs", 0x8fe4be2ce9511f08ull},
        {2142077, 47, ".qxs", 0x645a1b3cfedb57a8ull},   {2142077, 64, ".qxo", 0x52d547a217b0ecf6ull},
        {2142077, 80, ".qxl", 0x84b65f0d478e87a8ull},   {2142077, 96, ".qxv", 0xb62e509a7a525275ull},
        {2142077, 144, ".qxos", 0x49d5214581c84029ull}, {4300001, 8, ".evs", 0x196be1c245b37cf8ull},
        {4300001, 224, ".qxa", 0x6384b8797768b539ull},
    };
    testing_support::TempDir dir;
    std::string source;
    size_t made = 0;
    S_EncoderJob job;
    job.silencePcmRange = 4;
    job.silenceLimitLength = 100;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.samples << " samples, codec " << r.codec);
        if (made != r.samples) {
            source = wav_test::Write(dir, "long.wav",
                                     riff_test::RiffBuilder()
                                         .Chunk("fmt ", wav_test::FmtRecord(1, 1, 16000, 16))
                                         .Chunk("data", wav_test::Pcm16(sound(r.samples)))
                                         .Build());
            made = r.samples;
        }
        const std::string output = dir.file(std::string("Audio") + r.extension);
        std::string error;
        ASSERT_TRUE(EncodeSpeechFile(source, output, r.codec, &error, &job)) << error;
        std::vector<unsigned char> bytes = testing_support::ReadFileBytes(output);
        for (const char* companion : {".evo", ".seg"}) {
            const std::string path = std::filesystem::path(output).replace_extension(companion).string();
            if (!std::filesystem::exists(path)) continue;
            const std::vector<unsigned char> more = testing_support::ReadFileBytes(path);
            bytes.insert(bytes.end(), more.begin(), more.end());
            std::filesystem::remove(path);
        }
        EXPECT_EQ(testing_support::Fnv1a(bytes), r.golden);
    }
}

TEST(RavelencStreams, OtherCodecsAreRefusedByName) {
    for (int codec : {2, 130, 160, 0}) {
        EXPECT_FALSE(CanEncodeCodec(codec));
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(EncodeSpeechSamples(Speechlike(10), 8000, codec, file, &error));
        EXPECT_EQ(error, "Codec " + std::to_string(codec) + " is not supported by this encoder");
        EXPECT_TRUE(file.empty());
    }
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(EncodeSpeechSamples(Speechlike(10), 96000, 5, file, &error));
    EXPECT_NE(error.find("96000"), std::string::npos);
}

// The samples the audio library reads from a WAV, mixed to mono and made 16-bit: what the
// encoder must encode whichever way it reads the file.
std::vector<int16_t> LibrarySamples(const std::string& path) {
    C_WavFileFormat::InstallFormatWriter();
    auto* file = new C_WavFile;
    std::vector<int16_t> pcm;
    if (file->OpenWithData(path.c_str(), 0) && file->GetWavData()->MixToMono() &&
        file->GetWavData()->ConvertFormatInPlace(16, 16, 1, nullptr))
        pcm = wav_test::Samples16(file->GetSampleData(), 2 * file->GetWavInfo()->GetSampleCount());
    file->Release();
    return pcm;
}

// Plain 16-bit mono files are read straight into the samples, every other one through the
// whole sound; both give the encoder what the library reads, and a file whose data runs past
// its end is refused with the library's reason.
TEST(RavelencStreams, EncodesWhatTheLibraryReadsFromEachKindOfWav) {
    using riff_test::RiffBuilder;
    using namespace wav_test;
    const std::vector<int16_t> mono = Speechlike(301);
    Bytes stereo;
    for (int16_t s : mono) {
        const Bytes pair = Pcm16({s, static_cast<int16_t>(-s / 3)});
        stereo.insert(stereo.end(), pair.begin(), pair.end());
    }
    Bytes eightBit;
    for (int16_t s : mono) eightBit.push_back(static_cast<uint8_t>((s >> 8) + 128));
    Bytes odd = Pcm16(mono);
    odd.push_back(0x7F);  // a stray byte: no sample
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"mono 16-bit", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Chunk("data", Pcm16(mono)).Build()},
        // Read in stretches of 8 MiB side by side: one and a bit.
        {"mono 16-bit, long", RiffBuilder()
                                  .Chunk("fmt ", FmtRecord(1, 1, 8000, 16))
                                  .Chunk("data", Pcm16(Speechlike((size_t{8} << 20) / 2 + 1001)))
                                  .Build()},
        {"odd data, chunk after it", RiffBuilder()
                                         .Chunk("fmt ", FmtRecord(1, 1, 8000, 16))
                                         .Chunk("data", odd)
                                         .Chunk("note", riff_test::Text("abc"))
                                         .Build()},
        {"stereo 16-bit", RiffBuilder().Chunk("fmt ", FmtRecord(1, 2, 8000, 16)).Chunk("data", stereo).Build()},
        {"mono 8-bit", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 8)).Chunk("data", eightBit).Build()},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Write(dir, "in.wav", c.file);
        const std::vector<int16_t> expected = LibrarySamples(source);
        ASSERT_FALSE(expected.empty());
        std::vector<uint8_t> want;
        ASSERT_TRUE(EncodeSpeechSamples(expected, 8000, 5, want, nullptr));
        std::string error;
        ASSERT_TRUE(EncodeSpeechFile(source, dir.file("out.bin"), 5, &error)) << error;
        const std::vector<unsigned char> got = testing_support::ReadFileBytes(dir.file("out.bin"));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
    }
    const std::string cut =
        Write(dir, "cut.wav",
              RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).RawChunk("data", 4000, Pcm16(mono)).Build());
    std::string error;
    EXPECT_FALSE(EncodeSpeechFile(cut, dir.file("cut.bin"), 5, &error));
    EXPECT_NE(error.find("The data chunk runs past the end of the file!"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut.bin")));
}

TEST(RavelencStreams, DamagedFilesAreErrors) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeSpeechSamples(Speechlike(100), 8000, 5, file, nullptr));
    std::vector<uint8_t> final = FixUp(file, 5, 5);
    std::vector<int16_t> pcm;
    uint32_t rate = 0;
    std::string error;
    // A transform stream: cut short, a budget the coder has no frames of, a sample count that
    // wraps the frame count.
    std::vector<uint8_t> qxl;
    ASSERT_TRUE(EncodeSpeechSamples(Speechlike(700), 8000, 80, qxl, nullptr));
    qxl = FixUp(qxl, 80, 81);
    std::vector<uint8_t> oddBudget = qxl, hugeCount = qxl;
    le::Put16(oddBudget.data() + 12, 488);
    le::Put32(hugeCount.data() + 8, 0xFFFFFFFFu);
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(final.begin(), final.begin() + 11),
        std::vector<uint8_t>(final.begin(), final.end() - 1),
        std::vector<uint8_t>(qxl.begin(), qxl.end() - 1),
        oddBudget,
        hugeCount,
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(DecodeEncodedResource(b, pcm, &rate, &error));
        EXPECT_FALSE(error.empty());
    }
    final[0] = 99;
    EXPECT_FALSE(DecodeEncodedResource(final, pcm, &rate, &error));
    EXPECT_EQ(error, "Resource code 99 is not one this reader knows");
}

}  // namespace
