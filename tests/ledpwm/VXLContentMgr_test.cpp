// The `.WIO` content manager: loading real files with and without each light-curve chunk, the
// sound forced to 16-bit mono, cropping, the file's own pin settings reaching the pin map, and
// the result codes of the failures.
#include "ledpwm/VXLContentMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "LedChunkCipher.h"
#include "PinMapOnlyModuleInfo.h"
#include "testkit/WioFileBuilder.h"
#include "BoxRecorder.h"
#include "testkit/WizardInfoBuilder.h"
#include "audio/registry/WavFileFormat.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "platform/MessageBox.h"
#include "test_support.h"

namespace {

using wio_test::Bytes;
using wio_test::Samples16;
using wio_test::WioFile;

using Event = std::tuple<int, uint32_t, int>;  // main index, position, sub index

// The action events of a saved wave, by position and then main index.
std::vector<Event> EventsOfFile(const std::string& path) {
    // Opens the saved wave through the format registry. A file that does not open gives an empty
    // list, so the comparison in the test fails on that result.
    C_WavFileFormat registry;
    I_WavFile* file = registry.Open(path.c_str(), 1, 0);
    std::vector<Event> out;
    if (!file) return out;
    I_CUList<I_ActionEvent>* list = file->GetWavData()->GetActionEventMgr()->GetEventList();
    for (int i = 0; i < list->GetCount(); ++i) {
        I_ActionEvent* e = list->GetAt(i);
        out.emplace_back(e->GetMainIndex(), e->GetSamplePos(), e->GetSubIndex());
    }
    // The events are already copied into tuples, so releasing the file here leaves `out` intact.
    file->Release();
    // Sorts by position and then by main index; the sub index is not compared. The stable sort
    // keeps file order among events with the same pair. For example, {255, 0, 0} comes before
    // {253, 10, 8}, and {253, 0, 0} comes before {255, 0, 0}.
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) {
        return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
    });
    return out;
}

// Copies `GetSampleCount()` rendered levels from the pin curve. This relies on the pin having a
// curve and on its level buffer covering the whole loaded sound.
std::vector<uint16_t> Levels(C_VXLContentMgr& mgr, uint32_t pin) {
    const uint16_t* l = mgr.GetCurveAgent().GetPinCurve(pin)->GetLevels();
    return {l, l + mgr.GetSampleCount()};
}

// Expected levels are zero except for `level` over the inclusive range [a, b], clipped to `count`.
// For example, Span(100, 10, 19, 200) puts 200 at indices 10 to 19 and leaves the other 90 at 0.
std::vector<uint16_t> Span(uint32_t count, uint32_t a, uint32_t b, uint16_t level) {
    std::vector<uint16_t> v(count, 0);
    for (uint32_t i = a; i <= b && i < count; ++i) v[i] = level;
    return v;
}

// Each pin gets one 64-bit value, written as its low 32-bit word and then its high word. Pin i
// carries value + i, so Masks(0x100000000) gives pin 2 the value 0x100000002, which the chunk test
// expects as that pin's multipin.
Bytes Masks(int64_t value) {
    LeWriter w;
    for (int i = 0; i < kVexilonPinCount; ++i) {
        w.U32(static_cast<uint32_t>(static_cast<uint64_t>(value + i)));
        w.U32(static_cast<uint32_t>(static_cast<uint64_t>(value + i) >> 32));
    }
    return w.Buffer();
}

struct ContentMgrTest : ::testing::Test {
    testing_support::TempDir dir;
    C_VexilonPinMapInfoMgr pins;
    // `module` takes the address of `pins`, so the pin settings the loader reads land in `pins`.
    // Members are built in declaration order, so `pins` is ready before `module` is constructed.
    C_PinMapOnlyModuleInfo module{&pins};
    C_VXLContentMgr mgr;
    testing_support::BoxRecorder boxes{platform::IDOK};

