/*
 * Turns a project's melody settings into the sixteen per-channel fixed-voice bytes.
 * LoadFixedPolyphonySettings copies into the settings struct the chip's MIDI support, the
 * polyphony, the fixing switches, the MIDI channel count and the sixteen requested voice counts.
 * ComputeFixedChannelSettings then reads only that struct to fill result and overflow. Load must
 * run first; Compute on a default struct gives sixteen zeros because fixing is off.
 */
#include "tablegen/FixedChannels.h"

#include <numeric>

#include "common/CUString.h"
#include "common/QxLog.h"
#include "tablegen/ChipPropLoader.h"
#include "tablegen/TableEmitLog.h"

namespace {

// Zero-based index of MIDI channel 10.
constexpr int kChannel10 = 9;
constexpr const char* kSupportsMidi = "IsSupportMIDI";

}  // namespace

bool LoadFixedPolyphonySettings(S_FixedChannelSettings& settings, I_SynthLibConfigInfoMgr* configuration,
                                const char* folder) {
    if (settings.chipName.empty() || !configuration) return false;
    C_ChipPropLoader& loader = C_ChipPropLoader::Instance();
    I_ItemProperty* chip = folder ? loader.GetChipItemProperty(settings.chipName.c_str(), folder, &settings.chipFailure)
                                  : loader.GetChipItemProperty(settings.chipName.c_str(), &settings.chipFailure);
    // A chip without MIDI support gets polyphony 0, which also keeps fixingEnabled false below, so
    // Compute then writes all zeros.
    settings.totalPolyphony = chip->GetBool(kSupportsMidi) ? configuration->GetPolyphonyNum() : 0;
    settings.fixingEnabled = configuration->GetMidiFixCHEnable() != 0 && settings.totalPolyphony > 0;
    settings.channel10Fixed = configuration->GetCH10FixedToMidi1() != 0 && settings.fixingEnabled;
    // One element, the count of MIDI channel list 0; Compute sums this vector as its channel
    // limit.
    settings.midiChannelCounts = {configuration->GetMidiChannelNum(0)};
    for (int i = 0; i < kMidiChannels; ++i) settings.requested[i] = configuration->GetMidiFixCHPolyphonyNum(i);
    return true;
}

const std::array<uint8_t, kMidiChannels>& ComputeFixedChannelSettings(S_FixedChannelSettings& settings) {
    settings.overflow.clear();
    if (!settings.fixingEnabled) {
        settings.result.fill(0);
        return settings.result;
    }
    // Every channel starts unfixed, so a stop on overflow leaves the later ones so.
    settings.result.fill(kChannelNotFixed);
    int limit = std::accumulate(settings.midiChannelCounts.begin(), settings.midiChannelCounts.end(), 0);
    // With a channel count of 4 and channel 10 fixed, the limit becomes 3: channels 1 to 3 and
    // channel 10 are fixed, and the others only if they request voices.
    if (settings.channel10Fixed && limit < 10) --limit;
    int total = 0;
    for (int i = 0; i < kMidiChannels; ++i) {
        const int32_t requested = settings.requested[i];
        if (requested > 0 || i < limit || (settings.channel10Fixed && i == kChannel10)) {
            settings.result[i] = static_cast<uint8_t>(requested);
            total += requested;
        }
        // Checked after each channel's voices are added, so the overflowing channel keeps its
        // byte. With polyphony 8 and requests 4, 4, 1, channel 3 brings the total to 9: the
        // message names Ch3, channel 3 holds 1 and channels 4 to 16 stay 255.
        if (total > settings.totalPolyphony) {
            settings.overflow = StringFormat(
                "Fixed Polyphony overflow!Ch%d accumulated fixed Polyphony:%d. Total "
                "Polyphony:%d.",
                i + 1, total, settings.totalPolyphony);
            GetGlobalLogger()->LogAt("%s", kTableEmitLogError, kTableEmitLogSource, __LINE__,
                                     settings.overflow.c_str());
            break;
        }
    }
    return settings.result;
}
