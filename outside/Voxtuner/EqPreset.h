// One equalizer preset of the settings file: section "EQ<n>" with "Gain" (dB for the whole sound,
// default 0) and "Band1", "Band2", ... ("<Hz>, <dB>", peaking bands) until one is missing.
#pragma once

#include <string>
#include <utility>
#include <vector>

class C_ProfileFile;

struct S_EqPreset {
    double gainDb = 0;
    std::vector<std::pair<double, double>> bands;  // centre frequency in Hz, gain in dB
};

// The largest gain, up or down, of the whole sound or of one band.
inline constexpr double kEqLimitDb = 48;

// Reads preset `index`; false with the reason for the user when the section is missing or a value
// is out of form or range (a frequency must be finite and above 0, a gain within kEqLimitDb).
bool ReadEqPreset(const C_ProfileFile& settings, int index, const std::string& settingsName, S_EqPreset* preset,
                  std::string* error);
