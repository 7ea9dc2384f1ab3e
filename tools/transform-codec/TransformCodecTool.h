// transform-codec: a WAV to frames and back, with the codec library (a developer tool).
//
//   transform-codec enc [--size 320|160] [--standard] IN.wav BITS OUT.frames
//   transform-codec dec [--size 320|160] [--standard] IN.frames BITS OUT.wav
//
// enc reads a mono 16-bit WAV and writes the frames back to back as the library exports produce
// them (BITS / 8 bytes each, 16-bit words little-endian); a last partial frame is padded with
// silence. --size 320 (the default) is quorixenc.so's build: the input is scaled by 3/4 first;
// --size 160 is lumbraenc.so's. dec decodes such a file into a mono 16-bit WAV at 16 kHz (320) or
// 8 kHz (160; with the floating-point test decoder). --standard writes and checks the standard's
// frames (fill bits 1) instead of ours.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace transform_tool {

// Runs one command (args without the program name); answers the exit code: 0 done, 1 failed,
// 2 usage.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace transform_tool
