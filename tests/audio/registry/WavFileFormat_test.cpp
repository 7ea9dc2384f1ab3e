/*
 * Tests C_WavFileFormat, the registry that maps a resource id to the classes that detect, open and
 * save it. DetectFormat answers a probe-table id or 0, Open and OpenHeader hand back an I_WavFile
 * the caller must Release, IsFormat answers 1 only for a file matching the given id, and SaveAs
 * goes through SaveTable by id. The tests pin the order and contents of the three tables, then run
 * each path on files built in a temporary folder.
 */
#include "audio/registry/WavFileFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/RiffBuilder.h"
#include "testkit/SoundBuilder.h"
#include "audio/formats/SrcFile.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Builds a mono 8000 Hz RIFF WAVE with one fmt and one data chunk; the byte rate is 8000 × bits /
// 8 and the block align is bits / 8, so 16 bits give 16000 and 2.
std::vector<uint8_t> WavBytes(uint16_t tag, uint16_t bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> fmt;
    LeWriter w(fmt);
    w.U16(tag);
    w.U16(1);
    w.U32(8000);
    w.U32(8000 * bits / 8);
    w.U16(static_cast<uint16_t>(bits / 8));
    w.U16(bits);
    return riff_test::RiffBuilder().Chunk("fmt ", fmt).Chunk("data", data).Build();
}

// Takes the header from C_SrcFile::BuildHeader, overwrites its first four bytes with the tag and
// appends four data bytes; in the cases below, flags 4 are detected as id 1 and 0x84 as id 13.
std::vector<uint8_t> WavFileFormatSrcBytes(uint16_t flags, const char* tag = "WPCM") {
    std::vector<uint8_t> out = C_SrcFile::BuildHeader(1, 1, flags, 8000, 2);
    std::copy(tag, tag + 4, out.begin());
    out.insert(out.end(), {0x00, 0x08, 0x01, 0x08});
    return out;
}

// A file that only carries a 4-character tag and some padding.
std::vector<uint8_t> Tagged(const char* tag) {
    std::vector<uint8_t> out(tag, tag + 4);
    out.resize(128, 0);
    return out;
}

}  // namespace

// Pins the probe rows as id and class in their exact order; id 5 has two rows, C_NewApmFile before
// C_ApmFile, and ids 1 and 13 are both probed by C_SrcFile.
TEST(WavFileFormat, ProbeTableOrder) {
    struct Row {
        int id;
        const char* className;
    };
    const Row expected[] = {
        {1, "C_SrcFile"},      {13, "C_SrcFile"},     {2, "C_WavFile"},       {3, "C_WamFile"},
        {4, "C_WmdFile"},      {7, "C_W326WmdFile"},  {5, "C_NewApmFile"},    {5, "C_ApmFile"},
        {6, "C_MpmFile"},      {8, "C_Pc8File"},      {21, "C_Lp8File"},      {12, "C_P10File"},
        {14, "C_Apm6BitFile"}, {15, "C_MdmFile"},     {47, "C_Md4File"},      {17, "C_Mdm6BitFile"},
        {22, "C_Clp1File"},    {23, "C_Clp2File"},    {16, "C_Clp3File"},     {18, "C_EamFile"},
        {19, "C_EmmFile"},     {20, "C_E2aFile"},     {24, "C_PamFile"},      {27, "C_MclpFile"},
        {28, "C_SbdFile"},     {29, "C_WlpcFile"},    {30, "C_P16File"},      {37, "C_EsbFile"},
        {39, "C_S08File"},     {40, "C_S16File"},     {41, "C_SamFile"},      {42, "C_SmmFile"},
        {43, "C_W374MpmFile"}, {44, "C_W374PcmFile"}, {46, "C_MvclpFile"},    {48, "C_MdrFile"},
        {49, "C_W374PcrFile"}, {50, "C_NM4File"},     {51, "C_MD4SFile"},     {52, "C_NM4SFile"},
        {53, "C_N434Md4File"}, {56, "C_N434NM4File"}, {57, "C_N434HPcmFile"}, {58, "C_N434HPcrFile"},
    };
    const auto table = C_WavFileFormat::ProbeTable();
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].id, expected[i].id) << "row " << i + 1;
        EXPECT_STREQ(table[i].className, expected[i].className) << "row " << i + 1;
        // A row without a probe function could never detect its id, so every row needs one.
        EXPECT_NE(table[i].probe, nullptr) << "row " << i + 1;
    }
}

