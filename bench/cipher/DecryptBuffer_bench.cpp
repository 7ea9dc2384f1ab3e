// Deciphering throughput of the PC1 buffer cipher (bytes/s in the report's rate column).
#include "common/EncryptPC1.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

static void BM_DecryptBuffer(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> source(size), target(size);
    std::mt19937 rng(1);
    for (auto& b : source) b = static_cast<uint8_t>(rng());
    C_EncryptPC1 cipher;
    cipher.SetCurrentKey("BenchmarkKey");  // independent of the installed key file
    for (auto _ : state) {
        cipher.DecryptBuffer(source.data(), target.data(), size);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_DecryptBuffer)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
