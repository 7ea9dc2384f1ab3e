/*
 * Checks how the multi-pin chunk is read. The reader deciphers a payload with the LedChunk key and
 * parses 32 signed 64-bit little-endian masks from it. For each pin n whose record is marked to
 * convert, it stores mask n as that pin's multipin value and leaves the pin's other fields and
 * transfer-curve points as they were. The fixture builds a pin map and a module that exposes only
 * that map, and it enciphers payloads with the same key the reader fetches. Empty, short,
 * pin-map-less and key-less inputs are checked for their result codes and for leaving masks unset.
 */
#include "ledpwm/MultipinMask.h"

#include <gtest/gtest.h>

#include <vector>

#include "BoxRecorder.h"
#include "PinMapOnlyModuleInfo.h"
#include "common/CipherKeys.h"
#include "common/EncryptPC1.h"
#include "common/LeBytes.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "platform/MessageBox.h"
#include "test_support.h"

namespace {

class MultiPinTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCipherKeyFolder(testing_support::BinDir());
        // Pins 2 and 5 convert; pin 5 has transfer-curve points that must survive.
        S_CurvePoint points[2] = {{0, 0}, {255, 200}};
        // The first field is the convert flag: pins 5 and 2 set it, while pin 3 has 0 and so must
        // keep the multipin value 77 it is given here.
        S_PinCurveRecord record{1, 251, 30, 15, 255, 2, points};
        pins.SetPinInfo(5, 3, 4, 2, 1, 1, 0, &record);
        S_PinCurveRecord plain{1, 250, 30, 15, 255, 0, nullptr};
        pins.SetPinInfo(2, 1, 1, 1, 0, 0, 0, &plain);
        S_PinCurveRecord off{0, 249, 30, 15, 255, 0, nullptr};
        pins.SetPinInfo(3, 1, 1, 1, 0, 0, 77, &off);
    }
    // Restores the key folder, because MissingKeyIsAClearError points it at an empty directory.
    void TearDown() override { SetCipherKeyFolder(testing_support::BinDir()); }

    // The masks as the design tool stores them: 64-bit little-endian values, enciphered.
    static std::vector<uint8_t> Payload(size_t size, int64_t base) {
        // Bytes past the masks stay 0xCC, so a 300-byte payload carries trailing filler. Each mask
        // is written as two 32-bit halves, low half first.
        std::vector<uint8_t> plain(size, 0xCC);
        // The size test stops early on short payloads: 255 bytes holds only 31 whole masks.
        for (int i = 0; i < 32 && 8 * size_t(i) + 8 <= size; ++i) {
            const uint64_t v = static_cast<uint64_t>(base + i);
            le::Put32(plain.data() + 8 * i, static_cast<uint32_t>(v));
            le::Put32(plain.data() + 8 * i + 4, static_cast<uint32_t>(v >> 32));
        }
        std::string key;
        EXPECT_TRUE(GetCipherKey(E_CipherKey::LedChunk, key));
        C_EncryptPC1 cipher;
        cipher.SetCurrentKey(key.c_str());
        std::vector<uint8_t> enciphered(size);
        // The payload is enciphered, so the masks come back only if Read deciphers it with the
        // same key.
        cipher.EncryptBuffer(plain.data(), enciphered.data(), size);
        return enciphered;
    }

    // Reads the multipin value back through GetPinInfo; port and PWM type are optional
    // out-parameters. A pin that was never given a mask reads as 0.
    int64_t Multipin(uint16_t pin, uint16_t* port = nullptr, uint8_t* pwmType = nullptr) {
        int64_t m = 0;
        pins.GetPinInfo(pin, port, nullptr, pwmType, nullptr, nullptr, &m);
        return m;
    }

    C_VexilonPinMapInfoMgr pins;
    C_PinMapOnlyModuleInfo module{&pins};
};

TEST_F(MultiPinTest, ConvertingPinsTakeTheirMasks) {
    const int64_t base = -0x0123456789ABCDEFLL;
    auto payload = Payload(300, base);
    // A copy is kept to prove that Read does not decipher the chunk in place.
    const auto before = payload;
    C_VXLMultiPinReader reader(&module);
    EXPECT_EQ(reader.Read(payload.data(), static_cast<uint32_t>(payload.size())), 0);
    EXPECT_EQ(payload, before);  // the chunk is left as it was

    uint16_t port = 0;
    uint8_t pwmType = 0;
    EXPECT_EQ(Multipin(5, &port, &pwmType), base + 5);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(pwmType, 2);
    const S_PinCurveRecord* r = pins.GetPinInfo(5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(r->pointCount, 2u);
    EXPECT_EQ(r->points[1].y, 200);
    EXPECT_EQ(Multipin(2), base + 2);
    EXPECT_EQ(Multipin(3), 77);  // not converted: untouched
    EXPECT_EQ(Multipin(0), 0);
}

TEST_F(MultiPinTest, EmptyShortOrWithoutPinMap) {
    C_VXLMultiPinReader reader(&module);
    uint8_t byte = 0;
    // A zero-length chunk gives 1, which is distinct from the 0 returned when a chunk is processed
    // or ignored.
    EXPECT_EQ(reader.Read(&byte, 0), 1);

    auto shortPayload = Payload(255, 9);
    EXPECT_EQ(reader.Read(shortPayload.data(), 255), 0);
    // 255 bytes returns 0 yet stores nothing, being one byte short of 32 masks.
    EXPECT_EQ(Multipin(2), 0);

    C_PinMapOnlyModuleInfo none(nullptr);
    auto payload = Payload(256, 9);
    EXPECT_EQ(C_VXLMultiPinReader(&none).Read(payload.data(), 256), 0);
    // A module without a pin map and a null module are both not errors: each returns 0 and changes
    // nothing.
    EXPECT_EQ(C_VXLMultiPinReader(nullptr).Read(payload.data(), 256), 0);
    EXPECT_EQ(Multipin(2), 0);
}

// As the other chunk readers: the message names the file, the result is 2, nothing is applied.
TEST_F(MultiPinTest, MissingKeyIsAClearError) {
    testing_support::TempDir empty;
    auto payload = Payload(256, 9);
    SetCipherKeyFolder(empty.path().string());
    testing_support::BoxRecorder boxes(platform::IDOK);
    // With no key file in the folder, the read shows a message box, which the recorder answers
    // with IDOK, and returns 2.
    EXPECT_EQ(C_VXLMultiPinReader(&module).Read(payload.data(), 256), 2);
    const std::string shown = testing_support::LastBox().text;
    EXPECT_NE(shown.find("Cipher.ini"), std::string::npos) << shown;
    EXPECT_EQ(Multipin(2), 0);
}

TEST(MultiPinMasks, ParseIsLittleEndianSigned) {
    std::vector<uint8_t> plain(256, 0);
    plain[0] = 0x01;
    plain[7] = 0x80;
    // Byte 7 is the top byte of mask 0, so 0x80 there sets its sign bit. Mask 31 starts at byte
    // 248.
    plain[8 * 31] = 0xFF;
    plain[8 * 31 + 7] = 0xFF;
    MultiPinMasks masks{};
    ASSERT_TRUE(ParseMultiPinMasks(plain.data(), plain.size(), masks));
    EXPECT_EQ(masks[0], static_cast<int64_t>(0x8000000000000001ULL));
    EXPECT_EQ(masks[31], static_cast<int64_t>(0xFF000000000000FFULL));
    EXPECT_FALSE(ParseMultiPinMasks(plain.data(), 255, masks));
}

}  // namespace
