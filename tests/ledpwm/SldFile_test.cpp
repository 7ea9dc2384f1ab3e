/*
 * Tests the SLD output. WriteSerialLedFile takes the loaded chunk's enabled mode, builds its
 * frames with the serial-LED settings held by C_VexilonPinMapInfoMgr, and writes a file made of a
 * 32-byte header followed, for each frame, by a 26-byte record and 4 colour bytes per LED. It
 * returns 0 on success, 2 with no message for a wire mode above 3 or null settings, and 10 when a
 * message box reports the failure; no file is left in either failing case. BuildSldImage and
 * WriteSldPieces, which lay out and write such an image, are also tested on their own.
 */
#include "ledpwm/SldFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BoxRecorder.h"
#include "testkit/WizardInfoBuilder.h"
#include "common/CUIniFile.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "platform/MessageBox.h"
#include "ReplaceChecks.h"
#include "test_support.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

using testing_support::shownBoxes;

// SetUp points info at an 8000-rate, 16000-sample source and sets the settings the golden header
// expects: frame rate 30, colour type 1, scan type 0, wire mode 3, brightness 17 and 120 LEDs.
// boxes answers every message box with IDOK, and shownBoxes records each one shown.
class SldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        info.SetSoundSource(&sound);
        I_VexilonSerialLEDMgr* led = pins.GetSerialLEDMgr();
        led->SetSampleFreq(30);
        led->SetColorType(1);
        led->SetScanType(0);
        led->SetWireMode(3);
        led->SetBrightnessLevel(17);
        led->SetCount(120);
    }

    void Load(const WizardInfoBuilder& b) {
        ASSERT_EQ(info.Load(b.Bytes().data(), static_cast<uint32_t>(b.Bytes().size())), 0);
    }

    FakeSoundSource sound{8000, 16000};
    C_VXLWizardInfo info;
    C_VexilonPinMapInfoMgr pins;
    TempDir dir;
    testing_support::BoxRecorder boxes{platform::IDOK};
};

TEST_F(SldFileTest, GoldenFileOfOneFrame) {
    WizardInfoBuilder b;
    // Two LEDs in a grouped order; the phase colours LED 1 only.
    b.Mode(MakeMode(7, 0, 2)).Phase(7, 0x1234, 0, {}, {Colour(0, 0, 0x00112233)});
    Load(b);
    const std::string path = dir.file("out.sld");
    S_SerialLedResult result;
    ASSERT_EQ(info.WriteSerialLedFile(&pins, path.c_str(), &result), 0);
    EXPECT_TRUE(shownBoxes.empty());

    // The header takes 32 bytes: the wire flag is at 21 and bytes 28 to 31 are zero. The frame
    // record follows: DataSLD and a zero, two zero bytes, frame index at +10, position at +14, LED
    // count at +18, and four zero bytes. Then comes 4 little-endian bytes per LED, so 0x00112233
    // becomes 33 22 11 00.
    const std::vector<unsigned char> expected = {
        'H',  'e',  'a', 'd', 'e',  'r',  'S',  'L', 'D', 0,  // tag and 0
        30,   1,    0,                                        // frame rate, colour type, scan type
        2,    0,    0,   0,                                   // LEDs of the order
        1,    0,    0,   0,                                   // frames
        1,    17,   3,                                        // wire flag, brightness, colour bytes
        120,  0,    0,   0,                                   // configured LEDs
        0,    0,    0,   0,   'D',  'a',  't',  'a', 'S', 'L', 'D', 0, 0, 0, 0, 0, 0, 0,  // frame index
        0x34, 0x12, 0,   0,                                                               // sample position
        2,    0,    0,   0,                                                               // LEDs
        0,    0,    0,   0,   0x33, 0x22, 0x11, 0,                                        // LED 1
        0,    0,    0,   0,  // LED 2: no colour in the frame
    };
    EXPECT_EQ(ReadFileBytes(path), expected);
    EXPECT_EQ(expected.size(), 32u + 26u + 4u * 2u);

    EXPECT_EQ(result.path, path);
    EXPECT_EQ(result.framePositions, (std::vector<uint32_t>{0x1234}));
    // lastSample is the source's 16000 samples minus 1. Colour type 1 gives 3 colour bytes, and
    // wire mode 3 gives flag 1.
    EXPECT_EQ(result.lastSample, 15999u);
    EXPECT_EQ(result.frameRate, 30);
    EXPECT_EQ(result.ledCount, 2u);
    EXPECT_EQ(result.frameCount, 1u);
    EXPECT_EQ(result.wireFlag, 1);
    EXPECT_EQ(result.brightness, 17);
    EXPECT_EQ(result.colorByteCount, 3);
    EXPECT_EQ(result.configuredCount, 120u);
}

