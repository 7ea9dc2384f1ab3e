// Event chains laid out one event a line: the formatter leaves this file as it is.
// clang-format off
// The melody service as a host uses it: melodyio.so loaded with dlopen and driven through its one
// export; and the developer tool midiinfo, which loads it the same way.
#include "services/melodyio/MelodyFileFormat.h"
#include "ModelDump.h"
#include "ReplaceChecks.h"
#include "testkit/SmfBuilder.h"
#include "interfaces/MelodyService.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

using testing_support::BinDir;
using testing_support::HaveProgram;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

namespace {

// melodyio.so from the delivery folder. It stays loaded to the end of the program, as hosts keep it.
MelodyCreateServiceInstanceFn Service() {
    static MelodyCreateServiceInstanceFn create = [] {
        const std::string path = BinDir() + "/melodyio.so";
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            ADD_FAILURE() << dlerror();
            return MelodyCreateServiceInstanceFn{};
        }
        return reinterpret_cast<MelodyCreateServiceInstanceFn>(dlsym(lib, "CreateServiceInstance"));
    }();
    return create;
}

I_MelodyFileFormat* NewFormat() {
    void* p = nullptr;
    EXPECT_EQ(Service()(kMelodyServiceFormat, &p), 1);
    return static_cast<I_MelodyFileFormat*>(p);
}

Bytes TwoTrackFile() {
    SmfTrack conductor, notes;
    conductor.Delta(0).MetaText(0x03, "Intro").Delta(0).Tempo(500000).Delta(0).MetaText(0x01, "a text")
        .Delta(400).EndOfTrack();
    notes.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(192).Put({0x3C, 0x00}).Delta(0).EndOfTrack();
    return Smf(1, 200, {conductor, notes});
}

