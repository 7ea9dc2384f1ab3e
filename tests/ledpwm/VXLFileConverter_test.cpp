// The file converter: the level maps, the thinning of one pin's level changes, the markers and
// end event of both conversion methods, and a conversion that saves a wave and reads it back.
#include "ledpwm/VXLFileConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "BoxRecorder.h"
#include "testkit/WizardInfoBuilder.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/CUIniFile.h"
#include "ledpwm/SldFile.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "ledpwm/WizardInfo.h"
#include "platform/MessageBox.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

using Event = std::tuple<int, uint32_t, int>;  // main index, position, sub index

// Keeps the events in list order, without sorting, so tests compare against the order the
// converter produced.
std::vector<Event> VXLFileConverterEventsOf(I_WavData& sound) {
    std::vector<Event> out;
    I_CUList<I_ActionEvent>* list = sound.GetActionEventMgr()->GetEventList();
    for (int i = 0; i < list->GetCount(); ++i) {
        I_ActionEvent* e = list->GetAt(i);
        out.emplace_back(e->GetMainIndex(), e->GetSamplePos(), e->GetSubIndex());
    }
    return out;
}

// The positions of one main index, in list order.
std::vector<uint32_t> PositionsOf(I_WavData& sound, int mainIndex) {
    std::vector<uint32_t> out;
    for (const Event& e : VXLFileConverterEventsOf(sound))
        if (std::get<0>(e) == mainIndex) out.push_back(std::get<1>(e));
    return out;
}

bool Has(const std::vector<Event>& events, const Event& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
}

// Two points from (0, 0) to (255, 255) make the transfer curve a straight identity line.
S_CurvePoint kIdentity[2] = {{0, 0}, {255, 255}};

// Every record made here converts and uses the identity transfer curve of two points.
S_PinCurveRecord Record(uint8_t eventCode, uint16_t xRes, uint8_t yRes, uint8_t levelMax) {
    return S_PinCurveRecord{1, eventCode, xRes, yRes, levelMax, 2, kIdentity};
}

// A silent 16-bit mono sound of n samples.
void MakeSound(C_WavData& sound, uint32_t rate, uint32_t n) {
    // The data length is n * 2 bytes, one 16-bit mono sample per frame.
    sound.SetFormat(rate, n * 2, 1, 16, 16, 1);
    ASSERT_NE(sound.AllocateData(n * 2), nullptr);
    std::fill_n(sound.GetSampleData(), n * 2, uint8_t{0});
}

// Each run lists the last input level that gives a value. The runs match rounding x * yRes / 255
// to a step and scaling the step by levelMax / yRes. For yRes 3: 42 gives 0.494, which rounds to
// step 0; 43 gives 0.506, which rounds to step 1; step 1 times 3/3 gives 1.
TEST(FileConverterLevelMaps, QuantisationTable) {
    struct Case {
        uint8_t yRes, levelMax;
        std::vector<std::pair<int, int>> runs;  // (last input of the run, value)
    };
    const Case cases[] = {
        {1, 255, {{127, 0}, {255, 255}}},
        {3, 3, {{42, 0}, {127, 1}, {212, 2}, {255, 3}}},
        {1, 1, {{127, 0}, {255, 1}}},
    };
    C_WavData sound;
    MakeSound(sound, 1000, 10);
    C_VXLPwmPinCtrlCurve pin;
    ASSERT_EQ(pin.Attach(&sound, false), 0);
    C_VXLFileConverter converter;
    for (const Case& c : cases) {
        S_PinCurveRecord record = Record(253, 10, c.yRes, c.levelMax);
        uint8_t map[256], table[256], marks[10];
        // `marks` has one entry per sample, so its size must match the count of 10 passed here.
        converter.BuildLevelMaps(&record, &pin, 10, map, table, marks);
        int first = 0;
        for (auto [last, value] : c.runs) {
            for (int x = first; x <= last; ++x) ASSERT_EQ(table[x], value) << int(c.yRes) << " at " << x;
            first = last + 1;
        }
        // With kIdentity the transfer map returns each input level unchanged.
        for (int x = 0; x < 256; ++x) ASSERT_EQ(map[x], x) << "identity transfer curve";
    }
}

