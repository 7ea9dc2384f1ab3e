// Any bytes as the outside build tool's "BuildInfo.bin": the converter reads what words there
// are and never more, whatever the file's length.
#include <cstddef>
#include <cstdint>

#include "converter/BuildInfo.h"
#include "jobformats/EncoderParams.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write(kBuildInfoFileName, data, size);
    S_EncoderParams params = DefaultEncoderParams();
    int32_t range = 0, length = 10, word10 = 0, word11 = 1, choice = 0;
    if (ReadBuildInfo(&params, path, &range, &length, &word10, &word11, &choice))
        fuzz_report::Report(size >= 4 * kBuildInfoWords ? "all words read" : "a short file read");
    return 0;
}
