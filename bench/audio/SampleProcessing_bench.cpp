// Throughput of the sample kernels on one hour of 16 kHz 16-bit mono audio, in samples per
// second. PlainLoop reads every sample once and does nothing else: the memory-bandwidth floor
// the kernels are measured against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/model/WavData.h"

namespace {

constexpr uint32_t kRate = 16000;
constexpr uint32_t kSamples = kRate * 60 * 60;

// Speech-like material: a second of a wobbling tone, then half a second of near silence.
const std::vector<uint8_t>& HourOfAudio() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(size_t{kSamples} * 2);
        uint32_t noise = 12345;
        for (uint32_t i = 0; i < kSamples; ++i) {
            noise = noise * 1103515245u + 12345u;
            const bool talking = (i % (kRate * 3 / 2)) < kRate;
            const int dither = static_cast<int>((noise >> 16) % 9) - 4;
            const int v =
                talking ? static_cast<int>(12000 * std::sin(i * 0.05) * std::sin(i * 0.0007)) + dither : dither;
            b[2 * size_t{i}] = static_cast<uint8_t>(v);
            b[2 * size_t{i} + 1] = static_cast<uint8_t>(v >> 8);
        }
        return b;
    }();
    return bytes;
}

// A sound that borrows the shared hour without copying it.
struct HourSound {
    HourSound() {
        sound.SetFormat(kRate, 0, 1, 16, 16, 1);
        sound.AttachData(const_cast<uint8_t*>(HourOfAudio().data()), static_cast<uint32_t>(HourOfAudio().size()));
    }
    ~HourSound() { sound.DetachData(); }
    C_WavData sound;
};

void PlainLoop(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = HourOfAudio();
    for (auto _ : state) {
        int64_t sum = 0;
        const uint8_t* p = bytes.data();
        for (uint32_t i = 0; i < kSamples; ++i, p += 2) sum += static_cast<int16_t>(p[0] | (p[1] << 8));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kSamples);
}
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond);

// 16-bit signed to the chip's 12-bit unsigned samples, into a block allocated once.
void ConvertTo12Bit(benchmark::State& state) {
    HourSound hour;
    std::vector<uint8_t> out(size_t{kSamples} * 2);
    for (auto _ : state) {
        if (!hour.sound.ConvertSampleFormat(12, 16, out.data(), static_cast<uint32_t>(out.size()), 0, nullptr)) {
            state.SkipWithError("conversion refused");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kSamples);
}
BENCHMARK(ConvertTo12Bit)->Unit(benchmark::kMillisecond);

// The whole ConvertFormat call: a new sound, its block and the conversion.
void ConvertFormatNewSound(benchmark::State& state) {
    HourSound hour;
    for (auto _ : state) {
        I_WavData* converted = hour.sound.ConvertFormat(12, 16, 0, nullptr);
        if (!converted) {
            state.SkipWithError("conversion refused");
            break;
        }
        benchmark::DoNotOptimize(converted->GetSampleData());
        converted->Release();
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kSamples);
}
BENCHMARK(ConvertFormatNewSound)->Unit(benchmark::kMillisecond);

void DetectSilence(benchmark::State& state) {
    HourSound hour;
    for (auto _ : state) {
        I_SilenceSegmentList* found = hour.sound.DetectSilence(16, 100);
        if (!found || found->GetCount() == 0) {
            state.SkipWithError("no silence found");
            break;
        }
        benchmark::DoNotOptimize(found->GetCount());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kSamples);
}
BENCHMARK(DetectSilence)->Unit(benchmark::kMillisecond);

}  // namespace
