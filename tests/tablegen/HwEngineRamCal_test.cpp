// The sound engine's RAM: temp, channel, melody and mixer sizes for the configurations the
// calculation distinguishes, read from a real synthesizer-library configuration.
#include "tablegen/HwEngineRamCal.h"

#include <gtest/gtest.h>

#include <vector>

#include "converter/SynthLibConfigInfoMgr.h"

namespace {

// One configuration per row: the synthesizer settings fed in, then the sizes the calculation
// should give for them. The totals and maxima are not listed because the loop derives them from
// these sizes.
struct S_Case {
    const char* name;
    std::vector<std::vector<int>> channels;  // codec kinds per speech channel
    uint16_t polyphony;
    int timbreLocation;
    int mixPlay;
    const char* chip;
    // The expected temp size, the size of each of the two speech channels, the melody size, and
    // the mixer size under modes 0 and 1.
    int temp, channel0, channel1, melody, mixerMode0, mixerMode1;
};

TEST(HwEngineRamCal, SizesOfTheConfigurations) {
    // Two worked rows. Polyphony 8 with internal timbres gives a melody of 8 * 132 + 380 = 1436,
    // while other timbres give 988. Polyphony 4 with mixed play gives 4 * 76 + 380 = 684. Any
    // polyphony raises temp from 36 to 40.
    const S_Case cases[] = {
        {"nothing", {}, 0, 0, 0, "N439D", 36, 0, 0, 0, 0, 0},
        {"polyphony 8, internal timbres", {}, 8, 1, 0, "N439D", 40, 0, 0, 8 * 132 + 380, 416, 416},
        {"polyphony 8, other timbres", {}, 8, 0, 0, "N439D", 40, 0, 0, 988, 416, 416},
        {"one channel 61 and 30", {{61, 30}}, 0, 0, 0, "N439D", 272, 848, 0, 0, 256, 192},
        {"two channels of 62", {{62}, {62}}, 0, 0, 0, "KX2300", 648, 1024, 1024, 0, 640, 640},
        {"speech with mixed-play melody", {{30}}, 4, 0, 1, "KX2300", 40, 52, 0, 4 * 76 + 380, 544, 544},
        {"kind 67 plays no part in the mixer", {{67}}, 0, 0, 0, "KX2300", 648, 1024, 0, 0, 544, 416},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        C_SynthLibConfigInfoMgr synth;
        // The channel count is set before any format is added, because formats are added by
        // channel index. An empty list leaves zero channels.
        synth.SetChannelNum(static_cast<uint16_t>(c.channels.size()));
        // A channel may carry several kinds, as in {61, 30}. Each kind is added to the same
        // channel in turn.
        for (size_t ch = 0; ch < c.channels.size(); ++ch)
            for (int kind : c.channels[ch]) synth.AddChannelSpeechFormat(static_cast<uint16_t>(ch), E_ResType(kind));
        synth.SetPolyphonyNum(c.polyphony);
        synth.SetTimbreTableLocation(c.timbreLocation);
        synth.SetMixPlaySpeechMidi(c.mixPlay);
        // The calculator is built only after every setting is made, so it sees the complete case.
        C_N439HwEngineRamCal ram(c.chip, &synth);
        EXPECT_EQ(ram.GetTempBufSize(), c.temp);
        EXPECT_EQ(ram.GetChannelBufSize(0), c.channel0);
        EXPECT_EQ(ram.GetChannelBufSize(1), c.channel1);
        EXPECT_EQ(ram.GetMelodyBufSize(), c.melody);
        // The speech total is the two channel sizes added together. For example, "two channels of
        // 62" gives 1024 + 1024 = 2048.
        EXPECT_EQ(ram.GetSpeechBufTotal(), c.channel0 + c.channel1);
        EXPECT_EQ(ram.GetMixerBufSize(&synth, 0), c.mixerMode0);
        EXPECT_EQ(ram.GetMixerBufSize(&synth, 1), c.mixerMode1);
        const int speech = c.channel0 + c.channel1;
        // Mode 1 adds speech and melody, while mode 0 takes only the larger of the two. For
        // "speech with mixed-play melody", speech is 52 and melody is 684. Mode 1 gives 40 + 52 +
        // 684 = 776, and mode 0 gives 40 + 684 = 724.
        EXPECT_EQ(ram.GetTotalBufSize(1), c.temp + speech + c.melody);
        EXPECT_EQ(ram.GetTotalBufSize(0), c.temp + std::max(speech, c.melody));
        EXPECT_EQ(ram.GetMaxChannelBufSize(0), std::max(speech, c.melody));
        // In every row, mode 1 reports a maximum channel buffer of 0.
        EXPECT_EQ(ram.GetMaxChannelBufSize(1), 0);
    }
}

TEST(HwEngineRamCal, ChipNamesAndAMissingConfiguration) {
    C_N439HwEngineRamCalBase base;
    EXPECT_FALSE(base.IsN439DChip("N439C"));
    // "KX-N439D-64" is accepted but "N439C" is not, so N439D may appear among other text in the
    // name. A null name gives false.
    EXPECT_TRUE(base.IsN439DChip("KX-N439D-64"));
    EXPECT_FALSE(base.IsN439DChip(nullptr));
    // A base object with no chip and no configuration reports zero sizes, including for channel 2.
    EXPECT_EQ(base.GetTempBufSize(), 0);
    EXPECT_EQ(base.GetChannelBufSize(2), 0);
    EXPECT_TRUE(C_N439HwEngineRamCal("N439D", nullptr).IsN439D());
    EXPECT_FALSE(C_N439HwEngineRamCal(nullptr, nullptr).IsN439D());

    // A null configuration on an N439D chip gives temp 36, the same as the "nothing" row, so a
    // missing configuration counts as an empty one. Its mixer size with a null configuration is 0.
    C_N439HwEngineRamCal empty("N439D", nullptr);
    EXPECT_EQ(empty.GetTempBufSize(), 36);
    for (int channel : {0, 1, 2}) EXPECT_EQ(empty.GetChannelBufSize(channel), 0);
    EXPECT_EQ(empty.GetMixerBufSize(nullptr, 1), 0);
}

}  // namespace
