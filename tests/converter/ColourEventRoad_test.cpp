// The colour-event road in process: a project whose pin map enables colour events turns the user
// events of a WAV into pin events. The ".ce.wio" event wave becomes the source of the later
// steps, its `.sld` file is recorded, and the consumed events do not reach the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "PipelineFixtures.h"
#include "converter/ConvertResource.h"
#include "converter/MergeROMLocator.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/MsgWnd.h"
#include "converter/PrjStatResInfo.h"
#include "interfaces/VexilonServices.h"
#include "testkit/WioFileBuilder.h"
#include "testkit/WizardInfoBuilder.h"

namespace {

using namespace pipeline_fixtures;
using Event = std::tuple<uint32_t, uint32_t, uint32_t>;  // position, main index, sub index

// Curve map 3 joins pins 1, 2 and 3 into one LED; colour 1 is red; colour 7 has no type and so
// stays a user event. Pins 0 .. 2 convert; serial LEDs are on.
void ColourEventSettings(I_VexilonPinMapInfoMgr* pins) {
    pins->SetEnableColorEvent(1);
    pins->SetEventColorCount(16);
    pins->SetEventColorType(3, 3);
    pins->SetEventColorCurveMap(3, 0x030201);
    pins->SetEventColorType(1, 1);
    pins->SetEventColor(1, 0x0000FF);
    for (uint16_t pin = 0; pin < 3; ++pin) {
        const S_PinCurveRecord record{1, static_cast<uint8_t>(253 - pin), 1000, 1, 0, 0, nullptr};
        pins->SetPinInfo(pin, 0, 0, 0, 0, 0, 0, &record);
    }
    I_VexilonSerialLEDMgr* led = pins->GetSerialLEDMgr();
    led->SetEnable(1);
    led->SetSampleFreq(30);
    led->SetWireMode(3);
    led->SetCount(2);
}

TEST(ColourEventRoad, UserEventsBecomePinEventsOfTheResult) {
    testing_support::TempDir dir;
    const std::string wav = dir.file("show.wav");
    // Positions on whole milliseconds (16 samples), as the event copies of the later steps keep
    // them.
    WriteEventWav(wav, 16000, 8001, {{160, 3, 0}, {160, 1, 0}, {4000, 7, 5}});
    WizardInfoBuilder info;
    info.Mode(MakeMode(7, 0, 2)).Phase(7, 48, 0, {}, {Colour(0, 0, 0x00112233)});
    testing_support::WriteFileBytes(wav,
                                    wio_test::AppendChunk(testing_support::ReadFileBytes(wav), "VXLI", info.Bytes()));

    C_ModuleStatInfoMgr model;
    void* sub = nullptr;
    ASSERT_TRUE(model.GetSubInterface(kSubVexilonPinMap, &sub) && sub);
    ColourEventSettings(static_cast<I_VexilonPinMapInfoMgr*>(sub));
    C_MergeROMLocator context;
    context.SetRunSettings(&model, dir.file("game.twp"), 0);
    C_PrjStatResInfo record(wav.c_str());
    record.SetFormat(30);
    const S_DirectConversion out = ConvertDirectly(record, dir.path().string() + "/", &context);
    const std::string& output = out.output;
    ASSERT_EQ(out.result, 1) << output;
    EXPECT_TRUE(LinesStartingWith(output, "Error:").empty()) << output;

    // The event wave's `.sld` file follows the source from step to step, inside the job's own
    // folder of intermediate files (never beside the resource).
    const std::string sld = record.GetSerialLedPath();
    EXPECT_EQ(std::filesystem::path(sld).filename().string().rfind("show", 0), 0u) << sld;
    EXPECT_NE(sld.rfind(dir.path().string(), 0), 0u) << sld;
    EXPECT_EQ(sld.substr(sld.size() - 4), ".sld") << sld;

    const std::vector<Json::Value> results = ResultDocuments(output);
    ASSERT_FALSE(results.empty()) << output;
    std::vector<Event> events;
    for (const Json::Value& e : results[0]["Evts"])
        events.emplace_back(e["Pos"].asUInt(), e["MIx"].asUInt(), e["SIx"].asUInt());
    std::sort(events.begin(), events.end());
    // Pin 0 rises to the red colour at 160; the serial-LED frame at 48, its start (203) and end
    // (202) events; the user event 7 stays and the consumed 3 and 1 are gone.
    EXPECT_EQ(events, (std::vector<Event>{{0, 203, 0},
                                          {0, 251, 0},
                                          {0, 252, 0},
                                          {0, 253, 0},
                                          {0, 255, 0},
                                          {48, 201, 0},
                                          {160, 253, 1},
                                          {4000, 7, 5},
                                          {8000, 202, 0}}))
        << output;
}

}  // namespace
