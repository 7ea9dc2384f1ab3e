// Exports of pcmpack.so, the IMA ADPCM codec DLL, as a host looks them up with dlsym.
//
// The container: a 12-byte header {u16 tag 0x00E0; u16 caller's parameter; u32 data bytes D =
// (samples + 1) / 2, or 0xFFFFFFFF for a stream without data; u16 samples per block (32); u16 0},
// D bytes of 4-bit codes (two per byte, the earlier sample in the low nibble, blocks of 16 bytes
// with no block headers: predictor and step index run on from block to block), then the sample
// count as u32. All numbers little-endian.
//
//   auto encode = reinterpret_cast<PcmPackEncodeFn>(dlsym(lib, "EncodeProcessDll"));
//   encode(samples, sampleCount * 2, 0x1234, &sink);
#pragma once

#include "interfaces/ByteSink.h"

#include <cstdint>

extern "C" {

// Encodes byteLength / 2 16-bit samples and writes the container through `out`: the header in one
// write, each block in one write, then the sample count. Writes nothing at all when the input is
// unusable (null samples, negative length, null sink); stops at the first write the sink refuses.
using PcmPackEncodeFn = void (*)(const int16_t* pcm, int byteLength, int parameter, I_ByteSink* out);

// Decodes a container of containerLength bytes, writing each block's samples (16-bit little-endian)
// through `out` in one write. Answers the header's parameter (0..65535) after a decode, 1 for a
// stream without data, and 0 when the container is not one of ours or its sizes do not agree with
// its length (nothing is written then) or when the sink refuses a write.
using PcmPackDecodeFn = int (*)(const unsigned char* container, int containerLength, I_ByteSink* out);

void EncodeProcessDll(const int16_t* pcm, int byteLength, int parameter, I_ByteSink* out);
int DecodeProcessDll(const unsigned char* container, int containerLength, I_ByteSink* out);
}
