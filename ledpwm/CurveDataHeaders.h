// C_VXLInfoFile, C_VXLInfoFileData, C_VXLInfoFileDataV1_00 (the "WIOD" chunk header).
//
// The chunk headers of light-curve wave files and the deciphering they share.
//
// "WIOD" (curve data) and "VXLW" (wizard pin settings) are PC1-enciphered with the LED/PWM chunk
// key ("LedChunk" of Cipher.ini). After deciphering, both start with a 3-character magic and a
// version: "WIO" or "VXL" at offset 0, major version at 5, minor version at 6; only 1.00 is read.
// The "WIOD" header (32 bytes) carries the record counts and offsets that the curve agent reads:
//
//   offset 0 "WIO" | 5 major 1 | 6 minor 0 | 8 u8 pin records | 9 u32 offset of the pin-record
//   offset table | 14 u32 (kept) | 18 u16 group records | 20 u32 offset of the first group
//   record | 30, 31 u8 (kept)
//
//   C_VXLInfoFile file(agent, presentation);
//   int result = file.LoadChunkData(chunk, length, 0, 1.0);   // 0, 1 memory, 6 bad header
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class C_VXLCtrlCurveAgent;
class C_VXLWaveformPresentationData;

namespace vxl {

// Size of the fixed header of both enciphered chunks.
constexpr uint32_t kChunkHeaderSize = 32;

// Deciphers a chunk into a fresh buffer of the same length; the chunk is left as it is. 0; 1 when
// the buffer cannot be had; 2 when the LED/PWM chunk key is missing (shown as an error box).
int DecipherLedChunk(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>& plain);

// The reverse, for writers of the chunks (same results).
int EncipherLedChunk(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>& chunk);

// Whether a deciphered payload starts with the magic and version 1.00 (false when shorter than a
// header).
bool IsVersion100(const uint8_t* payload, uint32_t length, const char magic[3]);

}  // namespace vxl

// Reader of a "WIOD" payload of one version: it answers for the curve agent that it fills.
class C_VXLInfoFileData {
public:
    explicit C_VXLInfoFileData(C_VXLCtrlCurveAgent& agent) : m_agent(agent) {}
    virtual ~C_VXLInfoFileData() = default;

    C_VXLCtrlCurveAgent& Agent() { return m_agent; }

private:
    C_VXLCtrlCurveAgent& m_agent;
};

class C_VXLInfoFileDataV1_00 : public C_VXLInfoFileData {
public:
    using C_VXLInfoFileData::C_VXLInfoFileData;

    // A reader for a version 1.00 header ("WIO", major 1, minor 0), or null.
    static std::unique_ptr<C_VXLInfoFileData> Create(const uint8_t* header, uint32_t length,
                                                     C_VXLCtrlCurveAgent& agent);
};

// Loads the "WIOD" chunk into a curve agent.
class C_VXLInfoFile {
public:
    // The presentation is accepted for the callers' sake and not kept.
    C_VXLInfoFile(C_VXLCtrlCurveAgent& agent, C_VXLWaveformPresentationData& presentation);
    virtual ~C_VXLInfoFile() = default;

    // Deciphers the chunk and parses it: 1 without memory, 2 without the chunk key, 6 when the
    // header is not "WIO" 1.00, else the curve agent's ParseCurveData result (0 or 1).
    int LoadChunkData(const uint8_t* bytes, uint32_t length, int scaleFlag, double scale);

private:
    C_VXLCtrlCurveAgent& m_agent;
};
