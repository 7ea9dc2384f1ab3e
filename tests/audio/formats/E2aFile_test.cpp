// "WE2A": its stream, put behind the ROM-bin preamble, decodes with the chip-side decoder to the
// container's decoded-back words (the carried prediction state included); 16-bit samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/formats/E2aFile.h"
#include "audio/formats/RomBinDecoders.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

TEST(E2aFile, StreamDecodesWithTheRomBinDecoderToTheDecodedBackWords) {
    std::vector<uint16_t> samples(64 * 40 + 21);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>(2048 + std::lround(1500 * std::sin(i * 0.17) * std::sin(i * 0.009)));
    std::fill(samples.begin() + 1000, samples.begin() + 1400, 2048);
    TempDir dir;
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddSilenceRegion(1000, 400);
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 500, nullptr, 2);   // inside audio
    sound->GetActionEventMgr()->AddEventBySamplePos(4, 1100, nullptr, 1);  // inside the silence
    const std::string path = dir.file("a.e2a");
    ASSERT_TRUE(SaveWith<C_E2aFile>(sound.get(), path));
    const std::vector<uint8_t> f = ReadFileBytes(path);
    ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "WE2A");
    EXPECT_EQ(le::Get16(f.data() + 36), 16);
    EXPECT_EQ(le::Get16(f.data() + 46), 16);
    EXPECT_EQ(le::Get16(f.data() + 60), 3);
    const uint32_t n = le::Get32(f.data() + 72), at = le::Get32(f.data() + 48), words = le::Get32(f.data() + 52);
    std::vector<uint16_t> back;
    for (uint32_t i = 0; i < words; ++i) back.push_back(le::Get16(f.data() + at + 2 * i));
    ASSERT_EQ(back.size(), samples.size());

    std::vector<uint8_t> blob = {'W', 'E', '2', 'A', 0x40, 0x1F};
    blob.insert(blob.end(), f.begin() + 76, f.begin() + 76 + n);
    auto decoder = C_RBFDecoder::DetectDecoder(blob.data(), blob.size());
    ASSERT_TRUE(decoder);
    std::vector<uint16_t> decoded;
    ASSERT_TRUE(decoder->Decode(blob.data() + 6, blob.size() - 6, &decoded));
    ASSERT_EQ(decoded.size(), back.size());
    for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(decoded[i], back[i]) << i;
    const std::vector<S_RomBinEvent> events = {{500, 3, 2}, {1100, 4, 1}};
    EXPECT_EQ(decoder->Events(), events);

    // The silence is the midpoint; the sound keeps its shape (DC removed, 12 to 16 bits).
    for (uint32_t i = 1000; i < 1400; ++i) ASSERT_EQ(back[i], 0x8000) << i;
    double signal = 0, noise = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double s = (samples[i] - 2048.0) * 16;
        signal += s * s;
        noise += std::pow(s - (back[i] - 32768.0), 2);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 20.0);

    C_E2aFile file;
    ASSERT_EQ(file.Load(path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(file.GetFormatId(), 20);
    EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetBitsPerSample(), 16);
}

namespace {

// The writer with its source copied whole, as it is for a sound that cannot be read in pieces.
class C_WholeCopyE2aFile : public C_E2aFile {
protected:
    bool SourceInPieces() const override { return false; }
};

}  // namespace

TEST(E2aFile, SoundsReadInPiecesGiveTheWholeCopyFile) {
    // Long runs (many coder frames) cut by events, each longer than a piece the words are read in
    // (16384); the offset taken off as the words are read must give the file the whole offset-free
    // copy gives, also where the offset clamps.
    const std::vector<uint16_t> speech = speech_like::Make(60000, 16000, 16);
    struct Case {
        const char* what;
        int32_t offset;
        double gain;
    } const cases[] = {{"no offset", 0, 1.0},
                       {"offset", 1234, 1.0},
                       {"offset that clamps", -9000, 3.0},
                       {"offset too small to take", 0, 0.5}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> values(speech.size());
        for (size_t i = 0; i < speech.size(); ++i)
            values[i] =
                std::clamp(static_cast<int32_t>(std::lround((speech[i] - 32768.0) * c.gain)) + c.offset, -32768, 32767);
        if (std::string(c.what) == "offset too small to take") values[0] += 1;  // mean 1 / count: 0
        SoundRef sound(FromValues(Mono16(), values));
        sound->GetActionEventMgr()->AddEventBySamplePos(1, 20001, nullptr, 1);
        sound->GetActionEventMgr()->AddEventBySamplePos(2, 40000, nullptr, 1);
        const std::string inPieces = dir.file("pieces.e2a"), whole = dir.file("whole.e2a");
        ASSERT_TRUE(SaveWith<C_E2aFile>(sound.get(), inPieces));
        ASSERT_TRUE(SaveWith<C_WholeCopyE2aFile>(sound.get(), whole));
        const std::vector<uint8_t> a = ReadFileBytes(inPieces), b = ReadFileBytes(whole);
        EXPECT_GT(a.size(), 2 * speech.size());  // a decoded-back word for every sample, and the stream
        EXPECT_TRUE(a == b) << "first difference at "
                            << (std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin()) << " of "
                            << a.size() << ", " << b.size() << " bytes";
    }
}