TEST(MelodyService, ExportsOnlyCreateServiceInstance) {
    if (!HaveProgram("nm")) GTEST_SKIP() << "nm is not installed";
    auto r = RunProgram("nm", {"-D", "--defined-only", BinDir() + "/melodyio.so"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream lines(r.output);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(names, std::vector<std::string>{"CreateServiceInstance"});
}

TEST(MelodyService, CreateServiceInstanceTypes) {
    ASSERT_TRUE(Service());
    void* p = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(Service()(3, &p), 0);
    EXPECT_EQ(p, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(Service()(kMelodyServiceFormat, nullptr), 0);

    ASSERT_EQ(Service()(kMelodyServiceFile, &p), 1);
    auto* file = static_cast<I_MelodyFile*>(p);
    EXPECT_EQ(file->IsLoaded(), 0);
    EXPECT_STREQ(file->GetPath(), "");
    EXPECT_EQ(file->GetData()->GetTrackCount(), 0);
    EXPECT_STREQ(file->GetTime()->GetText(), "0000/00/00 AM 00:00");
    // Counted from 1: one AddRef needs two Releases, and only the second deletes (ASan would
    // report a second delete or a leak).
    EXPECT_EQ(file->AddRef(), 2);
    EXPECT_EQ(file->Release(), 1);
    EXPECT_EQ(file->Release(), 0);

    I_MelodyFileFormat* format = NewFormat();
    EXPECT_EQ(format->AddRef(), 2);
    EXPECT_EQ(format->Release(), 1);
    EXPECT_EQ(format->Release(), 0);
}

TEST(MelodyService, RecognisesMidiFiles) {
    TempDir dir;
    const std::string mid = dir.file("tune.mid"), txt = dir.file("notes.txt");
    WriteFileBytes(mid, TwoTrackFile());
    WriteFileText(txt, "MThd is not enough for a MIDI file\n");
    I_MelodyFileFormat* format = NewFormat();
    EXPECT_EQ(format->IsValid(mid.c_str()), 1);
    EXPECT_EQ(format->IsFormat(1, mid.c_str()), 1);
    EXPECT_EQ(format->IsFormat(2, mid.c_str()), 0);
    EXPECT_EQ(format->IsValid(txt.c_str()), 0);
    EXPECT_EQ(format->IsValid(nullptr), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(format->IsValid(dir.file("missing.mid").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open the file");

    // A refusal the service has no standard-error text for writes nothing to the host's streams;
    // the format object keeps its reason, and a host asks it for it.
    Bytes longHeader = TwoTrackFile();
    longHeader[7] = 7;
    const std::string bad = dir.file("long-header.mid");
    WriteFileBytes(bad, longHeader);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(format->IsValid(bad.c_str()), 0);
    EXPECT_EQ(format->Open(bad.c_str(), 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(format->GetFailReason(), "MIDI header length 7 is not 6");
    EXPECT_EQ(format->IsValid(mid.c_str()), 1);
    EXPECT_STREQ(format->GetFailReason(), "");
    format->Release();

    C_MelodyFileFormat own;
    EXPECT_EQ(own.Open(bad.c_str(), 1), nullptr);
    EXPECT_EQ(own.FailReason(), "MIDI header length 7 is not 6");
    EXPECT_EQ(own.IsFormat(kMelodyKindSmf, mid.c_str()), 1);
    EXPECT_EQ(own.FailReason(), "");
}

TEST(MelodyService, OpensWithAndWithoutEvents) {
    TempDir dir;
    // Paths are kept whole, however long.
    const std::string folder = dir.file(std::string(200, 'd')) + "/" + std::string(200, 'e');
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + std::string(200, 'n') + ".mid";
    WriteFileBytes(path, TwoTrackFile());
    I_MelodyFileFormat* format = NewFormat();

    I_MelodyFile* bare = format->Open(path.c_str());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->IsLoaded(), 1);
    EXPECT_EQ(bare->GetData()->GetTrackCount(), 0);
    EXPECT_EQ(bare->GetData()->GetDuration(), 1000u);
    EXPECT_STREQ(bare->GetData()->GetSequenceName(), "Intro");
    bare->Release();

    I_MelodyFile* file = format->Open(path.c_str(), 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetPath(), path);
    EXPECT_EQ(file->GetSize(), static_cast<int>(TwoTrackFile().size()));
    I_MelodyData* model = file->GetData();
    EXPECT_EQ(model->GetFormat(), 1u);
    EXPECT_EQ(model->GetDivision(), 200u);
    EXPECT_STREQ(model->GetTextB(), "a text");
    ASSERT_EQ(model->GetTrackCount(), 2);
    EXPECT_EQ(DumpTrack(model->GetTrack(1)),
              (TrackDump{{0, 192, 0x90, 0x3C, 0x64, 3, {}}, {192, 0, 0x90, 0x3C, 0x00, 3, {}}, {192, 0, 0xFF, 0x2F, 0, 0, {}}}));

    // The file time is the last write, broken down as UTC.
    struct stat st = {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::tm utc = {};
    gmtime_r(&st.st_mtime, &utc);
    I_CUTime* t = file->GetTime();
    EXPECT_EQ(t->GetYear(), utc.tm_year + 1900);
    EXPECT_EQ(t->GetMonth(), utc.tm_mon + 1);
    EXPECT_EQ(t->GetDay(), utc.tm_mday);
    EXPECT_EQ(t->GetHour(), utc.tm_hour);
    EXPECT_EQ(t->GetMinute(), utc.tm_min);
    EXPECT_EQ(t->GetDayOfWeek(), utc.tm_wday);

    // Save writes to the stored path; a new path through SetPath.
    const std::string copy = dir.file("copy.mid");
    file->SetPath(copy.c_str());
    EXPECT_EQ(file->Save(kMelodyKindSmf, 0, 0), 1);
    EXPECT_EQ(ReadFileBytes(copy), TwoTrackFile());
    file->Release();
    format->Release();
}

TEST(MelodyService, OpenWithoutAFile) {
    I_MelodyFileFormat* format = NewFormat();
    EXPECT_EQ(format->Open(nullptr), nullptr);
    EXPECT_EQ(format->Open("", 0), nullptr);
    // An empty path with events asked for is a new melody to build and save.
    I_MelodyFile* fresh = format->Open("", 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->IsLoaded(), 0);
    TempDir dir;
    I_MelodyData* model = fresh->GetData();
    model->SetDivision(96);
    const std::vector<uint8_t> none;
    MidiEventRecord end = Record(0, 0xFF, 0x2F, 0, &none);
    model->AddTrack()->AddEvent(&end);
    const std::string path = dir.file("new.mid");
    fresh->SetPath(path.c_str());
    EXPECT_EQ(fresh->Save(kMelodyKindSmf, 0, 0), 1);
    fresh->Release();

    I_MelodyFile* back = format->Open(path.c_str(), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetData()->GetTrackCount(), 1);
    back->Release();

    testing::internal::CaptureStderr();
    const std::string bad = dir.file("bad.mid");
    WriteFileBytes(bad, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 2, 0, 0x3C});
    EXPECT_EQ(format->Open(bad.c_str(), 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Reference to missing running status.");
    format->Release();
}

// The copy is never written into a device, a FIFO, a socket or a link to a device, nor over the
// file read: refused with the reason, exit 4, and left as it was.
TEST(MidiInfo, RefusesSpecialOutputsAndItsOwnInput) {
    TempDir dir;
    const std::string in = dir.file("in.mid");
    WriteFileBytes(in, TwoTrackFile());
    const auto run = [&](const std::string& out) {
        const auto r = testing_support::RunWithin(BinDir() + "/midiinfo", {in, "-o", out});
        EXPECT_EQ(r.exitCode, 4) << r.output;
        return testing_support::WriterAnswer{r.exitCode == 0, r.output};
    };
    testing_support::ExpectRefusesSpecialTargets(run, "out.mid");
    testing_support::ExpectRefusesItsInput(run, in);
}

TEST(MidiInfo, PrintsTheFileAndWritesItBack) {
    TempDir dir;
    const std::string in = dir.file("in.mid"), out = dir.file("out.mid");
    WriteFileBytes(in, TwoTrackFile());
    auto r = RunProgram(BinDir() + "/midiinfo", {in, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"format: 1\n", "division: 200\n", "duration: 1000 ms\n", "sequence name: \"Intro\"\n",
                             "text B: \"a text\"\n", "copyright: (none)\n", "tracks: 2\n", "track 1: 4 events\n",
                             "track 2: 3 events\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << " in\n" << r.output;
    EXPECT_EQ(ReadFileBytes(out), TwoTrackFile());

    // A file the service refuses: exit code 3 and the service's reason.
    Bytes cut = TwoTrackFile();
    cut.resize(cut.size() - 3);
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } refused[] = {
        {"bad.mid", Bytes{'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'}, "Not a MIDI file (no MThd header)"},
        {"cut.mid", cut, "Track 2 length 12 runs past the end of the file"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const std::string bad = dir.file(r.name);
        WriteFileBytes(bad, r.bytes);
        const auto run = RunProgram(BinDir() + "/midiinfo", {bad});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_NE(run.output.find("cannot read '" + bad + "' as a MIDI file: " + r.reason + "\n"), std::string::npos)
            << run.output;
    }
    EXPECT_EQ(RunProgram(BinDir() + "/midiinfo", {}).exitCode, 1);
}

// The duration as the tool prints it, past the 71.6 minutes where 32 bits of microseconds end,
// and the system's reason with the path when the copy cannot be written.
TEST(MidiInfo, LongDurationsAndWhyACopyFails) {
    TempDir dir;
    SmfTrack t;
    t.Delta(96 * 2 * 60 * 75).EndOfTrack();  // 75 minutes at the default 120 BPM
    const std::string in = dir.file("long.mid");
    WriteFileBytes(in, Smf(0, 96, {t}));
    const std::string out = dir.file("no/such/folder.mid");
    const auto r = RunProgram(BinDir() + "/midiinfo", {in, "-o", out});
    EXPECT_NE(r.output.find("duration: 4500000 ms\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.output.find("cannot write '" + out + "': No such file or directory\n"), std::string::npos)
        << r.output;
    // Past the 2^32 ms (49.7 days) the service holds, the tool says so rather than print its top.
    SmfTrack far;
    far.Delta(0).Tempo(0xFFFFFF).Delta(0x0FFFFFFF).EndOfTrack();  // 0x0FFFFFFF quarters of 16.8 s
    const std::string farIn = dir.file("far.mid");
    WriteFileBytes(farIn, Smf(0, 1, {far}));
    const auto farRun = RunProgram(BinDir() + "/midiinfo", {farIn});
    EXPECT_EQ(farRun.exitCode, 0) << farRun.output;
    EXPECT_NE(farRun.output.find("duration: more than 4294967294 ms\n"), std::string::npos) << farRun.output;
}

// A file whose events have no meaningful time: the duration line says none and why, the reason
// goes to the standard error, exit 5.
TEST(MidiInfo, RefusesTimingThatMeansNothing) {
    TempDir dir;
    SmfTrack notes, tempo0;
    notes.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    tempo0.Delta(48).Tempo(0).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    SmfTrack tempo0Before;  // only the End of Track follows, yet it ends the song 96 ticks later
    tempo0Before.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).Tempo(0).Delta(96).EndOfTrack();
    // Of two tempo events at one tick the later holds: here the 0.
    SmfTrack tempoThen0, conductorTempo, conductor0;
    tempoThen0.Delta(0).Tempo(500000).Delta(0).Tempo(0).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    conductorTempo.Delta(0).Tempo(500000).Delta(0).EndOfTrack();
    conductor0.Delta(0).Tempo(0).Delta(0).EndOfTrack();
    const struct {
        const char* name;
        Bytes file;
        std::string reason;
    } cases[] = {
        {"tempo0.mid", Smf(0, 96, {tempo0}),
         "the tempo event at tick 48 of track 1 gives 0 us a quarter note, which would put every later event at one "
         "instant"},
        {"smpte.mid", Smf(0, 0x8001, {notes}),
         "the SMPTE division gives 128 frames a second; only 24, 25, 29 (drop-frame 30) and 30 exist"},
        {"format2.mid", Smf(2, 96, {notes, notes}),
         "format 2 holds independent sequences one after another, which one tempo map cannot time"},
        {"format3.mid", Smf(3, 96, {notes}), "format 3 is no Standard MIDI File format (0, 1 and 2 are)"},
        // The service reads the division as 100; the tool times nothing with it.
        {"division0.mid", Smf(0, 0, {notes}), "the MIDI header gives 0 ticks a quarter note, so its events have no time"},
        {"tempo0end.mid", Smf(0, 96, {tempo0Before}),
         "the tempo event at tick 96 of track 1 gives 0 us a quarter note, which would put every later event at one "
         "instant"},
        {"tempo-then-0.mid", Smf(0, 96, {tempoThen0}),
         "the tempo event at tick 0 of track 1 gives 0 us a quarter note, which would put every later event at one "
         "instant"},
        {"tempo-then-0-tracks.mid", Smf(1, 96, {conductorTempo, conductor0, notes}),
         "the tempo event at tick 0 of track 2 gives 0 us a quarter note, which would put every later event at one "
         "instant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.file(c.name);
        WriteFileBytes(in, c.file);
        const auto r = RunProgram(BinDir() + "/midiinfo", {in});
        EXPECT_EQ(r.exitCode, 5) << r.output;
        EXPECT_NE(r.output.find("duration: none: " + c.reason + "\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("cannot time '" + in + "': " + c.reason + "\n"), std::string::npos) << r.output;
    }
}

// What a file allows is timed: a tempo of 0 that no event follows, a format-2 file of one track
// (a format-0 song), tempo events of an SMPTE file (which they do not time); and what the service
// left out of the file is said as a warning.
TEST(MidiInfo, TimesWhatTheFileAllows) {
    TempDir dir;
    SmfTrack conductor, notes, tempo0, tempo0Last, trailing;
    conductor.Delta(0).Tempo(250000).Delta(192).Tempo(0).Delta(0).EndOfTrack();
    notes.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(192).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    tempo0.Delta(48).Tempo(0).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    tempo0Last.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(192).Put({0x80, 0x3C, 0x40}).Delta(0).Tempo(0).Delta(0).EndOfTrack();
    trailing.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(192).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack()
        .Put({0x00, 0x90, 0x3E, 0x64});
    // A tempo of 0 another tempo replaces at its own tick stops nothing: 00 FF5103 000000 00 FF5103 07A120.
    SmfTrack replaced, conductor0, conductorTempo;
    replaced.Delta(0).Tempo(0).Delta(0).Tempo(500000).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(192).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    conductor0.Delta(0).Tempo(0).Delta(0).EndOfTrack();
    conductorTempo.Delta(0).Tempo(250000).Delta(0).EndOfTrack();
    const struct {
        const char* name;
        Bytes file;
        const char* duration;
    } cases[] = {
        {"tempo0-last.mid", Smf(0, 96, {tempo0Last}), "duration: 1000 ms\n"},
        {"tempo0-conductor.mid", Smf(1, 96, {conductor, notes}), "duration: 500 ms\n"},
        {"format2-one-track.mid", Smf(2, 96, {notes}), "duration: 1000 ms\n"},
        {"smpte25.mid", Smf(0, 0xE728, {tempo0}), "duration: 144 ms\n"},
        {"trailing.mid", Smf(0, 96, {trailing}), "duration: 1000 ms\n"},
        {"tempo0-replaced.mid", Smf(0, 96, {replaced}), "duration: 1000 ms\n"},
        {"tempo0-replaced-by-a-later-track.mid", Smf(1, 96, {conductor0, conductorTempo, notes}), "duration: 500 ms\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.file(c.name);
        WriteFileBytes(in, c.file);
        const auto r = RunProgram(BinDir() + "/midiinfo", {in});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.duration), std::string::npos) << r.output;
        const std::string warning = "warning: '" + in + "': Track 1: 4 bytes after its End of Track (offset 35 on) are not read\n";
        EXPECT_EQ(r.output.find(warning) != std::string::npos, c.name == std::string("trailing.mid")) << r.output;
    }
}

}  // namespace