// A transfer curve of fewer than two points draws no line: the levels pass through unchanged.
TEST(FileConverterLevelMaps, FewerThanTwoTransferPointsPassLevelsThrough) {
    C_WavData sound;
    MakeSound(sound, 1000, 10);
    C_VXLPwmPinCtrlCurve pin;
    ASSERT_EQ(pin.Attach(&sound, false), 0);
    S_CurvePoint one[1] = {{0, 200}};
    // Runs one record with no points and one with a single point; neither draws a transfer line.
    for (S_PinCurveRecord record :
         {S_PinCurveRecord{1, 253, 10, 255, 255, 0, nullptr}, S_PinCurveRecord{1, 253, 10, 255, 255, 1, one}}) {
        uint8_t map[256], table[256], marks[10];
        C_VXLFileConverter().BuildLevelMaps(&record, &pin, 10, map, table, marks);
        for (int x = 0; x < 256; ++x) ASSERT_EQ(map[x], x) << record.pointCount << " points";
    }
}

TEST(FileConverterLevelMaps, MarksFollowTheCurves) {
    C_WavData sound;
    MakeSound(sound, 1000, 30);
    C_VXLPwmPinCtrlCurve pin;
    ASSERT_EQ(pin.Attach(&sound, false), 0);
    // The level curve covers 0 to 9. The flash covers 10 to 19, at 100 Hz and 1000 samples per
    // second, which is a 10-sample period.
    ASSERT_NE(pin.CreateLevel(0, 9, 100, false), nullptr);
    ASSERT_NE(pin.CreateFlash(10, 19, 0, 1000, 100, 50, 255, 0, 0, 0, false), nullptr);
    S_PinCurveRecord record = Record(253, 10, 255, 255);
    uint8_t map[256], table[256], marks[30];
    C_VXLFileConverter().BuildLevelMaps(&record, &pin, 30, map, table, marks);
    for (uint32_t i = 0; i < 30; ++i) {
        // Mark 1 falls where a curve begins (0 and 10) and right after the flash ends (20). Mark 2
        // falls on each flash sample after its first. Mark 0 falls elsewhere, including the level
        // curve's samples 1 to 9.
        const int expected = (i == 0 || i == 10 || i == 20) ? 1 : (i > 10 && i <= 19) ? 2 : 0;
        EXPECT_EQ(marks[i], expected) << i;
    }
}

class PinEvents : public ::testing::Test {
protected:
    static constexpr uint32_t kRate = 16000;
    void SetUp() override {
        // The pin renders over 3000 silent samples. `target` gets a format but no data and only
        // collects the generated events.
        MakeSound(sound, kRate, 3000);
        ASSERT_EQ(pin.Attach(&sound, false), 0);
        target.SetFormat(kRate, 0, 1, 16, 16, 1);
    }
    // Renders the pin's curves before generating, so each run uses fresh levels. Events from an
    // earlier run stay in `target`.
    int Run(const S_PinCurveRecord& record, int stepOverride = 0) {
        pin.RenderAll();
        return converter.GeneratePinEvents(&target, &pin, &record, &last, stepOverride);
    }
    C_WavData sound, target;
    C_VXLPwmPinCtrlCurve pin;
    C_VXLFileConverter converter;
    uint8_t last = 0;
};

TEST_F(PinEvents, ConstantLevelGivesOneEventAtZero) {
    ASSERT_NE(pin.CreateLevel(0, 2999, 100, false), nullptr);
    ASSERT_EQ(Run(Record(253, 30, 255, 255)), 0);
    // A single event carries the level 100 as its sub index, and `last` keeps that level.
    EXPECT_EQ(VXLFileConverterEventsOf(target), (std::vector<Event>{{253, 0, 100}}));
    EXPECT_EQ(last, 100);
}

TEST_F(PinEvents, ChangeBackToTheLastLevelEmitsNothing) {
    ASSERT_NE(pin.CreateLevel(0, 999, 100, false), nullptr);
    ASSERT_NE(pin.CreateLevel(1000, 2999, 100, false), nullptr);  // boundary, same level
    ASSERT_EQ(Run(Record(250, 30, 255, 255)), 0);
    // The second curve starts at 1000, which is a curve boundary, but its level equals the last
    // one sent, so no second event appears.
    EXPECT_EQ(VXLFileConverterEventsOf(target), (std::vector<Event>{{250, 0, 100}}));
}

