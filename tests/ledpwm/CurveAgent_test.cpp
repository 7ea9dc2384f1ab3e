// The curve agent and the curve-data reader: records of every length variant that matters,
// skipped and clamped spans, colour groups and their placeholders, the payload positions that
// stop the reader, the header check of the enciphered chunk, and the colour-group editing.
#include "ledpwm/CurveAgent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BoxRecorder.h"
#include "LedChunkCipher.h"
#include "testkit/WioFileBuilder.h"
#include "common/LeBytes.h"
#include "ledpwm/CurveDataHeaders.h"
#include "platform/MessageBox.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fields after a record header, written little-endian.
Bytes Body(const std::function<void(LeWriter&)>& fill) {
    // The caller's lambda writes the fields in order; the buffer it leaves is the bare body, with
    // no record header.
    LeWriter w;
    fill(w);
    return w.Buffer();
}

// A record with the short header; L defaults to the bytes given.
Bytes Short(uint8_t kind, uint32_t start, uint32_t end, const Bytes& body, int length = -1) {
    LeWriter w;
    w.U8(kind);
    // The short header is 11 bytes (kind 1, length 2, start 4, end 4), so by default L counts them
    // plus the body: a 2-byte body gives 13.
    w.U16(static_cast<uint16_t>(length < 0 ? 11 + body.size() : length));
    w.U32(start);
    w.U32(end);
    w.Bytes(body.data(), body.size());
    // With an explicit length the record is cut to, or padded with zeros up to, exactly L bytes,
    // so a body longer than L loses its tail; the flash test relies on this to keep only one byte
    // of a 16-bit field.
    if (length >= 0) w.Buffer().resize(length);
    return w.Buffer();
}

// A record with the long header (kinds 8 and 11); the body starts at offset 13.
Bytes Long(uint8_t kind, uint32_t start, uint32_t end, const Bytes& body) {
    LeWriter w;
    w.U8(kind);
    // The long header holds a 32-bit length, making it 13 bytes (kind 1, length 4, start 4, end
    // 4).
    w.U32(static_cast<uint32_t>(13 + body.size()));
    w.U32(start);
    w.U32(end);
    w.Bytes(body.data(), body.size());
    return w.Buffer();
}

Bytes Level(uint32_t start, uint32_t end, uint8_t level, int inverted = -1) {
    // A zero byte and the level give a 13-byte record; passing inverted adds a third body byte and
    // makes it 14, the length that the flag test varies.
    Bytes body = {0, level};
    if (inverted >= 0) body.push_back(static_cast<uint8_t>(inverted));
    return Short(1, start, end, body);
}

// The body of an image record over 6 samples that holds only 3 level bytes.
Bytes ShortImageBody() {
    // The 19 zero bytes put the level bytes at offset 13 + 19 = 32 of a long record, as in the
    // image test; over the span 20..25 three bytes are three short of the six samples.
    Bytes body(19, 0);
    for (uint8_t v : {5, 5, 9}) body.push_back(v);
    return body;
}

// pinByte is written as is, so bits above the pin number can be set too, as 0x84 is in the flag
// test.
struct PinRecord {
    uint8_t pinByte;
    std::vector<Bytes> curves;
};

// Header, group records at 32, the pin-record offset table, then the pin records. Offsets of
// table entries can be overridden to point elsewhere.
Bytes Wiod(const std::vector<Bytes>& groups, const std::vector<PinRecord>& pins,
           const std::vector<std::pair<size_t, uint32_t>>& offsetOverrides = {}) {
    // Group records follow the 32-byte header, so the offset table comes after them: two groups of
    // 11 and 20 bytes would put it at 63.
    size_t table = 32;
    for (const Bytes& g : groups) table += g.size();
    LeWriter w;
    // The fields carry the pin count, the table offset, the group count and the group offset 32;
    // 0xAABBCCDD and 0x31 come back through the agent's header getters in the flag test.
    wio_test::WiodHeader(w, {static_cast<uint8_t>(pins.size()), static_cast<uint32_t>(table),
                             static_cast<uint16_t>(groups.size()), 32, 0xAABBCCDD, 0x30, 0x31});
    for (const Bytes& g : groups) w.Bytes(g.data(), g.size());
    // One 4-byte offset per pin is reserved here and patched once that pin's record starts, since
    // its position is only known after the earlier records are written.
    w.Zeros(4 * pins.size());
    for (size_t i = 0; i < pins.size(); ++i) {
        w.Patch32(table + 4 * i, static_cast<uint32_t>(w.Size()));
        w.U8(pins[i].pinByte);
        w.U16(static_cast<uint16_t>(pins[i].curves.size()));
        for (const Bytes& c : pins[i].curves) w.Bytes(c.data(), c.size());
    }
    // Overrides are applied last, so they win over the offsets computed above.
    for (auto [i, offset] : offsetOverrides) w.Patch32(table + 4 * i, offset);
    return w.Buffer();
}

