/*
 * Each build's fixed parameters are held in a function-local constexpr object returned by
 * reference, along with the budget check Init relies on.
 */
#include "FrameGeometry.h"

#include "Tables.h"

namespace transform {

const S_FrameGeometry& Geometry320() {
    static constexpr S_FrameGeometry kGeometry{
        320, 14, 7, 320, true, tables::anal_bias, Halving::kTowardZero, tables::samples_to_rmlt_window, 5, 960};
    return kGeometry;
}

const S_FrameGeometry& Geometry160() {
    static constexpr S_FrameGeometry kGeometry{
        160, 8, 6, 160, false, nullptr, Halving::kTowardMinusInfinity, tables::samples_to_rmlt_window_160, 4, 480};
    return kGeometry;
}

// In the 320 build this accepts 16, 32, …, 960; 0 and anything not a multiple of 16 fail.
bool BudgetFits(const S_FrameGeometry& geometry, int bitsPerFrame) {
    return bitsPerFrame > 0 && bitsPerFrame % 16 == 0 && bitsPerFrame <= geometry.maxBitsPerFrame;
}

}  // namespace transform
