// The encoder stand-in's codec table: the encoder file layout, round trips through the final
// file, refused codecs and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "WavFileBuilder.h"
#include "audio/WavFile.h"
#include "audio/WavFileFormat.h"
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

// The encoder file fixed up as the converter does it, for the table's neutral tags.
std::vector<uint8_t> FixUp(const std::vector<uint8_t>& encoderFile, int codec) {
    testing_support::TempDir dir;
    const std::string path = dir.file("out.bin");
    testing_support::WriteFileBytes(path, std::vector<unsigned char>(encoderFile.begin(), encoderFile.end()));
    if (codec != 224) {
        uint16_t code = static_cast<uint16_t>(codec);
        const S_EncoderParams params = DefaultEncoderParams();
        EXPECT_EQ(FixEncoderOutputHeader(path, &code, kFixCodecMode, &params), E_FixResult::Fixed);
        EXPECT_EQ(code, codec);
    }
    const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(RavelencStreams, RoundTripThroughTheFinalFileOfEachCodec) {
    struct Row {
        int codec;
        const char* tag;  // "" for the container that is final already
        double minSnr;
    };
    const Row rows[] = {{5, "WP16", 200.0}, {14, "WLP8", 25.0}, {7, "WMD4", 25.0}, {128, "WIMA", 18.0}, {224, "", 18.0}};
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
        const std::vector<uint8_t> final = FixUp(file, r.codec);
        EXPECT_EQ(le::Get16(final.data()), r.codec);
        std::vector<int16_t> back;
        uint32_t rate = 0;
        ASSERT_TRUE(DecodeEncodedResource(final, back, &rate, &error)) << error;
        EXPECT_EQ(rate, 8000u);
        ASSERT_EQ(back.size(), pcm.size());
        EXPECT_GE(SnrDb(pcm, back), r.minSnr);
    }
}

TEST(RavelencStreams, OtherCodecsAreRefusedByName) {
    for (int codec : {8, 47, 64, 80, 96, 144, 0}) {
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
    const std::string cut = Write(
        dir, "cut.wav", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).RawChunk("data", 4000, Pcm16(mono)).Build());
    std::string error;
    EXPECT_FALSE(EncodeSpeechFile(cut, dir.file("cut.bin"), 5, &error));
    EXPECT_NE(error.find("The data chunk runs past the end of the file!"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut.bin")));
}

TEST(RavelencStreams, DamagedFilesAreErrors) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeSpeechSamples(Speechlike(100), 8000, 5, file, nullptr));
    std::vector<uint8_t> final = FixUp(file, 5);
    std::vector<int16_t> pcm;
    uint32_t rate = 0;
    std::string error;
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(final.begin(), final.begin() + 11),
        std::vector<uint8_t>(final.begin(), final.end() - 1),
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
