// Sample algorithms of the sound object: format conversion, channel operations, gain, DC offset,
// silence detection and the region/segment conversions.
#include "audio/model/SampleProcessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/model/WavData.h"
#include "common/ProgressCallback.h"

namespace {

using namespace sound_builder;
using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

// A null list gives no runs, so a refused detection compares equal to an empty expectation.
Runs RunsOf(I_SilenceSegmentList* list) {
    Runs runs;
    if (!list) return runs;
    for (int i = 0; i < list->GetCount(); ++i) runs.emplace_back(list->GetAt(i)->GetStart(), list->GetAt(i)->GetEnd());
    return runs;
}

// An owning segment list for the length of a test.
struct SegmentList {
    // Builds the list with new and one new segment per run; the destructor hands the list back
    // through Release rather than delete.
    explicit SegmentList(const Runs& runs = {}) : list(new C_SilenceSegmentList) {
        for (auto [s, e] : runs) list->Add(new C_SilenceSegment(s, e));
    }
    ~SegmentList() { list->Release(); }
    C_SilenceSegmentList* list;
};

// Counts Begin and End calls and keeps every percent in call order, for ExpectWellFormedProgress.
struct RecordingProgress : I_ProgressCallback {
    void Begin() override { ++begins; }
    void SetPercent(int percent) override { percents.push_back(percent); }
    void End(int) override { ++ends; }
    int begins = 0, ends = 0;
    std::vector<int> percents;
};

// Well-formed means exactly one Begin and one End, at least one percent, never decreasing and
// ending at 100.
void ExpectWellFormedProgress(const RecordingProgress& p) {
    EXPECT_EQ(p.begins, 1);
    EXPECT_EQ(p.ends, 1);
    ASSERT_FALSE(p.percents.empty());
    EXPECT_EQ(p.percents.back(), 100);
    for (size_t i = 1; i < p.percents.size(); ++i) EXPECT_LE(p.percents[i - 1], p.percents[i]);
}

// ---- format conversion -----------------------------------------------------------------------

struct ConversionCase {
    const char* name;
    Format from;
    std::vector<uint32_t> raw;
    Format to;
    std::vector<uint32_t> expectedRaw;
};

TEST(ConvertFormat, ValuesMoveByTheBitDifferenceRoundingTowardZero) {
    // s24in32 is 24 significant bits in a 32-bit container, signed, one channel, 16000 Hz; the
    // field order is the one the three-channel sounds below use.
    const Format s16 = Mono16(), u12 = Chip12(), u8 = Unsigned8(), s24in32{24, 32, 1, 1, 16000};
    const ConversionCase cases[] = {
        // 32767, -32768, -15, -1, 16, 0
        {"16 signed to 12 unsigned",
         s16,
         {0x7FFF, 0x8000, 0xFFF1, 0xFFFF, 0x0010, 0},
         u12,
         {4095, 0, 2048, 2048, 2049, 2048}},
        {"8 unsigned to 16 signed", u8, {0xFF, 0x00, 0x80, 0x81}, s16, {32512, 0x8000, 0, 256}},
        {"12 unsigned to 16 signed", u12, {0x0FFF, 0x0000, 0x0800}, s16, {32752, 0x8000, 0}},
        {"16 signed to 8 unsigned", s16, {0xFFFF, 0x7FFF, 0x8000}, u8, {0x80, 0xFF, 0x00}},
        {"16 signed to 24 in 32", s16, {0x0001, 0xFFFF}, s24in32, {0x100, 0xFFFF00}},
    };
    // Worked numbers for the first case: 32767 >> 4 = 2047, plus the 12-bit unsigned midpoint
    // 2048, gives 4095; -15 has magnitude 15 >> 4 = 0, so it lands on the midpoint 2048 and not on
    // 2047. For "8 unsigned to 16 signed", 0xFF is 127 and 127 << 8 = 32512. In the last case -1
    // becomes -256, written in 24 bits as 0xFFFF00.
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRef sound(FromRaw(c.from, c.raw));
        SoundRef converted(sound->ConvertFormat(c.to.bits, c.to.container, c.to.isSigned, nullptr));
        ASSERT_NE(converted.get(), nullptr);
        EXPECT_EQ(RawContainers(converted.get()), c.expectedRaw);
        I_WavInfo* info = converted->GetWavInfo();
        EXPECT_EQ(info->GetBitsPerSample(), c.to.bits);
        EXPECT_EQ(info->GetContainerBits(), c.to.container);
        EXPECT_EQ(info->IsSigned(), c.to.isSigned);
        EXPECT_EQ(info->GetSampleRate(), c.from.rate);
        // With the 12/16 target, six samples take 6 × 16 / 8 = 12 bytes.
        EXPECT_EQ(info->GetDataSize(), c.raw.size() * c.to.container / 8);
    }
}

TEST(ConvertFormat, KeepsChannelsApartAndReportsProgress) {
    std::vector<int32_t> values;
    // Each value is a multiple of 16, so going from 16 to 12 bits divides it exactly and the
    // expected values are simply v / 16. The magnitude reaches 16 × 1999 = 31984, still inside 16
    // bits.
    for (int i = 0; i < 2000; ++i) values.push_back(i % 2 ? -16 * i : 16 * i);
    SoundRef sound(FromValues(Stereo16(), values));
    RecordingProgress progress;
    SoundRef converted(sound->ConvertFormat(12, 16, 1, &progress));
    ASSERT_NE(converted.get(), nullptr);
    std::vector<int32_t> expected;
    for (int32_t v : values) expected.push_back(v / 16);
    EXPECT_EQ(Values(converted.get()), expected);
    ExpectWellFormedProgress(progress);
}

