// The converter's resampling road beside sox, on the bundled 16 kHz speech clips end to end,
// repeated to the length asked for, resampled to 8 kHz (argument: seconds of sound):
//   BM_ServiceResample  - Sonalib.so's reader, resampler and save in this process, as the
//                         resampling step drives them; counters: the result's SNR against
//                         `sox rate -v` (dB) and the peak memory of one such run in a child process
//                         against the source file's size;
//   BM_SoxRate          - sox's default rate (its high quality) as a whole process, start-up included,
//                         with its own SNR against `sox rate -v`;
//   BM_SoxRateVeryHigh  - `sox rate -v` itself, the quality yardstick;
// a converter job (resforge-feed -n 1) of an hour resampled to the first argument's rate (0 keeps
// it; 32000 doubles it) in the second's format (Fmt 30: 16-bit PCM, Fmt 68: the IMA container), with
// the peak memory of the converter's processes against the source WAV's size (goal: at most 2x);
// and the job of a 2 KB WAV whose header claims 65,535 channels, run in this process up to its
// refusal (goal: under 10 ms, with the reason).
// sox's rows are skipped without sox; its output is undithered (-D) so that the SNR shows the
// filters alone.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/model/ResType.h"
#include "audio/model/WavFile.h"
#include "audio/model/WavSlices.h"
#include "bench/support/ChildPeak.h"
#include "bench/support/SoxProcess.h"
#include "converter/ConvertResource.h"
#include "converter/MergeROMLocator.h"
#include "converter/MsgWnd.h"
#include "converter/PrjStatResInfo.h"
#include "interfaces/SonalibServices.h"

namespace {

constexpr uint32_t kRate = 16000;
constexpr int kTargetRate = 8000;

// A private folder for the run's files, removed at exit.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string name = "/tmp/sonalib-benchXXXXXX";
        if (!mkdtemp(name.data())) return std::string();
        return name;
    }();
    static const struct Remove {
        ~Remove() {
            if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
        }
    } remove;
    return folder;
}

// The bundled clips end to end, repeated to `seconds`, as a 16-bit mono WAV (made once a length).
std::string SpeechWav(int64_t seconds) {
    static std::map<int64_t, std::string> made;
    if (auto it = made.find(seconds); it != made.end()) return it->second;
    std::vector<int16_t> clips;
    for (const char* name : {"speech1_16k.wav", "speech2_16k.wav", "speech3_16k.wav"}) {
        C_WavSliceReader in;
        if (!in.Open((std::string(BENCH_SOURCE_DIR) + "/tests/data/speech/" + name).c_str())) return "";
        std::vector<int16_t> part(in.Count());
        if (!in.Read(part.data(), in.Count())) return "";
        clips.insert(clips.end(), part.begin(), part.end());
    }
    const std::string path = Folder() + "/speech" + std::to_string(seconds) + ".wav";
    const uint32_t count = static_cast<uint32_t>(seconds * kRate);
    C_WavSliceWriter out(path, kRate, 1, count);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(count - done, static_cast<uint32_t>(clips.size()));
        if (!out.Write(clips.data(), n)) return "";
        done += n;
    }
    if (!out.Commit()) return "";
    return made[seconds] = path;
}

std::vector<int16_t> Samples(const std::string& path) {
    C_WavSliceReader in;
    std::vector<int16_t> pcm;
    if (!in.Open(path.c_str())) return pcm;
    pcm.resize(in.Count());
    if (!in.Read(pcm.data(), in.Count())) pcm.clear();
    return pcm;
}

// The SNR in dB of `path` against `reference` (both 16-bit mono WAV files, the shorter length).
double SnrDb(const std::string& reference, const std::string& path) {
    const std::vector<int16_t> a = Samples(reference), b = Samples(path);
    const size_t n = std::min(a.size(), b.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += double(a[i]) * a[i];
        noise += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    }
    return noise > 0 ? 10 * std::log10(signal / noise) : 999.0;
}

