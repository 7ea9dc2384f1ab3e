// File access shared by the ADPCM stream file classes (WamFile, WmdFile, ApmFile): whole-file
// reads with a size limit, and whole-file writes that replace an existing file only once the new
// one is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stream_io {

// Larger files are refused: every stream file keeps its sample count in 32 bits of 16-bit words.
constexpr uint64_t kMaxFileSize = 0x7FFFFFFFu;

// The whole file; false when it cannot be opened, read or is larger than kMaxFileSize.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Writes `bytes` as the whole file through a sibling temporary file; false (and the existing file
// untouched) when any step fails.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace stream_io
