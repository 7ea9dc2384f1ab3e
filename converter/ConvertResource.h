// ConvertResource: turns one queued resource into one file in a chip format.
//
// It names the output ("Audio_" + the resource's upper-cased name + the format's extension, in
// the output folder), picks codec and bit rate from the format table, runs the source through
// the preparation steps that each leave an intermediate WAV beside the resource (LED/PWM event
// wave of a .WIO source, equalizer, resampling, pre-emphasis, gain), checks the user events and
// reports them as an "Evts" result, has the outside encoder (Ravelenc.so beside the program)
// write the output, fixes up its header, appends the encoder's companion files and deletes every
// intermediate file, whatever happened. Messages go to the job's message window.
//
//   std::string output;
//   uint16_t code = 0;
//   int ok = ConvertResource(&window, "/p/", &context, &record, output, code);
#pragma once

#include <cstdint>
#include <string>

#include "converter/FormatTable.h"
#include "converter/MergeROMLocator.h"
#include "converter/PrjStatResInfo.h"
#include "platform/MessageTarget.h"

// A converter's work folders for intermediate files: the temporary folder's
// "resforge-<pid>-XXXXXX", so the folders of a converter that was killed can be told by their
// process and removed once it is gone (platform::RemoveTempDirectoriesOfGoneProcesses).
inline constexpr char kWorkFolderPrefix[] = "resforge-";

// Converts the record's resource. outputPath receives the output path; formatCode (set to 0 by
// the caller) the final format code. Answers 1, or 0 when a step reported an error.
int ConvertResource(platform::WindowHandle window, const std::string& outputFolder, C_MergeROMLocator* context,
                    C_PrjStatResInfo* record, std::string& outputPath, uint16_t& formatCode);

// The same with the outside components (Ravelenc.so, Sonalib.so) and "BuilderRVB.ini" taken from
// componentFolder (with a trailing separator) instead of the program's folder.
int ConvertResourceWith(const std::string& componentFolder, platform::WindowHandle window,
                        const std::string& outputFolder, C_MergeROMLocator* context, C_PrjStatResInfo* record,
                        std::string& outputPath, uint16_t& formatCode);

// The suffixes of the intermediate files beside the resource (resource path without extension
// + suffix), in step order.
constexpr const char* kColorEventSuffix = ".ce.wio";
constexpr const char* kEventWaveSuffix = "@_.WAV";
constexpr const char* kEqualizerSuffix = "_@EQFilter@_";
constexpr const char* kResampleSuffix = "_@Resample@_.WAV";
constexpr const char* kPreEmphasisSuffix = ".emp.wav";
constexpr const char* kGainSuffix = ".db.wav";
