/*
 * Maps job format numbers to output extensions, encoder codec ids and bit-rate checks through one
 * static table, and builds output names and range-error texts from resource paths. FindFormatEntry
 * scans the rows in order and the first row that lists a format wins. Bit rates are read and
 * written through a byte offset into S_EncoderParams rather than a named field, so each checked
 * row's offset must point at a float. QXV has no fixed extension: a second small table picks it
 * from the bit rate. Each range-message helper answers an empty string when its value is accepted.
 */
#include "FormatTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "buildoutput/OutputNames.h"
#include "common/CUString.h"

namespace {

// Job-format lists of the table rows; the rows keep pointers to them, so they must stay in static
// storage.
constexpr int kLp8Formats[] = {2, 8, 21, 39};
constexpr int kMd4Formats[] = {5, 6, 15, 17, 19, 20, 24, 41, 42, 47};
constexpr int kMelodyFormats[] = {kMelodyFormat};
constexpr int kP16Formats[] = {30, 40};
constexpr int kEvoFormats[] = {45};
constexpr int kQxsFormats[] = {kQxsFormat};
constexpr int kQxoFormats[] = {62, 67};
constexpr int kQxlFormats[] = {63};
constexpr int kQxvFormats[] = {kQxvFormat};
constexpr int kImaFormats[] = {65};
constexpr int kQxosFormats[] = {66};
constexpr int kQxaFormats[] = {68};

// Expands to the list pointer and its element count, which fill the formats and formatCount fields
// of a row.
#define FORMATS(list) list, sizeof(list) / sizeof(list[0])

// Row order is the order FormatChoices lists formats in. The QXV row has an empty extension
// because OutputExtensionForFormat takes it from kQxvRates. The QXS text has no range
// placeholders, which is why its messageShowsRange is false.
constexpr S_FormatEntry kFormatTable[] = {
    {FORMATS(kLp8Formats), "LP8", ".lp8", 14, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kMd4Formats), "MD4", ".md4", 7, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kMelodyFormats), "Melody", ".bin", kMelodyCodec, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kP16Formats), "P16", ".p16", 5, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kEvoFormats), "EVO", ".evo", 8, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kQxsFormats), "QXS", ".qxs", 47, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate47), 1.2, 3.0,
     "%s:\tBit per sample of QXS is over range. (Range:1.2 ~ 3.0)", false},
    {FORMATS(kQxoFormats), "QXO", ".qxo", 64, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate64), 0.5, 2.0,
     "%s:\tBit per sample of QXO is over range. (Range:%1.1f ~ %1.1f)", true},
    {FORMATS(kQxlFormats), "QXL", ".qxl", 80, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate80), 0.5, 3.0,
     "%s:\tBit per sample of QXL is over range. (Range:%1.1f ~ %1.1f)", true},
    {FORMATS(kQxvFormats), "QXV", "", 96, E_BitRateRule::QxvFixed, offsetof(S_EncoderParams, bitRate96), 0, 0,
     "%s:\tBit per sample of QXV is over range. (Fixed: 0.3, 0.7, and 0.8)", false},
    {FORMATS(kImaFormats), "IMA", ".ima", 128, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kQxosFormats), "QXOS", ".qxos", 144, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate144), 1.0, 3.0,
     "%s:\tBit per sample of QXOS is over range. (Range:%1.1f ~ %1.1f)", true},
    {FORMATS(kQxaFormats), "QXA", ".qxa", 224, E_BitRateRule::None, 0, 0, 0, nullptr, false},
};

#undef FORMATS

struct S_QxvRate {
    double low, high;
    const char* extension;
};
// Closed bands of ±0.001 around each fixed QXV rate; the first band that holds the rate gives the
// extension. For example, 0.7005 gives ".qxv53" and 0.75 matches no band.
constexpr S_QxvRate kQxvRates[] = {
    {0.299, 0.301, ".qxv"},
    {0.699, 0.701, ".qxv53"},
    {0.799, 0.801, ".qxv63"},
};

// Index just past the last '/' or '\\', or 0 when there is none. For example, "a/b\\c.wav" gives
// 4.
size_t NameStart(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

// Flattens the table into one choice per job format. For example, the LP8 row gives four choices,
// 2, 8, 21 and 39, each named "LP8".
std::vector<S_FormatChoice> FormatChoices() {
    std::vector<S_FormatChoice> choices;
    for (const S_FormatEntry& entry : kFormatTable) {
        for (size_t i = 0; i < entry.formatCount; ++i) choices.push_back({entry.formats[i], entry.name});
    }
    return choices;
}

const S_FormatEntry* FindFormatEntry(int format) {
    for (const S_FormatEntry& entry : kFormatTable) {
        for (size_t i = 0; i < entry.formatCount; ++i) {
            if (entry.formats[i] == format) return &entry;
        }
    }
    return nullptr;
}

std::string QxvExtension(double bitRate) {
    for (const S_QxvRate& r : kQxvRates) {
        if (bitRate >= r.low && bitRate <= r.high) return r.extension;
    }
    return "";
}

// memcpy reads the float at the row's offset without needing the packed field to be aligned. It is
// meaningful only for rows whose rule is not None, since those carry a real offset.
float GetBitRate(const S_EncoderParams& params, const S_FormatEntry& entry) {
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&params) + entry.bitRateOffset, sizeof value);
    return value;
}