struct AgentFixture : ::testing::Test {
    static constexpr uint32_t kSamples = 100;
    C_WavData sound;
    C_VXLWaveformPresentationData presentation;
    C_VXLCtrlCurveAgent agent{presentation};
    // BoxRecorder is given IDOK; the tests read what was shown through shownBoxes and BoxTexts.
    testing_support::BoxRecorder boxes{platform::IDOK};

    void SetUp() override {
        sound.SetFormat(8000, kSamples * 2, 1, 16, 16, 1);
        ASSERT_NE(sound.AllocateData(kSamples * 2), nullptr);
        ASSERT_EQ(presentation.Attach(&sound), 0);
        ASSERT_EQ(agent.Reset(1), 0);
        // Cleared after Reset, so the tests see only messages raised by their own parsing.
        testing_support::shownBoxes.clear();
    }

    // The third argument is 0 and the time scale 1.0, which the time-scale test varies; tag is the
    // value GetLoadTag reports afterwards.
    int Parse(const Bytes& payload, int tag = 0) {
        return agent.ParseCurveData(payload.data(), tag, 0, 1.0, static_cast<uint32_t>(payload.size()));
    }
    std::vector<uint16_t> Levels(uint32_t pin) {
        const uint16_t* l = agent.GetPinCurve(pin)->GetLevels();
        return {l, l + kSamples};
    }
    // Levels that are `level` on [a, b] and 0 elsewhere.
    static std::vector<uint16_t> Span(uint32_t a, uint32_t b, uint16_t level) {
        std::vector<uint16_t> v(kSamples, 0);
        // An end past the sound is cut at sample 99, and a level of 0 gives the all-zero levels
        // used as Span(0, 0, 0).
        for (uint32_t i = a; i <= b && i < kSamples; ++i) v[i] = level;
        return v;
    }
    // Index 0 is the pin's base curve, so the first curve read from a record is at index 1.
    C_VXLUnitCtrlCurve* Curve(uint32_t pin, int index) { return agent.GetPinCurve(pin)->GetAt(index); }
};

}  // namespace

TEST_F(AgentFixture, LevelRecordsReadTheInvertedFlagOnlyWhenLongEnough) {
    // Byte 0x84 names pin 4 with bit 7 set; its 14-byte record carries inverted = 1, so 200
    // becomes 255 - 200 = 55, while pin 3's 13-byte record has no flag byte and keeps 200.
    ASSERT_EQ(Parse(Wiod({}, {{3, {Level(10, 19, 200)}}, {0x84, {Level(10, 19, 200, 1)}}}), 5), 0);
    EXPECT_EQ(Levels(3), Span(10, 19, 200));
    EXPECT_EQ(Levels(4), Span(10, 19, 55));
    EXPECT_EQ(agent.GetPinRecordFlag(3), 1);  // bit 7 clear
    EXPECT_EQ(agent.GetPinRecordFlag(4), 0);
    EXPECT_EQ(agent.GetPinCurve(4)->GetLoadTag(), 5);
    // Pin 32 lies past pins 0..31 and reports 2.
    EXPECT_EQ(agent.GetPinRecordFlag(32), 2);
    EXPECT_EQ(agent.GetPinTableOffset(), 32u);
    EXPECT_EQ(agent.GetHeaderValue14(), 0xAABBCCDDu);
    EXPECT_EQ(agent.GetHeaderByte31(), 0x31);
    EXPECT_TRUE(testing_support::shownBoxes.empty());
}

