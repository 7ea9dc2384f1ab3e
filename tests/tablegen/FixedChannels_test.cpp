// Fixed melody channels: the settings read from the configuration and the chip's item, and the
// sixteen bytes with their limit, the channel-10 rule and the stop on overflow.
#include "tablegen/FixedChannels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/QxLog.h"
#include "converter/SynthLibConfigInfoMgr.h"
#include "platform/MessageBox.h"
#include "test_support.h"

namespace {

using ChannelBytes = std::array<uint8_t, kMidiChannels>;

// Collects what is logged.
class C_RecordingLog : public C_QxLogger {
public:
    // Keeps every written line in order so the overflow test can search the one logged line.
    std::vector<std::string> lines;
    void Write(const char* line) override { lines.emplace_back(line); }
    int LoadSettings() override { return 1; }
};

// Sets every channel to rest, then overwrites the first channels with head. For example, Fill({4,
// 4, 4}, 255) gives 4, 4, 4 followed by 255 on every later channel.
ChannelBytes Fill(std::initializer_list<uint8_t> head, uint8_t rest) {
    ChannelBytes b;
    b.fill(rest);
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

TEST(FixedChannels, SettingsComeFromTheConfigurationAndTheChip) {
    testing_support::TempDir dir;
    testing_support::WriteFileText(dir.file("ChipProperty.cfg"),
                                   "[KX2300]\nIsSupportMIDI=1\n[KB100]\nIsSupportMIDI=0\n[KB200]\nName=x\n");
    C_SynthLibConfigInfoMgr synth;
    synth.SetPolyphonyNum(8);
    synth.SetMidiFixCHEnable(1);
    synth.SetCH10FixedToMidi1(1);
    synth.SetMidiChannelNum(0, 4);
    synth.SetMidiFixCHPolyphonyNum(2, 3);

    S_FixedChannelSettings midi;
    midi.chipName = "KX2300";
    // Because KX2300 has IsSupportMIDI=1, the polyphony and fixing settings come from the synth
    // configuration.
    ASSERT_TRUE(LoadFixedPolyphonySettings(midi, &synth, dir.path().c_str()));
    EXPECT_EQ(midi.totalPolyphony, 8);
    EXPECT_TRUE(midi.fixingEnabled);
    EXPECT_TRUE(midi.channel10Fixed);
    EXPECT_EQ(midi.midiChannelCounts, std::vector<int32_t>{4});
    EXPECT_EQ(midi.requested[2], 3);

    // Without MIDI support, every setting stays zero or false and every channel byte is 0.
    for (const char* chip : {"KB100", "KB200"}) {  // "0", and no key at all
        S_FixedChannelSettings none;
        none.chipName = chip;
        ASSERT_TRUE(LoadFixedPolyphonySettings(none, &synth, dir.path().c_str())) << chip;
        EXPECT_EQ(none.totalPolyphony, 0) << chip;
        EXPECT_FALSE(none.fixingEnabled) << chip;
        EXPECT_FALSE(none.channel10Fixed) << chip;
        EXPECT_EQ(ComputeFixedChannelSettings(none), Fill({}, 0)) << chip;
    }

    // Loading fails without a chip name, and again with a name but no synth configuration.
    S_FixedChannelSettings unnamed;
    EXPECT_FALSE(LoadFixedPolyphonySettings(unnamed, &synth, dir.path().c_str()));
    unnamed.chipName = "KX2300";
    EXPECT_FALSE(LoadFixedPolyphonySettings(unnamed, nullptr, dir.path().c_str()));
}

TEST(FixedChannels, BytesFollowTheLimitAndChannelTen) {
    S_FixedChannelSettings s;
    s.totalPolyphony = 8;
    s.fixingEnabled = true;
    s.midiChannelCounts = {4};
    // With a limit of 4 MIDI channels, the first four channels are fixed with 0 and the rest stay
    // 255.
    EXPECT_EQ(ComputeFixedChannelSettings(s), Fill({0, 0, 0, 0}, 255));
    s.channel10Fixed = true;  // the limit drops to 3, channel 10 is fixed
    ChannelBytes expected = Fill({0, 0, 0}, 255);
    expected[9] = 0;
    // Channel 10 is index 9 in the array.
    EXPECT_EQ(ComputeFixedChannelSettings(s), expected);
    EXPECT_TRUE(s.overflow.empty());
}

// An overflow stops at its channel, leaves the later ones unfixed and is logged.
TEST(FixedChannels, OverflowStopsAndIsLogged) {
    auto log = std::make_shared<C_RecordingLog>();
    SetGlobalLogger(log);
    S_FixedChannelSettings s;
    s.totalPolyphony = 8;
    s.fixingEnabled = true;
    s.midiChannelCounts = {4};
    s.requested[0] = s.requested[1] = s.requested[2] = 4;
    // Requests add up to 4, 8, then 12 on the third channel, which passes the total of 8. That
    // channel still gets its 4, and the channels after it stay 255.
    EXPECT_EQ(ComputeFixedChannelSettings(s), Fill({4, 4, 4}, 255));
    EXPECT_EQ(s.overflow, "Fixed Polyphony overflow!Ch3 accumulated fixed Polyphony:12. Total Polyphony:8.");
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("ERROR"), std::string::npos) << log->lines[0];
    EXPECT_NE(log->lines[0].find(s.overflow), std::string::npos) << log->lines[0];
    EXPECT_NE(log->lines[0].find("tableemit"), std::string::npos) << log->lines[0];
    // Removes the recorder as the global logger so later tests do not write into it.
    SetGlobalLogger(nullptr);
}

}  // namespace
