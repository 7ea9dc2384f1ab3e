// "WMDM"/"WMD5" files: the 24-byte header, the packing of 5-bit codes three to a word with the
// bit-0 column, loading (rate 0, truncated and foreign files) and the "WMD5" sample raise.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/formats/WmdFile.h"
#include "test_support.h"

using sound_builder::ChipSound;
using sound_builder::SaveWith;
using sound_builder::SoundRef;
using sound_builder::Words;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using Bytes = std::vector<unsigned char>;

// A codec stream of one long frame (control 0x03) and one short frame (control 0x1A), codes
// counting through -15 ... 15.
std::vector<uint8_t> TwoFrameStream() {
    std::vector<uint8_t> s{0x03};
    for (int i = 0; i < 63; ++i) s.push_back(static_cast<uint8_t>(static_cast<int8_t>(i % 31 - 15)));
    s.push_back(0x1A);
    for (int i = 0; i < 15; ++i) s.push_back(static_cast<uint8_t>(static_cast<int8_t>(15 - 2 * i)));
    s.push_back(0);
    return s;
}

}  // namespace

TEST(WmdFileLayout, HeaderBytes) {
    C_WmdFile::S_Header h;
    h.tag = "WMD5";
    h.rate = 8000;
    h.bandwidth = 3400;
    h.valueCount = 80;
    h.firstControl = 0x1D;
    const std::vector<uint8_t> expected{'W', 'M', 'D',  '5',  2,    0,    24, 0, 1, 0, 12,   0,
                                        5,   0,   0x40, 0x1F, 0x48, 0x0D, 80, 0, 0, 0, 0x1D, 0};
    EXPECT_EQ(C_WmdFile::BuildHeader(h), expected);
    C_WmdFile::S_Header back;
    ASSERT_TRUE(C_WmdFile::ParseHeader(expected.data(), expected.size(), back));
    EXPECT_EQ(back.tag, "WMD5");
    EXPECT_EQ(back.valueCount, 80u);
    EXPECT_EQ(back.firstControl, 0x1D);
    EXPECT_FALSE(C_WmdFile::ParseHeader(expected.data(), 23, back));
}