TEST_F(AgentFixture, SpansBeyondTheSoundAreSkippedOrClamped) {
    // The first record starts at 150, past the 100 samples, and is skipped; the third ends at 500
    // and is cut to end on sample 99.
    ASSERT_EQ(Parse(Wiod({}, {{1, {Level(150, 160, 9), Level(0, 4, 9), Level(90, 500, 7)}}})), 0);
    std::vector<uint16_t> expected = Span(0, 4, 9);
    for (uint32_t i = 90; i < kSamples; ++i) expected[i] = 7;
    EXPECT_EQ(Levels(1), expected);
    EXPECT_EQ(agent.GetPinCurve(1)->GetCount(), 3);  // base curve and the two read ones
}

TEST_F(AgentFixture, FlashFrequencyFieldsFollowTheRecordLength) {
    // Reference: 1000 Hz at 8000 samples per second, duty 50, levels 255/0.
    C_VXLPwmPinCtrlCurve reference;
    ASSERT_EQ(reference.Attach(&sound, true), 0);
    // A flash over 0..79 built directly on a pin curve; its rendered levels are what records
    // carrying the same fields should produce.
    ASSERT_NE(reference.CreateFlash(0, 79, 0, 8000, 1000, 50, 255, 0, 0, 0, false), nullptr);
    reference.RenderAll();
    const std::vector<uint16_t> expected(reference.GetLevels(), reference.GetLevels() + kSamples);

    // With L = 18 the body keeps offsets 11 to 17, so of the 16-bit field written at 17 only its
    // low byte 0xFF remains.
    const Bytes len18 = Short(2, 0, 79, Body([](LeWriter& w) {
                                  w.U8(0);
                                  w.U16(1000);  // 12 integer part
                                  w.U8(50);
                                  w.U8(255);
                                  w.U8(0);
                                  w.U16(0x1FF);  // 17 fraction: its low byte lies inside L, 0x01 past it
                              }),
                              18);
    // Without an explicit length this record is 25 bytes, long enough for the reader to take the
    // frequency from offsets 20 and 22 (1000 and 0) instead of the 3 at 12 and the 7 at 17.
    const Bytes len25 = Short(2, 0, 79, Body([](LeWriter& w) {
                                  w.U8(0);
                                  w.U16(3);  // replaced by the fields at 20 and 22
                                  w.U8(50);
                                  w.U8(255);
                                  w.U8(0);
                                  w.U16(7);
                                  w.U8(2);
                                  w.U16(1000);
                                  w.U16(0);
                                  w.U8(0);  // 24 inverted
                              }));
    ASSERT_EQ(Parse(Wiod({}, {{1, {len18}}, {2, {len25}}})), 0);
    // Length 18: the fraction is the byte at 17 (no digits: 1000 + 255 Hz, a period of 6
    // samples, 3 on), not 0 (1000 Hz) and not 0x1FF (1511 Hz, 5 samples).
    std::vector<uint16_t> cut = expected;
    for (uint32_t i = 0; i < 80; ++i) cut[i] = i % 6 < 3 ? 255 : 0;
    EXPECT_EQ(Levels(1), cut);
    EXPECT_EQ(Levels(2), expected);
    // Guards against a reference that renders nothing, which would let the comparison with pin 2
    // pass trivially.
    EXPECT_NE(expected, Span(0, 0, 0));
}

TEST_F(AgentFixture, SplinePointBeyondTheEndMovesOntoTheLastSample) {
    // The body is a zero byte, a 16-bit point count of 4, then points of a 32-bit position and an
    // 8-bit level; the record's end 150 also lies past sample 99.
    const Bytes spline = Short(5, 0, 150, Body([](LeWriter& w) {
                                   w.U8(0);
                                   w.U16(4);
                                   for (auto [x, y] : {std::pair{0u, 0}, {50u, 100}, {200u, 255}, {300u, 0}}) {
                                       w.U32(x);
                                       w.U8(static_cast<uint8_t>(y));
                                   }
                               }));
    ASSERT_EQ(Parse(Wiod({}, {{6, {spline}}})), 0);
    auto* curve = dynamic_cast<C_VXLSplineCtrlCurve*>(Curve(6, 1));
    ASSERT_NE(curve, nullptr);
    const std::vector<tagVXLCurveCtrlPoint> points = curve->GetPoints();
    // Of the two points past sample 99, one is kept, at 99 with the level 255 of the point at 200;
    // the point at 300 leaves no point of its own.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(vxl::PointPos(points[2]), kSamples - 1);
    EXPECT_EQ(points[2].y, 255);
    EXPECT_EQ(curve->GetEnd(), kSamples - 1);
}

