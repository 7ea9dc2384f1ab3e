// The fix-up of the encoder's output header, the companion files and the serial-LED file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/LeBytes.h"
#include "converter/EncoderOutput.h"
#include "converter/PrjStatResInfo.h"
#include "ReplaceChecks.h"
#include "test_support.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using Bytes = std::vector<unsigned char>;

// An encoder output: tag, W, X and `payload` bytes, optionally ending in an "SCNT" block of
// content size n.
Bytes EncoderFile(const char* tag, uint16_t w, uint32_t x, size_t payload, int scnt = -1) {
    Bytes b(10);
    std::memcpy(b.data(), tag, 4);
    le::Put16(b.data() + 4, w);
    le::Put32(b.data() + 6, x);
    for (size_t i = 0; i < payload; ++i) b.push_back(static_cast<unsigned char>(i * 7));
    if (scnt >= 0) {
        b.insert(b.end(), {'S', 'C', 'N', 'T', 0, 0, 0, 0});
        le::Put32(b.data() + b.size() - 4, static_cast<uint32_t>(scnt));
    }
    return b;
}

S_EncoderParams Params(int p28, int p32, int loop) {
    S_EncoderParams p = DefaultEncoderParams();
    p.alternateCodes28 = p28;
    p.alternateCodes32 = p32;
    p.loop = loop;
    return p;
}

struct FixRow {
    const char* tag;
    int p28, p32, loop;
    uint16_t codeIn;
    uint16_t callerCode;
    uint16_t fileCode;
    int sizeCut;  // bytes the data size is below the payload size
};

TEST(FixEncoderOutputHeader, TagTableRows) {
    const FixRow rows[] = {
        {"EQXO", 0, 1, 0, 64, 162, 66, 6},      {"EQXO", 1, 0, 0, 64, 161, 161, 6},
        {"EQXO", 0, 0, 0, 64, 65, 65, 0},       {"EQXO", 0, 1, 1, 64, 162, 162, 6},
        {"EAPM", 1, 0, 0, 7, 34, 34, 6},        {"EAPM", 0, 1, 1, 7, 34, 194, 6},
        {"EAPM", 0, 0, 0, 7, 7, 7, 0},          {"WAPM", 1, 0, 0, 7, 7, 7, 6},
        {"EMDM", 0, 1, 0, 7, 6, 6, 6},          {"EMDM", 0, 0, 0, 7, 7, 7, 0},
        {"EQXL", 0, 1, 0, 80, 81, 81, 0},       {"EQOS", 0, 1, 0, 144, 146, 178, 6},
        {"EIMA", 0, 1, 0, 128, 130, 130, 2},    {"WEVS", 0, 1, 0, 8, 9, 9, 0},
        {"WSTO", 0, 1, 0, 5, 0, 0, 0},          {"WP16", 0, 1, 0, 5, 5, 5, 0},
        {"WXYZ", 0, 1, 0, 144, 144, 176, 6},    {"WXYZ", 0, 1, 0, 128, 128, 128, 2},
        {"WXYZ", 0, 1, 1, 32, 32, 192, 0},      {"WXYZ", 0, 1, 0, 32, 32, 32, 0},
        {"WXYZ", 0, 1, 0, 160, 160, 64, 0},     {"WXYZ", 0, 1, 1, 160, 160, 160, 0},
    };
    TempDir dir;
    for (const FixRow& r : rows) {
        SCOPED_TRACE(std::string(r.tag) + " code " + std::to_string(r.codeIn));
        const std::string path = dir.file("out.bin");
        const Bytes in = EncoderFile(r.tag, 0x1234, 0xA0B0C0D0, 40);
        WriteFileBytes(path, in);
        uint16_t code = r.codeIn;
        const S_EncoderParams p = Params(r.p28, r.p32, r.loop);
        ASSERT_EQ(FixEncoderOutputHeader(path, &code, kFixCodecMode, &p), E_FixResult::Fixed);
        EXPECT_EQ(code, r.callerCode);
        const Bytes out = ReadFileBytes(path);
        ASSERT_EQ(out.size(), 12u + 40u);
        EXPECT_EQ(le::Get16(out.data()), r.fileCode);
        EXPECT_EQ(le::Get16(out.data() + 2), 0x1234);
        EXPECT_EQ(le::Get32(out.data() + 4), 40u - r.sizeCut);
        EXPECT_EQ(le::Get32(out.data() + 8), 0xA0B0C0D0u);
        EXPECT_TRUE(std::equal(out.begin() + 12, out.end(), in.begin() + 10));
    }
}

TEST(FixEncoderOutputHeader, ScntBlockIsCutFromTheSizeAndItsTrailerDropped) {
    TempDir dir;
    const std::string path = dir.file("a.qxo");
    const Bytes in = EncoderFile("EQXO", 1, 2, 100, 20);  // 100 bytes, then "SCNT" and N = 20
    WriteFileBytes(path, in);
    uint16_t code = 64;
    const S_EncoderParams p = Params(0, 1, 0);
    ASSERT_EQ(FixEncoderOutputHeader(path, &code, kFixCodecMode, &p), E_FixResult::Fixed);
    EXPECT_EQ(code, 162);
    const Bytes out = ReadFileBytes(path);
    EXPECT_EQ(le::Get16(out.data()), 66);
    EXPECT_EQ(le::Get32(out.data() + 4), in.size() - 10 - 6 - 28);
    EXPECT_EQ(out.size(), 12u + 100u);
}

