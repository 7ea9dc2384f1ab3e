// IMA ADPCM encode and decode speed in samples per second, beside the IMA ADPCM encode of the same
// audio by sox run as a whole process (start-up included), when sox is installed. All are timed
// by the wall clock, since the sox work happens in a child process and long sounds are coded on
// several threads. The sample-by-sample coder is the one every IMA user shares, timed here as the
// yardstick of the run coder; the long sound (four minutes) is long enough to be shared out.
#include "codecs/pcmpack/ImaRunEncoder.h"
#include "codecs/pcmpack/PcmPackCodec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/support/SoxProcess.h"

namespace {

constexpr int kRate = 16000;
constexpr size_t kSamples = kRate * 60;  // one minute
constexpr size_t kLongSamples = 4 * kSamples;

class CountingSink : public I_ByteSink {
public:
    size_t bytes = 0;
    std::vector<uint8_t>* keep = nullptr;
    bool Write(const void* data, uint32_t size) override {
        bytes += size;
        if (keep)
            keep->insert(keep->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return true;
    }
};

// Speech-like test audio: a few moving partials under a slow envelope, with some noise.
std::vector<int16_t> MakeAudio(size_t count) {
    std::vector<int16_t> s(count);
    uint32_t noise = 12345;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double envelope = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 3 * t);
        double v = 0.5 * std::sin(2 * std::numbers::pi * (180 + 40 * std::sin(t)) * t) +
                   0.25 * std::sin(2 * std::numbers::pi * 720 * t) + 0.1 * std::sin(2 * std::numbers::pi * 2400 * t);
        noise = noise * 1664525u + 1013904223u;
        v += 0.03 * (double(noise >> 16) / 32768.0 - 1.0);
        s[i] = static_cast<int16_t>(std::lround(20000 * envelope * v));
    }
    return s;
}

const std::vector<int16_t>& Audio() {
    static const std::vector<int16_t> audio = MakeAudio(kSamples);
    return audio;
}

const std::vector<int16_t>& LongAudio() {
    static const std::vector<int16_t> audio = MakeAudio(kLongSamples);
    return audio;
}

// The benchmark's argument 0 picks the sound: 1 the minute, 4 the long sound.
const std::vector<int16_t>& AudioFor(const benchmark::State& state) {
    return state.range(0) == 4 ? LongAudio() : Audio();
}

// The memory-pass floor: one copy of the samples, as the encoder must at least read them.
void BM_CopyFloor(benchmark::State& state) {
    const auto& audio = AudioFor(state);
    for (auto _ : state) {
        std::vector<int16_t> copy(audio);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * audio.size()));
}
BENCHMARK(BM_CopyFloor)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole container, as the DLL codes it on this machine (the long sound on several threads).
void BM_PcmPackEncode(benchmark::State& state) {
    const auto& audio = AudioFor(state);
    C_PcmPackCodec codec;
    for (auto _ : state) {
        CountingSink sink;
        codec.Encode(audio.data(), static_cast<int>(audio.size() * 2), 0, &sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * audio.size()));
}
BENCHMARK(BM_PcmPackEncode)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImaEncodeSampleBySample(benchmark::State& state) {
    const auto& audio = Audio();
    std::vector<uint8_t> codes(audio.size());
    for (auto _ : state) {
        S_ImaAdpcmChannel ch;
        for (size_t i = 0; i < audio.size(); ++i) codes[i] = ImaAdpcmEncodeSample(ch, audio[i]);
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * audio.size()));
}
BENCHMARK(BM_ImaEncodeSampleBySample)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run coder on the long sound with 1 thread and with as many as it takes.
void BM_ImaEncodeRunLong(benchmark::State& state) {
    const auto& audio = LongAudio();
    std::vector<uint8_t> codes((audio.size() + 1) / 2);
    for (auto _ : state) {
        S_ImaAdpcmChannel ch;
        ImaEncodeRun(ch, audio.data(), static_cast<int>(audio.size()), codes.data(), static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * audio.size()));
}
BENCHMARK(BM_ImaEncodeRunLong)->Arg(1)->Arg(kMaxEncodeThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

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
