// Arbitrary bytes as the equalizer's settings file, preset 0 and 1 read from it: a preset read has
// a finite gain and finite bands within the limits; a refusal says why.
#include "EqPreset.h"
#include "tests/fuzz/FuzzReport.h"
#include "platform/ProfileFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    C_ProfileFile settings;
    settings.LoadText(std::string(reinterpret_cast<const char*>(data), size));
    for (int index : {0, 1}) {
        S_EqPreset preset;
        std::string error;
        if (ReadEqPreset(settings, index, "eq.ini", &preset, &error)) {
            if (!std::isfinite(preset.gainDb) || std::fabs(preset.gainDb) > kEqLimitDb) std::abort();
            for (const auto& [hz, db] : preset.bands)
                if (!(hz > 0) || !std::isfinite(hz) || !std::isfinite(db) || std::fabs(db) > kEqLimitDb) std::abort();
            fuzz_report::Report("preset read");
        } else {
            if (error.empty()) std::abort();
            fuzz_report::Report(error);
        }
    }
    return 0;
}
