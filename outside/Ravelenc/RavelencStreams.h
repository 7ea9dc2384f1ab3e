// The encoder behind Ravelenc.so and the reader of the files it leads to.
//
// The encoder writes the converter's encoder file: a 4-character tag, a u16 W (the sample rate),
// a u32 X (the sample count) and the coded stream; the converter then fixes it up into the
// final 12-byte header {u16 code, u16 rate, u32 data size, u32 sample count} + stream. Which
// codec ids are encoded, and how, is the table in the source:
//
//   codec  tag     stream                                             final code
//   5      "WP16"  16-bit signed PCM, little-endian                   5
//   14     "WLP8"  8-bit companded PCM (Compand8), one byte a sample   14
//   7      "WMD4"  MDPCM of the audio library (frames 65/17, 12-bit   7
//                  samples, guard on, end byte 255)
//   128    "WIMA"  IMA ADPCM codes, two a byte (earlier sample in the 128
//                  low nibble), then a u16 0 end mark
//   224    none    the 12-byte IMA ADPCM container of pcmpack, already in its final form (its
//                  parameter field holds the sample rate)
//
// Every other codec id (the transform codecs among them) is refused with an error naming it.
//
//   std::string error;
//   if (!EncodeSpeechFile(src, out, 5, &error)) ...
//   C_WavData* sound = LoadEncodedResource(out, &error);   // back to 16-bit PCM
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class C_WavData;

// True when the codec id has an encoder in the table.
bool CanEncodeCodec(int codec);

// Encodes the WAV at source (any sample format the audio library reads; mixed to mono and
// converted to 16 bits) into the encoder file at output. False with *error set on failure;
// nothing is left at output then.
bool EncodeSpeechFile(const std::string& source, const std::string& output, int codec, std::string* error);

// Encodes 16-bit mono samples into the encoder file's bytes (header included).
bool EncodeSpeechSamples(std::span<const int16_t> pcm, uint32_t sampleRate, int codec, std::vector<uint8_t>& file,
                         std::string* error);

// Reads a converted resource (the final file the converter wrote) back into 16-bit mono
// samples. False with *error set when the file is not one of the table's or is damaged.
bool DecodeEncodedResource(const std::vector<uint8_t>& file, std::vector<int16_t>& pcm, uint32_t* sampleRate,
                           std::string* error);

// The same from a file, as a new sound (release it with Release), or null with *error set.
C_WavData* LoadEncodedResource(const std::string& path, std::string* error);
