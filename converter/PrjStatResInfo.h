// C_PrjStatResInfo: the record of one resource file of a build, with its format code and its
// per-job conversion parameters S_ConvertParams. The converter's job loop makes one per job,
// outside any statistics list, and the conversion pipeline reads and updates it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/ActionEvent.h"
#include "common/CUString.h"

#pragma pack(push, 1)
// The conversion parameters of a resource: a packed 91-byte block that outside code addresses
// by byte offsets (little-endian fields, zero-filled apart from the defaults).
struct S_ConvertParams {
    uint8_t reserved0[7];
    uint16_t percentage;        // 100; not used by the converter
    uint8_t reserved1[4];
    int32_t reSmp;              // target sample rate, 0 keeps the source's
    int32_t currentSampleRate;  // written by the pipeline
    float bstVol;               // gain in dB, applied when not 0
    float bitRate;              // encoder bit rate; 0 means the codec's default
    int32_t loop;               // 1: the sound loops
    int32_t eq;                 // 1: run the equalizer
    int32_t eqIndex;            // equalizer preset index
    uint32_t eqSettingsPath;    // a 32-bit pointer slot in the original block; the job never sets it
    uint8_t reserved2[46];
};
#pragma pack(pop)
static_assert(sizeof(S_ConvertParams) == 91);
static_assert(offsetof(S_ConvertParams, percentage) == 7);
static_assert(offsetof(S_ConvertParams, reSmp) == 13);
static_assert(offsetof(S_ConvertParams, currentSampleRate) == 17);
static_assert(offsetof(S_ConvertParams, bstVol) == 21);
static_assert(offsetof(S_ConvertParams, bitRate) == 25);
static_assert(offsetof(S_ConvertParams, loop) == 29);
static_assert(offsetof(S_ConvertParams, eq) == 33);
static_assert(offsetof(S_ConvertParams, eqIndex) == 37);
static_assert(offsetof(S_ConvertParams, eqSettingsPath) == 41);

// A parameter block with its defaults (percentage 100, BitRate 1.0, everything else 0).
S_ConvertParams DefaultConvertParams();

class C_PrjStatResInfo {
public:
    explicit C_PrjStatResInfo(const char* name);
    virtual ~C_PrjStatResInfo() = default;

    const char* GetName() const { return m_name.c_str(); }
    int GetFormat() const { return m_format; }
    // Stores the format; a changed value marks the record modified.
    void SetFormat(int format);
    int GetModified() const { return m_modified; }
    void SetModified(int modified) { m_modified = modified; }
    S_ConvertParams* GetConvertParams() { return &m_convertParams; }
    // The equalizer settings file of the resource; no job sets one.
    const char* GetEqSettingsPath() const { return m_eqSettingsPath.c_str(); }
    void SetEqSettingsPath(const char* path) { m_eqSettingsPath = path ? path : ""; }

    // The user events of the resource as the conversion found them.
    I_ActionEventMgr* GetActionEventMgr() { return &m_events; }
    // Clears the user events and the index set.
    void ClearEventsAndIndices();
    // The index set: numbers the conversion found in the resource (a melody's instruments).
    void AddIndex(uint32_t index) { m_indices.push_back(index); }
    const std::vector<uint32_t>& GetIndices() const { return m_indices; }
    // The serial-LED file that the LED/PWM conversion of this resource produced ("" for none).
    const char* GetSerialLedPath() const { return m_serialLedPath.c_str(); }
    void SetSerialLedPath(const char* path) { m_serialLedPath = path ? path : ""; }

private:
    C_CUString m_name;
    int32_t m_format = 0;
    int32_t m_modified = 0;
    C_ActionEventMgr m_events;
    std::vector<uint32_t> m_indices;
    S_ConvertParams m_convertParams;
    C_CUString m_eqSettingsPath;
    C_CUString m_serialLedPath;
};
