// ConvertResource: turns one queued resource into one file in a chip format.
//
// It names the output ("Audio_" + the resource's upper-cased name + the format's extension, in
// the output folder), picks codec and bit rate from the format table, runs the source through
// the preparation steps that each write an intermediate WAV (LED/PWM event wave of a .WIO
// source, equalizer, resampling, pre-emphasis, gain), checks the user events and reports them as
// an "Evts" result, has the outside encoder (Ravelenc.so beside the program) write its draft,
// fixes up the draft's header and gives it the output's name with the encoder's companion files
// in one safe replace. Messages go to the job's message window.
//
// Where the intermediate files live: in the job's folder, a private folder (mode 0700) in the
// temporary folder named kWorkFolderPrefix + the converter's pid + "-XXXXXX". Each thread that
// converts has its own, made at its first job and removed with the thread (the main thread's
// when the process ends, or on SIGINT, SIGTERM, SIGHUP and SIGPIPE). No step writes beside the
// resource or the output; the serial-LED file of a .WIO source's event wave is made in the job's
// folder too. When a job ends, whatever way it ends, its folder is emptied but for two regular
// files kept for the thread's next job to write over, since writing over a file costs the file
// system far less than making one: the encoder's draft ("encoded" + the output's extension), and
// "spare", the pre-emphasis file the job wrote over in place (WrittenOverFile.h). The folders of
// a converter that was killed are swept by the build tool at its next build
// (platform::RemoveTempDirectoriesOfGoneProcesses, by the pid in their names).
//
//   std::string output;
//   uint16_t code = 0;
//   int ok = ConvertResource(&window, "/p/", &context, &record, output, code);
#pragma once

#include <cstdint>
#include <string>

#include "jobformats/FormatTable.h"
#include "converter/MergeROMLocator.h"
#include "converter/PrjStatResInfo.h"
#include "platform/MessageTarget.h"

// The start of a converter's job folders' names (see above): the pid after it tells the folders
// of a converter that is gone.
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

// The suffixes of the intermediate files in the job's folder (the folder + the resource's name
// without extension + suffix), in step order.
constexpr const char* kColorEventSuffix = ".ce.wio";
constexpr const char* kEventWaveSuffix = "@_.WAV";
constexpr const char* kEqualizerSuffix = "_@EQFilter@_";
constexpr const char* kResampleSuffix = "_@Resample@_.WAV";
constexpr const char* kPreEmphasisSuffix = ".emp.wav";
constexpr const char* kGainSuffix = ".db.wav";