TEST_F(PinEvents, ThinningByTheUpdateRate) {
    // 16000 / 30 = 533: inside a plain curve a change waits 534 samples; a curve boundary does not.
    ASSERT_NE(pin.CreateRamp(0, 2000, 0, 0, 255, false), nullptr);
    ASSERT_NE(pin.CreateLevel(2001, 2999, 10, false), nullptr);
    ASSERT_EQ(Run(Record(253, 30, 255, 255)), 0);
    // The ramp's changes come at 0, 534, 1068 and 1602. The next would be 2136, which lies past
    // the ramp's end at 2000, so the level curve's start at 2001 is the last position.
    EXPECT_EQ(PositionsOf(target, 253), (std::vector<uint32_t>{0, 534, 1068, 1602, 2001}));
}

TEST_F(PinEvents, FlashChangesAreEmittedAtOnce) {
    // 100 Hz at 16000 samples per second, 50 percent duty: a change every 80 samples.
    ASSERT_NE(pin.CreateFlash(0, 999, 0, kRate, 100, 50, 255, 0, 0, 0, false), nullptr);
    ASSERT_EQ(Run(Record(253, 30, 255, 255)), 0);
    const std::vector<uint32_t> positions = PositionsOf(target, 253);
    ASSERT_GE(positions.size(), 12u);
    // The last gap is not checked because the flash ends at 999, part way through a half period.
    for (size_t i = 1; i + 1 < positions.size(); ++i) EXPECT_EQ(positions[i] - positions[i - 1], 80u) << i;
}

TEST_F(PinEvents, PinColourOneInvertsAndZeroResolutionIsRefused) {
    ASSERT_NE(pin.CreateLevel(0, 2999, 100, false), nullptr);
    pin.SetPinColor(1);
    ASSERT_EQ(Run(Record(253, 30, 255, 255)), 0);
    // Pin colour 1 sends 255 - 100 = 155 instead of 100.
    EXPECT_EQ(VXLFileConverterEventsOf(target), (std::vector<Event>{{253, 0, 155}}));
    EXPECT_EQ(Run(Record(253, 0, 255, 255)), 2);
    // An x resolution or y resolution of 0 is refused with 2.
    EXPECT_EQ(Run(Record(253, 30, 0, 255)), 2);
}

// A sound, its curve agent and a pin map, for whole runs of the event generation.
class PwmEvents : public ::testing::Test {
protected:
    static constexpr uint32_t kSamples = 100;
    void SetUp() override {
        MakeSound(source, 16000, kSamples);
        ASSERT_EQ(presentation.Attach(&source), 0);
        ASSERT_EQ(agent.Reset(0), 0);
        // `records` comes from the pin map. Convertible fetches it again after each pin change, so
        // the array given to the converter includes the new pin.
        records = pins.PrepareCurveRecords();
    }
    // Pin p converts with the given resolutions; multipin is the pin map's 64-bit value.
    void Convertible(uint32_t p, uint8_t yRes, int64_t multipin = 0, uint16_t xRes = 16000) {
        // The event code is 253 - p: pin 0 gives 253 and pin 3 gives 250. A y resolution of 255
        // selects PWM type 1 with level maximum 255. Any other resolution selects type 2, with the
        // level maximum equal to the resolution.
        S_PinCurveRecord r = Record(static_cast<uint8_t>(253 - p), xRes, yRes, yRes == 255 ? 255 : yRes);
        pins.SetPinInfo(static_cast<uint16_t>(p), 0, 0, yRes == 255 ? 1 : 2, 0, 0, multipin, &r);
        records = pins.PrepareCurveRecords();
        agent.GetPinCurve(p)->SetRecordFlag(1);
    }
    // Renders only the pins that have curves, then copies the source into `output` so the events
    // land on a copy. A failed copy returns -1 before any generation.
    int Generate() {
        for (uint32_t p = 0; p < C_VXLCtrlCurveAgent::kPinCount; ++p)
            if (agent.HasCurves(p)) agent.GetPinCurve(p)->RenderAll();
        if (!output.CopyFrom(&source)) return -1;
        return converter.GeneratePwmEvents(&output, &agent, records, &pins);
    }
    C_WavData source, output;
    C_VXLWaveformPresentationData presentation;
    C_VXLCtrlCurveAgent agent{presentation};
    C_VexilonPinMapInfoMgr pins;
    S_PinCurveRecord* records = nullptr;
    C_VXLFileConverter converter;
};

