// Encode and decode speed of the ADPCM codec family in samples per second, on one minute of
// speech-like 16 kHz audio, beside the IMA ADPCM encode of the same audio by sox run as a whole
// process (start-up included), when sox is installed. Everything is timed by the wall clock,
// since the sox work happens in a child process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/ADPCMEncDec.h"
#include "audio/ADPCMEncDec6Bit.h"
#include "audio/EnhancedADPCMCodec.h"
#include "tests/audio/SpeechLikeSignal.h"

extern char** environ;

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

void CodecArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("codec");  // 0 ADPCM, 1 6-bit ADPCM, 2 enhanced ADPCM, 3 enhanced ADPCM 2
    for (int c : {kAdpcm, kAdpcm6Bit, kEnhanced, kEnhanced2}) b->Arg(c);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Encode)->Apply(CodecArgs);
BENCHMARK(BM_Decode)->Apply(CodecArgs);

bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// Runs a program without a shell; true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same minute as a 16-bit signed mono WAV in a private temporary folder; removed at exit.
struct SoxFiles {
    std::string folder, input, output;
    SoxFiles() {
        char pattern[] = "/tmp/adpcm_benchXXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        input = folder + "/in.wav";
        output = folder + "/out.wav";
        const uint32_t dataBytes = kSamples * 2;
        std::vector<uint8_t> h;
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
        tag("RIFF"), put(36 + dataBytes, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2);
        put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2), tag("data"), put(dataBytes, 4);
        for (uint16_t s : Audio16()) put(static_cast<uint16_t>(s - 32768), 2);
        std::ofstream f(input, std::ios::binary);
        f.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    }
    ~SoxFiles() {
        if (folder.empty()) return;
        std::remove(input.c_str());
        std::remove(output.c_str());
        rmdir(folder.c_str());
    }
};

void BM_SoxImaAdpcmEncodeProcess(benchmark::State& state) {
    if (!HaveSox()) {
        state.SkipWithError("sox is not installed");
        return;
    }
    static SoxFiles files;
    if (files.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        if (!Run({"sox", "-q", files.input, "-e", "ima-adpcm", files.output})) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
}
BENCHMARK(BM_SoxImaAdpcmEncodeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
