// The job's pin settings: the JSON object "VexilonWrapInfoMgr" read and written, and the pins
// moved into and out of a pin map.
#include "ledpwm/VexilonPinUtil.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>

#include "PinMapOnlyModuleInfo.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"

namespace {

// Parses text with a default CharReaderBuilder. A parse failure fails the running test with the
// reader's error text but still returns the value, so the caller carries on. The text "null"
// parses to a null Value, not an object.
Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &errors)) << errors;
    return v;
}

// Holds everything GetPinInfo reports for one pin. Every field starts at zero, so a pin whose
// record pointer comes back null reads as all zeros.
struct PinView {
    uint16_t port = 0;
    uint8_t portPin = 0, pwmType = 0, stop = 0, keep = 0;
    int64_t multipin = 0;
    S_PinCurveRecord record{};
};

// Passes an out-pointer for each field in GetPinInfo's order: port, port pin, PWM type, stop,
// keep, multipin. The record is copied only when the returned pointer is non-null. The copy is
// shallow, so its points pointer is the one the pin map returned.
PinView Pin(C_VexilonPinMapInfoMgr& pins, uint16_t i) {
    PinView v;
    const S_PinCurveRecord* r = pins.GetPinInfo(i, &v.port, &v.portPin, &v.pwmType, &v.stop, &v.keep, &v.multipin);
    if (r) v.record = *r;
    return v;
}

TEST(PinUtil, CurveDefaultsAndPoints) {
    VexilonCurve c;
    EXPECT_EQ(c.GetPWMType(), 2);
    EXPECT_EQ(c.GetLvlRes(), 63);
    EXPECT_EQ(c.GetSmplFreq(), 30);
    EXPECT_EQ(c.GetEnable(), 0);
    // A negative index is ignored, so the count stays 0.
    c.SetPoint(-1, 5, 5);
    EXPECT_EQ(c.GetPointCount(), 0);
    // Setting index 2 on an empty curve grows the count to index + 1 = 3. Index 0 then reads back
    // with sample 0.
    c.SetPoint(2, 100, 7);
    EXPECT_EQ(c.GetPointCount(), 3);
    int32_t sample = -1, level = -1;
    EXPECT_EQ(c.GetPoint(0, &sample, &level), 1);
    EXPECT_EQ(sample, 0);
    EXPECT_EQ(c.GetPoint(2, &sample, &level), 1);
    EXPECT_EQ(level, 7);
    // GetPoint returns 1 only for an index from 0 to count - 1. Index 3 (equal to the count) and
    // -1 both give 0.
    EXPECT_EQ(c.GetPoint(3, &sample, &level), 0);
    EXPECT_EQ(c.GetPoint(-1, &sample, &level), 0);
    c.SetPointCount(1);
    EXPECT_EQ(c.GetPointCount(), 1);
    // A negative count is held at 0 rather than stored.
    c.SetPointCount(-4);
    EXPECT_EQ(c.GetPointCount(), 0);

    C_VexilonPinUtil util;
    // The same index yields the same pointer, so curves live in the util and are edited in place.
    // The valid indices are 0 to 31; 32 and -1 give nullptr.
    EXPECT_EQ(util.GetCurve(31), util.GetCurve(31));
    EXPECT_EQ(util.GetCurve(32), nullptr);
    EXPECT_EQ(util.GetCurve(-1), nullptr);
}