// Sonalib.so's services, loaded once.
struct S_Services {
    CreateAudioServiceFn create = nullptr;
    S_Services() {
        void* module = dlopen((std::string(BENCH_BIN_DIR) + "/" + kSonalibFileName).c_str(), RTLD_NOW);
        if (module) create = reinterpret_cast<CreateAudioServiceFn>(dlsym(module, kSonalibCreateProcedure));
    }
    // The resampling step's calls: reader, resampler into the second object, save; true on success.
    bool Resample(const std::string& in, int rate, const std::string& out) const {
        void *reader = nullptr, *resampler = nullptr, *second = nullptr;
        bool ok = create(nullptr, kAudioServiceSound, kSoundVariantReader, &reader) &&
                  create(nullptr, kAudioServiceResampler, kResamplerVariant, &resampler) &&
                  create(nullptr, kAudioServiceSound, kSoundVariantObject, &second);
        I_WavFile* sound = ok ? static_cast<I_SoundReader*>(reader)->OpenSound(in.c_str(), 1, 1) : nullptr;
        ok = sound &&
             static_cast<I_SoundResampler*>(resampler)->Resample(2, sound, static_cast<I_WavFile*>(second), rate, 100.0,
                                                                 0) &&
             static_cast<I_WavFile*>(second)->SaveAs(RT_WAV, out.c_str());
        if (sound) sound->Release();
        if (second) static_cast<I_WavFile*>(second)->Release();
        if (resampler) static_cast<I_SoundResampler*>(resampler)->Release();
        if (reader) static_cast<I_SoundReader*>(reader)->Release();
        return ok;
    }
};

const S_Services& Services() {
    static const S_Services services;
    return services;
}

// `sox rate -v` of the sound, undithered, made once a length.
std::string VeryHighReference(int64_t seconds) {
    static std::map<int64_t, std::string> made;
    if (auto it = made.find(seconds); it != made.end()) return it->second;
    const std::string out = Folder() + "/sox-v" + std::to_string(seconds) + ".wav";
    if (!bench_support::Run(
            {"sox", "-D", SpeechWav(seconds), "-b", "16", out, "rate", "-v", std::to_string(kTargetRate)}))
        return "";
    return made[seconds] = out;
}

