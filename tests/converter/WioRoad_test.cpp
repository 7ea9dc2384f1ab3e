// The `.WIO` road end to end: real resforge under resforge-feed converts a light-curve resource
// built by the test; the job's converting pin turns the file's curve into PWM events of the event
// wave, which the converter reports with the result and encodes.
#include <gtest/gtest.h>

#include <filesystem>

#include "PipelineFixtures.h"
#include "tests/ledpwm/LedChunkCipher.h"
#include "tests/ledpwm/WioFileBuilder.h"

namespace {

using namespace pipeline_fixtures;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

class WioRoad : public ::testing::Test {
protected:
    RunResult Convert(const std::string& resource, bool withPin) {
        Json::Value root = JobDocument(dir_.file("game.twp"), {{resource, 5}});
        if (withPin) {
            Json::Value pin(Json::objectValue);
            pin["CuvEnable"] = true;
            pin["PortIdx"] = 1;
            pin["PinIdx"] = 0;
            pin["PWMType"] = 2;
            pin["LvlRes"] = 31;
            pin["SmplFreq"] = 50;
            Json::Value points(Json::arrayValue);
            for (auto [x, y] : {std::pair{0, 0}, std::pair{255, 31}}) {
                Json::Value p(Json::objectValue);
                p["CtpSmp"] = x;
                p["CtpLev"] = y;
                points.append(p);
            }
            pin["AdjCtp"] = points;
            Json::Value curves(Json::arrayValue);
            curves.append(pin);
            root["Vexilon"]["VexilonWrapInfoMgr"]["WIOCurve"] = curves;
        }
        const std::string jobFile = dir_.file("job.json");
        testing_support::WriteFileText(jobFile, StyledDocumentText(root));
        return RunProgram(testing_support::BinDir() + "/resforge-feed", {jobFile});
    }
    std::string Wio(const std::string& name, const wio_test::Bytes& wiod) {
        const std::string path = dir_.file(name);
        testing_support::WriteFileBytes(
            path, wio_test::WioFile({1, 16, 8000, wio_test::Samples16(8000)}, {{"WIOD", EncipherLedChunkForTest(wiod)}}));
        return path;
    }

    TempDir dir_;
};

// Pin 0's curve is full on from sample 2000 to 5999: its events (code 253) light it at 2000 and
// put it out at 6000.
TEST_F(WioRoad, PinCurveBecomesEventsOfTheEventWave) {
    const std::string wio = Wio("light.WIO", wio_test::WiodPayload({{0, 2000, 5999, 255}}));
    const RunResult run = Convert(wio, true);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LinesStartingWith(run.output, "Error:").empty()) << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 2u) << run.output;
    const Json::Value& evts = results[0]["Evts"];
    ASSERT_GE(evts.size(), 2u) << run.output;
    std::vector<std::pair<uint32_t, uint32_t>> pinEvents;
    for (const Json::Value& e : evts)
        if (e["MIx"].asUInt() == 253) pinEvents.emplace_back(e["Pos"].asUInt(), e["SIx"].asUInt());
    ASSERT_FALSE(pinEvents.empty()) << run.output;
    // The pin starts dark, goes on at 2000 and is off again at 6000.
    EXPECT_EQ(pinEvents.front(), std::make_pair(0u, 0u)) << run.output;
    std::vector<std::pair<uint32_t, uint32_t>> lit;
    for (const auto& e : pinEvents)
        if (e.second > 0) lit.push_back(e);
    ASSERT_FALSE(lit.empty()) << run.output;
    EXPECT_EQ(lit.front().first, 2000u) << run.output;
    EXPECT_LT(lit.back().first, 6000u) << run.output;
    EXPECT_EQ(pinEvents.back(), std::make_pair(6000u, 0u)) << run.output;
    EXPECT_EQ(results[1]["Fmt"].asInt(), 7);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("Audio_LIGHT.md4")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("light@_.WAV")));  // the event wave is intermediate
}

// Without a converting pin the resource still converts, with no pin events.
TEST_F(WioRoad, NoConvertingPinGivesNoPinEvents) {
    const std::string wio = Wio("quiet.WIO", wio_test::WiodPayload({{0, 2000, 5999, 255}}));
    const RunResult run = Convert(wio, false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LinesStartingWith(run.output, "Error:").empty()) << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_FALSE(results.empty()) << run.output;
    for (const Json::Value& e : results[0]["Evts"]) EXPECT_NE(e["MIx"].asUInt(), 253u) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir_.file("Audio_QUIET.md4")));
}

}  // namespace