TEST(PinUtil, MissingWrapperGivesDefaultFrequenciesAndClearsEveryPin) {
    C_VexilonPinMapInfoMgr pins;
    // Every pin starts with non-zero settings and a converting record, so the store below must
    // overwrite each of them.
    for (uint16_t i = 0; i < 32; ++i) {
        S_PinCurveRecord on{};
        on.convert = 1;
        pins.SetPinInfo(i, 1, 2, 2, 3, 4, 5, &on);
    }
    // Three source clocks beforehand; the store must reduce this to one.
    pins.SetHwPwmSourceClkCount(3);
    C_PinMapOnlyModuleInfo model(&pins);

    // Three documents without the wrapper: an empty object, JSON null, and only an unrelated
    // member.
    for (const char* text : {"{}", "null", "{\"Other\": 1}"}) {
        Json::Value job = Parse(text);
        C_VexilonPinUtil util;
        ASSERT_EQ(util.ReadJson(&job), 1) << text;
        // With no wrapper the frequencies keep their defaults, 50 for firmware and 60 for
        // hardware.
        EXPECT_EQ(util.GetFWPwmFrequency(), 50);
        EXPECT_EQ(util.GetHWPwmFrequency(), 60);
        ASSERT_EQ(util.StoreToPinMap(&model), 1);
        for (uint16_t i = 0; i < 32; ++i) {
            PinView v = Pin(pins, i);
            EXPECT_EQ(v.record.convert, 0);
            EXPECT_EQ(v.port, 0);
            EXPECT_EQ(v.multipin, 0);
        }
        // After the store the hardware frequency is the single source clock, here the default 60.
        EXPECT_EQ(pins.GetHwPwmSourceClkCount(), 1);
        EXPECT_EQ(pins.GetFirstHwPwmSourceClk(), 60);
        EXPECT_EQ(pins.GetFirmwarePWMFrequency(), 50);
    }
    C_VexilonPinUtil util;
    // A null document pointer also returns 1.
    EXPECT_EQ(util.ReadJson(nullptr), 1);
}

TEST(PinUtil, PinsAreReadAndStoredWithTheirRecords) {
    // Pin 0 sets every member. Pin 1 is disabled but carries a port. Pin 2 gives only CuvEnable.
    // The MultiPin value equals 1 << 40, checked below as a 64-bit value.
    Json::Value job = Parse(R"({"VexilonWrapInfoMgr": {"FWPwmFrequency": 1000, "HWPwmFrequency": 48,
        "WIOCurve": [
          {"CuvEnable": true, "PortIdx": 1, "PinIdx": 3, "PWMType": 1, "LvlRes": 255, "SmplFreq": 100,
           "StopValue": 200, "KeepValue": 2, "OtpAlias": "LED_R", "MultiPin": 1099511627776,
           "AdjCtp": [{"CtpSmp": 0, "CtpLev": 0}, {"CtpSmp": 4800, "CtpLev": 255}]},
          {"CuvEnable": false, "PortIdx": 9},
          {"CuvEnable": true}
        ]}})");
    C_VexilonPinUtil util;
    util.GetCurve(3)->SetEnable(1);  // beyond the array: only the enable is cleared
    util.GetCurve(3)->SetPortIdx(8);
    // Curve 3 has no object in WIOCurve, so it shows what ReadJson does to pins past the end of
    // the array.
    ASSERT_EQ(util.ReadJson(&job), 1);
    EXPECT_EQ(util.GetCurve(3)->GetEnable(), 0);
    EXPECT_EQ(util.GetCurve(3)->GetPortIdx(), 8);
    EXPECT_EQ(util.GetCurve(2)->GetPWMType(), 0);  // a pin object replaces the defaults with 0
    EXPECT_STREQ(util.GetCurve(0)->GetOtpAlias(), "LED_R");

    C_VexilonPinMapInfoMgr pins;
    C_PinMapOnlyModuleInfo model(&pins);
    ASSERT_EQ(util.StoreToPinMap(&model), 1);

    PinView p0 = Pin(pins, 0);
    EXPECT_EQ(p0.record.convert, 1);
    // The expected event codes are 253 for pin 0, 251 for pin 2 and 248 for pin 5, falling by one
    // per pin index.
    EXPECT_EQ(p0.record.eventCode, 253);
    // SmplFreq 100 lands in xResolution and LvlRes 255 in yResolution. The braced uint16_t makes a
    // failure print as a number and rejects a narrowing type at compile time.
    EXPECT_EQ(uint16_t{p0.record.xResolution}, 100);
    EXPECT_EQ(p0.record.yResolution, 255);
    EXPECT_EQ(p0.stop, 200);
    EXPECT_EQ(p0.keep, 2);
    EXPECT_EQ(p0.port, 1);
    EXPECT_EQ(p0.portPin, 3);
    EXPECT_EQ(p0.pwmType, 1);
    EXPECT_EQ(p0.multipin, int64_t{1} << 40);
    ASSERT_EQ(uint32_t{p0.record.pointCount}, 2u);
    // The second AdjCtp entry: CtpSmp becomes x and CtpLev becomes y.
    S_CurvePoint second = p0.record.points[1];
    EXPECT_EQ(int32_t{second.x}, 4800);
    EXPECT_EQ(second.y, 0xFF);

    PinView p1 = Pin(pins, 1);
    EXPECT_EQ(p1.record.convert, 0);
    EXPECT_EQ(p1.port, 0);  // disabled pins are stored as zeros
    PinView p2 = Pin(pins, 2);
    // Pin 2 gave only CuvEnable, so it converts with zeroed settings, PWMType 0 included.
    EXPECT_EQ(p2.record.convert, 1);
    EXPECT_EQ(p2.record.eventCode, 251);
    EXPECT_EQ(p2.pwmType, 0);
    // The wrapper's HWPwmFrequency 48 becomes the first source clock, and FWPwmFrequency 1000
    // becomes the firmware frequency.
    EXPECT_EQ(pins.GetFirstHwPwmSourceClk(), 48);
    EXPECT_EQ(pins.GetFirmwarePWMFrequency(), 1000);

    // Enabled pin 5 takes event code 248.
    Json::Value five = Parse(R"({"VexilonWrapInfoMgr": {"WIOCurve": [{}, {}, {}, {}, {}, {"CuvEnable": 1}]}})");
    // The same util and pin map are reused for a second read and store. This time the array's
    // sixth object enables pin 5. The store's result is not checked.
    ASSERT_EQ(util.ReadJson(&five), 1);
    util.StoreToPinMap(&model);
    EXPECT_EQ(Pin(pins, 5).record.eventCode, 248);
}

