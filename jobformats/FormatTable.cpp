/*
 * Holds the table of job formats and the lookups and range checks built on it. Each row groups the
 * job formats coded alike with their extension, codec, bit-rate rule and designer text.
 * FindFormatEntry scans the rows in order and FormatChoices flattens them the same way. A row's
 * bitRateOffset ties it to a float field of S_EncoderParams, which GetBitRate and SetBitRate reach
 * by byte copies. The path helpers derive the names that outputs are built from, and the message
 * functions return "" for a value in range.
 */
#include "FormatTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "buildoutput/OutputNames.h"
#include "common/CUString.h"

namespace {

// Each job format id sits in one row only; since FindFormatEntry returns the first match, an id
// repeated in a later row would never be found there. Format ids and codec ids are separate
// numbers: MD4's format 47 has nothing to do with QXS's codec 47.
constexpr S_FormatEntry kFormatTable[] = {
    {.formats = {2, 8, 21, 39},
     .name = "LP8",
     .extension = ".lp8",
     .codec = 14,
     .coding = "8-bit piecewise-logarithmic (companded) PCM, one byte a sample",
     .bits = "8 bits a sample"},
    {.formats = {5, 6, 15, 17, 19, 20, 24, 41, 42, 47},
     .name = "MD4",
     .extension = ".md4",
     .codec = 7,
     .coding = "MDPCM speech coding of 12-bit samples: frames of 65 samples (17 at the end), each a step byte and "
               "one code byte a sample",
     .bits = "about 8 bits a sample"},
    {.formats = {kMelodyFormat},
     .name = "Melody",
     .extension = ".bin",
     .codec = kMelodyCodec,
     .coding = "a Standard MIDI melody: the melody data of the filtered MIDI file and its ROM-bin file",
     .bits = "no samples (the notes play on the wave table)"},
    {.formats = {30, 40},
     .name = "P16",
     .extension = ".p16",
     .codec = 5,
     .coding = "16-bit linear PCM, uncompressed",
     .bits = "16 bits a sample"},
    {.formats = {45},
     .name = "EVO",
     .extension = ".evo",
     .codec = 8,
     .coding = "IMA ADPCM with a \".seg\" list of the silent stretches",
     .bits = "4 bits a sample",
     .ownCoding = true},
    {.formats = {kQxsFormat},
     .name = "QXS",
     .extension = ".qxs",
     .codec = 47,
     .rule = E_BitRateRule::Range,
     .bitRateOffset = offsetof(S_EncoderParams, bitRate47),
     .low = 1.2,
     .high = 3.0,
     .rangeMessage = "%s:\tBit per sample of QXS is over range. (Range:1.2 ~ 3.0)",
     .coding = "transform coding of 320-sample frames",
     .ownCoding = true},
    {.formats = {62, 67},
     .name = "QXO",
     .extension = ".qxo",
     .codec = 64,
     .rule = E_BitRateRule::Range,
     .bitRateOffset = offsetof(S_EncoderParams, bitRate64),
     .low = 0.5,
     .high = 2.0,
     .rangeMessage = "%s:\tBit per sample of QXO is over range. (Range:%1.1f ~ %1.1f)",
     .messageShowsRange = true,
     .coding = "transform coding of 320-sample frames, with an end record (\".evo\" and \".seg\" companions when "
               "asked)",
     .ownCoding = true},
    {.formats = {63},
     .name = "QXL",
     .extension = ".qxl",
     .codec = 80,
     .rule = E_BitRateRule::Range,
     .bitRateOffset = offsetof(S_EncoderParams, bitRate80),
     .low = 0.5,
     .high = 3.0,
     .rangeMessage = "%s:\tBit per sample of QXL is over range. (Range:%1.1f ~ %1.1f)",
     .messageShowsRange = true,
     .coding = "transform coding of 320-sample frames, long form",
     .ownCoding = true},
    {.formats = {kQxvFormat},
     .name = "QXV",
     .extension = "",
     .codec = 96,
     .rule = E_BitRateRule::QxvFixed,
     .bitRateOffset = offsetof(S_EncoderParams, bitRate96),
     .rangeMessage = "%s:\tBit per sample of QXV is over range. (Fixed: 0.3, 0.7, and 0.8)",
     .coding = "transform coding of 320-sample frames at one of three fixed rates (0.3, 0.7 or 0.8 bits a sample, "
               "each with its own extension: .qxv, .qxv53, .qxv63)",
     .ownCoding = true},
    {.formats = {65},
     .name = "IMA",
     .extension = ".ima",
     .codec = 128,
     .coding = "IMA ADPCM, two codes a byte",
     .bits = "4 bits a sample"},
    {.formats = {66},
     .name = "QXOS",
     .extension = ".qxos",
     .codec = 144,
     .rule = E_BitRateRule::Range,
     .bitRateOffset = offsetof(S_EncoderParams, bitRate144),
     .low = 1.0,
     .high = 3.0,
     .rangeMessage = "%s:\tBit per sample of QXOS is over range. (Range:%1.1f ~ %1.1f)",
     .messageShowsRange = true,
     .coding = "transform coding of 320-sample frames with an end record and \".evo\" and \".seg\" companions",
     .ownCoding = true},
    {.formats = {68},
     .name = "QXA",
     .extension = ".qxa",
     .codec = kPcmPackCodec,
     .coding = "IMA ADPCM in the 12-byte container of the pcmpack codec",
     .bits = "4 bits a sample"},
};

struct S_QxvRate {
    double low, high;
    const char* extension;
};
// Windows of ±0.001 around the three accepted QXV rates, so a float rate such as 0.7f, about
// 0.699999988 as a double, still lands in its window.
constexpr S_QxvRate kQxvRates[] = {
    {0.299, 0.301, ".qxv"},
    {0.699, 0.701, ".qxv53"},
    {0.799, 0.801, ".qxv63"},
};

// Index just past the last '/' or '\', or 0 when there is none; snd\a/b.wav gives 6, the start of
// b.wav.
size_t NameStart(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

// One choice per job format, in row order and then in each row's order, so MD4 contributes ten.
std::vector<S_FormatChoice> FormatChoices() {
    std::vector<S_FormatChoice> choices;
    for (const S_FormatEntry& entry : kFormatTable) {
        for (const int format : entry.formats) choices.push_back({format, entry.name});
    }
    return choices;
}

const S_FormatEntry* FindFormatEntry(int format) {
    for (const S_FormatEntry& entry : kFormatTable) {
        for (const int id : entry.formats) {
            if (id == format) return &entry;
        }
    }
    return nullptr;
}

// Bounds are inclusive; a rate such as 0.5 matches no window and gives "".
std::string QxvExtension(double bitRate) {
    for (const S_QxvRate& r : kQxvRates) {
        if (bitRate >= r.low && bitRate <= r.high) return r.extension;
    }
    return "";
}

// The block is packed, so the field is copied byte by byte instead of read through a float
// pointer. Only Range and QxvFixed rows name a float field, so callers check the rule first, as
// BuildBitRate does.
float GetBitRate(const S_EncoderParams& params, const S_FormatEntry& entry) {
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&params) + entry.bitRateOffset, sizeof value);
    return value;
}

