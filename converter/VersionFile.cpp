#include "VersionFile.h"

#include <array>
#include <cstring>
#include <fstream>

#include "common/CUDllFile.h"
#include "common/LeBytes.h"

namespace {

struct S_Field {
    size_t offset, size;
};
constexpr S_Field kTag{0, 4}, kText1{4, 24}, kText2{28, 8}, kText3{36, 16};
constexpr size_t kValueOffsets[3] = {52, 54, 56};

// The substitution table of the scrambled texts, indexed by the byte as a signed value plus 128.
constexpr std::array<uint8_t, 256> MakeDescrambleTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>((i - 128) ^ 0x5A);
    return table;
}
constexpr std::array<uint8_t, 256> kDescramble = MakeDescrambleTable();

// The field as a text up to its first zero byte; scrambled fields are descrambled up to the first
// byte that becomes zero.
std::string Text(const unsigned char* bytes, S_Field field, bool scrambled) {
    std::string text;
    for (size_t i = 0; i < field.size; ++i) {
        unsigned char c = bytes[field.offset + i];
        if (scrambled) c = kDescramble[static_cast<size_t>(static_cast<signed char>(c) + 128)];
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

}  // namespace

int ReadVersionFile(const std::string& path, S_VersionInfo* info) {
    if (!FileExists(path)) return kVersionMissing;
    std::ifstream in(path, std::ios::binary);
    unsigned char bytes[kVersionFileSize];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return kVersionShort;
    if (std::memcmp(bytes + kTag.offset, "VER ", kTag.size) != 0) return kVersionBadTag;
    if (info) {
        info->text1 = Text(bytes, kText1, true);
        info->text2 = Text(bytes, kText2, true);
        info->text3 = Text(bytes, kText3, false);
        uint16_t* values[3] = {&info->value1, &info->value2, &info->value3};
        for (int i = 0; i < 3; ++i) *values[i] = le::Get16(bytes + kValueOffsets[i]);
    }
    return kVersionOk;
}