TEST(PinUtil, WriteJsonWritesEveryPinAndReadsBack) {
    C_VexilonPinUtil util;
    util.SetFWPwmFrequency(500);
    util.SetHWPwmFrequency(70);
    VexilonCurve* c = util.GetCurve(4);
    c->SetEnable(1);
    c->SetPortIdx(2);
    c->SetStopValue(200);
    // A negative MultiPin must survive writing and be read back through asInt64.
    c->SetMultiPin(-3);
    c->SetOtpAlias("Blue");
    // Setting point 1 grows the curve to two points, so AdjCtp gets two entries and the first is
    // zeros.
    c->SetPoint(1, 960, 40);

    Json::Value doc(Json::objectValue);
    // A member outside the wrapper must survive WriteJson untouched.
    doc["Keep"] = "me";
    ASSERT_EQ(util.WriteJson(&doc), 1);
    EXPECT_EQ(doc["Keep"].asString(), "me");
    const Json::Value& o = doc["VexilonWrapInfoMgr"];
    EXPECT_EQ(o["FWPwmFrequency"].asInt(), 500);
    EXPECT_EQ(o["HWPwmFrequency"].asInt(), 70);
    ASSERT_EQ(o["WIOCurve"].size(), 32u);
    const Json::Value& e = o["WIOCurve"][4];
    EXPECT_TRUE(e["CuvEnable"].isBool());
    EXPECT_TRUE(e["CuvEnable"].asBool());
    // CuvIndex carries the array position and is written for every pin, including the
    // never-touched pin 31.
    EXPECT_EQ(e["CuvIndex"].asInt(), 4);
    EXPECT_EQ(e["StopValue"].asInt(), 200);
    EXPECT_EQ(e["MultiPin"].asInt64(), -3);
    // PWMType 2 is the curve default, left alone by the setters above.
    EXPECT_EQ(e["PWMType"].asInt(), 2);
    EXPECT_EQ(e["OtpAlias"].asString(), "Blue");
    ASSERT_EQ(e["AdjCtp"].size(), 2u);
    EXPECT_EQ(e["AdjCtp"][1]["CtpSmp"].asInt(), 960);
    EXPECT_EQ(e["AdjCtp"][1]["CtpLev"].asInt(), 40);
    EXPECT_EQ(o["WIOCurve"][31]["CuvIndex"].asInt(), 31);
    // jsoncpp returns member names sorted, so this checks the exact set of twelve members, with
    // nothing extra and nothing missing.
    const std::vector<std::string> members = {"AdjCtp", "CuvEnable", "CuvIndex", "KeepValue",
                                              "LvlRes", "MultiPin",  "OtpAlias", "PWMType",
                                              "PinIdx", "PortIdx",   "SmplFreq", "StopValue"};
    EXPECT_EQ(e.getMemberNames(), members);

    // A fresh util reads the written document back to check the round trip.
    C_VexilonPinUtil back;
    ASSERT_EQ(back.ReadJson(&doc), 1);
    EXPECT_EQ(back.GetFWPwmFrequency(), 500);
    EXPECT_EQ(back.GetCurve(4)->GetMultiPin(), -3);
    EXPECT_EQ(back.GetCurve(4)->GetPointCount(), 2);
    // A pin never enabled is written and read back as disabled.
    EXPECT_EQ(back.GetCurve(0)->GetEnable(), 0);

    // A number-valued document is refused with 0. A default-constructed null Value, by contrast,
    // is filled (see the refusals test).
    Json::Value notAnObject(3);
    EXPECT_EQ(util.WriteJson(&notAnObject), 0);
    EXPECT_EQ(util.WriteJson(nullptr), 0);
}

