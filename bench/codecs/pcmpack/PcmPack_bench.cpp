// IMA ADPCM encode and decode speed in samples per second, beside the IMA ADPCM encode of the same
// audio by sox run as a whole process (start-up included), when sox is installed. All three are
// timed by the wall clock, since the sox work happens in a child process.
#include "PcmPackCodec.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

extern char** environ;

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

// The same audio as a 16-bit mono WAV in a private temporary folder; removed at exit.
struct SoxFiles {
    std::string folder, input, output;
    SoxFiles() {
        char pattern[] = "/tmp/pcmpack_benchXXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        input = folder + "/in.wav";
        output = folder + "/out.wav";
        const auto& audio = Audio();
        const uint32_t dataBytes = static_cast<uint32_t>(audio.size() * 2);
        std::vector<uint8_t> h;
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
        tag("RIFF"), put(36 + dataBytes, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2);
        put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2), tag("data"), put(dataBytes, 4);
        std::ofstream f(input, std::ios::binary);
        f.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
        f.write(reinterpret_cast<const char*>(audio.data()), dataBytes);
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
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Audio().size()));
}
BENCHMARK(BM_SoxImaAdpcmEncodeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
