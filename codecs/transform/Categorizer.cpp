/*
 * Categorize picks a common offset by binary search so that each region's category, (offset −
 * powerIndex) >> 1, spends close to the budget. It then grows two copies of those categories: a
 * finer one (maxCat) and a coarser one (minCat). At each of the 15 steps it takes one region finer
 * or coarser, depending on which side of the budget the two estimates' mean falls. The order of
 * those steps becomes the balance list. Categories replays the first `control` entries of that
 * list on the base.
 */
#include "Categorizer.h"

#include "Tables.h"

#include <algorithm>

namespace transform {

namespace {

// Keeps every category lookup inside 0..7, so a region stepped past 7 stays at 7.
int ClampCategory(int c) { return std::clamp(c, 0, kNoBitsCategory); }

int ExpectedBits(int category) { return tables::expected_bits_table[ClampCategory(category)]; }

}  // namespace

std::array<int, kMaxRegions> S_Categorization::Categories(int control) const {
    std::array<int, kMaxRegions> categories = base;
    // Each balance step raises one region's category by one. A control above 15 stops after the 15
    // steps.
    for (int j = 0; j < control && j < kBalanceCount; ++j) ++categories[balance[j]];
    for (int& c : categories) c = ClampCategory(c);
    return categories;
}

S_Categorization Categorize(const S_FrameGeometry& g, const int* powerIndex, int availableBits) {
    const int regions = g.regions;
    int bits = availableBits;
    // Bits above compensationSize count at 5/8. For example, 480 bits in the 320 build count as
    // 320 + ((160 * 5) >> 3) = 420.
    if (bits > g.compensationSize) bits = g.compensationSize + (((bits - g.compensationSize) * 5) >> 3);

    // The largest offset whose expected bits still reach the budget less 32.
    int offset = -32;
    // Deltas 32, 16, 8, 4, 2, 1 reach any offset in −32..31. A larger offset gives coarser
    // categories and fewer expected bits, so a test offset is kept while its bits still reach the
    // target.
    for (int delta = 32; delta > 0; delta >>= 1) {
        const int test = offset + delta;
        int expected = 0;
        for (int r = 0; r < regions; ++r) expected += ExpectedBits((test - powerIndex[r]) >> 1);
        if (expected >= bits - 32) offset = test;
    }

    std::array<int, kMaxRegions> maxCat{}, minCat{};
    int maxBits = 0;
    for (int r = 0; r < regions; ++r) {
        maxCat[r] = minCat[r] = ClampCategory((offset - powerIndex[r]) >> 1);
        maxBits += ExpectedBits(maxCat[r]);
    }
    int minBits = maxBits;

    // Spending more takes the finer step from the front of the list, spending fewer appends the
    // coarser step at the back; the base is where the front ends up.
    int list[2 * kCategorizations];
    int front = kCategorizations, back = kCategorizations;
    int finer = 0, coarser = 0;  // a step with no candidate repeats the previous region
    for (int step = 0; step < kBalanceCount; ++step) {
        // When the mean of the finer and coarser estimates is within the budget, there is room to
        // spend. The finer step takes the region with the smallest value; ties go to the lowest
        // region because of the strict <.
        if (maxBits + minBits <= 2 * bits) {
            int best = 99;
            bool found = false;
            for (int r = 0; r < regions; ++r) {
                if (maxCat[r] <= 0) continue;
                const int value = offset - powerIndex[r] - 2 * maxCat[r];
                if (value < best) {
                    best = value;
                    finer = r;
                    found = true;
                }
            }
            // Finer steps fill the list downward from the middle. The last finer step is therefore
            // the first balance step: replaying the list first undoes the finer steps in reverse,
            // then applies the coarser steps in order.
            list[--front] = finer;
            if (found) {
                maxBits -= ExpectedBits(maxCat[finer]);
                --maxCat[finer];
                maxBits += ExpectedBits(maxCat[finer]);
            }
        } else {
            // The coarser step scans from the last region, so ties go to the highest region.
            int best = -99;
            bool found = false;
            for (int r = regions - 1; r >= 0; --r) {
                if (minCat[r] >= kNoBitsCategory) continue;
                const int value = offset - powerIndex[r] - 2 * minCat[r];
                if (value > best) {
                    best = value;
                    coarser = r;
                    found = true;
                }
            }
            list[back++] = coarser;
            if (found) {
                minBits -= ExpectedBits(minCat[coarser]);
                ++minCat[coarser];
                minBits += ExpectedBits(minCat[coarser]);
            }
        }
    }

    S_Categorization result;
    result.base = maxCat;
    // front..back−1 holds exactly the 15 steps taken.
    for (int j = 0; j < kBalanceCount; ++j) result.balance[j] = list[front + j];
    return result;
}

}  // namespace transform
