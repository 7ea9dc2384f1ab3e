#include "EqPreset.h"

#include "platform/ProfileFile.h"

#include <cmath>
#include <cstdlib>

bool ReadEqPreset(const C_ProfileFile& settings, int index, const std::string& settingsName, S_EqPreset* preset,
                  std::string* error) {
    const std::string section = "EQ" + std::to_string(index);
    if (!settings.HasSection(section.c_str())) {
        *error = "No preset [" + section + "] in " + settingsName;
        return false;
    }
    preset->gainDb = std::atof(settings.GetString(section.c_str(), "Gain", "0", 64).c_str());
    preset->bands.clear();
    for (int n = 1;; ++n) {
        const std::string band = settings.GetString(section.c_str(), ("Band" + std::to_string(n)).c_str(), "", 64);
        if (band.empty()) break;
        const size_t comma = band.find(',');
        const double frequency = std::atof(band.c_str());
        const double bandDb = comma == std::string::npos ? 0.0 : std::atof(band.c_str() + comma + 1);
        if (!(frequency > 0) || !std::isfinite(frequency) || !std::isfinite(bandDb) || std::fabs(bandDb) > kEqLimitDb) {
            *error = "Band" + std::to_string(n) + " of [" + section + "] is not \"<Hz>, <dB>\" (" + band + ")";
            return false;
        }
        preset->bands.emplace_back(frequency, bandDb);
    }
    if (!std::isfinite(preset->gainDb) || std::fabs(preset->gainDb) > kEqLimitDb) {
        *error = "Gain of [" + section + "] is out of range";
        return false;
    }
    return true;
}
