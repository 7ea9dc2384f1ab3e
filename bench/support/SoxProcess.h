// The sox side of the codec benchmarks: sox run as a whole child process (start-up included) on
// a mono 16-bit WAV written to a private temporary folder.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench_support {

inline bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// Runs a program without a shell, its output discarded; true when it exits with 0.
inline bool Run(const std::vector<std::string>& args) {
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
    while (waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `samples` as a 16-bit signed mono WAV (in.wav) in a private temporary folder made from
// `pattern` (ending in XXXXXX), beside the path of sox's output (out.wav); both removed with the
// object. `folder` stays empty when no folder could be made.
struct SoxFiles {
    std::string folder, input, output;
    SoxFiles(const char* pattern, uint32_t rate, const std::vector<int16_t>& samples) {
        std::string name = pattern;
        if (!mkdtemp(name.data())) return;
        folder = name;
        input = folder + "/in.wav";
        output = folder + "/out.wav";
        const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
        std::vector<uint8_t> h;
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
        tag("RIFF"), put(36 + dataBytes, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2);
        put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2), tag("data"), put(dataBytes, 4);
        for (int16_t s : samples) put(static_cast<uint16_t>(s), 2);
        std::ofstream f(input, std::ios::binary);
        f.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    }
    ~SoxFiles() {
        if (folder.empty()) return;
        std::remove(input.c_str());
        std::remove(output.c_str());
        rmdir(folder.c_str());
    }
    SoxFiles(const SoxFiles&) = delete;
    SoxFiles& operator=(const SoxFiles&) = delete;
};

// Times sox coding `files.input` as IMA ADPCM, one process a run, counting `samples` items a run.
// Callers check HaveSox() before they make the files.
inline void TimeSoxImaAdpcmEncode(benchmark::State& state, const SoxFiles& files, int64_t samples) {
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
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * samples);
}

}  // namespace bench_support
