// The encoder behind Ravelenc.so and the reader of the files it leads to.
//
// The encoder writes the converter's encoder file: a 4-character tag, a u16 W (the sample rate),
// a u32 X (the sample count) and the coded stream; the converter then fixes it up into the
// final 12-byte header {u16 code, u16 rate, u32 data size, u32 sample count} + stream. Which
// codec ids are encoded, and how, is the table in the source:
//
//   codec  tag     stream                                             final code in the file
//   5      "WP16"  16-bit signed PCM, little-endian                   5
//   14     "WLP8"  8-bit companded PCM (Compand8), one byte a sample   14
//   7      "WMD4"  MDPCM of the audio library (frames 65/17, 12-bit   7
//                  samples, guard on, end byte 255)
//   128    "WIMA"  IMA ADPCM codes, two a byte (earlier sample in the 128
//                  low nibble), then a u16 0 end mark
//   8      "WEVS"  as 128; a ".seg" companion                         9
//   47     "WQXS"  transform stream at params offset 4                47, or 32 (192 looped)
//   64     "EQXO"  transform stream at offset 8, end record; ".evo"   65, 161, or 66 (162 looped)
//                  and ".seg" companions when offset 32 is 1
//   80     "EQXL"  transform stream at offset 16                      81
//   96     "WQXV"  transform stream at offset 20                      96, or 112 (0.7 and 0.8)
//   144    "EQOS"  transform stream at offset 36, end record; ".evo"  178
//                  and ".seg" companions
//   224    none    the 12-byte IMA ADPCM container of pcmpack, already in its final form (its
//                  parameter field holds the sample rate)
//
// Transform stream: u16 bits per frame (the job's bits per sample x 320, in whole 16-bit words),
// then one frame of the 320-sample transform coder for every 320 samples and one more (the
// coder's delay), each frame's words little-endian; a higher rate never gives a smaller file.
// End record: u16 0xFFFF and u32 the sample count, left out of the data size by the fix-up.
// ".evo": u16 count, then {u32 sample position, u8 main index, u8 sub index} per user event.
// ".seg": u16 count, then {u32 first, u32 last sample} per silent stretch (the converter's
// silence range and limit length). These codings are our own: no chip plays them.
//
// Every other codec id is refused with an error naming it.
//
//   std::string error;
//   if (!EncodeSpeechFile(src, out, 5, &error)) ...
//   C_WavData* sound = LoadEncodedResource(out, &error);   // back to 16-bit PCM
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "jobformats/EncoderParams.h"

class C_WavData;

// What the converter hands the encoder beside the sound.
struct S_EncoderJob {
    S_EncoderParams params = DefaultEncoderParams();
    int silencePcmRange = 0;
    int silenceLimitLength = 10;
};

// True when the codec id has an encoder in the table.
bool CanEncodeCodec(int codec);

// Encodes the WAV at source (any sample format the audio library reads; mixed to mono and
// converted to 16 bits) into the encoder file at output, and the codec's companion files beside
// it. A plain 16-bit mono file is coded a piece at a time as it is read, never held whole. False
// with *error set on failure; nothing is left at output then. Without a job, the defaults of a job
// without "BuildInfo.bin" settings.
bool EncodeSpeechFile(const std::string& source, const std::string& output, int codec, std::string* error,
                      const S_EncoderJob* job = nullptr);

// Encodes 16-bit mono samples into the encoder file's bytes (header included); the transform
// coders take their bits per sample from params (the defaults without).
bool EncodeSpeechSamples(std::span<const int16_t> pcm, uint32_t sampleRate, int codec, std::vector<uint8_t>& file,
                         std::string* error, const S_EncoderParams* params = nullptr);

// Reads a converted resource (the final file the converter wrote) back into 16-bit mono
// samples. False with *error set when the file is not one of the table's or is damaged.
bool DecodeEncodedResource(const std::vector<uint8_t>& file, std::vector<int16_t>& pcm, uint32_t* sampleRate,
                           std::string* error);

// The same from a file, as a new sound (release it with Release), or null with *error set.
C_WavData* LoadEncodedResource(const std::string& path, std::string* error);