    std::string Write(const Bytes& bytes, const std::string& name = "light.WIO") {
        const std::string path = dir.file(name);
        testing_support::WriteFileBytes(path, bytes);
        return path;
    }
    // Builds a 1-channel, 16-bit, 16000 Hz sound of `samples` 16-bit samples with the given
    // chunks. The default of 100 matches the sample counts the tests expect.
    std::string Wio(const std::vector<std::pair<std::string, Bytes>>& chunks, uint32_t samples = 100) {
        return Write(WioFile({1, 16, 16000, Samples16(samples)}, chunks));
    }
    // A pin that the pin map already converts, with one control point.
    void ConvertingPin(uint16_t pin) {
        // The record keeps a pointer to `point`, so the point must outlive this call; being
        // static, it does. The record reads as convert 1, event code 253 - pin (pin 6 gives 247),
        // x resolution 1000, y resolution 8, level maximum 0 and one control point.
        static S_CurvePoint point{};
        const S_PinCurveRecord record{1, static_cast<uint8_t>(253 - pin), 1000, 8, 0, 1, &point};
        pins.SetPinInfo(pin, 4, 5, 2, 0, 0, 0, &record);
    }
    // Reads all of a pin's settings but passes back only the record and, when asked, the multipin
    // value and port. The other outputs are dropped.
    const S_PinCurveRecord* PinRecord(uint16_t pin, int64_t* multipin = nullptr, uint16_t* port = nullptr) {
        uint16_t p = 0;
        uint8_t portPin = 0, type = 0, stop = 0, keep = 0;
        int64_t mp = 0;
        const S_PinCurveRecord* r = pins.GetPinInfo(pin, &p, &portPin, &type, &stop, &keep, &mp);
        if (multipin) *multipin = mp;
        if (port) *port = p;
        return r;
    }
};

// Before any load the manager reports a rate of 8000; after a load it reports the file's own rate.
TEST_F(ContentMgrTest, PlainWaveLoadsWithBaseCurvesAndDefaults) {
    EXPECT_EQ(mgr.GetSampleRate(), 8000);
    ConvertingPin(6);
    // The three zeros after the path are the crop switch and the crop bounds, so no cropping is
    // done. `module` supplies the pin map that the file's pin settings may change.
    ASSERT_EQ(mgr.LoadWioFile(Wio({}).c_str(), 0, 0, 0, &module), 0);
    EXPECT_EQ(mgr.GetSampleRate(), 16000);
    EXPECT_EQ(mgr.GetSampleCount(), 100u);
    // A file without light chunks still gives each pin checked here a base curve of level 0 over
    // all 100 samples and a pin colour of 0.
    for (uint32_t pin : {0u, 17u, 31u}) {
        EXPECT_EQ(Levels(mgr, pin), std::vector<uint16_t>(100, 0)) << pin;
        EXPECT_EQ(mgr.GetCurveAgent().GetPinCurve(pin)->GetPinColor(), 0);
    }
    ASSERT_NE(PinRecord(6), nullptr);
    EXPECT_EQ(PinRecord(6)->convert, 1);  // no "VXLW": the pin map is untouched
    EXPECT_EQ(uint32_t{PinRecord(6)->pointCount}, 1u);
    // The clipboard format is nonzero and the same for a second, freshly built manager, so it does
    // not depend on one instance.
    EXPECT_NE(mgr.GetClipboardFormat(), 0u);
    EXPECT_EQ(mgr.GetClipboardFormat(), C_VXLContentMgr().GetClipboardFormat());
}

TEST_F(ContentMgrTest, StereoEightBitBecomesSixteenBitMono) {
    Bytes frames;
    // Each 8-bit sample is unsigned, so 0xC0 (192) lies 64 above the midpoint 128 on both
    // channels.
    for (int i = 0; i < 50; ++i) frames.insert(frames.end(), {0xC0, 0xC0});  // both channels +64
    ASSERT_EQ(mgr.LoadWioFile(Write(WioFile({2, 8, 11025, frames}, {})).c_str(), 0, 0, 0, nullptr), 0);
    I_WavInfo* info = mgr.GetWavData()->GetWavInfo();
    EXPECT_EQ(info->GetChannels(), 1);
    EXPECT_EQ(info->GetBitsPerSample(), 16);
    EXPECT_EQ(mgr.GetSampleCount(), 50u);
    EXPECT_EQ(mgr.GetSampleRate(), 11025);
    // A positive first sample shows the 8-bit offset was removed and the sign kept when the sound
    // became 16-bit mono.
    EXPECT_GT(reinterpret_cast<const int16_t*>(mgr.GetWavData()->GetSampleData())[0], 0);
}

