// The pre-emphasis step's file of a job, one second of 16 kHz speech written the way a
// converter's jobs write it one after another into their folder; items are jobs. Argument 0:
// a new file each job, replaced into place and removed when the job ends (the file system finds
// room for a new file each time, past every file lately removed); 1: one file written over in
// place from job to job, kept between jobs as the folder's spare.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/LeBytes.h"
#include "converter/UserEvents.h"
#include "converter/WrittenOverFile.h"
#include "audio/model/WavFile.h"
#include "audio/model/WavSlices.h"
#include "platform/SafeReplace.h"
#include "platform/TempFile.h"

namespace {

constexpr uint32_t kRate = 16000;

std::vector<int16_t> Second() {
    std::vector<int16_t> pcm(kRate);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 220 * i / double(kRate)));
    return pcm;
}

// The job's source: a plain 16-bit mono wave file of the samples.
void WriteSource(const std::string& path, const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> bytes(44);
    const uint32_t data = static_cast<uint32_t>(2 * pcm.size());
    std::copy_n("RIFF", 4, bytes.begin());
    le::Put32(bytes.data() + 4, 36 + data);
    std::copy_n("WAVEfmt ", 8, bytes.begin() + 8);
    le::Put32(bytes.data() + 16, 16);
    le::Put16(bytes.data() + 20, 1);
    le::Put16(bytes.data() + 22, 1);
    le::Put32(bytes.data() + 24, kRate);
    le::Put32(bytes.data() + 28, 2 * kRate);
    le::Put16(bytes.data() + 32, 2);
    le::Put16(bytes.data() + 34, 16);
    std::copy_n("data", 4, bytes.begin() + 36);
    le::Put32(bytes.data() + 40, data);
    for (int16_t v : pcm) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    platform::ReplaceFile(path, bytes.data(), bytes.size());
}

void BM_PreEmphasisFileEachJob(benchmark::State& state) {
    const std::vector<int16_t> pcm = Second();
    auto folder = platform::TempDirectory::Create("jobfiles-");
    if (!folder) return state.SkipWithError("no temporary folder");
    const std::string source = folder->path() + "source.wav";
    WriteSource(source, pcm);
    WavFilePtr file = OpenWavEvents(source);
    if (!file) return state.SkipWithError("the source does not open");
    const uint32_t size = static_cast<uint32_t>(2 * pcm.size());
    const auto samples = [&](std::FILE* out) { return WriteWavSamples(out, pcm.data(), pcm.size()); };
    const bool writtenOver = state.range(0) == 1;
    uint64_t job = 0;
    for (auto _ : state) {
        // Every job has a name of its own, as every resource has.
        const std::string path = folder->path() + "r" + std::to_string(job++) + ".emp.wav";
        if (writtenOver) {
            std::FILE* out = OpenWrittenOver(folder->path(), path);
            if (!out || !file->SaveStreamedTo(out, size, samples) || !CloseWrittenOver(out) ||
                !KeepAsSpare(folder->path(), path))
                return state.SkipWithError("the file was not written");
        } else {
            if (!file->SaveStreamed(path.c_str(), size, samples)) return state.SkipWithError("not written");
            std::remove(path.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreEmphasisFileEachJob)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
