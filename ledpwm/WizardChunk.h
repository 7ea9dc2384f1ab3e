// C_VXLWizardFile, C_VXLWizardFileData, C_VXLWizardFileDataV1_00 (the "VXLW" chunk).
//
// The "VXLW" chunk: the pin settings, PWM timer, memory figures and wizard options that the design
// tool's wizard chose, written into the pin map (module-information sub-interface 8).
//
// Payload after PC1 deciphering with the LED/PWM chunk key, little-endian, offsets from its start:
//   header (32)       "VXL" | u16 32 | major 1 | minor 0 | u32 G | u32 P | u32 C | u32 O (0 = none) | 9 zero
//   global block at G u16 16 | u32 timer code | u32 PWM frequency | u16 RAM | u16 stack | u16 pin records
//   pin records at P  u16 size 19 | pin | convert (1 = applied) | u16 port | port pin | PWM type | stop |
//                     keep | event code | u16 X res | Y res | level max | u16 points | option | multipin
//                     (option and multipin only in records of more than 17 and 18 bytes)
//   points at C       u16 size 8 | u32 sample | u16 level (low byte used), in pin-record order,
//                     only for applied records
//   options at O      u16 size 13 | u8 opt1 | u8 opt2 | u8 opt3 | u32 opt4 | u8 opt5..opt8 (5..8 only
//                     when the size is above 9)
// Readers step by each record's and point's own size field; every area must lie inside the payload.
//
//   C_VXLWizardFile file(moduleInfo);
//   int result = file.LoadChunkData(chunk, length, 0, 0, 1.0);   // 0, 1 memory, 6 bad payload
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class I_ModuleStatInfoMgr;
class I_VexilonPinMapInfoMgr;

namespace vxl {

// The firmware PWM timer's code: text to code trims blanks and ignores case ("TM0" 1, "TM1" 2,
// "TMG0" 3, "TMG1" 4, "FXF10" 5; anything else 0); code to text gives "" for unknown codes.
uint32_t TimerCodeFromText(const char* text);
const char* TimerTextFromCode(uint32_t code);

}  // namespace vxl

// One version of the chunk layout. Read operations take the whole deciphered payload and answer
// 4 without a pin map, 6 when an area does not lie inside the payload, else 0; write operations
// fill a buffer of the size the offsets and Get*DataSize give.
class C_VXLWizardFileData {
public:
    explicit C_VXLWizardFileData(I_ModuleStatInfoMgr* moduleInfo) : m_moduleInfo(moduleInfo) {}
    virtual ~C_VXLWizardFileData() = default;

    virtual void WriteHeader(uint8_t* out) = 0;
    // Takes the offsets G, P, C, O from a header of GetHeaderSize bytes.
    virtual void ReadHeader(const uint8_t* in) = 0;
    virtual uint32_t GetHeaderSize() = 0;
    virtual uint32_t GetGlobalBlockSize() = 0;
    virtual uint32_t GetPinRecordSize() = 0;
    virtual uint32_t GetPointSize() = 0;
    virtual uint32_t GetOptionBlockSize() = 0;
    virtual uint32_t GetGlobalDataSize() = 0;
    // Bytes of the records of the pins whose curve record converts (and stores their count).
    virtual uint32_t GetPinDataSize() = 0;
    virtual uint32_t GetPointDataSize() = 0;
    virtual uint32_t GetOptionDataSize() = 0;
    virtual void WriteGlobalBlock(uint8_t* buffer, uint32_t length) = 0;
    virtual void WritePinRecords(uint8_t* buffer, uint32_t length) = 0;
    virtual void WriteOptionBlock(uint8_t* buffer, uint32_t length) = 0;
    virtual int ReadGlobalBlock(const uint8_t* buffer, uint32_t length) = 0;
    // Checks every applied record and its points first, so a payload that breaks off applies nothing.
    virtual int ReadPinRecords(const uint8_t* buffer, uint32_t length) = 0;
    virtual int ReadOptionBlock(const uint8_t* buffer, uint32_t length) = 0;
    virtual I_VexilonPinMapInfoMgr* GetPinMap() = 0;

    // Where a writer places the four areas (O = 0: no option block).
    void SetOffsets(uint32_t g, uint32_t p, uint32_t c, uint32_t o) {
        m_global = g;
        m_pins = p;
        m_points = c;
        m_options = o;
    }
    uint32_t GlobalOffset() const { return m_global; }
    uint32_t PinOffset() const { return m_pins; }
    uint32_t PointOffset() const { return m_points; }
    uint32_t OptionOffset() const { return m_options; }
    uint32_t PinRecordCount() const { return m_pinCount; }

protected:
    I_ModuleStatInfoMgr* m_moduleInfo;
    uint32_t m_global = 0;
    uint32_t m_pins = 0;
    uint32_t m_points = 0;
    uint32_t m_options = 0;
    uint32_t m_pinCount = 0;
};

class C_VXLWizardFileDataV1_00 : public C_VXLWizardFileData {
public:
    using C_VXLWizardFileData::C_VXLWizardFileData;

    // A reader for a "VXL" 1.00 header of at least 32 bytes, or null.
    static std::unique_ptr<C_VXLWizardFileData> Create(const uint8_t* header, uint32_t length,
                                                       I_ModuleStatInfoMgr* moduleInfo);

    void WriteHeader(uint8_t* out) override;
    void ReadHeader(const uint8_t* in) override;
    uint32_t GetHeaderSize() override { return 32; }
    uint32_t GetGlobalBlockSize() override { return 16; }
    uint32_t GetPinRecordSize() override { return 19; }
    uint32_t GetPointSize() override { return 8; }
    uint32_t GetOptionBlockSize() override { return 13; }
    uint32_t GetGlobalDataSize() override { return GetGlobalBlockSize(); }
    uint32_t GetPinDataSize() override;
    uint32_t GetPointDataSize() override;
    uint32_t GetOptionDataSize() override { return GetOptionBlockSize(); }
    void WriteGlobalBlock(uint8_t* buffer, uint32_t length) override;
    void WritePinRecords(uint8_t* buffer, uint32_t length) override;
    void WriteOptionBlock(uint8_t* buffer, uint32_t length) override;
    int ReadGlobalBlock(const uint8_t* buffer, uint32_t length) override;
    int ReadPinRecords(const uint8_t* buffer, uint32_t length) override;
    int ReadOptionBlock(const uint8_t* buffer, uint32_t length) override;
    I_VexilonPinMapInfoMgr* GetPinMap() override;
};

// Reads (and, for the design tool's side, writes) the "VXLW" chunk of one module-information model.
class C_VXLWizardFile {
public:
    explicit C_VXLWizardFile(I_ModuleStatInfoMgr* moduleInfo) : m_moduleInfo(moduleInfo), m_data(moduleInfo) {}
    virtual ~C_VXLWizardFile() = default;

    // Deciphers the chunk and writes its settings into the pin map: 1 without memory, 2 without
    // the chunk key, 6 for a payload that is not "VXL" 1.00 or whose areas lie outside it, else 0
    // (also when there is no pin map: nothing is written then).
    int LoadChunkData(const uint8_t* bytes, uint32_t length, int, int, double);
    // Builds the enciphered chunk from the pin map: header, global block, pin records, points
    // and option block back to back. 0; 1 without memory; 2 without the chunk key; 4 without a
    // pin map.
    int SaveChunkData(std::vector<uint8_t>& chunk);

private:
    I_ModuleStatInfoMgr* m_moduleInfo;
    C_VXLWizardFileDataV1_00 m_data;
};
