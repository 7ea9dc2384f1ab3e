// "WPAM": period and plain items read back by their layouts; every item decodes from its first
// sample and step index with the 63-step codec to the decoded-back words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/formats/PamFile.h"
#include "audio/dsp/PitchShift.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

TEST(PamFile, MarkBytesBecomeTwoBitFields) {
    // Copy counts: a dropped period (-1 stored as 255) and 0 are 0, more than 3 copies are 3.
    const struct {
        uint8_t mark, field;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {127, 3}, {255, 0}, {128, 0}};
    for (const auto& c : cases) EXPECT_EQ(C_PamFile::MarkField(c.mark), c.field) << int(c.mark);
}

namespace {

struct S_Item {
    bool period = false, event = false;
    uint32_t position = 0, length = 0;
    uint8_t marks[3] = {};  // a period's mark bytes (the third with its mark bits only)
    uint8_t eventBytes[2] = {};
};

struct S_PamContents {
    std::vector<uint16_t> decoded, source;
    std::vector<S_Item> items;
};

// Reads the items, the decoded-back and the source words of a "WPAM" file, and checks that every
// item decodes from its first sample and step index with the 63-step codec to the decoded words,
// and that the items cover them in order.
void ReadPam(const std::string& path, S_PamContents& out) {
    const std::vector<uint8_t> f = ReadFileBytes(path);
    ASSERT_GT(f.size(), 76u);
    ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "WPAM");
    const uint32_t n = le::Get32(f.data() + 72), at0 = le::Get32(f.data() + 48), at1 = le::Get32(f.data() + 38);
    ASSERT_LE(76u + n, f.size());
    const std::vector<uint8_t> s(f.begin() + 76, f.begin() + 76 + n);
    std::vector<uint16_t>& decoded = out.decoded;
    for (uint32_t i = 0; i < le::Get32(f.data() + 52); ++i) decoded.push_back(le::Get16(f.data() + at0 + 2 * i));
    for (uint32_t i = 0; i < le::Get32(f.data() + 42); ++i) out.source.push_back(le::Get16(f.data() + at1 + 2 * i));

    C_ADPCMEncDec codec(12, 63);
    codec.Reset();
    size_t at = 0, position = 0;
    while (at < s.size() && s[at] != 0) {
        S_Item item;
        const uint8_t b0 = s[at];
        item.period = b0 & 2;
        item.event = b0 & 1;
        item.position = static_cast<uint32_t>(position);
        int first = 0, step = 0;
        bool silent = false;
        if (item.period) {
            step = b0 >> 2;
            silent = step == 63;
            std::copy(s.begin() + static_cast<std::ptrdiff_t>(at) + 1, s.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                      item.marks);
            item.marks[2] &= 15;
            first = s[at + 3] >> 4;
            at += 4;
            if (!silent) first |= s[at++] << 4;
        } else {
            ASSERT_TRUE(b0 & 4);
            first = (b0 >> 4) | (s[at + 1] << 4);
            step = s[at + 2];
            at += 3;
        }
        if (item.event) {
            item.eventBytes[0] = s[at];
            item.eventBytes[1] = s[at + 1];
            at += 2;
        }
        item.length = s[at++] + 1u;
        const size_t length = item.length;
        ASSERT_LE(position + length, decoded.size());
        if (silent) {
            for (size_t k = 0; k < length; ++k) {
                ASSERT_EQ(decoded[position + k], 2048);
            }
        } else {
            ASSERT_EQ(decoded[position], first) << position;
            int value = first - 2048;
            for (size_t k = 1; k < length; ++k) {
                const int code = (s[at + (k - 1) / 2] >> ((k - 1) % 2 ? 0 : 4)) & 15;
                value = codec.Reconstruct(value, code, step);
                ASSERT_EQ(decoded[position + k], value + 2048) << position + k;
            }
            at += length / 2;
        }
        position += length;
        out.items.push_back(item);
    }
    ASSERT_EQ(at + 1, s.size());  // the end byte
    EXPECT_EQ(position, decoded.size());
}

}  // namespace

