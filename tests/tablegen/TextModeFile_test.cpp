// Text-mode output: CR LF line ends, and the one safe replace every writer keeps.
#include "tablegen/TextModeFile.h"

#include <gtest/gtest.h>

#include "ReplaceChecks.h"

namespace {

TEST(TextModeFile, LineEndsBecomeCrLf) {
    C_TextModeFile out;
    out.Print("%s\tEQU\t%XH\n", "UINT32_TempBufSize", 0x24u);
    out.Put("};\n\n#else\n");
    out.Put("};");
    EXPECT_EQ(out.Bytes(), "UINT32_TempBufSize\tEQU\t24H\r\n};\r\n\r\n#else\r\n};");
}

TEST(TextModeFile, SavesThroughTheSafeReplace) {
    testing_support::ExpectSafeReplace([](const std::string& path) {
        C_TextModeFile out;
        for (int i = 0; i < 2000; ++i) out.Print("#define N%d\t0x%X\n", i, static_cast<unsigned>(i));
        return out.Save(path);
    });
}

}  // namespace
