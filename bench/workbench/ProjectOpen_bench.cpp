// Opening large projects, at two sizes each so the time per section or resource shows whether it
// grows with the file: a project file (.sbp) of 50 k and 100 k one-key sections read twice and
// compared key by key as an open does when it brought the file up to date (ChangedKeys), and a
// tool project (.twp) of 5 k and 10 k resources read with ReadToolProject.
#include "workbench/ProfileChanges.h"
#include "toolproject/ToolProject.h"
#include "platform/ProfileFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path().string() + "/projectopen" + std::to_string(getpid()) + name;
}

// A project file of `sections` one-key sections, the last one's value differing in `changed`.
void WriteSbp(const std::string& path, int sections, bool changed) {
    std::ofstream out(path, std::ios::binary);
    out << "[Project_Info]\r\nDevice=KV3310\r\n";
    for (int i = 0; i < sections; ++i)
        out << "[Section" << i << "]\r\nKey=" << (changed && i == sections - 1 ? "new" : "old") << "\r\n";
}

void BM_SbpOpenComparesKeys(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const std::string before = TempPath("before.sbp"), after = TempPath("after.sbp");
    WriteSbp(before, sections, false);
    WriteSbp(after, sections, true);
    for (auto _ : state) {
        C_ProfileFile was, is;
        was.Load(before);
        is.Load(after);
        const QStringList changed = ChangedKeys(was, is);
        if (changed.size() != 1) state.SkipWithError("the changed key was not found");
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(after)) / 1e6;
    state.counters["us/section"] = benchmark::Counter(double(sections) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::remove(before.c_str());
    std::remove(after.c_str());
}
BENCHMARK(BM_SbpOpenComparesKeys)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ToolProjectOpen(benchmark::State& state) {
    const int resources = static_cast<int>(state.range(0));
    const std::string path = TempPath("AudioRes.twp");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Project]\r\nBodyName=Big\r\n[Build]\r\nSilConEn=0\r\n[Resources]\r\n";
        for (int i = 0; i < resources; ++i) out << "Res" << i << "=sounds/s" << i << ".wav, 5, 0, 0, 0, 0\r\n";
    }
    for (auto _ : state) {
        S_ToolProject project;
        std::string error;
        if (!ReadToolProject(path, &project, &error, false) || project.resources.size() != size_t(resources))
            state.SkipWithError(("the tool project did not read: " + error).c_str());
    }
    state.counters["us/resource"] = benchmark::Counter(double(resources) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::remove(path.c_str());
}
BENCHMARK(BM_ToolProjectOpen)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
