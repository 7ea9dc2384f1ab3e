// Builders for enciphered test files: random plain data, and "WENC" containers assembled record
// by record, so a test can write any header, also the malformed ones a reader must refuse.
#pragma once

#include "common/CipherKeys.h"
#include "common/EncryptNewPC1.h"
#include "common/LeBytes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace cipher_fixtures {

inline std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> out(n);
    for (auto& b : out) b = static_cast<unsigned char>(rng());
    return out;
}

// The names in a folder (no recursion), to show that an operation wrote nothing else.
inline std::set<std::string> FolderEntries(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Points the key accessor at the delivery folder, where the build installs Cipher.ini.
class CipherTest : public ::testing::Test {
protected:
    void SetUp() override { SetCipherKeyFolder(testing_support::BinDir()); }
    void TearDown() override { SetCipherKeyFolder(testing_support::BinDir()); }
    testing_support::TempDir dir;
};

// Assembles a "WENC" file; headers and names are enciphered under the default key.
class WencBuilder {
public:
    WencBuilder() { Raw({'W', 'E', 'N', 'C'}); }

    WencBuilder& Raw(const std::vector<unsigned char>& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A record header with the given tag and length field (and a right check word unless told).
    WencBuilder& Header(uint16_t tag, uint32_t length, int checkError = 0) {
        auto plain = C_EncryptNewPC1::MakeRecordHeader(tag, length);
        le::Put16(plain.data(), static_cast<uint16_t>(le::Get16(plain.data()) + checkError));
        std::vector<unsigned char> bytes(plain.begin(), plain.end());
        return Raw(Encipher(bytes));
    }
    WencBuilder& Name(const std::string& name) {
        Header(C_EncryptNewPC1::TAG_NAME, static_cast<uint32_t>(name.size()));
        return Raw(Encipher(std::vector<unsigned char>(name.begin(), name.end())));
    }
    WencBuilder& KeyCount(uint16_t count) {
        Header(C_EncryptNewPC1::TAG_KEY_COUNT, 2);
        return Raw(Masked(count));
    }
    // A key entry; recordLength and storedLength default to the right values.
    WencBuilder& Key(const std::string& key, int64_t recordLength = -1, int storedLength = -1) {
        Header(C_EncryptNewPC1::TAG_KEY_ENTRY,
               static_cast<uint32_t>(recordLength >= 0 ? recordLength : static_cast<int64_t>(key.size() + 2)));
        Raw(Masked(static_cast<uint16_t>(storedLength >= 0 ? storedLength : static_cast<int>(key.size()))));
        return Raw(Encipher(std::vector<unsigned char>(key.begin(), key.end())));
    }
    // Record 257 and the data enciphered under dataKey (the default key when empty).
    WencBuilder& Data(const std::vector<unsigned char>& plain, const std::string& dataKey = {}) {
        Header(C_EncryptNewPC1::TAG_END, static_cast<uint32_t>(plain.size()));
        return Raw(Encipher(plain, dataKey));
    }
    const std::vector<unsigned char>& Bytes() const { return out_; }
    void Write(const std::string& path) const { testing_support::WriteFileBytes(path, out_); }

private:
    static std::vector<unsigned char> Masked(uint16_t value) {
        uint16_t v = static_cast<uint16_t>(value ^ C_EncryptPC1::kHeaderMask);
        return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    }
    static std::vector<unsigned char> Encipher(std::vector<unsigned char> bytes, const std::string& key = {}) {
        C_EncryptPC1 pc1;
        if (!key.empty()) pc1.SetCurrentKey(key.c_str());
        EXPECT_TRUE(pc1.EncryptBuffer(bytes.data(), bytes.data(), bytes.size())) << pc1.KeyError();
        return bytes;
    }
    std::vector<unsigned char> out_;
};

}  // namespace cipher_fixtures
