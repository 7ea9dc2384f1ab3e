// Event chains laid out one event a line: the formatter leaves this file as it is.
// clang-format off
// The melody road (format 9) through the Midisieve and Imfpress stand-ins: the settings block
// they receive, the files they leave, the melody fix-up and the failure line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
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

// A song laid out by absolute ticks, one list of events a track, so that one song can be
// written in several ways: each event is its bytes as a file holds them after the delta.
struct S_At {
    uint32_t tick;
    Bytes bytes;
};
using SongTrack = std::vector<S_At>;

bool IsSysExBytes(const Bytes& b) { return b[0] == 0xF0 || b[0] == 0xF7; }

// The file of the tracks (in tick order each), with or without their SysEx events, each track
// ended at its last event's tick.
Bytes SongFile(uint16_t format, uint16_t division, const std::vector<SongTrack>& tracks, bool withSysEx = true) {
    std::vector<SmfTrack> out;
    for (const SongTrack& track : tracks) {
        SmfTrack t;
        uint32_t now = 0;
        for (const S_At& e : track) {
            if (!withSysEx && IsSysExBytes(e.bytes)) continue;
            t.Delta(e.tick - now).Raw(e.bytes);
            now = e.tick;
        }
        out.push_back(t.Delta(0).EndOfTrack());
    }
    return Smf(format, division, out);
}

