// audiotool: a developer's window on the audio library.
//
//   audiotool info FILE              detected format id, sample format, length, events, silence
//                                    regions and chunks of any file the registry opens
//   audiotool convert IN ID OUT      IN (any readable format) saved in the format of id ID
//   audiotool decode IN OUT.wav      IN (any readable format, or a converter output with its
//                                    12-byte header) saved as a plain WAV file
//   audiotool events IN.wav OUT.wav POS:MAIN:SUB...
//                                    IN copied with user events added (POS in samples)
//
// Exit codes: 0 success, 1 the operation failed (the reason on standard error), 2 usage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace audiotool {

// Runs one command; `args` are the arguments after the program name.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A chunk's 4 id bytes (not terminated) as exactly four characters: printable ASCII as it
// stands, any other byte and the backslash as \xHH.
std::string ChunkIdText(const char* id);

}  // namespace audiotool
