// Arbitrary frame files (and frame-length files) through every reader of a codec's frame file:
// the first byte picks the reader, the second the CLP mode or the length of the ".fpt" part.
// The report names each reader's answer: converted, or refused (a reader's refusals are one 0,
// which looks the same from outside whatever the cause).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/formats/CodecKitFiles.h"
#include "audio/formats/VcdFrameConverters.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

const S_McmdEntry kEvents[] = {{0, 1, 2}, {100, 3, 4}, {191, 5, 6}, {192, 7, 8}, {1000, 9, 10}, {5000, 11, 12}};
constexpr int kEventCount = sizeof kEvents / sizeof kEvents[0];

void Report(const char* reader, int result) {
    fuzz_report::Report(std::string(reader) + (result ? ": converted" : ": refused"));
}

template <class File>
void Copy(const char* reader, const std::string& frames, const std::string& out, uint32_t count) {
    File file;
    Report(reader, file.ConvertFrames(frames.c_str(), out.c_str(), 3, 10, count, kEvents, kEventCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int reader = data[0] % 5, arg = data[1];
    data += 2;
    size -= 2;
    const std::string out = fuzz_files::Folder() + "out";
    if (reader < 2) {
        const std::string frames = fuzz_files::Write("frames", data, size);
        C_VcdToClpFrame clp;
        C_VcdToMclpFrame mclp;
        C_VcdToClpFrame& converter = reader == 0 ? clp : mclp;
        Report(reader == 0 ? "clp" : "mclp",
               converter.ConvertFile(frames.c_str(), out.c_str(), arg % 4, 40, kEvents, kEventCount));
        return 0;
    }
    const size_t lengths = reader == 2 ? 0 : std::min<size_t>(arg, size);
    const std::string frames = fuzz_files::Write("frames", data + lengths, size - lengths);
    fuzz_files::Write("frames.fpt", data, lengths);
    const uint32_t count = 128u * arg;
    if (reader == 2) {
        Copy<C_WlpcFile>("wlpc", frames, out, count);
    } else if (reader == 3) {
        Copy<C_SbdFile>("sbd", frames, out, count);
    } else {
        Copy<C_EsbFile>("esb", frames, out, count);
    }
    return 0;
}
