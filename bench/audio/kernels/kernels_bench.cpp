// Encoder speed of the MDPCM family and the kernel-driven coders (MD4S, N434 and the free-frame
// coders too), in samples per second, on one minute of 16 kHz speech-like sound (a vowel-like
// harmonic series with a moving pitch).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/codecs/mdpcm/EnhancedMDPCMCodec.h"
#include "audio/codecs/mdpcm/FreeFrameMdpcm.h"
#include "audio/codecs/md4/MD4SEncDec.h"
#include "audio/codecs/md4/MD4EncDec.h"
#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/codecs/mdpcm/MDPCMEncDec6Bit.h"
#include "audio/codecs/md4/N434EncDec.h"
#include "audio/codecs/adpcm/NewADPCMEncDec.h"
#include "audio/kernels/SpeechKernels.h"
#include "audio/codecs/mdpcm/WNMDPCMEncDec.h"

namespace {

const std::vector<uint16_t>& OneMinute() {
    static const std::vector<uint16_t> samples = [] {
        std::vector<uint16_t> s(16000 * 60);
        double phase = 0.0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / 16000.0;
            // The phase adds up the instantaneous frequency, so the pitch changes without jumps in
            // the waveform.
            phase += 2.0 * M_PI * (120.0 + 30.0 * std::sin(2.0 * M_PI * 0.7 * t)) / 16000.0;
            double v = 0.0;
            for (int h = 1; h <= 12; ++h) v += std::sin(h * phase) / h * (1.0 + std::sin(2.0 * M_PI * 2.0 * t + h));
            s[i] = static_cast<uint16_t>(2048 + std::lround(450.0 * v));
        }
        return s;
    }();
    return samples;
}