TEST_F(SldFileTest, LedsFollowTheOrdersSequence) {
    S_LedMode mode = MakeMode(2, 1, 1);
    mode.orderKind = 0;
    WizardInfoBuilder b;
    // The order entries are stored with sequence 2 first, but the file lists LEDs by sequence. So
    // cell (0,0) with 0xA lands at 58 and cell (1,0) with 0xB at 62. The LED count of 2 comes from
    // the order entries.
    b.Mode(mode).Order(2, {{1, 0, 2, {}}, {0, 0, 1, {}}});
    b.Phase(2, 0, 0, {Colour(1, 0, 0xB), Colour(0, 0, 0xA)}, {});
    Load(b);
    const std::string path = dir.file("seq.sld");
    ASSERT_EQ(info.WriteSerialLedFile(&pins, path.c_str(), nullptr), 0);
    const auto bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 32u + 26u + 8u);
    EXPECT_EQ(bytes[32 + 26], 0xA);  // sequence 1 first
    EXPECT_EQ(bytes[32 + 30], 0xB);
}

TEST_F(SldFileTest, WireFlagByWireMode) {
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 0, {}, {Colour(0, 0, 1)});
    Load(b);
    // Wire modes 1 and 3 set the flag at byte 21, and modes 0 and 2 clear it. The same path is
    // rewritten each round.
    for (const auto& [wire, flag] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 0}, {3, 1}}) {
        pins.GetSerialLEDMgr()->SetWireMode(wire);
        S_SerialLedResult result;
        ASSERT_EQ(info.WriteSerialLedFile(&pins, dir.file("w.sld").c_str(), &result), 0);
        EXPECT_EQ(result.wireFlag, flag);
        EXPECT_EQ(ReadFileBytes(dir.file("w.sld"))[21], flag);
    }
}

TEST_F(SldFileTest, WireModeAboveThreeIsResult2WithoutMessage) {
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 0, {}, {Colour(0, 0, 1)});
    Load(b);
    pins.GetSerialLEDMgr()->SetWireMode(5);
    // Wire mode 5 is refused with 2 before any file is created or message shown; null settings
    // also give 2.
    EXPECT_EQ(info.WriteSerialLedFile(&pins, dir.file("x.sld").c_str(), nullptr), 2);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.sld")));
    EXPECT_EQ(info.WriteSerialLedFile(nullptr, dir.file("x.sld").c_str(), nullptr), 2);
}

