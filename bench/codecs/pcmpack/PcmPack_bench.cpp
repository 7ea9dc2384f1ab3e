// IMA ADPCM encode and decode speed in samples per second, beside the IMA ADPCM encode of the same
// audio by sox run as a whole process (start-up included), when sox is installed. All three are
// timed by the wall clock, since the sox work happens in a child process.
#include "PcmPackCodec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/support/SoxProcess.h"

namespace {

constexpr int kRate = 16000;
constexpr size_t kSamples = kRate * 60;  // one minute

class CountingSink : public I_ByteSink {
public:
    size_t bytes = 0;
    std::vector<uint8_t>* keep = nullptr;
    bool Write(const void* data, uint32_t size) override {
        bytes += size;
        if (keep) keep->insert(keep->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return true;
    }
};

// Speech-like test audio: a few moving partials under a slow envelope, with some noise.
const std::vector<int16_t>& Audio() {
    static const std::vector<int16_t> audio = [] {
        std::vector<int16_t> s(kSamples);
        uint32_t noise = 12345;
        for (size_t i = 0; i < kSamples; ++i) {
            const double t = double(i) / kRate;
            const double envelope = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 3 * t);
            double v = 0.5 * std::sin(2 * std::numbers::pi * (180 + 40 * std::sin(t)) * t) +
                       0.25 * std::sin(2 * std::numbers::pi * 720 * t) + 0.1 * std::sin(2 * std::numbers::pi * 2400 * t);
            noise = noise * 1664525u + 1013904223u;
            v += 0.03 * (double(noise >> 16) / 32768.0 - 1.0);
            s[i] = static_cast<int16_t>(std::lround(20000 * envelope * v));
        }
        return s;
    }();
    return audio;
}

// The memory-pass floor: one copy of the samples, as the encoder must at least read them.
void BM_CopyFloor(benchmark::State& state) {
    const auto& audio = Audio();
    for (auto _ : state) {
        std::vector<int16_t> copy(audio);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * audio.size()));
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PcmPackEncode(benchmark::State& state) {
    const auto& audio = Audio();
    C_PcmPackCodec codec;
    for (auto _ : state) {
        CountingSink sink;
        codec.Encode(audio.data(), static_cast<int>(audio.size() * 2), 0, &sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * audio.size()));
}
BENCHMARK(BM_PcmPackEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PcmPackDecode(benchmark::State& state) {
    const auto& audio = Audio();
    C_PcmPackCodec codec;
    std::vector<uint8_t> container;
    CountingSink encoded;
    encoded.keep = &container;
    codec.Encode(audio.data(), static_cast<int>(audio.size() * 2), 0, &encoded);
    for (auto _ : state) {
        CountingSink sink;
        benchmark::DoNotOptimize(codec.Decode(container.data(), static_cast<int>(container.size()), &sink));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * audio.size()));
}
BENCHMARK(BM_PcmPackDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxImaAdpcmEncodeProcess(benchmark::State& state) {
    if (!bench_support::HaveSox()) {
        state.SkipWithError("sox is not installed");
        return;
    }
    static const bench_support::SoxFiles files("/tmp/pcmpack_benchXXXXXX", kRate, Audio());
    bench_support::TimeSoxImaAdpcmEncode(state, files, static_cast<int64_t>(Audio().size()));
}
BENCHMARK(BM_SoxImaAdpcmEncodeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
