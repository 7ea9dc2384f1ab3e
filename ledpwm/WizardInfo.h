// C_VXLWizardInfo (wizard information).
//
// Wizard information: what the outside design tool's wizard stored about a `.WIO` resource's
// LEDs in its plain "VXLI" chunk (little-endian):
//
//   38-byte header block, "WIZINFO" in bytes 0 to 6, the rest not interpreted; then blocks back
//   to back, each a 38-byte block header ("WIZTYPE" in bytes 0 to 6, u32 type at 10, u32 data
//   length L at 14) and L data bytes. Types: 0 and 1 keyed records (stored, unused), 2 the palette
//   {u8 pin; u32 colour}, 3 an "LEDA" LED mode, 4 an "APHI" LED order, 5 ignored, 6 a "CPHI"
//   colour phase, 7 a "PALETTEI" colour table.
//
// Every count and length is checked against the bytes present: a block whose data would run past
// the chunk ends reading, a block whose sizes do not add up is skipped.
//
//   C_VXLWizardInfo info;              // defaults: 32 palette records, colour 0
//   if (info.Load(bytes, length) == 13) ...   // not a wizard-information chunk
//   S_PaletteEntry e;
//   if (info.GetPaletteEntry(5, &e) == 0) SetColor(e.colour & 0xFFFFFF);
//
// The serial-LED frames and the `.sld` file built from the LED modes, orders and colour phases
// are in SerialLedFrames.cpp and SldFile.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interfaces/ModuleStatInfo.h"
#include "ledpwm/LedOrder.h"

struct S_SerialLedResult;

// Result codes of this part of the engine.
inline constexpr int kWizardInfoOk = 0;
inline constexpr int kWizardInfoBadHeader = 13;
// Largest `.sld` image the writer builds: far more than any chip's flash holds, and it keeps the
// frames in memory within bounds.
inline constexpr uint64_t kMaxSldImageBytes = uint64_t{256} << 20;

// The records below mirror the chunk's records field for field; the chunk is read byte by byte,
// so they keep their natural alignment in memory (sizes in the chunk: 5, 13, 5, 36 and 16 bytes).

// List A record (block type 0).
struct S_WizardKeyValue {
    uint8_t key;
    uint32_t value;
};
// List B record (block type 1).
struct S_WizardKeyTriple {
    uint8_t key;
    uint32_t value1;
    uint32_t value2;
    uint32_t value3;
};
// Palette record (block type 2): colour with red in byte 0.
struct S_PaletteEntry {
    uint8_t pin;
    uint32_t colour;
};
// LED mode (block type 3), as the chunk stores it.
struct S_LedMode {
    char magic[4];      // "LEDA"
    uint8_t on;         // 1 = on
    uint8_t orderKind;  // order source 1: 0 = the mode's "APHI" order, 1 = a generated scan order
    uint32_t active;    // 1 = active
    uint32_t modeId;
    uint8_t stored[3];
    uint32_t ledCount;    // LEDs of the grouped order (order source 0)
    uint8_t orderSource;  // 0 = grouped order, 1 = see orderKind
    uint8_t rows;         // of the generated scan order
    uint8_t columns;
    uint8_t firstRecord[12];  // kept from the first record of a mode id

    bool Enabled() const { return on == 1 && active == 1; }
};
// One LED's colour in a colour phase or a frame.
struct S_ColorEntry {
    uint8_t column;
    uint8_t row;
    uint8_t flag;
    uint32_t colour;
    uint32_t second;
    uint8_t reserved[5];
};
inline constexpr uint32_t kLedModeSize = 36;
inline constexpr uint32_t kColorEntrySize = 16;

// An "APHI" block: 24-byte header {u32 "APHI"; u32 mode id; u32; u32 entry count n; u32; u32}, then
// n 12-byte order entries.
struct S_LedOrderBlock {
    uint32_t modeId = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;
    LedOrder entries;
};

