// ImaEncodeRun: the IMA ADPCM encoder of a whole run of samples, for the pcmpack stream. It gives
// exactly the codes ImaAdpcmEncodeSample gives sample by sample and leaves the channel in the same
// state, only faster: the per-sample work is one short chain of compare-and-pick steps without a
// branch on the data.
//
//   S_ImaAdpcmChannel ch;
//   uint8_t codes[(kCount + 1) / 2];
//   ImaEncodeRun(ch, samples, kCount, codes);   // samples may be unaligned
#pragma once

#include "audio/model/ImaAdpcm.h"

#include <cstdint>

// Most threads one run is coded on.
inline constexpr int kMaxEncodeThreads = 4;

// Encodes `count` (>= 0) 16-bit samples read from `pcm` (any alignment) into (count + 1) / 2
// bytes, two codes a byte with the earlier sample in the low nibble; an odd count leaves the last
// high nibble 0. `ch` carries the predictor and step index in and out. A run of at least 2^17
// samples is coded in parts, two at a time, on up to `threads` threads (at most
// kMaxEncodeThreads); the codes are the same whatever the number of threads.
void ImaEncodeRun(S_ImaAdpcmChannel& ch, const void* pcm, int count, uint8_t* codes, int threads = 1);
