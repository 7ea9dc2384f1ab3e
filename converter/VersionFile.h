// "spcust.ver": the installation's 58-byte version file beside the converter. The manager reads
// it when it is built; nothing uses what it holds.
//
//   offset  size  field
//        0     4  tag "VER "
//        4    24  text 1, scrambled
//       28     8  text 2, scrambled
//       36    16  text 3, plain
//       52     2  u16 value 1 (little-endian)
//       54     2  u16 value 2
//       56     2  u16 value 3
#pragma once

#include <cstdint>
#include <string>

struct S_VersionInfo {
    std::string text1, text2, text3;
    uint16_t value1 = 0, value2 = 0, value3 = 0;
};

// Results of ReadVersionFile.
enum : int {
    kVersionOk = 0,
    kVersionMissing = 1,
    kVersionShort = 3,  // shorter than 58 bytes (or unreadable): refused, nothing read past its end
    kVersionBadTag = 4,
};

constexpr size_t kVersionFileSize = 58;

int ReadVersionFile(const std::string& path, S_VersionInfo* info);