void SetBitRate(S_EncoderParams& params, const S_FormatEntry& entry, float value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&params) + entry.bitRateOffset, &value, sizeof value);
}

// With messageShowsRange, low and high are passed as doubles for the %1.1f fields. For QXO and the
// name "song" this gives "song:\tBit per sample of QXO is over range. (Range:0.5 ~ 2.0)".
std::string BitRateRangeMessage(const S_FormatEntry& entry, const std::string& name) {
    if (!entry.rangeMessage) return "";
    if (entry.messageShowsRange) return StringFormat(entry.rangeMessage, name.c_str(), entry.low, entry.high);
    return StringFormat(entry.rangeMessage, name.c_str());
}

// An unknown format gives ".bin" and sets *converted to false. For QXV, a bit rate of 0 falls back
// to the default bitRate96, and a rate outside the three bands yields an empty extension.
std::string OutputExtensionForFormat(int format, float bitRate, bool* converted) {
    const S_FormatEntry* entry = FindFormatEntry(format);
    if (converted) *converted = entry != nullptr;
    if (!entry) return ".bin";
    if (entry->rule == E_BitRateRule::QxvFixed)
        return QxvExtension(bitRate == 0.0f ? DefaultEncoderParams().bitRate96 : bitRate);
    return entry->extension;
}

std::string ResourceFileName(const std::string& path) { return path.substr(NameStart(path)); }

// Because the folder part is cut off first, only a dot in the file name counts. For example,
// "dir.v2/song" gives "song" and "a.b.wav" gives "a.b".
std::string ResourceBaseName(const std::string& path) {
    std::string name = ResourceFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// Keeps the trailing separator, and answers "" for a bare file name.
std::string FolderOfPath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string OutputPrefix(const std::string& outputFolder, const std::string& resource) {
    return buildoutput::OutputStem(outputFolder, ResourceBaseName(resource));
}

// Uses no folder and a bit rate of 0, so a QXV name gets the extension of the default rate.
std::string OutputFileName(const std::string& resource, int format) {
    return OutputPrefix("", resource) + OutputExtensionForFormat(format, 0.0f);
}

// Accepts only ASCII letters, digits and '_' in the base name, and rejects an empty one. For
// example, "Intro_01.wav" passes and "my song.wav" does not.
bool IsPlainOutputName(const std::string& resource) {
    const std::string name = ResourceBaseName(resource);
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return false;
    }
    return !name.empty();
}

// 0 means the rate is kept; a negative rate or one above kMaxResampleRate gives the message.
std::string ResampleRangeMessage(const std::string& name, int rate) {
    if (rate >= 0 && rate <= kMaxResampleRate) return "";
    return StringFormat("%s:\tResample rate %d Hz is over range. (Range:1 ~ %d, 0 keeps the rate)", name.c_str(), rate,
                        kMaxResampleRate);
}

// Answers empty for any count up to kMaxSourceChannels.
std::string ChannelRangeMessage(const std::string& name, int channels) {
    if (channels <= kMaxSourceChannels) return "";
    return StringFormat("%s:\tChannel count %d is over range. (Range:1 ~ %d)", name.c_str(), channels,
                        kMaxSourceChannels);
}

// When resampling, the frame count is scaled by target/source and rounded up, and each frame costs
// at least 2 bytes. For example, 1000 frames at 44100 Hz resampled to 16000 Hz give (16000000 +
// 44099) / 44100 = 363 frames; with 4-byte frames that is 1452 bytes.
int64_t PreparedDataBytes(int64_t frames, uint32_t frameBytes, uint32_t sourceRate, int targetRate) {
    // The frames of a data chunk (at most 2^32 bytes) times a 16-bit rate and frame: no overflow in 64 bits.
    if (targetRate > 0 && sourceRate != 0 && static_cast<uint32_t>(targetRate) != sourceRate)
        frames = (frames * targetRate + sourceRate - 1) / sourceRate;
    return frames * std::max<uint32_t>(frameBytes, 2);
}

// Sizes up to and including kMaxWaveDataBytes are accepted.
std::string DataSizeRangeMessage(const std::string& name, int64_t bytes) {
    if (bytes <= kMaxWaveDataBytes) return "";
    return StringFormat(
        "%s:\tSound data of %lld bytes is over range. (Range: at most %lld bytes, what a wave file holds)",
        name.c_str(), static_cast<long long>(bytes), static_cast<long long>(kMaxWaveDataBytes));
}

// isfinite rejects NaN and infinities before the bounds are compared, so neither can slip through
// the comparisons.
std::string BoostRangeMessage(const std::string& name, double dB) {
    if (std::isfinite(dB) && dB >= kMinBoostDb && dB <= kMaxBoostDb) return "";
    return StringFormat("%s:\tVolume boost %g dB is over range. (Range:%g ~ %g dB)", name.c_str(), dB, kMinBoostDb,
                        kMaxBoostDb);
}
