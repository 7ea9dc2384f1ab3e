// S_SerialLedResult, S_SldHeader and C_VXLWizardInfo::WriteSerialLedFile (the `.sld` file).
//
// The serial-LED data file (`.sld`): the frames of one LED mode as the chip's firmware plays them
// on an addressable LED chain. Little-endian, packed; 32 + F x (26 + 4 n) bytes for F frames of
// n LEDs:
//
//   header (32): "HeaderSLD", 0, u8 frame rate, u8 colour type, u8 scan type, u32 n, u32 F,
//                u8 wire flag, u8 brightness, u8 colour byte count, u32 configured LED count, u32 0
//   frame (26 + 4 n): "DataSLD", 3 zero bytes, u32 frame index, u32 sample position, u32 n, u32 0,
//                n x u32 colour, one per LED in chain order (0 for an LED the frame does not colour)
//
// The file is written whole to a temporary file beside the target and renamed over it, so a
// failed write leaves what was there before.
//
//   S_SerialLedResult result;
//   int rc = wizardInfo.WriteSerialLedFile(pinMap, "/out/voice.sld", &result);   // 0, 2 or 10
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledpwm/WizardInfo.h"

inline constexpr size_t kSldHeaderSize = 32;
inline constexpr size_t kSldFrameHeaderSize = 26;
// Largest piece handed to one write.
inline constexpr size_t kSldWritePiece = 65536;

// What the `.sld` writer reports to the converter.
struct S_SerialLedResult {
    std::vector<uint32_t> framePositions;  // in frame order
    uint32_t lastSample = 0;               // sample count - 1 of the resource's sound
    uint8_t frameRate = 0;
    uint8_t colorType = 0;
    uint8_t scanType = 0;
    uint32_t ledCount = 0;  // entries of the LED order
    uint32_t frameCount = 0;
    uint8_t wireFlag = 0;
    uint8_t brightness = 0;
    uint8_t colorByteCount = 0;
    uint32_t configuredCount = 0;
    std::string path;  // the file written
};

// The header fields of a `.sld` file.
struct S_SldHeader {
    uint8_t frameRate = 0;
    uint8_t colorType = 0;
    uint8_t scanType = 0;
    uint8_t wireFlag = 0;
    uint8_t brightness = 0;
    uint8_t colorByteCount = 0;
    uint32_t configuredCount = 0;
};

// The whole file image: the header, then per frame its record with the colour of each LED of the
// order (the frame's first colour entry with the LED's column and row, else 0).
std::vector<uint8_t> BuildSldImage(const S_SldHeader& header, const LedOrder& order,
                                   const std::vector<S_LedFrame>& frames);

// Writes one piece; answers the bytes stored, or -1 on an error.
using SldPieceWriter = std::function<long long(const uint8_t* data, size_t size)>;

// Hands the image to the writer in pieces of at most kSldWritePiece bytes. Empty on success,
// else "Write file fail!!!" (an error) or "Write file size not match!!!" (fewer bytes stored).
std::string WriteSldPieces(const std::vector<uint8_t>& image, const SldPieceWriter& write);
