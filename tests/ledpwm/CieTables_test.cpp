// The compiled colour-science tables: spot values, the flat red end of the locus, the bounds.
#include "ledpwm/CieTables.h"

#include <gtest/gtest.h>

namespace {

// The rows at 700 and 830 nm are the same, one point checked at each end of the flat stretch.
TEST(SpectralLocus, SpotValues) {
    struct Case {
        int nm;
        double x, y, z;
    };
    const Case cases[] = {
        {360, 0.175560, 0.005294, 0.819146}, {500, 0.008168, 0.538423, 0.453409}, {555, 0.337363, 0.658848, 0.003788},
        {600, 0.627037, 0.372491, 0.000472}, {700, 0.73469, 0.26531, 0.0},        {830, 0.73469, 0.26531, 0.0},
    };
    for (const Case& c : cases) {
        const vxl::cie::S_Chromaticity* row = vxl::cie::SpectralLocus(c.nm);
        ASSERT_NE(row, nullptr) << c.nm;
        EXPECT_DOUBLE_EQ(row->x, c.x) << c.nm;
        EXPECT_DOUBLE_EQ(row->y, c.y) << c.nm;
        EXPECT_DOUBLE_EQ(row->z, c.z) << c.nm;
    }
}

TEST(SpectralLocus, EveryRowIsAChromaticity) {
    // Every wavelength in the table's range must sum to 1 within 2e-6, which leaves room for
    // rounding in the stored digits.
    for (int nm = vxl::cie::kLocusFirstNm; nm <= vxl::cie::kLocusLastNm; ++nm) {
        const vxl::cie::S_Chromaticity* row = vxl::cie::SpectralLocus(nm);
        ASSERT_NE(row, nullptr) << nm;
        EXPECT_NEAR(row->x + row->y + row->z, 1.0, 2e-6) << nm;
        EXPECT_GT(row->y, 0.0) << nm;  // the mixer divides by it
    }
    // Wavelengths just outside the 360 to 830 range, and a negative one, give null rather than a
    // row.
    EXPECT_EQ(vxl::cie::SpectralLocus(359), nullptr);
    EXPECT_EQ(vxl::cie::SpectralLocus(831), nullptr);
    EXPECT_EQ(vxl::cie::SpectralLocus(-1), nullptr);
}

TEST(LuminousEfficiency, SpotValuesAndBounds) {
    // This table starts at 390 nm, not at 360 as the locus does, so 389 is already out of range.
    const std::pair<int, double> cases[] = {
        {390, 0.000407678}, {500, 0.478048},   {555, 0.999778},    {556, 0.999944},
        {600, 0.662904},    {700, 0.00377614}, {830, 6.34538e-07},
    };
    for (auto [nm, v] : cases) {
        // Asserting first keeps an empty optional from being dereferenced on the next line.
        ASSERT_TRUE(vxl::cie::LuminousEfficiency(nm).has_value()) << nm;
        EXPECT_DOUBLE_EQ(*vxl::cie::LuminousEfficiency(nm), v) << nm;
    }
    EXPECT_FALSE(vxl::cie::LuminousEfficiency(389).has_value());
    EXPECT_FALSE(vxl::cie::LuminousEfficiency(831).has_value());
    // The peak: no value reaches 1 and the function rises then falls around it.
    for (int nm = 390; nm <= 830; ++nm) EXPECT_LT(*vxl::cie::LuminousEfficiency(nm), 1.0) << nm;
    // 450 below 520 shows the rise toward the peak near 555, and 560 above 650 the fall after it.
    EXPECT_LT(*vxl::cie::LuminousEfficiency(450), *vxl::cie::LuminousEfficiency(520));
    EXPECT_GT(*vxl::cie::LuminousEfficiency(560), *vxl::cie::LuminousEfficiency(650));
}

}  // namespace
