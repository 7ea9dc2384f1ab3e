// The encoder's steps after the transform, each on its own so tests can drive them with
// constructed coefficients: the region power envelope and its codes, the per-region rescale, and
// the category-driven vector quantization with its Huffman codes.
#pragma once

#include "FrameGeometry.h"

#include <array>
#include <cstdint>

namespace transform {

// One code field: `bits` low bits of `value`, most significant first.
struct S_BitField {
    uint32_t value = 0;
    int bits = 0;
};

struct S_Envelope {
    std::array<int, kMaxRegions> powerIndex{};    // as the decoder rebuilds them, -15..24
    std::array<S_BitField, kMaxRegions> codes{};  // region 0's 5-bit field, then the Huffman codes
    int bits = 0;                                 // sum of the code lengths
};

// The power index of a region of 20 coefficients before scaling correction (the rounded log2 of
// its energy in half steps, at least -16).
int RegionPowerLog(const int16_t* coefficients);

// Region power indices with the valley rule, the clamps and the differential codes.
S_Envelope ComputeEnvelope(const S_FrameGeometry& geometry, const int16_t* mlt, int shift);

// Moves every index into the 0..63 range of the quantizer tables, dividing the coefficients of
// loud regions by a power of 2 (rounded) so their index ends at 40 or below.
void RescaleRegions(const S_FrameGeometry& geometry, int shift, int* powerIndex, int16_t* mlt);

// A region's vector codes, each code followed by its sign bits in the same field.
struct S_RegionCode {
    std::array<S_BitField, kRegionSize> vectors{};
    int count = 0;
    int bits = 0;
};

// Quantizes and codes the 20 coefficients of one region in `category` (0..6; 7 sends nothing)
// with the rescaled `powerIndex` (0..63).
S_RegionCode CodeRegion(int category, int powerIndex, const int16_t* coefficients);

}  // namespace transform
