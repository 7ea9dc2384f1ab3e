// The melody road (the MIDI filter and the melody converter, run as the converter runs them) on
// songs laid out to show work that grows faster than the song, each beside its yardstick (the
// argument is the count of events in question):
//   BM_NotesWithSysEx    - that many notes with a SysEx event after each, which the filter drops;
//   BM_NotesAlone        - the same notes without them (goal: BM_NotesWithSysEx within 2x; at
//                          400,000 notes within what the road took before it paired notes over
//                          all tracks: 0.50 s and 96.6 MiB peak, peak_MiB measured in a child;
//                          with the events kept in blocks of their track, about a quarter of that
//                          road's time on one machine, and 54 MiB);
//   BM_StackedNotes      - that many note-ons of one key, then their note-offs;
//   BM_NotesInTurn       - as many notes of that key one after another (goal: BM_StackedNotes
//                          within 2x);
//   BM_ManyShortTracks   - a format-1 song of that many tracks of one note each through the whole
//                          road (road_peak_MiB, in a child), and read by the melody service alone
//                          (read_MiB: a child's peak past an idle child's, against the file's
//                          size, read_x_file; goal within ten times the file).
// The files are made once in a private folder; an iteration is one whole road.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "bench/support/ChildPeak.h"
#include "converter/MelodyRoad.h"
#include "converter/PrjStatResInfo.h"
#include "services/melodyio/MelodyData.h"
#include "services/melodyio/MidiRead.h"
#include "testkit/SmfBuilder.h"

namespace {

// A private folder for the run's files, removed at exit.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string name = "/tmp/melody-benchXXXXXX";
        if (!mkdtemp(name.data())) return std::string();
        return name + "/";
    }();
    static const struct Remove {
        ~Remove() {
            if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
        }
    } remove;
    return folder;
}

enum class E_Song { NotesWithSysEx, NotesAlone, Stacked, InTurn, ShortTracks };

void WriteSong(const std::string& path, const Bytes& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The song's file, written once per kind and count.
std::string SongPath(E_Song kind, int count) {
    static std::map<std::pair<int, int>, std::string> made;
    std::string& path = made[{static_cast<int>(kind), count}];
    if (!path.empty()) return path;
    path = Folder() + "song" + std::to_string(static_cast<int>(kind)) + "-" + std::to_string(count) + ".mid";
    if (kind == E_Song::ShortTracks) {
        // Made in a child, so the benchmark keeps none of the memory the tracks took.
        ChildPeakBytes([&] {
            std::vector<SmfTrack> tracks(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                const uint8_t key = static_cast<uint8_t>(36 + i % 48);
                tracks[static_cast<size_t>(i)]
                    .Delta(0)
                    .Put({0x90, key, 0x64})
                    .Delta(96)
                    .Put({0x80, key, 0x40})
                    .Delta(0)
                    .EndOfTrack();
            }
            WriteSong(path, Smf(1, 96, tracks));
            return true;
        });
        return path;
    }
    SmfTrack t;
    t.Delta(0).Tempo(500000);
    for (int i = 0; i < count; ++i) {
        const uint8_t key = kind == E_Song::Stacked || kind == E_Song::InTurn ? 60 : static_cast<uint8_t>(36 + i % 48);
        switch (kind) {
        case E_Song::NotesWithSysEx:
        case E_Song::NotesAlone:
            t.Delta(12).Put({0x90, key, 0x64}).Delta(12).Put({0x80, key, 0x40});
            if (kind == E_Song::NotesWithSysEx) t.Delta(0).SysEx(0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
            break;
        case E_Song::Stacked: t.Delta(12).Put({0x90, key, 0x64}); break;
        case E_Song::InTurn: t.Delta(12).Put({0x90, key, 0x64}).Delta(12).Put({0x80, key, 0x40}); break;
        case E_Song::ShortTracks: break;  // written above
        }
    }
    if (kind == E_Song::Stacked)
        for (int i = 0; i < count; ++i) t.Delta(12).Put({0x80, 60, 0x40});
    t.Delta(0).EndOfTrack();
    WriteSong(path, Smf(0, 96, {t}));
    return path;
}

// One whole road on the song; false (the reason in why) when it failed.
bool RoadOnce(const std::string& source, std::string& why) {
    C_PrjStatResInfo record(source.c_str());
    return ConvertMelodyResource(std::string(BENCH_BIN_DIR) + "/", Folder() + "out.imf", nullptr, &record, source,
                                 Folder() + "job/song", &why) != 0;
}

// The timed road over `source`; false (the row skipped with the reason) when it fails.
bool TimeRoad(benchmark::State& state, const std::string& source) {
    std::system(("mkdir -p '" + Folder() + "job/'").c_str());
    for (auto _ : state) {
        std::string why;
        if (!RoadOnce(source, why)) {
            state.SkipWithError(("the road failed: " + why).c_str());
            return false;
        }
    }
    return true;
}

// The road's peak, measured in a child.
int64_t RoadPeak(const std::string& source) {
    return ChildPeakBytes([&] {
        std::string why;
        return RoadOnce(source, why);
    });
}

void RunRoad(benchmark::State& state, E_Song kind, bool measurePeak = false) {
    const std::string source = SongPath(kind, static_cast<int>(state.range(0)));
    if (!TimeRoad(state, source) || !measurePeak) return;
    state.counters["peak_MiB"] = double(RoadPeak(source)) / (1024.0 * 1024.0);
}

// The melody service's reader on the song, keeping every event as the filter's read does.
bool ReadOnce(const std::string& source) {
    C_MidiRead reader;
    C_MelodyData model;
    return reader.ReadFile(source) && ConvertToMelody(reader, true, model);
}

void BM_ManyShortTracks(benchmark::State& state) {
    const std::string source = SongPath(E_Song::ShortTracks, static_cast<int>(state.range(0)));
    struct stat st {};
    stat(source.c_str(), &st);
    const double mib = 1024.0 * 1024.0;
    // Measured before the road runs here: a child starts with the benchmark's pages, so the
    // reader's own memory is its child's peak past an idle child's, while the benchmark holds
    // little it freed (this row runs first, and its song is made in a child).
    const int64_t idle = ChildPeakBytes([] { return true; });
    const int64_t read = ChildPeakBytes([&] { return ReadOnce(source); });
    if (idle == 0 || read == 0) {
        state.SkipWithError("the reader failed");
        return;
    }
    if (!TimeRoad(state, source)) return;
    const int64_t road = RoadPeak(source);
    state.counters["file_MiB"] = double(st.st_size) / mib;
    state.counters["read_MiB"] = double(read - idle) / mib;
    state.counters["read_x_file"] = double(read - idle) / double(st.st_size);
    state.counters["road_peak_MiB"] = double(road) / mib;
}

void BM_NotesWithSysEx(benchmark::State& state) { RunRoad(state, E_Song::NotesWithSysEx); }
void BM_NotesAlone(benchmark::State& state) { RunRoad(state, E_Song::NotesAlone, true); }
void BM_StackedNotes(benchmark::State& state) { RunRoad(state, E_Song::Stacked); }
void BM_NotesInTurn(benchmark::State& state) { RunRoad(state, E_Song::InTurn); }

// First: its reader row wants a benchmark that has not yet grown.
BENCHMARK(BM_ManyShortTracks)->Arg(65535)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NotesWithSysEx)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NotesAlone)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StackedNotes)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NotesInTurn)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
