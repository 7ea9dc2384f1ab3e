// A .idt file of N DEFROOT lines in one instrument, read into a wave table through Idtload.so: the
// time (lines per second should not fall with N) and the peak memory of the import against the
// file's size (measured in a child); then the same import written out as the JSON table, as
// `wtable from-idt` does.
#include "bench/support/ChildPeak.h"
#include "plugins/wavetable/IdtImport.h"
#include "plugins/wavetable/WaveTableJson.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string WriteIdt(int lines) {
    const std::string path = std::filesystem::temp_directory_path().string() + "/idtbench" + std::to_string(getpid()) +
                             "_" + std::to_string(lines) + ".idt";
    std::ofstream out(path, std::ios::binary);
    out << "MIDDLE_C = C4\nINS0:\n";
    for (int i = 0; i < lines; ++i) out << "DEFROOT \"s" << i << "\" <UNOTE=C4>\n";
    return path;
}

bool Import(const std::string& path, size_t lines) {
    wavetable::WaveTableDb db;
    const wavetable::IdtReaderSetup setup{QString::fromUtf8(IDTLOAD_DIR), nullptr};
    return wavetable::ImportIdtWithReader(QString::fromStdString(path), setup, &db) == 1 &&
           db.instruments.size() == 1 && db.instruments[0].samples.size() == lines;
}

void BM_IdtImport(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string path = WriteIdt(lines);
    const double size = double(std::filesystem::file_size(path));
    for (auto _ : state)
        if (!Import(path, static_cast<size_t>(lines))) state.SkipWithError("the file did not import");
    const int64_t peak = ChildPeakBytes([&] { return Import(path, static_cast<size_t>(lines)); });
    std::remove(path.c_str());
    state.counters["lines/s"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak/file"] = double(peak) / size;
}
BENCHMARK(BM_IdtImport)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The import and the JSON table written from it, as one piece of work.
bool ImportAndWrite(const std::string& path, const std::string& json) {
    wavetable::WaveTableDb db;
    const wavetable::IdtReaderSetup setup{QString::fromUtf8(IDTLOAD_DIR), nullptr};
    return wavetable::ImportIdtWithReader(QString::fromStdString(path), setup, &db) == 1 &&
           wavetable::WriteWaveTableJson(db, QString::fromStdString(json)) == 1;
}

void BM_IdtToJson(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string path = WriteIdt(lines);
    const std::string json = path + ".json";
    const double size = double(std::filesystem::file_size(path));
    for (auto _ : state)
        if (!ImportAndWrite(path, json)) state.SkipWithError("the table was not written");
    const int64_t peak = ChildPeakBytes([&] { return ImportAndWrite(path, json); });
    state.counters["json_MB"] = double(std::filesystem::file_size(json)) / 1e6;
    std::remove(path.c_str());
    std::remove(json.c_str());
    state.counters["lines/s"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak/file"] = double(peak) / size;
}
BENCHMARK(BM_IdtToJson)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
