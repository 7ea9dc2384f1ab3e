// The INI reader on a file of 500 k one-key sections (about 7 MB): the time to open it, the time
// of a lookup, and the reader's peak memory against the file's size (measured in a child).
#include "bench/support/ChildPeak.h"
#include "common/CUIniFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSections = 500000;

std::string SectionName(int i) { return "S" + std::to_string(i); }

// The file, written once per run into the temporary folder (removed at exit).
const std::string& ManySectionsFile() {
    static const std::string path = [] {
        const std::string p =
            std::filesystem::temp_directory_path().string() + "/inibench" + std::to_string(getpid()) + ".ini";
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < kSections; ++i) out << '[' << SectionName(i) << "]\nk=" << i % 10 << '\n';
        std::atexit([] { std::remove(ManySectionsFile().c_str()); });
        return p;
    }();
    return path;
}

void BM_IniOpenManySections(benchmark::State& state) {
    const std::string& path = ManySectionsFile();
    const double size = double(std::filesystem::file_size(path));
    for (auto _ : state) {
        C_CUIniFile ini(path.c_str());
        if (!ini.Open() || ini.GetSectionCount() != kSections) state.SkipWithError("the file did not read");
    }
    const int64_t peak = ChildPeakBytes([&] {
        C_CUIniFile ini(path.c_str());
        return ini.Open() == 1;
    });
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak/file"] = double(peak) / size;
}
BENCHMARK(BM_IniOpenManySections)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_IniLookup(benchmark::State& state) {
    C_CUIniFile ini(ManySectionsFile().c_str());
    if (!ini.Open()) state.SkipWithError("the file did not read");
    std::vector<std::string> names;
    for (int i = 0; i < kSections; i += 97) names.push_back(SectionName(i));
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.GetString(names[at].c_str(), "K", 0, 0));
        if (++at == names.size()) at = 0;
    }
    state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IniLookup);

}  // namespace
