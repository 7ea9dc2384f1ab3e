// CLP encoder and decoder speed per mode as a real-time factor (seconds of 8 kHz audio coded per
// second), on ten seconds of speech-like sound: a vowel-like harmonic series with a moving pitch
// and syllable-rate loudness, so the pitch search and the gain control do their usual work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/codecs/clp/ClpCodec.h"

namespace {

constexpr double kRate = 8000.0;

const std::vector<int16_t>& TenSeconds() {
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> s(static_cast<size_t>(kRate * 10));
        double phase = 0.0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            phase += 2.0 * M_PI * (120.0 + 30.0 * std::sin(2.0 * M_PI * 0.7 * t)) / kRate;
            double v = 0.0;
            for (int h = 1; h <= 20; ++h) v += std::sin(h * phase) / h * (1.0 + std::sin(2.0 * M_PI * 2.0 * t + h));
            const double syllable = 0.5 + 0.5 * std::sin(2.0 * M_PI * 4.0 * t);
            s[i] = static_cast<int16_t>(std::lround(3000.0 * v * syllable));
        }
        return s;
    }();
    return samples;
}

void SetRealTime(benchmark::State& state, size_t samples) {
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(samples) / kRate * state.iterations(), benchmark::Counter::kIsRate);
}

void Encode(benchmark::State& state) {
    const std::vector<int16_t>& in = TenSeconds();
    const int mode = static_cast<int>(state.range(0));
    std::vector<uint8_t> frames;
    for (auto _ : state) {
        ClpEncode(in.data(), in.size(), mode, frames);
        benchmark::DoNotOptimize(frames.data());
    }
    SetRealTime(state, in.size());
}

void Decode(benchmark::State& state) {
    const std::vector<int16_t>& in = TenSeconds();
    const int mode = static_cast<int>(state.range(0));
    std::vector<uint8_t> frames;
    ClpEncode(in.data(), in.size(), mode, frames);
    std::vector<int16_t> out(in.size());
    for (auto _ : state) {
        ClpDecode(frames.data(), frames.size(), mode, out.data(), out.size(), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    SetRealTime(state, out.size());
}

// The memory-pass floor: one copy of the ten seconds, as any coder must at least read them.
void CopyFloor(benchmark::State& state) {
    const std::vector<int16_t>& in = TenSeconds();
    for (auto _ : state) {
        std::vector<int16_t> copy(in);
        benchmark::DoNotOptimize(copy.data());
    }
    SetRealTime(state, in.size());
}

}  // namespace

BENCHMARK(CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