TEST_F(ContentMgrTest, AllFourChunksReachCurvesPaletteAndPinMap) {
    // The WIOD record puts pin 3 at level 200 over samples 10 to 19. The VXLW record sets pin 2
    // with port 0x0102 and event code 251; the checks below read both values back.
    const Bytes wiod = EncipherLedChunkForTest(wio_test::WiodPayload({{3, 10, 19, 200}}));
    const Bytes vxlw = EncipherLedChunkForTest(wio_test::VxlwPayload({{2, 0x0102, 5, 1, 251, 1000, 8}}));
    // With Masks(0x100000000), pin 2 receives 0x100000000 + 2 as its multipin.
    const Bytes miow = EncipherLedChunkForTest(Masks(0x100000000LL));
    // Palette entry 3 holds 0xAA123456; the check below expects pin 3's colour to keep only its
    // low 24 bits, 0x123456.
    const Bytes vxli = WizardInfoBuilder().Palette(3, 0xAA123456).Palette(40, 0x00FF00).Bytes();
    // Pin 9 is made converting before the load, so the test can see that the wizard chunk takes
    // its curve record away.
    ConvertingPin(9);
    ASSERT_EQ(mgr.LoadWioFile(Wio({{"WIOD", wiod}, {"VXLW", vxlw}, {"MIOW", miow}, {"VXLI", vxli}}).c_str(), 0, 0, 0,
                              &module),
              0);
    EXPECT_EQ(Levels(mgr, 3), Span(100, 10, 19, 200));
    EXPECT_EQ(mgr.GetCurveAgent().GetPinCurve(3)->GetPinColor(), 0x123456);  // 24 bits only
    EXPECT_EQ(mgr.GetCurveAgent().GetPinCurve(2)->GetPinColor(), 0);

    int64_t multipin = 0;
    uint16_t port = 0;
    const S_PinCurveRecord* two = PinRecord(2, &multipin, &port);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->convert, 1);
    EXPECT_EQ(two->eventCode, 251);
    EXPECT_EQ(port, 0x0102);
    EXPECT_EQ(multipin, 0x100000000LL + 2);
    // A pin that converted before the wizard chunk lost its curve record to it.
    const S_PinCurveRecord* nine = PinRecord(9);
    EXPECT_TRUE(!nine || (nine->convert == 0 && nine->pointCount == 0));
    EXPECT_EQ(pins.GetFirmwarePWMFrequency(), 32000);

    // Without a manager the pin settings are not read, the rest loads as before.
    C_VXLContentMgr plain;
    // Without a module the VXLW chunk is not read, so a VXLW chunk of five zero bytes does not
    // fail the load. The WIOD curve still reaches pin 3.
    ASSERT_EQ(plain.LoadWioFile(Wio({{"WIOD", wiod}, {"VXLW", Bytes(5, 0)}}).c_str(), 0, 0, 0, nullptr), 0);
    EXPECT_EQ(Levels(plain, 3), Span(100, 10, 19, 200));
}