TEST(FixEncoderOutputHeader, ShortOrBogusFilesAreErrorsAndStayUnchanged) {
    TempDir dir;
    const S_EncoderParams p = Params(0, 1, 0);
    struct Case {
        Bytes file;
        uint16_t code;
    };
    const Case cases[] = {
        {Bytes{'E', 'Q', 'O'}, 144},                  // shorter than the header
        {EncoderFile("EQOS", 0, 0, 3), 144},          // 6 trailing bytes announced, 3 there
        {EncoderFile("EIMA", 0, 0, 1), 128},          // 2 announced, 1 there
        {EncoderFile("EQXO", 0, 0, 10, 1000), 64},    // SCNT block larger than the file
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.bin");
        WriteFileBytes(path, c.file);
        uint16_t code = c.code;
        std::string error;
        EXPECT_EQ(FixEncoderOutputHeader(path, &code, kFixCodecMode, &p, &error), E_FixResult::Bogus);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ReadFileBytes(path), c.file);
    }
    uint16_t code = 5;
    EXPECT_EQ(FixEncoderOutputHeader(dir.file("missing"), &code, kFixCodecMode, &p), E_FixResult::NotOpened);
}

TEST(FixEncoderOutputHeader, MelodyModePutsTheCodeInFront) {
    TempDir dir;
    const std::string path = dir.file("m.bin");
    WriteFileBytes(path, Bytes{1, 2, 3});
    uint16_t code = 2048;
    const S_EncoderParams p = Params(0, 1, 0);
    ASSERT_EQ(FixEncoderOutputHeader(path, &code, kFixMelodyMode, &p), E_FixResult::Fixed);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{0x00, 0x08, 1, 2, 3}));
}

TEST(FixEncoderOutputHeader, RewritesTheFileSafely) {
    testing_support::ExpectSafeReplace([](const std::string& path) {
        uint16_t code = 2048;
        const S_EncoderParams p = Params(0, 1, 0);
        return FixEncoderOutputHeader(path, &code, kFixMelodyMode, &p) == E_FixResult::Fixed;
    }, "m.bin", "encoder output", false);
}

TEST(CompanionFiles, AppendedOnlyForTheirCodes) {
    TempDir dir;
    const std::string out = dir.file("Audio_A.qxos");
    struct Case {
        uint16_t code;
        bool evo, seg;
    };
    for (const Case c : {Case{6, true, true}, Case{9, false, true}, Case{34, true, true}, Case{130, true, false},
                         Case{146, true, true}, Case{162, true, true}, Case{5, false, false}}) {
        SCOPED_TRACE(c.code);
        WriteFileBytes(out, Bytes{0xAA});
        WriteFileBytes(dir.file("Audio_A.evo"), Bytes{1, 2});
        WriteFileBytes(dir.file("Audio_A.seg"), Bytes{3});
        EXPECT_EQ(AppendEvoFile(out, c.code), c.evo ? 1 : 0);
        EXPECT_EQ(AppendSegFile(out, c.code), c.seg ? 1 : 0);
        Bytes expected{0xAA};
        if (c.evo) expected.insert(expected.end(), {1, 2});
        if (c.seg) expected.push_back(3);
        EXPECT_EQ(ReadFileBytes(out), expected);
        EXPECT_EQ(std::filesystem::exists(dir.file("Audio_A.evo")), !c.evo);
        EXPECT_EQ(std::filesystem::exists(dir.file("Audio_A.seg")), !c.seg);
        std::filesystem::remove(dir.file("Audio_A.evo"));
        std::filesystem::remove(dir.file("Audio_A.seg"));
    }
}

TEST(CompanionFiles, EmptySegmentFileStaysBesideTheOutput) {
    TempDir dir;
    const std::string out = dir.file("Audio_A.qxos");
    WriteFileBytes(out, Bytes{0xAA});
    WriteFileBytes(dir.file("Audio_A.seg"), Bytes{});
    EXPECT_EQ(AppendSegFile(out, 146), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Audio_A.seg")));
    EXPECT_EQ(ReadFileBytes(out), Bytes{0xAA});
    EXPECT_EQ(AppendEvoFile(out, 146), 0);  // no companion
}

TEST(SerialLedFile, FoundAndMovedBesideTheEncoderSource) {
    TempDir dir;
    C_PrjStatResInfo record("x.wio");
    EXPECT_EQ(FindSldFile(dir.file("x@_.WAV"), &record), 0);
    EXPECT_STREQ(record.GetSerialLedPath(), "");
    WriteFileBytes(dir.file("x@_.sld"), Bytes{9});
    ASSERT_EQ(FindSldFile(dir.file("x@_.WAV"), &record), 1);
    EXPECT_EQ(record.GetSerialLedPath(), dir.file("x@_.sld"));
    WriteFileBytes(dir.file("x.emp.sld"), Bytes{1, 1});  // replaced
    ASSERT_EQ(MoveSldFile(dir.file("x.emp.wav"), &record), 1);
    EXPECT_EQ(record.GetSerialLedPath(), dir.file("x.emp.sld"));
    EXPECT_EQ(ReadFileBytes(dir.file("x.emp.sld")), Bytes{9});
    EXPECT_FALSE(std::filesystem::exists(dir.file("x@_.sld")));
    // A move that cannot happen leaves the file of the target name as it was.
    record.SetSerialLedPath(dir.file("gone.sld").c_str());
    EXPECT_EQ(MoveSldFile(dir.file("x.emp.wav"), &record), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("x.emp.sld")), Bytes{9});
}

}  // namespace