void SetBitRate(S_EncoderParams& params, const S_FormatEntry& entry, float value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&params) + entry.bitRateOffset, &value, sizeof value);
}

// For QXO, low and high fill the %1.1f slots, giving "(Range:0.5 ~ 2.0)"; the QXS and QXV texts
// carry their limits literally and take only the name.
std::string BitRateRangeMessage(const S_FormatEntry& entry, const std::string& name) {
    if (!entry.rangeMessage) return "";
    if (entry.messageShowsRange) return StringFormat(entry.rangeMessage, name.c_str(), entry.low, entry.high);
    return StringFormat(entry.rangeMessage, name.c_str());
}

std::string OutputExtensionForFormat(int format, float bitRate, bool* converted) {
    const S_FormatEntry* entry = FindFormatEntry(format);
    if (converted) *converted = entry != nullptr;
    if (!entry) return ".bin";
    // An exact 0.0f means the default 0.8, giving ".qxv63"; 0.3 gives ".qxv" and a rate outside
    // the windows gives "".
    if (entry->rule == E_BitRateRule::QxvFixed)
        return QxvExtension(bitRate == 0.0f ? DefaultEncoderParams().bitRate96 : bitRate);
    return entry->extension;
}

std::string ResourceFileName(const std::string& path) { return path.substr(NameStart(path)); }

