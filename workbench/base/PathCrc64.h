// The path hash behind link names and the plug-in's preview folders: CRC-64 with the Jones
// polynomial 0xAD93D23594C935A9 in reflected form (least significant bit first), initial value 0,
// no final complement, over exactly 1024 bytes: the input's first 1024 bytes, or the whole input
// padded with 0xFF bytes up to 1024.
//
//   ComputePathCrc64("abc", 3) == 0xDB52807E6930BE84
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kPathCrcBytes = 1024;

// The 256-entry table of the reflected polynomial (entry 1 = 0x7AD870C830358979).
const std::array<uint64_t, 256>& PathCrc64Table();

uint64_t ComputePathCrc64(const char* bytes, size_t length);