TEST_F(AgentFixture, ImageBytesBecomePointsWhereTheLevelChanges) {
    Bytes body(19, 0);
    for (uint8_t v : {5, 5, 9, 9, 9, 2}) body.push_back(v);
    // The six level bytes map to samples 20..25, and points fall only where the value changes: 5
    // at 20, 9 at 22 and 2 at 25.
    ASSERT_EQ(Parse(Wiod({}, {{2, {Long(8, 20, 25, body)}}})), 0);
    auto* image = dynamic_cast<C_VXLNewImageCtrlCurve*>(Curve(2, 1));
    ASSERT_NE(image, nullptr);
    std::vector<std::pair<uint32_t, int>> points;
    for (const tagVXLCurveCtrlPoint& p : image->Points()) points.emplace_back(vxl::PointPos(p), int{p.y});
    EXPECT_EQ(points, (std::vector<std::pair<uint32_t, int>>{{20, 5}, {22, 9}, {25, 2}}));
}

TEST_F(AgentFixture, PlaceholderGroupsKeepTheNumberingOfColourGroups) {
    // Kind 3 with an empty body is read as a placeholder group; it takes group index 0, so the
    // colour group after it is index 1.
    const Bytes placeholder = Short(3, 0, 10, {});
    const Bytes colour = Short(1, 10, 60, Body([](LeWriter& w) {
                                   w.U8(0);  // red pin
                                   w.U8(1);
                                   w.U8(2);
                                   w.U8(0);
                                   w.U16(1);
                                   w.U32(10);  // the single point sits on start
                                   // The colour bytes are written 0x11, 0x22, 0x33 and come back
                                   // as 0x332211, the first byte lowest.
                                   w.U8(0x11);
                                   w.U8(0x22);
                                   w.U8(0x33);
                                   w.U8(0);
                               }));
    // Kind 129 names a group by index; pins 0, 1 and 2, the three pins the colour group lists, all
    // name group 1.
    const Bytes flyer = Short(129, 10, 60, Body([](LeWriter& w) {
                                  w.U8(0);
                                  w.U16(1);  // group index
                              }));
    ASSERT_EQ(Parse(Wiod({placeholder, colour}, {{0, {flyer}}, {1, {flyer}}, {2, {flyer}}})), 0);
    const VXLGroupVector& groups = *agent.GetGroupCurve().GetGroupVector();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->GetKind(), C_VXLGroupUnitCtrlCurve::kUnknown);
    ASSERT_EQ(groups[1]->GetKind(), C_VXLGroupUnitCtrlCurve::kColorFlyer);
    const auto& points = static_cast<C_VXLGroupColorFlyerCtrlCurve*>(groups[1])->Points();
    // The single stored point at 10 is joined by a point at the group's end, 60, with the same
    // colour.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].position, 10u);
    EXPECT_EQ(points[1].position, 60u);
    EXPECT_EQ(points[1].color, 0x332211u);

    uint32_t index = 0;
    C_VXLPwmPinCtrlCurve* pins[3] = {};
    C_VXLColorFlyerCtrlCurve* curves[3] = {};
    // Starting from pin 1's colour curve, the search reports group index 1 and fills the curves of
    // the group's three pins.
    ASSERT_EQ(agent.FindColorGroupPins(agent.GetPinCurve(1)->FindColorCurve(1), &index, pins, curves), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(pins[2], agent.GetPinCurve(2));
    EXPECT_EQ(agent.FindColorGroupPins(nullptr, &index, pins, curves), 2);
}

