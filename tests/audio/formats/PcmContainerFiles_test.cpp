// The PCM packings of the MPM container: each sample stream byte by byte from hand-worked values,
// the header values they set, their end marks, the "WP10" event marks, and loading them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/formats/PcmContainerFiles.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

std::vector<uint8_t> PcmContainerFilesStreamOf(const std::vector<uint8_t>& f) {
    const uint32_t n = le::Get32(f.data() + 72);
    return std::vector<uint8_t>(f.begin() + 76, f.begin() + 76 + n);
}

std::vector<uint16_t> DecodedOf(const std::vector<uint8_t>& f) {
    const uint32_t at = le::Get32(f.data() + 48), n = le::Get32(f.data() + 52);
    std::vector<uint16_t> words(n);
    for (uint32_t i = 0; i < n; ++i) words[i] = le::Get16(f.data() + at + 2 * i);
    return words;
}

template <class File>
std::vector<uint8_t> Saved(const std::vector<int32_t>& values, const std::string& path,
                           const std::vector<std::pair<uint32_t, int>>& events = {}) {
    Format f = Mono16();
    f.rate = 8000;
    SoundRef sound(FromValues(f, values));
    for (const auto& [position, main] : events)
        sound->GetActionEventMgr()->AddEventBySamplePos(main, position, nullptr, 0x25);
    EXPECT_TRUE(SaveWith<File>(sound.get(), path));
    return ReadFileBytes(path);
}

TEST(PcmContainerFiles, EightBitLinear) {
    TempDir dir;
    const auto f = Saved<C_Pc8File>({-32768, 0, 256, 32767, -300}, dir.file("a.pc8"));
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "WPC8");
    EXPECT_EQ(le::Get16(f.data() + 10), 8);
    EXPECT_EQ(le::Get16(f.data() + 36), 16);
    EXPECT_EQ(le::Get16(f.data() + 46), 16);
    EXPECT_EQ(le::Get16(f.data() + 60), 5);
    // -32768 / 256 = -128 = 0x80, which is the mark byte: written as 0x81. -300 / 256 truncates to -1.
    EXPECT_EQ(PcmContainerFilesStreamOf(f), (std::vector<uint8_t>{0x81, 0x00, 0x01, 0x7F, 0xFF, 0x80, 0x00, 0x00}));
    EXPECT_EQ(DecodedOf(f), (std::vector<uint16_t>{uint16_t(-32512), 0, 256, 32512, uint16_t(-256)}));
}

TEST(PcmContainerFiles, EightBitLogarithmic) {
    struct Row {
        int16_t sample;
        uint8_t byte;
        int16_t decoded;
    } const rows[] = {
        {0, 0, 0},
        {32767, 127, 32448},
        {-32768, uint8_t(-127), -32448},
        {1000, 16, 1024},              // i = 62 + 1 (bit 3 set) = 63 < 126: (63 + 2) / 4 = 16
        {5000, 51, 4928},              // i = 313: (313 - 252) / 16 + 48 = 51; 51 x 4 - 127 = 77 -> x 64
        {-2500, uint8_t(-35), -2432},  // i = 156: (156 - 125) / 8 + 32 = 35; 35 x 2 - 32 = 38 -> x 64
    };
    for (const Row& r : rows) {
        EXPECT_EQ(C_Lp8File::Lp8Byte(r.sample), r.byte) << r.sample;
        EXPECT_EQ(C_Lp8File::Lp8Decoded(r.byte), r.decoded) << r.sample;
    }
    TempDir dir;
    const auto f = Saved<C_Lp8File>({0, 32767}, dir.file("a.lp8"));
    EXPECT_EQ(PcmContainerFilesStreamOf(f), (std::vector<uint8_t>{0, 127, 0x80, 0x00, 0x00}));
}

TEST(PcmContainerFiles, TenBitGroupsAndEventMarks) {
    uint8_t group[5];
    const int16_t lowBits[4] = {128, 0, 0, 0};  // values 2, 0, 0, 0: byte 0 would be 0x80
    C_P10File::PackGroup(lowBits, group);
    EXPECT_EQ(group[0], 0xC0);
    const int16_t mixed[4] = {64 * 5, 64 * -1, 64 * 256, 64 * 2};  // 5, -1, 256, 2
    C_P10File::PackGroup(mixed, group);
    EXPECT_EQ(group[0], (1 << 6) | (3 << 4) | (0 << 2) | 2);
    EXPECT_EQ(group[1], 1);
    EXPECT_EQ(group[2], 0xFF);
    EXPECT_EQ(group[3], 64);
    EXPECT_EQ(group[4], 0);

    TempDir dir;
    // Events at 5 (moves back to 4) and 6 (moves on to 8); six samples: the last group repeats
    // its last value.
    const auto f = Saved<C_P10File>({64, 128, 192, 256, 320, 384}, dir.file("a.p10"), {{5, 7}, {6, 9}});
    const std::vector<uint8_t> want = {
        0b01101100, 0,           0,    0, 1,  // 1, 2, 3, 4: low bits 01 10 11 00
        0x80,       0x80 | 0x25, 7,           // event at 5 -> boundary 4
        0b01101010, 1,           1,    1, 1,  // 5, 6, 6, 6
        0x80,       0x80 | 0x25, 9,           // event at 6 -> boundary 8
        0x80,       0x00,        0x00,
    };
    EXPECT_EQ(PcmContainerFilesStreamOf(f), want);
    EXPECT_EQ(DecodedOf(f).size(), 8u);
}