// Refused: 24 bits in a 3-byte container, 17 bits in a 16-bit container, 0 bits, and a 12-bit
// sound in a 12-bit container whose data is 3 bytes.
TEST(ConvertFormat, RefusesContainersItCannotAddress) {
    SoundRef sound(FromValues(Mono16(), {1, 2}));
    EXPECT_EQ(sound->ConvertFormat(24, 24, 1, nullptr), nullptr);
    EXPECT_EQ(sound->ConvertFormat(17, 16, 1, nullptr), nullptr);
    EXPECT_EQ(sound->ConvertFormat(0, 16, 1, nullptr), nullptr);
    SoundRef odd(FromRaw({12, 12, 1, 1, 8000}, {}));
    uint8_t bytes[3] = {};
    odd->AttachData(bytes, 3);
    EXPECT_EQ(odd->ConvertFormat(16, 16, 1, nullptr), nullptr);
    odd->DetachData();
}

// The conversion rule sample by sample through the codec, as the contract states it: the magnitude
// moves by the bit difference, then the value is clamped to the target range.
std::vector<uint8_t> ConvertOneByOne(const S_SampleView& from, const S_SampleCodec& to) {
    // Reference model for ConvertSampleFormat. The codec reads a signed value, its magnitude is
    // shifted right when narrowing or left when widening, the sign is put back and Clamp keeps the
    // result in the target range. Samples stay interleaved at (position × channels + channel) ×
    // bytes per container. Example from 16 to 12 bits: -15 has magnitude 15, 15 >> 4 = 0, so the
    // result is 0.
    const uint32_t toBytes = to.containerBits / 8;
    std::vector<uint8_t> out(size_t{from.count} * from.channels * toBytes);
    for (uint32_t p = 0; p < from.count; ++p) {
        for (uint32_t c = 0; c < from.channels; ++c) {
            const int64_t v = from.codec.Get(from.At(p, c));
            const int64_t m = v < 0 ? -v : v;
            const int64_t moved =
                to.bits <= from.codec.bits ? m >> (from.codec.bits - to.bits) : m << (to.bits - from.codec.bits);
            to.Put(&out[(size_t{p} * from.channels + c) * toBytes], to.Clamp(v < 0 ? -moved : moved));
        }
    }
    return out;
}

TEST(ConvertFormat, EveryContainerPairMatchesTheRuleSampleBySample) {
    struct Kind {
        uint16_t bits, container;
        int isSigned;
    };
    // Each entry is bits, container bits and signed: 4 bits in a byte and 20 bits in 32 test
    // significant bits below the container width.
    const Kind kinds[] = {{8, 8, 0},   {8, 8, 1},   {4, 8, 1},   {12, 16, 0}, {12, 16, 1},
                          {16, 16, 1}, {16, 16, 0}, {24, 32, 1}, {32, 32, 1}, {20, 32, 0}};
    // Containers with every bit pattern, also bits above the significant ones.
    uint32_t seed = 7;
    // 3 × 700 × 4 bytes is 700 frames of three channels in 32-bit containers, the largest source
    // the loops ask for. The LCG fills every bit, including bits above the significant ones, so
    // both paths must treat those bits the same way.
    std::vector<uint8_t> source(3 * 700 * 4);
    for (uint8_t& b : source) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    for (uint16_t channels : {1, 3}) {
        for (const Kind& f : kinds) {
            for (const Kind& t : kinds) {
                SCOPED_TRACE(testing::Message()
                             << channels << " ch, " << f.bits << "/" << f.container << "/" << f.isSigned << " to "
                             << t.bits << "/" << t.container << "/" << t.isSigned);
                // The byte size is chosen so every source view holds exactly 700 frames.
                const S_SampleView from = S_SampleView::Of(source.data(), 700 * channels * f.container / 8, channels,
                                                           f.bits, f.container, f.isSigned);
                const S_SampleCodec to = S_SampleCodec::For(t.bits, t.container, t.isSigned);
                const std::vector<uint8_t> expected = ConvertOneByOne(from, to);
                std::vector<uint8_t> got(expected.size());
                ASSERT_TRUE(ConvertSampleFormat(from, got.data(), static_cast<uint32_t>(got.size()), t.bits,
                                                t.container, t.isSigned, nullptr));
                EXPECT_EQ(got, expected);
                // Slices converted one after the other give the same bytes.
                std::vector<uint8_t> pieces(expected.size());
                const uint32_t frameBytes = channels * t.container / 8;
                // Slices of 251 frames start at 0, 251 and 502; the last one holds 198 frames, so
                // a slice border falls inside the data and one at its end.
                for (uint32_t first = 0; first < from.count; first += 251) {
                    const S_SampleView part = from.Slice(first, 251);
                    ASSERT_TRUE(ConvertSampleFormat(part, pieces.data() + size_t{first} * frameBytes,
                                                    part.count * frameBytes, t.bits, t.container, t.isSigned, nullptr));
                }
                EXPECT_EQ(pieces, expected);
            }
        }
    }
}

