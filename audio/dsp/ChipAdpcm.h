// The chips' 4-bit ADPCM family (not IMA; audio/model/ImaAdpcm.h holds that one), the rules every coder
// and decoder of the family shares: the step of an index, the step-index moves of the four
// adjustment rows, and the signed delta of a 4-bit code. A code holds a sign bit (8) and three
// magnitude bits (4, 2, 1: the step, its half, its quarter); an eighth of the step is always added.
//
//   ChipAdpcmStep(0) == 8, ChipAdpcmStep(9) == 18, ChipAdpcmStep(63) == 1920 (at 12 bits)
//   ChipAdpcmNibbleDelta(0b1101, 16) == -(16 + 4 + 2)
//   kChipAdpcmIndexRows[0][code & 7]: the plain row, the first half of the IMA row
#pragma once

#include <cstdint>

// The step-index moves by code magnitude (code & 7). Row 0 is the plain coders' row; an enhanced
// segment chooses among all four.
inline constexpr int16_t kChipAdpcmIndexRows[4][8] = {
    {-1, -1, -1, -1, 2, 4, 6, 8},
    {-2, -2, -2, -2, 5, 7, 9, 11},
    {-1, -1, -1, -1, 4, 6, 8, 10},
    {-2, -2, -2, -2, 2, 4, 8, 10},
};
inline constexpr const int16_t (&kChipAdpcmIndexAdjust)[8] = kChipAdpcmIndexRows[0];

// Step `index` at 12 bits: (8 + index mod 8) 2^(index div 8); the index is never negative. A
// template so vector lanes compute it the same way. A lane vector goes in and out by reference and
// the call is always inlined: its caller may be compiled for wider registers than this header, and
// a vector passed by value would then cross the call in registers the two sides do not agree on.
template <class T>
[[gnu::always_inline]] constexpr void ChipAdpcmStepOf(const T& index, T& step) {
    step = (8 + (index & 7)) << (index >> 3);
}

constexpr int ChipAdpcmStep(int index) {
    int step = 0;
    ChipAdpcmStepOf(index, step);
    return step;
}

// The magnitude a code's low three bits add at `step`: step/8, plus step, step/2, step/4 by bits 2, 1, 0.
constexpr int ChipAdpcmMagnitude(int code, int step) {
    return ((code & 4) ? step : 0) + ((code & 2) ? step >> 1 : 0) + ((code & 1) ? step >> 2 : 0) + (step >> 3);
}

// The reconstruction delta of a 4-bit code at `step` (not clamped); bit 3 is the sign.
constexpr int ChipAdpcmNibbleDelta(int nibble, int step) {
    const int d = ChipAdpcmMagnitude(nibble, step);
    return (nibble & 8) ? -d : d;
}

static_assert(ChipAdpcmStep(0) == 8 && ChipAdpcmStep(9) == 18 && ChipAdpcmStep(63) == 1920);
static_assert(ChipAdpcmNibbleDelta(0b1101, 16) == -22 && ChipAdpcmNibbleDelta(0, 16) == 2);
