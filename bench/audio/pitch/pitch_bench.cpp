// Pitch-period stretching over one minute of 16 kHz speech (a speech clip repeated): the period
// analysis (FindPeriods) of the whole array and read in pieces, and one generator pass at ratio
// 2.0 and at 0.5, in samples per second, beside the memory-pass floor (one copy of the minute's
// samples) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/dsp/PitchShift.h"
#include "audio/model/WavData.h"
#include "audio/model/WavFile.h"

namespace {

constexpr uint32_t kRate = 16000, kMinute = 60 * kRate;

// One minute of the clip's 16-bit samples, as a sound and as analysis input.
struct Minute {
    C_WavData* sound = new C_WavData;
    std::vector<int32_t> samples;
    Minute() {
        C_WavFile clip;
        std::vector<int16_t> pcm;
        if (clip.OpenWithData(BENCH_SOURCE_DIR "/tests/data/speech/speech1_16k.wav", 0)) {
            I_WavData* s = clip.GetWavData();
            const uint32_t n = s->GetWavInfo()->GetSampleCount();
            for (uint32_t i = 0; n && pcm.size() < kMinute; i = (i + 1) % n)
                pcm.push_back(static_cast<int16_t>(s->GetBuffer()->GetSample(i, 0)));
        }
        pcm.resize(kMinute);
        sound->SetData(reinterpret_cast<const uint8_t*>(pcm.data()), 2 * kMinute);
        sound->SetFormat(kRate, 2 * kMinute, 1, 16, 16, 1);
        samples.assign(pcm.begin(), pcm.end());
    }
    ~Minute() { sound->Release(); }
};

// The memory-pass floor: one copy of the minute's samples, as the analysis must at least read them.
void BM_CopyFloor(benchmark::State& state) {
    Minute minute;
    for (auto _ : state) {
        std::vector<int32_t> copy(minute.samples);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kMinute);
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);

void BM_FindPeriods(benchmark::State& state) {
    Minute minute;
    C_PCMSimpleAlgorithm shifter;
    for (auto _ : state) {
        shifter.FindPeriods(minute.samples.data(), kMinute, nullptr);
        benchmark::DoNotOptimize(shifter.Periods().size());
    }
    state.counters["periods"] = static_cast<double>(shifter.Periods().size());
    state.SetItemsProcessed(state.iterations() * kMinute);
}
BENCHMARK(BM_FindPeriods)->Unit(benchmark::kMillisecond);

void BM_FindPeriodsFromReader(benchmark::State& state) {
    Minute minute;
    C_PCMSimpleAlgorithm shifter;
    const auto read = [&minute](uint32_t first, uint32_t n, int32_t* out) {
        std::copy_n(minute.samples.begin() + first, n, out);
    };
    for (auto _ : state) {
        shifter.FindPeriods(kMinute, read, nullptr);
        benchmark::DoNotOptimize(shifter.Periods().size());
    }
    state.counters["periods"] = static_cast<double>(shifter.Periods().size());
    state.SetItemsProcessed(state.iterations() * kMinute);
}
BENCHMARK(BM_FindPeriodsFromReader)->Unit(benchmark::kMillisecond);

void BM_GeneratorPass(benchmark::State& state) {
    Minute minute;
    C_PCMSimpleAlgorithm shifter;
    shifter.FindPeriods(minute.samples.data(), kMinute, nullptr);
    const double ratio = state.range(0) / 10.0;
    for (auto _ : state) {
        C_PitchShiftPCMGenerator generator(minute.sound, ratio);
        shifter.GeneratePeriods(generator, kMinute, 0);
        benchmark::DoNotOptimize(generator.Finish().size());
    }
    state.SetItemsProcessed(state.iterations() * kMinute);
}
BENCHMARK(BM_GeneratorPass)->Arg(20)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
