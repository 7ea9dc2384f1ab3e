// Encode and decode speed of the ADPCM codec family in samples per second, on one minute of
// speech-like 16 kHz audio, beside the IMA ADPCM encode of the same audio by sox run as a whole
// process (start-up included), when sox is installed. Everything is timed by the wall clock,
// since the sox work happens in a child process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/codecs/adpcm/ADPCMEncDec6Bit.h"
#include "audio/codecs/adpcm/EnhancedADPCMCodec.h"
#include "bench/support/SoxProcess.h"
#include "testkit/SpeechLikeSignal.h"

namespace {

constexpr uint32_t kRate = 16000;
constexpr uint32_t kSamples = kRate * 60;  // one minute

// The minute as unsigned 16-bit words, and as the 12-bit words the chip formats code.
const std::vector<uint16_t>& Audio16() {
    static const std::vector<uint16_t> audio = speech_like::Make(kSamples, kRate, 16);
    return audio;
}
const std::vector<uint16_t>& Audio12() {
    static const std::vector<uint16_t> audio = [] {
        std::vector<uint16_t> a(Audio16());
        for (auto& s : a) s = static_cast<uint16_t>(s >> 4);
        return a;
    }();
    return audio;
}

enum Codec { kAdpcm, kAdpcm6Bit, kEnhanced, kEnhanced2 };

std::unique_ptr<C_ADPCMEncDec> MakeCodec(Codec c) {
    switch (c) {
    case kAdpcm: return std::make_unique<C_ADPCMEncDec>(12, 64);
    case kAdpcm6Bit: return std::make_unique<C_ADPCMEncDec6Bit>();
    case kEnhanced: return std::make_unique<C_EnhancedADPCMCodec>(12, 1, 1);
    case kEnhanced2: return std::make_unique<C_EnhancedADPCM2Codec>(16, 1, 1, 0);
    }
    return nullptr;
}

const std::vector<uint16_t>& InputOf(Codec c) { return c == kEnhanced2 ? Audio16() : Audio12(); }

void BM_Encode(benchmark::State& state) {
    const auto codec = MakeCodec(static_cast<Codec>(state.range(0)));
    const auto& audio = InputOf(static_cast<Codec>(state.range(0)));
    std::vector<uint8_t> out(codec->GetEncodedSize(kSamples, 0));
    for (auto _ : state) {
        const uint32_t bytes =
            codec->EncodeFrom(audio.data(), 0, 0, kSamples, out.data(), static_cast<uint32_t>(out.size()), 0, nullptr);
        benchmark::DoNotOptimize(bytes);
        if (bytes == 0) state.SkipWithError("encode failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
}

void BM_Decode(benchmark::State& state) {
    const auto coder = MakeCodec(static_cast<Codec>(state.range(0)));
    const auto& audio = InputOf(static_cast<Codec>(state.range(0)));
    std::vector<uint8_t> stream(coder->GetEncodedSize(kSamples, 0));
    const uint32_t bytes = coder->EncodeFrom(audio.data(), 0, 0, kSamples, stream.data(),
                                             static_cast<uint32_t>(stream.size()), 0, nullptr);
    const auto decoder = MakeCodec(static_cast<Codec>(state.range(0)));
    std::vector<uint16_t> out(kSamples + 512);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            decoder->Decode(stream.data(), bytes, out.data(), static_cast<uint32_t>(kSamples * 2), nullptr));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
}

// The memory-pass floor: one copy of the minute's samples, as any encoder must at least read them.
void BM_CopyFloor(benchmark::State& state) {
    const auto& audio = Audio16();
    for (auto _ : state) {
        std::vector<uint16_t> copy(audio);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void CodecArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("codec");  // 0 ADPCM, 1 6-bit ADPCM, 2 enhanced ADPCM, 3 enhanced ADPCM 2
    for (int c : {kAdpcm, kAdpcm6Bit, kEnhanced, kEnhanced2}) b->Arg(c);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Encode)->Apply(CodecArgs);

// The plain coder in pieces, as the stream file writer runs it (no code log, no virtual call).
void BM_EncodePlainPieces(benchmark::State& state) {
    C_PlainADPCMEncDec codec(12, 64);
    const auto& audio = Audio12();
    std::vector<uint8_t> out(codec.GetEncodedSize(kSamples, 0));
    constexpr uint32_t kPiece = 16 * 1024;
    for (auto _ : state) {
        codec.BeginEncode(out.data(), static_cast<uint32_t>(out.size()), 0);
        for (uint32_t at = 0; at < kSamples; at += kPiece)
            codec.EncodeMore(audio.data() + at, std::min(kPiece, kSamples - at));
        const uint32_t bytes = codec.FinishEncode();
        benchmark::DoNotOptimize(bytes);
        if (bytes == 0) state.SkipWithError("encode failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
}
BENCHMARK(BM_EncodePlainPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode)->Apply(CodecArgs);

// The minute as 16-bit signed words, for sox.
std::vector<int16_t> SignedAudio16() {
    std::vector<int16_t> a;
    a.reserve(kSamples);
    for (uint16_t s : Audio16()) a.push_back(static_cast<int16_t>(static_cast<uint16_t>(s - 32768)));
    return a;
}

void BM_SoxImaAdpcmEncodeProcess(benchmark::State& state) {
    if (!bench_support::HaveSox()) {
        state.SkipWithError("sox is not installed");
        return;
    }
    static const bench_support::SoxFiles files("/tmp/adpcm_benchXXXXXX", kRate, SignedAudio16());
    bench_support::TimeSoxImaAdpcmEncode(state, files, kSamples);
}
BENCHMARK(BM_SoxImaAdpcmEncodeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
