// 8-bit companding of 16-bit speech values, as the MD4S and N434 chips store a frame's first
// sample and uncoded runs: bit 7 holds the sign, bits 6-0 a piecewise-linear magnitude whose
// segments are 64, 128, 256, 512 and 768 units wide.
//
//   uint8_t c = Compand8(1000);   // 15
//   int v = Expand8(c);           // 960
#pragma once

#include <cstdint>

// The companded byte of a signed 16-bit value (-32768 counts as -32767).
uint8_t Compand8(int value);
// The 16-bit value a companded byte stands for.
int Expand8(uint8_t code);
