#include "FormatTable.h"

#include <cstring>

#include "common/CUString.h"

namespace {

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

#define FORMATS(list) list, sizeof(list) / sizeof(list[0])

constexpr S_FormatEntry kFormatTable[] = {
    {FORMATS(kLp8Formats), ".lp8", 14, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kMd4Formats), ".md4", 7, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kMelodyFormats), ".bin", kMelodyCodec, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kP16Formats), ".p16", 5, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kEvoFormats), ".evo", 8, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kQxsFormats), ".qxs", 47, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate47), 1.2, 3.0,
     "%s:\tBit per sample of QXS is over range. (Range:1.2 ~ 3.0)", false},
    {FORMATS(kQxoFormats), ".qxo", 64, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate64), 0.5, 2.0,
     "%s:\tBit per sample of QXO is over range. (Range:%1.1f ~ %1.1f)", true},
    {FORMATS(kQxlFormats), ".qxl", 80, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate80), 0.5, 3.0,
     "%s:\tBit per sample of QXL is over range. (Range:%1.1f ~ %1.1f)", true},
    {FORMATS(kQxvFormats), "", 96, E_BitRateRule::QxvFixed, offsetof(S_EncoderParams, bitRate96), 0, 0,
     "%s:\tBit per sample of QXV is over range. (Fixed: 0.3, 0.7, and 0.8)", false},
    {FORMATS(kImaFormats), ".ima", 128, E_BitRateRule::None, 0, 0, 0, nullptr, false},
    {FORMATS(kQxosFormats), ".qxos", 144, E_BitRateRule::Range, offsetof(S_EncoderParams, bitRate144), 1.0, 3.0,
     "%s:\tBit per sample of QXOS is over range. (Range:%1.1f ~ %1.1f)", true},
    {FORMATS(kQxaFormats), ".qxa", 224, E_BitRateRule::None, 0, 0, 0, nullptr, false},
};

#undef FORMATS

struct S_QxvRate {
    double low, high;
    const char* extension;
};
constexpr S_QxvRate kQxvRates[] = {
    {0.299, 0.301, ".qxv"},
    {0.699, 0.701, ".qxv53"},
    {0.799, 0.801, ".qxv63"},
};

}  // namespace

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

float GetBitRate(const S_EncoderParams& params, const S_FormatEntry& entry) {
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&params) + entry.bitRateOffset, sizeof value);
    return value;
}

void SetBitRate(S_EncoderParams& params, const S_FormatEntry& entry, float value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&params) + entry.bitRateOffset, &value, sizeof value);
}

std::string BitRateRangeMessage(const S_FormatEntry& entry, const std::string& name) {
    if (!entry.rangeMessage) return "";
    if (entry.messageShowsRange) return StringFormat(entry.rangeMessage, name.c_str(), entry.low, entry.high);
    return StringFormat(entry.rangeMessage, name.c_str());
}
