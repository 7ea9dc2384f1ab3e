// The CLP speech coder: code-excited linear prediction on frames of 192 samples (three subframes
// of 64), ten LSFs in three split codebooks, a fractional pitch lag and gain per subframe and one
// to three four-pulse codebook stages per subframe. The number of stages is the mode, and each
// mode has a fixed frame size of 8 + 6 x mode bytes (14, 20, 26).
//
// A frame file is a plain run of frames, each a list of 16-bit little-endian words:
//
//   w0  bit 0 = 1 (speech frame), bits 1-9 subframe-0 lag code (lag - 16) * 4 + (frac & 3),
//       bits 10-14 subframe-1 lag delta code
//   w1  byte 2 = LSF codebook 1 index, byte 3 = LSF codebook 2 index
//   w2  byte 4 = LSF codebook 3 index, bits 8-12 subframe-2 lag delta code
//   w3  bits 0-4, 5-9, 10-14 pitch-gain indexes of subframes 0, 1, 2
//   then word 4 + j + 3s for stage s of subframe j: bits 0-5 pulse set, 6-11 gain index,
//   12-15 pulse signs (1 = negative)
//
// The coded output lags the input by 30 samples. Each call starts from a fresh coder state.
//
//   std::vector<uint8_t> frames;
//   ClpEncode(samples.data(), samples.size(), 2, frames);        // 20 bytes per 192 samples
//   std::vector<int16_t> back(frames.size() / 20 * 192);
//   ClpDecode(frames.data(), frames.size(), 2, back.data(), back.size(), nullptr);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kClpFrameSamples = 192;
inline constexpr int kClpCodedDelay = 30;

// Frame size in bytes of a mode (1..3), 0 for any other mode.
size_t ClpFrameBytes(int mode);

// Codes floor(count / 192) frames of samples; false for a mode outside 1..3.
bool ClpEncode(const int16_t* samples, size_t count, int mode, std::vector<uint8_t>& frames);
// Decodes the whole frames of a frame stream (a trailing partial frame is ignored), storing at
// most capacity samples. Answers 1, or 0 for a mode outside 1..3 or when samples did not fit;
// produced (when given) receives the number of samples stored.
int ClpDecode(const uint8_t* frames, size_t bytes, int mode, int16_t* samples, size_t capacity, size_t* produced);

// Codes samples into a new frame file at path. Answers 0 for a mode outside 1..3, a file that
// cannot be created or a short write (the partly written file is removed), else 1.
int ClpEncodeFile(const int16_t* samples, uint32_t count, int mode, const char* path);
// Decodes a frame file into samples (at most capacity). Answers 0 for a mode outside 1..3, a file
// that cannot be opened, or when the samples did not fit (the file is still read to its end).
int ClpDecodeFile(const char* path, int mode, int16_t* samples, uint32_t capacity);

// The unquantised LSFs (0..16383 for 0..pi) the encoder's analysis finds in each whole frame, in
// order; for training the LSF codebooks.
std::vector<std::vector<int16_t>> ClpAnalyseLsfs(const int16_t* samples, size_t count);
