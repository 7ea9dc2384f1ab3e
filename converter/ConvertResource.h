// ConvertResource: turns one queued resource into one file in a chip format. It names the
// output ("Audio_" + the resource's upper-cased name + the format's extension, in the output
// folder), converts, and reports through the job's message window.
//
// This build does not hold the conversion pipeline yet: a resource whose format needs a
// conversion is reported as failed with the converter's failure line, and nothing is written.
#pragma once

#include <cstdint>
#include <string>

#include "converter/MergeROMLocator.h"
#include "converter/PrjStatResInfo.h"
#include "platform/MessageTarget.h"

// The output-file extension of a job format; "" for format 64 with a bit rate that has none.
// Formats the converter does not convert give ".bin" with `converted` false.
std::string OutputExtensionForFormat(int format, float bitRate, bool* converted = nullptr);

// The resource's file name without folder and extension (both separators accepted).
std::string ResourceBaseName(const std::string& path);
// The resource's file name with its extension.
std::string ResourceFileName(const std::string& path);
// The folder part of a path with a trailing separator; "" when it has none.
std::string FolderOfPath(const std::string& path);

// Converts the record's resource. outputPath receives the output path; formatCode (set to 0 by
// the caller) the final format code. Answers 1, or 0 when a step reported an error.
int ConvertResource(platform::WindowHandle window, const std::string& outputFolder, C_MergeROMLocator* context,
                    C_PrjStatResInfo* record, std::string& outputPath, uint16_t& formatCode);
