// Enciphers a plain chunk payload with the LED/PWM chunk key of the delivery folder's
// "Cipher.ini", as the design tool stores "WIOD" and "VXLW" chunks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/CipherKeys.h"
#include "common/EncryptPC1.h"
#include "test_support.h"

inline std::vector<uint8_t> EncipherLedChunkForTest(const std::vector<uint8_t>& plain) {
    SetCipherKeyFolder(testing_support::BinDir());
    std::string key;
    EXPECT_TRUE(GetCipherKey(E_CipherKey::LedChunk, key));
    C_EncryptPC1 pc1;
    pc1.SetCurrentKey(key.c_str());
    std::vector<uint8_t> chunk(plain.size());
    if (!plain.empty()) pc1.EncryptBuffer(plain.data(), chunk.data(), plain.size());
    return chunk;
}
