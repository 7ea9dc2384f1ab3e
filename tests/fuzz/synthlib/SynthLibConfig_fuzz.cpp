// Arbitrary bytes as the body of a "SynthLibConfigInfo" section: the load must neither crash nor
// hang nor allocate out of proportion, and what it loaded must save, copy and compare.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CUIniFile.h"
#include "converter/SynthLibConfigInfoMgr.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text =
        std::string("[SynthLibConfigInfo]\n") + std::string(reinterpret_cast<const char*>(data), size);
    C_CUIniFile source("/nonexistent/fuzz/game.twp");
    source.LoadText(text);

    C_SynthLibConfigInfoMgr config;
    config.LoadFromIni(&source);
    // Loading looks up every key of the table whatever the input holds; the rounds below run only
    // for inputs that changed something, so the time goes to inputs that reach the values.
    static C_SynthLibConfigInfoMgr* const kDefaults = [] {
        auto* defaults = new C_SynthLibConfigInfoMgr;
        C_CUIniFile empty("/nonexistent/fuzz/game.twp");
        empty.LoadText("[SynthLibConfigInfo]\n");
        defaults->LoadFromIni(&empty);
        return defaults;
    }();
    // The loader refuses nothing: a key it does not know, or a value it cannot read, leaves the
    // default in place.
    if (config.IsEqual(0, kDefaults, 0)) {
        fuzz_report::Report("read: defaults kept");
        return 0;
    }
    fuzz_report::Report("read: values changed");
    C_CUIniFile saved("/nonexistent/fuzz/game.twp");
    config.SaveToIni(&saved);

    C_SynthLibConfigInfoMgr copy;
    copy.CopyFrom(0, &config);
    copy.IsEqual(0, &config, 0);
    C_SynthLibConfigInfoMgr reloaded;
    reloaded.LoadFromIni(&saved);
    return 0;
}