TEST(SampleView, SliceIsCutToTheBlock) {
    uint8_t bytes[12] = {};
    // 2 channels × 2 bytes is 4 bytes a frame, so 12 bytes hold 3 frames.
    const S_SampleView v = S_SampleView::Of(bytes, sizeof bytes, 2, 16, 16, 1);  // 3 frames
    // Asking for 5 frames from frame 1 gives the 2 that exist: bytes + 4 and 8 bytes. A start at
    // or past frame 3 gives an empty view.
    const S_SampleView middle = v.Slice(1, 5);
    EXPECT_EQ(middle.bytes, bytes + 4);
    EXPECT_EQ(middle.count, 2u);
    EXPECT_EQ(middle.size, 8u);
    EXPECT_EQ(v.Slice(3, 1).count, 0u);
    EXPECT_EQ(v.Slice(9, 1).count, 0u);
    EXPECT_EQ(v.Slice(9, 1).size, 0u);
}

TEST(ConvertFormat, InPlaceKeepsEverythingButTheSamples) {
    SoundRef sound(FromValues(Mono16(), {32767, -15}));
    sound->GetActionEventMgr()->AddEventBySamplePos(1, 1, "hit", 2);
    sound->GetActionEventMgr()->AddSilenceRegion(0, 1);
    sound->GetWriteParam()->SetTargetFormat(12, 16, 0);
    sound->GetWriteParam()->SetGain1(80);

    // 32767 becomes 4095 and -15 becomes the midpoint 2048, as in the table above. Events, silence
    // regions and write parameters set before the call are all still there afterwards.
    EXPECT_EQ(sound->ConvertFormatInPlace(12, 16, 0, nullptr), 1);
    EXPECT_EQ(RawContainers(sound.get()), (std::vector<uint32_t>{4095, 2048}));
    EXPECT_EQ(sound->GetWavInfo()->GetBitsPerSample(), 12);
    EXPECT_EQ(sound->GetWavInfo()->IsSigned(), 0);
    EXPECT_EQ(sound->GetActionEventMgr()->GetEventList()->GetCount(), 1);
    EXPECT_EQ(sound->GetSilenceRegionCount(), 1);
    EXPECT_EQ(sound->GetWriteParam()->HasTargetFormat(), 1);
    EXPECT_EQ(sound->GetWriteParam()->GetGain1(), 80);

    const uint8_t* before = sound->GetSampleData();
    EXPECT_EQ(sound->ConvertFormatInPlace(12, 16, 0, nullptr), 1);  // already there: untouched
    // Asking again for the format the sound already has returns 1 and leaves the same data buffer
    // in place.
    EXPECT_EQ(sound->GetSampleData(), before);
}

// ---- channels --------------------------------------------------------------------------------

TEST(MixToMono, AveragesFramesTruncatingTowardZero) {
    struct Case {
        Format format;
        std::vector<int32_t> frames;
        std::vector<int32_t> mono;
    };
    // Averages truncate toward zero: (100 - 101) / 2 = -0.5 gives 0, (-100 - 101) / 2 gives -100,
    // and three channels (1 + 2 + 4) / 3 gives 2. Full-scale pairs stay at full scale. The
    // unsigned 8-bit values are centred, so (-128 - 127) / 2 gives -127.
    const Case cases[] = {
        {Stereo16(), {100, -101, -100, -101, 3, 4}, {0, -100, 3}},
        {Stereo16(), {32767, 32767, -32768, -32768}, {32767, -32768}},
        {{16, 16, 1, 3, 16000}, {1, 2, 4, -9, 0, 0}, {2, -3}},
        {Unsigned8(2), {10, 20, -128, -127}, {15, -127}},
    };
    for (const Case& c : cases) {
        SoundRef sound(FromValues(c.format, c.frames));
        sound->MixToMono();
        EXPECT_EQ(sound->GetWavInfo()->GetChannels(), 1);
        EXPECT_EQ(Values(sound.get()), c.mono);
    }
    SoundRef mono(FromValues(Mono16(), {5, 6}));
    // A mono sound returns 1 and keeps its samples.
    EXPECT_EQ(mono->MixToMono(), 1);
    EXPECT_EQ(Values(mono.get()), (std::vector<int32_t>{5, 6}));
}