Bytes NoteOn(uint8_t channel, uint8_t key, uint8_t velocity = 0x64) {
    return {static_cast<uint8_t>(0x90 | channel), key, velocity};
}
Bytes NoteOff(uint8_t channel, uint8_t key) { return {static_cast<uint8_t>(0x80 | channel), key, 64}; }
Bytes TempoBytes(uint32_t us) {
    return {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}
Bytes MetaBytes(uint8_t type, const std::string& text) {
    Bytes b = {0xFF, type, static_cast<uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}
const Bytes kGsReset = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// One run of the road, as the converter makes it: the result, why it failed, what the
// components posted to the job's window and wrote on standard error.
struct S_Road {
    int result = 0;
    std::string why, posted, errors;
    Bytes chip;                   // the melody converter's output
    std::vector<int> eventTimes;  // the record's user events, in ms
};

// The folder RunRoad gives the road for its intermediate files, in the song's folder, and the
// work base of a song there.
std::string WorkFolder(const TempDir& dir) { return dir.file("job") + "/"; }
std::string WorkBase(const TempDir& dir, const std::string& name) {
    return WorkFolder(dir) + name.substr(0, name.rfind('.'));
}

// Runs the road on the file, saved as `name` in the folder, into "<name>.imf" there, with the
// intermediate files in WorkFolder(dir), where they stay for the test to read.
S_Road RunRoad(const TempDir& dir, const std::string& name, const Bytes& file,
               const std::string& output = std::string()) {
    const std::string source = dir.file(name);
    const std::string chipPath = output.empty() ? source + ".imf" : output;
    testing_support::WriteFileBytes(source, file);
    std::filesystem::create_directories(WorkFolder(dir));
    C_PrjStatResInfo record(source.c_str());
    C_MsgWnd window;
    window.Create(0, 0);
    S_Road road;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    road.result = ConvertMelodyResource(testing_support::BinDir() + "/", chipPath, &window, &record, source,
                                        WorkBase(dir, name), &road.why);
    road.posted = testing::internal::GetCapturedStdout();
    road.errors = testing::internal::GetCapturedStderr();
    if (road.result == 1) road.chip = ReadFileBytes(chipPath);
    I_CUList<I_ActionEvent>* events = record.GetActionEventMgr()->GetEventList();
    for (int i = 0; i < events->GetCount(); ++i) road.eventTimes.push_back(events->GetAt(i)->GetTimeMs());
    return road;
}

// The chip records after the IMF header: {time in intervals, status, key, velocity}.
struct S_ChipNote {
    uint32_t time;
    uint8_t status, key, velocity;
    bool operator==(const S_ChipNote&) const = default;
};
constexpr size_t kChipHeader = 4 + 8 + 2 + 4;  // "IMF1", chip, interval, count

std::vector<S_ChipNote> ChipNotes(const Bytes& chip) {
    std::vector<S_ChipNote> notes;
    if (chip.size() < kChipHeader) return notes;
    for (size_t at = kChipHeader; at + 8 <= chip.size(); at += 8)
        notes.push_back({le::Get32(chip.data() + at), chip[at + 4], chip[at + 5], chip[at + 6]});
    return notes;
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
    EXPECT_EQ(FilteredMidiPath("/tmp/job/tune"), "/tmp/job/tune__filter__.mid");
    EXPECT_EQ(RomBinPath("/tmp/job/tune", "/p/tune.mid"), "/tmp/job/tune.mid.rbf");
    EXPECT_EQ(RomBinPath("/tmp/job/tune", "/p/tune"), "/tmp/job/tune.rbf");
}

// The ROM-bin file the filter writes in the job's folder shows the settings block it received.
TEST(MelodyRoad, RomBinFileHoldsTheSettingsBlock) {
    TempDir dir;
    const S_Road road = RunRoad(dir, "tune.mid", Tune());
    ASSERT_EQ(road.result, 1) << road.why << road.posted << road.errors;
    EXPECT_TRUE(std::filesystem::exists(WorkBase(dir, "tune.mid") + "__filter__.mid"));
    const std::vector<unsigned char> rbf = ReadFileBytes(WorkBase(dir, "tune.mid") + ".mid.rbf");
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

// Rows whose files bear the names of another row's intermediates, in one job: the user's files
// keep their bytes, each row's chip melody is its own, and nothing is left beside the sources.
TEST(MelodyRoad, IntermediatesNeverWriteOverTheUsersFiles) {
    const auto song = [](uint8_t key) {
        SmfTrack t;
        t.Delta(0).Put({0x90, key, 0x64}).Delta(96).Put({0x80, key, 0x40}).Delta(0).EndOfTrack();
        return Smf(0, 96, {t});
    };
    TempDir dir;
    const struct {
        const char* name;
        uint8_t key;
    } rows[] = {{"b.mid", 60}, {"b__filter__.mid", 84}, {"x.mid", 62}, {"x.mid.rbf", 86}};
    std::vector<S_Job> jobs;
    for (const auto& row : rows) {
        testing_support::WriteFileBytes(dir.file(row.name), song(row.key));
        jobs.push_back({dir.file(row.name), 9});
    }
    const std::string job = dir.file("job.json");
    testing_support::WriteFileText(job, StyledDocumentText(JobDocument(dir.file("game.twp"), jobs)));
    const RunResult run = RunProgram(testing_support::BinDir() + "/resforge-feed", {job});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LinesStartingWith(run.output, "Error:").empty()) << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 4u) << run.output;
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename());
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(ReadFileBytes(dir.file(rows[i].name)), song(rows[i].key));
        const std::vector<unsigned char> out = ReadFileBytes(results[i]["OpF"].asString());
        ASSERT_EQ(out.size(), 2u + kChipHeader + 16) << results[i]["OpF"].asString();
        const std::vector<S_ChipNote> notes = ChipNotes(Bytes(out.begin() + 2, out.end()));
        EXPECT_EQ(notes, (std::vector<S_ChipNote>{{0, 0x90, rows[i].key, 0x64}, {125, 0x80, rows[i].key, 0x40}}));
    }
    EXPECT_EQ(left, (std::set<std::string>{"b.mid", "b__filter__.mid", "x.mid", "x.mid.rbf", "job.json",
                                           "Audio_B.bin", "Audio_B__FILTER__.bin", "Audio_X.bin", "Audio_X.MID.bin"}));
}

// A format-9 job end to end: the output is the u16 2048 and the stand-in's melody data, the
// "Result:" line carries 2048, and no intermediate file stays. A file the filter refuses fails with the IMF line and
// its reason, and still reports 2048; the batch counts it failed.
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
    // The two refused files are failed jobs, for all their format-9 results.
    ASSERT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("resforge-feed: 2 jobs failed\n"), std::string::npos) << run.output;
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

    // The intermediates went with the job's folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tune__filter__.mid")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("tune.mid.rbf")));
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