TEST_F(AgentFixture, BadPositionsShowTheMessageAndKeepEarlierPins) {
    struct Case {
        const char* name;
        Bytes payload;
    };
    const Bytes first = Level(0, 9, 50);
    Bytes offsetAtEnd = Wiod({}, {{1, {first}}, {2, {first}}});
    // With no groups the table starts at 32, so this is the entry of the second pin record, pin 2;
    // it is set to the payload length, one past the last byte.
    le::Put32(offsetAtEnd.data() + 32 + 4, static_cast<uint32_t>(offsetAtEnd.size()));
    Bytes recordPastEnd = Wiod({}, {{1, {first}}, {2, {first}}});
    // The last record is pin 2's level record; the two bytes after its kind are its length, raised
    // to 200 so the record runs past the payload.
    le::Put16(recordPastEnd.data() + recordPastEnd.size() - first.size() + 1, 200);
    const Case cases[] = {
        {"pin-record offset equal to the payload length", offsetAtEnd},
        {"record running past the payload", recordPastEnd},
        {"point array running past the record", Wiod({}, {{1, {first}}, {2, {Short(5, 0, 9, {0, 9, 0})}}})},
        {"image with fewer level bytes than its span",
         Wiod({}, {{1, {first}}, {2, {Long(8, 20, 25, ShortImageBody())}}})},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh pin curves, so the checks below see only that case's
        // records.
        ASSERT_EQ(agent.Reset(1), 0);
        testing_support::shownBoxes.clear();
        EXPECT_EQ(Parse(c.payload), 0) << c.name;
        EXPECT_EQ(testing_support::BoxTexts(), std::vector<std::string>{"Detect file data position abnormal."})
            << c.name;
        // Pin 1's record, read before the bad position, is kept, and nothing of pin 2 is added,
        // while the parse itself still returns 0.
        EXPECT_EQ(Levels(1), Span(0, 9, 50)) << c.name;
        EXPECT_EQ(agent.GetPinCurve(2)->GetCount(), 1) << c.name;
    }
}

TEST_F(AgentFixture, PinAbove31EndsThePinRecordsSilently) {
    // Pin 40 ends the reading: pin 1 has its curve, pin 3 after it keeps only its base curve, and
    // no message is shown.
    ASSERT_EQ(Parse(Wiod({}, {{1, {Level(0, 9, 50)}}, {40, {Level(0, 9, 50)}}, {3, {Level(0, 9, 50)}}})), 0);
    EXPECT_TRUE(testing_support::shownBoxes.empty());
    EXPECT_TRUE(agent.HasCurves(1));
    EXPECT_EQ(agent.GetPinCurve(3)->GetCount(), 1);
}

// A level span of one sample, 5..5, is refused by its creator, and the whole parse returns 1.
TEST_F(AgentFixture, ACurveThatCannotBeCreatedFailsTheLoad) { EXPECT_EQ(Parse(Wiod({}, {{1, {Level(5, 5, 50)}}})), 1); }

TEST_F(AgentFixture, EncipheredChunkIsCheckedAndParsed) {
    C_VXLInfoFile file(agent, presentation);
    Bytes chunk = EncipherLedChunkForTest(Wiod({}, {{1, {Level(0, 9, 50)}}}));
    ASSERT_EQ(file.LoadChunkData(chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 1.0), 0);
    EXPECT_EQ(Levels(1), Span(0, 9, 50));

    // Each bad payload fails the header check with 6: one with its first three bytes replaced by
    // 'VXL', one with byte 6 set to 1, and 20 zero bytes, shorter than the 32-byte header.
    Bytes wizard = Wiod({}, {});
    wizard[0] = 'V';
    wizard[1] = 'X';
    wizard[2] = 'L';
    Bytes minor = Wiod({}, {});
    minor[6] = 1;
    for (const Bytes& bad : {wizard, minor, Bytes(20, 0)}) {
        chunk = EncipherLedChunkForTest(bad);
        EXPECT_EQ(file.LoadChunkData(chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 1.0), 6);
    }
}

