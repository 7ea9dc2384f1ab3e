// Pitch-period stretching: the analysis (periods, silence at 120 samples, too-short sounds), the
// generator at ratios above and below 1 (repeats with their marks, drops and the drop limit), the
// sample-block driver handing its samples back, and audiotool pitch on a speech clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "WavContents.h"
#include "audio/dsp/PitchShift.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SourceDir;
using testing_support::TempDir;

namespace {

// A voiced-like wave: period 50 samples, two harmonics.
std::vector<int32_t> Voiced(uint32_t n) {
    std::vector<int32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double x = 2 * M_PI * i / 50.0;
        v[i] = static_cast<int32_t>(std::lround(6000 * std::sin(x) + 2000 * std::sin(2 * x + 0.5)));
    }
    return v;
}

C_WavData* Sound16(const std::vector<int32_t>& values) { return FromValues(Mono16(), values); }

// Runs one generator pass at `ratio` and answers the output length; marks go to index 0.
uint32_t Pass(C_PCMPitchShift& shifter, I_WavData* sound, double ratio) {
    const std::vector<int32_t> v = Values(sound);
    shifter.FindPeriods(v.data(), static_cast<uint32_t>(v.size()), nullptr);
    C_PitchShiftPCMGenerator generator(sound, ratio);
    shifter.GeneratePeriods(generator, static_cast<uint32_t>(v.size()), 0);
    return static_cast<uint32_t>(generator.Finish().size());
}

}  // namespace

TEST(PitchShift, ShortSoundsHaveNoPeriodsAndStayUnchanged) {
    const std::vector<int32_t> v = Voiced(299);  // below twice the maximum period
    SoundRef sound(Sound16(v));
    C_PCMSimpleAlgorithm shifter;
    shifter.SetParameters(2.0, 40, 150, 1, 5, 10, 50.0);
    ASSERT_EQ(shifter.Process(sound.get(), nullptr), 1);
    EXPECT_TRUE(shifter.Periods().empty());
    EXPECT_EQ(Values(sound.get()), v);
}

TEST(PitchShift, SilenceMatchesAtCandidate120) {
    // Quiet noise: shorter windows differ by about their level, a window of 120 counts as silence.
    std::vector<int32_t> quiet(1000);
    uint32_t seed = 12345;
    for (int32_t& q : quiet) {
        seed = seed * 1103515245u + 12345u;
        q = static_cast<int32_t>((seed >> 16) % 201) - 100;
    }
    C_PCMSimpleAlgorithm shifter;
    shifter.FindPeriods(quiet.data(), 1000, nullptr);
    ASSERT_FALSE(shifter.Periods().empty());
    EXPECT_EQ(shifter.Periods()[0].GetStart(), 0u);
    EXPECT_EQ(shifter.Periods()[0].GetEnd(), 119u);
    EXPECT_EQ(shifter.ComparePeriods(0, 120, 120), 0.0);
    // Shorter windows compare by level; an all-zero window never matches.
    const std::vector<int32_t> zeros(1000, 0);
    shifter.FindPeriods(zeros.data(), 1000, nullptr);
    EXPECT_TRUE(std::isnan(shifter.ComparePeriods(0, 40, 40)));
    EXPECT_EQ(shifter.Periods()[0].GetEnd(), 119u);
}

TEST(PitchShift, RatioTwoRepeatsPeriodsWhileTheOutputLags) {
    SoundRef sound(Sound16(Voiced(4000)));
    C_PCMSimpleAlgorithm shifter;
    const uint32_t out = Pass(shifter, sound.get(), 2.0);
    ASSERT_GT(shifter.Periods().size(), 50u);
    // Every period is written once plus (mark - 1) repeats; a mark of 0 or less (255 as a byte)
    // means it was written once.
    uint64_t expected = 4000;
    int repeated = 0;
    for (const C_PitchShiftPeriod& p : shifter.Periods()) {
        const auto mark = static_cast<int8_t>(p.GetMark(0));
        EXPECT_LE(mark, 3);
        if (mark > 1) {
            expected += uint64_t(mark - 1) * (p.GetEnd() - p.GetStart() + 1);
            ++repeated;
        }
    }
    EXPECT_GT(repeated, 0);
    EXPECT_EQ(out, expected);
    EXPECT_GT(out, 7000u);  // about twice the source
    EXPECT_LT(out, 8200u);
}