// A "CPHI" block: 44-byte header {u32 "CPHI"; u32 mode id; u32 time; u32 byte size 1; u32 count 1;
// u32 byte size 2; u32 count 2; u8 fade; 15 bytes}, then list 1 and list 2 of 16-byte entries.
struct S_ColorPhase {
    uint32_t modeId = 0;
    uint32_t time = 0;  // sample position
    uint8_t fade = 0;   // 1 = fade into the next phase
    uint8_t reserved[15] = {};
    std::vector<S_ColorEntry> list1;  // in the order of the mode's "APHI" block
    std::vector<S_ColorEntry> list2;  // in the mode's grouped order
};

// One serial-LED frame: the LED colours from a sample position on.
struct S_LedFrame {
    uint32_t position = 0;
    std::vector<S_ColorEntry> colours;
};

// A colour course between two points, as the colour events use it.
struct S_ColorFade {
    uint32_t startPosition;
    uint32_t startColour;
    uint32_t fading;  // 0 or 1
    uint32_t endPosition;
    uint32_t endColour;
    uint32_t valid;
};
static_assert(sizeof(S_ColorFade) == 24);

// The fade from fromColour at start toward toColour over duration samples, cut at now: the end
// point is the full fade when it ends by now, else the colour part-way (each of the three low
// bytes moved by (now - start) / duration). Duration 0 gives toColour at start and now, not
// fading and not valid. 1.
int MakeColorFade(S_ColorFade* fade, uint32_t start, uint32_t now, uint32_t duration, uint32_t fromColour,
                  uint32_t toColour);

// What the wizard information needs of the content manager that owns it: the loaded sound.
class I_VXLSoundSource {
public:
    // The sound's sample rate; 8000 without a sound.
    virtual int GetSampleRate() = 0;
    // The sound's number of samples; 0 without a sound.
    virtual uint32_t GetSampleCount() = 0;

protected:
    ~I_VXLSoundSource() = default;
};

class C_VXLWizardInfo {
public:
    static constexpr int kDefaultRecords = 32;
    static constexpr int kColorTables = 256;
    static constexpr uint32_t kWhite = 16777215;

    C_VXLWizardInfo();
    virtual ~C_VXLWizardInfo() = default;

    // The content manager whose sound the frames are timed against (may be null).
    void SetSoundSource(I_VXLSoundSource* source) { m_source = source; }
    I_VXLSoundSource* GetSoundSource() const { return m_source; }

    // Reads a "VXLI" payload into the lists, on top of what they hold. 13 when it is shorter than
    // the 38-byte header block or that block is not "WIZINFO"; else 0.
    int Load(const uint8_t* data, uint32_t length);
    // Back to the defaults: flags and build values cleared, 32 records in lists A, B and the
    // palette, every other list and every colour table empty.
    void Reset();

    // 0 with the palette record of the pin; 13 with {pin, 0} when there is none.
    int GetPaletteEntry(uint8_t pin, S_PaletteEntry* entry) const;
    // Some LED mode is on and active.
    bool HasEnabledLedMode() const;

    // The generators of LedOrder.h, as the wizard information offers them.
    bool BuildGroupedScanOrder(LedOrder& order, uint32_t count) const { return ::BuildGroupedScanOrder(order, count); }
    int BuildScanOrder(uint8_t columns, uint8_t rows, uint8_t scanType, LedOrder& order) const {
        return ::BuildScanOrder(columns, rows, scanType, order);
    }

    // Re-orders the colour lists of the phases of one mode (0: every mode) by the mode's LED
    // orders, then sorts all phases by time (stable).
    void BuildColorMaps(uint32_t modeId);
    // Rebuilds the frame list from the mode's colour phases: one key frame per phase, and for a
    // fading phase intermediate frames every sample rate / frame rate samples while the fade has
    // moved on by at least 1/255. ok = 0 (and no frames) for mode id 0, frame rate 0 or more
    // than maxFrames frames.
    const std::vector<S_LedFrame>& BuildFrames(uint32_t modeId, uint8_t frameRate, uint32_t* frameCount, int* ok,
                                               uint64_t maxFrames = UINT64_MAX);