TEST_F(ContentMgrTest, CropKeepsTheChosenSamplesAndIgnoresCurves) {
    Bytes ramp;
    // Each 16-bit little-endian sample equals its index, so the first sample after cropping names
    // the first sample kept.
    for (int i = 0; i < 100; ++i) ramp.insert(ramp.end(), {static_cast<uint8_t>(i), 0});
    const Bytes wiod = EncipherLedChunkForTest(wio_test::WiodPayload({{3, 0, 99, 200}}));
    const std::string path = Write(WioFile({1, 16, 8000, ramp}, {{"WIOD", wiod}}));
    // Each case gives the bounds, the expected sample count and the expected first sample. Tracing
    // {90, 500}: the end is limited to sample 99, so 90 to 99 is 10 samples starting with value
    // 90. Tracing {-5, 9}: the start becomes 0, so 0 to 9 is 10 samples starting with 0.
    struct Case {
        int first, last;
        uint32_t count;
        int16_t firstValue;
    } cases[] = {
        {10, 19, 10, 10},                   // inclusive span
        {90, 500, 10, 90},                  // last beyond the end: up to the last sample
        {40, 40, 100, 0},                   // last <= first: the whole sound
        {50, 20, 100, 0},  {-5, 9, 10, 0},  // a start before the sound starts at the first sample
    };
    for (const Case& c : cases) {
        C_VXLContentMgr cropped;
        ASSERT_EQ(cropped.LoadWioFile(path.c_str(), 1, c.first, c.last, nullptr), 0) << c.first;
        EXPECT_EQ(cropped.GetSampleCount(), c.count) << c.first;
        EXPECT_EQ(reinterpret_cast<const int16_t*>(cropped.GetWavData()->GetSampleData())[0], c.firstValue);
        // A cropped load leaves pin 3 at 0 everywhere, even though the file's WIOD chunk covers
        // the whole sound.
        EXPECT_EQ(Levels(cropped, 3), std::vector<uint16_t>(c.count, 0)) << c.first;
    }
}

TEST_F(ContentMgrTest, FailuresGiveTheirResultCodes) {
    // Byte 6 of the WIOD payload is changed; the case name calls this version 1.01. Byte 0 of the
    // VXLW payload is changed, which breaks the magic the case name refers to.
    Bytes badWiod = wio_test::WiodPayload({});
    badWiod[6] = 1;
    Bytes badVxlw = wio_test::VxlwPayload({});
    badVxlw[0] = 'W';
    // The builder is given a different header tag, so the VXLI chunk is refused with code 13.
    const Bytes notWizardInfo = WizardInfoBuilder("WIZDATA").Bytes();
    // Codes as expected here: 4 for data that is not a sound, 7 for no samples, 1 for a single
    // sample or an empty MIOW chunk, 6 for a WIOD or VXLW chunk the loader refuses, and 13 for a
    // bad VXLI header.
    struct Case {
        const char* name;
        Bytes file;
        int result;
    } cases[] = {
        {"not a sound", Bytes(64, 'x'), 4},
        {"no samples", WioFile({1, 16, 8000, {}}, {}), 7},
        {"single sample", WioFile({1, 16, 8000, Samples16(1)}, {}), 1},
        {"WIOD 1.01", WioFile({1, 16, 8000, Samples16(20)}, {{"WIOD", EncipherLedChunkForTest(badWiod)}}), 6},
        {"VXLW magic", WioFile({1, 16, 8000, Samples16(20)}, {{"VXLW", EncipherLedChunkForTest(badVxlw)}}), 6},
        {"VXLI header", WioFile({1, 16, 8000, Samples16(20)}, {{"VXLI", notWizardInfo}}), 13},
        {"empty MIOW", WioFile({1, 16, 8000, Samples16(20)}, {{"MIOW", {}}}), 1},
    };
    // Each case gets a fresh manager. `Write` reuses the name light.WIO, so each case overwrites
    // the previous file.
    for (const Case& c : cases) {
        C_VXLContentMgr failing;
        EXPECT_EQ(failing.LoadWioFile(Write(c.file).c_str(), 0, 0, 0, &module), c.result) << c.name;
    }
    // Neither a missing file nor a null path loads (both give 4). With nothing loaded, the
    // conversion returns 7, and the rate stays at the default 8000.
    C_VXLContentMgr missing;
    EXPECT_EQ(missing.LoadWioFile(dir.file("absent.WIO").c_str(), 0, 0, 0, nullptr), 4);
    EXPECT_EQ(missing.LoadWioFile(nullptr, 0, 0, 0, nullptr), 4);
    EXPECT_EQ(missing.ConvertToEventWave(2, dir.file("out.WAV").c_str(), nullptr, 0, 0, &pins), 7);
    EXPECT_EQ(missing.GetSampleRate(), 8000);
}

