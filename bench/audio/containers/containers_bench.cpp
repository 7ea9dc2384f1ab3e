// Container writers' speed in samples per second: one minute of 16 kHz speech-like sound (a
// vowel-like harmonic series with a moving pitch and syllable-rate loudness, and a pause every
// few seconds that silence detection finds) saved as "WMPM" (id 6), "WPC8" (id 8), "WAPM" with
// the NewADPCM coder (id 5), "WAP6" (id 14) and the pitch-period ADPCM file "WPAM" (id 24), and
// through the plain path of ids 1, 3, 4, 7 and 13
// ("WPCM", "WADM", "WMDM", "WMD5", scrambled "WPCM"), beside the memory-pass floor (one copy of the
// minute's bytes) in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/formats/ApmFile.h"
#include "audio/formats/MpmFile.h"
#include "audio/formats/PamFile.h"
#include "audio/formats/PcmContainerFiles.h"
#include "audio/formats/SrcFile.h"
#include "audio/formats/WamFile.h"
#include "audio/formats/WmdFile.h"
#include "audio/model/WavData.h"

namespace {

constexpr uint32_t kRate = 16000;

C_WavData* OneMinute() {
    std::vector<uint8_t> bytes(2 * kRate * 60);
    double phase = 0.0;
    for (uint32_t i = 0; i < kRate * 60; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2.0 * M_PI * (120.0 + 30.0 * std::sin(2.0 * M_PI * 0.7 * t)) / kRate;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h) v += std::sin(h * phase) / h;
        const bool pause = std::fmod(t, 4.0) > 3.5;
        const auto s =
            static_cast<int16_t>(pause ? 0 : std::lround(6000.0 * v * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t))));
        bytes[2 * i] = static_cast<uint8_t>(s);
        bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
    }
    auto* sound = new C_WavData;
    sound->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    sound->SetFormat(kRate, static_cast<uint32_t>(bytes.size()), 1, 16, 16, 1);
    sound->DetectSilence(16, 256);
    return sound;
}

template <class File>
void Save(benchmark::State& state) {
    C_WavData* sound = OneMinute();
    char name[] = "/tmp/containers_benchXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    for (auto _ : state) {
        File file;
        file.AttachWavData(sound);
        benchmark::DoNotOptimize(file.Save(name));
        file.DetachWavData();
    }
    std::remove(name);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(kRate) * 60 * state.iterations(), benchmark::Counter::kIsRate);
    sound->Release();
}

// The memory-pass floor: one copy of the minute's samples, as every writer must at least read them.
void CopyFloor(benchmark::State& state) {
    C_WavData* sound = OneMinute();
    const uint8_t* bytes = sound->GetSampleData();
    for (auto _ : state) {
        std::vector<uint8_t> copy(bytes, bytes + sound->GetDataSize());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(kRate) * 60 * state.iterations(), benchmark::Counter::kIsRate);
    sound->Release();
}

}  // namespace

BENCHMARK(CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_SrcFile>)->Name("SaveSrc_id1")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_EnSrcFile>)->Name("SaveEnSrc_id13")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_WamFile>)->Name("SaveWam_id3")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_WmdFile>)->Name("SaveWmd_id4")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_W326WmdFile>)->Name("SaveWmd5_id7")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_MpmFile>)->Name("SaveMpm_id6")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_Pc8File>)->Name("SavePc8_id8")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_NewApmFile>)->Name("SaveNewApm_id5")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_Apm6BitFile>)->Name("SaveApm6Bit_id14")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<C_PamFile>)->Name("SavePam_id24")->Unit(benchmark::kMillisecond);