TEST(PitchShift, RatiosAtMostOneDropPeriodsButNeverFourInARow) {
    for (double ratio : {0.5, 1.0}) {
        SCOPED_TRACE(ratio);
        SoundRef sound(Sound16(Voiced(4000)));
        C_PCMSimpleAlgorithm shifter;
        const uint32_t out = Pass(shifter, sound.get(), ratio);
        ASSERT_FALSE(shifter.Periods().empty());
        // The period at sample 0 is always dropped (nothing has been written yet).
        EXPECT_EQ(shifter.Periods()[0].GetStart(), 0u);
        EXPECT_EQ(shifter.Periods()[0].GetMark(0), 0);
        int run = 0, longest = 0;
        uint64_t kept = 4000;
        for (const C_PitchShiftPeriod& p : shifter.Periods()) {
            EXPECT_LE(p.GetMark(0), 1);
            run = p.GetMark(0) == 0 ? run + 1 : 0;
            longest = std::max(longest, run);
            if (p.GetMark(0) == 0) kept -= p.GetEnd() - p.GetStart() + 1;
        }
        EXPECT_LE(longest, 3);
        EXPECT_EQ(out, kept);
        if (ratio == 0.5) {
            EXPECT_EQ(longest, 3);
            EXPECT_LT(out, 2300u);
        }
    }
}

