// The pin map as the container writers' extra object: its method, frame rate and pin records
// drive a real "WMPM" save with per-frame pin images.
#include "ledpwm/PinMapMethodSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/formats/MpmFile.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "test_support.h"

namespace {

TEST(PinMapMethodSource, AnswersFromThePinMapAndDrivesAPinImageSave) {
    C_VexilonPinMapInfoMgr pinMap;
    pinMap.SetVXLConvertMethod(3);
    pinMap.SetFirmwarePWMFrequency(100);  // 8000 / 100 + 2 = 82 samples a frame
    S_PinCurveRecord record{};
    record.convert = 1;
    // Pin 2 at image bit 9 (group 1, bit 1), initially high.
    ASSERT_TRUE(pinMap.SetPinInfo(2, 0, 0, 0, 0, 1, int64_t{1} << (9 + 8), &record));
    PinMapMethodSource source(&pinMap);
    EXPECT_EQ(source.GetVXLConvertMethod(), 3);
    EXPECT_EQ(source.GetFrameRate(), 100u);
    S_EventPinRecord pin;
    ASSERT_TRUE(source.GetPinRecord(2, pin));
    EXPECT_EQ(pin.used, 1);
    EXPECT_EQ(pin.initialHigh, 1);
    EXPECT_EQ(pin.multipin, uint64_t{1} << 17);
    EXPECT_FALSE(source.GetPinRecord(32, pin));

    std::vector<uint8_t> bytes(2 * 4000);
    for (size_t i = 0; i < 4000; ++i)
        le::Put16(bytes.data() + 2 * i, static_cast<uint16_t>(2048 + 500 * std::sin(i * 0.2)));
    C_WavData sound;
    sound.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    sound.SetFormat(8000, static_cast<uint32_t>(bytes.size()), 1, 12, 16, 0);
    sound.GetActionEventMgr()->AddEventBySamplePos(253 - 2, 1000, nullptr, 0x00);  // pin 2 low
    sound.GetWriteParam()->SetExtraObject(&source);
    testing_support::TempDir dir;
    const std::string path = dir.file("pins.mpm");
    C_MpmFile file;
    file.AttachWavData(&sound);
    ASSERT_EQ(file.Save(path.c_str()), 1) << file.GetLastError();
    file.DetachWavData();
    sound.GetWriteParam()->SetExtraObject(nullptr);

    const std::vector<unsigned char> f = testing_support::ReadFileBytes(path);
    const uint32_t mcmd = le::Get32(f.data() + 20);
    ASSERT_EQ(le::Get32(f.data() + mcmd + 10), 2u);
    EXPECT_EQ(le::Get32(f.data() + mcmd + 14), 1000u);
    EXPECT_EQ(f[mcmd + 18], 204);
    EXPECT_EQ(f[mcmd + 24], 205);
    // The pin data: length 10, mask group 1, used bit 1, eight image bytes with the pin low.
    const std::vector<unsigned char> record204 = {0x00, 0xCC, 10, 0x02, 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(std::search(f.begin(), f.end(), record204.begin(), record204.end()), f.end());
}

}  // namespace
