// Publishing the encoder's output: the header fix-up, the companion files; and the serial-LED file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/LeBytes.h"
#include "converter/EncoderOutput.h"
#include "converter/PrjStatResInfo.h"
#include "platform/SafeReplace.h"
#include "ReplaceChecks.h"
#include "test_support.h"

namespace {

using testing_support::FolderEntries;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using Bytes = std::vector<unsigned char>;

// An encoder output: tag, W, X and `payload` bytes, optionally ending in an "SCNT" block of
// content size n.
Bytes EncoderFile(const char* tag, uint16_t w, uint32_t x, size_t payload, int scnt = -1) {
    // The header is 10 bytes: the four tag characters, then w as a little-endian 16-bit value at
    // offset 4 and x as a little-endian 32-bit value at offset 6; the payload starts at offset 10.
    Bytes b(10);
    std::memcpy(b.data(), tag, 4);
    le::Put16(b.data() + 4, w);
    le::Put32(b.data() + 6, x);
    // Payload byte i is i * 7 cut to 8 bits (byte 37 is 259, stored as 3), so a shifted or dropped
    // byte shows up when a test compares payloads.
    for (size_t i = 0; i < payload; ++i) b.push_back(static_cast<unsigned char>(i * 7));
    if (scnt >= 0) {
        // The trailer is 8 bytes: the four letters, then a zero 32-bit field that the next line
        // overwrites with n in little-endian order. Nothing is written after the trailer, so the n
        // bytes it counts are the end of the payload itself.
        b.insert(b.end(), {'S', 'C', 'N', 'T', 0, 0, 0, 0});
        le::Put32(b.data() + b.size() - 4, static_cast<uint32_t>(scnt));
    }
    return b;
}

// Starts from DefaultEncoderParams, so only the three fields a case varies differ between cases.
S_EncoderParams Params(int p28, int p32, int loop) {
    S_EncoderParams p = DefaultEncoderParams();
    p.alternateCodes28 = p28;
    p.alternateCodes32 = p32;
    p.loop = loop;
    return p;
}

// The draft published to `output` as the converter publishes it; its bytes in *published.
E_FixResult Publish(const std::string& draft, const std::string& output, uint16_t* code, int mode,
                    const S_EncoderParams& p, Bytes* published = nullptr, std::string* error = nullptr) {
    // Only a Fixed result reads the output back. Any other result leaves *published empty, so a
    // stale file already at output is never taken for published bytes.
    const E_FixResult result = PublishEncoderOutput(draft, output, code, mode, &p, error);
    if (published) *published = result == E_FixResult::Fixed ? ReadFileBytes(output) : Bytes{};
    return result;
}

// The codes whose output takes the ".evo" and the ".seg" companion.
bool TakesEvo(uint16_t code) { return code == 6 || code == 34 || code == 130 || code == 146 || code == 162; }
// The test keeps these two lists itself, and CompanionFiles checks them against what publishing
// appends. The lists differ: 130 takes only the ".evo" companion and 9 takes only the ".seg" one.
bool TakesSeg(uint16_t code) { return code == 6 || code == 9 || code == 34 || code == 146 || code == 162; }

// One row of the tag table: the tag and the parameters fed in, the code passed in, the code the
// caller gets back, the code written into the file, and the cut in the data size.
struct FixRow {
    const char* tag;
    int p28, p32, loop;
    uint16_t codeIn;
    uint16_t callerCode;
    // This can differ from callerCode: in the first row the caller gets 162 while the file holds
    // 66.
    uint16_t fileCode;
    int sizeCut;  // bytes the data size is below the payload size
};

// Each row fixes up a file with a 40-byte payload. The 12-byte header that replaces the 10-byte
// one is then checked field by field: the file code at 0, w at 2, the data size at 4 and x at 8,
// followed by the unchanged payload.
TEST(PublishEncoderOutput, TagTableRows) {
    const FixRow rows[] = {
        {"EQXO", 0, 1, 0, 64, 162, 66, 6},   {"EQXO", 1, 0, 0, 64, 161, 161, 6},  {"EQXO", 0, 0, 0, 64, 65, 65, 0},
        {"EQXO", 0, 1, 1, 64, 162, 162, 6},  {"EAPM", 1, 0, 0, 7, 34, 34, 6},     {"EAPM", 0, 1, 1, 7, 34, 194, 6},
        {"EAPM", 0, 0, 0, 7, 7, 7, 0},       {"WAPM", 1, 0, 0, 7, 7, 7, 6},       {"EMDM", 0, 1, 0, 7, 6, 6, 6},
        {"EMDM", 0, 0, 0, 7, 7, 7, 0},       {"EQXL", 0, 1, 0, 80, 81, 81, 0},    {"EQOS", 0, 1, 0, 144, 146, 178, 6},
        {"EIMA", 0, 1, 0, 128, 130, 130, 2}, {"WEVS", 0, 1, 0, 8, 9, 9, 0},       {"WSTO", 0, 1, 0, 5, 0, 0, 0},
        {"WP16", 0, 1, 0, 5, 5, 5, 0},       {"WXYZ", 0, 1, 0, 144, 144, 176, 6}, {"WXYZ", 0, 1, 0, 128, 128, 128, 2},
        {"WXYZ", 0, 1, 1, 32, 32, 192, 0},   {"WXYZ", 0, 1, 0, 32, 32, 32, 0},    {"WXYZ", 0, 1, 0, 160, 160, 64, 0},
        {"WXYZ", 0, 1, 1, 160, 160, 160, 0},
    };
    TempDir dir;
    // The draft path and fixed.bin are reused by every row: WriteFileBytes overwrites the draft
    // and each Publish replaces the earlier output.
    for (const FixRow& r : rows) {
        SCOPED_TRACE(std::string(r.tag) + " code " + std::to_string(r.codeIn));
        const std::string path = dir.file("out.bin");
        // Distinct w and x values make a swapped or misplaced field fail the checks below.
        const Bytes in = EncoderFile(r.tag, 0x1234, 0xA0B0C0D0, 40);
        WriteFileBytes(path, in);
        uint16_t code = r.codeIn;
        Bytes out;
        ASSERT_EQ(Publish(path, dir.file("fixed.bin"), &code, kFixCodecMode, Params(r.p28, r.p32, r.loop), &out),
                  E_FixResult::Fixed);
        EXPECT_EQ(code, r.callerCode);
        ASSERT_EQ(out.size(), 12u + 40u);
        EXPECT_EQ(le::Get16(out.data()), r.fileCode);
        EXPECT_EQ(le::Get16(out.data() + 2), 0x1234);
        // In the first row (EQXO, alternateCodes32 set, code 64) the data size is 40 - 6 = 34.
        EXPECT_EQ(le::Get32(out.data() + 4), 40u - r.sizeCut);
        EXPECT_EQ(le::Get32(out.data() + 8), 0xA0B0C0D0u);
        // The payload moves from offset 10 in the draft to offset 12 in the output, two bytes
        // later because the header grew.
        EXPECT_TRUE(std::equal(out.begin() + 12, out.end(), in.begin() + 10));
    }
}

TEST(PublishEncoderOutput, ScntBlockIsCutFromTheSizeAndItsTrailerDropped) {
    TempDir dir;
    const std::string path = dir.file("a.qxo");
    // The input is 10 + 100 + 8 = 118 bytes.
    const Bytes in = EncoderFile("EQXO", 1, 2, 100, 20);  // 100 bytes, then "SCNT" and N = 20
    WriteFileBytes(path, in);
    uint16_t code = 64;
    Bytes out;
    ASSERT_EQ(Publish(path, dir.file("fixed.qxo"), &code, kFixCodecMode, Params(0, 1, 0), &out), E_FixResult::Fixed);
    EXPECT_EQ(code, 162);
    EXPECT_EQ(le::Get16(out.data()), 66);
    // The expected size is 118 - 10 (header) - 6 (the size cut of this tag and these params, as in
    // the tag table) - 28 (the 8-byte trailer plus N = 20) = 74, which is also 100 - 6 - 20.
    EXPECT_EQ(le::Get32(out.data() + 4), in.size() - 10 - 6 - 28);
    // Only the 8-byte trailer leaves the file. The 20 bytes that N covers stay in the payload and
    // are only left out of the size.
    EXPECT_EQ(out.size(), 12u + 100u);
}

TEST(PublishEncoderOutput, ShortOrBogusFilesAreErrorsAndWriteNothing) {
    TempDir dir;
    const S_EncoderParams p = Params(0, 1, 0);
    struct Case {
        Bytes file;
        uint16_t code;
    };
    const Case cases[] = {
        {Bytes{'E', 'Q', 'O'}, 144},                // shorter than the header
        {EncoderFile("EQOS", 0, 0, 3), 144},        // 6 trailing bytes announced, 3 there
        {EncoderFile("EIMA", 0, 0, 1), 128},        // 2 announced, 1 there
        {EncoderFile("EQXO", 0, 0, 10, 1000), 64},  // SCNT block larger than the file
    };
    // Each case is refused as Bogus. The error names the draft, the caller's code is left as
    // passed, the draft bytes are unchanged and no fixed.bin is created.
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.bin");
        WriteFileBytes(path, c.file);
        uint16_t code = c.code;
        std::string error;
        EXPECT_EQ(Publish(path, dir.file("fixed.bin"), &code, kFixCodecMode, p, nullptr, &error), E_FixResult::Bogus);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ReadFileBytes(path), c.file);
        EXPECT_FALSE(std::filesystem::exists(dir.file("fixed.bin")));
    }
    // A draft that does not exist gives NotOpened, not Bogus.
    uint16_t code = 5;
    EXPECT_EQ(Publish(dir.file("missing"), dir.file("fixed.bin"), &code, kFixCodecMode, p), E_FixResult::NotOpened);
}