TEST_F(SldFileTest, ReportedFailures) {
    struct Case {
        const char* name;
        WizardInfoBuilder chunk;
        const char* ini;  // serial-LED settings as a project stores them
        const char* message;
    };
    S_LedMode disabled = MakeMode(1, 0, 1, 1, 0);
    S_LedMode aphiMissing = MakeMode(1, 1, 1);
    aphiMissing.orderKind = 0;
    std::vector<Case> cases;
    // Each case ends in 10, with exactly one box showing the listed text, MB_ICONERROR in the icon
    // nibble (type & 0xF0), and no file.
    cases.push_back({"no mode", WizardInfoBuilder(), "", "Can't find any enable LED mode information"});
    cases.push_back({"disabled", WizardInfoBuilder(), "", "Can't find any enable LED mode information"});
    cases.back().chunk.Mode(disabled);
    cases.push_back({"no order", WizardInfoBuilder(), "", "Can't get any LED mode order information"});
    cases.back().chunk.Mode(aphiMissing);
    cases.push_back({"no phases", WizardInfoBuilder(), "", "Can't generate any LED data information"});
    cases.back().chunk.Mode(MakeMode(1, 0, 1));
    cases.push_back(
        {"frame rate 0", WizardInfoBuilder(), "SerialLEDSampleFreq=0\n", "Can't generate any LED data information"});
    cases.back().chunk.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 0, {}, {Colour(0, 0, 1)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        shownBoxes.clear();
        // Reset clears the previous case's chunk before the next one loads.
        info.Reset();
        Load(c.chunk);
        C_VexilonPinMapInfoMgr settings;
        C_CUIniFile ini;
        // The settings come from an INI so that frame rate 0 gets through: LoadFromIni stores it
        // where SetSampleFreq would refuse it, and BuildFrames then produces nothing.
        ini.LoadText(std::string("[VexilonPinMapInfo]\n") + c.ini);
        settings.GetSerialLEDMgr()->LoadFromIni(&ini);
        EXPECT_EQ(info.WriteSerialLedFile(&settings, dir.file("f.sld").c_str(), nullptr), 10);
        ASSERT_EQ(shownBoxes.size(), 1u);
        EXPECT_EQ(shownBoxes[0].text, c.message);
        EXPECT_EQ(testing_support::LastBox().type & 0xF0u, unsigned(platform::MB_ICONERROR));
        EXPECT_FALSE(std::filesystem::exists(dir.file("f.sld")));
    }
}

// An image above the limit is refused before the frames are kept; one byte more lets it through.
TEST_F(SldFileTest, ImageAboveTheLimitIsRefused) {
    WizardInfoBuilder b;
    b.Mode(MakeMode(7, 0, 2)).Phase(7, 0, 0, {}, {Colour(0, 0, 1)});
    Load(b);
    // 66 bytes: a 32-byte header, one 26-byte frame record, and two LEDs of 4 bytes each.
    const uint64_t size = 32 + 26 + 4 * 2;
    info.SetSldImageLimit(size - 1);
    EXPECT_EQ(info.WriteSerialLedFile(&pins, dir.file("big.sld").c_str(), nullptr), 10);
    EXPECT_EQ(testing_support::BoxTexts(), std::vector<std::string>{"Can't generate any LED data information"});
    EXPECT_TRUE(info.GetFrames().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("big.sld")));
    info.SetSldImageLimit(size);
    EXPECT_EQ(info.WriteSerialLedFile(&pins, dir.file("big.sld").c_str(), nullptr), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("big.sld")).size(), size);
}

