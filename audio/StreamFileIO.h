// File access shared by the ADPCM stream file classes (WamFile, WmdFile, ApmFile): whole-file
// reads with a size limit, whole-file writes that replace an existing file only once the new
// one is complete, and the sample words a save encodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The little-endian 16-bit sample words of `sound`, never more than its sample block holds.
std::vector<uint16_t> SampleWords(I_WavData* sound);
// The words of `sound` as 12-bit unsigned mono (of a converted copy, released again, when it is
// in any other format) and their sample rate; false when the conversion fails.
bool Mono12Samples(I_WavData* sound, std::vector<uint16_t>& samples, uint32_t& rate);

}  // namespace stream_io
