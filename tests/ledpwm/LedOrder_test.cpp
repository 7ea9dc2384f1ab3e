/*
 * Checks the LED orderings. BuildGroupedScanOrder lays a count of LEDs into rows of ten and
 * numbers them from 1; it refuses 0 and any count above 10000 without touching the order it was
 * given. BuildScanOrder fills a columns-by-rows matrix for each scan type, and types 8 and 255 lay
 * out the same as type 4's plain top-down rows. SortBySequence keeps entries with equal sequences
 * in their former order. CellsOf reduces an order to (column, row) pairs, so a whole layout is
 * checked in one assertion.
 */
#include "ledpwm/LedOrder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;

// Drops the sequence and the trailing field so that only positions are compared; entries keep the
// order they had in the LedOrder.
Cells CellsOf(const LedOrder& order) {
    Cells cells;
    for (const S_LedOrderEntry& e : order) cells.emplace_back(e.column, e.row);
    return cells;
}

TEST(GroupedScanOrder, RowsOfTen) {
    struct Case {
        uint32_t count;
        size_t rows;
        size_t lastRowLength;
    };
    // Each case gives the expected row count and last-row length. For 25 LEDs the last index, 24,
    // sits at column 4 and row 2, which gives 3 rows and a last row of 5.
    for (const Case c : {Case{25, 3, 5}, Case{20, 2, 10}, Case{105, 11, 5}, Case{1, 1, 1}}) {
        LedOrder order;
        ASSERT_TRUE(BuildGroupedScanOrder(order, c.count));
        ASSERT_EQ(order.size(), c.count);
        for (uint32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(order[i].column, i % 10);
            EXPECT_EQ(order[i].row, i / 10);
            EXPECT_EQ(order[i].sequence, i + 1);
        }
        // Row and column are zero-based, so one is added to each before comparing with the counts.
        EXPECT_EQ(order.back().row + 1u, c.rows);
        EXPECT_EQ(order.back().column + 1u, c.lastRowLength);
    }
}

TEST(GroupedScanOrder, RefusesZeroAndAboveTenThousandLeavingTheOrder) {
    // The preset single entry with sequence 7 shows that a refused build leaves the existing
    // contents alone; 10000 itself is accepted, so the bound is inclusive.
    LedOrder order = {{7, 7, 7, {}}};
    EXPECT_FALSE(BuildGroupedScanOrder(order, 10001));
    EXPECT_FALSE(BuildGroupedScanOrder(order, 0));
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].sequence, 7u);
    EXPECT_TRUE(BuildGroupedScanOrder(order, 10000));
    EXPECT_EQ(order.size(), 10000u);
}

TEST(ScanOrder, EveryScanTypeOnThreeByTwo) {
    const Cells rowsDownSnake = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    const Cells rowsDownSnakeRight = {{2, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {2, 1}};
    const Cells rowsUpSnakeRight = {{0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}, {0, 0}};
    const Cells rowsUpSnake = {{2, 1}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {2, 0}};
    const Cells rowsDown = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    const Cells rowsDownBack = {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}};
    const Cells rowsUp = {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    const Cells rowsUpBack = {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}};
    const std::pair<uint8_t, Cells> cases[] = {
        {0, rowsDownSnake}, {1, rowsDownSnakeRight}, {2, rowsUpSnakeRight}, {3, rowsUpSnake},
        {4, rowsDown},      {5, rowsDownBack},       {6, rowsUp},           {7, rowsUpBack},
        {8, rowsDown},      {255, rowsDown},
    };
    for (const auto& [type, expected] : cases) {
        // Starting from a stale entry shows that the build replaces the order instead of appending
        // to it; every type returns 1.
        LedOrder order = {{9, 9, 9, {}}};
        EXPECT_EQ(BuildScanOrder(3, 2, type, order), 1);
        EXPECT_EQ(CellsOf(order), expected) << "type " << int(type);
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i].sequence, i + 1);
    }
}

TEST(ScanOrder, EmptyMatrixGivesEmptyOrder) {
    LedOrder order = {{9, 9, 9, {}}};
    // A zero dimension still succeeds, with an empty order. 255 by 255 checks that the largest
    // byte-sized matrix is built in full, 65025 entries.
    EXPECT_EQ(BuildScanOrder(0, 4, 0, order), 1);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(BuildScanOrder(255, 255, 3, order), 1);
    EXPECT_EQ(order.size(), 255u * 255u);
}

TEST(SortBySequence, IsStable) {
    // Sequences 3, 1, 3, 2 sort to 1, 2, 3, 3, and the two entries with sequence 3 must keep
    // column 0 before column 2.
    LedOrder order = {{0, 0, 3, {}}, {1, 0, 1, {}}, {2, 0, 3, {}}, {3, 0, 2, {}}};
    SortBySequence(order);
    EXPECT_EQ(CellsOf(order), (Cells{{1, 0}, {3, 0}, {0, 0}, {2, 0}}));
}

}  // namespace