TEST_F(SldFileTest, UncreatableTargetIsReportedAndLeavesNothing) {
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 0, {}, {Colour(0, 0, 1)});
    Load(b);
    // A file in a missing directory and the directory itself both fail to open. The message
    // carries the path after a newline, and the directory stays empty afterwards, so no partial or
    // temporary file remains.
    for (const std::string& path : {dir.file("missing/out.sld"), dir.path().string()}) {
        shownBoxes.clear();
        S_SerialLedResult result;
        EXPECT_EQ(info.WriteSerialLedFile(&pins, path.c_str(), &result), 10);
        ASSERT_EQ(shownBoxes.size(), 1u);
        EXPECT_EQ(shownBoxes[0].text, "Create the file fail.\n" + path);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST_F(SldFileTest, ReplacesAnExistingFileWhole) {
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 0, {}, {Colour(0, 0, 1)});
    Load(b);
    const std::string path = dir.file("old.sld");
    testing_support::WriteFileBytes(path, std::vector<unsigned char>(500, 0xEE));
    ASSERT_EQ(info.WriteSerialLedFile(&pins, path.c_str(), nullptr), 0);
    // The 500-byte file is replaced by the 62-byte image (header, one record, one LED), with none
    // of its old tail left and no extra file beside it.
    EXPECT_EQ(ReadFileBytes(path).size(), 32u + 26u + 4u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(SldFileTest, ReplacesTheFileSafely) {
    WizardInfoBuilder b;
    b.Mode(MakeMode(1, 0, 1)).Phase(1, 0, 0, {}, {Colour(0, 0, 1)});
    Load(b);
    // The writer is passed to ExpectSafeReplace as a callback that counts a return of 0 as
    // success.
    testing_support::ExpectSafeReplace(
        [this](const std::string& path) { return info.WriteSerialLedFile(&pins, path.c_str(), nullptr) == 0; },
        "out.sld");
}

TEST(SldWritePieces, PiecesOfAtMost64KAndWriteFailures) {
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
    };
    // Pieces are at most 65536 bytes, so 200000 = 3 x 65536 + 3392. Success is reported as an
    // empty string.
    for (const Case& c :
         {Case{100, {100}}, Case{65536, {65536}}, Case{65537, {65536, 1}}, Case{200000, {65536, 65536, 65536, 3392}}}) {
        std::vector<size_t> seen;
        std::vector<uint8_t> image(c.size);
        EXPECT_EQ(WriteSldPieces(image,
                                 [&](const uint8_t*, size_t n) -> long long {
                                     seen.push_back(n);
                                     return static_cast<long long>(n);
                                 }),
                  "");
        EXPECT_EQ(seen, c.pieces) << c.size;
    }
    const std::vector<uint8_t> image(70000);
    int calls = 0;
    // A writer that returns -1 stops the loop after its first piece and gives the write-fail text.
    // A writer that comes one byte short gives the size-mismatch text.
    EXPECT_EQ(WriteSldPieces(image, [&](const uint8_t*, size_t) -> long long { return ++calls, -1; }),
              "Write file fail!!!");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(
        WriteSldPieces(image, [](const uint8_t*, size_t n) -> long long { return static_cast<long long>(n) - 1; }),
        "Write file size not match!!!");
}

TEST(SldImage, SizeFollowsFramesAndLeds) {
    LedOrder order;
    ASSERT_TRUE(BuildGroupedScanOrder(order, 13));
    std::vector<S_LedFrame> frames(4);
    for (uint32_t i = 0; i < 4; ++i) frames[i].position = 100 * i;
    const auto image = BuildSldImage(S_SldHeader{}, order, frames);
    // Each of the 4 frames takes 26 + 4 x 13 = 78 bytes after the 32-byte header, 344 bytes in
    // all. The third frame starts at 32 + 2 x 78 = 188.
    ASSERT_EQ(image.size(), 32u + 4u * (26u + 4u * 13u));
    const size_t third = 32 + 2 * (26 + 52);
    EXPECT_EQ(std::string(image.begin() + third, image.begin() + third + 7), "DataSLD");
    EXPECT_EQ(image[third + 10], 2);    // frame index
    // Position 200 fits in the low byte of the little-endian field at +14.
    EXPECT_EQ(image[third + 14], 200);  // position
}

// Of two colours at one LED position the first counts; an LED without one is 0.
TEST(SldImage, FirstColourOfAPositionWins) {
    LedOrder order;
    ASSERT_TRUE(BuildGroupedScanOrder(order, 3));
    S_LedFrame frame;
    // Columns arrive as 2, 0, 2, 0 on row 0. The grouped order of 3 writes cells 0, 1 and 2 at
    // bytes 58, 62 and 66.
    for (auto [column, colour] : {std::pair{2, 0xC1u}, std::pair{0, 0xA1u}, std::pair{2, 0xC2u}, std::pair{0, 0xA2u}}) {
        S_ColorEntry e{};
        e.column = static_cast<uint8_t>(column);
        e.colour = colour;
        frame.colours.push_back(e);
    }
    const auto image = BuildSldImage(S_SldHeader{}, order, {frame});
    ASSERT_EQ(image.size(), 32u + 26u + 12u);
    EXPECT_EQ(image[58], 0xA1);
    EXPECT_EQ(image[62], 0);
    EXPECT_EQ(image[66], 0xC1);
}

}  // namespace
