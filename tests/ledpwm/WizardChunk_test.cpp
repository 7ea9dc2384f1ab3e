// The wizard chunk: a golden payload built field by field from the layout, what it writes into
// the pin map, the payloads it refuses (nothing applied then), the timer names, and the writer
// read back by the reader.
#include "ledpwm/WizardChunk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LedChunkCipher.h"
#include "testkit/WioFileBuilder.h"
#include "PinMapOnlyModuleInfo.h"
#include "common/LeBytes.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"

namespace {

// Mirrors one pin record as WizardPayload writes it: field by field, in declaration order,
// little-endian. All the fields take 19 bytes. The size field decides how many of them stay, so a
// size of 17 drops option and multipin.
struct WizardChunkPinRecord {
    uint16_t size;
    uint8_t pin, convert;
    uint16_t port;
    uint8_t portPin, pwmType, stop, keep, eventCode;
    uint16_t xRes;
    uint8_t yRes, levelMax;
    uint16_t points;
    uint8_t option, multipin;
};

// Written as an 8-byte point record: a 2-byte size of 8, then the 4-byte sample, then the 2-byte
// level.
struct Point {
    uint32_t sample;
    uint16_t level;
};

// Header, global block at 32, pin records at 48, their points, then the option block.
std::vector<uint8_t> WizardPayload(const std::vector<WizardChunkPinRecord>& pins, const std::vector<Point>& points,
                                   uint16_t optionSize = 13, uint32_t timer = 3) {
    // Offsets come from the declared record sizes, not from the bytes the fields fill. With kPins
    // and kPoints, pinBytes = 19 + 19 + 17 = 55, so points start at c = 103 and options at o = 103
    // + 3 * 8 = 127. The bad-payload cases edit bytes at these offsets.
    uint32_t pinBytes = 0;
    for (const WizardChunkPinRecord& r : pins) pinBytes += r.size;
    const uint32_t g = 32, p = 48, c = p + pinBytes, o = c + 8 * static_cast<uint32_t>(points.size());
    LeWriter w;
    wio_test::VxlwHeader(w, g, p, c, o);
    // Writes the timer code, frequency, RAM size, stack size and pin count; the golden test reads
    // 32000, 0x1234 and 0x56 back from the pin map.
    wio_test::VxlwGlobalBlock(w, timer, 32000, 0x1234, 0x56, static_cast<uint16_t>(pins.size()));
    for (const WizardChunkPinRecord& r : pins) {
        const size_t at = w.Size();
        w.U16(r.size);
        w.U8(r.pin);
        w.U8(r.convert);
        w.U16(r.port);
        w.U8(r.portPin);
        w.U8(r.pwmType);
        w.U8(r.stop);
        w.U8(r.keep);
        w.U8(r.eventCode);
        w.U16(r.xRes);
        w.U8(r.yRes);
        w.U8(r.levelMax);
        w.U16(r.points);
        w.U8(r.option);
        w.U8(r.multipin);
        // Cuts the record to its declared size, or pads it with zeros above 19, so the next record
        // starts exactly size bytes on.
        w.Buffer().resize(at + r.size);  // a 17-byte record ends before option and multipin
    }
    for (const Point& pt : points) {
        w.U16(8);
        w.U32(pt.sample);
        w.U16(pt.level);
    }
    // The same thirteen bytes always follow the size field: three bytes, a u32, then four bytes.
    // optionSize only tells the reader how many of them count, so 9 covers the size field and
    // options 1 to 4.
    w.U16(optionSize);
    for (uint8_t v : {1, 2, 3}) w.U8(v);
    w.U32(70000);
    for (uint8_t v : {5, 6, 7, 8}) w.U8(v);
    return w.Buffer();
}

// Pin 2 takes the first two points. The second record is not applied and consumes no points. The
// 17-byte pin 7 record takes the third point.
const std::vector<WizardChunkPinRecord> kPins = {
    {19, 2, 1, 0x0102, 5, 1, 200, 1, 251, 1000, 8, 99, 2, 7, 0x81},
    {19, 5, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 3, 9, 9},  // not applied: uses no points
    {17, 7, 1, 3, 4, 2, 0, 0, 246, 500, 16, 0, 1, 0, 0},
};
// The first level needs more than one byte; the pin keeps only its low byte, 0xFF.
const std::vector<Point> kPoints = {{10, 0x01FF}, {20, 128}, {30, 64}};

struct WizardFixture : ::testing::Test {
    C_VexilonPinMapInfoMgr pinMap;
    C_PinMapOnlyModuleInfo moduleInfo{&pinMap};

