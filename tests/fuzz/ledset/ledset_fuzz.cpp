// Arbitrary bytes as a "VexilonPinMapInfo" section and as a job's "Vexilon" JSON member: loading,
// saving, copying and comparing the pin map, and reading and writing the pin settings, must
// neither crash nor hang. Doubles are stored in the INI object's "%e" form, so the first save
// may round them; from then on a save and load must give back the same settings.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/CUIniFile.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "ledpwm/VexilonPinUtil.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

void FuzzIni(const std::string& body) {
    C_CUIniFile ini("/nonexistent/fuzz/project.ini");
    ini.LoadText("[VexilonPinMapInfo]\n" + body);
    C_VexilonPinMapInfoMgr pins;
    // A refused value leaves its setting as it was; the rounds below still hold.
    if (!pins.LoadFromIni(&ini)) fuzz_report::Report("pin map: a value refused");
    pins.PrepareCurveRecords();
    // The save and load rounds run only for inputs that changed the pin map: every input pays
    // for the table walk of one load, not for five.
    static C_VexilonPinMapInfoMgr* const kDefaults = [] {
        auto* defaults = new C_VexilonPinMapInfoMgr;
        C_CUIniFile empty("/nonexistent/fuzz/project.ini");
        empty.LoadText("[VexilonPinMapInfo]\n");
        defaults->LoadFromIni(&empty);
        return defaults;
    }();
    // What the loader cannot read, or refuses, keeps its default.
    if (pins.IsEqual(0, kDefaults, 0)) {
        fuzz_report::Report("pin map: defaults kept");
        return;
    }
    fuzz_report::Report("pin map: values changed");

    C_CUIniFile saved;
    pins.SaveToIni(&saved);
    C_VexilonPinMapInfoMgr again;
    // What a pin map saves, it reads back without a refusal.
    if (!again.LoadFromIni(&saved)) std::abort();
    C_CUIniFile savedAgain;
    again.SaveToIni(&savedAgain);
    C_VexilonPinMapInfoMgr third;
    third.LoadFromIni(&savedAgain);
    if (!third.IsEqual(0, &again, 0)) std::abort();

    // Copying goes through the setters, whose limits may change values a file holds.
    C_VexilonPinMapInfoMgr copy;
    copy.CopyFrom(0, &pins, 1);
    copy.IsEqual(0, &pins, 1);
}

void FuzzJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value v;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &v, &errors)) return;
    C_VexilonPinUtil util;
    util.ReadJson(&v);
    // Members of the wrong type keep their defaults and are listed.
    fuzz_report::Report(util.GetBadMembers().empty() ? "pin settings: read"
                                                     : "pin settings: a member of the wrong type");
    if (!util.WriteJson(&v)) return;
    C_VexilonPinUtil back;
    if (!back.ReadJson(&v)) std::abort();  // what we wrote must read back
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FuzzIni(text);
    // Only a text that can be a JSON object is worth the reader's time.
    if (text.find('{') != std::string::npos) FuzzJson(text);
    return 0;
}