TEST(WmdFileLayout, CodesPackThreeToAWordWithTheBitZeroColumn) {
    const std::vector<uint8_t> stream = TwoFrameStream();
    C_WmdFile::S_PackedFrames packed;
    ASSERT_TRUE(C_WmdFile::PackFrames(stream.data(), stream.size(), packed));
    EXPECT_EQ(packed.firstControl, 0x03);
    EXPECT_EQ(packed.longFrames, 1u);
    EXPECT_EQ(packed.shortFrames, 1u);
    ASSERT_EQ(packed.words.size(), 40u + 10u);
    auto word = [&](size_t i) { return static_cast<unsigned>(packed.words[2 * i] | (packed.words[2 * i + 1] << 8)); };
    // First word: codes -15, -14, -13 (sign and magnitude 31, 30, 29); bit 0 is bit 4 of the
    // group's 16th code, code 15 of the frame = 0 -> 0.
    EXPECT_EQ(word(0), (31u << 11) | (30u << 6) | (29u << 1));
    // The 16th code of group 0 is frame code 15 (value 0): its bits fill the column.
    unsigned column = 0;
    for (size_t k = 0; k < 5; ++k) column = (column << 1) | (word(k) & 1);
    EXPECT_EQ(column, 0u);
    // Group 1's 16th code is frame code 31, i.e. 31 % 31 - 15 = -15 -> 31.
    column = 0;
    for (size_t k = 5; k < 10; ++k) column = (column << 1) | (word(k) & 1);
    EXPECT_EQ(column, 31u);
    // The last group of the long frame carries the next control value 0x1A = 11010b.
    column = 0;
    for (size_t k = 15; k < 20; ++k) column = (column << 1) | (word(k) & 1);
    EXPECT_EQ(column, 0x1Au);
    // The short frame ends the stream: its column is the control value 0.
    column = 0;
    for (size_t k = 20; k < 25; ++k) column = (column << 1) | (word(k) & 1);
    EXPECT_EQ(column, 0u);
    // Its first word: 15, 13, 11.
    EXPECT_EQ(word(20), (15u << 11) | (13u << 6) | (11u << 1));

    std::vector<uint8_t> back;
    uint32_t samples = 0;
    bool complete = false;
    C_WmdFile::UnpackFrames(packed.words.data(), packed.words.size(), packed.firstControl, back, samples, complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(samples, 63u + 15u);
    EXPECT_EQ(back, stream);
}

TEST(WmdFileLayout, MalformedStreamsAreRefusedOrReportedIncomplete) {
    std::vector<uint8_t> stream = TwoFrameStream();
    C_WmdFile::S_PackedFrames packed;
    std::vector<uint8_t> badCode = stream;
    badCode[5] = static_cast<uint8_t>(static_cast<int8_t>(16));
    EXPECT_FALSE(C_WmdFile::PackFrames(badCode.data(), badCode.size(), packed));
    EXPECT_FALSE(C_WmdFile::PackFrames(stream.data(), stream.size() - 2, packed));  // no end

    ASSERT_TRUE(C_WmdFile::PackFrames(stream.data(), stream.size(), packed));
    std::vector<uint8_t> codec;
    uint32_t samples = 0;
    bool complete = true;
    C_WmdFile::UnpackFrames(packed.words.data(), packed.words.size() - 1, packed.firstControl, codec, samples,
                            complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(samples, 63u);  // the long frame fits, the short one does not
    C_WmdFile::UnpackFrames(packed.words.data(), packed.words.size(), 32, codec, samples, complete);
    EXPECT_FALSE(complete);
}

TEST(WmdFileLayout, PlannedFramesPackSideBySideAsOneAfterTheOther) {
    // A coder's stream long enough for several threads (40,000 long frames and 3 short ones),
    // then streams that are not laid out as planned: each is refused, and PackFrames says
    // whether it can be packed at all.
    const uint32_t longFrames = 40000, shortFrames = 3;
    std::vector<uint16_t> samples(size_t{longFrames} * 63 + 40);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>(2048 + 1800 * std::sin(i * 0.02) * std::sin(i * 0.0003));
    C_MDPCMEncDec coder(1, 16);
    std::vector<uint8_t> stream(coder.GetEncodedSizeBound(63, 15, static_cast<uint32_t>(samples.size()), 0, 0));
    stream.resize(coder.Encode(63, 15, static_cast<uint32_t>(samples.size()), samples.data(), stream.data(),
                               static_cast<uint32_t>(stream.size()), 0, 2047, nullptr));
    ASSERT_EQ(coder.LongFrames(), longFrames);
    ASSERT_EQ(coder.ShortFrames(), shortFrames);
    C_WmdFile::S_PackedFrames packed;
    ASSERT_TRUE(C_WmdFile::PackFrames(stream.data(), stream.size(), packed));
    for (int threads : {1, 4}) {
        std::vector<uint8_t> words(packed.words.size());
        ASSERT_TRUE(
            C_WmdFile::PackPlannedFrames(stream.data(), stream.size(), longFrames, shortFrames, words.data(), threads));
        EXPECT_EQ(words, packed.words) << threads;
    }
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    } damaged[] = {
        {"a code out of range late", 64 * 39000 + 5, 16},
        {"a short frame among the long ones", 64 * 30000, 2},
        {"the stream ends early", 64 * 20000, 0},
        {"a control past 31", 64 * 100, 33},
        {"no end after the last frame", stream.size() - 1, 3},
    };
    for (const Case& c : damaged) {
        std::vector<uint8_t> bad = stream;
        bad[c.at] = c.value;
        std::vector<uint8_t> words(packed.words.size());
        EXPECT_FALSE(C_WmdFile::PackPlannedFrames(bad.data(), bad.size(), longFrames, shortFrames, words.data(), 4))
            << c.name;
    }
    std::vector<uint8_t> words(packed.words.size());
    EXPECT_FALSE(
        C_WmdFile::PackPlannedFrames(stream.data(), stream.size() - 1, longFrames, shortFrames, words.data(), 4));
    EXPECT_FALSE(
        C_WmdFile::PackPlannedFrames(stream.data(), stream.size(), longFrames + 1, shortFrames, words.data(), 4));
}

TEST(WmdFile, SaveWritesHeaderAndFramesThatDecodeLikeTheCodec) {
    TempDir dir;
    const std::vector<uint16_t> source = speech_like::Make(1000, 8000);
    SoundRef sound(ChipSound(source));
    const std::string path = dir.file("a.wmd");
    ASSERT_TRUE(SaveWith<C_WmdFile>(sound.get(), path));

    // 1000 samples: 15 long frames (945) and 4 short ones (60), 5 filler samples.
    const Bytes file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), 24u + 15 * 40 + 4 * 10);
    C_WmdFile::S_Header h;
    ASSERT_TRUE(C_WmdFile::ParseHeader(file.data(), file.size(), h));
    EXPECT_EQ(h.tag, "WMDM");
    EXPECT_EQ(h.version, 2);
    EXPECT_EQ(h.headerSize, 24);
    EXPECT_EQ(h.codeBits, 5);
    EXPECT_EQ(h.rate, 8000);
    EXPECT_EQ(h.bandwidth, 3400);
    EXPECT_EQ(h.valueCount, 15u * 64 + 4 * 16);

    C_WmdFile loaded;
    ASSERT_TRUE(loaded.OpenWithData(path.c_str(), 0));
    EXPECT_EQ(loaded.GetFormatId(), 4);
    EXPECT_EQ(loaded.GetCodecKind(), 1);
    const std::vector<uint16_t> decoded = Words(loaded.GetWavData());
    ASSERT_EQ(decoded.size(), 1005u);

    // The same samples through the codec directly decode identically.
    C_MDPCMEncDec codec(1, 16);
    std::vector<uint8_t> stream(codec.GetEncodedSizeBound(63, 15, 1000, 0, 0));
    const uint32_t n = codec.Encode(63, 15, 1000, source.data(), stream.data(), static_cast<uint32_t>(stream.size()), 0,
                                    2047, nullptr);
    std::vector<uint16_t> expected(1005);
    ASSERT_EQ(codec.Decode(63, 15, stream.data(), n, expected.data(), 1005, 2047, nullptr), 1005u);
    EXPECT_EQ(decoded, expected);
    const double snr = speech_like::SnrDb(source, decoded.data(), source.size(), 2048);
    EXPECT_GT(snr, 15.0);
}

