/*
 * Checks how ReadBuildInfo spreads the little-endian 32-bit words of the build-info file over
 * encoder parameters and five integer outputs, and how ReadBuilderSettings reads its settings file
 * from a folder. Each test writes its file into a fresh TempDir and then reads it through Outputs,
 * whose fields start at known values. A field the reader leaves alone therefore keeps a value the
 * test can recognise. A short file fills only the words it holds. A missing file returns 0 and
 * changes no output.
 */
#include "converter/BuildInfo.h"

#include <cstring>

#include <gtest/gtest.h>

#include "common/LeBytes.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

// Packs each word as four little-endian bytes in order, so {5, 7} becomes 05 00 00 00 07 00 00 00.
std::vector<unsigned char> Words(const std::vector<uint32_t>& words) {
    std::vector<unsigned char> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) le::Put32(bytes.data() + 4 * i, words[i]);
    return bytes;
}

// Copies the float's bit pattern into an integer so that float fields can be written as plain
// words; memcpy does this without breaking aliasing rules.
uint32_t FloatBits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

struct Outputs {
    S_EncoderParams encoder = DefaultEncoderParams();
    // length starts at 10 and word11 at 1, not zero, so a test can tell a value the reader kept
    // from one it wrote.
    int32_t range = 0, length = 10, word10 = 0, word11 = 1, choice = 0;
    int Read(const std::string& path) {
        return ReadBuildInfo(&encoder, path, &range, &length, &word10, &word11, &choice);
    }
};

TEST(BuildInfo, SixteenWordsGoToTheirFields) {
    TempDir dir;
    const std::string path = dir.file(kBuildInfoFileName);
    testing_support::WriteFileBytes(path, Words({5, 7, 30, 1, FloatBits(2.5f), FloatBits(1.5f), 90, FloatBits(2.0f),
                                                 FloatBits(0.3f), 4, 11, 0, 1, 0, FloatBits(2.0f), 1}));
    Outputs out;
    ASSERT_EQ(out.Read(path), 1);
    // Words 0 and 1 both land in range, so the last write wins and range ends as 7.
    EXPECT_EQ(out.range, 7);  // word 0 is read and then replaced by word 1
    EXPECT_EQ(out.length, 30);
    EXPECT_EQ(out.encoder.printEstimate, 1);
    EXPECT_FLOAT_EQ(out.encoder.bitRate47, 2.5f);
    EXPECT_FLOAT_EQ(out.encoder.bitRate64, 1.5f);
    EXPECT_EQ(out.encoder.passThrough12, 90);
    EXPECT_FLOAT_EQ(out.encoder.bitRate80, 2.0f);
    EXPECT_FLOAT_EQ(out.encoder.bitRate96, 0.3f);
    EXPECT_EQ(out.encoder.passThrough24, 4);
    EXPECT_EQ(out.word10, 11);
    EXPECT_EQ(out.word11, 0);
    EXPECT_EQ(out.encoder.alternateCodes28, 1);
    EXPECT_EQ(out.encoder.alternateCodes32, 0);
    EXPECT_FLOAT_EQ(out.encoder.bitRate144, 2.0f);
    EXPECT_EQ(out.choice, 1);
}

// Four whole words plus one stray byte: the reader uses only complete words, so bitRate47 keeps
// its default of 2.0 and word11 keeps the helper's starting 1.
TEST(BuildInfo, ShortFileFillsOnlyItsWords) {
    TempDir dir;
    const std::string path = dir.file(kBuildInfoFileName);
    auto bytes = Words({5, 7, 30, 1});
    bytes.push_back(0xAA);  // a torn fifth word is not used
    testing_support::WriteFileBytes(path, bytes);
    Outputs out;
    ASSERT_EQ(out.Read(path), 1);
    EXPECT_EQ(out.range, 7);
    EXPECT_EQ(out.length, 30);
    EXPECT_EQ(out.encoder.printEstimate, 1);
    EXPECT_FLOAT_EQ(out.encoder.bitRate47, 2.0f);  // default kept
    EXPECT_EQ(out.word11, 1);
}

TEST(BuildInfo, MissingFileTouchesNothing) {
    TempDir dir;
    Outputs out;
    EXPECT_EQ(out.Read(dir.file(kBuildInfoFileName)), 0);
    EXPECT_EQ(out.range, 0);
    EXPECT_EQ(out.length, 10);
    // Compares the whole encoder block byte for byte with a fresh default, so a change to any
    // field fails the test, even one not checked by name.
    EXPECT_EQ(
        std::memcmp(&out.encoder, &static_cast<const S_EncoderParams&>(DefaultEncoderParams()), sizeof out.encoder), 0);
}

TEST(BuilderSettings, ReadFromTheProgramFolder) {
    TempDir dir;
    S_BuilderSettings missing = ReadBuilderSettings(dir.path().string());
    EXPECT_EQ(missing.skipPreemphasize, 0);
    EXPECT_EQ(missing.shift12PCM, 0);

    // The key names differ in case from the fields, a comment follows the value after a semicolon,
    // and lines end in CR LF; the reads below expect all three to be handled.
    testing_support::WriteFileText(dir.file(kBuilderSettingsFileName),
                                   "[setting]\r\nskippreemphasize = 1 ; on\r\nShift12PCM=3\r\n");
    // The folder is given with a trailing slash here and without one above; both must find the
    // same file.
    const S_BuilderSettings read = ReadBuilderSettings(dir.path().string() + "/");
    EXPECT_EQ(read.skipPreemphasize, 1);
    EXPECT_EQ(read.shift12PCM, 3);
}

}  // namespace
