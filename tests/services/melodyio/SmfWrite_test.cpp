// Event chains laid out one event a line: the formatter leaves this file as it is.
// clang-format off
// Writing the melody model as a Standard MIDI File: exact bytes (format by track count, running
// status, times and deltas), round trips of files built here, and failures that leave an
// existing file alone.
#include "services/melodyio/MelodyData.h"
#include "services/melodyio/MidiBytes.h"
#include "services/melodyio/MidiRead.h"
#include "MidiCsv.h"
#include "ModelDump.h"
#include "testkit/SmfBuilder.h"
#include "services/melodyio/SmfWrite.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

bool Load(const Bytes& file, C_MelodyData& model) {
    C_MidiRead reader;
    return reader.LoadBuffer(file) && ConvertToMelody(reader, true, model);
}

Bytes Build(C_MelodyData& model) {
    Bytes out;
    EXPECT_TRUE(BuildSmf(model, out));
    return out;
}

TEST(SmfWrite, VariableLengthQuantities) {
    // The standard's own examples, and the first value that needs a fifth byte.
    const std::pair<uint32_t, Bytes> cases[] = {
        {0x00, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x100000, {0xC0, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [value, bytes] : cases) {
        Bytes out;
        EXPECT_TRUE(midi::PutVarLen(out, value));
        EXPECT_EQ(out, bytes) << value;
    }
    Bytes out;
    EXPECT_FALSE(midi::PutVarLen(out, 0x10000000));
    EXPECT_TRUE(out.empty());
}

TEST(SmfWrite, OneTrackGoldenBytes) {
    C_MelodyData model;
    model.SetDivision(480);
    I_MelodyTrack* t = model.AddTrack();
    const Bytes none;
    MidiEventRecord r = Record(200, 0xC0, 0x05);  // first event at tick 200: a two-byte time
    t->AddEvent(&r);
    r = Record(200, 0x90, 0x3C, 0x64, nullptr, 96);
    t->AddEvent(&r);
    r = Record(296, 0x90, 0x3E, 0x64, nullptr, 0);  // same status: running status
    t->AddEvent(&r);
    r = Record(296, 0xFF, 0x2F, 0, &none, 77);      // the last delta is never written
    t->AddEvent(&r);
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                            'M', 'T', 'r', 'k', 0, 0, 0, 15,
                            0x81, 0x48, 0xC0, 0x05,    // time 200, program change with its status
                            0x00, 0x90, 0x3C, 0x64,    // delta 0, note on
                            0x60, 0x3E, 0x64,          // delta 96, running status
                            0x00, 0xFF, 0x2F, 0x00};   // delta 0, End of Track
    EXPECT_EQ(Build(model), expected);
}

TEST(SmfWrite, FormatFollowsTheTrackCount) {
    for (int tracks : {0, 1, 2, 3}) {
        C_MelodyData model;
        for (int i = 0; i < tracks; ++i) model.AddTrack();
        const Bytes out = Build(model);
        ASSERT_GE(out.size(), 14u);
        EXPECT_EQ(midi::GetBe16(&out[8]), tracks > 1 ? 1 : 0) << tracks;
        EXPECT_EQ(midi::GetBe16(&out[10]), tracks) << tracks;
        EXPECT_EQ(out.size(), 14u + 8u * static_cast<size_t>(tracks)) << tracks;
    }
}

// Running status holds between channel messages only: a SysEx or meta event cancels it (as the
// standard says), and so does a data byte with bit 7 set.
TEST(SmfWrite, RunningStatusEndsAtMetaAndSysEx) {
    C_MelodyData model;
    model.SetDivision(96);
    I_MelodyTrack* t = model.AddTrack();
    const Bytes text = {'h', 'i'}, sysex = {0x01, 0xF7}, none;
    MidiEventRecord events[] = {
        Record(0, 0xFF, 0x01, 0, &text),
        Record(0, 0x90, 0x3C, 0x64),  // first channel message: status written
        Record(0, 0x90, 0x3B, 0x64),  // running status
        Record(0, 0xFF, 0x01, 0, &text),
        Record(0, 0x90, 0x3D, 0x64),  // after the meta event: status again
        Record(0, 0xF0, 0, 0, &sysex),
        Record(0, 0x90, 0x3E, 0x64),  // after the SysEx event: status again
        Record(0, 0xF7, 0, 0, &sysex),
        Record(0, 0x90, 0x3F, 0x64),  // after a SysEx continuation: status again
        Record(0, 0xC0, 0x01),        // one data byte
        Record(0, 0xFF, 0x2F, 0, &none),
    };
    for (MidiEventRecord& r : events) t->AddEvent(&r);
    const Bytes body = {0x00, 0xFF, 0x01, 0x02, 'h', 'i',
                        0x00, 0x90, 0x3C, 0x64,
                        0x00, 0x3B, 0x64,
                        0x00, 0xFF, 0x01, 0x02, 'h', 'i',
                        0x00, 0x90, 0x3D, 0x64,
                        0x00, 0xF0, 0x02, 0x01, 0xF7,
                        0x00, 0x90, 0x3E, 0x64,
                        0x00, 0xF7, 0x02, 0x01, 0xF7,
                        0x00, 0x90, 0x3F, 0x64,
                        0x00, 0xC0, 0x01,
                        0x00, 0xFF, 0x2F, 0x00};
    const Bytes out = Build(model);
    ASSERT_EQ(out.size(), 22u + body.size());
    EXPECT_EQ(midi::GetBe32(&out[18]), body.size());
    EXPECT_EQ(Bytes(out.begin() + 22, out.end()), body);

    C_MelodyData back;
    ASSERT_TRUE(Load(out, back));
    EXPECT_EQ(DumpTracks(back), DumpTracks(model));
}

// Files written before the writer stated the status after SysEx and meta events still read as
// the model they were written from, and are written back in the standard's form.
TEST(SmfWrite, FilesWithRunningStatusAcrossMetaAndSysExStillRead) {
    SmfTrack old, standard;
    old.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(0).MetaText(0x06, "m").Delta(0).Put({0x3D, 0x64})
        .Delta(10).SysEx(0xF0, {0x7E, 0xF7}).Delta(0).Put({0x3E, 0x00}).Delta(0).EndOfTrack();
    standard.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(0).MetaText(0x06, "m").Delta(0).Put({0x90, 0x3D, 0x64})
        .Delta(10).SysEx(0xF0, {0x7E, 0xF7}).Delta(0).Put({0x90, 0x3E, 0x00}).Delta(0).EndOfTrack();
    C_MelodyData fromOld, fromStandard;
    ASSERT_TRUE(Load(Smf(0, 96, {old}), fromOld));
    ASSERT_TRUE(Load(Smf(0, 96, {standard}), fromStandard));
    EXPECT_EQ(DumpTracks(fromOld), DumpTracks(fromStandard));
    EXPECT_EQ(Build(fromOld), Smf(0, 96, {standard}));
}

// Files written the way the writer writes them come back byte for byte, and their models match.
TEST(SmfWrite, RoundTripsFilesBuiltHere) {
    SmfTrack conductor;
    conductor.Delta(0).MetaText(0x03, "Song").Delta(0).Meta(0x58, {3, 2, 24, 8}).Delta(0).Meta(0x59, {1, 0})
        .Delta(0).Tempo(600000).Delta(0).MetaText(0x02, "(c)").Delta(0).MetaText(0x01, "lyric\n")
        .Delta(480).Tempo(400000).Delta(1440).EndOfTrack();
    SmfTrack piano;
    piano.Delta(0).Put({0xC0, 0x00}).Delta(0).Put({0x90, 0x3C, 0x50}).Delta(240).Put({0x3C, 0x00})
        .Delta(0).MetaText(0x01, "mid").Delta(0).Put({0x90, 0x40, 0x50}).Delta(240).SysEx(0xF0, {0x43, 0x10, 0xF7})
        .Delta(0).Put({0x90, 0x40, 0x00}).Delta(0).Put({0xE0, 0x00, 0x40}).Delta(0).SysEx(0xF7, {0x01})
        .Delta(960).EndOfTrack();
    SmfTrack drums;
    drums.Delta(120).Put({0x99, 0x24, 0x7F}).Delta(120).Put({0x89, 0x24, 0x00}).Delta(0).EndOfTrack();
    SmfTrack single;
    single.Delta(0).Tempo(500000).Delta(10).Put({0xB0, 0x07, 0x64}).Delta(0x200000).EndOfTrack();

    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"format 1, three tracks", Smf(1, 480, {conductor, piano, drums})},
        {"format 0", Smf(0, 96, {single})},
        {"format 1, one empty track", Smf(1, 96, {conductor, SmfTrack{}})},
    };
    for (const Case& c : cases) {
        C_MelodyData model;
        ASSERT_TRUE(Load(c.file, model)) << c.name;
        const Bytes written = Build(model);
        EXPECT_EQ(written, c.file) << c.name;
        C_MelodyData back;
        ASSERT_TRUE(Load(written, back)) << c.name;
        EXPECT_EQ(DumpTracks(back), DumpTracks(model)) << c.name;
        EXPECT_EQ(DumpProperties(back), DumpProperties(model)) << c.name;
    }
}

