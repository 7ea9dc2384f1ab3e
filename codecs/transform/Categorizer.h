// The categorization shared by encoder and decoder: from the region power indices and the bits
// left for the coefficients, the base categories (the most bit-hungry choice) and the 15 balance
// steps that each take one category one step coarser. Categorization c (0..15) is the base with
// the first c balance steps applied.
#pragma once

#include "FrameGeometry.h"

#include <array>

namespace transform {

struct S_Categorization {
    std::array<int, kMaxRegions> base{};
    std::array<int, kBalanceCount> balance{};

    // The categories of categorization `control` (0..15), each within 0..7.
    std::array<int, kMaxRegions> Categories(int control) const;
};

// `powerIndex` holds geometry.regions indices in -15..24 (anything else is clamped into the
// tables); `availableBits` are the bits after the envelope and the control field.
S_Categorization Categorize(const S_FrameGeometry& geometry, const int* powerIndex, int availableBits);

}  // namespace transform
