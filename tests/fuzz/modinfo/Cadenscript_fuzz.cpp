// Arbitrary bytes as the body of the "CadenscriptInfo" and "QxIROptionsEx" sections: the load must
// neither crash nor hang nor allocate out of proportion (counts are bounded), and what it loaded
// must save, copy, compare and convert to ticks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CUIniFile.h"
#include "converter/CadenscriptInfoMgr.h"
#include "converter/SynthLibConfigInfoMgr.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    C_CUIniFile source("/nonexistent/fuzz/game.cfg");
    source.LoadText("[CadenscriptInfo]\n" + body + "\n[QxIROptionsEx]\n" + body);

    C_SynthLibConfigInfoMgr synth;
    C_CadenscriptInfoMgr script(&synth, "/nonexistent/fuzz/");
    script.Load(&source);
    script.GetIROptionsEx()->Load(&source);
    // The loaders refuse nothing (what they cannot read keeps its default): the report says
    // whether anything changed, measured against a load of empty sections.
    if (fuzz_report::Enabled()) {
        C_CUIniFile empty("/nonexistent/fuzz/game.cfg");
        empty.LoadText("[CadenscriptInfo]\n[QxIROptionsEx]\n");
        C_SynthLibConfigInfoMgr defaultSynth;
        C_CadenscriptInfoMgr defaults(&defaultSynth, "/nonexistent/fuzz/");
        defaults.Load(&empty);
        defaults.GetIROptionsEx()->Load(&empty);
        fuzz_report::Report(script.IsEqual(0, &defaults, 1) ? "read: defaults kept" : "read: values changed");
    }
    int32_t a = 0, b = 0;
    script.GetIROptionsEx()->GetBitFormatHeadTicksHigh(&a, &b);
    script.GetIROptionsEx()->GetBitFormatTailerTicksLow(&a, &b);

    C_CUIniFile saved("/nonexistent/fuzz/game.cfg");
    script.Save(&saved);
    C_SynthLibConfigInfoMgr otherSynth;
    C_CadenscriptInfoMgr copy(&otherSynth, "/nonexistent/fuzz/");
    copy.CopyFrom(0, &script, 1);
    copy.IsEqual(0, &script, 1);
    return 0;
}