// A member of the wrong type takes its default and is named; every other member and pin is read.
TEST(PinUtil, MemberOfTheWrongTypeTakesItsDefaultAndIsNamed) {
    // Each case gives the document, the single path expected in GetBadMembers, and whether pin 1
    // ends enabled.
    const struct {
        const char* text;
        const char* named;
        int pinOneEnabled;  // pin 1 is read beside the bad member
    } cases[] = {
        {R"([1, 2])", "Vexilon", 0},
        {R"({"VexilonWrapInfoMgr": 5})", "VexilonWrapInfoMgr", 0},
        {R"({"VexilonWrapInfoMgr": {"FWPwmFrequency": "fast", "WIOCurve": [{}, {"CuvEnable": true}]}})",
         "FWPwmFrequency", 1},
        {R"({"VexilonWrapInfoMgr": {"WIOCurve": {"0": {}}}})", "WIOCurve", 0},
        {R"({"VexilonWrapInfoMgr": {"WIOCurve": [7, {"CuvEnable": true}]}})", "WIOCurve[0]", 1},
        // A converting pin's port is a setting the pin map checks (refused, not named here).
        {R"({"VexilonWrapInfoMgr": {"WIOCurve": [{}, {"CuvEnable": false, "PortIdx": 4294967296}]}})",
         "WIOCurve[1].PortIdx", 0},
        {R"({"VexilonWrapInfoMgr": {"WIOCurve": [{}, {"CuvEnable": true, "OtpAlias": 1}]}})", "WIOCurve[1].OtpAlias",
         1},
        {R"({"VexilonWrapInfoMgr": {"WIOCurve": [{}, {"CuvEnable": false, "AdjCtp": [{"CtpSmp": [1], "CtpLev": 4}]}]}})",
         "WIOCurve[1].AdjCtp[0].CtpSmp", 0},
        {R"({"VexilonWrapInfoMgr": {"WIOCurve": [{}, {"CuvEnable": true, "MultiPin": 1.5}]}})", "WIOCurve[1].MultiPin",
         1},
    };
    // Paths join members with dots and array positions with [n], for example
    // WIOCurve[1].AdjCtp[0].CtpSmp. A non-object document is named "Vexilon".
    for (const auto& c : cases) {
        Json::Value job = Parse(c.text);
        C_VexilonPinUtil util;
        // The 7 must give way to the default 50 in every case, including those without
        // FWPwmFrequency, so ReadJson does not keep values set before it.
        util.SetFWPwmFrequency(7);
        EXPECT_EQ(util.ReadJson(&job), 1) << c.text;
        EXPECT_EQ(util.GetBadMembers(), std::vector<std::string>{c.named}) << c.text;
        EXPECT_EQ(util.GetFWPwmFrequency(), 50) << c.text;
        EXPECT_EQ(util.GetHWPwmFrequency(), 60) << c.text;
        EXPECT_EQ(util.GetCurve(1)->GetEnable(), c.pinOneEnabled) << c.text;
    }
    // A wrong-typed CtpSmp becomes 0 while its CtpLev 9 is still read, so the point is kept rather
    // than dropped.
    Json::Value point = Parse(R"({"VexilonWrapInfoMgr": {"WIOCurve": [{"AdjCtp": [{"CtpSmp": "x", "CtpLev": 9}]}]}})");
    C_VexilonPinUtil util;
    util.ReadJson(&point);
    int32_t sample = -1, level = -1;
    ASSERT_EQ(util.GetCurve(0)->GetPoint(0, &sample, &level), 1);
    EXPECT_EQ(sample, 0);
    EXPECT_EQ(level, 9);
    // A later clean read empties the bad-member list left by the previous read.
    Json::Value good = Parse(R"({"VexilonWrapInfoMgr": {}})");
    util.ReadJson(&good);
    EXPECT_TRUE(util.GetBadMembers().empty());
}

