// C_VXLMultiPinReader (multipin masks).
//
// Multipin masks: the "MIOW" chunk of a `.WIO` resource, PC1-enciphered with the LED/PWM chunk
// key ("LedChunk" of Cipher.ini). Deciphered, it starts with 32 little-endian signed 64-bit
// masks, entry i for output pin i (256 bytes); further bytes are ignored. The reader stores each
// mask as the multipin value of its pin in the pin map (sub-interface 8), for the pins the map
// converts.
//
//   C_VXLMultiPinReader reader(moduleInfo);
//   int rc = reader.Read(chunk, length);   // 1 for an empty payload, 2 without the key, else 0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "interfaces/ModuleStatInfo.h"

inline constexpr size_t kMultiPinMaskBytes = 8 * kVexilonPinCount;

using MultiPinMasks = std::array<int64_t, kVexilonPinCount>;

// The 32 masks of a deciphered payload; false (masks untouched) when it is shorter than 256 bytes.
bool ParseMultiPinMasks(const uint8_t* plain, size_t length, MultiPinMasks& masks);

// Writes every converting pin back with its mask; its other settings and record stay. False
// without a pin map.
bool ApplyMultiPinMasks(I_VexilonPinMapInfoMgr* pinMap, const MultiPinMasks& masks);

class C_VXLMultiPinReader {
public:
    explicit C_VXLMultiPinReader(I_ModuleStatInfoMgr* moduleInfo) : m_moduleInfo(moduleInfo) {}

    // Deciphers a copy of the payload and applies it. 1 when length is 0 or memory runs out; 2,
    // after a message naming the file and the key, when the LED/PWM chunk key cannot be had;
    // else 0 (also when there is no pin map or the payload is short, which change nothing).
    int Read(const uint8_t* bytes, uint32_t length);

private:
    I_ModuleStatInfoMgr* m_moduleInfo;
};