TEST(MonoToStereo, DoublesMonoAndKeepsTheFirstTwoChannels) {
    SoundRef mono(FromValues(Mono16(), {1, 2, 3}));
    // The return value is the new channel count. Mono samples are doubled; the three-channel sound
    // keeps channels 0 and 1 of each frame (1, 2 and 4, 5).
    EXPECT_EQ(mono->MonoToStereo(), 2);
    EXPECT_EQ(mono->GetWavInfo()->GetChannels(), 2);
    EXPECT_EQ(Values(mono.get()), (std::vector<int32_t>{1, 1, 2, 2, 3, 3}));

    SoundRef wide(FromValues({16, 16, 1, 3, 16000}, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(wide->MonoToStereo(), 2);
    EXPECT_EQ(Values(wide.get()), (std::vector<int32_t>{1, 2, 4, 5}));

    SoundRef stereo(FromValues(Stereo16(), {1, 2}));
    const uint8_t* before = stereo->GetSampleData();
    EXPECT_EQ(stereo->MonoToStereo(), 2);
    // A stereo sound keeps the same data buffer, so nothing was reallocated.
    EXPECT_EQ(stereo->GetSampleData(), before);
}

TEST(MonoToStereo, SidePutsSilenceOnTheOtherChannel) {
    SoundRef left(FromValues(Unsigned8(), {10, -20}));
    EXPECT_EQ(left->MonoToStereoSide(0), 1);
    // Side 0 puts each sample on the left and the unsigned midpoint 0x80 on the right: 10 is 0x8A
    // and -20 is 0x6C.
    EXPECT_EQ(RawContainers(left.get()), (std::vector<uint32_t>{0x8A, 0x80, 0x6C, 0x80}));

    SoundRef right(FromValues(Unsigned8(), {10}));
    right->MonoToStereoSide(1);
    EXPECT_EQ(RawContainers(right.get()), (std::vector<uint32_t>{0x80, 0x8A}));

    SoundRef stereo(FromValues(Stereo16(), {1, 2, 3, 4}));
    stereo->MonoToStereoSide(1);
    // On a stereo sound side 1 silences channel 0 and keeps channel 1.
    EXPECT_EQ(Values(stereo.get()), (std::vector<int32_t>{0, 2, 0, 4}));
}

TEST(Channels, ExtractTakesOneChannelAndRefusesRangesOutsideTheSound) {
    SoundRef stereo(FromValues(Stereo16(), {1, 2, 3, 4, 5, 6}));
    // The arguments fit channel, first position and count: channel 1 at positions 1 and 2 is 4 and
    // 6. Two positions from 2 would need position 3, which the sound lacks, and channel 2 does not
    // exist, so both return null.
    SoundRef part(stereo->ExtractChannel(1, 1, 2));
    ASSERT_NE(part.get(), nullptr);
    EXPECT_EQ(part->GetWavInfo()->GetChannels(), 1);
    EXPECT_EQ(Values(part.get()), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(stereo->ExtractChannel(1, 2, 2), nullptr);
    EXPECT_EQ(stereo->ExtractChannel(2, 0, 1), nullptr);

    SoundRef wide(FromValues({16, 16, 1, 3, 16000}, {1, 2, 3, 4, 5, 6}));
    SoundRef third(wide->ExtractChannel(2, 0, 2));
    EXPECT_EQ(Values(third.get()), (std::vector<int32_t>{3, 6}));

    SoundRef mono(FromValues(Unsigned8(), {7, 8, 9}));
    SoundRef tail(mono->ExtractChannel(0, 1, 2));
    EXPECT_EQ(Values(tail.get()), (std::vector<int32_t>{8, 9}));
}

TEST(Channels, WriteFillsOneChannelAndRefusesSourcesThatDoNotFit) {
    SoundRef stereo(FromValues(Stereo16(), {0, 0, 0, 0, 0, 0}));
    SoundRef source(FromValues(Mono16(), {7, 8}));
    // Arguments are source, channel and first position: the two samples land in channel 1 at
    // positions 1 and 2.
    EXPECT_EQ(stereo->WriteChannel(source.get(), 1, 1), 1);
    EXPECT_EQ(Values(stereo.get()), (std::vector<int32_t>{0, 0, 0, 7, 0, 8}));
    // The calls refused below, for a range past the end, a missing channel or a null source, leave
    // the samples unchanged.
    EXPECT_EQ(stereo->WriteChannel(source.get(), 0, 2), 0);  // one sample past the end
    EXPECT_EQ(stereo->WriteChannel(source.get(), 2, 0), 0);
    EXPECT_EQ(stereo->WriteChannel(nullptr, 0, 0), 0);
    EXPECT_EQ(Values(stereo.get()), (std::vector<int32_t>{0, 0, 0, 7, 0, 8}));

    SoundRef mono(FromValues(Mono16(), {1, 2, 3}));
    EXPECT_EQ(mono->WriteChannel(source.get(), 0, 1), 1);
    EXPECT_EQ(Values(mono.get()), (std::vector<int32_t>{1, 7, 8}));
    EXPECT_EQ(mono->WriteChannel(source.get(), 0, 2), 0);
}

// ---- level -----------------------------------------------------------------------------------

TEST(GainRamp, MovesLinearlyFromStartToEndGain) {
    SoundRef sound(FromValues(Mono16(), {1000, 1000, 1000, 1000, 1000}));
    // Five positions step the gain by (0 - 1) / 4 = -0.25, from 1 down to 0.
    EXPECT_EQ(sound->ApplyGainRamp(1.0, 0.0), 1);
    EXPECT_EQ(Values(sound.get()), (std::vector<int32_t>{1000, 750, 500, 250, 0}));

    SoundRef clipped(FromValues(Mono16(), {20000, -3, -20000}));
    EXPECT_EQ(clipped->ApplyGainRamp(2.0, 0.5), 1);  // gains 2, 1.25, 0.5
    // 20000 × 2 = 40000 clamps to 32767, and -3 × 1.25 = -3.75 truncates toward zero to -3.
    EXPECT_EQ(Values(clipped.get()), (std::vector<int32_t>{32767, -3, -10000}));

    // Gain k x (b - a) / (n - 1): position 5 of a fade-in over 8 gets 5/7 of full scale, 23405;
    // a gain stepped by a rounded slope lands an ulp low and truncates to 23404.
    SoundRef fadeIn(FromValues(Mono16(), std::vector<int32_t>(8, 32767)));
    EXPECT_EQ(fadeIn->ApplyGainRamp(0.0, 1.0), 1);
    EXPECT_EQ(Values(fadeIn.get()), (std::vector<int32_t>{0, 4681, 9362, 14043, 18724, 23405, 28086, 32767}));
}

TEST(GainRamp, RangeTouchesOnlyItsPositionsAndChannels) {
    SoundRef sound(FromValues(Stereo16(), {100, 100, 100, 100, 100, 100}));
    RecordingProgress progress;
    // The arguments fit start gain, end gain, first and last position, first and last channel, and
    // progress. Position 1, channel 1 is value index 3; a range of one position gets the start
    // gain, so 100 becomes 300.
    EXPECT_EQ(sound->ApplyGainRampRange(3.0, 9.0, 1, 1, 1, 1, &progress), 1);  // one position: start gain
    EXPECT_EQ(Values(sound.get()), (std::vector<int32_t>{100, 100, 100, 300, 100, 100}));
    ExpectWellFormedProgress(progress);

    EXPECT_EQ(sound->ApplyGainRampRange(0.0, 0.0, 0, 3, 0, 1, nullptr), 0);  // last position outside
    EXPECT_EQ(sound->ApplyGainRampRange(0.0, 0.0, 0, 2, 0, 2, nullptr), 0);  // last channel outside
    // A first position after the last returns 1 but leaves the samples unchanged.
    EXPECT_EQ(sound->ApplyGainRampRange(0.0, 0.0, 2, 1, 0, 1, nullptr), 1);  // reversed: no change
    EXPECT_EQ(Values(sound.get()), (std::vector<int32_t>{100, 100, 100, 300, 100, 100}));

    C_WavData empty;
    // A sound with no samples returns 0.
    EXPECT_EQ(empty.ApplyGainRamp(1.0, 1.0), 0);
}

TEST(Normalize, BringsThePeakToFullScale) {
    SoundRef sound(FromValues(Mono16(), {1024, -2048, 512}));
    EXPECT_EQ(sound->Normalize(), 1);
    // The peak magnitude 2048 is scaled by 16 to reach full scale: -2048 becomes -32768, 1024
    // becomes 16384 and 512 becomes 8192.
    EXPECT_EQ(Values(sound.get()), (std::vector<int32_t>{16384, -32768, 8192}));

    SoundRef chip(FromValues(Chip12(), {-1024, 512}));
    EXPECT_EQ(chip->Normalize(), 1);
    EXPECT_EQ(Values(chip.get()), (std::vector<int32_t>{-2048, 1024}));

    SoundRef part(FromValues(Stereo16(), {10, 16, 40, 4}));
    // The expected values fit a factor of 32768 / 16 = 2048 with clamping: 16 × 2048 = 32768
    // clamps to 32767 and 4 × 2048 = 8192. Channel 0 keeps 10 and 40.
    EXPECT_EQ(part->NormalizeRange(0, 1, 1, 1), 1);  // channel 1 only: peak 16
    EXPECT_EQ(Values(part.get()), (std::vector<int32_t>{10, 32767, 40, 8192}));
    // Position 2 does not exist in a two-frame sound, so the range is refused.
    EXPECT_EQ(part->NormalizeRange(0, 2, 0, 1), 0);
}

TEST(Normalize, SilenceStaysSilent) {
    SoundRef silent(FromValues(Mono16(), {0, 0, 0}));
    EXPECT_EQ(silent->Normalize(), 1);
    EXPECT_EQ(Values(silent.get()), (std::vector<int32_t>{0, 0, 0}));
    SoundRef chip(FromValues(Chip12(), {0, 0}));
    EXPECT_EQ(chip->Normalize(), 1);
    // The silent 12-bit unsigned samples keep the raw midpoint 2048 after Normalize.
    EXPECT_EQ(RawContainers(chip.get()), (std::vector<uint32_t>{2048, 2048}));
}

TEST(DcOffset, MeanOfTheFirstChannelIsRemovedEverywhere) {
    SoundRef sound(FromValues(Mono16(), {10, 20, 30, 41}));
    // (10 + 20 + 30 + 41) / 4 = 25.25 truncates to 25, and 25 is taken off every sample.
    EXPECT_EQ(sound->GetDcOffset(), 25);
    sound->RemoveDcOffset();
    EXPECT_EQ(Values(sound.get()), (std::vector<int32_t>{-15, -5, 5, 16}));

    SoundRef negative(FromValues(Mono16(), {-3, -4}));
    // -7 / 2 = -3.5 truncates toward zero to -3.
    EXPECT_EQ(negative->GetDcOffset(), -3);

    SoundRef stereo(FromValues(Stereo16(), {100, -32768, 300, 0}));
    EXPECT_EQ(stereo->GetDcOffset(), 200);
    stereo->RemoveDcOffset();
    // Channel 0 averages (100 + 300) / 2 = 200, and that is taken off both channels. -32768 - 200
    // clamps at -32768, and 0 becomes -200.
    EXPECT_EQ(Values(stereo.get()), (std::vector<int32_t>{-100, -32768, 100, -200}));

    C_WavData empty;
    EXPECT_EQ(empty.GetDcOffset(), 0);
    empty.RemoveDcOffset();

    // A long loud sound: the sum does not fit in 32 bits.
    SoundRef loud(FromValues(Mono16(), std::vector<int32_t>(70000, 32767)));
    // 70000 × 32767 is about 2.29 billion, above the signed 32-bit limit of 2147483647.
    EXPECT_EQ(loud->GetDcOffset(), 32767);
}

// ---- silence detection -----------------------------------------------------------------------

struct DetectCase {
    const char* name;
    Format format;
    std::vector<int32_t> values;
    uint32_t threshold, minLength;
    Runs expected;
};

TEST(DetectSilence, ThresholdsAndMinimumLengths) {
    std::vector<int32_t> quiet99(99, 0);
    std::vector<int32_t> quiet99ThenLoud = quiet99;
    quiet99ThenLoud.push_back(1000);
    std::vector<int32_t> quiet100ThenLoud(100, 0);
    quiet100ThenLoud.push_back(1000);
    std::vector<int32_t> loudThenQuiet99 = {1000};
    loudThenQuiet99.insert(loudThenQuiet99.end(), quiet99.begin(), quiet99.end());

    // Runs are inclusive [start, end] positions. A run that reaches the end of the sound is kept
    // even when it is shorter than the minimum length. In the stereo case the frame averages are
    // 0, 900, (3 - 4) / 2 = 0 after truncation, and 0, so positions 0, 2 and 3 are quiet.
    const DetectCase cases[] = {
        {"12-bit threshold 0: only -1 and 0 are quiet", Chip12(), {5, -1, 0, 5, -2, 1, 0, 5}, 0, 0, {{1, 2}, {6, 6}}},
        {"16-bit threshold 16: -257..256 are quiet", Mono16(), {257, 256, -257, -258, 0, 0}, 16, 0, {{1, 2}, {4, 5}}},
        {"8-bit threshold 16 shrinks to 1: -2..1", Unsigned8(), {2, 1, -2, -3, 0, 9}, 16, 0, {{1, 2}, {4, 4}}},
        {"99 quiet then loud, minimum 100: dropped", Mono16(), quiet99ThenLoud, 0, 100, {}},
        {"100 quiet then loud, minimum 100: kept", Mono16(), quiet100ThenLoud, 0, 100, {{0, 99}}},
        {"99 quiet to the end, minimum 100: kept", Mono16(), loudThenQuiet99, 0, 100, {{1, 99}}},
        {"a run opened at the last position gives nothing", Mono16(), {900, 900, 0}, 0, 0, {}},
        {"frames are judged by their channel average",
         Stereo16(),
         {100, -100, 900, 900, 3, -4, 0, 0},
         0,
         0,
         {{0, 0}, {2, 3}}},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRef sound(FromValues(c.format, c.values));
        I_SilenceSegmentList* found = sound->DetectSilence(c.threshold, c.minLength);
        ASSERT_NE(found, nullptr);
        // The list returned is the one the sound keeps, the same pointer
        // GetDetectedSilenceSegments gives.
        EXPECT_EQ(found, sound->GetDetectedSilenceSegments());
        EXPECT_EQ(RunsOf(found), c.expected);
    }
}

TEST(DetectSilence, RefusedRequestsLeaveTheSegmentsAlone) {
    SoundRef sound(FromValues(Mono16(), {0, 0, 0, 9}));
    // Positions 0 to 2 are quiet and position 3 (9) is loud, giving one run {0, 2}.
    ASSERT_NE(sound->DetectSilence(0, 0), nullptr);
    EXPECT_EQ(sound->DetectSilence(2048, 0), nullptr);
    // The arguments fit threshold, minimum length, first and last position, first and last
    // channel, and progress. A one-position range and a reversed range are refused, as is
    // threshold 2048 above; none of them replaces the stored runs.
    EXPECT_EQ(sound->DetectSilenceRange(0, 0, 2, 2, 0, 0, nullptr), nullptr);
    EXPECT_EQ(sound->DetectSilenceRange(0, 0, 3, 1, 0, 0, nullptr), nullptr);
    EXPECT_EQ(RunsOf(sound->GetDetectedSilenceSegments()), (Runs{{0, 2}}));

    SoundRef single(FromValues(Mono16(), {0}));
    // A one-sample sound and an empty sound both give null.
    EXPECT_EQ(single->DetectSilence(0, 0), nullptr);
    C_WavData empty;
    EXPECT_EQ(empty.DetectSilence(0, 0), nullptr);
}

TEST(DetectSilence, RangeSelectsPositionsAndChannels) {
    // Channel 0 is silent, channel 1 loud.
    SoundRef sound(FromValues(Stereo16(), {0, 5000, 0, 5000, 0, 5000, 0, 5000}));
    RecordingProgress progress;
    // With only channel 0 the frames are silent, so positions 1 to 3 form one run; channel 1 alone
    // gives none.
    EXPECT_EQ(RunsOf(sound->DetectSilenceRange(0, 0, 1, 3, 0, 0, &progress)), (Runs{{1, 3}}));
    ExpectWellFormedProgress(progress);
    EXPECT_EQ(RunsOf(sound->DetectSilenceRange(0, 0, 0, 3, 1, 1, nullptr)), Runs{});
    // A range past the end is scanned up to the last sample.
    EXPECT_EQ(RunsOf(sound->DetectSilenceRange(0, 0, 0, 1000, 0, 0, nullptr)), (Runs{{0, 3}}));
}

TEST(DetectSilence, ALongScanInPartsGivesTheRunsOfOneScan) {
    // Long enough for parts of 2^21 positions; quiet stretches of every length, some across the
    // parts' borders, a part quiet throughout, a short quiet lead after a quiet end, and a sound
    // that ends quiet. With a progress callback the scan runs in one piece.
    constexpr uint32_t kPart = 1u << 21;
    // Four parts plus 500000 positions, so the last part is shorter than the others. Stretches of
    // 1 to 300 positions are quiet about one time in three.
    std::vector<int16_t> pcm(4 * kPart + 500'000);
    uint32_t seed = 12345;
    for (size_t i = 0; i < pcm.size();) {
        seed = seed * 1103515245u + 12345u;
        const size_t length = 1 + (seed >> 8) % 300;
        const bool quiet = (seed >> 20) % 3 == 0;
        for (size_t j = 0; j < length && i < pcm.size(); ++j, ++i) pcm[i] = static_cast<int16_t>(quiet ? 0 : 3000);
    }
    const auto quietBetween = [&](size_t first, size_t end) { std::fill(pcm.begin() + first, pcm.begin() + end, 0); };
    quietBetween(kPart - 100, kPart + 50);    // a run across the first border
    quietBetween(2 * kPart - 30, 2 * kPart);  // a quiet end of a part...
    pcm[2 * kPart + 20] = 3000;               // ...then a lead of 20 quiet positions
    quietBetween(2 * kPart, 2 * kPart + 20);
    quietBetween(3 * kPart - 7, 4 * kPart + 10);  // a part quiet throughout, and the end
    quietBetween(pcm.size() - 5000, pcm.size());
    // A loud sample just before the quiet stretch makes its run start exactly at 3 × kPart - 7.
    pcm[3 * kPart - 8] = 3000;

    const S_SampleView view =
        S_SampleView::Of(reinterpret_cast<uint8_t*>(pcm.data()), static_cast<uint32_t>(2 * pcm.size()), 1, 16, 16, 1);
    const uint32_t last = view.count - 1;
    for (const uint32_t minLength : {0u, 25u, 64u, 1000u}) {
        SCOPED_TRACE(minLength);
        std::vector<S_SilenceRun> inParts, whole;
        RecordingProgress progress;
        DetectSilenceRuns(view, 1, minLength, 0, last, 0, 0, nullptr, inParts);
        DetectSilenceRuns(view, 1, minLength, 0, last, 0, 0, &progress, whole);
        // At least 21 runs, so the comparison does not pass on two empty results.
        EXPECT_GT(whole.size(), 20u);
        EXPECT_EQ(inParts, whole);
        // A range that starts inside the sound: the parts count from its first position.
        inParts.clear();
        whole.clear();
        DetectSilenceRuns(view, 1, minLength, 777, last - 3, 0, 0, nullptr, inParts);
        DetectSilenceRuns(view, 1, minLength, 777, last - 3, 0, 0, &progress, whole);
        EXPECT_EQ(inParts, whole);
        // The parts read one at a time into buffers of their own (a sound left in its file).
        std::vector<S_SilenceRun> read;
        // Copies n frames starting at first into the reader's buffer and returns a view over that
        // copy, so the scan never reads the big view directly.
        const FrameReader reader = [&](uint32_t first, uint32_t n, std::vector<uint8_t>& buffer) {
            buffer.assign(view.At(first, 0), view.At(first, 0) + size_t{n} * view.FrameBytes());
            return S_SampleView::Of(buffer.data(), static_cast<uint32_t>(buffer.size()), 1, 16, 16, 1);
        };
        ASSERT_TRUE(DetectSilenceRunsReading(view, reader, 1, minLength, 777, last - 3, 0, 0, read));
        EXPECT_EQ(read, whole);
    }
}

TEST(MuteSilenceSegments, SilencesEveryChannelWithinTheSound) {
    // Twelve-bit unsigned stereo with raw 9 + 2048 = 2057 everywhere. Segment {1, 1} mutes
    // position 1, {3, 50} is cut to the last position 3, and {60, 70} lies past the end. Muted
    // samples get the midpoint 2048.
    SoundRef sound(FromValues({12, 16, 0, 2, 16000}, {9, 9, 9, 9, 9, 9, 9, 9}));
    SegmentList outside({{1, 1}, {3, 50}, {60, 70}});
    // All three segments are counted even though two reach past the sound.
    EXPECT_EQ(sound->SetSilenceSegments(outside.list), 3);
    EXPECT_EQ(sound->MuteSilenceSegments(), 3);
    EXPECT_EQ(RawContainers(sound.get()), (std::vector<uint32_t>{2057, 2057, 2048, 2048, 2057, 2057, 2048, 2048}));
}

// ---- segments and regions --------------------------------------------------------------------

TEST(SilenceSegments, SetAndCopyTakeCopies) {
    C_WavData sound;
    SegmentList source({{1, 2}, {5, 9}});
    EXPECT_EQ(sound.SetSilenceSegments(source.list), 2);
    EXPECT_EQ(RunsOf(sound.GetDetectedSilenceSegments()), (Runs{{1, 2}, {5, 9}}));
    // The stored segments are new objects, not the source's pointers.
    EXPECT_NE(sound.GetDetectedSilenceSegments()->GetAt(0), source.list->GetAt(0));
    // Setting the list from the sound's own list keeps its runs.
    EXPECT_EQ(sound.SetSilenceSegments(sound.GetDetectedSilenceSegments()), 2);
    EXPECT_EQ(RunsOf(sound.GetDetectedSilenceSegments()), (Runs{{1, 2}, {5, 9}}));

    SegmentList target({{0, 0}});
    sound.CopySilenceSegments(source.list, target.list);
    // CopySilenceSegments appends to the target and keeps its {0, 0}.
    EXPECT_EQ(RunsOf(target.list), (Runs{{0, 0}, {1, 2}, {5, 9}}));

    // A null source clears the stored runs and returns 0; the getter still gives a list, now
    // empty.
    EXPECT_EQ(sound.SetSilenceSegments(nullptr), 0);
    EXPECT_EQ(sound.GetDetectedSilenceSegments()->GetCount(), 0);
    // The source is untouched: {5, 9} is inclusive, so its length is 5.
    EXPECT_EQ(source.list->GetAt(1)->GetLength(), 5u);
}

struct RegionCase {
    const char* name;
    // Expected runs are inclusive: a region of start 10 and length 5 covers 10 to 14, so one at 15
    // touches it and the two merge.
    std::vector<std::pair<uint32_t, uint32_t>> regions;  // start, length
    Runs expected;
};

TEST(SilenceSegments, RegionsBecomeMergedSegments) {
    const RegionCase cases[] = {
        {"touching regions merge", {{10, 5}, {15, 3}}, {{10, 17}}},
        {"a gap keeps them apart", {{10, 5}, {16, 3}}, {{10, 14}, {16, 18}}},
        {"a region inside another", {{10, 10}, {12, 2}}, {{10, 19}}},
        {"length 0 is one sample", {{4, 0}}, {{4, 4}}},
        {"cut at the last sample", {{90, 50}}, {{90, 99}}},
        {"starting past the end: dropped", {{5, 1}, {100, 4}}, {{5, 5}}},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRef sound(FromValues(Mono16(), std::vector<int32_t>(100, 0)));
        for (auto [start, length] : c.regions) sound->GetActionEventMgr()->AddSilenceRegion(start, length);
        // The count includes regions that later fall outside the 100-sample sound.
        EXPECT_EQ(sound->GetSilenceRegionCount(), static_cast<int>(c.regions.size()));
        EXPECT_EQ(RunsOf(sound->GetSilenceSegmentsFromRegions()), c.expected);
    }
    C_WavData none;
    // A sound with no regions gives null rather than an empty list.
    EXPECT_EQ(none.GetSilenceSegmentsFromRegions(), nullptr);
}

TEST(SilenceSegments, RegionsFromSegmentsReplaceTheOldOnes) {
    SoundRef sound(FromValues(Mono16(), std::vector<int32_t>(50, 0)));
    sound->GetActionEventMgr()->AddSilenceRegion(40, 2);
    SegmentList segments({{20, 29}, {3, 4}});
    // The region at 40 is gone afterwards. Segment {3, 4} becomes a region of start 3 and length
    // 2, and {20, 29} one of length 10.
    sound->SetSilenceRegionsFromSegments(segments.list);
    I_CUList<I_ActionSilenceRegion>* regions = sound->GetActionEventMgr()->GetSilenceRegionList();
    ASSERT_EQ(regions->GetCount(), 2);
    EXPECT_EQ(regions->GetAt(0)->GetStart(), 3u);  // the manager keeps them sorted
    EXPECT_EQ(regions->GetAt(0)->GetLength(), 2u);
    EXPECT_EQ(regions->GetAt(1)->GetStart(), 20u);
    EXPECT_EQ(regions->GetAt(1)->GetLength(), 10u);
    EXPECT_EQ(RunsOf(sound->GetSilenceSegmentsFromRegions()), (Runs{{3, 4}, {20, 29}}));
}

TEST(SilenceSegments, MergeSortsBothListsIntoTheOutput) {
    SoundRef sound(FromValues(Mono16(), std::vector<int32_t>(100, 0)));
    SegmentList a({{30, 39}, {5, 8}});
    SegmentList b({{0, 4}, {12, 12}});
    SegmentList out({{77, 77}});
    // The old {77, 77} in out is dropped. {0, 4} and {5, 8} are adjacent and merge into {0, 8}.
    sound->MergeSilenceSegments(a.list, b.list, out.list);
    EXPECT_EQ(RunsOf(out.list), (Runs{{0, 8}, {12, 12}, {30, 39}}));

    sound->MergeSilenceSegments(nullptr, b.list, out.list);
    EXPECT_EQ(RunsOf(out.list), (Runs{{0, 4}, {12, 12}}));
    // With both inputs null, out keeps what the previous merge put there.
    sound->MergeSilenceSegments(nullptr, nullptr, out.list);
    EXPECT_EQ(RunsOf(out.list), (Runs{{0, 4}, {12, 12}}));
}

}  // namespace