// A converting pin's settings outside what a project's pin map takes, or not integers, are refused
// with their path and JSON text, never cut to their fields; the pin map they are stored into
// names them. The same member of a pin that does not convert is not checked.
TEST(PinUtil, SettingsOfAConvertingPinOutsideWhatThePinMapTakesAreRefused) {
    const struct {
        const char* members;  // beside "LvlRes": 31, "SmplFreq": 50
        const char* refusal;  // "" when taken
    } cases[] = {
        {R"("PWMType": 3)", "PWMType = 3 is outside 0 to 2"},
        {R"("PWMType": -1)", "PWMType = -1 is outside 0 to 2"},
        {R"("PWMType": "2")", "PWMType = \"2\" is no integer"},
        {R"("PWMType": 2)", ""},
        {R"("LvlRes": 0)", "LvlRes = 0 is outside 1 to 255"},
        {R"("LvlRes": 256)", "LvlRes = 256 is outside 1 to 255"},
        {R"("LvlRes": 31.7)", "LvlRes = 31.7 is no integer"},
        {R"("LvlRes": 255)", ""},
        {R"("SmplFreq": 0)", "SmplFreq = 0 is outside 1 to 255"},
        {R"("SmplFreq": 256)", "SmplFreq = 256 is outside 1 to 255"},
        {R"("SmplFreq": 1)", ""},
        {R"("StopValue": 256)", "StopValue = 256 is outside 0 to 255"},
        {R"("StopValue": -1)", "StopValue = -1 is outside 0 to 255"},
        {R"("KeepValue": 300)", "KeepValue = 300 is outside 0 to 255"},
        {R"("StopValue": 255, "KeepValue": 0)", ""},
        {R"("AdjCtp": [{"CtpSmp": -1, "CtpLev": 9}])", "AdjCtp[0].CtpSmp = -1 is outside 0 to 2147483647"},
        {R"("AdjCtp": [{"CtpSmp": 0, "CtpLev": 256}])", "AdjCtp[0].CtpLev = 256 is outside 0 to 255"},
        {R"("AdjCtp": [{"CtpSmp": 0, "CtpLev": 0}, {"CtpSmp": 9, "CtpLev": -1}])",
         "AdjCtp[1].CtpLev = -1 is outside 0 to 255"},
        {R"("AdjCtp": [{"CtpSmp": 2147483647, "CtpLev": 255}])", ""},
        // The port and its pin take the pin map's ranges; written whole, they read back.
        {R"("PinIdx": 256)", "PinIdx = 256 is outside 0 to 255"},
        {R"("PinIdx": -1)", "PinIdx = -1 is outside 0 to 255"},
        {R"("PortIdx": 65536)", "PortIdx = 65536 is outside 0 to 65535"},
        {R"("PortIdx": -1)", "PortIdx = -1 is outside 0 to 65535"},
        {R"("PortIdx": 65535, "PinIdx": 255)", ""},
    };
    for (const auto& c : cases) {
        // Each case is read once with the pin converting and once with it disabled. Only the
        // converting run may produce a refusal.
        for (const bool converts : {true, false}) {
            // For the first case the text is {"VexilonWrapInfoMgr": {"WIOCurve": [{"CuvEnable":
            // true, "LvlRes": 31, "SmplFreq": 50, "PWMType": 3}]}}. That gives the refusal
            // "WIOCurve[0].PWMType = 3 is outside 0 to 2".
            const std::string text = std::string(R"({"VexilonWrapInfoMgr": {"WIOCurve": [{"CuvEnable": )") +
                                     (converts ? "true" : "false") + R"(, "LvlRes": 31, "SmplFreq": 50, )" + c.members +
                                     "}]}}";
            Json::Value job = Parse(text);
            C_VexilonPinUtil util;
            ASSERT_EQ(util.ReadJson(&job), 1) << text;
            std::vector<std::string> refused;
            // An empty refusal string means the setting is taken. Each refusal is prefixed with
            // the pin's path.
            if (converts && *c.refusal) refused.push_back(std::string("WIOCurve[0].") + c.refusal);
            EXPECT_EQ(util.GetRefusedSettings(), refused) << text;
            // For a converting pin a refused setting is not also reported as a bad member. The
            // disabled run is not held to this.
            EXPECT_TRUE(util.GetBadMembers().empty() || !converts) << text;
        }
    }

    // A converting pin without its resolutions would convert with 0: the missing members are
    // refused like an explicit 0.
    {
        // Only PortIdx is given, so LvlRes and SmplFreq are absent and the pin object's zeros
        // apply. Each is refused as missing. Port 300 lies within 0 to 65535 and is written back
        // as read.
        Json::Value job = Parse(R"({"VexilonWrapInfoMgr": {"WIOCurve": [{}, {"CuvEnable": true, "PortIdx": 300}]}})");
        C_VexilonPinUtil util;
        ASSERT_EQ(util.ReadJson(&job), 1);
        EXPECT_EQ(util.GetRefusedSettings(),
                  (std::vector<std::string>{"WIOCurve[1].LvlRes is missing (a converting pin takes 1 to 255)",
                                            "WIOCurve[1].SmplFreq is missing (a converting pin takes 1 to 255)"}));
        // A default-constructed Value is null, and WriteJson accepts it, unlike the number-valued
        // document earlier.
        Json::Value written;
        ASSERT_EQ(util.WriteJson(&written), 1);
        EXPECT_EQ(written["VexilonWrapInfoMgr"]["WIOCurve"][1]["PortIdx"].asInt(), 300);
    }

    // The pin map names every refusal of the job; a job without one clears it.
    Json::Value job = Parse(R"({"VexilonWrapInfoMgr": {"WIOCurve": [
        {"CuvEnable": true, "LvlRes": 0, "SmplFreq": 50},
        {"CuvEnable": true, "LvlRes": 31, "SmplFreq": 50, "PWMType": 3}]}})");
    C_VexilonPinUtil util;
    ASSERT_EQ(util.ReadJson(&job), 1);
    C_VexilonPinMapInfoMgr pins;
    C_PinMapOnlyModuleInfo model(&pins);
    // The store passes the job's refusals to the pin map. LoadRefusal joins them with "; " in pin
    // order.
    ASSERT_EQ(util.StoreToPinMap(&model), 1);
    EXPECT_EQ(pins.LoadRefusal(),
              "WIOCurve[0].LvlRes = 0 is outside 1 to 255; WIOCurve[1].PWMType = 3 is outside 0 to 2");
    Json::Value good =
        Parse(R"({"VexilonWrapInfoMgr": {"WIOCurve": [{"CuvEnable": true, "LvlRes": 31, "SmplFreq": 50}]}})");
    // A read with no refusals empties the list. The next store then clears the pin map's refusal
    // to an empty string.
    util.ReadJson(&good);
    EXPECT_TRUE(util.GetRefusedSettings().empty());
    ASSERT_EQ(util.StoreToPinMap(&model), 1);
    EXPECT_EQ(pins.LoadRefusal(), "");
}

