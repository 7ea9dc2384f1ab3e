/*
 * Tests how C_SrcFile and C_EnSrcFile write and read a 22-byte header followed by 16-bit
 * little-endian words. The header holds a tag, a 1, the header size, channels, 12, flags, rate,
 * bandwidth and the word count. Flags whose low byte is 0x84 mark the enhanced form, whose bytes
 * are scrambled one by one. The tests cover exact header bytes, the truncated bandwidth, round
 * trips of both forms and rejection of malformed files. They also cover conversion of other
 * formats to 12 bits, block-wise saving of long sounds, and saves that replace only their target,
 * leaving the old file when they fail.
 */
#include "audio/formats/SrcFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "common/LeBytes.h"
#include "ReplaceChecks.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// A source file as it lies on disk: header fields as given, then the words.
std::vector<uint8_t> SrcBytes(const std::vector<uint16_t>& words, uint16_t flags = 4, uint16_t channels = 1,
                              uint16_t rate = 8000, const char* tag = "WPCM", uint16_t headerSize = 22) {
    // Fields are written in file order. The bandwidth field is always 0, and the count comes from
    // `words`. The defaults give a plain mono 8000 Hz file the loader accepts.
    std::vector<uint8_t> out;
    LeWriter w(out);
    w.Tag(tag);
    w.U16(1);
    w.U16(headerSize);
    w.U16(channels);
    w.U16(12);
    w.U16(flags);
    w.U16(rate);
    w.U16(0);
    w.U32(static_cast<uint32_t>(words.size()));
    for (uint16_t v : words) w.U16(v);
    return out;
}

// The names of the files in a folder, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SrcFile, SavesTheExactHeader) {
    TempDir dir;
    // The format is 12-bit samples in 16-bit containers, unsigned, mono, at 8000 Hz, matching the
    // fields the round-trip test reads back.
    SoundRef sound(FromRaw(Format{12, 16, 0, 1, 8000}, {0, 2048, 4095}));
    C_SrcFile file;
    file.AttachWavData(sound.get());
    ASSERT_EQ(file.Save(dir.file("a.src").c_str()), 1);
    file.DetachWavData();
    // The words 0, 2048 and 4095 appear little-endian as 00 00, 00 08 and FF 0F.
    const std::vector<uint8_t> expected = {
        'W', 'P', 'C',  'M',  1,    0,    22, 0, 1, 0, 12, 0, 4, 0, 0x40, 0x1F, 0x48, 0x0D, 3, 0, 0, 0,  // 3400 Hz
        0,   0,   0x00, 0x08, 0xFF, 0x0F,
    };
    EXPECT_EQ(ReadFileBytes(dir.file("a.src")), expected);
}

TEST(SrcFile, BandwidthIsTruncated) {
    struct Case {
        uint32_t rate;
        uint16_t bandwidth;
    } cases[] = {{8000, 3400}, {22050, 9371}, {16000, 6800}, {11025, 4685}, {1, 0}};
    for (const Case& c : cases) EXPECT_EQ(C_SrcFile::Bandwidth(c.rate), c.bandwidth) << c.rate;
}

