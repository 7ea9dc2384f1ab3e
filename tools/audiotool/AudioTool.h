// audiotool: a developer's window on the audio library.
//
//   audiotool info FILE              detected format id, sample format, length, events, silence
//                                    regions and chunks of any file the registry opens
//   audiotool convert IN ID OUT      IN (any readable format) saved in the format of id ID
//   audiotool decode IN OUT.wav      IN (any readable format) saved as a plain WAV file
//
// Exit codes: 0 success, 1 the operation failed (the reason on standard error), 2 usage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace audiotool {

// Runs one command; `args` are the arguments after the program name.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace audiotool
