// Arbitrary bytes as the body of a "SynthLibConfigInfo" section: the load must neither crash nor
// hang nor allocate out of proportion, and what it loaded must save, copy and compare.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CUIniFile.h"
#include "converter/SynthLibConfigInfoMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text =
        std::string("[SynthLibConfigInfo]\n") + std::string(reinterpret_cast<const char*>(data), size);
    C_CUIniFile source("/nonexistent/fuzz/game.twp");
    source.LoadText(text);

    C_SynthLibConfigInfoMgr config;
    config.LoadFromIni(&source);
    C_CUIniFile saved("/nonexistent/fuzz/game.twp");
    config.SaveToIni(&saved);

    C_SynthLibConfigInfoMgr copy;
    copy.CopyFrom(0, &config);
    copy.IsEqual(0, &config, 0);
    C_SynthLibConfigInfoMgr reloaded;
    reloaded.LoadFromIni(&saved);
    return 0;
}
