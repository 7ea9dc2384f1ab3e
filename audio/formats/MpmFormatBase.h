// The MPM container: the chip-ready file of the library, read by T_MpmFormatBase and written by
// C_MpmFile (MpmFile.h) and its subclasses.
//
//   0   "WMPM" (the class's tag)       36  u16 12 (bits of the coded samples)
//   4   u16 version 0x0110             38  u32 offset of the source words
//   6   u16 header size 62             42  u32 sample count (source words)
//   8   u16 channels                   46  u16 bits of the source words
//   10  u16 coding code                48  u32 offset of the decoded-back words
//   12  u16 sample rate                52  u32 number of decoded-back words
//   14  u16 bandwidth                  56  u16 range value b
//   16  u32 offset of "WSIL"           58  u16 range value a in samples
//   20  u32 offset of "MCMD"           60  u16 stream coding: 5 uncoded, 4 coded
//   24  u32 size of "MCMD" (14 + 6n)
//   28  u32 offset of "MFRM" (62)
//   32  u32 size of "MFRM" (14 + coded bytes)
//
// Then "MFRM" {tag, u16 14, u32 76, u32 coded bytes}, the coded bytes, the decoded-back words,
// the source words, "MCMD" {tag, u16 14, u32 first entry, u32 count} with 6-byte entries
// {u32 position, u8 first, u8 second}, and "WSIL" {tag, u16 16, u16 8, u32 first entry, u32
// count} with 8-byte entries {u32 first sample, u32 last sample}.
//
// The reader trusts no offset or count: every block must lie inside the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/codecs/events/EventEntries.h"
#include "common/LeBytes.h"

struct S_MpmHeader {
    std::string tag = "WMPM";
    uint16_t version = 0x0110;
    uint16_t headerSize = 62;
    uint16_t channels = 1;
    uint16_t coding = 5;
    uint16_t rate = 0;
    uint16_t bandwidth = 0;
    uint32_t wsilOffset = 0;
    uint32_t mcmdOffset = 0;
    uint32_t mcmdSize = 14;
    uint32_t mfrmOffset = 62;
    uint32_t mfrmSize = 14;
    uint16_t codedBits = 12;
    uint32_t sourceOffset = 0;
    uint32_t sampleCount = 0;
    uint16_t sourceBits = 12;
    uint32_t decodedOffset = 0;
    uint32_t decodedCount = 0;
    uint16_t rangeB = 0;
    uint16_t rangeA = 0;
    uint16_t streamCoding = 4;

    static constexpr uint32_t kSize = 62;
};

// The header's field list, walked by LeReader (Header non-const) and LeWriter (const).
template <class Io, class Header>
void MpmHeaderFields(Io& io, Header& h) {
    io.Tag(h.tag);
    io.U16(h.version);
    io.U16(h.headerSize);
    io.U16(h.channels);
    io.U16(h.coding);
    io.U16(h.rate);
    io.U16(h.bandwidth);
    io.U32(h.wsilOffset);
    io.U32(h.mcmdOffset);
    io.U32(h.mcmdSize);
    io.U32(h.mfrmOffset);
    io.U32(h.mfrmSize);
    io.U16(h.codedBits);
    io.U32(h.sourceOffset);
    io.U32(h.sampleCount);
    io.U16(h.sourceBits);
    io.U32(h.decodedOffset);
    io.U32(h.decodedCount);
    io.U16(h.rangeB);
    io.U16(h.rangeA);
    io.U16(h.streamCoding);
}

// Sub-headers of the blocks: tag, u16 size, then per block its fields.
struct S_MpmBlockHeader {
    std::string tag;
    uint16_t size = 0;
    uint16_t entrySize = 0;  // "WSIL" only
    uint32_t first = 0;      // offset of the coded bytes or of the first entry
    uint32_t count = 0;      // coded bytes or entries
};

inline constexpr uint32_t kMfrmHeaderSize = 14;
inline constexpr uint32_t kMcmdHeaderSize = 14;
inline constexpr uint32_t kWsilHeaderSize = 16;
inline constexpr uint32_t kWsilEntrySize = 8;

template <class Io, class Block>
void MpmBlockFields(Io& io, Block& b) {
    io.Tag(b.tag);
    io.U16(b.size);
    if (b.tag == "WSIL") io.U16(b.entrySize);
    io.U32(b.first);
    io.U32(b.count);
}

// Everything a container file holds, as read and checked.
struct S_MpmContents {
    S_MpmHeader header;
    std::vector<uint8_t> coded;
    std::vector<uint16_t> decoded;
    std::vector<uint16_t> source;
    std::vector<S_McmdEntry> events;
    std::vector<std::pair<uint32_t, uint32_t>> silences;  // {first, last}
};

// Reads a container from its bytes: the header (with `tag`), "MCMD" and its entries, "MFRM" and
// the coded bytes, the decoded-back and source words and, when present, "WSIL". False with a
// reason when any block does not lie inside the bytes. With headerOnly the word blocks and
// coded bytes are checked but not copied.
bool ReadMpmContents(const std::vector<uint8_t>& file, const std::string& tag, S_MpmContents& out, std::string& error,
                     bool headerOnly = false);

// The header of the container file at `path` (with `tag`) and its block headers, every extent they
// state held to the file's size, read without reading the rest of the file. False with a reason.
bool ReadMpmHeader(const std::string& path, const std::string& tag, S_MpmHeader& header, std::string& error);

// The file T_MpmFormatBase reads: a C_SrcFile (or other base) whose Load and LoadData read the
// container. Subclasses give the tag, the format id and codec kind reported after Load, and the
// sample format the words stand for.
template <class Base>
class T_MpmFormatBase : public Base {
public:
    // Checks the header first and then the blocks it points at, each against the file's size (a
    // short file, another tag or a missing "MCMD" answer 0), without reading the samples; with
    // setFormat the sound takes the container's format.
    int Load(const char* path, int setFormat, void* info) override;
    // With a non-zero flag the source words, else the decoded-back words; when fewer decoded-back
    // words than samples are stored (coded runs without them), the sound the coded stream plays
    // where the class reads its stream, else the source words. Then events, silences, coded bytes.
    int LoadData(int sourceFlag) override;

    const std::vector<uint8_t>& CodedBytes() const { return m_coded; }
    const S_MpmHeader& Header() const { return m_header; }

protected:
    virtual std::string FirstTag() const = 0;
    virtual int LoadedFormatId() const = 0;
    virtual int LoadedCodecKind() const = 0;
    // Whether the words are signed samples (the PCM packings) and how many channels they hold.
    virtual int WordsAreSigned() const { return 0; }
    virtual uint16_t WordChannels(const S_MpmHeader& h) const { return h.channels ? h.channels : 1; }
    // Sets the sound's format from the header.
    void SetFormatFromHeader(const S_MpmHeader& h);
    // Whether the class reads its coded stream back (DecodeCodedStream).
    virtual bool DecodesCodedStream() const { return false; }
    // The sound the coded bytes play, in 12-bit words, read no further than `limit` words (the
    // sound's length); false with m_lastError when the stream breaks off before.
    virtual bool DecodeCodedStream(const std::vector<uint8_t>& coded, size_t limit, std::vector<uint16_t>& words) {
        (void)coded, (void)limit, (void)words;
        return false;
    }

    S_MpmHeader m_header;
    std::vector<uint8_t> m_coded;
};
