// "spcust.ver": missing, short, wrong tag, and a good file with its descrambled texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/LeBytes.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/VersionFile.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The scrambled form of a text: the reader's table maps a byte b to b ^ 0x5A.
void PutScrambled(std::vector<unsigned char>& bytes, size_t offset, const char* text) {
    // Each character is written XORed so that the reader's table gives the character back; the
    // loop writes no end zero, so the next line adds the byte that descrambles to zero.
    for (size_t i = 0; text[i]; ++i) bytes[offset + i] = static_cast<unsigned char>(text[i] ^ 0x5A);
    bytes[offset + std::char_traits<char>::length(text)] = 0x5A;  // descrambles to the end zero
}

// Builds a buffer of exactly kVersionFileSize zero bytes with the tag "VER " at 0, scrambled texts
// at 4 and 28, and plain "PLAIN" at 36, which ends on the zero fill. Three little-endian 16-bit
// values go at 52, 54 and 56; the tests check only the first and third.
std::vector<unsigned char> GoodFile() {
    std::vector<unsigned char> bytes(kVersionFileSize, 0);
    std::memcpy(bytes.data(), "VER ", 4);
    PutScrambled(bytes, 4, "Tonewright 3.1");
    PutScrambled(bytes, 28, "C-7");
    std::memcpy(bytes.data() + 36, "PLAIN", 5);
    le::Put16(bytes.data() + 52, 3);
    le::Put16(bytes.data() + 54, 1);
    le::Put16(bytes.data() + 56, 0xBEEF);
    return bytes;
}

TEST(VersionFile, Results) {
    TempDir dir;
    S_VersionInfo info;
    // The temporary folder is still empty, so the file does not exist and the result is
    // kVersionMissing.
    EXPECT_EQ(ReadVersionFile(dir.file("spcust.ver"), &info), kVersionMissing);

    std::vector<unsigned char> bytes = GoodFile();
    WriteFileBytes(dir.file("good.ver"), bytes);
    // This is an ASSERT because the checks after it read the fields that the call fills into info.
    ASSERT_EQ(ReadVersionFile(dir.file("good.ver"), &info), kVersionOk);
    EXPECT_EQ(info.text1, "Tonewright 3.1");
    EXPECT_EQ(info.text2, "C-7");
    EXPECT_EQ(info.text3, "PLAIN");
    EXPECT_EQ(info.value1, 3);
    EXPECT_EQ(info.value3, 0xBEEF);

    // The copy keeps the full size and changes only the fourth tag byte, so only the tag check can
    // fail.
    std::vector<unsigned char> tag = bytes;
    tag[3] = 'X';
    WriteFileBytes(dir.file("tag.ver"), tag);
    EXPECT_EQ(ReadVersionFile(dir.file("tag.ver"), &info), kVersionBadTag);

    // One byte short, with the tag still right, still gives kVersionShort. The two-byte file with
    // a null info pointer shows that a short file is reported without writing into info.
    bytes.resize(kVersionFileSize - 1);
    WriteFileBytes(dir.file("short.ver"), bytes);
    EXPECT_EQ(ReadVersionFile(dir.file("short.ver"), &info), kVersionShort);
    WriteFileBytes(dir.file("tiny.ver"), {'V', 'E'});
    EXPECT_EQ(ReadVersionFile(dir.file("tiny.ver"), nullptr), kVersionShort);
}

// Each manager is built fresh on the folder and reads "spcust.ver" there. The three results follow
// the cases above: four bytes are too short, a lowercase first tag byte is a bad tag, and the good
// file reads as kVersionOk.
TEST(VersionFile, TheManagerReadsItFromItsFolderAndKeepsOnlyTheResult) {
    TempDir dir;
    WriteFileBytes(dir.file("spcust.ver"), {'V', 'E', 'R', ' '});
    EXPECT_EQ(C_ModuleStatInfoMgr(dir.path().string()).GetVersionFileResult(), kVersionShort);
    std::vector<unsigned char> bytes = GoodFile();
    bytes[0] = 'v';
    WriteFileBytes(dir.file("spcust.ver"), bytes);
    EXPECT_EQ(C_ModuleStatInfoMgr(dir.path().string()).GetVersionFileResult(), kVersionBadTag);
    WriteFileBytes(dir.file("spcust.ver"), GoodFile());
    EXPECT_EQ(C_ModuleStatInfoMgr(dir.path().string()).GetVersionFileResult(), kVersionOk);
}

}  // namespace
