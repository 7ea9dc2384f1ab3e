// The encoder stand-in's codec table: the encoder file layout, round trips through the final
// file, refused codecs and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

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
