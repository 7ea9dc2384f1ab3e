// Exports of the transform encoder libraries, as a host looks them up with dlsym:
// quorixenc.so (320-sample frames, 16 kHz) and lumbraenc.so (160-sample frames, 8 kHz).
//
// All exports are plain extern "C" functions (x86-64 Linux has a single calling convention).
// Calling order: Init once per stream (stores the budget, clears the history), then Main once per
// frame in stream order; Init again starts a new stream. Each library keeps one encoder in
// process globals, so one stream is encoded at a time per process, from one thread.
//
// Budgets: bitsPerFrame must be positive and a multiple of 16, at most 960 for quorixenc (48 kbit/s
// at 16 kHz) and 480 for lumbraenc; 480 and 640 are the usual quorixenc budgets (24 and 32 kbit/s).
// After a refused Init, and before any Init, Main writes nothing.
//
// Frame layout: bitsPerFrame bits in bitsPerFrame / 16 16-bit words, the first bit in the most
// significant bit of word 0, the words stored little-endian (so a byte output holds word 0's low
// byte first). Fields: the region-0 power index + 7 in 5 bits, the Huffman-coded power
// differences of the further regions, the categorization control in 4 bits, the coefficient codes
// of each region in order; the bits after the last coded bit are 0.
//
//   auto init = reinterpret_cast<QuorixEncodeInitFn>(dlsym(lib, "QuorixCodec_Encode_Init"));
//   auto encode = reinterpret_cast<QuorixEncodeMainFn>(dlsym(lib, "QuorixCodec_Encode_Main"));
//   init(640);
//   int bytes = encode(samples320, words40);  // 80; samples320 now holds the scaled input
#pragma once

#include <cstdint>

extern "C" {

// quorixenc: answers 0 (also for a refused budget, which only leaves the encoder without one).
using QuorixEncodeInitFn = int (*)(int bitsPerFrame);

// quorixenc: scales the caller's 320 samples in place, each x becoming (x >> 2) + (x >> 1), encodes
// them and writes bitsPerFrame / 16 words to `out`. Answers bitsPerFrame / 8, or 0 (writing
// nothing, changing nothing) without a usable budget or with a null pointer.
using QuorixEncodeMainFn = int (*)(int16_t* pcm, int16_t* out);

// quorixenc: decodes one frame of bitsPerFrame / 8 bytes from a fresh decoder into 320 samples at
// `out`, then stores 164 int16 values at `state`: the 160 overlap samples the next frame would
// add, then the four noise generator seeds. The encoder's state is not touched.
using QuorixPreDecodeFrame0Fn = void (*)(int bitsPerFrame, const unsigned char* frame, int16_t* out, int* state);

// lumbraenc: stores the budget and clears the history (a refused budget leaves none).
using LumbraEncodeInitFn = void (*)(int bitsPerFrame);

// lumbraenc: encodes 160 samples (left unchanged) and writes bitsPerFrame / 8 bytes to `out`.
using LumbraEncodeMainFn = void (*)(const int16_t* pcm, unsigned char* out);

int QuorixCodec_Encode_Init(int bitsPerFrame);
int QuorixCodec_Encode_Main(int16_t* pcm, int16_t* out);
void QuorixCodec_PreDecodeFrame0(int bitsPerFrame, const unsigned char* frame, int16_t* out, int* state);
void LumbraCodec_Encode_Init(int bitsPerFrame);
void LumbraCodec_Encode_Main(const int16_t* pcm, unsigned char* out);
}
