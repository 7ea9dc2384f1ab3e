/*
 * RegionPowerLog turns a region's energy into a log2 index in half steps. ComputeEnvelope offsets
 * that index by the block shift, applies the valley rule and the clamps, and rebuilds each index
 * from its coded difference. The result matches what the decoder reads. RescaleRegions then moves
 * those indices into the quantizer's 0..63 range and divides loud regions by powers of 2.
 * CodeRegion must be given these rescaled indices. It quantizes each vector with the category's
 * step and dead zone, and attaches the vector's Huffman code and sign bits.
 */
#include "EncoderSteps.h"

#include "BasicOps.h"
#include "Tables.h"

#include <algorithm>

namespace transform {

using namespace ops;

namespace {

constexpr int kLowestRegion0Index = -6;
constexpr int kValleyDepth = 11;
constexpr int kHalfStep = 28963;  // 20 sqrt(2) 1024: the energy's half-step threshold

// Indexed by category 0..6; category 7 has no codes.
const int32_t* const kVectorCodes[kNoBitsCategory] = {
    tables::mlt_sqvh_code_category_0, tables::mlt_sqvh_code_category_1, tables::mlt_sqvh_code_category_2,
    tables::mlt_sqvh_code_category_3, tables::mlt_sqvh_code_category_4, tables::mlt_sqvh_code_category_5,
    tables::mlt_sqvh_code_category_6};

}  // namespace

int RegionPowerLog(const int16_t* c) {
    int32_t sum = 0;
    for (int i = 0; i < kRegionSize; ++i) sum = L_mac0(sum, c[i], c[i]);
    int p = 0;
    // The loops normalize the energy into 32768..65535, with p counting the shifts. Zero energy
    // keeps doubling 0 until p reaches −16. Example: an energy of 1000 doubles six times to 64000,
    // giving p = −6. Then 64000 >> 1 = 32000 is at least 28963, so the result is −5.
    while (sum >= 65536) {
        sum >>= 1;
        ++p;
    }
    while (sum <= 32767 && p >= kLowestPowerIndex) {
        sum = L_shl(sum, 1);
        --p;
    }
    sum >>= 1;
    if (sum >= kHalfStep) ++p;
    return p;
}

S_Envelope ComputeEnvelope(const S_FrameGeometry& g, const int16_t* mlt, int shift) {
    S_Envelope env;
    auto& p = env.powerIndex;
    const int regions = g.regions;
    // Subtracting 2 * shift removes the block scaling's effect on the energy's log2.
    for (int r = 0; r < regions; ++r) p[r] = RegionPowerLog(mlt + r * kRegionSize) - 2 * shift + 11;

    // No region may lie more than 11 below its successor: the codes cannot rise further.
    for (int r = regions - 2; r >= 0; --r) p[r] = std::max(p[r], p[r + 1] - kValleyDepth);
    // Region 0 goes in a 5-bit field as p + 7, so its range is −6..24, which codes as 1..31.
    p[0] = std::clamp(p[0], kLowestRegion0Index, kHighestPowerIndex);
    for (int r = 1; r < regions; ++r) p[r] = std::clamp(p[r], kLowestPowerIndex, kHighestPowerIndex);

    env.codes[0] = {static_cast<uint32_t>(p[0] + kRegion0Offset), kRegion0Bits};
    env.bits = kRegion0Bits;
    for (int r = 1; r < regions; ++r) {
        // A fall steeper than 12 is sent as −12, and the index is rebuilt as the decoder will see
        // it. The region's index is raised rather than left below what the code can carry. Rows
        // hold pairs of (length, code), 24 per region.
        const int d = std::max(p[r] - p[r - 1], kLargestPowerFall);
        p[r] = p[r - 1] + d;
        const int32_t* row =
            tables::differential_region_power_codes + ((r - 1) * kPowerDifferences + d - kLargestPowerFall) * 2;
        env.codes[r] = {static_cast<uint32_t>(row[1]), row[0]};
        env.bits += row[0];
    }
    return env;
}

void RescaleRegions(const S_FrameGeometry& g, int shift, int* powerIndex, int16_t* mlt) {
    for (int r = 0; r < g.regions; ++r) {
        // Adding 2 * shift + 24 matches the index to the coefficients, which still carry the block
        // shift. n = (index − 39) >> 1: index 45 gives n = 3 and ends at 39, and index 40 gives n
        // = 0 and stays.
        powerIndex[r] += 2 * shift + kPowerTableBias;
        const int n = (powerIndex[r] - 39) >> 1;
        if (n <= 0) continue;
        int16_t* c = mlt + r * kRegionSize;
        for (int i = 0; i < kRegionSize; ++i) {
            // Computes floor((c + 1/2) / 2^n). For c = 7 and n = 1 this gives 3. The product fits
            // int32 for every int16 value of c.
            const int32_t wide = c[i] * 65536 + 32768;
            c[i] = static_cast<int16_t>((wide >> n) >> 16);
        }
        powerIndex[r] -= 2 * n;
    }
}

S_RegionCode CodeRegion(int category, int powerIndex, const int16_t* coefficients) {
    S_RegionCode code;
    if (category >= kNoBitsCategory) return code;
    const int dimension = tables::vector_dimension[category];
    const int vectors = tables::number_of_vectors[category];
    const int maxBin = tables::max_bin[category];
    // x is the product of the two inverses, rounded at 2^13. Its low 2 bits feed a small
    // correction term; the rest, xq, is the main multiplier.
    const int32_t x = (int32_t{tables::step_size_inverse_table[category]} *
                           tables::standard_deviation_inverse_table[std::clamp(powerIndex, 0, 63)] +
                       4096) >>
                      13;
    const int32_t lowX = x & 3;
    const int32_t xq = x >> 2;
    const int16_t deadZone = tables::int_dead_zone[category];
    const int16_t deadZoneLow = tables::int_dead_zone_low_bits[category];

    const int16_t* c = coefficients;
    for (int v = 0; v < vectors; ++v) {
        int index = 0, nonZero = 0;
        uint32_t signs = 0;
        for (int j = 0; j < dimension; ++j, ++c) {
            const int32_t k = abs16(*c);
            // Each intermediate of the correction is wrapped to 16 bits by low16.
            int16_t corr = low16(2 * k * lowX);
            corr = low16(corr >> 1);
            corr = low16(corr + deadZoneLow);
            corr = low16(corr >> 2);
            int q = low16((k * xq + deadZone + corr) >> 13);
            if (q != 0) {
                ++nonZero;
                // Only nonzero values get a sign bit (1 for positive). The first coefficient's
                // sign ends up most significant.
                signs = (signs << 1) | (*c > 0 ? 1u : 0u);
                q = std::min(q, maxBin);
            }
            // The vector's q values form one number in base maxBin + 1, first coefficient most
            // significant. With base 3, values 1, 0, 2 give 1·9 + 0·3 + 2 = 11.
            index = index * (maxBin + 1) + q;
        }
        const int32_t* row = kVectorCodes[category] + index * 2;
        S_BitField& field = code.vectors[code.count++];
        field.bits = row[0] + nonZero;
        // The Huffman code is followed by the vector's sign bits in the low nonZero bits of the
        // same field.
        field.value = (static_cast<uint32_t>(row[1]) << nonZero) | signs;
        code.bits += field.bits;
    }
    return code;
}

}  // namespace transform
