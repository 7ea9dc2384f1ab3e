// Helpers shared by the transform codec tests: the reference model's files and whole-signal encoding.
#pragma once

#include "FrameGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace codec_test {

// The model's input <name>.pcm (16-bit little-endian samples); empty when missing.
std::vector<int16_t> ReadPcm(const std::string& name);
// The model's frames <name>.<mode>.<bits>.frames; empty when missing.
std::vector<uint8_t> ReadFrames(const std::string& name, const std::string& mode, int bits);
// Encodes every whole frame of pcm with a fresh encoder; the frames' words as little-endian bytes.
std::vector<uint8_t> EncodeAll(const transform::S_FrameGeometry& geometry, transform::S_CodecOptions options,
                               int bits, const std::vector<int16_t>& pcm);
// The words of one frame as little-endian bytes.
std::vector<uint8_t> WordsToBytes(const uint16_t* words, int count);

}  // namespace codec_test