TEST_F(PwmEvents, DirectMethodAddsMarkerAndEndEvent) {
    pins.SetVXLConvertMethod(1);
    pins.SetAppendVXLEndEvent(1);
    Convertible(0, 255);
    ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 100, false), nullptr);
    ASSERT_EQ(Generate(), 0);
    const std::vector<Event> events = VXLFileConverterEventsOf(output);
    // Exactly three events: the pin's level at 0, the marker at 0, and the end event 254 on the
    // last sample.
    EXPECT_EQ(events.size(), 3u);
    EXPECT_TRUE(Has(events, {253, 0, 100}));
    EXPECT_TRUE(Has(events, {255, 0, 0}));
    EXPECT_TRUE(Has(events, {254, kSamples - 1, 0}));
}

// The marker 255 belongs to methods 1 and 3; a method of no known kind read from a settings
// file is kept as it stands and writes the pin events without the marker.
TEST_F(PwmEvents, MarkerOnlyForTheDirectMethods) {
    const struct {
        const char* method;
        int stored;
        bool marker;
    } cases[] = {{"1", 1, true}, {"3", 3, true}, {"0", 0, false}, {"4", 4, false}, {"-1", -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        C_CUIniFile ini;
        // Each case loads the method from a settings text, so values outside the known methods go
        // through LoadFromIni.
        ini.LoadText(std::string("[VexilonPinMapInfo]\nVXLConvertMethod=") + c.method + "\n");
        ASSERT_EQ(pins.LoadFromIni(&ini), 1);
        EXPECT_EQ(pins.GetVXLConvertMethod(), c.stored);
        // The agent and the output's events are reset in every case, so only this case's curve and
        // events are counted.
        ASSERT_EQ(agent.Reset(0), 0);
        output.GetActionEventMgr()->ClearEvents();
        Convertible(0, 255);
        ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 100, false), nullptr);
        ASSERT_EQ(Generate(), 0);
        const std::vector<Event> events = VXLFileConverterEventsOf(output);
        EXPECT_TRUE(Has(events, {253, 0, 100}));
        EXPECT_EQ(Has(events, {255, 0, 0}), c.marker);
        EXPECT_EQ(events.size(), c.marker ? 2u : 1u);
    }
}

TEST_F(PwmEvents, EndEventReusesAPinEventOnTheLastSample) {
    pins.SetVXLConvertMethod(1);
    pins.SetAppendVXLEndEvent(1);
    // An update rate above the sample rate makes the step 0: every change of the ramp is kept.
    Convertible(0, 255, 0, 20000);
    ASSERT_NE(agent.CreateRampCurve(0, 0, kSamples - 1, 0, 0, 255, false), nullptr);
    ASSERT_EQ(Generate(), 0);
    const std::vector<Event> events = VXLFileConverterEventsOf(output);
    EXPECT_TRUE(Has(events, {254, kSamples - 1, 0}));
    // The ramp rises on every sample; its change on sample 99 became the end event.
    const std::vector<uint32_t> kept = PositionsOf(output, 253);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), kSamples - 2);
    EXPECT_EQ(PositionsOf(output, 254), (std::vector<uint32_t>{kSamples - 1}));
    EXPECT_EQ(events.size(), kept.size() + 2);  // + marker 255 + the relabelled event
}

TEST_F(PwmEvents, PinsWithoutCurvesOrOnlyTheBaseCurveGiveNothing) {
    pins.SetVXLConvertMethod(1);
    pins.SetAppendVXLEndEvent(1);
    Convertible(0, 255);
    Convertible(1, 255);
    // Even with method 1 and the end event enabled, neither a marker nor an end event appears when
    // no pin has more than its base curve.
    ASSERT_NE(agent.CreateLevelCurve(1, 0, kSamples - 1, 0, false), nullptr);  // the base curve alone
    ASSERT_EQ(Generate(), 0);
    EXPECT_TRUE(VXLFileConverterEventsOf(output).empty());
}