// The model's events in the lines an independent reader's events are brought to.
std::vector<std::string> ModelEvents(I_MelodyData& model) {
    std::vector<std::string> lines;
    for (int i = 0; i < model.GetTrackCount(); ++i)
        for (const EventDump& e : DumpTrack(model.GetTrack(i)))
            lines.push_back(midicsv::Line(i + 1, e.time, e.status, e.data1, e.data2, e.length));
    return lines;
}

// A song as sequencers write them, from a seed: a conductor track of name, signatures and tempo
// changes, then instrument tracks, each on its own channel, whose notes, controllers, aftertouch
// and pitch bends use running status, with lyrics, markers and SysEx events between them. The
// file keeps running status across those events too, as files our writer made before did.
Bytes Song(uint32_t seed, uint16_t format, int instruments, int eventsPerTrack) {
    uint32_t state = seed;
    const auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::vector<SmfTrack> tracks;
    SmfTrack conductor;
    conductor.Delta(0).MetaText(0x03, "Song " + std::to_string(seed)).Delta(0).Meta(0x58, {4, 2, 24, 8})
        .Delta(0).Meta(0x59, {0xFE, 1}).Delta(0).Tempo(500000);
    for (int bar = 1; bar < 8; ++bar) conductor.Delta(1920).Tempo(400000 + 10000 * bar);
    conductor.Delta(0).EndOfTrack();
    if (format == 1) tracks.push_back(conductor);
    for (int track = 0; track < instruments; ++track) {
        SmfTrack t;
        const uint8_t channel = static_cast<uint8_t>(format == 1 ? track : 0);
        uint8_t running = 0;
        const auto put = [&](uint8_t status, std::initializer_list<uint8_t> data) {
            if (status != running) t.Put({status});
            running = status;
            t.data.insert(t.data.end(), data);
        };
        t.Delta(0).MetaText(0x04, "Instrument " + std::to_string(track));
        t.Delta(0);
        put(static_cast<uint8_t>(0xC0 | channel), {static_cast<uint8_t>(next(128))});
        for (int i = 0; i < eventsPerTrack; ++i) {
            // Format 0 mixes the channels in its one track.
            const uint8_t ch = format == 1 ? channel : static_cast<uint8_t>(next(16));
            const uint8_t a = static_cast<uint8_t>(next(128)), b = static_cast<uint8_t>(next(128));
            t.Delta(next(4) == 0 ? 0 : next(300));
            switch (next(20)) {
            case 0: t.MetaText(0x05, "la"); break;
            case 1: t.MetaText(0x06, "(" + std::to_string(a) + "," + std::to_string(b) + ")"); break;
            case 2: t.SysEx(0xF0, {0x43, 0x10, a, b, 0xF7}); break;
            case 3: put(static_cast<uint8_t>(0xB0 | ch), {a, b}); break;
            case 4: put(static_cast<uint8_t>(0xE0 | ch), {a, b}); break;
            case 5: put(static_cast<uint8_t>(0xD0 | ch), {a}); break;
            case 6: put(static_cast<uint8_t>(0xA0 | ch), {a, b}); break;
            case 7: put(static_cast<uint8_t>(0x80 | ch), {a, b}); break;
            default: put(static_cast<uint8_t>(0x90 | ch), {a, next(3) == 0 ? uint8_t{0} : b}); break;
            }
        }
        t.Delta(0).EndOfTrack();
        tracks.push_back(t);
    }
    return Smf(format, 480, tracks);
}

