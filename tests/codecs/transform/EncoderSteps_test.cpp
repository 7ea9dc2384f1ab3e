// The envelope, the categorization and the region coder on constructed coefficients.
#include "codecs/transform/Categorizer.h"
#include "codecs/transform/EncoderSteps.h"
#include "codecs/transform/Tables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace transform;

namespace {

// Regions of 20 equal coefficients, one amplitude per region.
std::vector<int16_t> Regions(const std::vector<int16_t>& amplitudes) {
    std::vector<int16_t> mlt(kMaxFrameSize, 0);
    for (size_t r = 0; r < amplitudes.size(); ++r) {
        for (int i = 0; i < kRegionSize; ++i) mlt[r * kRegionSize + i] = amplitudes[r];
    }
    return mlt;
}

TEST(EncoderSteps, RegionPowerIsTheEnergyInHalfSteps) {
    struct Case {
        int16_t amplitude;
        int power;
    };
    // 20 a^2 normalised into 32768..65535 by doubling or halving, one more when the half is
    // 28963 or above; silence stops at -16.
    const Case cases[] = {{0, -16}, {1, -11}, {-2, -9}, {3, -8}, {4, -7}, {5, -6}, {64, 1}, {32767, 16}, {-32768, 16}};
    for (const Case& c : cases) {
        const std::vector<int16_t> mlt = Regions({c.amplitude});
        EXPECT_EQ(RegionPowerLog(mlt.data()), c.power) << c.amplitude;
    }
}

TEST(EncoderSteps, EnvelopeValleysClampsAndDifferences) {
    const S_FrameGeometry& g = Geometry320();
    // Region 0 silent (-5), region 1 full scale (27), the rest amplitude 1 (0); no shift.
    std::vector<int16_t> amplitudes(14, 1);
    amplitudes[0] = 0;
    amplitudes[1] = 32767;
    const S_Envelope env = ComputeEnvelope(g, Regions(amplitudes).data(), 0);
    // Region 0 is raised to 27 - 11 by the valley rule; region 1 clamps to 24; region 2 can fall
    // by 12 at most, so it is sent as 12, and region 3 falls another 12 to 0.
    const std::vector<int> want = {16, 24, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<int>(env.powerIndex.begin(), env.powerIndex.end()), want);
    EXPECT_EQ(env.codes[0].value, 16u + 7u);
    EXPECT_EQ(env.codes[0].bits, 5);
    // Region 1: difference +8 (index 20) is 12 bits 2552; region 2: -12 (index 0) is 10 bits 36.
    EXPECT_EQ(env.codes[1].bits, 12);
    EXPECT_EQ(env.codes[1].value, 2552u);
    EXPECT_EQ(env.codes[2].bits, 10);
    EXPECT_EQ(env.codes[2].value, 36u);
    int bits = 0;
    for (int r = 0; r < 14; ++r) bits += env.codes[r].bits;
    EXPECT_EQ(env.bits, bits);

    // A quiet frame scaled up by 9: every index far below the tables, clamped to -6 and -15.
    const S_Envelope quiet = ComputeEnvelope(g, Regions({}).data(), 9);
    EXPECT_EQ(quiet.powerIndex[0], -6);
    for (int r = 1; r < 14; ++r) EXPECT_EQ(quiet.powerIndex[r], -15) << r;
    EXPECT_EQ(quiet.codes[0].value, 1u);
}

TEST(EncoderSteps, RescaleBringsLoudRegionsIntoTheTables) {
    const S_FrameGeometry& g = Geometry320();
    std::vector<int16_t> mlt = Regions({1000, -1000, 3});
    int index[14] = {24, 24, -15};
    // 24 + 2 * 2 + 24 = 52: divided by 2^6 with rounding, index 40.
    RescaleRegions(g, 2, index, mlt.data());
    EXPECT_EQ(index[0], 40);
    EXPECT_EQ(mlt[0], 15);    // floor((1000 + 0.5) / 64)
    EXPECT_EQ(mlt[20], -16);  // floor((-1000 + 0.5) / 64)
    EXPECT_EQ(index[2], 13);  // -15 + 28, left alone
    EXPECT_EQ(mlt[40], 3);
}

TEST(EncoderSteps, RegionCodesFollowTheCategoryTables) {
    const std::vector<int16_t> zero = Regions({});
    // A silent region in category 0: ten vectors of index 0, no sign bits.
    const S_RegionCode silent = CodeRegion(0, 20, zero.data());
    EXPECT_EQ(silent.count, 10);
    EXPECT_EQ(silent.bits, 10 * tables::mlt_sqvh_code_category_0[1]);
    EXPECT_EQ(CodeRegion(7, 20, zero.data()).bits, 0);

    // Category 6 (vectors of 5, magnitudes 0..1): signs follow the codes, 1 for positive.
    std::vector<int16_t> c(kRegionSize, 0);
    c[0] = 3000;
    c[2] = -3000;
    const S_RegionCode coded = CodeRegion(6, 30, c.data());
    ASSERT_EQ(coded.count, 4);
    const int index = 1 * 16 + 0 * 8 + 1 * 4;  // digits 1 0 1 0 0, first most significant
    const int32_t* row = tables::mlt_sqvh_code_category_6 + index * 2;
    EXPECT_EQ(coded.vectors[0].bits, row[0] + 2);
    EXPECT_EQ(coded.vectors[0].value, (static_cast<uint32_t>(row[1]) << 2) | 0b10u);
}

TEST(Categorizer, EqualPowersHandWorked) {
    // 14 equal regions at 0 with 400 bits (370 after compensation): the offset is 9, every
    // region starts in category 4. Eleven coarser steps take regions 13 down to 3 (ties: the
    // highest region first), then finer and coarser alternate: 0 finer, 2 coarser, 1 finer,
    // 1 coarser (ties: the lowest region first when spending more).
    const int power[14] = {};
    const S_Categorization c = Categorize(Geometry320(), power, 400);
    const std::vector<int> base = {3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    const std::vector<int> balance = {1, 0, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<int>(c.base.begin(), c.base.end()), base);
    EXPECT_EQ(std::vector<int>(c.balance.begin(), c.balance.end()), balance);
    const auto last = c.Categories(15);
    EXPECT_EQ(last[0], 4);
    EXPECT_EQ(last[1], 5);
    for (int r = 2; r < 14; ++r) EXPECT_EQ(last[r], 5) << r;
}

TEST(Categorizer, CategoriesStayInRangeWithoutCandidates) {
    // Every region already in category 0 and a budget far above what they can spend: the finer
    // steps find no candidate and change nothing.
    const int power[8] = {24, 24, 24, 24, 24, 24, 24, 24};
    const S_Categorization c = Categorize(Geometry160(), power, 2000);
    for (int control = 0; control < 16; ++control) {
        for (int cat : c.Categories(control)) {
            EXPECT_GE(cat, 0);
            EXPECT_LE(cat, 7);
        }
    }
    EXPECT_EQ(c.Categories(0)[0], 0);
}

}  // namespace