void BM_ServiceResample(benchmark::State& state) {
    const std::string in = SpeechWav(state.range(0));
    const std::string out = Folder() + "/service.wav";
    if (in.empty() || !Services().create) {
        state.SkipWithError("no sound or no Sonalib.so");
        return;
    }
    for (auto _ : state) {
        if (!Services().Resample(in, kTargetRate, out)) {
            state.SkipWithError("the service failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kRate);
    if (bench_support::HaveSox()) state.counters["snr_vs_sox_v_dB"] = SnrDb(VeryHighReference(state.range(0)), out);
    const int64_t peak = ChildPeakBytes([&] { return Services().Resample(in, kTargetRate, out); });
    std::ifstream size(in, std::ios::binary | std::ios::ate);
    state.counters["peak_x_source"] = double(peak) / double(size.tellg());
}
BENCHMARK(BM_ServiceResample)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceResample)->Arg(3600)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void TimeSox(benchmark::State& state, const std::vector<std::string>& rate) {
    if (!bench_support::HaveSox()) {
        state.SkipWithError("sox is not installed");
        return;
    }
    const std::string in = SpeechWav(state.range(0));
    const std::string out = Folder() + "/sox.wav";
    std::vector<std::string> args = {"sox", "-D", in, "-b", "16", out};
    args.insert(args.end(), rate.begin(), rate.end());
    for (auto _ : state) {
        if (!bench_support::Run(args)) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kRate);
    state.counters["snr_vs_sox_v_dB"] = SnrDb(VeryHighReference(state.range(0)), out);
}

void BM_SoxRate(benchmark::State& state) { TimeSox(state, {"rate", std::to_string(kTargetRate)}); }
BENCHMARK(BM_SoxRate)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxRate)->Arg(3600)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxRateVeryHigh(benchmark::State& state) { TimeSox(state, {"rate", "-v", std::to_string(kTargetRate)}); }
BENCHMARK(BM_SoxRateVeryHigh)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a program, its output discarded; the wall seconds and the peak resident size of it and
// its children (wait4 counts the descendants it reaped); false unless it exits with 0. The child
// is forked rather than spawned on the benchmark's own memory, whose high-water mark would be
// counted as the program's.
bool RunMeasured(const std::vector<std::string>& args, double* seconds, int64_t* peak) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *peak = static_cast<int64_t>(usage.ru_maxrss) * 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One converter job of an hour, resampled to the first argument's rate (0 keeps it), in the second's
// format.
void BM_ConverterJob(benchmark::State& state) {
    const std::string in = SpeechWav(3600);
    const std::string job =
        Folder() + "/job" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)) + ".json";
    {
        std::ofstream out(job);
        out << "{ \"TwpProj\" : \"" << Folder() << "/bench.twp\", \"ResInfo\" : [ { \"ResFile\" : \"" << in
            << "\", \"Fmt\" : " << state.range(1) << ", \"ReSmp\" : " << state.range(0)
            << ", \"BitRate\" : 0.0, \"BstVol\" : 0.0, \"Loop\" : false, \"Eq\" : false, \"LocIdx\" : 0, \"ResIdx\" : "
               "0 } ] }\n";
    }
    int64_t peak = 0;
    for (auto _ : state) {
        double seconds = 0;
        int64_t runPeak = 0;
        if (!RunMeasured({std::string(BENCH_BIN_DIR) + "/resforge-feed", "-n", "1", job}, &seconds, &runPeak)) {
            state.SkipWithError("the job failed");
            return;
        }
        state.SetIterationTime(seconds);
        peak = std::max(peak, runPeak);
    }
    std::ifstream size(in, std::ios::binary | std::ios::ate);
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    state.counters["peak_x_source"] = double(peak) / double(size.tellg());
}
BENCHMARK(BM_ConverterJob)
    ->ArgNames({"rate", "fmt"})
    ->Args({kTargetRate, 30})
    ->Args({32000, 30})
    ->Args({0, 30})
    ->Args({kTargetRate, 68})
    ->Args({32000, 68})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The job of a 2 KB WAV whose header claims 65,535 channels, in this process up to its refusal.
void BM_ChannelHeaderRefused(benchmark::State& state) {
    const std::string wav = Folder() + "/many.wav";
    {
        std::vector<uint8_t> bytes = {'R', 'I', 'F',  'F',  0,  0, 0,   0,    'W',  'A',  'V',  'E', 'f', 'm', 't',
                                      ' ', 16,  0,    0,    0,  1, 0,   0xFF, 0xFF, 0x80, 0x3E, 0,   0,   0,   0,
                                      0,   0,   0xFE, 0xFF, 16, 0, 'd', 'a',  't',  'a',  0,    8,   0,   0};
        bytes.resize(bytes.size() + 2048, 0x11);
        const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The job's lines go to a file while it runs; the reason must be among them.
    const std::string lines = Folder() + "/lines.txt";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(lines.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
    C_MsgWnd window;
    window.Create(0, 0);
    int converted = 0;
    for (auto _ : state) {
        C_MergeROMLocator context;
        context.SetRunSettings(nullptr, Folder() + "/bench.twp", 0);
        C_PrjStatResInfo record(wav.c_str());
        record.SetFormat(30);
        record.GetConvertParams()->reSmp = kTargetRate;
        std::string path;
        uint16_t code = 0;
        converted += ConvertResourceWith(std::string(BENCH_BIN_DIR) + "/", &window, Folder() + "/", &context, &record,
                                         path, code);
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::stringstream text;
    text << std::ifstream(lines).rdbuf();
    if (converted != 0 || text.str().find("Channel count 65535 is over range") == std::string::npos)
        state.SkipWithError("the job was not refused with its reason");
}
BENCHMARK(BM_ChannelHeaderRefused)->Unit(benchmark::kMicrosecond);

}  // namespace
