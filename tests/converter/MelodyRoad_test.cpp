// Event chains laid out one event a line: the formatter leaves this file as it is.
// clang-format off
// The melody road (format 9) through the Midisieve and Imfpress stand-ins: the settings block
// they receive, the files they leave, the melody fix-up and the failure line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MidiCsv.h"
#include "PipelineFixtures.h"
#include "common/LeBytes.h"
#include "converter/ConvertResource.h"
#include "converter/MelodyRoad.h"
#include "converter/MergeROMLocator.h"
#include "converter/MsgWnd.h"
#include "converter/PrjStatResInfo.h"
#include "testkit/SmfBuilder.h"

namespace {

using namespace pipeline_fixtures;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// A tune with an instrument, a user-event marker, a SysEx the filter drops and one note.
std::vector<uint8_t> Tune() {
    SmfTrack t;
    t.Delta(0).Put({0xC0, 0x05}).Delta(0).MetaText(0x06, "(3,4)").Delta(0).Put({0xF0, 0x02, 0x7E, 0xF7});
    t.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x00}).Delta(0).EndOfTrack();
    return Smf(0, 96, {t});
}

// A song whose notes keep their running status across the lyrics and SysEx events between them.
std::vector<uint8_t> Song() {
    SmfTrack t;
    t.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(0).MetaText(0x05, "la").Delta(0).Put({0x3E, 0x64});
    t.Delta(48).Put({0xF0, 0x02, 0x7E, 0xF7}).Delta(0).Put({0x3C, 0x00}).Delta(48).Put({0x3E, 0x00});
    t.Delta(0).EndOfTrack();
    return Smf(0, 96, {t});
}

TEST(MelodyRoad, SettingsBlockBeforeAndAfterInitial) {
    MelodySettings block = InitialMelodySettings();
    EXPECT_EQ(std::string(block.begin() + 33, block.begin() + 38), "W357D");
    EXPECT_EQ(block[38], 0);
    EXPECT_EQ(block[71], 1);
    le::Put32(block.data() + 11, 0x00010100);
    AdjustMelodySettings(block);
    EXPECT_EQ(block[4], 0x40);
    EXPECT_EQ(le::Get32(block.data() + 11), 0x00010382u);
    EXPECT_EQ(le::Get32(block.data() + 66), 8192000u);
    EXPECT_EQ(FilteredMidiPath("/p/tune.mid"), "/p/tune__filter__.mid");
    EXPECT_EQ(RomBinPath("/p/tune.mid"), "/p/tune.mid.rbf");
}

// A format-9 job end to end: the output is the u16 2048 and the stand-in's melody data, the
// "Result:" line carries 2048, the filtered and ROM-bin files stay, and the ROM-bin file shows
// the settings block the filter received. A file the filter refuses fails with the IMF line and
// its reason, and still reports 2048.
TEST(MelodyRoad, Format9EndToEnd) {
    TempDir dir;
    const std::string tune = dir.file("tune.mid");
    testing_support::WriteFileBytes(tune, Tune());
    const std::string bad = dir.file("bad.mid");
    testing_support::WriteFileText(bad, "not a MIDI file");
    // A MIDI file whose first event is a data byte: no running status to take it with.
    SmfTrack broken;
    broken.Delta(0).Put({0x3C, 0x64}).Delta(0).EndOfTrack();
    const std::string cut = dir.file("cut.mid");
    testing_support::WriteFileBytes(cut, Smf(0, 96, {broken}));
    const std::string job = dir.file("job.json");
    testing_support::WriteFileText(
        job, StyledDocumentText(JobDocument(dir.file("game.twp"), {{tune, 9}, {bad, 9}, {cut, 9}})));
    const RunResult run = RunProgram(testing_support::BinDir() + "/resforge-feed", {job});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{"Error: Convert bad.mid to IMF format Fail!!!",
                                        "Error: bad.mid: not a Standard MIDI File: the melody format takes MIDI files",
                                        "Error: Convert cut.mid to IMF format Fail!!!",
                                        "Error: cut.mid: cannot be read as a MIDI file: Reference to missing running status."}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 3u) << run.output;
    EXPECT_EQ(results[0]["Fmt"].asInt(), 2048);
    EXPECT_EQ(results[0]["OpF"].asString(), dir.file("Audio_TUNE.bin"));
    EXPECT_EQ(results[1]["Fmt"].asInt(), 2048);
    EXPECT_EQ(results[2]["Fmt"].asInt(), 2048);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Audio_BAD.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Audio_CUT.bin")));

    const std::vector<unsigned char> out = ReadFileBytes(dir.file("Audio_TUNE.bin"));
    ASSERT_GE(out.size(), 20u);
    EXPECT_EQ(le::Get16(out.data()), 2048);
    EXPECT_EQ(std::string(out.begin() + 2, out.begin() + 6), "IMF1");
    EXPECT_EQ(std::string(out.begin() + 6, out.begin() + 14), "W357D000");
    EXPECT_EQ(le::Get16(out.data() + 14), 40);      // 4.0 ms in tenths
    EXPECT_EQ(le::Get32(out.data() + 16), 2u);      // note on and off

    EXPECT_TRUE(std::filesystem::exists(dir.file("tune__filter__.mid")));
    const std::vector<unsigned char> rbf = ReadFileBytes(dir.file("tune.mid.rbf"));
    ASSERT_GE(rbf.size(), 4u + kMelodySettingsSize);
    EXPECT_EQ(std::string(rbf.begin(), rbf.begin() + 4), "RBF1");
    const uint8_t* block = rbf.data() + 4;
    EXPECT_EQ(block[0], 1);  // the stand-in's "Initial"
    EXPECT_EQ(block[4], 0x40);
    EXPECT_EQ(le::Get32(block + 11), 0x0100u | 0x282u);
    EXPECT_EQ(std::string(block + 33, block + 38), "W357D");
    EXPECT_EQ(le::Get32(block + 66), 8192000u);
    EXPECT_EQ(block[71], 1);
}