// The open steps differ from the probe rows: one C_SrcFile step serves both SRC ids, C_RBFFile has
// a step but no probe row, and C_NM4File, C_MD4SFile and C_NM4SFile come right after C_Md4File
// here but after C_W374PcrFile in the probe table.
TEST(WavFileFormat, OpenStepOrder) {
    const char* expected[] = {
        "C_SrcFile",
        "C_WavFile",
        "C_WamFile",
        "C_WmdFile",
        "C_W326WmdFile",
        "C_NewApmFile",
        "C_ApmFile",
        "C_MpmFile",
        "C_Pc8File",
        "C_Lp8File",
        "C_P10File",
        "C_Apm6BitFile",
        "C_MdmFile",
        "C_Md4File",
        "C_NM4File",
        "C_MD4SFile",
        "C_NM4SFile",
        "C_Mdm6BitFile",
        "C_Clp1File",
        "C_Clp2File",
        "C_Clp3File",
        "C_EamFile",
        "C_EmmFile",
        "C_E2aFile",
        "C_PamFile",
        "C_MclpFile",
        "C_SbdFile",
        "C_WlpcFile",
        "C_P16File",
        "C_MdrFile",
        "C_W374MpmFile",
        "C_W374PcmFile",
        "C_W374PcrFile",
        "C_N434Md4File",
        "C_RBFFile",
        "C_EsbFile",
        "C_S08File",
        "C_S16File",
        "C_SamFile",
        "C_SmmFile",
        "C_MvclpFile",
        // steps that open the three formats that are detected and saved but had no way back in
        "C_N434NM4File",
        "C_N434HPcmFile",
        "C_N434HPcrFile",
    };
    const auto steps = C_WavFileFormat::OpenSteps();
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_STREQ(steps[i].className, expected[i]) << "step " << i + 1;
}

// The saver for an id is found by a linear scan, and an id with no row gives an empty name; id 13
// is probed by C_SrcFile but saved by C_EnSrcFile.
TEST(WavFileFormat, SaveTableNamesTheSavingClass) {
    const auto table = C_WavFileFormat::SaveTable();
    EXPECT_EQ(table.size(), 43u);
    auto saver = [&](int id) -> std::string {
        for (const auto& row : table)
            if (row.id == id) return row.className;
        return "";
    };
    EXPECT_EQ(saver(1), "C_SrcFile");
    EXPECT_EQ(saver(13), "C_EnSrcFile");
    EXPECT_EQ(saver(2), "C_WavFile");
    EXPECT_EQ(saver(5), "C_NewApmFile");
    EXPECT_EQ(saver(15), "C_MdmFile");
    EXPECT_EQ(saver(56), "C_N434NM4File");
    EXPECT_EQ(saver(9), "");
    // Every id that can be detected must also have a save row.
    for (const auto& row : C_WavFileFormat::ProbeTable()) EXPECT_NE(saver(row.id), "") << row.id;
    EXPECT_TRUE(C_WavFileFormat::CanSave(RT_SRC));
    EXPECT_TRUE(C_WavFileFormat::CanSave(RT_ENSRC));
    EXPECT_TRUE(C_WavFileFormat::CanSave(RT_WAV));
    EXPECT_FALSE(C_WavFileFormat::CanSave(static_cast<E_ResType>(9)));
}

// Each file is written, detected and opened by one registry; a WAV with tag 3 at 32 bits, PCM at
// 24 bits, 64 bytes of 0x5A and an empty file are each neither detected nor opened.
TEST(WavFileFormat, DetectsAndOpensByContents) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int detected;
        int openedId;  // 0: Open yields nothing
    } cases[] = {
        {"plain.src", WavFileFormatSrcBytes(4), 1, 1},
        {"enhanced.src", WavFileFormatSrcBytes(0x84), 13, 13},
        {"pcm.wav", WavBytes(1, 16, {1, 0, 2, 0}), 2, 2},
        {"float.wav", WavBytes(3, 32, {0, 0, 0, 0}), 0, 0},
        {"deep.wav", WavBytes(1, 24, {0, 0, 0}), 0, 0},
        {"junk.bin", std::vector<uint8_t>(64, 0x5A), 0, 0},
        {"empty.bin", {}, 0, 0},
    };
    C_WavFileFormat registry;
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(registry.DetectFormat(path.c_str()), c.detected) << c.name;
        I_WavFile* file = registry.Open(path.c_str(), 1, 0);
        // Only the ROM-bin step, which has no probe row, may take a file nothing detects.
        if (file && c.openedId == 0) {
            // The step that takes an undetected file reports id 15, the id the probe table gives
            // C_MdmFile.
            EXPECT_EQ(file->GetFormatId(), 15) << c.name;
            file->Release();
            continue;
        }
        EXPECT_EQ(file != nullptr, c.openedId != 0) << c.name;
        if (file) {
            EXPECT_EQ(file->GetFormatId(), c.openedId) << c.name;
            // A full open reports the size of the whole file and has its samples loaded, unlike
            // OpenHeader below.
            EXPECT_EQ(file->GetFileSize(), static_cast<int>(c.bytes.size())) << c.name;
            EXPECT_NE(file->GetWavData()->GetSampleData(), nullptr) << c.name;
            file->Release();
        }
    }
    // A bare tag is never mistaken for another format (its own row may take it once its class
    // is built).
    for (const auto& [tag, id] : {std::pair{"W74N", 56}, {"N34P", 57}, {"N34R", 58}}) {
        const std::string path = dir.file(tag);
        WriteFileBytes(path, Tagged(tag));
        const int detected = registry.DetectFormat(path.c_str());
        EXPECT_TRUE(detected == 0 || detected == id) << tag << " detected as " << detected;
    }
    // A missing file does not throw: detection answers 0 and Open a null pointer.
    EXPECT_EQ(registry.DetectFormat(dir.file("missing").c_str()), 0);
    EXPECT_EQ(registry.Open(dir.file("missing").c_str(), 1, 0), nullptr);
}

