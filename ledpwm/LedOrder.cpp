/*
 * Fills LED orders with generated entries. The grouped order lays LEDs out in fixed-length rows,
 * and the scan order walks a columns x rows matrix by a table of scan rules; both number entries
 * from 1 in the order they are pushed. SortBySequence puts any order back into chain order.
 */
#include "ledpwm/LedOrder.h"

#include <algorithm>

namespace {

S_LedOrderEntry MakeEntry(uint32_t column, uint32_t row, uint32_t sequence) {
    S_LedOrderEntry e{};
    e.column = static_cast<uint8_t>(column);
    e.row = static_cast<uint8_t>(row);
    e.sequence = sequence;
    return e;
}

// How a scan type walks the matrix: rows from the bottom up or not, and which rows run left to
// right (0: the even ones, 1: the odd ones, 2: all, 3: none).
struct S_ScanRule {
    bool bottomUp;
    uint8_t leftToRight;
};
// Indexed by scan type 0 to 7. Any other type falls back to the top-down, all-left-to-right
// default.
constexpr S_ScanRule kScanRules[] = {
    {false, 0}, {false, 1}, {true, 1}, {true, 0}, {false, 2}, {false, 3}, {true, 2}, {true, 3},
};
constexpr S_ScanRule kDefaultScanRule = {false, 2};

bool RunsLeftToRight(const S_ScanRule& rule, uint32_t row) {
    switch (rule.leftToRight) {
    case 0: return row % 2 == 0;
    case 1: return row % 2 == 1;
    case 2: return true;
    default: return false;
    }
}

}  // namespace

bool BuildGroupedScanOrder(LedOrder& order, uint32_t count) {
    if (count == 0 || count > kMaxGroupedLedCount) return false;
    order.clear();
    order.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        order.push_back(MakeEntry(i % kGroupedRowLength, i / kGroupedRowLength, i + 1));
    return true;
}

int BuildScanOrder(uint8_t columns, uint8_t rows, uint8_t scanType, LedOrder& order) {
    const S_ScanRule& rule = scanType < std::size(kScanRules) ? kScanRules[scanType] : kDefaultScanRule;
    order.clear();
    order.reserve(static_cast<size_t>(columns) * rows);
    uint32_t sequence = 1;
    for (uint32_t k = 0; k < rows; ++k) {
        // Example for 3 x 2 with type 2 (bottom up, odd rows left to right): row 1 gives (0,1)
        // (1,1) (2,1) as sequences 1 to 3, then row 0 runs backwards as (2,0) (1,0) (0,0),
        // sequences 4 to 6. Zero columns or rows leave the order empty and still return 1.
        const uint32_t r = rule.bottomUp ? rows - 1 - k : k;
        const bool forward = RunsLeftToRight(rule, r);
        for (uint32_t j = 0; j < columns; ++j) order.push_back(MakeEntry(forward ? j : columns - 1 - j, r, sequence++));
    }
    return 1;
}

void SortBySequence(LedOrder& order) {
    std::stable_sort(order.begin(), order.end(),
                     [](const S_LedOrderEntry& a, const S_LedOrderEntry& b) { return a.sequence < b.sequence; });
}
