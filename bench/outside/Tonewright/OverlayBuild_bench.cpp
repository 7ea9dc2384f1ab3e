// A Build with nothing changed of 10,000 sources on an overlay (its upper layer on ext4), the mount
// table 200 lines longer than a plain machine's (a container host's): an iteration is the build's
// part over the record: the record read, every source stamped and found unchanged, the record kept.
//   BM_UnchangedOverlayBuild_TablePerSource - as the build tool before: each source's stamp reads and
//       parses the mount table and asks statfs afresh (a view of the file systems made for each), and
//       the record is written again (two fsyncs) though nothing in it changed;
//   BM_UnchangedOverlayBuild_TablePerBuild  - one view of the file systems for the whole build (the
//       table read once, one statfs a device and folder), the record kept as it is.
// The mount table is read from a file of its text (standing for /proc/self/mountinfo) and statfs
// answers "overlay" for the merged folder: the layers are folders of the benchmark's own.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/vfs.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outside/Tonewright/BuildRecord.h"
#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSources = 10000;
constexpr int kExtraMountLines = 200;

struct S_Overlay {
    std::string folder;  // with the merged folder "merged/" and its upper layer "upper" in it
    std::vector<std::string> sources;
    std::string record;
    ~S_Overlay() {
        if (!folder.empty()) fs::remove_all(folder);
    }
};

std::string g_merged, g_mountInfo;

const S_Overlay& Overlay() {
    static const S_Overlay overlay = [] {
        S_Overlay made;
        std::string name = "/tmp/tonewright-overlayXXXXXX";
        if (!mkdtemp(name.data())) return made;
        made.folder = name;
        g_merged = name + "/merged";
        fs::create_directories(g_merged);
        // The upper layer holds every file (copied up whole): here the same folder by another name.
        fs::create_directory_symlink(g_merged, name + "/upper");
        const auto settled = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 0; i < kSources; ++i) {
            const std::string path = g_merged + "/take" + std::to_string(i) + ".wav";
            std::ofstream(path) << "RIFF take " << i;
            std::ofstream(path + ".out") << "converted";
            fs::last_write_time(path, settled);
            made.sources.push_back(path);
        }
        std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
        for (int i = 0; i < kExtraMountLines; ++i)
            table += std::to_string(100 + i) + " 22 0:" + std::to_string(60 + i) + " / /run/containers/c" +
                     std::to_string(i) + "/rootfs rw,relatime shared:" + std::to_string(40 + i) +
                     " - overlay overlay rw,lowerdir=/var/lib/layers/l" + std::to_string(i) +
                     ":/var/lib/layers/base,upperdir=/var/lib/up/u" + std::to_string(i) + ",workdir=/var/lib/w/w" +
                     std::to_string(i) + "\n";
        table += "40 22 0:40 / " + g_merged + " rw,relatime shared:9 - overlay overlay rw,lowerdir=" + name +
                 "/lower,upperdir=" + name + "/upper,workdir=" + name + "/work\n";
        g_mountInfo = name + "/mountinfo";
        std::ofstream(g_mountInfo) << table;
        made.record = name + "/x.build.record";
        return made;
    }();
    return overlay;
}

bool MountInfoFromFile(std::string* text) {
    std::string error;
    return platform::ReadRegularFile(g_mountInfo, text, &error);
}

int StatfsOverlay(const char* path, struct statfs* info) {
    const int got = ::statfs(path, info);
    if (got == 0) info->f_type = std::string(path).rfind(g_merged + "/", 0) == 0 ? 0x794c7630 : 0xef53;
    return got;
}

// The sources were made a moment ago: their change time follows their (settled) modification
// time, as that of sources made long before the build would.
int SettledLstat(const char* path, struct stat* info) {
    const int got = ::lstat(path, info);
    if (got == 0) info->st_ctim = info->st_mtim;
    return got;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The record of an earlier build of every source, as a file.
bool WriteRecord(const S_Overlay& overlay) {
    C_BuildRecord record(overlay.record, g_merged);
    for (const std::string& source : overlay.sources) {
        S_ConversionStamp stamp;
        stamp.settings = "row";
        stamp.converter = "resforge:1:1;";
        S_FileStamp output;
        if (!StampConversionSource(source, Now(), &stamp) || !StampFile(source + ".out", &output)) return false;
        record.Remember(source + ".out", stamp, {output});
    }
    std::string error;
    return record.Save(&error);
}

void UnchangedBuild(benchmark::State& state, bool perBuild) {
    const S_Overlay& overlay = Overlay();
    const S_StampCalls before = SetStampCalls({SettledLstat, StatfsOverlay, MountInfoFromFile});
    if (!WriteRecord(overlay)) state.SkipWithError("no record of an earlier build");
    for (auto _ : state) {
        C_BuildRecord record(overlay.record, g_merged);
        std::string warning;
        if (!record.Load(&warning)) state.SkipWithError(warning.c_str());
        C_FileSystemView view;
        const int64_t start = Now();
        for (const std::string& source : overlay.sources) {
            S_ConversionStamp stamp;
            stamp.settings = "row";
            stamp.converter = "resforge:1:1;";
            const bool stamped = perBuild ? StampConversionSource(source, start, &stamp, &view)
                                          : StampConversionSource(source, start, &stamp);
            if (!stamped || !stamp.sourceDigest.empty() || !record.WhyNotCurrent(source + ".out", stamp).empty())
                state.SkipWithError("a source is not found unchanged by its times");
        }
        std::string error;
        if ((!perBuild || record.Changed()) && !record.Save(&error)) state.SkipWithError(error.c_str());
    }
    SetStampCalls(before);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSources);
}

void BM_UnchangedOverlayBuild_TablePerSource(benchmark::State& state) { UnchangedBuild(state, false); }
BENCHMARK(BM_UnchangedOverlayBuild_TablePerSource)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_UnchangedOverlayBuild_TablePerBuild(benchmark::State& state) { UnchangedBuild(state, true); }
BENCHMARK(BM_UnchangedOverlayBuild_TablePerBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
