// The job formats' table: for each job format ("Fmt") the output extension, the codec id handed to
// the outside encoder, for the transform codecs the S_EncoderParams field that holds the bit rate
// with its accepted range and the text of the range error, and what a designer reads of it
// (FormatDescription.h). Adding a format is one row here and its codec. The converter converts by
// it, the build tool names its outputs by it, and the resource page offers and checks its rows by
// it; beside it, the ranges of a job's other values and the output names of a resource.
//
//   const S_FormatEntry* entry = FindFormatEntry(62);   // ".qxo", codec 64, offset 8, 0.5 .. 2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "jobformats/EncoderParams.h"

constexpr int kMelodyFormat = 9;
constexpr int kMelodyCodec = -1;
constexpr int kQxvFormat = 64;
constexpr int kQxsFormat = 61;
// The codec of the 12-byte IMA ADPCM container of the pcmpack codec: the outside encoder writes it
// in its final form, so the converter publishes it as it is.
constexpr int kPcmPackCodec = 224;
// The one job format whose sound is coded without the converter's pre-emphasis (P16's 30; its
// twin 40 runs it): every other format with samples runs it first.
constexpr int kNoPreEmphasisFormat = 30;

// How a format's bit rate is checked.
enum class E_BitRateRule {
    None,      // the codec has no bit rate
    Range,     // low <= rate <= high, else the message
    QxvFixed,  // one of three fixed values, each with its own extension
};

struct S_FormatEntry {
    std::initializer_list<int> formats;  // the job formats of the row
    const char* name;                    // what a user calls the row's format ("QXO")
    const char* extension;
    int codec;  // kMelodyCodec for the melody road
    E_BitRateRule rule = E_BitRateRule::None;
    size_t bitRateOffset = 0;  // offset of the float field in S_EncoderParams
    double low = 0, high = 0;
    // printf format of the range error: the resource name first, then low and high when the
    // text shows them.
    const char* rangeMessage = nullptr;
    bool messageShowsRange = false;
    // What a designer reads of the row: its coding, and for a row without a bit rate the coding's
    // bits a sample.
    const char* coding = "";
    const char* bits = nullptr;
    bool ownCoding = false;  // a coding of this toolchain's encoder stand-in, not a chip's
};

// A job format as a user picks it: its id and the name of its row.
struct S_FormatChoice {
    int format;
    const char* name;
};
// Every job format the converter converts, in table order.
std::vector<S_FormatChoice> FormatChoices();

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

// The output-file extension of a job format; "" for format 64 with a bit rate that has none.
// Formats the converter does not convert give ".bin" with `converted` false. A bit rate of 0
// stands for the encoder's default.
std::string OutputExtensionForFormat(int format, float bitRate, bool* converted = nullptr);

// The resource's file name without folder and extension (both separators accepted).
std::string ResourceBaseName(const std::string& path);
// The resource's file name with its extension.
std::string ResourceFileName(const std::string& path);
// The folder part of a path with a trailing separator; "" when it has none.
std::string FolderOfPath(const std::string& path);

// The output path of a resource without the extension: outputFolder + "Audio_" + its
// upper-cased base name. Companion files share it.
std::string OutputPrefix(const std::string& outputFolder, const std::string& resource);

// The output file's name of a resource (no folder): "Audio_WELCOME.p16", with the format's
// extension at the encoder's default bit rate. Two resources of one output name write one file.
std::string OutputFileName(const std::string& resource, int format);
// True when the resource's name gives an output name of plain letters, digits and underscores
// only, the names a chip's firmware tables take as they are.
bool IsPlainOutputName(const std::string& resource);

// The ranges of a job's resample rate (0 keeps the source's rate) and volume boost. Every chip
// format stores the sample rate in 16 bits, so no resampling target above the maximum can be
// encoded; a boost beyond the 16-bit sample's dynamic range only clips or silences the sound.
constexpr int kMaxResampleRate = 65535;
constexpr double kMinBoostDb = -96.0;
constexpr double kMaxBoostDb = 96.0;

// The most channels a source sound may have. Every chip format holds one or two and the steps
// before the encoder mix more down, but each channel costs the resampler state of its own, so a
// header claiming thousands would cost gigabytes before a sample was read.
constexpr int kMaxSourceChannels = 256;

// The most data bytes of the WAV files the steps before the encoder hand the sound on in: a 32-bit
// RIFF size holds the data and a plain header.
constexpr int64_t kMaxWaveDataBytes = int64_t{UINT32_MAX} - 36;

// The data bytes of the largest such file for `frames` of `frameBytes` at `sourceRate`: at the
// job's `targetRate` (0 keeps the rate), the frames as they are or as 16-bit mono, whichever is larger.
int64_t PreparedDataBytes(int64_t frames, uint32_t frameBytes, uint32_t sourceRate, int targetRate);

// The error text of a rate, boost, source channel count or prepared data size out of range for a
// resource name (file name without extension); "" when the value is in range.
std::string ResampleRangeMessage(const std::string& name, int rate);
std::string BoostRangeMessage(const std::string& name, double dB);
std::string ChannelRangeMessage(const std::string& name, int channels);
std::string DataSizeRangeMessage(const std::string& name, int64_t bytes);