TEST(WmdFile, StoredRateZeroLoadsAsSixThousand) {
    TempDir dir;
    SoundRef sound(ChipSound(std::vector<uint16_t>(30, 2048)));
    const std::string path = dir.file("a.wmd");
    ASSERT_TRUE(SaveWith<C_WmdFile>(sound.get(), path));
    Bytes file = ReadFileBytes(path);
    file[14] = file[15] = 0;
    WriteFileBytes(path, file);
    C_WmdFile loaded;
    ASSERT_TRUE(loaded.OpenWithData(path.c_str(), 0));
    EXPECT_EQ(loaded.GetWavInfo()->GetSampleRate(), 6000u);
    EXPECT_EQ(loaded.GetWavInfo()->GetSampleCount(), 30u);
}

TEST(WmdFile, Wmd5RaisesUpperSamplesBeforeEncodingAndWmdmDoesNot) {
    C_W326WmdFile w326;
    std::vector<uint16_t> s{0, 2047, 2048, 3000, 4079, 4080, 4095};
    w326.AdjustSamples(s.data(), static_cast<uint32_t>(s.size()));
    EXPECT_EQ(s, (std::vector<uint16_t>{0, 2047, 2064, 3016, 4095, 4095, 4095}));

    TempDir dir;
    SoundRef sound(ChipSound(std::vector<uint16_t>(300, 3000)));
    ASSERT_TRUE(SaveWith<C_WmdFile>(sound.get(), dir.file("m.wmd")));
    ASSERT_TRUE(SaveWith<C_W326WmdFile>(sound.get(), dir.file("5.wmd")));
    C_WmdFile plain;
    C_W326WmdFile raised;
    ASSERT_TRUE(plain.OpenWithData(dir.file("m.wmd").c_str(), 0));
    ASSERT_TRUE(raised.OpenWithData(dir.file("5.wmd").c_str(), 0));
    EXPECT_EQ(raised.GetFormatId(), 7);
    const auto a = Words(plain.GetWavData());
    const auto b = Words(raised.GetWavData());
    // After the attack the coder settles within a step of the constant.
    EXPECT_NEAR(a[200], 3000, 4);
    EXPECT_NEAR(b[200], 3016, 4);
    // The source sound itself is not changed by saving.
    EXPECT_EQ(Words(sound.get())[0], 3000);
}

TEST(WmdFile, LoadRefusesForeignAndDamagedFiles) {
    TempDir dir;
    SoundRef sound(ChipSound(speech_like::Make(200, 8000)));
    const std::string path = dir.file("a.wmd");
    ASSERT_TRUE(SaveWith<C_WmdFile>(sound.get(), path));
    const Bytes good = ReadFileBytes(path);
    ASSERT_GT(good.size(), 24u);

    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        bool truncate;
    } cases[] = {
        {"tag", 3, 'X', false},      {"version", 4, 3, false},       {"header size", 6, 62, false},
        {"channels 0", 8, 0, false}, {"cut in a frame", 0, 0, true},
    };
    for (const Case& c : cases) {
        Bytes bad(good.begin(), good.end() - (c.truncate ? 3 : 0));
        if (!c.truncate) bad[c.offset] = c.value;
        WriteFileBytes(path, bad);
        C_WmdFile file;
        EXPECT_EQ(file.OpenWithData(path.c_str(), 0), 0) << c.name;
    }
    // A "WMDM" file is not a "WMD5" file.
    WriteFileBytes(path, good);
    C_W326WmdFile other;
    EXPECT_EQ(other.LoadHeader(path.c_str(), nullptr), 0);
    C_WmdFile same;
    EXPECT_EQ(same.LoadHeader(path.c_str(), nullptr), 1);
    EXPECT_EQ(same.GetFormatId(), 0);  // no format setting in a header check
}
