// Arbitrary bytes as a project's "VexilonPinMapInfo" section, turned into the init tables' byte
// data: the curve table, the run-time curve groups and their check, the index data and the delta
// data must neither crash nor hang, and every table keeps its size rule whatever the dynamic-curve
// table, the pins' resolutions and the group number hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/CUIniFile.h"
#include "converter/ModuleStatInfoMgr.h"
#include "tablegen/ByteTables.h"
#include "tablegen/InitTableInfoMgr.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    C_CUIniFile ini("/nonexistent/fuzz/project.twp");
    ini.LoadText("[VexilonPinMapInfo]\n" + std::string(reinterpret_cast<const char*>(data), size));
    C_ModuleStatInfoMgr project("/nonexistent/fuzz");
    I_VexilonPinMapInfoMgr* pins = project.PinMap();
    pins->LoadFromIni(&ini);

    C_TextModeFile curves;
    WriteCurveTable(pins, curves);
    if (MaxEventCount(pins) > 34) std::abort();

    S_RunTimeCurveData tables("/nonexistent/fuzz");
    if (!LoadRunTimeCurveGroups(&project, tables)) std::abort();
    if (tables.levelResolutions.size() > 2) std::abort();
    if (!CheckRunTimeCurveGroups(tables, pins)) fuzz_report::Report(tables.message);
    try {
        const size_t index = BuildRunTimeCurveIndexData(tables).size();
        if (index != 8 + 3 * tables.colors.size() * tables.levelResolutions.size()) std::abort();
        fuzz_report::Report(tables.colorMixing ? "index data mixed" : "index data");
    } catch (const std::runtime_error& e) {
        // LED wavelengths the colour mixer refuses.
        fuzz_report::Report(e.what());
    }
    size_t expected = 0;
    for (uint8_t level : tables.levelResolutions) expected += 2 + 2 * (size_t{level} + 1);
    if (BuildRunTimeCurveDeltaData(tables).size() != expected) std::abort();
    return 0;
}
