// The event-entry lookup the MDPCM family of containers shares, and reading the coded streams of
// the MD4S, NM4S and N434 files back.
#include "audio/formats/MD4SFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "WavContents.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "test_support.h"

namespace {

TEST(MD4SFile, GetEventEntry) {
    const S_McmdEntry entries[] = {{100, 5, 3}, {200, 9, 1}, {300, 7, 0}};
    struct Case {
        uint32_t index, first, last;
        int answer;
        uint32_t end;
        uint16_t value;
        int has;
    } const cases[] = {
        {0, 0, 1000, 1, 100, 0, 0},       // index 0 never reports an event
        {1, 0, 1000, 1, 200, 0x050C, 1},  // entry 0's event, the run ends at entry 1
        {1, 0, 150, 1, 150, 0x050C, 1},   // clipped to the run
        {1, 101, 1000, 1, 200, 0, 0},     // entry 0 lies before the run
        {2, 150, 250, 1, 250, 0x0904, 1}, {3, 250, 1000, 1, 1000, 0x0700, 1},  // past the final entry: the run's end
        {3, 0, 299, 0, 0, 0, 0},   // ... but not when the run ends before it
        {4, 0, 1000, 0, 0, 0, 0},  // past the count
    };
    for (const Case& c : cases) {
        uint32_t end = 0;
        uint16_t value = 0xFFFF;
        int has = -1;
        EXPECT_EQ(C_MD4SFile::GetEventEntry(entries, 3, c.index, c.first, c.last, &end, &value, &has), c.answer)
            << c.index << " " << c.first << "-" << c.last;
        if (!c.answer) continue;
        EXPECT_EQ(end, c.end) << c.index;
        EXPECT_EQ(value, c.value) << c.index;
        EXPECT_EQ(has, c.has) << c.index;
    }
    uint32_t end;
    uint16_t value;
    int has;
    EXPECT_EQ(C_MD4SFile::GetEventEntry(entries, 0, 0, 0, 10, &end, &value, &has), 0);
}

}  // namespace

// The files whose coded runs leave no decoded-back words open with the sound their coded stream
// plays (the codec's frames read back, on the sound's own timeline); the source flag gives the
// stored source words.
TEST(CodedStreamFiles, OpenWithTheSoundTheirStreamPlays) {
    testing_support::TempDir dir;
    std::vector<uint16_t> samples;
    for (const int16_t s :
         testing_support::ReadWavContents(testing_support::SourceDir() + "/tests/data/speech/speech2_8k.wav").samples)
        samples.push_back(static_cast<uint16_t>((s + 32768) >> 4));
    std::fill(samples.begin() + 4003, samples.begin() + 4801, 2048);  // a pause off the 5-sample grid
    sound_builder::SoundRef sound(sound_builder::ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 6000, nullptr, 2);
    auto snr = [&](const std::vector<uint16_t>& decoded) {
        double signal = 0, error = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            const double s = double(samples[i]) - 2048, e = double(samples[i]) - decoded[i];
            signal += s * s;
            error += e * e;
        }
        return 10 * std::log10(signal / std::max(error, 1.0));
    };
    // The N434 words keep only the low nibble of a frame's first sample: the reader has to guess
    // the rest, which costs that stream most of its quality on this short clip.
    struct Case {
        E_ResType id;
        double floor;  // dB
    } cases[] = {{RT_MD4S, 20}, {RT_NM4S, 20}, {RT_N434MD4, 3}, {RT_N434NM4, 3}};
    C_WavFileFormat::InstallFormatWriter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = dir.file("coded" + std::to_string(c.id));
        ASSERT_EQ(sound->SaveAs(c.id, path.c_str()), 1);
        C_WavFileFormat registry;
        for (const int sourceFlag : {0, 1}) {
            I_WavFile* file = registry.Open(path.c_str(), 1, sourceFlag);
            ASSERT_NE(file, nullptr) << registry.GetLastError();
            const std::vector<uint16_t> words = sound_builder::Words(file->GetWavData());
            file->Release();
            ASSERT_EQ(words.size(), samples.size());
            if (sourceFlag) {
                EXPECT_EQ(words, samples);
            } else {
                EXPECT_NE(words, samples);
                EXPECT_GT(snr(words), c.floor);
            }
        }
    }
}

// A coded stream that ends before its sound does fails the load with its reason.
TEST(CodedStreamFiles, ABrokenStreamIsRefused) {
    testing_support::TempDir dir;
    std::vector<uint16_t> samples(3000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>(2048 + std::lround(900 * std::sin(double(i) * 0.07)));
    sound_builder::SoundRef sound(sound_builder::ChipSound(samples));
    C_WavFileFormat::InstallFormatWriter();
    for (const E_ResType id : {RT_MD4S, RT_N434MD4}) {
        SCOPED_TRACE(id);
        const std::string path = dir.file("coded" + std::to_string(id));
        ASSERT_EQ(sound->SaveAs(id, path.c_str()), 1);
        std::vector<uint8_t> bytes = testing_support::ReadFileBytes(path);
        // The "MFRM" block names only the first half of the coded bytes.
        le::Put32(bytes.data() + 72, le::Get32(bytes.data() + 72) / 4 * 2);
        testing_support::WriteFileBytes(path, bytes);
        C_WavFileFormat registry;
        if (I_WavFile* opened = registry.Open(path.c_str(), 1, 0)) {
            ADD_FAILURE() << "a stream that ends early opened";
            opened->Release();
        }
        I_WavFile* file = registry.Open(path.c_str(), 0, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->LoadData(0), 0);
        auto* own = dynamic_cast<C_WavFile*>(file);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own->GetLastError().find("breaks off"), std::string::npos) << own->GetLastError();
        file->Release();
    }
}
