/*
 * Checks the figures C_WavInfo derives from rate, data size, channels, significant bits and
 * container bits, including zero inputs and very large sizes, then its conversion to S_WaveFormat
 * and back through bytes, and CopyFrom of all six stored fields.
 */
#include "audio/model/WavInfo.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A default record has the signed flag set, and its zero fields yield zero figures.
TEST(WavInfo, NewRecordIsEmptyAndSigned) {
    C_WavInfo info;
    EXPECT_EQ(info.IsSigned(), 1);
    EXPECT_EQ(info.GetSampleCount(), 0u);
    EXPECT_EQ(info.GetDurationMs(), 0u);
    EXPECT_EQ(info.GetBytesPerSecond(), 0u);
}

struct FigureCase {
    uint32_t rate, size;
    uint16_t channels, bits, container;
    uint32_t count, durationMs, bytesPerSample, blockAlign, bytesPerSecond;
};

TEST(WavInfo, DerivedFigures) {
    // In the last row, 0xF0000000 bytes of 2-byte samples give 0x78000000 samples; times 1000 over
    // 16000 Hz that is 125829120 ms, which only comes out if the product is not wrapped to 32
    // bits.
    const FigureCase cases[] = {
        {16000, 32000, 1, 16, 16, 16000, 1000, 2, 2, 32000},
        {16000, 3, 1, 16, 16, 1, 0, 2, 2, 32000},                              // a partial container does not count
        {8000, 100, 2, 8, 8, 50, 6, 1, 2, 16000},                              // 6.25 ms truncates
        {16000, 64000, 2, 12, 16, 16000, 1000, 2, 4, 64000},                   // chip samples in 16-bit containers
        {0, 100, 1, 16, 16, 50, 0, 2, 2, 0},                                   // no rate, no duration
        {16000, 100, 1, 16, 0, 0, 0, 0, 0, 0},                                 // no container, no samples
        {16000, 100, 0, 16, 16, 0, 0, 2, 0, 0},                                // no channels, no samples
        {16000, 0xF0000000u, 1, 16, 16, 0x78000000u, 125829120, 2, 2, 32000},  // beyond 512 MB
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.channels << " ch, " << c.container);
        // The argument order is rate, data size, channels, significant bits, container bits and
        // signed flag, as CopyFrom's getters confirm below.
        C_WavInfo info(c.rate, c.size, c.channels, c.bits, c.container, 1);
        EXPECT_EQ(info.GetSampleCount(), c.count);
        EXPECT_EQ(info.GetDurationMs(), c.durationMs);
        EXPECT_EQ(info.GetBytesPerSample(), c.bytesPerSample);
        EXPECT_EQ(info.GetBlockAlign(), c.blockAlign);
        EXPECT_EQ(info.GetBytesPerSecond(), c.bytesPerSecond);
    }
}

TEST(WavInfo, WaveFormatOfChipSamplesCarriesTheSignificantBits) {
    C_WavInfo info(16000, 64000, 2, 12, 16, 0);
    S_WaveFormat f;
    // Block align is 2 channels times 2 container bytes, so 4, and bytes per second 16000 × 4 =
    // 64000, while bitsPerSample keeps the 12 significant bits rather than the container's 16.
    info.ToWaveFormat(&f);
    std::array<uint8_t, 16> bytes{};
    f.ToBytes(bytes.data());
    const std::array<uint8_t, 16> expected = {0x01, 0x00, 0x02, 0x00, 0x80, 0x3E, 0x00, 0x00,
                                              0x00, 0xFA, 0x00, 0x00, 0x04, 0x00, 0x0C, 0x00};
    EXPECT_EQ(bytes, expected);

    const S_WaveFormat back = S_WaveFormat::FromBytes(bytes.data());
    EXPECT_EQ(back.formatTag, 1);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.sampleRate, 16000u);
    EXPECT_EQ(back.bytesPerSecond, 64000u);
    EXPECT_EQ(back.blockAlign, 4);
    EXPECT_EQ(back.bitsPerSample, 12);
}

TEST(WavInfo, CopyFromTakesAllSixFields) {
    C_WavInfo source(22050, 1234, 2, 8, 8, 0);
    C_WavInfo copy;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.GetSampleRate(), 22050u);
    EXPECT_EQ(copy.GetDataSize(), 1234u);
    EXPECT_EQ(copy.GetChannels(), 2);
    EXPECT_EQ(copy.GetBitsPerSample(), 8);
    EXPECT_EQ(copy.GetContainerBits(), 8);
    EXPECT_EQ(copy.IsSigned(), 0);
    // A null source is ignored, so the fields copied earlier stay.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.GetSampleRate(), 22050u);
}

}  // namespace
