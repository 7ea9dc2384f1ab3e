// The `.WIO` road end to end: real resforge under resforge-feed converts a light-curve resource
// built by the test; the job's converting pin turns the file's curve into PWM events of the event
// wave, which the converter reports with the result and encodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>

#include "PipelineFixtures.h"
#include "LedChunkCipher.h"
#include "testkit/WioFileBuilder.h"
#include "testkit/WizardInfoBuilder.h"

namespace {

using namespace pipeline_fixtures;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

class WioRoad : public ::testing::Test {
protected:
    RunResult Convert(const std::string& resource, bool withPin, const char* fwFrequency = nullptr) {
        return Convert(std::vector<std::string>{resource}, withPin, fwFrequency);
    }
    // With pinEdit, the converting pin is changed before the document is written.
    RunResult Convert(const std::vector<std::string>& resources, bool withPin, const char* fwFrequency = nullptr,
                      const std::function<void(Json::Value& curves)>& pinEdit = {}) {
        std::vector<S_Job> jobs;
        for (const std::string& resource : resources) jobs.push_back({resource, 5});
        Json::Value root = JobDocument(dir_.file("game.twp"), jobs);
        if (fwFrequency) root["Vexilon"]["VexilonWrapInfoMgr"]["FWPwmFrequency"] = fwFrequency;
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
            if (pinEdit) pinEdit(curves);
            root["Vexilon"]["VexilonWrapInfoMgr"]["WIOCurve"] = curves;
        }
        const std::string jobFile = dir_.file("job.json");
        testing_support::WriteFileText(jobFile, StyledDocumentText(root));
        return RunProgram(testing_support::BinDir() + "/resforge-feed", {jobFile});
    }
    std::string Wio(const std::string& name, const wio_test::Bytes& wiod,
                    const std::vector<std::pair<std::string, wio_test::Bytes>>& more = {}) {
        const std::string path = dir_.file(name);
        std::vector<std::pair<std::string, wio_test::Bytes>> chunks = {{"WIOD", EncipherLedChunkForTest(wiod)}};
        chunks.insert(chunks.end(), more.begin(), more.end());
        testing_support::WriteFileBytes(path, wio_test::WioFile({1, 16, 8000, wio_test::Samples16(8000)}, chunks));
        return path;
    }
    // "BuildInfo.bin" beside the project: word 11 other than 1 makes the converter use the
    // file's own pin settings.
    void UseOwnPins() {
        std::vector<unsigned char> words(64, 0);
        testing_support::WriteFileBytes(dir_.file("BuildInfo.bin"), words);
    }
    // The (position, level) events of one pin in the result.
    static std::vector<std::pair<uint32_t, uint32_t>> PinEvents(const RunResult& run, uint32_t mainIndex) {
        std::vector<std::pair<uint32_t, uint32_t>> events;
        const std::vector<Json::Value> results = ResultDocuments(run.output);
        if (results.empty()) return events;
        for (const Json::Value& e : results[0]["Evts"])
            if (e["MIx"].asUInt() == mainIndex) events.emplace_back(e["Pos"].asUInt(), e["SIx"].asUInt());
        return events;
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

// A job "Vexilon" member of the wrong type takes its default with a warning naming it; the pin
// beside it still converts.
TEST_F(WioRoad, VexilonMemberOfTheWrongTypeIsAWarning) {
    const std::string wio = Wio("light.WIO", wio_test::WiodPayload({{0, 2000, 5999, 255}}));
    const RunResult run = Convert(wio, true, "fast");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> warnings = LinesStartingWith(run.output, "Warning:");
    ASSERT_EQ(warnings.size(), 1u) << run.output;
    EXPECT_NE(warnings[0].find("\"FWPwmFrequency\""), std::string::npos) << warnings[0];
    EXPECT_TRUE(LinesStartingWith(run.output, "Error:").empty()) << run.output;
    EXPECT_FALSE(PinEvents(run, 253).empty()) << run.output;
}

// Converting pins whose level resolution, sample frequency or port pin their fields cannot hold, or
// of the wrong type, refuse the job naming each pin setting, not a file a later step would have read.
TEST_F(WioRoad, PinSettingsOutsideTheirFieldsAreNamed) {
    const std::string wio = Wio("light.WIO", wio_test::WiodPayload({{0, 2000, 5999, 255}}));
    const RunResult run = Convert(std::vector<std::string>{wio}, true, nullptr, [](Json::Value& curves) {
        curves[0]["LvlRes"] = 256;
        Json::Value second = curves[0];
        second["LvlRes"] = 31;
        second["SmplFreq"] = 0;
        curves.append(second);
        Json::Value third = second;
        third["SmplFreq"] = 50;
        third["LvlRes"] = "31";
        curves.append(third);
        // A port pin past its byte was written cut to it; it is refused as a project's pin map refuses it.
        Json::Value fourth = third;
        fourth["LvlRes"] = 31;
        fourth["PinIdx"] = 256;
        curves.append(fourth);
    });
    const std::vector<std::string> errors = LinesStartingWith(run.output, "Error:");
    ASSERT_EQ(errors.size(), 1u) << run.output;
    EXPECT_NE(errors[0].find("the job's pin settings refuse WIOCurve[0].LvlRes = 256 is outside 1 to 255; "
                             "WIOCurve[1].SmplFreq = 0 is outside 1 to 255; WIOCurve[2].LvlRes = \"31\" is no "
                             "integer; WIOCurve[3].PinIdx = 256 is outside 0 to 255."),
              std::string::npos)
        << errors[0];
    EXPECT_EQ(run.output.find("Cannot open the wave file"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("Audio_LIGHT.md4")));
}

// The file's own pins: the "VXLW" chunk converts pin 2 with PWM type 1, which the converter
// upgrades to type 2, so its full level comes out as the level resolution 8. A damaged "MIOW" or
// "VXLI" chunk is named in a warning and the rest still converts.
TEST_F(WioRoad, OwnPinsRoadConvertsAndNamesADamagedChunk) {
    UseOwnPins();
    const wio_test::Bytes wiod = wio_test::WiodPayload({{2, 2000, 5999, 255}});
    const wio_test::Bytes vxlw = EncipherLedChunkForTest(wio_test::VxlwPayload({{2, 1, 0, 1, 251, 50, 8}}));
    const struct {
        const char* name;
        std::vector<std::pair<std::string, wio_test::Bytes>> chunks;
        const char* damaged;  // null: no warning
    } cases[] = {
        {"clean.WIO", {{"VXLW", vxlw}}, nullptr},
        {"nomasks.WIO", {{"VXLW", vxlw}, {"MIOW", {}}}, "\"MIOW\""},
        {"badinfo.WIO", {{"VXLW", vxlw}, {"VXLI", WizardInfoBuilder("WIZDATA").Bytes()}}, "\"VXLI\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Convert(Wio(c.name, wiod, c.chunks), false);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(LinesStartingWith(run.output, "Error:").empty()) << run.output;
        const std::vector<std::string> warnings = LinesStartingWith(run.output, "Warning:");
        if (c.damaged) {
            ASSERT_EQ(warnings.size(), 1u) << run.output;
            EXPECT_NE(warnings[0].find(c.damaged), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty()) << run.output;
        }
        const auto events = PinEvents(run, 251);
        ASSERT_FALSE(events.empty()) << run.output;
        EXPECT_EQ(events.front(), std::make_pair(0u, 0u)) << run.output;
        EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(2000u, 8u)), events.end()) << run.output;
        EXPECT_EQ(events.back(), std::make_pair(6000u, 0u)) << run.output;
    }
}

// A "WIOD" payload with one pin record that holds one unit-curve record (short header: kind, u16
// length, u32 start, u32 end, then the kind's fields from offset 11).
wio_test::Bytes WiodWithRecord(uint8_t kind, uint32_t start, uint32_t end, const wio_test::Bytes& fields) {
    LeWriter w;
    wio_test::WiodHeader(w, {1});
    w.U32(36);
    w.U8(0);  // pin 0
    w.U16(1);
    w.U8(kind);
    w.U16(static_cast<uint16_t>(11 + fields.size()));
    w.U32(start);
    w.U32(end);
    w.Bytes(fields.data(), fields.size());
    return w.Buffer();
}

// On both pin roads a damaged chunk is named and what loaded still converts (never a missing
// intermediate file); a curve record the curve rules refuse is named with its fault, after the
// out-of-memory line the job's pins road keeps, and as the damaged "WIOD" chunk's reason on the
// file's own road. One batch a road, each resource's lines found by its name.
TEST_F(WioRoad, DamagedChunksAndRefusedRecordsAreNamedOnBothRoads) {
    wio_test::Bytes version2 = wio_test::WiodPayload({{0, 2000, 5999, 255}});
    version2[5] = 2;
    const struct {
        const char* stem;
        wio_test::Bytes wiod;
        std::vector<std::pair<std::string, wio_test::Bytes>> more;
        std::string chunk;
        std::string record;  // "": the chunk itself is damaged
    } cases[] = {
        {"version", version2, {}, "WIOD", ""},
        {"info",
         wio_test::WiodPayload({{0, 2000, 5999, 255}}),
         {{"VXLI", WizardInfoBuilder("WIZDATA").Bytes()}},
         "VXLI",
         ""},
        {"backwards",
         wio_test::WiodPayload({{0, 5999, 2000, 255}}),
         {},
         "WIOD",
         "pin 0, curve record 1 (level): its start (sample 5999 to 2000) is not before its end"},
        {"spline",
         WiodWithRecord(5, 2000, 5999, {0, 1, 0, 0xD0, 0x07, 0, 0, 255}),
         {},
         "WIOD",
         "pin 0, curve record 1 (spline): it has 1 point(s), and needs at least 2"},
        {"duty",
         WiodWithRecord(2, 2000, 5999, {0, 2, 0, 200, 255, 0}),
         {},
         "WIOD",
         "pin 0, curve record 1 (flash): its duty of 200 % is over 100 %"},
        {"group",
         WiodWithRecord(129, 2000, 5999, {0, 5, 0}),
         {},
         "WIOD",
         "pin 0, curve record 1 (colour flyer): its colour group 5 is not there: the file has no colour groups"},
    };
    std::vector<std::string> resources;
    for (const auto& c : cases) resources.push_back(Wio(std::string(c.stem) + ".WIO", c.wiod, c.more));
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (bool ownPins : {false, true}) {
        SCOPED_TRACE(ownPins ? "the file's own pins" : "the job's pins");
        if (ownPins) UseOwnPins();
        const RunResult run = Convert(resources, !ownPins);
        // On the job's pins road a refused curve record fails its job (the feed ends with 1); with
        // the file's own pins a damaged chunk is only a warning.
        ASSERT_EQ(run.exitCode, ownPins ? 0 : 1) << run.output;
        EXPECT_EQ(run.output.find("Cannot open the wave file"), std::string::npos) << run.output;
        const std::vector<std::string> errors = LinesStartingWith(run.output, "Error:");
        const std::vector<std::string> warnings = LinesStartingWith(run.output, "Warning:");
        std::map<std::string, int> formats;
        for (const Json::Value& r : ResultDocuments(run.output))
            if (r.isMember("Fmt")) formats[r["OpF"].asString()] = r["Fmt"].asInt();
        size_t refused = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.stem);
            const std::string chunk = "The \"" + c.chunk + "\" chunk of " + c.stem;
            std::string upper = c.stem;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const std::string output = dir_.file("Audio_" + upper + ".md4");
            ASSERT_EQ(formats.count(output), 1u) << run.output;
            if (!c.record.empty() && !ownPins) {
                ++refused;
                EXPECT_TRUE(
                    has(errors, "Error: " + chunk + " holds a curve record the curve rules refuse: " + c.record + "."))
                    << run.output;
                EXPECT_EQ(formats[output], 0);
                continue;
            }
            const std::string reason = c.record.empty() ? "" : ": " + c.record;
            EXPECT_TRUE(has(warnings, "Warning: " + chunk + " is damaged and was not used" + reason + "."))
                << run.output;
            EXPECT_EQ(formats[output], 7);
        }
        EXPECT_EQ(warnings.size(), std::size(cases) - refused) << run.output;
        EXPECT_EQ(errors.size(), 2 * refused) << run.output;
        EXPECT_EQ(static_cast<size_t>(std::count(errors.begin(), errors.end(),
                                                 "Error: The file can't load successfully because not enough memory.")),
                  refused)
            << run.output;
    }
}

}  // namespace
