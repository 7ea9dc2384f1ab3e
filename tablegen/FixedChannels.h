// S_FixedChannelSettings (fixed melody channels): how many voices of the melody polyphony each
// of the 16 MIDI channels keeps for itself, written as the parameter file's sixteen
// "MelodyFixedChannelSetting" bytes (255: the channel is not fixed). It depends on the project's
// melody settings and on whether the chip supports MIDI ("IsSupportMIDI" of its item in
// ChipProperty.cfg).
//
//   S_FixedChannelSettings fixed;
//   fixed.chipName = "KX2300";
//   if (LoadFixedPolyphonySettings(fixed, synth)) ComputeFixedChannelSettings(fixed);
//   // fixed.result: the 16 bytes; fixed.overflow: the message of a total above the polyphony
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/SynthLibConfig.h"

inline constexpr int kMidiChannels = 16;
inline constexpr uint8_t kChannelNotFixed = 255;

struct S_FixedChannelSettings {
    std::string chipName;
    int32_t totalPolyphony = 0;
    bool fixingEnabled = false;
    bool channel10Fixed = false;  // channel 10 fixed to MIDI 1
    std::vector<int32_t> midiChannelCounts;
    std::array<int32_t, kMidiChannels> requested{};
    std::array<uint8_t, kMidiChannels> result{};
    std::string overflow;
    std::string chipFailure;  // why the chip's item could not be read ("" when it was)
};

// Reads the settings for the chip: false, with nothing read, for an empty chip name or a null
// configuration. A chip whose item does not answer true to "IsSupportMIDI" has no polyphony to
// fix. The chip's item comes from ChipProperty.cfg in the folder (null: this module's folder).
bool LoadFixedPolyphonySettings(S_FixedChannelSettings& settings, I_SynthLibConfigInfoMgr* configuration,
                                const char* folder = nullptr);

// Fills settings.result: all 0 without fixing; otherwise each fixed channel its requested voices,
// the others 255. A running total above the polyphony stops at that channel with the overflow
// message (also logged at error level); the channels after it stay 255.
const std::array<uint8_t, kMidiChannels>& ComputeFixedChannelSettings(S_FixedChannelSettings& settings);
