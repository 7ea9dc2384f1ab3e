// The APM stream files: mono 12-bit speech as ADPCM codes together with the decoded-back samples,
// the codec's step-index trace, the source samples and optional silence and event tables.
//
//   C_ApmFile      "WAPM", id 5   4-bit codes, C_ADPCMEncDec (12 bits, 64 steps)
//   C_NewApmFile   "WAPM", id 5   4-bit codes, C_NewADPCMEncDec; also reads "WNAP" files
//   C_Apm6BitFile  "WAP6", id 14  6-bit codes one to a byte, C_ADPCMEncDec6Bit
//
// 76-byte header (little-endian):
//
//   0  tag            4   10 code width (u8)  11 0 (u8)   12 rate       14 bandwidth
//   4  version 0x0110 6   header size 76      8  channels 1
//   16 total file size (u32)    20 0    22 0 when the write mode is 1 or 3, else 0x0800
//   24 codes      {u16 bits; u32 offset; u32 count}   count = number of decoded samples
//   34 decoded    {12;       offset;     count}       u16 each
//   44 trace      {6;        offset;     count}       one byte per decoded sample
//   54 source     {12;       offset;     count}       u16 each, 12-bit unsigned
//   64 1 when the tables follow (u16)   66 offset of the tables (u32)
//   70 silence threshold used    72 minimum silence length used    74 3
//
// Tables: a 24-byte "WCMD" header {"WCMD"; 256; 24; u32 2070; u32 offset of "WSIL"; u16 1;
// u32 offset of the event block; u16 1}; the "WSIL" block {"WSIL"; u16 16; u16 8; u32 offset of
// the first entry; u32 count} with {u32 first; u32 last sample} per silence segment (written also
// with count 0); the event block {16 zero bytes; u16 28; u16 8; u32 offset of the first entry;
// u32 count} with {u32 sample position; u16 main index; u16 sub index} per event. All offsets
// are file offsets.
//
//   C_NewApmFile file;
//   if (file.OpenWithData(path, 0)) { ... }    // 0: decode the codes, 1: the stored source
//   sound->SaveAs(RT_APM, outPath);
//
// Loading checks every block and table the header names against the file's length; a file
// whose blocks lie outside it is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/formats/SrcFile.h"
#include "common/ZeroedBytes.h"

class C_ApmFile : public C_SrcFile {
public:
    static constexpr uint32_t kHeaderSize = 76;
    static constexpr uint16_t kVersion = 0x0110;
    static constexpr uint32_t kWcmdSize = 24;
    static constexpr uint32_t kWsilHeaderSize = 16;
    static constexpr uint32_t kEventHeaderSize = 28;
    static constexpr uint32_t kEntrySize = 8;
    static constexpr int kCodecKind = 2;

    struct S_Block {
        uint16_t bits = 0;
        uint32_t offset = 0;
        uint32_t count = 0;
    };
    struct S_Header {
        std::string tag;
        uint16_t version = kVersion;
        uint16_t headerSize = kHeaderSize;
        uint16_t channels = 1;
        uint8_t codeWidth = 4;
        uint8_t reserved11 = 0;
        uint16_t rate = 0;
        uint16_t bandwidth = 0;
        uint32_t totalSize = 0;
        uint16_t reserved20 = 0;
        uint16_t modeWord = 0;
        S_Block codes, decoded, trace, source;
        uint16_t tablesFlag = 0;
        uint32_t tablesOffset = 0;
        uint16_t silenceThreshold = 0;
        uint16_t minSilence = 0;
        uint16_t field74 = 3;
    };
    struct S_Event {
        uint32_t position = 0;
        uint16_t mainIndex = 0;
        uint16_t subIndex = 0;
    };
    struct S_Silence {
        uint32_t first = 0;
        uint32_t last = 0;
    };
    struct S_Tables {
        std::vector<S_Silence> silences;
        std::vector<S_Event> events;
    };

    C_ApmFile() : C_ApmFile("WAPM", 5, 4) {}
    ~C_ApmFile() override = default;

    // Reads the header; accepts the class's tag(s) when every block it names lies inside the
    // file. With setFormat the sound gets the source samples' format (12 bits in 16-bit unsigned
    // containers) and the class's format id.
    int Load(const char* path, int setFormat, void* info) override;
    // Non-zero: the stored source samples; 0: the codes decoded (ReadSamples). Then the tables,
    // when present, become events, silence regions and detected silence segments.
    int LoadData(int loadArgument) override;
    // Encodes, decodes back, finds silence and writes the whole file; an existing file is
    // replaced only once the new one is complete.
    int Save(const char* path) override;
    int IsEnhanced() override { return 0; }
    // The codec of the class (slot 28).
    virtual std::unique_ptr<C_ADPCMEncDec> CreateCodec();
    // Bytes holding `codeCount` codes (slot 29).
    virtual uint32_t GetEncodedLength(uint32_t codeCount) { return codeCount / 2; }
    // The sound to encode: the attached one when it is already 12-bit unsigned mono, else a new
    // converted mono copy (`converted` set; the caller releases it). Null on failure.
    virtual I_WavData* PrepareSource(I_WavData* sound, bool& converted);
    // Decodes the codes of the file's bytes with a fresh codec into the sound (slot 31).
    virtual int ReadSamples(const std::vector<uint8_t>& file);

