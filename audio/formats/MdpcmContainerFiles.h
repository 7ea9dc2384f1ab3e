// The MDPCM family of the MPM container (MpmFile.h): MDPCM-coded speech with chip-oriented
// stream items. All report format id 6 after Load, as every container does.
//
//   "WMDM" C_MdmFile  id 15  frames of 65 / 17, C_WNMDPCMEncDec (resolution 9)
//   "WMD4" C_Md4File  id 47  frames of 65 / 17, C_MD4EncDec (8)
//   "WNM4" C_NM4File  id 50  as "WMD4"
//   "NMDR" C_MdrFile  id 48  as "WMDM", every item readable backwards too
//   "WMD6" C_Mdm6BitFile id 17  frames of 66 / 18, C_MDPCMEncDec6Bit, "WMDM" item codes
//
// Item codes (container type -> stored code):
//
//   item             type   WMDM   WMD4/WNM4
//   end              0      255    0
//   pause (+event)   1 (2)  4 (5)  1 (2)      code, [event data], u16 samples
//   uncoded (+event) 3 (4)  6 (7)  3 (4)      code, first >> 4, [event data], u8 count - 1,
//                                             (count - 1) x sample >> 4; at most 256 samples
//   short (+event)   5 (6)  2 (3)  5 (6)
//   long (+event)    7 (8)  0 (1)  7 (8)
//
// A "WMDM" frame: byte 0 = bit 3 of the 9-bit start value << 7 | scale index << 3 | code,
// byte 1 = start value >> 4, [event data], then the 5-byte code groups (sign byte, magnitude
// nibbles) of the codes after the first sample; the start value is the frame's own first sample.
// A "WMD4" frame: byte 0 = code | scale index << 4, the codec frame's tap and first-sample
// bytes, [event data], then per 8 codes 4 bytes of the codec's code nibbles (bit 0 sign, bits
// 1-3 magnitude), the later code in the high nibble. Events ride on a run's first frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/formats/MpmFile.h"

// What the MDPCM family shares: the item codes, the pause and uncoded-run layouts, runs of at
// most 256 samples, the codec frame's extra byte, events on the first frame.
class C_MdFamilyFile : public C_MpmFile {
public:
    // Stored codes of container types 0-8.
    using ItemCodes = uint8_t[9];

    C_MdFamilyFile(const char* firstTag, const char* secondTag, const ItemCodes& codes);

    uint32_t GetMaxRunLength() override { return 256; }
    int CodecFrameExtra() const override { return 1; }
    void WriteMarker(uint8_t type, uint16_t length, int event) override;
    void WriteEndMarker() override { m_stream.push_back(m_codes[0]); }
    void WriteRawValues(const std::vector<uint16_t>& values, int event) override;

protected:
    uint8_t Code(uint8_t containerType) const { return m_codes[containerType]; }
    uint8_t FrameCode(bool longFrame, bool withEvent) { return Code(MapFrameType(longFrame, withEvent)); }

private:
    const uint8_t* m_codes;
};

class C_MdmFile : public C_MdFamilyFile {
public:
    static const ItemCodes kItemCodes;
    C_MdmFile(const char* firstTag = "WMDM", const char* secondTag = "WMdM");

    std::unique_ptr<C_MDPCMEncDec> CreateCodec() override;
    void WriteFrame(const uint8_t* codecFrame, int samples, int event) override;
    // Slot 49: 1 when the codec is the scaled (WN) one whose frames start with their own value.
    virtual int UsesScaledCodec() const { return 1; }
};

// "NMDR" (id 48): the "WMDM" stream made readable in both directions, every item ending with a
// copy of its code: a frame with two trailer bytes (its last decoded sample >> 4, then a byte
// built like header byte 0 from that sample), an uncoded run with (count - 1) and its code again,
// a pause with its code again.
class C_MdrFile : public C_MdmFile {
public:
    C_MdrFile() : C_MdmFile("NMDR", "NMDR") {}

    void WriteFrame(const uint8_t* codecFrame, int samples, int event) override;
    void WriteMarker(uint8_t type, uint16_t length, int event) override;
    void WriteRawValues(const std::vector<uint16_t>& values, int event) override;
};

class C_Md4File : public C_MdFamilyFile {
public:
    static const ItemCodes kItemCodes;
    C_Md4File(const char* tag = "WMD4");

    std::unique_ptr<C_MDPCMEncDec> CreateCodec() override;
    void WriteFrame(const uint8_t* codecFrame, int samples, int event) override;
};

class C_NM4File : public C_Md4File {
public:
    C_NM4File() : C_Md4File("WNM4") {}
};

// "WMD6" (id 17): the 6-bit MDPCM codec (codes -31 ... 31, frames of 66 / 18 samples) in the
// "WMDM" items. A frame:
//
//   byte 0   item code | scale index << 3
//   byte 1   the frame's first sample >> 4
//   byte 2   bits 2-3 of the first sample << 6 | code 1 (6-bit sign-and-magnitude)
//   [event data]
//   codes 2 ... n - 1 in groups of four, 3 bytes each: codes a, b, c in bits 2-7 of bytes
//   0, 1, 2; code d split, its bits 4-5, 2-3 and 0-1 in bits 0-1 of bytes 0, 1 and 2
//
// The codec truncates every frame's first sample to a multiple of 4, so bytes 1 and 2 hold it
// whole and the frame's code 0 (which only reaches that sample) is not stored; codes 1 ... n - 1
// continue from it. A 6-bit code is bit 5 sign, bits 0-4 magnitude.
class C_Mdm6BitFile : public C_MdmFile {
public:
    C_Mdm6BitFile();

    std::unique_ptr<C_MDPCMEncDec> CreateCodec() override;
    int CodecFrameExtra() const override { return 0; }
    int UsesScaledCodec() const override { return 0; }
    void WriteFrame(const uint8_t* codecFrame, int samples, int event) override;

    // A code of -31 ... 31 as 6-bit sign-and-magnitude.
    static uint8_t SignMagnitude6(int code) { return static_cast<uint8_t>(code < 0 ? 32 | -code : code) & 63; }
};
