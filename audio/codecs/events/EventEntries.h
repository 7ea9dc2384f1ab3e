// What the container writers and the event encoders exchange: an action event as the encoders
// read it, the 6-byte "MCMD" entry {u32 sample position; u8 first value; u8 second value}, and
// the u16 event value a container's stream carries for an entry.
#pragma once

#include <cstdint>

struct S_EventIn {
    uint32_t position = 0;
    int main = 0;
    int sub = 0;
};

struct S_McmdEntry {
    uint32_t position = 0;
    uint8_t first = 0;
    uint8_t second = 0;
};

inline constexpr uint32_t kMcmdEntrySize = 6;

// (first << 8) | (second rotated left by 2 bits within its byte).
inline uint16_t EventValue(const S_McmdEntry& e) {
    return static_cast<uint16_t>((e.first << 8) | static_cast<uint8_t>((e.second << 2) | (e.second >> 6)));
}
