/*
 * Sizes the hardware sound engine's RAM from a synthesizer-library configuration. The base class
 * combines per-channel sizes into totals through the virtual GetTempBufSize and GetChannelBufSize.
 * C_N439HwEngineRamCal overrides both: it looks up each speech channel's codec kinds in a fixed
 * table and sizes the melody channel from the polyphony. GetMixerBufSize works straight from the
 * configuration it is given and uses neither override. Every method rereads the configuration, so
 * results follow its current state.
 */
#include "tablegen/HwEngineRamCal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/CUElementList.h"

namespace {

// What one codec kind needs of the temporary buffer and of its channel's buffer; other kinds
// need nothing.
struct S_KindSizes {
    int kind;
    int temp;
    int channel;
};
// Kind 9 has no channel size, so a channel using only it sizes to 0.
constexpr S_KindSizes kKindSizes[] = {
    {9, 40, 0}, {30, 4, 52}, {47, 4, 96}, {61, 272, 848}, {62, 648, 1024}, {66, 456, 736}, {67, 648, 1024},
};

constexpr int kMinTempSize = 36;
constexpr int kMelodyTempSize = 40;
constexpr int kMelodyChannel = 2;
constexpr int kVoiceSizeInternalTimbres = 132;  // timbre-table location 1
constexpr int kVoiceSizeOtherTimbres = 76;
constexpr int kMelodyBaseSize = 380;
constexpr int kSpeechChannels = 2;

const S_KindSizes* SizesOf(int kind) {
    for (const S_KindSizes& s : kKindSizes)
        if (s.kind == kind) return &s;
    return nullptr;
}

// The codec kinds of one speech channel.
std::vector<int> KindsOf(I_SynthLibConfigInfoMgr* configuration, int channel) {
    std::vector<int> kinds;
    I_CUElementList<E_ResType>* list =
        configuration ? configuration->GetChannelSpeechFormats(static_cast<uint16_t>(channel)) : nullptr;
    E_ResType kind{};
    // Reads entries from index 0 until GetAt fails; a null configuration or list gives no kinds.
    for (int i = 0; list && list->GetAt(i, &kind, nullptr); ++i) kinds.push_back(static_cast<int>(kind));
    return kinds;
}

bool Has(const std::vector<int>& kinds, int kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }

int ChannelCount(I_SynthLibConfigInfoMgr* configuration) { return configuration ? configuration->GetChannelNum() : 0; }
int Polyphony(I_SynthLibConfigInfoMgr* configuration) { return configuration ? configuration->GetPolyphonyNum() : 0; }

}  // namespace

int C_N439HwEngineRamCalBase::GetSpeechBufTotal() { return GetChannelBufSize(0) + GetChannelBufSize(1); }

int C_N439HwEngineRamCalBase::GetMelodyBufSize() { return GetChannelBufSize(kMelodyChannel); }

int C_N439HwEngineRamCalBase::GetMaxChannelBufSize(int flag) {
    return flag ? 0 : std::max(GetSpeechBufTotal(), GetMelodyBufSize());
}

int C_N439HwEngineRamCalBase::GetTotalBufSize(int mode) {
    if (mode == 1) return GetTempBufSize() + GetSpeechBufTotal() + GetMelodyBufSize();
    return GetTempBufSize() + std::max(GetSpeechBufTotal(), GetMelodyBufSize());
}

bool C_N439HwEngineRamCalBase::IsN439DChip(const char* chipName) {
    return chipName && std::strstr(chipName, "N439D") != nullptr;
}

int C_N439HwEngineRamCalBase::GetMixerBufSize(I_SynthLibConfigInfoMgr* configuration, int mode) {
    const int channels = ChannelCount(configuration);
    int weights = 0;
    bool has61 = false, has62 = false, has66 = false;
    for (int c = 0; c < channels; ++c) {
        const std::vector<int> kinds = KindsOf(configuration, c);
        const bool k61 = Has(kinds, 61), k62 = Has(kinds, 62), k66 = Has(kinds, 66);
        // A channel weighs 2 when it uses kind 62, else 1 for 61 or 66; two channels using 62
        // weigh 4, which counts as many and lifts 62's size from 544 to 640.
        weights += k62 ? 2 : (k61 || k66) ? 1 : 0;
        has61 = has61 || k61;
        has62 = has62 || k62;
        has66 = has66 || k66;
    }
    const bool many = weights > 2;
    const int kinds = int{has62} + int{has66} + int{has61};
    int a = 0, b = 0;
    // A single channel using only 61 gives 192 and 256; a configuration using none of the three
    // kinds gives 416 and 544.
    if (kinds <= 1 && !many) {
        a = has61 ? 192 : 416;
        b = has61 ? 256 : 544;
    } else {
        a = std::max({has62 ? 416 : 0, has66 ? 416 : 0, has61 ? 192 : 0});
        b = std::max({has62 ? (many ? 640 : 544) : 0, has66 ? 544 : 0, has61 ? 256 : 0});
    }
    int size = 0;
    // Each a is no larger than the matching b, so with two or more channels the result is b
    // whatever the mode; only a single channel lets mode 1 pick a.
    if (channels >= 1) size = mode == 1 ? a : b;
    if (channels > 1 && size <= b) size = b;
    // Reached with polyphony only when the configuration is non-null. Size is 0 here only without
    // channels; then melody alone takes a, while mixing speech and MIDI raises any size to at
    // least 544.
    if (Polyphony(configuration) > 0) {
        if (!configuration->GetMixPlaySpeechMidi()) {
            if (size == 0) size = a;
        } else {
            size = std::max(size, 544);
        }
    }
    return size;
}

// The N439D test is made once here; IsN439D reports it.
C_N439HwEngineRamCal::C_N439HwEngineRamCal(const char* chipName, I_SynthLibConfigInfoMgr* configuration)
    : m_configuration(configuration), m_n439d(IsN439DChip(chipName)), m_chipName(chipName ? chipName : "") {}

int C_N439HwEngineRamCal::GetTempBufSize() {
    int size = kMinTempSize;
    if (Polyphony(m_configuration) > 0) size = std::max(size, kMelodyTempSize);
    // Only speech channels 0 and 1 count. Example: polyphony plus a channel 0 using kind 61 gives
    // max(36, 40, 272) = 272.
    const int channels = std::min(ChannelCount(m_configuration), kSpeechChannels);
    for (int c = 0; c < channels; ++c)
        for (int kind : KindsOf(m_configuration, c))
            if (const S_KindSizes* s = SizesOf(kind)) size = std::max(size, s->temp);
    return size;
}

int C_N439HwEngineRamCal::GetChannelBufSize(int channel) {
    // Channel 2 is always taken as melody, so it never reaches the speech lookup below.
    if (channel == kMelodyChannel) {
        const int polyphony = Polyphony(m_configuration);
        if (polyphony <= 0) return 0;
        const int voice =
            m_configuration->GetTimbreTableLocation() == 1 ? kVoiceSizeInternalTimbres : kVoiceSizeOtherTimbres;
        // Example: polyphony 8 with timbre-table location 1 gives 8 x 132 + 380 = 1436; with any
        // other location, 8 x 76 + 380 = 988.
        return polyphony * voice + kMelodyBaseSize;
    }
    if (channel < 0 || channel >= ChannelCount(m_configuration)) return 0;
    int size = 0;
    for (int kind : KindsOf(m_configuration, channel))
        if (const S_KindSizes* s = SizesOf(kind)) size = std::max(size, s->channel);
    return size;
}
