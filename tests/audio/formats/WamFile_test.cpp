// "WADM" files: the 22-byte stream header, the file-size rule, the write mode as encoder flags,
// and decoding every stored code.
#include <gtest/gtest.h>

#include <vector>

#include "ByteFields.h"
#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/formats/WamFile.h"
#include "common/LeBytes.h"
#include "test_support.h"

using sound_builder::ChipSound;
using sound_builder::SaveWith;
using sound_builder::SoundRef;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using Bytes = std::vector<unsigned char>;

}  // namespace

TEST(WamFile, HeaderAndCodesAreTheCodecsStream) {
    TempDir dir;
    const std::vector<uint16_t> source = speech_like::Make(801, 8000);
    for (int mode : {0, 1, 2}) {
        SoundRef sound(ChipSound(source));
        sound->GetWriteParam()->SetWriteMode(mode);
        const std::string path = dir.file("a.wam");
        ASSERT_TRUE(SaveWith<C_WamFile>(sound.get(), path)) << mode;

        C_ADPCMEncDec codec(12, 64);
        std::vector<uint8_t> codes(codec.GetEncodedSize(801, mode));
        const uint32_t n =
            codec.Encode(801, source.data(), codes.data(), static_cast<uint32_t>(codes.size()), mode, nullptr);
        codes.resize(n);

        const Bytes file = ReadFileBytes(path);
        // The file is the 22-byte header followed directly by the n code bytes the codec returned,
        // with nothing added.
        ASSERT_EQ(file.size(), 22u + n) << mode;
        const Bytes header(file.begin(), file.begin() + 18);
        // Fields are little-endian 16-bit words; 0x40, 0x1F is 8000, the sample rate read back
        // below, and the header-size word reads 22.
        const Bytes expected{'W', 'A', 'D', 'M', 101, 0, 22, 0, 1, 0, 12, 0, 4, 0, 0x40, 0x1F, 0x48, 0x0D};
        EXPECT_EQ(header, expected) << mode;
        // Bytes 18 to 21 hold the sample count, twice the code bytes, since each stored byte
        // decodes to two samples.
        EXPECT_EQ(testing_support::U32At(file, 18), 2 * n) << mode;
        EXPECT_EQ(Bytes(file.begin() + 22, file.end()), Bytes(codes.begin(), codes.end())) << mode;

        C_WamFile loaded;
        ASSERT_TRUE(loaded.OpenWithData(path.c_str(), 0));
        EXPECT_EQ(loaded.GetFormatId(), 3);
        EXPECT_EQ(loaded.GetCodecKind(), 2);
        EXPECT_EQ(loaded.GetDataOffset(), 22u);
        I_WavInfo* info = loaded.GetWavInfo();
        EXPECT_EQ(info->GetSampleRate(), 8000u);
        EXPECT_EQ(info->GetBitsPerSample(), 12);
        EXPECT_FALSE(info->IsSigned());
        // Every code decodes to a sample: lead-in and end sequence included.
        ASSERT_EQ(info->GetSampleCount(), 2 * n);
        std::vector<uint16_t> expectedSamples(2 * n);
        // The output buffer holds 2n 16-bit samples, so its capacity of 4 * n is given in bytes.
        codec.Decode(codes.data(), n, expectedSamples.data(), 4 * n, nullptr);
        const auto raw = sound_builder::RawContainers(loaded.GetWavData());
        EXPECT_EQ(std::vector<uint16_t>(raw.begin(), raw.end()), expectedSamples) << mode;
    }
}

// A 16-bit stereo source is converted for coding into a copy. The caller's sound must keep its
// values, and the file loads back as one channel at 16000 Hz.
TEST(WamFile, SixteenBitStereoIsConvertedAndTheSoundLeftAsItWas) {
    TempDir dir;
    SoundRef sound(sound_builder::FromValues(sound_builder::Stereo16(), {1000, 3000, -2000, -4000, 0, 0}));
    const auto before = sound_builder::Values(sound.get());
    ASSERT_TRUE(SaveWith<C_WamFile>(sound.get(), dir.file("a.wam")));
    EXPECT_EQ(sound_builder::Values(sound.get()), before);
    C_WamFile loaded;
    ASSERT_TRUE(loaded.OpenWithData(dir.file("a.wam").c_str(), 0));
    EXPECT_EQ(loaded.GetWavInfo()->GetChannels(), 1);
    EXPECT_EQ(loaded.GetWavInfo()->GetSampleRate(), 16000u);
}

// The intact file passes LoadHeader first, so each later refusal comes from the one damaged field
// or length in that copy.
TEST(WamFile, LoadRefusesFilesWhoseSizeDisagreesWithTheCount) {
    TempDir dir;
    SoundRef sound(ChipSound(speech_like::Make(100, 8000)));
    const std::string path = dir.file("a.wam");
    ASSERT_TRUE(SaveWith<C_WamFile>(sound.get(), path));
    const Bytes good = ReadFileBytes(path);
    {
        C_WamFile file;
        EXPECT_EQ(file.LoadHeader(path.c_str(), nullptr), 1);
    }
    // One byte more or one less breaks the rule that the file is 22 bytes plus half the stored
    // count.
    Bytes longer = good;
    longer.push_back(0);
    Bytes shorter(good.begin(), good.end() - 1);
    Bytes hugeCount = good;
    // Byte 21 is the high byte of the count at offsets 18 to 21.
    hugeCount[21] = 0xFF;  // count far beyond the file
    Bytes tag = good;
    tag[0] = 'X';
    Bytes headerSize = good;
    // Offset 6 is the header-size word, which must read 22.
    headerSize[6] = 24;
    // The last case, 21 bytes, stops inside the header.
    for (const Bytes& bad : {longer, shorter, hugeCount, tag, headerSize, Bytes(good.begin(), good.begin() + 21)}) {
        WriteFileBytes(path, bad);
        C_WamFile file;
        EXPECT_EQ(file.OpenWithData(path.c_str(), 0), 0) << bad.size();
    }
}
