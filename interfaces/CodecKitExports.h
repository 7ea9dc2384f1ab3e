// Exports of the speech codec kits the audio library's CLP-family file classes load for each save
// (Mcpkit.so, Mvpkit.so, Wlpckit.so, Sbkit.so, Esbkit.so, beside the library's module). Every
// value crosses as a 32-bit number, every path as an 8-bit (UTF-8) text; the kits keep no state
// between calls.
//
// Frame files the kits write and the library reads:
//   Mcpkit, Mvpkit  u16 frame size in bytes, u16 samples per frame, then the frames; a frame whose
//                   first byte has the low nibble 5 is 2 bytes longer than the frame size.
//   Wlpckit         7-byte header {u8 unused, u16 long frame bytes, u16 short frame bytes, u16
//                   samples per frame}, then frames: the short part, and the rest of a long frame
//                   when bit 3 of the frame's byte 4 is clear.
//   Sbkit           a 20-byte codec header, then the frames; beside it "<frame file>.fpt" with one
//                   u16 per frame, its length in 16-bit words (0: the rest of the file).
//   Esbkit          a 44-byte codec header, then the frames; the ".fpt" file starts with one byte
//                   that is not a length, then one byte per frame (length in words, 0: the rest).
#pragma once

#include <cstdint>

extern "C" {

// Mcpkit "MCP_GetFrameSize", Mvpkit "MVP_GetFrameSize": the low 16 bits of *frameSize are the
// samples per frame of the codec mode (0 or 1).
using KitGetFrameSizeFn = int32_t (*)(int32_t codecMode, int32_t* reserved, int32_t* frameSize);
// "MCP_Encode", "MVP_Encode": codes `count` samples (the buffer is padded to whole frames) into a
// frame file. Nonzero on success.
using KitEncodeFn = int32_t (*)(const int16_t* samples, int32_t count, int32_t codecMode, const char* framePath);
// "MCP_Decode", "MVP_Decode": decodes a frame file into at most `capacity` samples. Nonzero on
// success.
using KitDecodeFn = int32_t (*)(const char* framePath, int32_t codecMode, int16_t* samples, int32_t capacity);

// Wlpckit "GetFrameSize": the low 16 bits of *frameSize are the samples per frame.
using WlpcGetFrameSizeFn = int32_t (*)(int32_t zero, int32_t* reservedA, int32_t* reservedB, int32_t* frameSize);
// Wlpckit "Encode": codes `count` samples (a whole number of frames) in coding mode 3; `option`
// is the low byte of the file's codec option. Nonzero on success.
using WlpcEncodeFn = int32_t (*)(const int16_t* samples, int32_t count, int32_t mode, const char* framePath,
                                 int32_t option);
// Wlpckit "Decode": decodes a frame file into `count` samples. Nonzero on success.
using WlpcDecodeFn = int32_t (*)(const char* framePath, int32_t mode, int16_t* samples, int32_t count);

// Sbkit "EncodeByBitRate": codes a 16-bit mono WAV into a frame file and its ".fpt" file at about
// `bitRate` bits per second. 0 or more on success, negative on failure.
using SbEncodeFn = int32_t (*)(const char* wavPath, const char* framePath, int32_t bitRate, int32_t thirteen,
                               int32_t flag);
// Esbkit "ESB_Encode": as Sbkit's, with the frame-length file named by the caller.
using EsbEncodeFn = int32_t (*)(const char* wavPath, const char* framePath, const char* lengthPath, int32_t bitRate,
                                float parameter, float flag);
// Sbkit "Decode", Esbkit "ESB_Decode": decodes a frame file into a 16-bit mono WAV. 0 or more on
// success, negative on failure.
using SbDecodeFn = int32_t (*)(const char* framePath, const char* wavPath, int32_t zero);

}  // extern "C"