TEST(PinUtil, LoadFromPinMapTakesConvertedPinsOnly) {
    C_VexilonPinMapInfoMgr pins;
    S_CurvePoint points[] = {{10, 1}, {20, 2}, {30, 3}};
    S_PinCurveRecord record{};
    record.convert = 1;
    record.xResolution = 25;
    record.yResolution = 31;
    record.pointCount = 3;
    record.points = points;
    // Pin 6 in GetPinInfo's order: port 3, port pin 4, PWM type 2, stop 5, keep 6, multipin 7,
    // with a converting record of three points.
    pins.SetPinInfo(6, 3, 4, 2, 5, 6, 7, &record);
    pins.SetFirmwarePWMFrequency(900);
    pins.SetFirstHwPwmSourceClk(33);
    C_PinMapOnlyModuleInfo model(&pins);

    C_VexilonPinUtil util;
    // Pin 1 is not converting in the map, so the port 12 set here must survive the load.
    util.GetCurve(1)->SetPortIdx(12);
    ASSERT_EQ(util.LoadFromPinMap(&model), 1);
    VexilonCurve* c = util.GetCurve(6);
    EXPECT_EQ(c->GetEnable(), 1);
    // The load reverses the store's mapping: xResolution 25 becomes SmplFreq and yResolution 31
    // becomes LvlRes.
    EXPECT_EQ(c->GetSmplFreq(), 25);
    EXPECT_EQ(c->GetLvlRes(), 31);
    EXPECT_EQ(c->GetPortIdx(), 3);
    EXPECT_EQ(c->GetPinIdx(), 4);
    EXPECT_EQ(c->GetStopValue(), 5);
    EXPECT_EQ(c->GetKeepValue(), 6);
    EXPECT_EQ(c->GetMultiPin(), 7);
    int32_t sample = 0, level = 0;
    ASSERT_EQ(c->GetPoint(2, &sample, &level), 1);
    EXPECT_EQ(sample, 30);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(util.GetCurve(1)->GetPortIdx(), 12);  // unconverted pins are left as they are
    // The firmware frequency and the first hardware source clock come back as the two frequencies.
    EXPECT_EQ(util.GetFWPwmFrequency(), 900);
    EXPECT_EQ(util.GetHWPwmFrequency(), 33);

    // A model without a pin map makes both load and store return 0, and a null model does the same
    // for the store.
    C_PinMapOnlyModuleInfo noPins(nullptr);
    EXPECT_EQ(util.LoadFromPinMap(&noPins), 0);
    EXPECT_EQ(util.StoreToPinMap(&noPins), 0);
    EXPECT_EQ(util.StoreToPinMap(nullptr), 0);
}

}  // namespace