    // Enciphers the plain payload as a stored chunk and loads it into pinMap through moduleInfo; 0
    // means success.
    int Load(const std::vector<uint8_t>& plain) {
        std::vector<uint8_t> chunk = EncipherLedChunkForTest(plain);
        C_VXLWizardFile file(&moduleInfo);
        return file.LoadChunkData(chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 0, 1.0);
    }
    // The pin's control points as (sample, level) pairs.
    std::vector<std::pair<int, int>> Points(uint16_t pin) {
        // With every out-pointer null, only the curve record comes back; each point is then copied
        // out by value.
        const S_PinCurveRecord* r = pinMap.GetPinInfo8(pin, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::vector<std::pair<int, int>> out;
        for (uint32_t i = 0; i < r->pointCount; ++i) {
            const S_CurvePoint p = r->points[i];
            out.emplace_back(int{p.x}, int{p.y});
        }
        return out;
    }
};

}  // namespace

TEST_F(WizardFixture, GoldenPayloadFillsThePinMap) {
    // Preset so the test can show that the 17-byte pin 7 record, which has no option byte, leaves
    // this value at 99.
    pinMap.SetPinWizardOption(7, 99);
    ASSERT_EQ(Load(WizardPayload(kPins, kPoints)), 0);

    // The payload's default timer code 3 is the code TimerCodeFromText gives for "TMG0".
    EXPECT_STREQ(pinMap.GetFirmwarePWMTimer(), "TMG0");
    EXPECT_EQ(pinMap.GetFirmwarePWMFrequency(), 32000);
    EXPECT_EQ(pinMap.GetUsedRAMSize(), 0x1234);
    EXPECT_EQ(pinMap.GetUsedStackSize(), 0x56);

    uint16_t port = 0;
    uint8_t portPin = 0, pwm = 0, stop = 0, keep = 0, multipin = 0;
    const S_PinCurveRecord* r = pinMap.GetPinInfo8(2, &port, &portPin, &pwm, &stop, &keep, &multipin);
    EXPECT_EQ(port, 0x0102);
    EXPECT_EQ(portPin, 5);
    EXPECT_EQ(pwm, 1);
    EXPECT_EQ(stop, 200);
    EXPECT_EQ(keep, 1);
    EXPECT_EQ(multipin, 0x81);
    EXPECT_EQ(r->convert, 1);
    EXPECT_EQ(r->eventCode, 251);
    EXPECT_EQ(+r->xResolution, 1000);
    EXPECT_EQ(r->yResolution, 8);
    // The record's levelMax of 99 does not reach the curve record, which reads 0.
    EXPECT_EQ(r->levelMaximum, 0);
    EXPECT_EQ(Points(2), (std::vector<std::pair<int, int>>{{10, 0xFF}, {20, 128}}));  // low byte of the level
    EXPECT_EQ(pinMap.GetPinWizardOption(2), 7);

    // The skipped record takes no points: pin 7 gets the third one.
    EXPECT_EQ(pinMap.GetPinInfo8(5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)->convert, 0);
    EXPECT_EQ(Points(7), (std::vector<std::pair<int, int>>{{30, 64}}));
    // A 17-byte record applies no per-pin option and multipin 0.
    pinMap.GetPinInfo8(7, &port, nullptr, nullptr, nullptr, nullptr, &multipin);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(multipin, 0);
    EXPECT_EQ(pinMap.GetPinWizardOption(7), 99);

    // Options 1, 4, 5 and 8 are the first byte, the u32, and the first and last of the four
    // trailing bytes of the option block.
    EXPECT_EQ(pinMap.GetWizardOption1(), 1);
    EXPECT_EQ(pinMap.GetWizardOption4(), 70000);
    EXPECT_EQ(pinMap.GetWizardOption5(), 5);
    EXPECT_EQ(pinMap.GetWizardOption8(), 8);
}

TEST_F(WizardFixture, ShortOptionBlockSetsOnlyTheFirstFourOptions) {
    // Preset to -1 to show that an option block of size 9 stops before option 5.
    pinMap.SetWizardOption5(-1);
    ASSERT_EQ(Load(WizardPayload(kPins, kPoints, 9, 7)), 0);
    EXPECT_EQ(pinMap.GetWizardOption3(), 3);
    EXPECT_EQ(pinMap.GetWizardOption4(), 70000);
    EXPECT_EQ(pinMap.GetWizardOption5(), -1);
    // Timer code 7 has no name, so the timer text is empty.
    EXPECT_STREQ(pinMap.GetFirmwarePWMTimer(), "");  // timer code 7 is no timer
}

TEST_F(WizardFixture, BadPayloadsGiveAnErrorAndApplyNoPin) {
    const std::vector<uint8_t> good = WizardPayload(kPins, kPoints);
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        int expected;
    };
    std::vector<Case> cases;
    // Each edit copies the golden payload, changes one byte and expects 6. Offset 0 is the first
    // magic byte and 6 is the minor version. Offset 48 is the low byte of the first pin record's
    // size. Offset 48 + 55 = 103 is the low byte of the first point's size.
    auto edit = [&](const char* name, size_t at, uint8_t v) {
        std::vector<uint8_t> p = good;
        p[at] = v;
        cases.push_back({name, p, 6});
    };
    edit("curve-data magic", 0, 'W');
    edit("minor version", 6, 1);
    edit("pin record size below 17", 48, 16);
    edit("point size 0", 48 + 55, 0);
    // Byte 110 lies inside the points, which run from 103 to 127; 20 bytes fall short of the
    // 32-byte header.
    cases.push_back({"cut inside the points", std::vector<uint8_t>(good.begin(), good.begin() + 110), 6});
    cases.push_back({"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 20), 6});
    for (const Case& c : cases) {
        // Each case gets a fresh pin map. Pin 2's convert is 1 after a good load, so 0 here shows
        // the refused payload applied no pin, not even the records ahead of the bad byte.
        C_VexilonPinMapInfoMgr fresh;
        C_PinMapOnlyModuleInfo info(&fresh);
        std::vector<uint8_t> chunk = EncipherLedChunkForTest(c.payload);
        C_VXLWizardFile file(&info);
        EXPECT_EQ(file.LoadChunkData(chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 0, 1.0), c.expected)
            << c.name;
        EXPECT_EQ(fresh.GetPinInfo8(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)->convert, 0) << c.name;
    }
}

TEST_F(WizardFixture, WithoutAPinMapNothingIsWrittenAndTheLoadSucceeds) {
    // A module info holding no pin map: the load still returns 0 with nothing written, and
    // SaveChunkData returns 4.
    C_PinMapOnlyModuleInfo none(nullptr);
    std::vector<uint8_t> chunk = EncipherLedChunkForTest(WizardPayload(kPins, kPoints));
    C_VXLWizardFile file(&none);
    EXPECT_EQ(file.LoadChunkData(chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 0, 1.0), 0);
    std::vector<uint8_t> out;
    EXPECT_EQ(file.SaveChunkData(out), 4);
}

TEST_F(WizardFixture, WrittenChunkReadsBackTheSameSettings) {
    ASSERT_EQ(Load(WizardPayload(kPins, kPoints)), 0);
    std::vector<uint8_t> chunk;
    // Saves from the loaded pinMap. The written chunk holds two 19-byte pin records, all three
    // points and a 13-byte option block.
    ASSERT_EQ(C_VXLWizardFile(&moduleInfo).SaveChunkData(chunk), 0);
    // 32 header + 16 global + 2 x 19 pin records + 3 x 8 points + 13 options.
    EXPECT_EQ(chunk.size(), 32u + 16 + 38 + 24 + 13);

    // Loading the written chunk into a second pin map must give back the settings, checked on the
    // timer, RAM size, pins 2 and 7 and option 8.
    C_VexilonPinMapInfoMgr copy;
    C_PinMapOnlyModuleInfo copyInfo(&copy);
    ASSERT_EQ(C_VXLWizardFile(&copyInfo).LoadChunkData(chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 0, 1.0),
              0);
    EXPECT_STREQ(copy.GetFirmwarePWMTimer(), "TMG0");
    EXPECT_EQ(copy.GetUsedRAMSize(), 0x1234);
    for (uint16_t pin : {2, 7}) {
        uint8_t a = 0, b = 0;
        const S_PinCurveRecord* ra = pinMap.GetPinInfo8(pin, nullptr, nullptr, nullptr, nullptr, nullptr, &a);
        const S_PinCurveRecord* rb = copy.GetPinInfo8(pin, nullptr, nullptr, nullptr, nullptr, nullptr, &b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(ra->eventCode, rb->eventCode);
        EXPECT_EQ(+ra->pointCount, +rb->pointCount);
        EXPECT_EQ(copy.GetPinWizardOption(pin), pinMap.GetPinWizardOption(pin));
    }
    EXPECT_EQ(copy.GetWizardOption8(), 8);
}

TEST(WizardTimer, NamesAndCodes) {
    struct Case {
        const char* text;
        uint32_t code;
    };
    // TimerCodeFromText ignores case and surrounding blanks ("tm1", " TMG0\t"); empty, unknown and
    // null text give 0. TimerTextFromCode returns the upper-case name, and empty text for 0 or an
    // unknown code.
    const Case cases[] = {{"TM0", 1},   {"tm1", 2}, {" TMG0\t", 3}, {"TMG1", 4},
                          {"fxf10", 5}, {"", 0},    {"TM2", 0},     {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(vxl::TimerCodeFromText(c.text), c.code) << (c.text ? c.text : "null");
    EXPECT_STREQ(vxl::TimerTextFromCode(5), "FXF10");
    EXPECT_STREQ(vxl::TimerTextFromCode(0), "");
    EXPECT_STREQ(vxl::TimerTextFromCode(7), "");
}