// Serves every MDPCM-style codec that has SetEndByte, GetEncodedSizeBound and Encode with the same
// argument list. The output block is sized by the codec's own bound, using the same leading
// arguments as Encode, so Encode always has the room it may need.
template <class Codec>
void EncodeMdpcm(benchmark::State& state) {
    const std::vector<uint16_t>& in = OneMinute();
    Codec codec;
    codec.SetEndByte(255);
    const uint32_t n = static_cast<uint32_t>(in.size());
    // Allocated once outside the timed loop, so each iteration measures only the encode.
    std::vector<uint8_t> out(codec.GetEncodedSizeBound(65, 17, n, 0, 0));
    for (auto _ : state) {
        const uint32_t bytes =
            codec.Encode(65, 17, n, in.data(), out.data(), static_cast<uint32_t>(out.size()), 0, 2048, nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    // kIsRate divides samples × iterations by the elapsed time. For example, 10 iterations of
    // 960000 samples in 2 s report 4.8 M samples/s.
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

void EncodeNewAdpcm(benchmark::State& state) {
    const std::vector<uint16_t>& in = OneMinute();
    C_NewADPCMEncDec codec;
    const uint32_t n = static_cast<uint32_t>(in.size());
    // Sized by the codec's GetEncodedSize for the whole minute, so a single Encode call codes all
    // n samples.
    std::vector<uint8_t> out(codec.GetEncodedSize(n, 0));
    for (auto _ : state) {
        const uint32_t bytes = codec.Encode(n, in.data(), out.data(), static_cast<uint32_t>(out.size()), 0, nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same with 128-bit vectors, as on processors without 512-bit ones.
void EncodeNewAdpcmNarrow(benchmark::State& state) {
    // The lane setting is process-wide, so it is set back to wide before the next row runs with
    // it.
    NewAdpcmWideLanes(false);
    EncodeNewAdpcm(state);
    NewAdpcmWideLanes(true);
}

// The first five seconds: the analysis-driven MD4S and N434 coders search taps and steps per frame.
std::vector<uint16_t> FiveSeconds() {
    // Copies the first 80000 samples (16000 × 5). FiveSeconds() is evaluated before Md4sOn starts,
    // so the copy is not timed.
    return std::vector<uint16_t>(OneMinute().begin(), OneMinute().begin() + 16000 * 5);
}

void SetRate(benchmark::State& state, size_t samples) {
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples) * state.iterations(), benchmark::Counter::kIsRate);
}

// Shared by the five-second and whole-minute rows, so both measure exactly the same call and
// differ only in input length.
void Md4sOn(benchmark::State& state, const std::vector<uint16_t>& in) {
    C_MD4SEncDec codec;
    const auto n = static_cast<uint32_t>(in.size());
    std::vector<uint8_t> out(codec.GetEncodedSizeBound(65, 17, n, 0, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            codec.Encode(65, 17, n, in.data(), out.data(), static_cast<uint32_t>(out.size()), 0, 2048, nullptr));
    // The rate is taken from this input's length (80000 or 960000), so the five-second and minute
    // rows stay comparable.
    SetRate(state, in.size());
}

void N434On(benchmark::State& state, const std::vector<uint16_t>& in) {
    C_N434MD4EncDec codec;
    const auto n = static_cast<uint32_t>(in.size());
    // N434 writes 16-bit output words, and its bound and encode use 15 where MD4S uses 17.
    std::vector<uint16_t> out(codec.GetEncodedSizeBound(65, 15, n, 0, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(codec.EncodeWithAnalysis(65, 15, n, in.data(), out.data(),
                                                          static_cast<uint32_t>(out.size()), 0, 2048, nullptr));
    SetRate(state, in.size());
}

void EncodeMd4s(benchmark::State& state) { Md4sOn(state, FiveSeconds()); }
void EncodeN434(benchmark::State& state) { N434On(state, FiveSeconds()); }

// The two with 128-bit vectors, as on processors without 256-bit ones.
void EncodeMd4sNarrow(benchmark::State& state) {
    // One switch covers both the MD4S and N434 coders, so each narrow row restores it after
    // running.
    Md4sN434WideLanes(false);
    EncodeMd4s(state);
    Md4sN434WideLanes(true);
}

void EncodeN434Narrow(benchmark::State& state) {
    Md4sN434WideLanes(false);
    EncodeN434(state);
    Md4sN434WideLanes(true);
}

// The whole minute: long enough to be coded in stretches side by side on every processor (the
// five-second rows above code in one run on one).
void EncodeMd4sMinute(benchmark::State& state) { Md4sOn(state, OneMinute()); }
void EncodeN434Minute(benchmark::State& state) { N434On(state, OneMinute()); }

// Free-frame coders append into a growing vector rather than filling a sized block.
template <class Codec>
void EncodeFreeFrame(benchmark::State& state) {
    const std::vector<uint16_t>& in = OneMinute();
    Codec codec;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        // clear() keeps the vector's capacity, so iterations after the first reuse the storage
        // grown earlier.
        out.clear();
        benchmark::DoNotOptimize(codec.Encode(static_cast<uint32_t>(in.size()), in.data(), out, 2048, true, nullptr));
    }
    SetRate(state, in.size());
}

// The memory-pass floor: one copy of the minute, as every coder must at least read it.
void CopyFloor(benchmark::State& state) {
    const std::vector<uint16_t>& in = OneMinute();
    for (auto _ : state) {
        // Each iteration allocates and copies all 960000 words, giving the lower bound the coders
        // are compared with.
        std::vector<uint16_t> copy(in);
        benchmark::DoNotOptimize(copy.data());
    }
    SetRate(state, in.size());
}

}  // namespace

// Rows run in registration order, so the copy floor is measured in the same run as the coders.
BENCHMARK(CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeMd4s)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeN434)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeMd4sNarrow)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeN434Narrow)->Unit(benchmark::kMillisecond);
// The minute rows may code on several threads, so they are timed by the wall clock instead of the
// calling thread's CPU time.
BENCHMARK(EncodeMd4sMinute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeN434Minute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(EncodeFreeFrame, C_MdpcmCodecFreeFrameSize)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EncodeFreeFrame, C_WNMdpcmCodecFreeFrameSize)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EncodeMdpcm, C_MDPCMEncDec)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EncodeMdpcm, C_MDPCMEncDec6Bit)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EncodeMdpcm, C_EnhancedMDPCMCodec)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EncodeMdpcm, C_WNMDPCMEncDec)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EncodeMdpcm, C_MD4EncDec)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeNewAdpcm)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeNewAdpcmNarrow)->Unit(benchmark::kMillisecond);