// What we write reads in an independent reader (midicsv) as the same events our reader gives, and
// its writer (csvmidi), which keeps running status between channel messages only, writes the same
// bytes back. Songs built here with meta and SysEx events between their channel messages, read and
// written again, keep every event; so does a file of one track of each kind of event.
TEST(SmfWrite, AnIndependentReaderReadsTheSameEvents) {
    if (!testing_support::HaveProgram("midicsv") || !testing_support::HaveProgram("csvmidi"))
        GTEST_SKIP() << "midicsv is not installed (tools/install-deps.sh test installs it)";
    SmfTrack mixed;
    mixed.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(0).MetaText(0x01, "hi").Delta(0).Put({0x3D, 0x64})
        .Delta(5).SysEx(0xF0, {0x01, 0xF7}).Delta(0).Put({0x3E, 0x00}).Delta(0).SysEx(0xF7, {0x05})
        .Delta(0).Put({0x3F, 0x10}).Delta(0).Put({0xE0, 0x00, 0x40}).Delta(0).Put({0xC3, 0x07})
        .Delta(0).Meta(0x7F, {0x00, 0x01}).Delta(0).Put({0x08}).Delta(0).EndOfTrack();
    struct Case {
        const char* name;
        Bytes file;
        size_t events;
    };
    const Case cases[] = {
        {"one track of every kind", Smf(0, 96, {mixed}), 12},
        {"format 1, a conductor and three instruments", Song(1, 1, 3, 2500), 12 + 3 * (2500 + 3)},
        {"format 0, sixteen channels in one track", Song(2, 0, 1, 3000), 3000 + 3},
        {"format 1, a conductor and twelve instruments", Song(3, 1, 12, 400), 12 + 12 * (400 + 3)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C_MelodyData model;
        ASSERT_TRUE(Load(c.file, model));
        const std::vector<std::string> ours = ModelEvents(model);
        EXPECT_EQ(ours.size(), c.events);
        const std::string path = dir.file("written.mid");
        ASSERT_EQ(model.WriteSmf(kMelodyKindSmf, path.c_str(), 0, 0), 1);
        const midicsv::S_Read theirs = midicsv::Events(path);
        ASSERT_TRUE(theirs.ok) << theirs.problem;
        EXPECT_EQ(theirs.events, ours);
        EXPECT_EQ(midicsv::Rewritten(path, dir.path().string()), ReadFileBytes(path));

        C_MelodyData back;
        ASSERT_TRUE(Load(ReadFileBytes(path), back));
        EXPECT_EQ(DumpTracks(back), DumpTracks(model));
        EXPECT_EQ(DumpProperties(back), DumpProperties(model));
    }
}

// A model that no file holds as it is gets refused: written, it would read back as another model
// A model whose events a host placed out of time order has no deltas that give each its own time:
// it is refused with the track, the event and both ticks, and an existing file stays as it was.
TEST(SmfWrite, RefusesEventsOutOfTimeOrder) {
    C_MelodyData model;
    model.SetDivision(96);
    I_MelodyTrack* t = model.AddTrack();
    MidiEventRecord on = Record(0, 0x90, 0x3C, 0x64);
    MidiEventRecord off = Record(96, 0x80, 0x3C, 0x40);
    MidiEventRecord early = Record(48, 0x90, 0x3E, 0x64);
    ASSERT_GT(t->AddEvent(&on), 0);
    const int last = t->AddEvent(&off);
    ASSERT_GT(last, 0);
    ASSERT_GT(t->AddEventAfter(&early, last), 0);  // after tick 96, though it is at 48
    TempDir dir;
    const std::string path = dir.file("song.mid");
    WriteFileBytes(path, {1, 2, 3});
    EXPECT_EQ(model.WriteSmf(kMelodyKindSmf, path.c_str(), 0, 0), 0);
    EXPECT_EQ(model.WriteFailReason(),
              "Track 1: event 3 at tick 48 comes after one at tick 96: the events are out of time order");
    EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));

    // In time order again, it is written at its own times.
    ASSERT_EQ(t->MoveEvent(2, 1), 1);
    ASSERT_EQ(model.WriteSmf(kMelodyKindSmf, path.c_str(), 0, 0), 1) << model.WriteFailReason();
    const Bytes written = ReadFileBytes(path);
    ASSERT_EQ(written.size(), 22u + 11u);
    // Tick 0 the first note, 48 later the second (running status), 48 later the note-off.
    EXPECT_EQ(Bytes(written.begin() + 22, written.end()),
              (Bytes{0x00, 0x90, 0x3C, 0x64, 0x30, 0x3E, 0x64, 0x30, 0x80, 0x3C, 0x40}));
}

