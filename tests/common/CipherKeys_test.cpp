/*
 * Tests the cipher-key lookup. SetCipherKeyFolder picks the folder whose Cipher.ini supplies the
 * keys and drops any keys already read. GetCipherKey then looks keys up by E_CipherKey and reports
 * failure through its bool result and an optional error text. The folder setting outlives a single
 * test, so the fixture points it back at the binary folder after each one.
 */
#include "common/CipherKeys.h"

#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::Not;

class CipherKeys : public ::testing::Test {
protected:
    // Later tests, including the cipher tests that build on this setting, expect the installed
    // Cipher.ini beside the binary, so the folder is reset even after a failed test.
    void TearDown() override { SetCipherKeyFolder(testing_support::BinDir()); }
    // An empty temporary folder: pointing the lookup here simulates a missing Cipher.ini, or holds
    // one written by the test.
    testing_support::TempDir dir;
};

TEST_F(CipherKeys, InstalledFileHoldsAllThreeKeys) {
    SetCipherKeyFolder(testing_support::BinDir());
    // The installed file is looked for directly inside the chosen folder, under the fixed name
    // Cipher.ini.
    EXPECT_EQ(CipherKeyFilePath(), testing_support::BinDir() + "/Cipher.ini");
    struct Case {
        E_CipherKey which;
        size_t length;
    } cases[] = {
        {E_CipherKey::Default, 13},
        {E_CipherKey::Settings, 8},
        {E_CipherKey::LedChunk, 15},
    };
    for (const auto& c : cases) {
        std::string key, error;
        EXPECT_TRUE(GetCipherKey(c.which, key, &error)) << error;
        EXPECT_EQ(key.size(), c.length) << CipherKeyName(c.which);
    }
    std::string led;
    GetCipherKey(E_CipherKey::LedChunk, led);
    EXPECT_NE(led.find(' '), std::string::npos);  // the blank inside the value is kept
}

TEST_F(CipherKeys, MissingFileOrKeyIsAnErrorThatNamesNoKey) {
    SetCipherKeyFolder(dir.path().string());
    std::string key = "stale", error;
    // On failure the output key is cleared rather than keeping the caller's "stale" value, and the
    // error text names the file that was looked for.
    EXPECT_FALSE(GetCipherKey(E_CipherKey::Default, key, &error));
    EXPECT_EQ(key, "");
    EXPECT_THAT(error, HasSubstr(dir.file("Cipher.ini")));

    // The lower-case section "[keys]" and key "default" are still found, so names are matched
    // regardless of case. "Settings=" gives an empty value, and LedChunk is absent.
    testing_support::WriteFileText(dir.file("Cipher.ini"), "[keys]\ndefault = Alpha42\nSettings=\n");
    SetCipherKeyFolder(dir.path().string());  // forgets what was read
    EXPECT_TRUE(GetCipherKey(E_CipherKey::Default, key, &error));
    EXPECT_EQ(key, "Alpha42");
    for (E_CipherKey which : {E_CipherKey::Settings, E_CipherKey::LedChunk}) {
        // An empty value counts as missing just like an absent key. The error names the key asked
        // for, but never repeats a value that was read for another key.
        EXPECT_FALSE(GetCipherKey(which, key, &error));
        EXPECT_THAT(error, HasSubstr(CipherKeyName(which)));
        EXPECT_THAT(error, Not(HasSubstr("Alpha42")));
    }
}

// After the first read, the file's content is cached: rewriting Cipher.ini has no effect until
// SetCipherKeyFolder is called again.
TEST_F(CipherKeys, ReadOnceUntilPointedElsewhere) {
    testing_support::WriteFileText(dir.file("Cipher.ini"), "[Keys]\nDefault=First\n");
    SetCipherKeyFolder(dir.path().string());
    std::string key;
    ASSERT_TRUE(GetCipherKey(E_CipherKey::Default, key));
    testing_support::WriteFileText(dir.file("Cipher.ini"), "[Keys]\nDefault=Second\n");
    ASSERT_TRUE(GetCipherKey(E_CipherKey::Default, key));
    EXPECT_EQ(key, "First");
}