TEST(PitchShift, APassThatOnlyCountsGivesTheSameMarksAndPositions) {
    // The marks of a pass without samples kept equal those of a full pass at every ratio.
    SoundRef sound(Sound16(Voiced(4000)));
    C_PCMSimpleAlgorithm shifter;
    const std::vector<int32_t> v = Values(sound.get());
    shifter.FindPeriods(v.data(), 4000, nullptr);
    ASSERT_FALSE(shifter.Periods().empty());
    for (double ratio : {0.0, 0.2, 0.5, 0.9, 1.0, 1.4, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        C_PitchShiftPCMGenerator full(sound.get(), ratio);
        shifter.GeneratePeriods(full, 4000, 0);
        // Counting over the sound, or over its sizes alone.
        C_PitchShiftPCMGenerator counting(sound.get(), ratio, false);
        shifter.GeneratePeriods(counting, 4000, 1);
        C_PitchShiftPCMGenerator bare(4000, sound->GetDataSize(), 2, ratio);
        shifter.GeneratePeriods(bare, 4000, 2);
        for (const C_PitchShiftPeriod& p : shifter.Periods()) {
            EXPECT_EQ(p.GetMark(1), p.GetMark(0)) << p.GetStart();
            EXPECT_EQ(p.GetMark(2), p.GetMark(0)) << p.GetStart();
        }
        for (C_PitchShiftPCMGenerator* g : {&counting, &bare}) {
            EXPECT_EQ(g->OutputPosition(), full.OutputPosition());
            EXPECT_EQ(g->SourcePosition(), full.SourcePosition());
            EXPECT_EQ(g->SourceCount(), 4000u);
        }
        EXPECT_TRUE(counting.Finish().empty());
        EXPECT_TRUE(bare.Finish().empty());
        EXPECT_EQ(full.Finish().size(), counting.OutputPosition());
        EXPECT_EQ(bare.OutputPosition(), counting.OutputPosition());
    }
}

TEST(PitchShift, AnalysisFromAReaderFindsThePeriodsOfTheWholeArray) {
    // Many analysis windows of a speech-like sound. Parameters: the defaults, a skip that jumps
    // past what the window holds, and candidates longer than a window (with a threshold that
    // lets them match).
    constexpr uint32_t n = 300000;
    const std::vector<int32_t> v = SpeechLike(n);
    const struct {
        int32_t minPeriod, maxPeriod, step, skip;
        double threshold;
    } cases[] = {{40, 150, 1, 5, 50.0}, {40, 150, 3, 70000, 50.0}, {39990, 40000, 1, 20000, 150.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skip);
        C_PCMSimpleAlgorithm whole, windowed;
        whole.SetParameters(1.0, c.minPeriod, c.maxPeriod, c.step, c.skip, 10, c.threshold);
        windowed.SetParameters(1.0, c.minPeriod, c.maxPeriod, c.step, c.skip, 10, c.threshold);
        whole.FindPeriods(v.data(), n, nullptr);
        // The reader is asked front to back and never again for what it handed out.
        uint32_t next = 0;
        bool ordered = true;
        windowed.FindPeriods(
            n,
            [&](uint32_t first, uint32_t count, int32_t* out) {
                ordered = ordered && first >= next && first + count <= n;
                std::copy_n(v.begin() + first, count, out);
                next = first + count;
            },
            nullptr);
        EXPECT_TRUE(ordered);
        ASSERT_EQ(windowed.Periods().size(), whole.Periods().size());
        for (size_t i = 0; i < whole.Periods().size(); ++i) {
            ASSERT_EQ(windowed.Periods()[i].GetStart(), whole.Periods()[i].GetStart()) << i;
            ASSERT_EQ(windowed.Periods()[i].GetEnd(), whole.Periods()[i].GetEnd()) << i;
        }
        EXPECT_GT(whole.Periods().size(), c.skip == 5 ? 1000u : 3u);
    }
}

TEST(PitchShift, ProcessSamplesHandsTheSamplesBack) {
    const std::vector<int32_t> v = Voiced(4000);
    const std::vector<uint8_t> block = Containers(16, std::vector<uint32_t>(v.begin(), v.end()));
    C_PCMSimpleAlgorithm shifter;
    shifter.SetParameters(2.0, 40, 150, 1, 5, 10, 50.0);
    std::vector<uint8_t> out;
    ASSERT_EQ(
        shifter.ProcessSamples(block.data(), static_cast<uint32_t>(block.size()), 16000, 1, 16, 16, 1, nullptr, &out),
        1);
    EXPECT_GT(out.size(), block.size() * 17 / 10);
    // The stretched sound begins with the source's first samples (the first period is copied).
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 80, out.begin()));
    EXPECT_EQ(shifter.ProcessSamples(block.data(), static_cast<uint32_t>(block.size()), 16000, 1, 16, 16, 1, nullptr,
                                     nullptr),
              0);
}

TEST(PitchShift, AudiotoolPitchStretchesASpeechClip) {
    TempDir dir;
    const std::string clip = SourceDir() + "/tests/data/speech/speech1_16k.wav";
    const size_t source = testing_support::ReadWavContents(clip).samples.size();
    struct Case {
        const char* ratio;
        double low, high;  // output / source; unvoiced stretches are copied as they are
    } cases[] = {{"2.0", 1.7, 2.1}, {"0.5", 0.5, 0.75}};
    for (const Case& c : cases) {
        const std::string out = dir.file(std::string("p") + c.ratio + ".wav");
        RunResult r = RunProgram(testing_support::AudioToolPath(), {"pitch", clip, c.ratio, out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const double got = double(testing_support::ReadWavContents(out).samples.size()) / source;
        RecordProperty(std::string("length_ratio_") + c.ratio, std::to_string(got));
        EXPECT_GT(got, c.low) << c.ratio;
        EXPECT_LT(got, c.high) << c.ratio;
    }
    EXPECT_NE(RunProgram(testing_support::AudioToolPath(), {"pitch", clip, "zero", dir.file("x.wav")}).exitCode, 0);
}
