// A Build with nothing changed, of 40 one-minute sources (16-bit mono at 44.1 kHz, 5.3 MB each) on a
// file system whose times prove nothing (a stand-in statfs answers exFAT): every source is stamped
// and read whole for its digest, which the record's is compared with. An iteration is the check of
// all 40, the files in the page cache (what is timed is the work over the bytes, not the disk):
//   BM_UnchangedBuild_Xxh3  - the record's digest (FileDigest: XXH3 64-bit);
//   BM_UnchangedBuild_Fnv1a - the byte-wise 64-bit FNV-1a the tool before kept, over 64 KB blocks;
//   BM_ReadOnly             - the sources read, nothing hashed: the floor of both.
// Bytes per second are those of the sources.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "outside/Tonewright/BuildRecord.h"

namespace {

constexpr int kSources = 40;
constexpr size_t kSourceBytes = 60 * 44100 * 2;

struct S_Project {
    std::string folder;
    std::vector<std::string> sources;
    ~S_Project() {
        if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    }
};

const S_Project& Project() {
    static const S_Project project = [] {
        S_Project made;
        std::string name = "/tmp/tonewright-benchXXXXXX";
        if (!mkdtemp(name.data())) return made;
        made.folder = name + "/";
        std::mt19937 random(7);
        std::vector<char> bytes(kSourceBytes);
        for (int i = 0; i < kSources; ++i) {
            for (char& b : bytes) b = static_cast<char>(random());
            const std::string path = made.folder + "take" + std::to_string(i) + ".wav";
            FILE* out = std::fopen(path.c_str(), "wb");
            if (!out) continue;
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
            if (FILE* output = std::fopen((path + ".out").c_str(), "wb")) std::fclose(output);
            made.sources.push_back(path);
        }
        return made;
    }();
    return project;
}

int StatfsExfat(const char* path, struct statfs* info) {
    const int got = ::statfs(path, info);
    if (got == 0) info->f_type = 0x2011bab0;
    return got;
}

// The digest of the build tool before: 64-bit FNV-1a, byte by byte, over 64 KB reads.
std::string Fnv1aDigest(const std::string& path, bool hash) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    uint64_t h = 1469598103934665603ull;
    std::vector<char> block(1 << 16);
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
        for (ssize_t i = 0; hash && i < got; ++i) {
            h ^= static_cast<unsigned char>(block[static_cast<size_t>(i)]);
            h *= 1099511628211ull;
        }
    }
    ::close(fd);
    return std::to_string(h);
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void BM_UnchangedBuild_Xxh3(benchmark::State& state) {
    const S_Project& project = Project();
    const S_StampCalls before = SetStampCalls({nullptr, StatfsExfat, nullptr});
    C_BuildRecord record(project.folder + "x.build.record", project.folder);
    std::vector<S_ConversionStamp> stamps(project.sources.size());
    for (size_t i = 0; i < project.sources.size(); ++i) {
        S_FileStamp output;
        StampConversionSource(project.sources[i], Now(), &stamps[i]);
        StampFile(project.sources[i] + ".out", &output);
        record.Remember(project.sources[i] + ".out", stamps[i], {output});
    }
    for (auto _ : state) {
        for (size_t i = 0; i < project.sources.size(); ++i) {
            S_ConversionStamp now = stamps[i];
            if (!StampConversionSource(project.sources[i], Now(), &now) ||
                !record.WhyNotCurrent(project.sources[i] + ".out", now).empty())
                state.SkipWithError("a source is not found unchanged");
        }
    }
    SetStampCalls(before);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSources * static_cast<int64_t>(kSourceBytes));
}
BENCHMARK(BM_UnchangedBuild_Xxh3)->Unit(benchmark::kMillisecond)->UseRealTime();

void Fnv1aBuild(benchmark::State& state, bool hash) {
    const S_Project& project = Project();
    std::vector<std::string> kept;
    for (const std::string& source : project.sources) kept.push_back(Fnv1aDigest(source, hash));
    for (auto _ : state) {
        for (size_t i = 0; i < project.sources.size(); ++i) {
            S_FileStamp stamp;
            if (!StampSource(project.sources[i], &stamp) || Fnv1aDigest(project.sources[i], hash) != kept[i])
                state.SkipWithError("a source is not found unchanged");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSources * static_cast<int64_t>(kSourceBytes));
}
void BM_UnchangedBuild_Fnv1a(benchmark::State& state) { Fnv1aBuild(state, true); }
BENCHMARK(BM_UnchangedBuild_Fnv1a)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ReadOnly(benchmark::State& state) { Fnv1aBuild(state, false); }
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