// or not at all.
TEST(SmfWrite, RefusesWhatTheFileCannotHold) {
    struct Case {
        const char* what;
        uint32_t division;
        uint8_t status;
        uint32_t time;
        uint8_t data1 = 0x3E, data2 = 0x64;
    };
    const Case cases[] = {
        {"a data byte as status", 96, 0x3C, 0},
        {"status 0", 96, 0x00, 0},
        {"system common status", 96, 0xF1, 0},
        {"real-time status", 96, 0xF8, 0},
        {"division above 16 bits", 0x10000, 0x90, 0},
        {"time beyond a quantity", 96, 0x90, 0x10000000},
        {"a key with bit 7 set", 96, 0x90, 0, 0x85, 0x64},
        {"a velocity with bit 7 set", 96, 0x90, 0, 0x3E, 0x80},
        {"a program with bit 7 set", 96, 0xC0, 0, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        C_MelodyData model;
        model.SetDivision(c.division);
        I_MelodyTrack* t = model.AddTrack();
        MidiEventRecord note = Record(c.time, 0x90, 0x3C, 0x64);
        MidiEventRecord odd = Record(c.time, c.status, c.data1, c.data2);
        ASSERT_GT(t->AddEvent(&note), 0);
        ASSERT_GT(t->AddEvent(&odd), 0);
        Bytes out;
        EXPECT_FALSE(BuildSmf(model, out));
    }
    // The edges that still fit are written.
    C_MelodyData model;
    model.SetDivision(0xFFFF);
    I_MelodyTrack* t = model.AddTrack();
    for (uint8_t status : {0x80, 0xEF}) {
        MidiEventRecord r = Record(0, status, 0x7F, 0x7F);
        t->AddEvent(&r);
    }
    MidiEventRecord program = Record(0, 0xC0, 0x7F, 0x80);  // the second byte is not written
    t->AddEvent(&program);
    const Bytes out = Build(model);
    ASSERT_GE(out.size(), 14u);
    EXPECT_EQ(midi::GetBe16(&out[12]), 0xFFFF);
}

TEST(SmfWrite, WritesTheFileAndKeepsItsMode) {
    TempDir dir;
    const std::string path = dir.file("out.mid");
    WriteFileBytes(path, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    C_MelodyData model;
    model.SetDivision(96);
    model.AddTrack();
    EXPECT_EQ(model.WriteSmf(kMelodyKindSmf, path.c_str(), 0, 0), 1);
    EXPECT_EQ(ReadFileBytes(path), Build(model));
    struct stat st = {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SmfWrite, FailuresLeaveTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("keep.mid");
    const Bytes old = {'o', 'l', 'd'};
    WriteFileBytes(path, old);

    C_MelodyData model;
    I_MelodyTrack* t = model.AddTrack();
    MidiEventRecord r = Record(0x10000000, 0x90, 0x3C, 0x64);  // no quantity holds this time
    t->AddEvent(&r);

    testing::internal::CaptureStderr();
    EXPECT_EQ(model.WriteSmf(2, path.c_str(), 0, 0), 0);  // only kind 1 is known
    EXPECT_EQ(model.WriteSmf(kMelodyKindSmf, path.c_str(), 0, 0), 0);
    EXPECT_EQ(model.WriteFailReason(), "The melody holds a value that cannot be written");
    EXPECT_EQ(ReadFileBytes(path), old);
    t->RemoveAllEvents();
    EXPECT_EQ(model.WriteSmf(kMelodyKindSmf, dir.file("no/such/folder.mid").c_str(), 0, 0), 0);
    EXPECT_EQ(model.WriteSmf(kMelodyKindSmf, dir.path().c_str(), 0, 0), 0);
    EXPECT_EQ(model.WriteSmf(kMelodyKindSmf, nullptr, 0, 0), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Only the service's known text reaches the stream, a whole line, so the next line written there
    // starts whole; the refused model said nothing there.
    EXPECT_EQ(errors.find("Can't open the file for output\n"), 0u) << errors;
    EXPECT_EQ(errors.find("cannot be written"), std::string::npos) << errors;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SmfWrite, ReplacesTheFileSafely) {
    testing_support::ExpectSafeReplace([](const std::string& path) {
        C_MelodyData model;
        model.SetDivision(96);
        model.AddTrack();
        testing::internal::CaptureStderr();
        const bool written = model.WriteSmf(kMelodyKindSmf, path.c_str(), 0, 0) == 1;
        testing::internal::GetCapturedStderr();
        return written;
    }, "out.mid");
}

}  // namespace