TEST_F(AgentFixture, ColourGroupsMoveAndShiftTogether) {
    const S_VXLColorPoint points[] = {{10, 0x0000FF, 0}, {50, 0xFF0000, 0}};
    C_VXLUnitCtrlCurve* out[3] = {};
    // One call creates curves on pins 4, 5 and 6 over 10..50 and a group record with the two
    // colour points.
    ASSERT_NE(agent.CreateColorGroup(out, 4, 5, 6, 10, 50, 0, points, 2, 0), nullptr);
    for (C_VXLUnitCtrlCurve* c : out) ASSERT_NE(c, nullptr);
    auto* red = static_cast<C_VXLColorFlyerCtrlCurve*>(out[0]);

    // An end of 100 is one past the last sample 99, so the move is refused with 2.
    EXPECT_EQ(agent.MoveColorGroup(red, 20, kSamples), 2);
    // A move updates all three pin curves and the group record, whose last colour point follows
    // the new end.
    ASSERT_EQ(agent.MoveColorGroup(red, 20, 60), 0);
    for (C_VXLUnitCtrlCurve* c : out) EXPECT_EQ(std::make_pair(c->GetStart(), c->GetEnd()), std::make_pair(20u, 60u));
    C_VXLGroupUnitCtrlCurve* group = (*agent.GetGroupCurve().GetGroupVector())[0];
    EXPECT_EQ(group->GetStart(), 20u);
    EXPECT_EQ(static_cast<C_VXLGroupColorFlyerCtrlCurve*>(group)->Points().back().position, 60u);

    ASSERT_EQ(agent.ShiftCurve(-100, 0, red), 0);  // start stops at 0
    EXPECT_EQ(red->GetStart(), 0u);
    // Shifting the green curve's end also moves red's end, which stops at 99: the curves of a
    // group shift together.
    ASSERT_EQ(agent.ShiftCurve(0, 1000, out[1] ? static_cast<C_VXLColorFlyerCtrlCurve*>(out[1]) : nullptr), 0);
    EXPECT_EQ(red->GetEnd(), kSamples - 1);  // the end stops at the last sample
    // Without a curve, a zero shift returns 0 and any other returns 2.
    EXPECT_EQ(agent.ShiftCurve(0, 0, nullptr), 0);
    EXPECT_EQ(agent.ShiftCurve(1, 0, nullptr), 2);

    // A group whose pin lies outside the 32 pins has no three pin curves.
    C_VXLUnitCtrlCurve* partial[3] = {};
    // Creation still returns a group when pin 40 lies outside the 32 pins, but the blue curve is
    // missing and the group cannot be moved.
    ASSERT_NE(agent.CreateColorGroup(partial, 7, 8, 40, 10, 50, 0, points, 2, 0), nullptr);
    EXPECT_EQ(partial[2], nullptr);
    EXPECT_EQ(agent.MoveColorGroup(static_cast<C_VXLColorFlyerCtrlCurve*>(partial[0]), 20, 60), 2);
}

TEST_F(AgentFixture, TimeScaleMapsBoundsWithoutClamping) {
    // S(x) = trunc((x + 1) x 0.5 + 0.5 - 1): 10 -> 5, 49 -> 24; 300 -> 150 lies past the sound,
    // so that record's creator refuses it.
    const Bytes payload = Wiod({}, {{1, {Level(10, 49, 80)}}});
    // Here the third argument is 1 and the scale 0.5, against 0 and 1.0 in the fixture's Parse.
    ASSERT_EQ(agent.ParseCurveData(payload.data(), 0, 1, 0.5, static_cast<uint32_t>(payload.size())), 0);
    EXPECT_EQ(Levels(1), Span(5, 24, 80));
    const Bytes beyond = Wiod({}, {{2, {Level(10, 300, 80)}}});
    EXPECT_EQ(agent.ParseCurveData(beyond.data(), 0, 1, 0.5, static_cast<uint32_t>(beyond.size())), 1);
}

namespace {

// A sound of count samples of one value at a rate, with its agent; for records that depend on the
// sound's rate or samples.
struct SoundAgent {
    C_WavData sound;
    C_VXLWaveformPresentationData presentation;
    C_VXLCtrlCurveAgent agent{presentation};