// The filter records the melody's instruments and user events in the resource record.
TEST(MelodyRoad, RecordGetsInstrumentsAndUserEvents) {
    TempDir dir;
    const std::string tune = dir.file("tune.mid");
    testing_support::WriteFileBytes(tune, Tune());
    C_MergeROMLocator context;
    context.SetRunSettings(nullptr, dir.file("game.twp"), 0);
    C_PrjStatResInfo record(tune.c_str());
    record.SetFormat(9);
    const S_DirectConversion out = ConvertDirectly(record, dir.path().string() + "/", &context);
    EXPECT_EQ(out.result, 1) << out.output;
    EXPECT_EQ(out.code, 2048);
    I_CUElementList<uint32_t>* indices = record.GetIndexList();
    ASSERT_EQ(indices->GetCount(), 1);
    uint32_t instrument = 0;
    ASSERT_TRUE(indices->GetAt(0, &instrument, nullptr));
    EXPECT_EQ(instrument, 5u);
    I_CUList<I_ActionEvent>* events = record.GetActionEventMgr()->GetEventList();
    ASSERT_EQ(events->GetCount(), 1);
    EXPECT_EQ(events->GetAt(0)->GetMainIndex(), 3);
    EXPECT_EQ(events->GetAt(0)->GetSubIndex(), 4);
}

// Without Imfpress beside the filter the road names the failed lookup, then the job's IMF line.
TEST(MelodyRoad, MissingMelodyConverterIsNamed) {
    TempDir dir, components;
    const std::string tune = dir.file("tune.mid");
    testing_support::WriteFileBytes(tune, Tune());
    std::filesystem::copy_file(testing_support::BinDir() + "/Midisieve.so", components.file("Midisieve.so"));
    C_PrjStatResInfo record(tune.c_str());
    record.SetFormat(9);
    const S_DirectConversion out =
        ConvertDirectly(record, dir.path().string() + "/", nullptr, components.path().string() + "/");
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.code, 2048);
    EXPECT_EQ(out.output, "Error: Get process address of Imfpress.dll failed !!\n"
                          "Error: Convert tune.mid to IMF format Fail!!!\n"
                          "Error: tune.mid: Cannot load " + components.file("Imfpress.so") + "\n");
    EXPECT_NE(out.errors.find("Imfpress.so"), std::string::npos) << out.errors;
}

// The filtered file the road leaves beside the song reads in an independent reader (midicsv) with
// every event of the song but its SysEx, though the song kept its running status across them.
TEST(MelodyRoad, FilteredFileReadsInAnIndependentReader) {
    if (!testing_support::HaveProgram("midicsv")) GTEST_SKIP() << "midicsv is not installed";
    TempDir dir;
    const std::string song = dir.file("song.mid");
    testing_support::WriteFileBytes(song, Song());
    C_PrjStatResInfo record(song.c_str());
    record.SetFormat(9);
    const S_DirectConversion out = ConvertDirectly(record, dir.path().string() + "/", nullptr);
    ASSERT_EQ(out.result, 1) << out.output << out.errors;
    const midicsv::S_Read read = midicsv::Events(dir.file("song__filter__.mid"));
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_EQ(read.events, (std::vector<std::string>{"1 0 90 3C 64", "1 0 FF 05", "1 0 90 3E 64", "1 48 90 3C 00",
                                                     "1 96 90 3E 00", "1 96 FF 2F"}));
}

}  // namespace