TEST_F(ContentMgrTest, BadWizardChunkFailsAfterConvertingPinsLostTheirCurves) {
    ConvertingPin(4);
    Bytes bad = wio_test::VxlwPayload({{4, 1, 1, 1, 249, 1000, 8}});
    // The payload byte set here is the one the test calls the version; the value 2 makes it 2.00,
    // which the loader refuses.
    bad[5] = 2;  // version 2.00
    ASSERT_EQ(mgr.LoadWioFile(Wio({{"VXLW", EncipherLedChunkForTest(bad)}}).c_str(), 0, 0, 0, &module), 6);
    const S_PinCurveRecord* four = PinRecord(4);
    // The load fails with 6, yet pin 4 has already lost its curve record. So the converting pins
    // are cleared before the chunk is refused.
    EXPECT_TRUE(!four || (four->convert == 0 && four->pointCount == 0));
}

TEST_F(ContentMgrTest, ASecondLoadReplacesTheSoundAndItsCurves) {
    const Bytes wiod = EncipherLedChunkForTest(wio_test::WiodPayload({{3, 0, 9, 50}}));
    ASSERT_EQ(mgr.LoadWioFile(Wio({{"WIOD", wiod}}).c_str(), 0, 0, 0, nullptr), 0);
    EXPECT_EQ(Levels(mgr, 3), Span(100, 0, 9, 50));
    ASSERT_EQ(
        mgr.LoadWioFile(Write(WioFile({1, 16, 22050, Samples16(40)}, {}), "second.WIO").c_str(), 0, 0, 0, nullptr), 0);
    EXPECT_EQ(mgr.GetSampleCount(), 40u);
    EXPECT_EQ(mgr.GetSampleRate(), 22050);
    // The second file has no WIOD chunk, so pin 3 drops back to a base curve of 0 over the new
    // length of 40.
    EXPECT_EQ(Levels(mgr, 3), std::vector<uint16_t>(40, 0));
}

// Pin 0 is full on over [10, 59]; its record has no transfer points (levels pass through) and
// PWM type 2 (level maximum 8): it goes on at 10 and off at 60, and the marker 255 says so.
TEST_F(ContentMgrTest, ConvertsTheLoadedCurvesIntoAnEventWave) {
    const Bytes wiod = EncipherLedChunkForTest(wio_test::WiodPayload({{0, 10, 59, 255}}));
    // The record reads as convert 1, event code 253, x resolution 1000, y resolution 8, level
    // maximum 255, and no transfer points.
    const S_PinCurveRecord record{1, 253, 1000, 8, 255, 0, nullptr};
    pins.SetPinInfo(0, 1, 0, 2, 0, 0, 0, &record);
    // The sound is 800 samples long. The expected list is in EventsOfFile's order, so at position
    // 0 the pin's 253 comes before the marker 255.
    ASSERT_EQ(mgr.LoadWioFile(Wio({{"WIOD", wiod}}, 800).c_str(), 0, 0, 0, nullptr), 0);
    const std::string out = dir.file("light@_.WAV");
    ASSERT_EQ(mgr.ConvertToEventWave(RT_WAV, out.c_str(), pins.PrepareCurveRecords(), 0, 0, &pins), 0);
    EXPECT_EQ(EventsOfFile(out), (std::vector<Event>{{253, 0, 0}, {255, 0, 0}, {253, 10, 8}, {253, 60, 0}}));
}