TEST(PamFile, ItemsDecodeFromTheirFirstSampleAndStep) {
    // A voiced stretch of 100-sample periods between two quiet stretches.
    std::vector<uint16_t> samples(3000, 2048);
    for (size_t i = 600; i < 2400; ++i)
        samples[i] = static_cast<uint16_t>(
            2048 + std::lround(900 * std::sin(2 * M_PI * i / 100.0) + 400 * std::sin(2 * M_PI * i / 50.0)));
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(7, 1000, nullptr, 3);
    TempDir dir;
    const std::string path = dir.file("p.pam");
    ASSERT_TRUE(SaveWith<C_PamFile>(sound.get(), path));
    S_PamContents pam;
    ASSERT_NO_FATAL_FAILURE(ReadPam(path, pam));
    ASSERT_EQ(pam.decoded.size(), samples.size());
    int periods = 0, plains = 0, events = 0;
    for (const S_Item& item : pam.items) {
        (item.period ? periods : plains) += 1;
        if (!item.event) continue;
        ++events;
        EXPECT_EQ(item.eventBytes[0], 3);
        EXPECT_EQ(item.eventBytes[1], 7);
        EXPECT_LE(item.position, 1000u);
        EXPECT_GE(item.position + item.length, 1001u);
    }
    EXPECT_GT(periods, 10);
    EXPECT_GT(plains, 0);
    EXPECT_EQ(events, 1);

    C_PamFile file;
    ASSERT_EQ(file.Load(path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(file.GetFormatId(), 24);
}

TEST(PamFile, ALongSoundGivesTheWordsAndPeriodsOfTheWholeSound) {
    // A 16-bit speech-like sound of many coding pieces and analysis windows. The file's decoded
    // words are one Decode of one Encode of its source words, and its period items are the
    // periods of the whole decoded sound with the marks of full generator passes over it.
    constexpr uint32_t n = 200000;
    SoundRef sound(FromValues(Mono16(), SpeechLike(n)));
    sound->GetActionEventMgr()->AddEventBySamplePos(2, 150001, nullptr, 1);
    TempDir dir;
    const std::string path = dir.file("long.pam");
    ASSERT_TRUE(SaveWith<C_PamFile>(sound.get(), path));
    S_PamContents pam;
    ASSERT_NO_FATAL_FAILURE(ReadPam(path, pam));
    ASSERT_EQ(pam.source.size(), n);

    C_ADPCMEncDec codec(12, 63);
    std::vector<uint8_t> coded(codec.GetEncodedSize(n, 2));
    const uint32_t bytes =
        codec.Encode(n, pam.source.data(), coded.data(), static_cast<uint32_t>(coded.size()), 2, nullptr);
    std::vector<uint16_t> whole(2 * size_t{bytes});
    ASSERT_EQ(codec.Decode(coded.data(), bytes, whole.data(), 4 * bytes, nullptr), 4 * bytes);
    whole.resize(n);
    ASSERT_TRUE(pam.decoded == whole);

    SoundRef decodedSound(ChipSound(whole));
    C_PCMSimpleAlgorithm shifter;
    shifter.FindPeriods(Values(decodedSound.get()), nullptr);
    // Levels 0-4 at 0.5 ... 0.9, 5-9 at 1.2 ... 2.0, the ratios summed as the writer sums them.
    auto pass = [&](int level, double ratio) {
        C_PitchShiftPCMGenerator generator(decodedSound.get(), ratio);
        shifter.GeneratePeriods(generator, n, level);
    };
    double ratio = 0.5;
    for (int level = 0; level < 5; ++level, ratio += 0.1) pass(level, ratio);
    ratio = 1.2;
    for (int level = 5; level < 10; ++level, ratio += 0.2) pass(level, ratio);
    std::vector<S_Item> periods;
    for (const S_Item& item : pam.items)
        if (item.period) periods.push_back(item);
    ASSERT_EQ(periods.size(), shifter.Periods().size());
    ASSERT_GT(periods.size(), 1000u);
    for (size_t i = 0; i < periods.size(); ++i) {
        const C_PitchShiftPeriod& p = shifter.Periods()[i];
        ASSERT_EQ(periods[i].position, p.GetStart()) << i;
        ASSERT_EQ(periods[i].position + periods[i].length - 1, p.GetEnd()) << i;
        uint8_t marks[3] = {};
        for (int m = 0; m < 10; ++m)
            marks[m / 4] = static_cast<uint8_t>(marks[m / 4] | C_PamFile::MarkField(p.GetMark(m)) << (2 * (m % 4)));
        ASSERT_TRUE(std::equal(marks, marks + 3, periods[i].marks)) << i;
    }
    EXPECT_EQ(std::count_if(pam.items.begin(), pam.items.end(), [](const S_Item& i) { return i.event; }), 1);
}
