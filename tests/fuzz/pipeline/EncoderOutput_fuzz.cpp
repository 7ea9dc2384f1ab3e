// Encoder output files: the header fix-up (codec mode, all tag-table switches) and the reader of
// the fixed-up resource files must answer every input without reading past it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "converter/EncoderOutput.h"
#include "outside/Ravelenc/RavelencStreams.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Bits 0 to 2 pick the three switches and bits 3 to 7 the code; the rest is the file.
    const uint8_t switches = data[0];
    const std::vector<uint8_t> file(data + 1, data + size);

    std::vector<int16_t> pcm;
    uint32_t rate = 0;
    std::string error;
    // The resource reader sees the raw bytes before any fix-up.
    fuzz_report::Report(DecodeEncodedResource(file, pcm, &rate, &error) ? "resource decoded" : error);

    // The process id keeps parallel fuzzing processes from sharing one file.
    static const std::string path = "/tmp/fuzz_encoder_output." + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        S_EncoderParams params = DefaultEncoderParams();
        params.alternateCodes28 = switches & 1;
        params.alternateCodes32 = (switches >> 1) & 1;
        params.loop = (switches >> 2) & 1;
        // Bits 3 to 7 times 16: for 0x2B (43), 43 >> 3 = 5 gives code 80, with both alternate
        // switches on and loop off.
        uint16_t code = static_cast<uint16_t>(switches >> 3) * 16;
        error.clear();
        const std::string fixed = path + ".out";
        if (PublishEncoderOutput(path, fixed, &code, kFixCodecMode, &params, &error) == E_FixResult::Fixed)
            fuzz_report::Report("header fixed");
        else fuzz_report::Report(error);
        // Both files go, so the next input never finds an earlier output.
        std::remove(path.c_str());
        std::remove(fixed.c_str());
    }
    return 0;
}