// The filtered file the road writes reads in an independent reader (midicsv) with every event of
// the song but its SysEx, though the song kept its running status across them.
TEST(MelodyRoad, FilteredFileReadsInAnIndependentReader) {
    if (!testing_support::HaveProgram("midicsv")) GTEST_SKIP() << "midicsv is not installed";
    TempDir dir;
    const S_Road road = RunRoad(dir, "song.mid", Song());
    ASSERT_EQ(road.result, 1) << road.why << road.posted << road.errors;
    const midicsv::S_Read read = midicsv::Events(WorkBase(dir, "song.mid") + "__filter__.mid");
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_EQ(read.events, (std::vector<std::string>{"1 0 90 3C 64", "1 0 FF 05", "1 0 90 3E 64", "1 48 90 3C 00",
                                                     "1 96 90 3E 00", "1 96 FF 2F"}));
}

// The filter drops SysEx events and nothing else: every event it keeps stays at its tick (an
// independent reader sees the song without its SysEx, tick for tick), and the chip melody is the
// one of the same song written without them.
TEST(MelodyRoad, DroppedSysExMovesNoOtherEvent) {
    const bool haveMidicsv = testing_support::HaveProgram("midicsv");
    const SongTrack conductor = {{0, TempoBytes(500000)}};
    const SongTrack bass = {{480, {0xC1, 0x21}}, {480, NoteOn(1, 36)}, {960, NoteOff(1, 36)}};
    struct Case {
        const char* what;
        uint16_t format;
        std::vector<SongTrack> tracks;
    };
    const Case cases[] = {
        {"a part that opens with its name, a reset and a rest", 1,
         {conductor,
          {{0, MetaBytes(0x03, "Piano")}, {0, kGsReset}, {480, {0xC0, 0x05}}, {480, NoteOn(0, 60)},
           {720, NoteOff(0, 60)}},
          bass}},
        {"a SysEx mid-part after a gap", 1,
         {conductor,
          {{0, NoteOn(0, 60)}, {240, NoteOff(0, 60)}, {1200, {0xF0, 0x03, 0x43, 0x10, 0xF7}}, {1440, NoteOn(0, 62)},
           {1680, NoteOff(0, 62)}},
          bass}},
        {"F0/F7 packets with their own deltas in format 0", 0,
         {{{0, TempoBytes(600000)}, {0, NoteOn(0, 60)}, {100, {0xF0, 0x02, 0x43, 0x12}}, {130, {0xF7, 0x02, 0x00, 0x01}},
           {170, {0xF7, 0x01, 0xF7}}, {480, NoteOff(0, 60)}, {480, NoteOn(0, 64)}, {960, NoteOff(0, 64)}}}},
        {"a SysEx last before the end of the track", 1,
         {conductor, {{0, NoteOn(0, 60)}, {480, NoteOff(0, 60)}, {1800, kGsReset}, {1920, MetaBytes(0x01, "end")}},
          bass}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const S_Road with = RunRoad(dir, "with.mid", SongFile(c.format, 480, c.tracks));
        const S_Road without = RunRoad(dir, "without.mid", SongFile(c.format, 480, c.tracks, false));
        ASSERT_EQ(with.result, 1) << with.why << with.posted << with.errors;
        ASSERT_EQ(without.result, 1) << without.why << without.posted << without.errors;
        EXPECT_FALSE(ChipNotes(with.chip).empty());
        EXPECT_EQ(with.chip, without.chip);
        if (!haveMidicsv) continue;
        const midicsv::S_Read filtered = midicsv::Events(WorkBase(dir, "with.mid") + "__filter__.mid");
        const midicsv::S_Read source = midicsv::Events(dir.file("without.mid"));
        ASSERT_TRUE(filtered.ok) << filtered.problem;
        ASSERT_TRUE(source.ok) << source.problem;
        EXPECT_EQ(filtered.events, source.events);
    }
    if (!haveMidicsv) GTEST_SKIP() << "midicsv is not installed: the filtered files were not read independently";
}

// One song written seven ways that every MIDI player plays alike gives one chip melody, whose
// times are those of the tempo map (4 ms intervals), and user events at the same milliseconds.
TEST(MelodyRoad, SameMusicGivesTheSameChipMelody) {
    // The song in steps of 100 ms (96 ticks at 480 a quarter and 120 BPM): a melody on channel 0
    // with a note repeated where the one before ends, a user event, and a bass on channel 1.
    struct S_Note {
        uint8_t channel, key;
        uint32_t on, off;  // steps
    };
    const S_Note notes[] = {{0, 72, 0, 5}, {0, 74, 5, 10}, {0, 76, 10, 15}, {0, 76, 15, 20},
                            {1, 48, 0, 10}, {1, 55, 10, 20}};
    const uint32_t markerStep = 10;
    struct Variant {
        const char* what;
        uint16_t division;
        std::vector<std::pair<uint32_t, uint32_t>> tempos;  // (tick, us a quarter)
        uint32_t (*tick)(uint32_t step);
        bool offsAsNoteOns = false;
        bool mergedIntoOneTrack = false;
    };
    const Variant variants[] = {
        {"120 BPM", 480, {{0, 500000}}, [](uint32_t s) { return 96 * s; }},
        {"60 BPM with half the ticks", 480, {{0, 1000000}}, [](uint32_t s) { return 48 * s; }},
        {"a tempo change mid-song", 480, {{0, 500000}, {960, 1000000}},
         [](uint32_t s) { return s <= 10 ? 96 * s : 960 + 48 * (s - 10); }},
        {"PPQ doubled with every delta", 960, {{0, 500000}}, [](uint32_t s) { return 192 * s; }},
        {"SMPTE 25 fps x 40 ticks (a tempo event does not count)", 0xE728, {{0, 250000}},
         [](uint32_t s) { return 100 * s; }},
        {"note-offs as note-ons of velocity 0", 480, {{0, 500000}}, [](uint32_t s) { return 96 * s; }, true},
        {"format 1 merged into format 0", 480, {{0, 500000}}, [](uint32_t s) { return 96 * s; }, false, true},
    };
    std::vector<uint32_t> expectedTimes;  // 100 ms steps in 4 ms intervals, in time order
    for (const S_Note& n : notes) expectedTimes.insert(expectedTimes.end(), {25 * n.on, 25 * n.off});
    std::sort(expectedTimes.begin(), expectedTimes.end());

    Bytes reference;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        SongTrack conductor, melody, bassLine;
        for (auto [tick, us] : v.tempos) conductor.push_back({tick, TempoBytes(us)});
        melody.push_back({v.tick(markerStep), MetaBytes(0x06, "(1,2)")});
        for (const S_Note& n : notes) {
            SongTrack& track = n.channel == 0 ? melody : bassLine;
            track.push_back({v.tick(n.on), NoteOn(n.channel, n.key)});
            track.push_back({v.tick(n.off), v.offsAsNoteOns ? NoteOn(n.channel, n.key, 0) : NoteOff(n.channel, n.key)});
        }
        const auto byTick = [](const S_At& a, const S_At& b) { return a.tick < b.tick; };
        std::vector<SongTrack> tracks = {conductor, melody, bassLine};
        if (v.mergedIntoOneTrack) {
            // A merge puts the tracks of one tick in any order: here the bass first.
            SongTrack one = conductor;
            one.insert(one.end(), bassLine.begin(), bassLine.end());
            one.insert(one.end(), melody.begin(), melody.end());
            tracks = {one};
        }
        for (SongTrack& t : tracks) std::stable_sort(t.begin(), t.end(), byTick);
        TempDir dir;
        const S_Road road = RunRoad(dir, "song.mid", SongFile(tracks.size() > 1 ? 1 : 0, v.division, tracks));
        ASSERT_EQ(road.result, 1) << road.why << road.posted << road.errors;
        std::vector<uint32_t> times;
        for (const S_ChipNote& n : ChipNotes(road.chip)) times.push_back(n.time);
        EXPECT_EQ(times, expectedTimes);
        EXPECT_EQ(road.eventTimes, std::vector<int>{100 * static_cast<int>(markerStep)});
        if (reference.empty()) reference = road.chip;
        else EXPECT_EQ(road.chip, reference);
    }
    // The reference's notes of one instant: channel by channel, the note-off before the note-on.
    const std::vector<S_ChipNote> chip = ChipNotes(reference);
    ASSERT_EQ(chip.size(), 12u);
    EXPECT_EQ(chip[4], (S_ChipNote{250, 0x80, 74, 64}));
    EXPECT_EQ(chip[5], (S_ChipNote{250, 0x90, 76, 0x64}));
    EXPECT_EQ(chip[6], (S_ChipNote{250, 0x81, 48, 64}));
    EXPECT_EQ(chip[7], (S_ChipNote{250, 0x91, 55, 0x64}));
}

