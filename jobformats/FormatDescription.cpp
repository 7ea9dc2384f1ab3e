/*
 * Turns a job format's row from the formats' table into designer-facing text. FindFormatEntry
 * supplies the row. BuildBitRate reads the default rate from a fresh DefaultEncoderParams block
 * through the row's field offset. FormatSummary and FormatDescription then combine that rate, the
 * row's bits text and OutputExtensionForFormat's extension. Which pre-emphasis line is added
 * depends on whether the row holds job format 30.
 */
#include "FormatDescription.h"

#include "EncoderParams.h"
#include "FormatTable.h"

#include "common/CUString.h"

namespace {

std::string Rate(double value) { return StringFormat("%.1f", value); }

// Rows without a bit rate show their own bits text, or "" when it is null. The others show the
// rate, and a Range row adds its limits: QXS at 2.0 gives "2.0 bits a sample (1.2 to 3.0)".
std::string Bits(const S_FormatEntry& entry, double rate) {
    if (entry.rule == E_BitRateRule::None) return entry.bits ? entry.bits : "";
    std::string bits = Rate(rate) + " bits a sample";
    if (entry.rule == E_BitRateRule::Range) bits += " (" + Rate(entry.low) + " to " + Rate(entry.high) + ")";
    return bits;
}

bool HasNoPreEmphasisFormat(const S_FormatEntry& entry) {
    for (const int format : entry.formats)
        if (format == kNoPreEmphasisFormat) return true;
    return false;
}

// What the converter's pre-emphasis does to a sound, in the figures a designer hears (the inverse
// triangle filter's lift at 3 kHz and the filter's delay), and when it is left out.
constexpr const char* kPreEmphasisEffect =
    "it lifts the high frequencies (at 3 kHz by about 1 dB in a 16 kHz recording, 4 dB in an 8 kHz one) and "
    "puts the sound 12 samples later";
constexpr const char* kPreEmphasisSkips =
    "a looped row skips it, and so does a 16 kHz recording when \"SkipPreemphasize\" of BuilderRVB.ini is 1";

// Which job formats of the row run the pre-emphasis before coding, and what it does.
std::string PreEmphasisLine(const S_FormatEntry& entry) {
    // The melody row has no samples, so it gets no pre-emphasis line.
    if (entry.codec == kMelodyCodec) return "";
    if (!HasNoPreEmphasisFormat(entry))
        return StringFormat("The converter's pre-emphasis runs before the coding: %s (%s).\n", kPreEmphasisEffect,
                            kPreEmphasisSkips);
    // For the P16 row {30, 40} this collects "40", so the line contrasts 30 with 40.
    std::string others;
    for (const int format : entry.formats)
        if (format != kNoPreEmphasisFormat) others += (others.empty() ? "" : ", ") + std::to_string(format);
    return StringFormat(
        "Job formats %d and %s differ: %d writes the samples as they are, %s runs the converter's pre-emphasis "
        "first: %s (%s).\n",
        kNoPreEmphasisFormat, others.c_str(), kNoPreEmphasisFormat, others.c_str(), kPreEmphasisEffect,
        kPreEmphasisSkips);
}

}  // namespace

double BuildBitRate(int format) {
    const S_FormatEntry* entry = FindFormatEntry(format);
    if (!entry || entry->rule == E_BitRateRule::None) return 0.0;
    // Rounded to the tenths the rates are given in (the field is a float).
    const float field = GetBitRate(DefaultEncoderParams(), *entry);
    // Adding a half and truncating rounds the positive default to tenths. For QXV, 0.8f times 10
    // is 8.0 in float, plus 0.5 is 8.5, truncated to 8, which gives 0.8 without the float's
    // trailing digits.
    return static_cast<int>(field * 10.0f + 0.5f) / 10.0;
}

std::string FormatSummary(int format) {
    const S_FormatEntry* entry = FindFormatEntry(format);
    if (!entry) return "";
    // The 0.0f rate makes QXV's extension come from the default 0.8, so its summary ends in
    // ".qxv63".
    return Bits(*entry, BuildBitRate(format)) + ", " + OutputExtensionForFormat(format, 0.0f);
}

std::string FormatDescription(int format) {
    const S_FormatEntry* entry = FindFormatEntry(format);
    if (!entry) return StringFormat("Format %d: not one the converter converts; nothing would be written.", format);
    std::string out = StringFormat("%s (%d): %s.\n", entry->name, format, entry->coding);
    // For rows without a bit rate, Bits ignores the 0.0 passed here. Only Range rows list an
    // accepted span, since QXV takes three fixed rates instead.
    if (entry->rule == E_BitRateRule::None) {
        out += StringFormat("%s; the output is \"Audio_<NAME>%s\".\n", Bits(*entry, 0.0).c_str(),
                            OutputExtensionForFormat(format, 0.0f).c_str());
    } else {
        out += StringFormat(
            "A build codes it at %s bits a sample, the encoder's default (a tool project names no bit "
            "rate); the output is \"Audio_<NAME>%s\".\n",
            Rate(BuildBitRate(format)).c_str(), OutputExtensionForFormat(format, 0.0f).c_str());
        if (entry->rule == E_BitRateRule::Range)
            out += StringFormat("Rates the coder takes: %s to %s bits a sample.\n", Rate(entry->low).c_str(),
                                Rate(entry->high).c_str());
    }
    out += PreEmphasisLine(*entry);
    const size_t count = entry->formats.size();
    // Rows holding 30 are skipped because PreEmphasisLine already names their formats. Four
    // formats come out as "2, 8, 21 and 39".
    if (count > 1 && !HasNoPreEmphasisFormat(*entry)) {
        std::string ids;
        for (size_t i = 0; i < count; ++i)
            ids += (i == 0 ? "" : (i + 1 == count ? " and " : ", ")) + std::to_string(entry->formats.begin()[i]);
        out += "Job formats " + ids + " are converted alike.\n";
    }
    out += "Chips: every chip of the workbench; the build does not check the chip";
    out += entry->ownCoding ? " (this coding is the toolchain's own: no real chip plays it)." : ".";
    return out;
}