// The dot is searched only after the folder is cut off: "v1.2/a.b.wav" gives "a.b", and ".wav"
// gives "".
std::string ResourceBaseName(const std::string& path) {
    std::string name = ResourceFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// Keeps the trailing separator, so FolderOfPath(p) + ResourceFileName(p) rebuilds p.
std::string FolderOfPath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string OutputPrefix(const std::string& outputFolder, const std::string& resource) {
    return buildoutput::OutputStem(outputFolder, ResourceBaseName(resource));
}

std::string OutputFileName(const std::string& resource, int format) {
    return OutputPrefix("", resource) + OutputExtensionForFormat(format, 0.0f);
}

// Only ASCII letters, digits and '_' pass, so "hello-1" fails on '-'; an empty base name, as from
// ".wav", also fails.
bool IsPlainOutputName(const std::string& resource) {
    const std::string name = ResourceBaseName(resource);
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return false;
    }
    return !name.empty();
}

std::string ResampleRangeMessage(const std::string& name, int rate) {
    // 0 keeps the source rate and passes; negative rates and rates above 65535 get the message.
    if (rate >= 0 && rate <= kMaxResampleRate) return "";
    return StringFormat("%s:\tResample rate %d Hz is over range. (Range:1 ~ %d, 0 keeps the rate)", name.c_str(), rate,
                        kMaxResampleRate);
}

std::string ChannelRangeMessage(const std::string& name, int channels) {
    // Only counts above 256 get a message.
    if (channels <= kMaxSourceChannels) return "";
    return StringFormat("%s:\tChannel count %d is over range. (Range:1 ~ %d)", name.c_str(), channels,
                        kMaxSourceChannels);
}

int64_t PreparedDataBytes(int64_t frames, uint32_t frameBytes, uint32_t sourceRate, int targetRate) {
    // The frames of a data chunk (at most 2^32 bytes) times a 16-bit rate and frame: no overflow in 64 bits.
    if (targetRate > 0 && sourceRate != 0 && static_cast<uint32_t>(targetRate) != sourceRate)
        frames = (frames * targetRate + sourceRate - 1) / sourceRate;
    // Frames under 2 bytes count as 16-bit mono: 8-bit mono counts 2 bytes a frame, while 16-bit
    // stereo keeps its 4.
    return frames * std::max<uint32_t>(frameBytes, 2);
}

std::string DataSizeRangeMessage(const std::string& name, int64_t bytes) {
    if (bytes <= kMaxWaveDataBytes) return "";
    return StringFormat(
        "%s:\tSound data of %lld bytes is over range. (Range: at most %lld bytes, what a wave file holds)",
        name.c_str(), static_cast<long long>(bytes), static_cast<long long>(kMaxWaveDataBytes));
}

std::string BoostRangeMessage(const std::string& name, double dB) {
    // NaN and infinities get the message; the limits -96 and 96 dB themselves pass.
    if (std::isfinite(dB) && dB >= kMinBoostDb && dB <= kMaxBoostDb) return "";
    return StringFormat("%s:\tVolume boost %g dB is over range. (Range:%g ~ %g dB)", name.c_str(), dB, kMinBoostDb,
                        kMaxBoostDb);
}
