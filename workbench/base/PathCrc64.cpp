/*
 * Hashes paths with a CRC-64 whose table is built at compile time; each of exactly 1024 window
 * bytes is folded in, low byte first, from 0.
 */
#include "PathCrc64.h"

namespace {

constexpr uint64_t kReflectedJones = 0x95AC9329AC4BC9B5ull;

constexpr std::array<uint64_t, 256> MakeTable() {
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kReflectedJones : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint64_t, 256> kTable = MakeTable();

}  // namespace

const std::array<uint64_t, 256>& PathCrc64Table() { return kTable; }

uint64_t ComputePathCrc64(const char* bytes, size_t length) {
    uint64_t crc = 0;
    for (size_t i = 0; i < kPathCrcBytes; ++i) {
        // Past the input, 0xFF pads: 3 input bytes are followed by 1021 pad bytes, and a 2000-byte
        // input contributes only its first 1024.
        const uint8_t byte = i < length ? static_cast<uint8_t>(bytes[i]) : 0xFF;
        crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}