// The colour-event road on a plain WAV: the events at 100 choose curve map 3 (pins 1, 2, 3) and
// the run colour red; the builder draws on pins 0 .. 2, which convert through their pin-map
// records without any "WIOD" record. The consumed events are gone, the user event 7 stays.
class ColourEventRoad : public ContentMgrTest {
protected:
    // The colour event settings use indices 3 and 1, which are the main indices of the two events
    // that SoundWithEvents places at sample 100.
    void SetUp() override {
        ContentMgrTest::SetUp();
        pins.SetEnableColorEvent(1);
        pins.SetEventColorCount(16);
        pins.SetEventColorType(3, 3);
        pins.SetEventColorCurveMap(3, 0x030201);
        pins.SetEventColorType(1, 1);
        pins.SetEventColor(1, 0x0000FF);
        for (uint16_t pin = 0; pin < 3; ++pin) {
            // Pins 0, 1 and 2 get event codes 253, 252 and 251, a y resolution of 1, and no
            // transfer points.
            const S_PinCurveRecord record{1, static_cast<uint8_t>(253 - pin), 1000, 1, 0, 0, nullptr};
            pins.SetPinInfo(pin, 0, 0, 0, 0, 0, 0, &record);
        }
    }
    // 800 silent samples at 16 kHz with the user events, saved as a WAV (events as cue labels).
    Bytes SoundWithEvents() {
        C_WavData sound;
        // A data length of 1600 bytes is 800 16-bit mono samples, matching the 1600 zero bytes
        // allocated next.
        sound.SetFormat(16000, 1600, 1, 16, 16, 1);
        std::fill_n(sound.AllocateData(1600), 1600, uint8_t{0});
        for (auto [main, pos, sub] : {Event{3, 100, 0}, Event{1, 100, 0}, Event{7, 400, 5}})
            sound.GetActionEventMgr()->AddEventBySamplePos(main, pos, "", sub);
        // The writer is installed before SaveAs, which returns 1 on success here.
        C_WavFileFormat::InstallFormatWriter();
        const std::string path = dir.file("events.wav");
        EXPECT_EQ(sound.SaveAs(RT_WAV, path.c_str()), 1);
        // Returns the raw bytes so a test can append a chunk to them before they are written out
        // as a .WIO file.
        return testing_support::ReadFileBytes(path);
    }
    // The order matters: load, then ApplyColorEvents, then conversion. The colour events turn into
    // pin curves before the pin events are generated.
    std::vector<Event> Convert(const Bytes& file) {
        C_VXLContentMgr content;
        EXPECT_EQ(content.LoadWioFile(Write(file, "colour.WIO").c_str(), 0, 0, 0, nullptr), 0);
        EXPECT_EQ(content.ApplyColorEvents(&pins), 0);
        const std::string out = dir.file("colour.ce.wio");
        EXPECT_EQ(content.ConvertToEventWave(RT_WAV, out.c_str(), pins.PrepareCurveRecords(), 0, 0, &pins), 0);
        return EventsOfFile(out);
    }
};

TEST_F(ColourEventRoad, ColourEventsBecomePinEventsWithoutAWiodChunk) {
    // Pins 2, 1 and 0 each start with an event at 0, followed by the marker. Pin 0 goes on at 100
    // with sub index 1. The colour events 3 and 1 at 100 are consumed, and the user event 7 at 400
    // keeps its sub index 5.
    EXPECT_EQ(Convert(SoundWithEvents()),
              (std::vector<Event>{{251, 0, 0}, {252, 0, 0}, {253, 0, 0}, {255, 0, 0}, {253, 100, 1}, {7, 400, 5}}));
}

// A "WIOD" record whose bit 7 is set still keeps its pin out of the conversion.
TEST_F(ColourEventRoad, AnExcludingWiodRecordStillExcludesThePin) {
    // Pin byte 0x80 is pin 0 with bit 7 set. So the expected list has no event 253: pin 0 gives
    // nothing, while pins 1 and 2 still do.
    const Bytes wiod = EncipherLedChunkForTest(wio_test::WiodPayload({{0x80, 0, 9, 0}}));
    EXPECT_EQ(Convert(wio_test::AppendChunk(SoundWithEvents(), "WIOD", wiod)),
              (std::vector<Event>{{251, 0, 0}, {252, 0, 0}, {255, 0, 0}, {7, 400, 5}}));
}

}  // namespace
