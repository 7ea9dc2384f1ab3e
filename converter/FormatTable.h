// The converter's format table: for each job format ("Fmt") the output extension, the codec id
// handed to the outside encoder and, for the transform codecs, the S_EncoderParams field that
// holds the bit rate with its accepted range and the text of the range error.
//
//   const S_FormatEntry* entry = FindFormatEntry(62);   // ".qxo", codec 64, offset 8, 0.5 .. 2.0
#pragma once

#include <cstddef>
#include <string>

#include "converter/EncoderParams.h"

constexpr int kMelodyFormat = 9;
constexpr int kMelodyCodec = -1;
constexpr int kQxvFormat = 64;
constexpr int kQxsFormat = 61;

// How a format's bit rate is checked.
enum class E_BitRateRule {
    None,     // the codec has no bit rate
    Range,    // low <= rate <= high, else the message
    QxvFixed, // one of three fixed values, each with its own extension
};

struct S_FormatEntry {
    const int* formats;  // the job formats of the row
    size_t formatCount;
    const char* extension;
    int codec;                // kMelodyCodec for the melody road
    E_BitRateRule rule;
    size_t bitRateOffset;     // offset of the float field in S_EncoderParams
    double low, high;
    // printf format of the range error: the resource name first, then low and high when the
    // text shows them.
    const char* rangeMessage;
    bool messageShowsRange;
};

// The row of a job format; null for a format the converter does not convert (the output then
// gets ".bin" and nothing is written).
const S_FormatEntry* FindFormatEntry(int format);

// The QXV extension of a bit rate: ".qxv" for 0.3, ".qxv53" for 0.7, ".qxv63" for 0.8 (each
// with a tolerance of 0.001); "" for any other rate.
std::string QxvExtension(double bitRate);

// The bit-rate field of a row inside the (packed) parameter block.
float GetBitRate(const S_EncoderParams& params, const S_FormatEntry& entry);
void SetBitRate(S_EncoderParams& params, const S_FormatEntry& entry, float value);

// The range-error text of a row for a resource name (file name without extension).
std::string BitRateRangeMessage(const S_FormatEntry& entry, const std::string& name);