    const S_Header& Header() const { return m_header; }

    // ---- the layout, for the classes and their tests ----
    static std::vector<uint8_t> BuildHeader(const S_Header& header);
    static bool ParseHeader(const uint8_t* bytes, size_t size, S_Header& header);
    // The "WCMD", "WSIL" and event blocks for tables placed at `offset`.
    static std::vector<uint8_t> BuildTables(const S_Tables& tables, uint32_t offset);
    // Follows the table offsets inside `file`; false at the first read outside it or a silence
    // entry whose last sample lies before its first.
    static bool ParseTables(const uint8_t* file, size_t size, uint32_t offset, S_Tables& tables);
    // True when the blocks the header names (codes, source, and the tables when flagged) lie
    // inside a file of `fileSize` bytes.
    bool BlocksFit(const S_Header& header, const uint8_t* file, uint64_t fileSize);

protected:
    C_ApmFile(const char* tag, int formatId, uint16_t codeBits)
        : m_tag(tag), m_classFormatId(formatId), m_codeBits(codeBits) {}
    // Tags this class reads.
    virtual bool AcceptsTag(const std::string& tag) const { return tag == m_tag; }
    // A new copy of the sound in the class's sample bits, unsigned, mono.
    I_WavData* ConvertedMonoCopy(I_WavData* sound, bool& converted);
    // True when the sound is encoded as it is: the class's sample bits, unsigned, mono, in
    // 16-bit containers, and the class takes such a sound without converting it.
    bool KeepsSource(I_WavInfo* info) const;

    // The steps of Save.
    // The samples to encode as a private copy (the voice effect must not change the caller's
    // sound) and their rate; false when there are none or the rate does not fit the header.
    bool SamplesToEncode(I_WavData* sound, std::vector<uint16_t>& samples, uint32_t& rate);
    // True when the words to encode may be converted from the sound piece by piece as they are
    // needed (a mono sound held in memory that needs converting, the voice effect off): the
    // same words as SamplesToEncode, without a copy of them all.
    bool StreamsWords(I_WavData* sound, I_WriteWavParam* param) const;
    // Encodes the `count` words `read` hands out with `codec` (`whole` when they lie in one
    // array); false when the codec gives up.
    static bool Encode(C_ADPCMEncDec& codec, const C_ADPCMEncDec::WordReader& read, uint32_t count,
                       const uint16_t* whole, int writeMode, C_ZeroedBytes& codes);
    // The sound's silence segments and events as tables.
    static S_Tables TablesOf(I_WavData* sound);
    // Completes the header's blocks and sizes for `codeBytes` code bytes and `count` source
    // samples, and draws the tables; false when the file would be too large.
    bool LayOut(S_Header& h, uint32_t codeBytes, uint32_t count, const S_Tables& tables,
                std::vector<uint8_t>& tableBytes);
    // Writes the laid-out file: the codes, then what `codec` (the one that coded them) decodes
    // from them, the step index after each code, the source samples and the tables. The blocks
    // are made and written piece by piece; the file replaces `path` only when it is complete.
    bool WriteFile(const char* path, const S_Header& h, C_ADPCMEncDec& codec, std::span<const uint8_t> codes,
                   const C_ADPCMEncDec::WordReader& samples, uint32_t count, const std::vector<uint8_t>& tableBytes);
    // True when the codec's step log is kept for the trace block; else a fresh codec works the
    // trace out again from the codes.
    virtual bool TracesFromCodeLog() const { return true; }
    // Codes held by `bytes` code bytes.
    uint32_t CodesInBytes(uint32_t bytes) const { return m_codeBits == 6 ? bytes : 2 * bytes; }

    std::string m_tag;
    int m_classFormatId;
    uint16_t m_codeBits;
    uint16_t m_sampleBits = 12;
    bool m_keepsChipSamples = true;  // false: every sound goes through a converted copy
    S_Header m_header;
};

class C_NewApmFile : public C_ApmFile {
public:
    C_NewApmFile() : C_ApmFile("WAPM", 5, 4) { m_keepsChipSamples = false; }
    std::unique_ptr<C_ADPCMEncDec> CreateCodec() override;
    // Always a converted copy.
    I_WavData* PrepareSource(I_WavData* sound, bool& converted) override;

protected:
    bool AcceptsTag(const std::string& tag) const override { return tag == "WAPM" || tag == "WNAP"; }
    // No step log (a byte per code, held until the file is written): a long sound's trace is
    // decoded beside its samples from the coder's marks, a short one's from the codes again.
    bool TracesFromCodeLog() const override { return false; }
};

class C_Apm6BitFile : public C_ApmFile {
public:
    C_Apm6BitFile() : C_ApmFile("WAP6", 14, 6) {}
    std::unique_ptr<C_ADPCMEncDec> CreateCodec() override;
    uint32_t GetEncodedLength(uint32_t codeCount) override { return codeCount; }

protected:
    // Its step log would hold a byte per code beside the codes (as many bytes): the trace is
    // decoded again from the codes instead, a table step a code.
    bool TracesFromCodeLog() const override { return false; }
};