TEST(PcmContainerFiles, StereoAndSixteenBitForms) {
    TempDir dir;
    const std::vector<int32_t> mono = {1000, -1000, 2000};
    auto f = Saved<C_S08File>(mono, dir.file("a.s08"));
    EXPECT_EQ(le::Get16(f.data() + 8), 1) << "the header keeps one channel";
    EXPECT_EQ(PcmContainerFilesStreamOf(f), (std::vector<uint8_t>{3, 3, 0xFD, 0xFD, 7, 7})) << "2n bytes, no end mark";
    f = Saved<C_P16File>(mono, dir.file("a.p16"));
    EXPECT_EQ(le::Get16(f.data() + 10), 16);
    EXPECT_EQ(PcmContainerFilesStreamOf(f), (std::vector<uint8_t>{0xE8, 0x03, 0x18, 0xFC, 0xD0, 0x07}));
    f = Saved<C_S16File>(mono, dir.file("a.s16"));
    EXPECT_EQ(PcmContainerFilesStreamOf(f).size(), 12u);

    struct Case {
        const char* name;
        E_ResType id;
        uint16_t channels;
    } const cases[] = {{"a.s08", RT_S08, 2}, {"a.p16", RT_P16, 1}, {"a.s16", RT_S16, 2}};
    C_WavFileFormat registry;
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        EXPECT_EQ(registry.DetectFormat(path.c_str()), c.id) << c.name;
        I_WavFile* opened = registry.Open(path.c_str(), 0, 0);
        ASSERT_NE(opened, nullptr) << c.name;
        EXPECT_EQ(opened->GetFormatId(), c.id);
        EXPECT_EQ(opened->GetCodecKind(), 0);
        I_WavInfo* info = opened->GetWavData()->GetWavInfo();
        EXPECT_EQ(info->GetChannels(), c.channels) << c.name;
        EXPECT_EQ(info->GetSampleCount(), mono.size()) << c.name << ": a round trip keeps the length";
        opened->Release();
    }
}