// Within one 4 ms interval the notes keep their ticks' order, whichever track holds them; a note
// that ends where it starts keeps its note-on first.
TEST(MelodyRoad, NotesOfOneIntervalKeepTheirTickOrder) {
    TempDir dir;
    const SongTrack late = {{0, TempoBytes(500000)}, {1, NoteOn(0, 60)}, {2, NoteOff(0, 60)}};
    const SongTrack early = {{0, NoteOn(0, 67)}, {0, NoteOff(0, 67)}};
    const S_Road road = RunRoad(dir, "close.mid", SongFile(1, 960, {late, early}));
    ASSERT_EQ(road.result, 1) << road.why << road.posted << road.errors;
    EXPECT_EQ(ChipNotes(road.chip), (std::vector<S_ChipNote>{{0, 0x90, 67, 0x64}, {0, 0x80, 67, 64},
                                                             {0, 0x90, 60, 0x64}, {0, 0x80, 60, 64}}));
}

// Notes that end where they start, in one track and across two, each sound: the note-off of such
// a note stays right after its own note-on, pairs over all tracks in merged tick order, and the
// format-1 file and its format-0 merge give the same bytes. 96 ticks at 120 BPM are 125 intervals.
TEST(MelodyRoad, ZeroLengthNotesSoundInEveryForm) {
    struct Case {
        const char* what;
        std::vector<SongTrack> tracks;  // the format-1 form; the format-0 form merges them
        std::vector<S_ChipNote> chip;
    };
    const Case cases[] = {
        {"a blip, then a note of the same key at one instant",
         {{{0, NoteOn(0, 60, 100)}, {0, NoteOff(0, 60)}, {0, NoteOn(0, 60, 90)}, {96, NoteOff(0, 60)}}},
         {{0, 0x90, 60, 100}, {0, 0x80, 60, 64}, {0, 0x90, 60, 90}, {125, 0x80, 60, 64}}},
        {"the note-on in one track, its note-off in the next",
         {{{0, NoteOn(0, 64, 100)}}, {{0, NoteOff(0, 64)}, {96, NoteOn(0, 67, 100)}, {192, NoteOff(0, 67)}}},
         {{0, 0x90, 64, 100}, {0, 0x80, 64, 64}, {125, 0x90, 67, 100}, {250, 0x80, 67, 64}}},
        {"a blip ended by a note-on of velocity 0 beside a note that sounds",
         {{{0, NoteOn(0, 60, 100)}, {96, NoteOff(0, 60)}}, {{0, NoteOn(0, 62, 80)}, {0, NoteOn(0, 62, 0)}}},
         {{0, 0x90, 62, 80}, {0, 0x80, 62, 64}, {0, 0x90, 60, 100}, {125, 0x80, 60, 64}}},
        {"two blips of one key in two tracks",
         {{{0, NoteOn(0, 60, 100)}, {0, NoteOff(0, 60)}}, {{0, NoteOn(0, 60, 100)}, {0, NoteOff(0, 60)}}},
         {{0, 0x90, 60, 100}, {0, 0x80, 60, 64}, {0, 0x90, 60, 100}, {0, 0x80, 60, 64}}},
        {"a note ended, and one begun and ended, at one instant",
         {{{0, NoteOn(0, 60, 100)}, {96, NoteOff(0, 60)}}, {{96, NoteOn(0, 60, 70)}, {96, NoteOff(0, 60)}}},
         {{0, 0x90, 60, 100}, {125, 0x80, 60, 64}, {125, 0x90, 60, 70}, {125, 0x80, 60, 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SongTrack> format1 = {{{0, TempoBytes(500000)}}};
        format1.insert(format1.end(), c.tracks.begin(), c.tracks.end());
        SongTrack merged;
        for (const SongTrack& t : format1) merged.insert(merged.end(), t.begin(), t.end());
        std::stable_sort(merged.begin(), merged.end(), [](const S_At& a, const S_At& b) { return a.tick < b.tick; });
        TempDir dir;
        const S_Road one = RunRoad(dir, "one.mid", SongFile(1, 96, format1));
        const S_Road zero = RunRoad(dir, "zero.mid", SongFile(0, 96, {merged}));
        ASSERT_EQ(one.result, 1) << one.why << one.posted << one.errors;
        ASSERT_EQ(zero.result, 1) << zero.why << zero.posted << zero.errors;
        EXPECT_EQ(ChipNotes(one.chip), c.chip);
        EXPECT_EQ(one.chip, zero.chip);
    }
}

// What the road refuses, and what it converts with a warning: the components' reasons in the
// job's lines, and the system's reason with the file when a file cannot be written.
TEST(MelodyRoad, RefusalsAndWarningsSayWhy) {
    SmfTrack noNotes, farNote, division0;
    noNotes.Delta(0).Tempo(500000).Delta(0).Put({0xC0, 0x05}).Delta(480).EndOfTrack();
    // 2^30 ticks of one quarter each at 16.7 s a quarter: past 2^32 intervals of 4 ms.
    farNote.Delta(0).Tempo(0xFFFFFF);
    for (int i = 0; i < 4; ++i) farNote.Delta(0x0FFFFFFF).Put({0xB0, 0x07, 0x64});
    farNote.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(0).EndOfTrack();
    division0.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    SmfTrack farEvent;  // a user event some 140 years in: past the int milliseconds of its time
    farEvent.Delta(0).Tempo(0xFFFFFF).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(0x0FFFFFFF).MetaText(0x06, "(1,2)");
    farEvent.Delta(0).EndOfTrack();
    SmfTrack notes, tempo0, sysExGap;
    notes.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    tempo0.Delta(48).Tempo(0).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    // Two gaps of the longest delta a file holds, a SysEx between them.
    sysExGap.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(0x0FFFFFFF).Put({0xF0, 0x02, 0x7E, 0xF7});
    sysExGap.Delta(0x0FFFFFFF).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    TempDir dir;
    const auto filterRefusal = [&](const std::string& name, const std::string& reason) {
        return "Error: Midisieve: " + dir.file(name) + ": " + reason + "\n";
    };
    const std::string refusedByFilter = "the MIDI filter refused the melody";
    const std::string longStem(245, 'n');  // the filtered file's name is 259 bytes: too long
    const std::string output = dir.file("out.bin");
    struct Case {
        const char* what;
        std::string name;
        Bytes file;
        int result;
        std::string why;
        std::string posted;  // a line the components posted to the job's window
    };
    const Case cases[] = {
        {"no note", "quiet.mid", Smf(0, 480, {noNotes}), 1, "",
         "Warning: Midisieve: " + dir.file("quiet.mid") + ": the melody has no note; its chip melody is empty\n"},
        {"division 0", "zero.mid", Smf(0, 0, {division0}), 0, refusedByFilter,
         "Error: Midisieve: " + dir.file("zero.mid") +
             ": the MIDI header gives 0 ticks a quarter note, so its events have no time\n"},
        {"a time past 32 bits", "far.mid", Smf(0, 1, {farNote}), 0,
         "a note falls past the 4294967295 intervals of 4 ms (about 198 days) that a time of the chip melody holds",
         ""},
        {"tempo 0", "tempo0.mid", Smf(0, 96, {tempo0}), 0, refusedByFilter,
         filterRefusal("tempo0.mid", "the tempo event at tick 48 of track 1 gives 0 us a quarter note, which would "
                                     "put every later event at one instant")},
        {"SMPTE 128 frames a second", "smpte.mid", Smf(0, 0x8001, {notes}), 0, refusedByFilter,
         filterRefusal("smpte.mid",
                       "the SMPTE division gives 128 frames a second; only 24, 25, 29 (drop-frame 30) and 30 exist")},
        {"format 2", "format2.mid", Smf(2, 96, {notes, notes}), 0, refusedByFilter,
         filterRefusal("format2.mid",
                       "format 2 holds independent sequences one after another, which one tempo map cannot time")},
        {"format 3", "format3.mid", Smf(3, 96, {notes}), 0, refusedByFilter,
         filterRefusal("format3.mid", "format 3 is no Standard MIDI File format (0, 1 and 2 are)")},
        {"a gap past 2^28 - 1 ticks where a SysEx went", "gap.mid", Smf(0, 96, {sysExGap}), 0, refusedByFilter,
         filterRefusal("gap.mid", "track 1 would hold a gap of 536870910 ticks from tick 0 to tick 536870910 "
                                  "without its SysEx events, past the 268435455 ticks a MIDI file holds between "
                                  "two events")},
        {"a user event past the int milliseconds", "late.mid", Smf(0, 1, {farEvent}), 0,
         refusedByFilter,
         "Error: Midisieve: " + dir.file("late.mid") +
             ": the user event (1,2) at tick 268435455 falls past 2147483647 ms, the latest time a user event can "
             "have\n"},
        {"a filtered file that cannot be written", longStem + ".mid", Tune(), 0,
         "the MIDI filter did not write " + WorkBase(dir, longStem + ".mid") + "__filter__.mid: File name too long", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const S_Road road = RunRoad(dir, c.name, c.file, output);
        EXPECT_EQ(road.result, c.result) << road.posted << road.errors;
        EXPECT_EQ(road.why, c.why) << road.posted << road.errors;
        EXPECT_NE(road.posted.find(c.posted), std::string::npos) << road.posted;
    }
}

// What the file allows converts as the same song written plainly: a tempo of 0 that no event
// follows, a format-2 file of one track, and bytes after an End of Track, which the filter leaves
// out with a warning. A data byte with its top bit set is refused, where it stands.
TEST(MelodyRoad, ConvertsWhatTheFileAllows) {
    SmfTrack plain, tempo0Last, trailing, bigKey;
    plain.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    tempo0Last.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).Tempo(0).Delta(0).EndOfTrack();
    trailing.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack()
        .Put({0x00, 0x90, 0x3E, 0x64});
    bigKey.Put({0x00, 0x90, 0xBC, 0x64, 0x60, 0x80, 0xBC, 0x40}).Delta(0).EndOfTrack();
    TempDir dir;
    const S_Road reference = RunRoad(dir, "plain.mid", Smf(0, 96, {plain}));
    ASSERT_EQ(reference.result, 1) << reference.why << reference.posted << reference.errors;
    ASSERT_EQ(ChipNotes(reference.chip), (std::vector<S_ChipNote>{{0, 0x90, 0x3C, 0x64}, {125, 0x80, 0x3C, 0x40}}));
    const struct {
        const char* name;
        Bytes file;
        std::string warning;
    } cases[] = {
        {"tempo0-last.mid", Smf(0, 96, {tempo0Last}), ""},
        {"format2.mid", Smf(2, 96, {plain}), ""},
        {"trailing.mid", Smf(0, 96, {trailing}),
         "Warning: Midisieve: " + dir.file("trailing.mid") +
             ": Track 1: 4 bytes after its End of Track (offset 34 on) are not read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const S_Road road = RunRoad(dir, c.name, c.file);
        ASSERT_EQ(road.result, 1) << road.why << road.posted << road.errors;
        EXPECT_EQ(road.chip, reference.chip);
        if (!c.warning.empty()) EXPECT_NE(road.posted.find(c.warning), std::string::npos) << road.posted;
        else EXPECT_EQ(road.posted.find("Warning:"), std::string::npos) << road.posted;
    }
    const S_Road refused = RunRoad(dir, "bigkey.mid", Smf(0, 96, {bigKey}));
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.why, "cannot be read as a MIDI file: Track 1: data byte 0xBC at offset 24 is not below 0x80");
    EXPECT_EQ(refused.chip, Bytes());
}

// A library the user may not write into converts: the road writes nothing there. A job folder
// that cannot be written is said with the system's reason and the file.
TEST(MelodyRoad, ReadOnlyFoldersSayTheSystemReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into a read-only folder";
    TempDir library, out, work;
    const std::string tune = library.file("tune.mid");
    testing_support::WriteFileBytes(tune, Tune());
    ASSERT_EQ(::chmod(library.path().c_str(), 0555), 0);
    const auto run = [&](const std::string& workBase, std::string& why) {
        C_PrjStatResInfo record(tune.c_str());
        C_MsgWnd window;
        window.Create(0, 0);
        testing::internal::CaptureStderr();
        const int result = ConvertMelodyResource(testing_support::BinDir() + "/", out.file("tune.imf"), &window,
                                                 &record, tune, workBase, &why);
        testing::internal::GetCapturedStderr();
        return result;
    };
    std::string why;
    EXPECT_EQ(run(work.file("tune"), why), 1) << why;
    ASSERT_EQ(::chmod(work.path().c_str(), 0555), 0);
    EXPECT_EQ(run(work.file("tune"), why), 0);
    ::chmod(work.path().c_str(), 0755);
    ::chmod(library.path().c_str(), 0755);
    EXPECT_EQ(why, "the MIDI filter did not write " + work.file("tune__filter__.mid") + ": Permission denied");
}

}  // namespace