TEST(SrcFile, PlainAndEnhancedRoundTrip) {
    TempDir dir;
    const std::vector<uint32_t> raw = {0, 1, 2047, 2048, 4095, 0x123, 0xABC};
    // The last raw value is dropped, leaving 6 words as three stereo pairs, which is the 12 data
    // bytes checked below.
    SoundRef sound(FromRaw(Format{12, 16, 0, 2, 16000}, std::vector<uint32_t>(raw.begin(), raw.end() - 1)));
    for (int enhanced : {0, 1}) {
        std::unique_ptr<C_SrcFile> writer(enhanced ? new C_EnSrcFile : new C_SrcFile);
        const std::string path = dir.file(enhanced ? "en.src" : "plain.src");
        writer->AttachWavData(sound.get());
        ASSERT_EQ(writer->Save(path.c_str()), 1);
        writer->DetachWavData();
        // The attached samples stay plain whatever was written.
        EXPECT_EQ(Words(sound.get()), std::vector<uint16_t>({0, 1, 2047, 2048, 4095, 0x123}));

        const auto bytes = ReadFileBytes(path);
        ASSERT_EQ(bytes.size(), 22u + 12);
        // The flags field at offset 12 is 4 for the plain form and 0x84 for the enhanced one.
        EXPECT_EQ(le::Get16(&bytes[12]), enhanced ? 0x84 : 4);
        EXPECT_EQ(le::Get16(&bytes[8]), 2);
        if (enhanced) {
            EXPECT_NE(le::Get16(&bytes[24]), 1) << "sample bytes are scrambled";
        }

        C_SrcFile reader;  // either class reads both forms
        int flag = -1;
        // With 0 and a flag pointer, Load reports which form the file is, but, as checked next,
        // sets no format id. OpenWithData reads the data and sets id 1 for the plain form and 13
        // for the enhanced one.
        ASSERT_EQ(reader.Load(path.c_str(), 0, &flag), 1);
        EXPECT_EQ(flag, enhanced);
        EXPECT_EQ(reader.GetFormatId(), 0) << "a header check sets no format";
        ASSERT_EQ(reader.OpenWithData(path.c_str(), 0), 1);
        EXPECT_EQ(reader.GetFormatId(), enhanced ? 13 : 1);
        I_WavInfo* info = reader.GetWavInfo();
        EXPECT_EQ(info->GetSampleRate(), 16000u);
        EXPECT_EQ(info->GetChannels(), 2);
        EXPECT_EQ(info->GetBitsPerSample(), 12);
        EXPECT_EQ(info->GetContainerBits(), 16);
        EXPECT_EQ(info->IsSigned(), 0);
        EXPECT_EQ(Words(reader.GetWavData()), Words(sound.get()));
    }
}

TEST(SrcFile, ScrambleIsInvertible) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(C_SrcFile::UnscrambleByte(C_SrcFile::ScrambleByte(static_cast<uint8_t>(b))), b);
}

TEST(SrcFile, FlagsOtherThan84AreThePlainForm) {
    TempDir dir;
    // Only the low byte is compared with 0x84, so 0, 4 and 0x85 read as plain.
    for (uint16_t flags : {0, 4, 0x85, 0x184}) {
        WriteFileBytes(dir.file("f.src"), SrcBytes({100, 200}, flags));
        C_SrcFile file;
        ASSERT_EQ(file.OpenWithData(dir.file("f.src").c_str(), 0), 1) << flags;
        // 0x184 has 0x84 as its low byte: the enhanced form.
        EXPECT_EQ(file.GetFormatId(), (flags & 0xFF) == 0x84 ? 13 : 1) << flags;
    }
}

TEST(SrcFile, RejectsMalformedFiles) {
    TempDir dir;
    // The file size must equal 22 plus twice the count, so one byte more or less is rejected. The
    // cut file is one byte short of a header.
    auto longer = SrcBytes({1, 2, 3});
    longer.push_back(0);
    auto shorter = SrcBytes({1, 2, 3});
    shorter.pop_back();
    auto cut = SrcBytes({});
    cut.resize(21);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"one byte too long", longer},
        {"one byte short", shorter},
        {"wrong tag", SrcBytes({1}, 4, 1, 8000, "WPCN")},
        {"wrong header size", SrcBytes({1}, 4, 1, 8000, "WPCM", 24)},
        {"no channels", SrcBytes({1}, 4, 0)},
        {"no rate", SrcBytes({1}, 4, 1, 0)},
        {"header cut", cut},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : cases) {
        WriteFileBytes(dir.file("bad.src"), bytes);
        C_SrcFile file;
        EXPECT_EQ(file.Load(dir.file("bad.src").c_str(), 1, nullptr), 0) << name;
    }
    C_SrcFile file;
    EXPECT_EQ(file.Load(dir.file("missing.src").c_str(), 1, nullptr), 0);
    // After a failed Load, LoadData has nothing to read and returns 0.
    EXPECT_EQ(file.LoadData(0), 0) << "no sound yet";
}

TEST(SrcFile, SavingConvertsToTwelveBits) {
    TempDir dir;
    SoundRef sound(FromValues(Mono16(), {-32768, 0, 32767, 16}));
    C_SrcFile file;
    file.AttachWavData(sound.get());
    ASSERT_EQ(file.Save(dir.file("c.src").c_str()), 1);
    file.DetachWavData();
    EXPECT_EQ(sound->GetWavInfo()->GetBitsPerSample(), 16) << "the caller's sound is unchanged";

    // The reference is the same sound converted to 12-bit unsigned words in 16-bit containers,
    // which the saved words must match.
    SoundRef expected(sound->ConvertFormat(12, 16, 0, nullptr));
    C_SrcFile reader;
    ASSERT_EQ(reader.OpenWithData(dir.file("c.src").c_str(), 0), 1);
    EXPECT_EQ(reader.GetWavInfo()->GetBitsPerSample(), 12);
    EXPECT_EQ(Words(reader.GetWavData()), Words(expected.get()));
}

