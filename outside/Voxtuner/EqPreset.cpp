/*
 * Fills an S_EqPreset from section "EQ<index>", reading numbered bands until the first empty one
 * and refusing out-of-form or out-of-range values with a message.
 */
#include "EqPreset.h"

#include "common/TextNumbers.h"
#include "platform/ProfileFile.h"

#include <cmath>
#include <string_view>

bool ReadEqPreset(const C_ProfileFile& settings, int index, const std::string& settingsName, S_EqPreset* preset,
                  std::string* error) {
    const std::string section = "EQ" + std::to_string(index);
    if (!settings.HasSection(section.c_str())) {
        *error = "No preset [" + section + "] in " + settingsName;
        return false;
    }
    preset->gainDb = LeadingReal(settings.GetString(section.c_str(), "Gain", "0", 64));  // '.' in any locale
    preset->bands.clear();
    // A gap ends the list: with Band1 and Band3 but no Band2, only Band1 is read.
    for (int n = 1;; ++n) {
        const std::string band = settings.GetString(section.c_str(), ("Band" + std::to_string(n)).c_str(), "", 64);
        if (band.empty()) break;
        const size_t comma = band.find(',');
        const double frequency = LeadingReal(band);
        // Without a comma the band's gain is 0 dB; "250, 3" gives 250 Hz and the number after the
        // comma as dB.
        const double bandDb = comma == std::string::npos ? 0.0 : LeadingReal(std::string_view(band).substr(comma + 1));
        // Written as !(frequency > 0) so that a NaN frequency is refused too.
        if (!(frequency > 0) || !std::isfinite(frequency) || !std::isfinite(bandDb) || std::fabs(bandDb) > kEqLimitDb) {
            *error = "Band" + std::to_string(n) + " of [" + section + "] is not \"<Hz>, <dB>\" (" + band + ")";
            return false;
        }
        preset->bands.emplace_back(frequency, bandDb);
    }
    // Gain is checked after the bands, so a bad band is reported first, and `preset` keeps what
    // was read even on failure.
    if (!std::isfinite(preset->gainDb) || std::fabs(preset->gainDb) > kEqLimitDb) {
        *error = "Gain of [" + section + "] is out of range";
        return false;
    }
    return true;
}