TEST(PublishEncoderOutput, MelodyModePutsTheCodeInFront) {
    TempDir dir;
    const std::string path = dir.file("m.bin");
    WriteFileBytes(path, Bytes{1, 2, 3});
    // 2048 is 0x0800, so its little-endian bytes 0x00, 0x08 go before the draft's three bytes. A
    // 3-byte draft, too short for the codec header, is accepted in this mode.
    uint16_t code = 2048;
    Bytes out;
    ASSERT_EQ(Publish(path, dir.file("fixed.bin"), &code, kFixMelodyMode, Params(0, 1, 0), &out), E_FixResult::Fixed);
    EXPECT_EQ(out, (Bytes{0x00, 0x08, 1, 2, 3}));
}

// The companions the final code carries follow the fixed-up file, and the draft stays as the
// encoder wrote it.
TEST(PublishEncoderOutput, TheFixedUpFileTakesTheCompanionsOfItsCodeAndKeepsTheDraft) {
    struct Case {
        const char* name;
        Bytes draft;
        int mode;
        uint16_t code;
        S_EncoderParams params;
    };
    // The cases cover both fix-up modes and kPublishAsIs. In the second case the companions follow
    // the code after the fix-up (64 becomes 162), not the code passed in.
    const Case cases[] = {
        {"codes with both companions", EncoderFile("EQOS", 3, 9, 20), kFixCodecMode, 144, Params(0, 0, 0)},
        {"SCNT block and alternate codes", EncoderFile("EQXO", 1, 2, 30, 4), kFixCodecMode, 64, Params(0, 1, 0)},
        {"melody", Bytes{1, 2, 3}, kFixMelodyMode, 2048, Params(0, 1, 0)},
        {"as it is", Bytes{5, 6, 7, 8}, kPublishAsIs, 224, Params(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work, project;
        // The reference run publishes a copy named alone.qxos before any companion file exists, so
        // its output holds the fixed-up bytes alone.
        const std::string draft = work.file("encoded.qxos"), alone = work.file("alone.qxos");
        const std::string output = project.file("Audio_A.qxos");
        WriteFileBytes(alone, c.draft);
        uint16_t expectedCode = c.code;
        Bytes expected;
        ASSERT_EQ(Publish(alone, work.file("alone.out"), &expectedCode, c.mode, c.params, &expected),
                  E_FixResult::Fixed);
        // expectedCode now holds the code the reference fix-up settled on, and that code decides
        // which companions are expected.
        const bool evo = TakesEvo(expectedCode), seg = TakesSeg(expectedCode);
        // The ".evo" bytes are appended before the ".seg" byte.
        if (evo) expected.insert(expected.end(), {1, 2});
        if (seg) expected.push_back(3);
        WriteFileBytes(draft, c.draft);
        WriteFileBytes(work.file("encoded.evo"), Bytes{1, 2});
        WriteFileBytes(work.file("encoded.seg"), Bytes{3});
        // The existing output holds the single byte 0xEE, so the checks show that publishing
        // replaces it rather than appending to it.
        WriteFileBytes(output, Bytes{0xEE});

        uint16_t code = c.code;
        std::string error;
        ASSERT_EQ(PublishEncoderOutput(draft, output, &code, c.mode, &c.params, &error), E_FixResult::Fixed) << error;
        EXPECT_EQ(code, expectedCode);
        EXPECT_EQ(ReadFileBytes(output), expected);
        // The draft keeps the encoder's bytes; only the output gets the fixed-up header.
        EXPECT_EQ(ReadFileBytes(draft), c.draft);
        // An appended companion is removed from beside the draft, and a companion the code does
        // not take is left there.
        EXPECT_EQ(std::filesystem::exists(work.file("encoded.evo")), !evo);
        EXPECT_EQ(std::filesystem::exists(work.file("encoded.seg")), !seg);
        // Afterward the project folder holds only the output: no temporary or companion file is
        // left in it.
        EXPECT_EQ(FolderEntries(project.path()), std::set<std::string>{"Audio_A.qxos"});
    }
}

// After each refusal below, the test checks that the caller's code, the output's single 0xEE byte
// and the project folder's contents are unchanged.
TEST(PublishEncoderOutput, FailuresLeaveTheOutputAsItWas) {
    TempDir work, project;
    const S_EncoderParams p = Params(0, 1, 0);
    const std::string output = project.file("Audio_A.qxos");
    WriteFileBytes(output, Bytes{0xEE});
    uint16_t code = 146;
    std::string error;
    // A draft the fix-up refuses, and none at all: nothing is written beside the output.
    WriteFileBytes(work.file("encoded.qxos"), EncoderFile("EQOS", 0, 0, 3));
    EXPECT_EQ(PublishEncoderOutput(work.file("encoded.qxos"), output, &code, kFixCodecMode, &p, &error),
              E_FixResult::Bogus);
    EXPECT_NE(error.find("encoded.qxos"), std::string::npos) << error;
    // A missing draft gives NotOpened in both the codec mode and the as-is mode.
    EXPECT_EQ(PublishEncoderOutput(work.file("none.qxos"), output, &code, kFixCodecMode, &p), E_FixResult::NotOpened);
    EXPECT_EQ(PublishEncoderOutput(work.file("none.qxos"), output, &code, kPublishAsIs, &p), E_FixResult::NotOpened);
    // The empty draft a thread's last job leaves is never published as it is.
    WriteFileBytes(work.file("empty.qxa"), Bytes{});
    EXPECT_EQ(PublishEncoderOutput(work.file("empty.qxa"), output, &code, kPublishAsIs, &p), E_FixResult::NotOpened);
    EXPECT_EQ(code, 146);
    EXPECT_EQ(ReadFileBytes(output), Bytes{0xEE});
    EXPECT_EQ(FolderEntries(project.path()), std::set<std::string>{"Audio_A.qxos"});
    // An output folder that is not there: the reason is given.
    WriteFileBytes(work.file("encoded.qxos"), EncoderFile("EQOS", 0, 0, 30));
    // The error is cleared so the check below sees only this call's message.
    error.clear();
    EXPECT_EQ(PublishEncoderOutput(work.file("encoded.qxos"), project.file("gone/Audio_A.qxos"), &code, kFixCodecMode,
                                   &p, &error),
              E_FixResult::NotWritten);
    // The message carries the system's text for a path that does not exist.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(PublishEncoderOutput, ReplacesTheOutputSafely) {
    TempDir work;
    const std::string draft = work.file("encoded.bin");
    WriteFileBytes(draft, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    // The writer publishes the 8-byte draft in melody mode to whatever path the helper passes, and
    // counts only Fixed as success.
    testing_support::ExpectSafeReplace(
        [&](const std::string& path) {
            uint16_t code = 2048;
            const S_EncoderParams p = Params(0, 1, 0);
            return PublishEncoderOutput(draft, path, &code, kFixMelodyMode, &p) == E_FixResult::Fixed;
        },
        "m.bin", "old contents, kept on failure", true, testing_support::E_LinkWrite::ReplacesLink);
}

// A device, a FIFO or a socket at the output's name is refused with its kind named, and left as it
// was; a link to a device is replaced by the output, as any link at an output's name is.
TEST(PublishEncoderOutput, RefusesSpecialFilesAtTheOutputsName) {
    TempDir work;
    const std::string draft = work.file("encoded.bin");
    WriteFileBytes(draft, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    platform::CommitGroup commits;
    // The same checks run once without a commit group and once with one. The single group serves
    // every call in the second pass.
    for (platform::CommitGroup* group : {static_cast<platform::CommitGroup*>(nullptr), &commits}) {
        SCOPED_TRACE(group ? "in a commit group" : "alone");
        testing_support::ExpectRefusesSpecialTargets(
            [&](const std::string& path) {
                uint16_t code = 2048;
                std::string error;
                const S_EncoderParams p = Params(0, 1, 0);
                bool ok =
                    PublishEncoderOutput(draft, path, &code, kFixMelodyMode, &p, &error, group) == E_FixResult::Fixed;
                // With a group, Commit runs after the publish, and the first entry it returns must
                // be empty for the call to count as written.
                if (ok && group) ok = group->Commit().front().empty();
                return testing_support::WriterAnswer{ok, error};
            },
            "Audio_M.bin", testing_support::E_LinkWrite::ReplacesLink);
    }
}

// Every case publishes as is, so the output is the one-byte draft followed by whichever companions
// the code takes, ".evo" before ".seg".
TEST(CompanionFiles, AppendedOnlyForTheirCodes) {
    TempDir dir, project;
    const std::string draft = dir.file("Audio_A.qxos"), out = project.file("Audio_A.qxos");
    const S_EncoderParams p = Params(0, 0, 0);
    struct Case {
        uint16_t code;
        bool evo, seg;
    };
    // The last case, code 5, takes neither companion.
    for (const Case c : {Case{6, true, true}, Case{9, false, true}, Case{34, true, true}, Case{130, true, false},
                         Case{146, true, true}, Case{162, true, true}, Case{5, false, false}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TakesEvo(c.code), c.evo);
        EXPECT_EQ(TakesSeg(c.code), c.seg);
        // The draft and both companions are rewritten for each case, because a companion that was
        // taken is gone after publishing.
        WriteFileBytes(draft, Bytes{0xAA});
        WriteFileBytes(dir.file("Audio_A.evo"), Bytes{1, 2});
        WriteFileBytes(dir.file("Audio_A.seg"), Bytes{3});
        uint16_t code = c.code;
        ASSERT_EQ(Publish(draft, out, &code, kPublishAsIs, p), E_FixResult::Fixed);
        Bytes expected{0xAA};
        if (c.evo) expected.insert(expected.end(), {1, 2});
        if (c.seg) expected.push_back(3);
        EXPECT_EQ(ReadFileBytes(out), expected);
        EXPECT_EQ(std::filesystem::exists(dir.file("Audio_A.evo")), !c.evo);
        EXPECT_EQ(std::filesystem::exists(dir.file("Audio_A.seg")), !c.seg);
        // Left-over companions are removed so the next case starts with none.
        std::filesystem::remove(dir.file("Audio_A.evo"));
        std::filesystem::remove(dir.file("Audio_A.seg"));
    }
}

TEST(CompanionFiles, EmptySegmentFileStaysBesideTheDraft) {
    TempDir dir, project;
    const std::string draft = dir.file("Audio_A.qxos"), out = project.file("Audio_A.qxos");
    WriteFileBytes(draft, Bytes{0xAA});
    // The empty ".seg" adds nothing and stays beside the draft. The missing ".evo" is not an
    // error: the publish still succeeds with just the draft byte.
    WriteFileBytes(dir.file("Audio_A.seg"), Bytes{});
    uint16_t code = 146;  // takes both companions; the ".evo" one is missing
    ASSERT_EQ(Publish(draft, out, &code, kPublishAsIs, Params(0, 0, 0)), E_FixResult::Fixed);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Audio_A.seg")));
    EXPECT_EQ(ReadFileBytes(out), Bytes{0xAA});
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
    // MoveSldFile moves the recorded file to the ".sld" name of the given source, overwriting the
    // two-byte file already there, and points the record at the new path.
    ASSERT_EQ(MoveSldFile(dir.file("x.emp.wav"), &record), 1);
    EXPECT_EQ(record.GetSerialLedPath(), dir.file("x.emp.sld"));
    EXPECT_EQ(ReadFileBytes(dir.file("x.emp.sld")), Bytes{9});
    // The file was moved, not copied: the old name is gone.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x@_.sld")));
    // A move that cannot happen leaves the file of the target name as it was.
    record.SetSerialLedPath(dir.file("gone.sld").c_str());
    // With the record pointing at a file that does not exist, the move returns 0.
    EXPECT_EQ(MoveSldFile(dir.file("x.emp.wav"), &record), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("x.emp.sld")), Bytes{9});
}

}  // namespace
