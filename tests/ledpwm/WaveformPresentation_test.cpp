// The waveform summary: binding to a sound, and the column peaks (one column per sample, many
// samples per column, the midpoints that join a column to its neighbours).
#include "ledpwm/WaveformPresentation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "audio/model/WavData.h"

namespace {

void Fill(C_WavData& sound, const std::vector<int16_t>& samples) {
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    sound.SetFormat(8000, bytes, 1, 16, 16, 1);
    ASSERT_NE(sound.AllocateData(bytes), nullptr);
    if (bytes) std::memcpy(sound.GetSampleData(), samples.data(), bytes);
}

std::vector<std::pair<int, int>> Columns(const C_VXLWaveformPresentationData& view, int count) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; ++i) {
        const S_VXLColumnPeak peak = view.GetPeaks()[i];  // a packed record: copy, never bind
        out.emplace_back(int{peak.minimum}, int{peak.maximum});
    }
    return out;
}

using Peaks = std::vector<std::pair<int, int>>;

}  // namespace

TEST(WaveformPresentation, AttachRefusesWhatIsNoSound) {
    C_VXLWaveformPresentationData view;
    EXPECT_EQ(view.Attach(nullptr), 2);
    C_WavData empty;
    Fill(empty, {});
    EXPECT_EQ(view.Attach(&empty), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(view.GetZoomFactor()), 1.0);
}

TEST(WaveformPresentation, SingleSampleBindsAndComputesNothing) {
    C_WavData sound;
    Fill(sound, {42});
    C_VXLWaveformPresentationData view;
    EXPECT_EQ(view.Attach(&sound), 0);
    view.SetDisplayEnabled(1);
    EXPECT_EQ(view.GetColumnCount(), 0);
    EXPECT_EQ(view.GetSampleCount(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<double>(view.GetZoomFactor()), 0.0);
}

TEST(WaveformPresentation, ManySamplesPerColumnJoinNeighboursAtMidpoints) {
    C_WavData sound;
    Fill(sound, {5, -3, 7, 2, 0, 9, -8, 4, 1});
    C_VXLWaveformPresentationData view;
    ASSERT_EQ(view.Attach(&sound), 0);
    view.SetColumnCount(3);  // display still disabled: nothing computed
    view.SetDisplayEnabled(1);
    // Columns cover samples 0..4, 5..8 and the last sample; column 1 starts from the midpoint
    // (0 + 9) / 2 towards the sample before it.
    EXPECT_EQ(Columns(view, 3), (Peaks{{-3, 7}, {-8, 9}, {1, 1}}));
    EXPECT_EQ(view.GetPeaks()[1].flag, 0);
}

TEST(WaveformPresentation, OneColumnPerSampleWidensHalfwayToNeighbours) {
    C_WavData sound;
    Fill(sound, {0, 100, -100, 50});
    C_VXLWaveformPresentationData view;
    ASSERT_EQ(view.Attach(&sound), 0);
    view.SetDisplayEnabled(1);
    view.SetColumnCount(4);  // zoom 1: Refresh leaves it to the caller
    view.ComputePeaks(0, 4);
    EXPECT_EQ(Columns(view, 4), (Peaks{{0, 50}, {1, 100}, {-100, -1}, {-24, 50}}));
}

TEST(WaveformPresentation, ColumnPeakMidpointRules) {
    struct Case {
        std::vector<int16_t> samples;
        int first, last;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        // before (10) >= first sample (3): midpoint 6 becomes the maximum; the next sample's
        // midpoint (5 + 4) / 2 = 4 equals it and moves one step toward 5.
        {{10, 3, 5, 4}, 0, 2, {3, 6}},
        // (-3 + -4) / 2 truncates to -3, the sample before itself: one step toward -4.
        {{-3, -4, -4}, 0, 1, {-4, -4}},
        // No sample before the range: only the range and the rise towards the next sample.
        {{1, 2, 20}, -1, 1, {1, 11}},
    };
    for (const Case& c : cases) {
        C_WavData sound;
        Fill(sound, c.samples);
        C_VXLWaveformPresentationData view;
        ASSERT_EQ(view.Attach(&sound), 0);
        view.SetColumnCount(2);
        view.ComputeColumnPeak(0, c.first, c.last);
        EXPECT_EQ(Columns(view, 1)[0], c.expected) << c.first << ".." << c.last;
    }
}

TEST(WaveformPresentation, LongerSoundGetsALargerArrayShorterKeepsIt) {
    C_WavData small, large;
    Fill(small, {1, 2});
    Fill(large, std::vector<int16_t>(50, 7));
    C_VXLWaveformPresentationData view;
    ASSERT_EQ(view.Attach(&small), 0);
    ASSERT_EQ(view.Attach(&large), 0);
    view.SetDisplayEnabled(1);
    view.SetColumnCount(10);
    EXPECT_EQ(Columns(view, 10), Peaks(10, {7, 7}));
    ASSERT_EQ(view.Attach(&small), 0);
    EXPECT_EQ(view.GetSampleCount(), 2u);
}
