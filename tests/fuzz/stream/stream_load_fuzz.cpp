// Every ADPCM stream file class loads arbitrary bytes: header check, then the samples both ways
// (decoded codes and stored source) with the tables. The first byte picks the tag the rest is
// put behind, so that the fuzzer reaches past the tag checks quickly; the layout helpers see the
// same bytes directly. The report names each class's answer: the header refused, the file loaded,
// or refused after its header (the classes answer 0 without a reason).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/formats/ApmFile.h"
#include "audio/formats/WamFile.h"
#include "audio/formats/WmdFile.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

std::string ScratchFile() {
    char name[] = "/tmp/stream_fuzzXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return name;
}

template <class File>
void LoadAll(const std::string& name, const std::string& path) {
    for (int argument : {0, 1}) {
        File file;
        if (!file.LoadHeader(path.c_str(), nullptr)) {
            fuzz_report::Report(name + ": header refused");
            continue;
        }
        const bool loaded = file.OpenWithData(path.c_str(), argument) != 0;
        fuzz_report::Report(name + (loaded ? ": loaded" : ": refused after the header"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kTags[] = {"WADM", "WMDM", "WMD5", "WAPM", "WAP6", "WNAP", "", ""};
    const char* tag = kTags[data[0] % 8];
    std::vector<uint8_t> bytes(tag, tag + std::strlen(tag));
    bytes.insert(bytes.end(), data + 1, data + size);

    static const std::string path = ScratchFile();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        LoadAll<C_WamFile>("WamFile", path);
        LoadAll<C_WmdFile>("WmdFile", path);
        LoadAll<C_W326WmdFile>("W326WmdFile", path);
        LoadAll<C_ApmFile>("ApmFile", path);
        LoadAll<C_NewApmFile>("NewApmFile", path);
        LoadAll<C_Apm6BitFile>("Apm6BitFile", path);
    }

    std::vector<uint8_t> codec;
    uint32_t samples = 0;
    bool complete = false;
    C_WmdFile::UnpackFrames(data, size, size > 1 ? data[1] & 31 : 0, codec, samples, complete);
    C_WmdFile::S_PackedFrames packed;
    C_WmdFile::PackFrames(data, size, packed);
    C_ApmFile::S_Tables tables;
    if (size >= 4) C_ApmFile::ParseTables(data, size, data[size - 1] % size, tables);
    return 0;
}
