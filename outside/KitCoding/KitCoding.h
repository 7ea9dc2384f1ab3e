// The coding behind the speech codec kit stand-ins (Mcpkit, Mvpkit, Wlpckit, Sbkit, Esbkit). The
// frame files follow interfaces/CodecKitExports.h; what the frames hold is ours:
//
//   CLP kits (Mcpkit, Mvpkit)  header {u16 frame bytes, u16 192}; a frame is the byte 0x01 and one
//                              CLP frame (audio/codecs/clp/ClpCodec.h) of the kit's CLP mode.
//   Wlpckit                    header {0, u16 8 + CLP frame bytes, u16 8, u16 192}; a frame opens
//                              with 8 bytes {'W', CLP mode, 0, 0, flags, 0, 0, 0}: flags bit 3 set
//                              marks a quiet frame (digital silence, decoded as 0) that ends
//                              there, otherwise one CLP frame follows.
//   Block coder (Sbkit, Esbkit) header {tag, u32 rate, u32 samples, u32 bit rate, u16 samples per
//                              frame, zeros to its size}; a frame is {u8 bits b, u8 shift 1..16,
//                              b-bit codes q LSB first, padded to a whole word}: first-order DPCM,
//                              x = 7/8 x' + (2q + 1) << (shift - 1). b is the rate's nearest (1..16).
//
// Each call answers its kit's failure form itself; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kitcoding {

constexpr int32_t kClpFrameSamples = 192;

// CLP kits: codes `count` samples (padded with zeros to whole frames) in the CLP mode into a frame
// file; decodes one into at most `capacity` samples. 1 or 0.
int ClpKitEncode(const int16_t* samples, int32_t count, int clpMode, const char* path);
int ClpKitDecode(const char* path, int clpMode, int16_t* samples, int32_t capacity);

// Wlpckit: the CLP mode is the option byte when it is 1..3, else 3. 1 or 0.
int WlpcEncode(const int16_t* samples, int32_t count, const char* path, int32_t option);
int WlpcDecode(const char* path, int16_t* samples, int32_t count);

// How a block-coder kit lays out its files.
struct S_BlockLayout {
    const char* tag;        // 4 characters
    uint32_t headerSize;    // 20 or 44
    uint16_t frameSamples;  // 1024 or 128
    bool byteLengths;       // ".fpt": a lead byte, then one byte per frame; else u16 per frame
};

// Codes a 16-bit mono WAV into a frame file and its frame-length file (the last frame's entry is
// 0). 0 on success, negative on failure.
int32_t BlockEncode(const S_BlockLayout& layout, const char* wavPath, const char* framePath,
                    const std::string& lengthPath, int32_t bitRate);
// Decodes a frame file into a 16-bit mono WAV. 0 on success, negative on failure.
int32_t BlockDecode(const S_BlockLayout& layout, const char* framePath, const char* wavPath);

// Writes samples as a 16-bit mono WAV; false when it cannot.
bool WriteWav(const char* path, std::vector<int16_t>& samples, uint32_t rate);

}  // namespace kitcoding
