// The job's LED/PWM pin settings on the converter's first pass: the "Vexilon" member of the job
// document ends up in the pin map of the module-information model (sub-interface 8).
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "converter/JobDocument.h"
#include "converter/MergeROMLocator.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/Resforge.h"
#include "interfaces/ModuleStatInfo.h"

namespace {

// The model hands back the pin map through a void* out-parameter when the lookup returns 1. The
// pointer stays null when the lookup fails, so callers assert that it is non-null before using it.
I_VexilonPinMapInfoMgr* PinMapOf(C_ModuleStatInfoMgr& model) {
    void* out = nullptr;
    EXPECT_EQ(model.GetSubInterface(kSubVexilonPinMap, &out), 1);
    return static_cast<I_VexilonPinMapInfoMgr*>(out);
}

TEST(VexilonPinSettings, FirstPassStoresTheJobPinsInTheModelPinMap) {
    Json::Value root;
    // The first WIOCurve entry is an empty object, so the converting pin is index 1 and pin 0
    // stays unconverted (see the check after the other getters).
    ASSERT_TRUE(ParseJobDocument(R"({"TwpProj": "/proj/game.twp", "ResInfo": [],
        "Vexilon": {"VexilonWrapInfoMgr": {"FWPwmFrequency": 800, "HWPwmFrequency": 40, "WIOCurve": [
          {}, {"CuvEnable": true, "PortIdx": 2, "PinIdx": 5, "PWMType": 2, "LvlRes": 31, "SmplFreq": 50,
               "AdjCtp": [{"CtpSmp": 0, "CtpLev": 0}, {"CtpSmp": 1600, "CtpLev": 31}]}]}}})",
                                 root));
    S_RunSettings settings;
    std::string error;
    ASSERT_TRUE(ReadRunSettings(root, settings, error)) << error;

    C_ModuleStatInfoMgr model;
    C_MergeROMLocator context;
    ApplyRunSettings(settings, model, context, false);

    I_VexilonPinMapInfoMgr* pins = PinMapOf(model);
    ASSERT_NE(pins, nullptr);
    uint16_t port = 0;
    uint8_t portPin = 0, pwmType = 0;
    // Port, port pin and PWM type come back through the pointers. The three outputs passed as null
    // are not needed here.
    const S_PinCurveRecord* r = pins->GetPinInfo(1, &port, &portPin, &pwmType, nullptr, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->convert, 1);
    // No event code appears in the job document, so 252 is set while the settings are read or
    // applied.
    EXPECT_EQ(r->eventCode, 252);
    // SmplFreq 50 becomes the x resolution, LvlRes 31 the y resolution, and the two AdjCtp points
    // become the record's points.
    EXPECT_EQ(uint16_t{r->xResolution}, 50);
    EXPECT_EQ(r->yResolution, 31);
    ASSERT_EQ(uint32_t{r->pointCount}, 2u);
    EXPECT_EQ(int32_t{r->points[1].x}, 1600);
    EXPECT_EQ(port, 2);
    EXPECT_EQ(portPin, 5);
    EXPECT_EQ(pwmType, 2);
    EXPECT_EQ(pins->GetPinInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)->convert, 0);
    // FWPwmFrequency 800 becomes the firmware frequency, and HWPwmFrequency 40 becomes a single
    // hardware source clock, so the count is 1.
    EXPECT_EQ(pins->GetFirmwarePWMFrequency(), 800);
    EXPECT_EQ(pins->GetHwPwmSourceClkCount(), 1);
    EXPECT_EQ(pins->GetFirstHwPwmSourceClk(), 40);
}

TEST(VexilonPinSettings, JobWithoutPinsLeavesDefaultFrequenciesAndNoConvertedPin) {
    Json::Value root;
    ASSERT_TRUE(ParseJobDocument(R"({"TwpProj": "/proj/game.twp", "ResInfo": []})", root));
    S_RunSettings settings;
    std::string error;
    ASSERT_TRUE(ReadRunSettings(root, settings, error)) << error;

    C_ModuleStatInfoMgr model;
    C_MergeROMLocator context;
    ApplyRunSettings(settings, model, context, false);
    I_VexilonPinMapInfoMgr* pins = PinMapOf(model);
    ASSERT_NE(pins, nullptr);
    // Every one of the kVexilonPinCount pins must be unconverted; streaming i names the pin that
    // fails.
    for (uint16_t i = 0; i < kVexilonPinCount; ++i)
        EXPECT_EQ(pins->GetPinInfo(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)->convert, 0) << i;
    // These are the defaults 50 and 60 that the model keeps when the job has no "Vexilon" member.
    EXPECT_EQ(pins->GetFirmwarePWMFrequency(), 50);
    EXPECT_EQ(pins->GetFirstHwPwmSourceClk(), 60);
}

}  // namespace