// A WAV the WAV class cannot read comes back as a null Open plus a message in GetLastError, so
// callers need no try block; IsFormat for RT_WAV answers 0 on the same file.
TEST(WavFileFormat, UnsupportedWavIsAnErrorTextNotAnException) {
    TempDir dir;
    const std::string path = dir.file("deep.wav");
    WriteFileBytes(path, WavBytes(1, 24, {0, 0, 0}));
    C_WavFileFormat registry;
    EXPECT_EQ(registry.Open(path.c_str(), 1, 0), nullptr);
    EXPECT_NE(registry.GetLastError().find("Unsupported 24-bit PCM format!"), std::string::npos)
        << registry.GetLastError();
    EXPECT_EQ(registry.IsFormat(RT_WAV, path.c_str()), 0);
}

// The SRC flags split one header into two ids; each file answers 1 only for its own id, and ids 9
// and 0, which have no row, answer 0.
TEST(WavFileFormat, IsFormatRunsTheRowOfTheId) {
    TempDir dir;
    const std::string plain = dir.file("plain.src"), enhanced = dir.file("en.src");
    WriteFileBytes(plain, WavFileFormatSrcBytes(4));
    WriteFileBytes(enhanced, WavFileFormatSrcBytes(0x84));
    C_WavFileFormat registry;
    EXPECT_EQ(registry.IsFormat(RT_SRC, plain.c_str()), 1);
    EXPECT_EQ(registry.IsFormat(RT_ENSRC, plain.c_str()), 0);
    EXPECT_EQ(registry.IsFormat(RT_SRC, enhanced.c_str()), 0);
    EXPECT_EQ(registry.IsFormat(RT_ENSRC, enhanced.c_str()), 1);
    EXPECT_EQ(registry.IsFormat(RT_WAV, plain.c_str()), 0);
    EXPECT_EQ(registry.IsFormat(static_cast<E_ResType>(9), plain.c_str()), 0);
    EXPECT_EQ(registry.IsFormat(static_cast<E_ResType>(0), plain.c_str()), 0);
}

// OpenHeader reads only the header: the id, the sample count of 2 and the path are known, but no
// sample data is loaded, and the file still needs Release.
TEST(WavFileFormat, OpenHeaderReadsNoSamples) {
    TempDir dir;
    const std::string path = dir.file("en.src");
    WriteFileBytes(path, WavFileFormatSrcBytes(0x84));
    C_WavFileFormat registry;
    I_WavFile* file = registry.OpenHeader(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetFormatId(), 13);
    EXPECT_EQ(file->GetWavInfo()->GetSampleCount(), 2u);
    EXPECT_EQ(file->GetWavData()->GetSampleData(), nullptr);
    EXPECT_EQ(std::string(file->GetPath()), path);
    file->Release();
}

TEST(WavFileFormat, SaveAsByIdGoesThroughTheTable) {
    TempDir dir;
    C_WavFileFormat::InstallFormatWriter();
    SoundRef sound(FromRaw(Format{12, 16, 0, 1, 8000}, {10, 20, 30, 40}));
    C_WavFileFormat registry;
    struct Case {
        int id;
        int result;
        int detected;
    } cases[] = {{1, 1, 1}, {13, 1, 13}, {2, 1, 2}, {9, 0, 0}, {0, 0, 0}, {-1, 0, 0}};
    // Ids 1, 13 and 2 return 1 and write a file that detects as the same id; 9, 0 and -1 have no
    // row, return 0 and leave no file.
    for (const Case& c : cases) {
        const std::string path = dir.file("out" + std::to_string(c.id));
        EXPECT_EQ(sound->SaveAs(static_cast<E_ResType>(c.id), path.c_str()), c.result) << c.id;
        EXPECT_EQ(std::filesystem::exists(path), c.result == 1) << c.id;
        if (c.result) {
            EXPECT_EQ(registry.DetectFormat(path.c_str()), c.detected) << c.id;
        }
    }
    // A row whose class is not built yet answers 0 and writes nothing.
    for (const auto& row : C_WavFileFormat::SaveTable()) {
        // Rows with a create function were covered above; the rest must answer 0 without leaving a
        // file behind.
        if (row.create) continue;
        const std::string path = dir.file(std::string("pending") + std::to_string(row.id));
        EXPECT_EQ(sound->SaveAs(row.id, path.c_str()), 0) << row.id;
        EXPECT_FALSE(std::filesystem::exists(path)) << row.id;
    }
    // A C_WavData without samples is refused even for SRC, whose row works, and no file is
    // created.
    C_WavData empty;
    EXPECT_EQ(C_WavFileFormat::SaveAsFormat(empty, RT_SRC, dir.file("empty").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty")));
}
