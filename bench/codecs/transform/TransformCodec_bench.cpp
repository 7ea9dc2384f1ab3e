// Transform codec speed on the 320-sample build at 480 and 640 bits per frame (24 and 32 kbit/s
// at 16 kHz): frames per second, and the real-time factor (seconds of audio per second of work).
// The encoder; our decoder, and beside it libavcodec's decoder of the same codec family on the
// same frames (the standard's form, which it reads) when libavcodec is installed.
#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "testkit/OutsideDecoder.h"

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
            once[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                           (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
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
// The 160-sample build on the same samples (taken as 8 kHz audio: a frame is 20 ms there too).
void BM_Encode160(benchmark::State& state) { BM_Encode(state, transform::Geometry160()); }

// The standard's frames of the audio, as words.
std::vector<uint16_t> Frames(int bits) {
    const auto& audio = Audio();
    transform::C_TransformEncoder encoder(transform::Geometry320(), {true});
    encoder.Init(bits);
    std::vector<uint16_t> words;
    uint16_t frame[transform::kMaxFrameSize];
    for (size_t at = 0; at + 320 <= audio.size(); at += 320) {
        encoder.EncodeFrame(audio.data() + at, frame);
        words.insert(words.end(), frame, frame + bits / 16);
    }
    return words;
}

void Report(benchmark::State& state, size_t frames) {
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["x realtime"] = benchmark::Counter(double(frames) * 0.02, benchmark::Counter::kIsRate);
}

void BM_Decode320(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const std::vector<uint16_t> words = Frames(bits);
    transform::C_TransformDecoder decoder(transform::FillCheck::kAllOnes);
    int16_t out[transform::kSynthesisSize];
    size_t frames = 0;
    for (auto _ : state) {
        decoder.Init(bits);
        for (size_t at = 0; at + bits / 16 <= words.size(); at += bits / 16) {
            decoder.DecodeFrame(words.data() + at, out);
            ++frames;
        }
        benchmark::DoNotOptimize(out);
    }
    Report(state, frames);
}

#ifdef HAVE_LIBAVCODEC
void BM_DecodeOutside(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const std::vector<uint16_t> words = Frames(bits);
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    std::vector<double> out;
    size_t frames = 0;
    for (auto _ : state) {
        codec_test::C_OutsideDecoder decoder;
        if (!decoder.Ready()) {
            state.SkipWithError("libavcodec has no such decoder");
            return;
        }
        for (size_t at = 0; at + bits / 8 <= bytes.size(); at += bits / 8) {
            out.clear();
            decoder.Decode(bytes.data() + at, bits / 8, out);
            ++frames;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, frames);
}
BENCHMARK(BM_DecodeOutside)->Arg(320)->Arg(480)->Arg(640)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_Encode320)->Arg(480)->Arg(640)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode160)->Arg(160)->Arg(240)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode320)->Arg(320)->Arg(480)->Arg(640)->Unit(benchmark::kMillisecond);