// Loading a container's header reads the header and the block headers it points at, not the
// file: a file larger than any read whole (its tail sparse) loads its header, and the classes of
// other tags refuse it as such.
TEST(PcmContainerFiles, HeaderLoadReadsTheHeaderNotTheWholeFile) {
    TempDir dir;
    const std::string path = dir.file("big.p16");
    SoundRef sound(FromValues(Mono16(), {1000, -1000, 2000, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(SaveWith<C_P16File>(sound.get(), path));
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_LT(le::Get32(bytes.data() + 16), bytes.size()) << "a WSIL block, so the file may grow past it";
    std::error_code ec;
    std::filesystem::resize_file(path, (uint64_t{1} << 31) + 4096, ec);
    if (ec) GTEST_SKIP() << "no room for a sparse file of 2 GB here: " << ec.message();
    C_P16File p16;
    EXPECT_EQ(p16.Load(path.c_str(), 1, nullptr), 1) << p16.GetLastError();
    EXPECT_EQ(p16.GetFormatId(), RT_P16);
    C_Pc8File pc8;
    EXPECT_EQ(pc8.Load(path.c_str(), 0, nullptr), 0);
    EXPECT_EQ(std::string(pc8.GetLastError()), "not a WPC8 file");
}

// A long mono sound is read from the caller's sound piece by piece and its decoded-back words

// A stereo sound whose channels differ keeps its own left and right through both stereo forms,
// as the stream bytes and as the sound opened back.
TEST(PcmContainerFiles, StereoFormsKeepBothChannels) {
    TempDir dir;
    const std::vector<int32_t> frames = {1000, -3000, 2560, 512, -32768, 32767};  // L, R, L, R, L, R
    SoundRef stereo(FromValues(Stereo16(), frames));
    ASSERT_TRUE(SaveWith<C_S08File>(stereo.get(), dir.file("st.s08")));
    ASSERT_TRUE(SaveWith<C_S16File>(stereo.get(), dir.file("st.s16")));
    EXPECT_EQ(PcmContainerFilesStreamOf(ReadFileBytes(dir.file("st.s08"))),
              (std::vector<uint8_t>{3, 0xF5, 10, 2, 0x81, 0x7F}));
    struct Case {
        const char* name;
        std::vector<int32_t> back;
    } const cases[] = {
        {"st.s08", {768, -2816, 2560, 512, -32512, 32512}},  // each byte x 256
        {"st.s16", {1000, -3000, 2560, 512, -32768, 32767}},
    };
    C_WavFileFormat registry;
    for (const Case& c : cases) {
        I_WavFile* opened = registry.Open(dir.file(c.name).c_str(), 1, 0);
        ASSERT_NE(opened, nullptr) << c.name;
        ASSERT_EQ(opened->GetWavData()->GetWavInfo()->GetChannels(), 2) << c.name;
        EXPECT_EQ(Values(opened->GetWavData()), c.back) << c.name;
        opened->Release();
    }
}

// A long sound is coded and written piece by piece, and its decoded-back words pass through a
// spill file: every block is still each sample's own bytes and words, in order
// (once per channel).
TEST(PcmContainerFiles, LongSoundsKeepEverySample) {
    TempDir dir;
    std::vector<int32_t> values(1100000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int32_t>((i * 2654435761u >> 9) % 65536) - 32768;  // every value, spread out
    struct Case {
        const char* name;
        std::vector<uint8_t> (*save)(const std::vector<int32_t>&, const std::string&,
                                     const std::vector<std::pair<uint32_t, int>>&);
        std::vector<uint8_t> (*bytes)(int16_t);
        int16_t (*decoded)(int16_t);
        std::vector<uint8_t> endMark;
        int channels;
    } const cases[] = {
        {"pc8",
         &Saved<C_Pc8File>,
         [](int16_t v) { return std::vector<uint8_t>{C_Pc8File::Pc8Byte(v)}; },
         [](int16_t v) { return C_Pc8File::Pc8Decoded(C_Pc8File::Pc8Byte(v)); },
         {0x80, 0, 0},
         1},
        {"s08",
         &Saved<C_S08File>,
         [](int16_t v) { return std::vector<uint8_t>{C_Pc8File::Pc8Byte(v)}; },
         [](int16_t v) { return C_Pc8File::Pc8Decoded(C_Pc8File::Pc8Byte(v)); },
         {},
         2},
        {"lp8",
         &Saved<C_Lp8File>,
         [](int16_t v) { return std::vector<uint8_t>{C_Lp8File::Lp8Byte(v)}; },
         [](int16_t v) { return C_Lp8File::Lp8Decoded(C_Lp8File::Lp8Byte(v)); },
         {0x80, 0, 0},
         1},
        {"p16",
         &Saved<C_P16File>,
         [](int16_t v) {
             return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
         },
         [](int16_t v) { return v; },
         {},
         1},
        {"s16",
         &Saved<C_S16File>,
         [](int16_t v) {
             return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
         },
         [](int16_t v) { return v; },
         {},
         2},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> f = c.save(values, dir.file(c.name), {});
        // What each of the 65536 values gives, worked out once rather than once a sample, and the
        // expected rows filled in place: this file compiles unoptimised, where a growing vector a
        // sample would cost several times the saving itself.
        const size_t width = c.bytes(0).size();
        std::vector<uint8_t> bytesOf(65536 * width);
        std::vector<uint16_t> decodedOf(65536);
        for (int v = -32768; v < 32768; ++v) {
            const std::vector<uint8_t> b = c.bytes(static_cast<int16_t>(v));
            ASSERT_EQ(b.size(), width) << c.name;
            std::copy(b.begin(), b.end(),
                      bytesOf.begin() + static_cast<std::ptrdiff_t>(static_cast<uint16_t>(v) * width));
            decodedOf[static_cast<uint16_t>(v)] = static_cast<uint16_t>(c.decoded(static_cast<int16_t>(v)));
        }
        const size_t words = values.size() * static_cast<size_t>(c.channels);
        std::vector<uint8_t> stream(words * width + c.endMark.size()), sourceBytes(2 * words);
        std::vector<uint16_t> decoded(words);
        uint8_t* s = stream.data();
        uint8_t* w = sourceBytes.data();
        uint16_t* d = decoded.data();
        for (const int32_t v : values) {
            const uint16_t key = static_cast<uint16_t>(v);
            for (int k = 0; k < c.channels; ++k) {
                std::memcpy(s, bytesOf.data() + key * width, width);
                s += width;
                *d++ = decodedOf[key];
                *w++ = static_cast<uint8_t>(key);
                *w++ = static_cast<uint8_t>(key >> 8);
            }
        }
        std::copy(c.endMark.begin(), c.endMark.end(), s);
        EXPECT_TRUE(PcmContainerFilesStreamOf(f) == stream) << c.name;
        EXPECT_TRUE(DecodedOf(f) == decoded) << c.name;
        const uint32_t source = le::Get32(f.data() + 38);
        ASSERT_EQ(le::Get32(f.data() + 42), words) << c.name;
        ASSERT_GE(f.size(), source + 2 * words) << c.name;
        EXPECT_TRUE(std::equal(sourceBytes.begin(), sourceBytes.end(), f.begin() + source))
            << c.name << ": the source words";
    }
}

}  // namespace
