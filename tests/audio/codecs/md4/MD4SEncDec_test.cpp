// The MD4S coder and its reader: frame chunking and layout, the raw block, the event records in
// the first frame, the capacity check, and speech through coder and reader.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "tests/audio/FakePinSource.h"
#include "audio/codecs/events/BamConverter.h"
#include "audio/dsp/Companding.h"
#include "audio/codecs/md4/MD4SEncDec.h"
#include "audio/model/WavFile.h"
#include "test_support.h"

namespace {

// Each 16-bit signed sample is shifted right by 4 and moved up by 2048 into the 12-bit range:
// -32768 becomes 0 and 32767 becomes 2047 + 2048 = 4095. An unreadable file gives an empty vector,
// which the caller's size assert catches.
std::vector<uint16_t> Speech12(const char* name) {
    C_WavFile file;
    std::vector<uint16_t> out;
    if (!file.OpenWithData((testing_support::SourceDir() + "/tests/data/speech/" + name).c_str(), 0)) return out;
    I_WavData* sound = file.GetWavData();
    for (uint32_t i = 0; i < sound->GetWavInfo()->GetSampleCount(); ++i)
        out.push_back(static_cast<uint16_t>((sound->GetBuffer()->GetSample(i, 0) >> 4) + 2048));
    return out;
}

// The buffer is sized to the coder's bound and then cut to the count Encode returns, so a refused
// encode comes back empty.
std::vector<uint8_t> Encode(C_MD4SEncDec& codec, const std::vector<uint16_t>& s) {
    std::vector<uint8_t> out(codec.GetEncodedSizeBound(65, 17, static_cast<uint32_t>(s.size()), 0, 0));
    out.resize(codec.Encode(65, 17, static_cast<uint32_t>(s.size()), s.data(), out.data(),
                            static_cast<uint32_t>(out.size()), 0, 2048, nullptr));
    return out;
}

// 65 + 2 x 17 = 99 samples fill the frames, so the hundredth sample goes to the raw block. The
// expected size puts the frames at offsets 0, 35 and 46 and the raw block at 57.
TEST(MD4SEncDec, HundredSamplesGiveOneLongTwoShortFramesAndARawBlock) {
    std::vector<uint16_t> s(100);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint16_t>(2048 + std::lround(600 * std::sin(i * 0.3)));
    C_MD4SEncDec codec;
    const std::vector<uint8_t> bytes = Encode(codec, s);
    EXPECT_EQ(codec.LongFramesWritten(), 1u);
    EXPECT_EQ(codec.ShortFramesWritten(), 2u);
    ASSERT_EQ(bytes.size(), (3 + 32) + 2 * (3 + 8) + 3u);
    EXPECT_TRUE(bytes[0] & 0x40) << "long";
    EXPECT_FALSE(bytes[35] & 0x40) << "short";
    EXPECT_FALSE(bytes[46] & 0x40) << "short";
    for (size_t at : {size_t{0}, size_t{35}, size_t{46}}) {
        // The low five bits of every frame's first byte must be at least 1.
        EXPECT_GE(bytes[at] & 31, 1);
        EXPECT_FALSE(bytes[at] & 0x80) << "no events asked for";
    }
    EXPECT_EQ(bytes[57], C_MD4SEncDec::kRawBlock);
    // Multiplying by 16 lifts the 12-bit offset from the midpoint to 16-bit scale before
    // companding, matching the shift in Speech12.
    EXPECT_EQ(bytes[58], Compand8((s[99] - 2048) * 16));
    EXPECT_EQ(bytes[59], 0) << "one sample: count - 1";

    std::vector<uint16_t> back(200);
    EXPECT_EQ(codec.Decode(65, 17, bytes.data(), static_cast<uint32_t>(bytes.size()), back.data(), 200, 2048, nullptr),
              100u);
    // Too small a capacity writes nothing.
    std::vector<uint8_t> small(299, 0xEE);
    // 299 bytes is below what the layout needs, so Encode returns 0 before touching the buffer,
    // and the first byte keeps its 0xEE.
    EXPECT_EQ(codec.Encode(65, 17, 100, s.data(), small.data(), 299, 0, 2048, nullptr), 0u);
    EXPECT_EQ(small[0], 0xEE);
    // Frame lengths the layout cannot hold write nothing either (the length chooser answers 65
    // or 17 whatever is asked, and ran past the samples).
    std::vector<uint8_t> big(3000, 0xEE);
    for (const auto& [longLength, shortLength] : {std::pair{2, 1}, std::pair{192, 100}, std::pair{65, 15}})
        EXPECT_EQ(codec.Encode(longLength, shortLength, 100, s.data(), big.data(), 3000, 0, 2048, nullptr), 0u)
            << longLength << "/" << shortLength;
    EXPECT_EQ(big[0], 0xEE);
    // Fewer samples than a long frame all go to the raw block.
    EXPECT_EQ(Encode(codec, std::vector<uint16_t>(s.begin(), s.begin() + 64)).size(), 3 + 63u);
}

TEST(MD4SEncDec, TheFirstFrameCarriesTheEventRecords) {
    FakePinSource pins(3);
    pins.UsePin(0, 0);
    C_BAM_Converter bam(1);
    // One pin-0 event gives one 204 record and the end record, within a 1000-sample sound.
    const std::vector<S_McmdEntry> entries = bam.ConvertEvents(&pins, 1000, {{10, 253, 0xFF}}, 100);
    ASSERT_EQ(entries.size(), 2u);
    std::vector<uint16_t> s(200);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint16_t>(2048 + std::lround(500 * std::sin(i * 0.2)));
    // The coder holds the converter so that it can write the record's pin data into the first
    // frame.
    C_MD4SEncDec codec(8, &bam);
    // Record number 1 makes the coder write the full 13-byte record rather than the value alone.
    codec.SetEvent(EventValue(entries[0]), true, 1);
    const std::vector<uint8_t> bytes = Encode(codec, s);
    ASSERT_GT(bytes.size(), 3u + 13u);
    EXPECT_TRUE(bytes[0] & 0x80);
    const std::vector<uint8_t> record = {0x00, 0xCC, 10, 0x01, 0x01, 1, 1, 1, 1, 1, 1, 1, 1};
    // The record starts right after the frame's 3 header bytes, in the same layout that
    // WriteRecordToBuffer produces.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 16), record);
    // The reader skips the records: the same samples come back as without them.
    C_MD4SEncDec plain;
    const std::vector<uint8_t> without = Encode(plain, s);
    std::vector<uint16_t> a(300), b(300);
    // Both reads start from an initial value of 0, so any difference between a and b can only come
    // from the records.
    const uint32_t na =
        codec.Decode(65, 17, bytes.data(), static_cast<uint32_t>(bytes.size()), a.data(), 300, 0, nullptr);
    const uint32_t nb =
        plain.Decode(65, 17, without.data(), static_cast<uint32_t>(without.size()), b.data(), 300, 0, nullptr);
    EXPECT_EQ(na, 200u);
    EXPECT_EQ(nb, 200u);
    EXPECT_EQ(a, b);
}

TEST(MD4SEncDec, SpeechThroughCoderAndReader) {
    const std::vector<uint16_t> s = Speech12("speech2_8k.wav");
    ASSERT_GT(s.size(), 8000u);
    C_MD4SEncDec codec;
    const std::vector<uint8_t> bytes = Encode(codec, s);
    std::vector<uint16_t> back(s.size() + 100);
    ASSERT_EQ(codec.Decode(65, 17, bytes.data(), static_cast<uint32_t>(bytes.size()), back.data(),
                           static_cast<uint32_t>(back.size()), 2048, nullptr),
              s.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        signal += (s[i] - 2048.0) * (s[i] - 2048.0);
        noise += (double(back[i]) - s[i]) * (double(back[i]) - s[i]);
    }
    const double snr = 10 * std::log10(signal / noise);
    RecordProperty("snr", std::to_string(snr));
    EXPECT_GT(snr, 10.0);
    // Six tenths of a byte a sample is 4.8 bits, which the coded speech must stay below.
    EXPECT_LT(bytes.size(), s.size() * 6 / 10) << "about 4.4 bits a sample";
}

}  // namespace
