// What a designer reads of a job format, from its row of the job formats' table (FormatTable.h): its
// name, coding, bits a sample (or, for the transform codings, the bit rate a build uses) and which
// chips take it.
//
//   BuildBitRate(64);            // 0.8: the encoder's default, so ".qxv63"
//   FormatDescription(47);       // "MD4 (47): MDPCM speech coding, ... Chips: ..."
//   FormatSummary(64);           // "0.8 bits a sample, .qxv63"
#pragma once

#include <string>

// The bits a sample a build of a tool project codes the format with: a tool project names no bit
// rate, so the converter takes its encoder's default for the row. 0 for a format without a bit
// rate (and for one the converter does not convert).
double BuildBitRate(int format);

// One line on the format's output: "4 bits a sample, .md4" or, for a format with a bit rate,
// "1.0 bits a sample (0.5 to 2.0), .qxo"; "" for a format the converter does not convert.
std::string FormatSummary(int format);

// A few lines for a tooltip or a guide: "LP8 (2): ..." with the coding, the bits a sample or the
// bit rate the build uses, the output's extension, whether the converter's pre-emphasis runs before
// the coding (P16's 30 writes the samples as they are, its 40 runs it), the job formats converted
// alike and the chips that take it. For a format the converter does not convert, a line that says so.
std::string FormatDescription(int format);
