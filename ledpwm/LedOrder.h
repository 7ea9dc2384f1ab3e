// S_LedOrderEntry, LedOrder and the order builders (LED orders).
//
// LED orders: the sequence in which the LEDs of a serial chain are addressed. An order is a list
// of 12-byte entries, each placing one LED of a grid (column, row) at a 1-based position on the
// chain. The wizard information carries orders in its "APHI" blocks; the two generators below
// make the grouped order (rows of ten) and the scan orders of a rectangular matrix.
//
//   LedOrder order;
//   BuildScanOrder(3, 2, 0, order);   // (0,0) (1,0) (2,0) (2,1) (1,1) (0,1), sequences 1 to 6
#pragma once

#include <cstdint>
#include <vector>

// One LED of an order; the "APHI" block stores it in 12 bytes (kLedOrderEntrySize), read and
// written field by field.
struct S_LedOrderEntry {
    uint8_t column;
    uint8_t row;
    uint32_t sequence;    // 1-based position on the chain
    uint8_t reserved[6];  // 0 in generated orders
};
inline constexpr uint32_t kLedOrderEntrySize = 12;

using LedOrder = std::vector<S_LedOrderEntry>;

// Largest LED count of a grouped order.
inline constexpr uint32_t kMaxGroupedLedCount = 10000;
// LEDs per row of a grouped order.
inline constexpr uint32_t kGroupedRowLength = 10;

// Empties the order and places count LEDs in rows of ten, left to right, sequence = index + 1.
// False (order untouched) for count 0 or above kMaxGroupedLedCount.
bool BuildGroupedScanOrder(LedOrder& order, uint32_t count);

// Empties the order and refills it with a columns x rows matrix visited row by row; the scan type
// picks the row direction (top down for 0, 1, 4, 5 and unknown types, bottom up for 2, 3, 6, 7) and
// whether a row runs left to right (always, never, or alternating with the row index). 1.
int BuildScanOrder(uint8_t columns, uint8_t rows, uint8_t scanType, LedOrder& order);

// Sorts by sequence number, keeping the stored order of equal numbers.
void SortBySequence(LedOrder& order);