TEST_F(PwmEvents, MipsFirstWritesTogglesAndMultipinMarkers) {
    pins.SetVXLConvertMethod(2);
    // SampleAlign gives the grid; a value of 0 is refused by an exception in a later test.
    pins.SetSampleAlign(4);
    Convertible(0, 3, int64_t{1} << 8);
    // The multipin bits start at bit 8: pin 0 sets bit 0 of the shifted value and pin 9 sets bit
    // 9.
    Convertible(9, 3, int64_t{1 << 9} << 8);
    // Full level 255 with a y resolution of 3 maps to the top step, so the pin is high throughout.
    ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 255, false), nullptr);  // full level
    ASSERT_NE(agent.CreateLevelCurve(9, 0, kSamples - 1, 255, false), nullptr);
    ASSERT_EQ(Generate(), 0);
    const std::vector<Event> events = VXLFileConverterEventsOf(output);
    EXPECT_TRUE(Has(events, {255, 0, 1}));
    EXPECT_TRUE(Has(events, {254, 0, 2}));
    EXPECT_TRUE(Has(events, {251, 0, 1}));  // both pins toggle on at 0 and stay high
    EXPECT_TRUE(Has(events, {250, 0, 2}));
    // All four events are at sample 0. Both pins stay high after going on, so no later toggles
    // follow.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(PwmEvents, MipsFirstRefusesPinsBeyondSixteen) {
    pins.SetVXLConvertMethod(2);
    pins.SetSampleAlign(4);
    // Shifting the value down by 8 gives 0x10001, which the message prints. Its bit 16 lies past
    // the first 16 pins.
    Convertible(0, 3, (int64_t{1} | (int64_t{1} << 16)) << 8);
    ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 255, false), nullptr);
    // Records the message box raised by the refusal, so the test can check its text.
    testing_support::BoxRecorder boxes(platform::IDOK);
    const int rc = Generate();
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(testing_support::LastBox().text,
              " For MIPS-First PWM, only first 16 pins can be used. DEBUG : Multipin Value 0x10001"
              "(VXLFileConverter:358).");
}

TEST_F(PwmEvents, MipsFirstWithoutAGridIsRefusedNamingTheSetting) {
    pins.SetVXLConvertMethod(2);
    pins.SetSampleAlign(0);
    Convertible(0, 3, int64_t{1} << 8);
    ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 255, false), nullptr);
    // Generate must throw; returning any code at all fails the test.
    try {
        Generate();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"SampleAlign\" is 0"), std::string::npos) << e.what();
    }
}

TEST_F(PwmEvents, ConvertSavesTheEventWave) {
    pins.SetVXLConvertMethod(1);
    Convertible(3, 255);
    ASSERT_NE(agent.CreateLevelCurve(3, 0, kSamples - 1, 40, false), nullptr);
    agent.GetPinCurve(3)->RenderAll();
    // Methods 1 and 3 copy the user events by time (whole ms): 16 samples are 1 ms.
    source.GetActionEventMgr()->AddEventBySamplePos(5, 16, "user", 7);
    source.GetActionEventMgr()->AddSilenceRegion(20, 10);
    // The regions cover 20 to 29 and 25 to 34. The saved list must hold one region starting at 20
    // with length 15.
    source.GetActionEventMgr()->AddSilenceRegion(25, 10);  // overlaps: merged into 20 .. 34
    TempDir dir;
    const std::string path = dir.file("voice@_.WAV");
    // The trailing nullptr means no wizard info, so no serial LED file is written.
    ASSERT_EQ(converter.Convert(&source, &agent, RT_WAV, path.c_str(), records, 0, 0, &pins, nullptr), 0);

    C_WavFileFormat registry;
    I_WavFile* file = registry.Open(path.c_str(), 1, 0);
    ASSERT_NE(file, nullptr);
    I_WavData* saved = file->GetWavData();
    const std::vector<Event> events = VXLFileConverterEventsOf(*saved);
    EXPECT_TRUE(Has(events, {250, 0, 40}));
    EXPECT_TRUE(Has(events, {255, 0, 0}));
    EXPECT_TRUE(Has(events, {5, 16, 7}));
    I_CUList<I_ActionSilenceRegion>* regions = saved->GetActionEventMgr()->GetSilenceRegionList();
    ASSERT_EQ(regions->GetCount(), 1);
    EXPECT_EQ(regions->GetAt(0)->GetStart(), 20u);
    EXPECT_EQ(regions->GetAt(0)->GetLength(), 15u);
    file->Release();
}

