// Pre-emphasis and gain over one minute of 16 kHz speech-like sound; items are samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "converter/PreEmphasis.h"
#include "converter/SpeechGain.h"

namespace {

std::vector<int16_t> Minute() {
    std::vector<int16_t> pcm(60 * 16000);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / 16000.0;
        pcm[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 220 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 2 * t)) +
                                      3000 * std::sin(2 * M_PI * 2300 * t));
    }
    return pcm;
}

// The memory-pass floor: copying the minute, as every stage below must at least do.
void BM_CopyFloor(benchmark::State& state) {
    const std::vector<int16_t> source = Minute();
    for (auto _ : state) {
        std::vector<int16_t> pcm = source;
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);

E_PreEmphasisThreads Threads(int64_t n) {
    constexpr E_PreEmphasisThreads kByCount[] = {E_PreEmphasisThreads::One, E_PreEmphasisThreads::Two,
                                                 E_PreEmphasisThreads::Three, E_PreEmphasisThreads::Four};
    return kByCount[std::clamp<int64_t>(n, 1, 4) - 1];
}

// Argument: the threads the filter runs on, 1 to 4 (wall time is the figure: the CPU time counts
// the calling thread only).
void BM_PreEmphasis(benchmark::State& state) {
    const std::vector<int16_t> source = Minute();
    const auto threads = Threads(state.range(0));
    for (auto _ : state) {
        std::vector<int16_t> pcm = source;
        ApplyPreEmphasis(pcm.data(), pcm.size(), threads);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_PreEmphasis)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same filter streamed: the minute read from memory and the results collected a pass at a
// time, as the converter reads and writes its files. Argument: the threads, 1 to 4.
class C_MinuteStream : public I_PreEmphasisStream {
public:
    C_MinuteStream(const std::vector<int16_t>& in, std::vector<int16_t>& out) : m_in(in), m_out(out) {}
    bool Read(int16_t* samples, size_t n) override {
        std::copy_n(m_in.data() + m_read, n, samples);
        m_read += n;
        return true;
    }
    bool Write(const int16_t* samples, size_t n) override {
        std::copy_n(samples, n, m_out.data() + m_written);
        m_written += n;
        return true;
    }

private:
    const std::vector<int16_t>& m_in;
    std::vector<int16_t>& m_out;
    size_t m_read = 0, m_written = 0;
};

void BM_PreEmphasisStream(benchmark::State& state) {
    const std::vector<int16_t> source = Minute();
    const auto threads = Threads(state.range(0));
    std::vector<int16_t> out(source.size());
    for (auto _ : state) {
        C_MinuteStream stream(source, out);
        benchmark::DoNotOptimize(ApplyPreEmphasisStream(stream, source.size(), false, threads));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_PreEmphasisStream)->Arg(1)->Arg(3)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Gain(benchmark::State& state) {
    const std::vector<int16_t> source = Minute();
    for (auto _ : state) {
        std::vector<int16_t> pcm = source;
        ApplyGain(pcm.data(), 1.8, pcm.size());
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Gain)->Unit(benchmark::kMillisecond);

}  // namespace
