// The two settings files of a conversion:
//  - "BuildInfo.bin" in the project folder, written by the outside build tool: sixteen
//    little-endian int32 words (64 bytes) with the silence values, encoder parameters, the pin
//    source of .WIO resources and the temp-file list choice;
//  - "BuilderRVB.ini" beside the converter, section "Setting": "SkipPreemphasize" and
//    "Shift12PCM" (both default 0).
//
//   S_EncoderParams enc = DefaultEncoderParams();
//   int range = 0, length = 10, reserved = 0, wioPinSource = 1, choice = 0;
//   if (!ReadBuildInfo(&enc, path, &range, &length, &reserved, &wioPinSource, &choice)) { ...defaults... }
#pragma once

#include <cstdint>
#include <string>

#include "jobformats/EncoderParams.h"

constexpr const char* kBuildInfoFileName = "BuildInfo.bin";
constexpr const char* kBuilderSettingsFileName = "BuilderRVB.ini";
constexpr size_t kBuildInfoWords = 16;

// Reads "BuildInfo.bin" at path. Words go, in file order: 0 and then 1 to the silence PCM range
// (word 1 wins), 2 to the silence limit length, 3-9 to encoder offsets 0-24, 10 and 11 to their
// outputs, 12-14 to encoder offsets 28-36, 15 to the temp-file list choice. A shorter file
// fills the words it holds. Answers 1 when the file was opened, else 0 with nothing touched.
int ReadBuildInfo(S_EncoderParams* encoder, const std::string& path, int32_t* silencePcmRange,
                  int32_t* silenceLimitLength, int32_t* reservedWord, int32_t* wioPinSource, int32_t* tempListChoice);

struct S_BuilderSettings {
    int skipPreemphasize = 0;
    int shift12PCM = 0;
};

// Reads "BuilderRVB.ini" in the folder (with or without a trailing separator); a missing file or
// key reads 0.
S_BuilderSettings ReadBuilderSettings(const std::string& folder);