TEST_F(PwmEvents, ConvertReportsAnUnsavableWave) {
    pins.SetVXLConvertMethod(1);
    Convertible(0, 255);
    ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 40, false), nullptr);
    TempDir dir;
    // The folder "missing" is never created, so saving fails with 5 and leaves no file.
    const std::string path = dir.file("missing/voice@_.WAV");
    EXPECT_EQ(converter.Convert(&source, &agent, RT_WAV, path.c_str(), records, 0, 0, &pins, nullptr), 5);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PwmEvents, ConvertWritesTheSerialLedFileAndItsFrameEvents) {
    pins.SetVXLConvertMethod(1);
    Convertible(0, 255);
    ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 40, false), nullptr);
    agent.GetPinCurve(0)->RenderAll();
    // The serial LED output is enabled at 30 frames with two LEDs. Combined with the wizard mode
    // and its phase at sample 40, it yields the frame events checked below.
    I_VexilonSerialLEDMgr* led = pins.GetSerialLEDMgr();
    led->SetEnable(1);
    led->SetSampleFreq(30);
    led->SetColorType(1);
    led->SetWireMode(3);
    led->SetCount(2);
    FakeSoundSource sound{16000, kSamples};
    C_VXLWizardInfo info;
    info.SetSoundSource(&sound);
    WizardInfoBuilder b;
    b.Mode(MakeMode(7, 0, 2)).Phase(7, 40, 0, {}, {Colour(0, 0, 0x00112233)});
    ASSERT_EQ(info.Load(b.Bytes().data(), static_cast<uint32_t>(b.Bytes().size())), 0);

    TempDir dir;
    // The second folder makes the path longer than any fixed buffer would hold.
    const std::string deep = dir.file(std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                                      std::string(200, 'c') + "/" + std::string(200, 'd'));
    std::filesystem::create_directories(deep);
    // The same conversion runs in a short folder and a very long one. Each must leave a .sld file
    // next to the wave with the same base name.
    for (const std::string& folder : {dir.path().string(), deep}) {
        const std::string path = folder + "/voice@_.WAV";
        ASSERT_EQ(converter.Convert(&source, &agent, RT_WAV, path.c_str(), records, 0, 0, &pins, &info), 0);
        EXPECT_TRUE(std::filesystem::exists(folder + "/voice@_.sld")) << path.size();

        C_WavFileFormat registry;
        I_WavFile* file = registry.Open(path.c_str(), 1, 0);
        ASSERT_NE(file, nullptr);
        const std::vector<Event> events = VXLFileConverterEventsOf(*file->GetWavData());
        file->Release();
        EXPECT_TRUE(Has(events, {203, 0, 0}));
        EXPECT_TRUE(Has(events, {202, kSamples - 1, 0}));
        // The event 201 at sample 40 falls where the wizard phase starts.
        EXPECT_TRUE(Has(events, {201, 40, 0}));
        // Pin 0's event code is 253 - 0, and it carries its level 40 as the sub index.
        EXPECT_TRUE(Has(events, {250 + 3, 0, 40}));
    }
}

TEST_F(PwmEvents, ConvertStopsAtASerialLedFailure) {
    pins.SetVXLConvertMethod(1);
    Convertible(0, 255);
    ASSERT_NE(agent.CreateLevelCurve(0, 0, kSamples - 1, 40, false), nullptr);
    pins.GetSerialLEDMgr()->SetEnable(1);
    pins.GetSerialLEDMgr()->SetWireMode(3);
    FakeSoundSource sound{16000, kSamples};
    C_VXLWizardInfo info;
    info.SetSoundSource(&sound);
    WizardInfoBuilder b;
    b.Mode(MakeMode(7, 0, 2));  // an enabled mode without colour phases: no frames to write
    ASSERT_EQ(info.Load(b.Bytes().data(), static_cast<uint32_t>(b.Bytes().size())), 0);
    testing_support::BoxRecorder boxes(platform::IDOK);
    TempDir dir;
    const std::string path = dir.file("voice@_.WAV");
    const int rc = converter.Convert(&source, &agent, RT_WAV, path.c_str(), records, 0, 0, &pins, &info);
    // The serial LED failure stops the conversion before the wave is saved, so no file is left at
    // the path.
    EXPECT_EQ(rc, 10);  // shown in a message box by the writer
    EXPECT_FALSE(testing_support::LastBox().text.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
