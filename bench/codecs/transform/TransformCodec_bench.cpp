// Transform encoder speed on the 320-sample build at 480 and 640 bits per frame (24 and 32 kbit/s
// at 16 kHz): frames per second, and the real-time factor (seconds of audio per second of work).
#include "TransformEncoder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Two seconds of the 16 kHz speech cut the codec tests use, repeated five times.
const std::vector<int16_t>& Audio() {
    static const std::vector<int16_t> audio = [] {
        std::ifstream in(BENCH_SOURCE_DIR "/tests/codecs/transform/data/speech1_cut.pcm", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> once(bytes.size() / 2);
        for (size_t i = 0; i < once.size(); ++i) {
            once[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        }
        std::vector<int16_t> s;
        for (int k = 0; k < 5; ++k) s.insert(s.end(), once.begin(), once.end());
        return s;
    }();
    return audio;
}

void BM_Encode(benchmark::State& state, const transform::S_FrameGeometry& geometry) {
    const int bits = static_cast<int>(state.range(0));
    const auto& audio = Audio();
    const size_t n = static_cast<size_t>(geometry.frameSize);
    transform::C_TransformEncoder encoder(geometry);
    uint16_t words[transform::kMaxFrameSize];
    size_t frames = 0;
    for (auto _ : state) {
        encoder.Init(bits);
        for (size_t at = 0; at + n <= audio.size(); at += n) {
            encoder.EncodeFrame(audio.data() + at, words);
            ++frames;
        }
        benchmark::DoNotOptimize(words);
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // A frame is 20 ms of audio in both builds.
    state.counters["x realtime"] = benchmark::Counter(double(frames) * 0.02, benchmark::Counter::kIsRate);
}

void BM_Encode320(benchmark::State& state) { BM_Encode(state, transform::Geometry320()); }

}  // namespace

BENCHMARK(BM_Encode320)->Arg(480)->Arg(640)->Unit(benchmark::kMillisecond);