    SoundAgent(uint32_t rate, uint32_t count, int16_t value) {
        sound.SetFormat(rate, count * 2, 1, 16, 16, 1);
        uint8_t* bytes = sound.AllocateData(count * 2);
        // Each 16-bit sample is stored little-endian with the same value, so a level that follows
        // the sound is the same at every sample.
        for (uint32_t i = 0; i < count; ++i) le::Put16(bytes + 2 * i, static_cast<uint16_t>(value));
        // Unlike the fixture, the results of Attach and Reset go unchecked here.
        presentation.Attach(&sound);
        agent.Reset(1);
    }
    int Parse(const Bytes& payload) {
        return agent.ParseCurveData(payload.data(), 0, 0, 1.0, static_cast<uint32_t>(payload.size()));
    }
    uint16_t Level(uint32_t pin, uint32_t sample) { return agent.GetPinCurve(pin)->GetLevels()[sample]; }
};

}  // namespace

// The flash period comes from the whole sample rate: 10 Hz at 96 kHz is 9600 samples, on for 4800.
TEST(CurveDataRates, FlashOnA96kHzSoundUsesTheFullRate) {
    SoundAgent s(96000, 9600, 0);
    const Bytes flash = Short(2, 0, 9599, Body([](LeWriter& w) {
                                  w.U8(0);
                                  w.U16(10);  // 10 Hz
                                  w.U8(50);
                                  w.U8(255);
                                  w.U8(0);
                              }));
    ASSERT_EQ(s.Parse(Wiod({}, {{0, {flash}}})), 0);
    // Were the rate cut to 16 bits (96000 - 65536 = 30464), the period would be 3046 samples and
    // 1523 the first off sample; here it is still on.
    EXPECT_EQ(s.Level(0, 1523), 255);
    EXPECT_EQ(s.Level(0, 4799), 255);
    EXPECT_EQ(s.Level(0, 4800), 0);
}

// A 14-byte envelope record carries its window only: it is read with the default transfer curve
// (the level follows the magnitude), without a message.
TEST_F(AgentFixture, FourteenByteEnvelopeRecordIsLegal) {
    // The body is a zero byte and a 16-bit window of 8, making 14 bytes: no inverted byte and no
    // transfer points.
    ASSERT_EQ(Parse(Wiod({}, {{2, {Short(4, 0, 99, {0, 8, 0})}}})), 0);
    EXPECT_TRUE(testing_support::shownBoxes.empty());
    ASSERT_EQ(agent.GetPinCurve(2)->GetCount(), 2);
    EXPECT_EQ(Curve(2, 1)->GetKind(), C_VXLUnitCtrlCurve::kEnvelop);
    EXPECT_EQ(Levels(2), Span(0, 0, 0));  // a silent sound
    // A full-scale sound drives the default transfer curve to its top level, 255.
    SoundAgent loud(8000, 100, 32767);
    ASSERT_EQ(loud.Parse(Wiod({}, {{2, {Short(4, 0, 99, {0, 8, 0})}}})), 0);
    EXPECT_EQ(loud.Level(2, 50), 255);
}

// Transfer points that do not reach magnitudes 0 and 255 hold their first and last levels
// outside them.
TEST(CurveDataRates, EnvelopeTransferHoldsItsEndLevels) {
    const Bytes envelope = Short(4, 0, 99, Body([](LeWriter& w) {
                                     w.U8(0);
                                     w.U16(8);  // window
                                     w.U8(0);   // not inverted
                                     w.U32(2);  // transfer points
                                     w.U32(100);
                                     w.U8(50);
                                     w.U32(200);
                                     w.U8(150);
                                 }));
    // A silent sound's magnitude lies below the first point at 100 and takes its level 50; a
    // full-scale one, 255 in the test above, lies past 200 and takes 150.
    for (auto [value, level] : {std::pair<int16_t, uint16_t>{0, 50}, {32767, 150}}) {
        SoundAgent s(8000, 100, value);
        ASSERT_EQ(s.Parse(Wiod({}, {{1, {envelope}}})), 0);
        for (uint32_t i : {0u, 50u, 99u}) EXPECT_EQ(s.Level(1, i), level) << value << " at " << i;
    }
}