TEST(SrcFile, LongSoundsConvertBlockByBlockIntoTheSameFile) {
    // Three channels of 16-bit samples, longer than one write block, saved as both forms: the
    // words are the sound converted whole, scrambled in the enhanced form.
    std::vector<int32_t> values;
    // 150000 values spread over -32768..32767 make 50000 three-channel frames; 7919 * 149999 still
    // fits in an int.
    for (int i = 0; i < 3 * 50000; ++i) values.push_back((i * 7919) % 65536 - 32768);
    SoundRef sound(FromValues({16, 16, 1, 3, 16000}, values));
    SoundRef converted(sound->ConvertFormat(12, 16, 0, nullptr));
    const uint8_t* words = converted->GetSampleData();
    TempDir dir;
    for (bool enhanced : {false, true}) {
        C_SrcFile plain;
        C_EnSrcFile scrambled;
        C_SrcFile& file = enhanced ? scrambled : plain;
        file.AttachWavData(sound.get());
        ASSERT_EQ(file.Save(dir.file("long.src").c_str()), 1);
        file.DetachWavData();
        const std::vector<uint8_t> saved = ReadFileBytes(dir.file("long.src"));
        ASSERT_EQ(saved.size(), 22u + 2 * values.size());
        std::vector<uint8_t> expected(words, words + 2 * values.size());
        // Scrambling works byte by byte, so the expected enhanced bytes are the converted words
        // with each byte scrambled.
        if (enhanced) std::transform(expected.begin(), expected.end(), expected.begin(), C_SrcFile::ScrambleByte);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), saved.begin() + 22)) << enhanced;
        // The count at offset 18 is the total number of values over all channels, not frames.
        EXPECT_EQ(le::Get32(saved.data() + 18), values.size());
    }
}

TEST(SrcFile, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("keep.src");
    WriteFileBytes(path, {1, 2, 3});
    // A rate the 16-bit header field cannot hold.
    SoundRef fast(FromRaw(Format{12, 16, 0, 1, 96000}, {1, 2}));
    C_SrcFile file;
    file.AttachWavData(fast.get());
    EXPECT_EQ(file.Save(path.c_str()), 0);
    EXPECT_EQ(file.Save(dir.file("no/such/folder/x.src").c_str()), 0);
    file.DetachWavData();
    EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({1, 2, 3}));
    // Neither failed save leaves a scratch file beside the kept one.
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>({"keep.src"})) << "no scratch file left";

    C_SrcFile empty;
    EXPECT_EQ(empty.Save(path.c_str()), 0) << "nothing attached";
}

TEST(SrcFile, SaveReplacesOnlyItsTarget) {
    // The new file is written beside the target under a name nobody uses: a file of the user's
    // with a likely scratch name survives, and the replaced file keeps its permissions.
    TempDir dir;
    const std::string path = dir.file("s.src");
    WriteFileBytes(path, {1, 2, 3});
    // The file is restricted to owner read and write, which the test expects the replaced file to
    // keep.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A user's file under a likely scratch name must come through the save unchanged.
    WriteFileBytes(path + ".part", {7, 7});
    SoundRef sound(FromRaw(Format{12, 16, 0, 1, 8000}, {1, 2}));
    C_SrcFile file;
    file.AttachWavData(sound.get());
    ASSERT_EQ(file.Save(path.c_str()), 1);
    file.DetachWavData();
    EXPECT_EQ(ReadFileBytes(path).size(), 22u + 4u);
    EXPECT_EQ(ReadFileBytes(path + ".part"), std::vector<uint8_t>({7, 7}));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>({"s.src", "s.src.part"}));
}

TEST(SrcFile, SaveReplacesTheFileSafely) {
    testing_support::ExpectSafeReplace(
        [](const std::string& path) {
            SoundRef sound(FromRaw(Format{12, 16, 0, 1, 8000}, {1, 2, 3, 4}));
            C_SrcFile file;
            file.AttachWavData(sound.get());
            const bool saved = file.Save(path.c_str()) == 1;
            file.DetachWavData();
            return saved;
        },
        "s.src");
}
