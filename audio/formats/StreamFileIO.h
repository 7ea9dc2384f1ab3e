// File access shared by the ADPCM stream file classes (WamFile, WmdFile, ApmFile): whole-file
// reads with a size limit, whole-file writes that replace an existing file only once the new
// one is complete, and the sample words a save encodes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/model/SamplesOnFile.h"

class C_WavData;
class I_WavData;

namespace stream_io {

// The fields every stream file's header opens with (tag, version, header size, channel count),
// for the header's field list that LeReader and LeWriter walk.
template <class Io, class Header>
void LeadFields(Io& io, Header& h) {
    io.Tag(h.tag);
    io.U16(h.version);
    io.U16(h.headerSize);
    io.U16(h.channels);
}

// Larger files are refused: every stream file keeps its sample count in 32 bits of 16-bit words.
constexpr uint64_t kMaxFileSize = 0x7FFFFFFFu;

// The whole file; false when it cannot be opened, read or is larger than kMaxFileSize.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// The same appended to `bytes`; false, `bytes` as it was, when the file cannot be read whole.
bool AppendWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// The little-endian 16-bit sample words of `sound`, never more than its sample block holds.
std::vector<uint16_t> SampleWords(I_WavData* sound);
// The words of `sound` as 12-bit unsigned mono (of a converted copy, released again, when it is
// in any other format) and their sample rate; false when the conversion fails.
bool Mono12Samples(I_WavData* sound, std::vector<uint16_t>& samples, uint32_t& rate);

// The words Mono12Samples gives, handed out block by block: a mono sound is converted one block
// at a time, so no copy of the whole sound sits beside it (one left in its file is read from
// there a block at a time); any other sound is converted and mixed whole first.
//
//   stream_io::C_Mono12Blocks blocks(sound);
//   if (!blocks.Ok()) return 0;
//   for (auto words = blocks.Next(); !words.empty(); words = blocks.Next()) Encode(words);
class C_Mono12Blocks {
public:
    static constexpr uint32_t kBlockWords = 16 * 1024;

    explicit C_Mono12Blocks(I_WavData* sound);
    ~C_Mono12Blocks();
    C_Mono12Blocks(const C_Mono12Blocks&) = delete;
    C_Mono12Blocks& operator=(const C_Mono12Blocks&) = delete;

    // False when the sound cannot be converted; nothing is handed out then.
    bool Ok() const { return m_ok; }
    // Words in all, and the sound's sample rate.
    uint32_t Count() const { return m_count; }
    uint32_t Rate() const { return m_rate; }
    // The next words, at most `most` (1 or more) of them; empty at the end.
    std::span<const uint16_t> Next(uint32_t most = kBlockWords);
    // The words [first, first + n) (fewer past the end) in `buffer` (room for n) or in the whole
    // sound's words; leaves Next where it is and may be called from several threads at once.
    std::span<const uint16_t> Read(uint32_t first, uint32_t n, uint16_t* buffer) const;

private:
    C_WavData* m_sound = nullptr;                     // converted block by block; null for the whole-sound words
    std::shared_ptr<const C_SamplesOnFile> m_onFile;  // where its samples are while left in their file
    S_SampleView m_shape;                             // and their format there
    bool m_convert = false;                           // its words are converted (else copied as they are)
    std::vector<uint16_t> m_whole;                    // the other sounds' words
    std::unique_ptr<uint16_t[]> m_block;
    uint32_t m_count = 0;
    uint32_t m_position = 0;
    uint32_t m_rate = 0;
    bool m_ok = false;
};

}  // namespace stream_io