    // Writes the `.sld` file of the first enabled LED mode to path (SldFile.cpp). 0 success; 2 for a
    // serial-LED wire mode above 3 or without settings; 10 after a failure shown in a message box.
    // A file image above the limit (kMaxSldImageBytes unless set) is refused as frames that
    // cannot be generated.
    int WriteSerialLedFile(I_VexilonPinMapInfoMgr* pinMap, const char* path, S_SerialLedResult* result);
    void SetSldImageLimit(uint64_t bytes) { m_sldImageLimit = bytes; }

    // The first enabled LED mode, or null.
    const S_LedMode* FindEnabledLedMode() const;
    // The LED mode with that id, or null.
    const S_LedMode* FindLedMode(uint32_t modeId) const;
    // The first "APHI" block of that mode, or null.
    const S_LedOrderBlock* FindOrderBlock(uint32_t modeId) const;
    // The LED order of a mode as the `.sld` writer uses it (not yet sorted); scanType is the
    // serial-LED setting used for generated scan orders.
    void BuildModeOrder(const S_LedMode& mode, uint8_t scanType, LedOrder& order) const;

    // Presence flags.
    bool HasType0Records() const { return m_hasType0; }
    bool HasType1Records() const { return m_hasType1; }
    bool HasLedModes() const { return m_hasLedModes; }
    bool HasActiveLedMode() const { return m_hasActiveMode; }
    bool HasColorTable() const { return m_hasColorTable; }
    // Mode id and frame rate of the last BuildFrames.
    int32_t GetBuildModeId() const { return m_buildModeId; }
    int32_t GetBuildSampleFreq() const { return m_buildSampleFreq; }

    const std::vector<uint32_t>& GetColorTable(int index) const { return m_colorTables[static_cast<size_t>(index)]; }
    const std::vector<S_WizardKeyValue>& GetListA() const { return m_listA; }
    const std::vector<S_WizardKeyTriple>& GetListB() const { return m_listB; }
    const std::vector<S_PaletteEntry>& GetPalette() const { return m_palette; }
    const std::vector<S_LedMode>& GetLedModes() const { return m_ledModes; }
    const std::vector<S_LedOrderBlock>& GetOrderBlocks() const { return m_orderBlocks; }
    const std::vector<S_ColorPhase>& GetColorPhases() const { return m_colorPhases; }
    const std::vector<S_LedFrame>& GetFrames() const { return m_frames; }

private:
    void ApplyBlock(uint32_t type, const uint8_t* data, uint32_t length);
    void ApplyLedMode(const uint8_t* data, uint32_t length);
    void ApplyOrderBlock(const uint8_t* data, uint32_t length);
    void ApplyColorPhase(const uint8_t* data, uint32_t length);
    void ApplyColorTable(const uint8_t* data, uint32_t length);
    // The colour list of a phase that the mode's frames use.
    static const std::vector<S_ColorEntry>& FrameList(const S_ColorPhase& phase, const S_LedMode& mode);

    bool m_hasType0 = false;
    bool m_hasType1 = false;
    bool m_hasLedModes = false;
    bool m_hasActiveMode = false;
    bool m_hasColorTable = false;
    int32_t m_buildModeId = 0;
    int32_t m_buildSampleFreq = 0;
    uint64_t m_sldImageLimit = kMaxSldImageBytes;
    I_VXLSoundSource* m_source = nullptr;
    std::array<std::vector<uint32_t>, kColorTables> m_colorTables;
    std::vector<S_WizardKeyValue> m_listA;
    std::vector<S_WizardKeyTriple> m_listB;
    std::vector<S_PaletteEntry> m_palette;
    std::vector<S_LedMode> m_ledModes;
    std::vector<S_LedOrderBlock> m_orderBlocks;
    std::vector<S_ColorPhase> m_colorPhases;
    std::vector<S_LedFrame> m_frames;
};
