// Every ADPCM decoder over arbitrary bytes with an output budget that the fuzzer also picks,
// and the same bytes loaded as a source PCM file through the format registry. The report names
// whether each decoder filled the budget or ran out of codes first, and whether any format
// opened the file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/codecs/adpcm/ADPCMEncDec6Bit.h"
#include "audio/codecs/adpcm/EnhancedADPCMCodec.h"
#include "audio/registry/WavFileFormat.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/fuzz/FuzzScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the output budget in samples.
    const uint32_t samples = static_cast<uint32_t>(data[0] | (data[1] << 8)) % 9000;
    const uint8_t* stream = data + 2;
    const auto length = static_cast<uint32_t>(size - 2);

    std::unique_ptr<C_ADPCMEncDec> codecs[] = {
        std::make_unique<C_ADPCMEncDec>(12, 64),
        std::make_unique<C_ADPCMEncDec>(12, 63),
        std::make_unique<C_ADPCMEncDec6Bit>(),
        std::make_unique<C_EnhancedADPCMCodec>(12, 1, 1),
        std::make_unique<C_EnhancedADPCM2Codec>(16, 1, 1, 1),
    };
    std::vector<uint16_t> out(samples);
    for (auto& codec : codecs) {
        const uint32_t bytes = codec->Decode(stream, length, out.data(), samples * 2, nullptr);
        if (bytes > samples * 2) std::abort();
        fuzz_report::Report(bytes == samples * 2 ? "decoded: budget filled" : "decoded: codes ran out");
    }

    static const FuzzScratchFile scratch("adpcm_fuzz");
    const std::string& path = scratch.path();
    if (scratch.Write(data, size)) {
        C_WavFileFormat registry;
        registry.DetectFormat(path.c_str());
        I_WavFile* file = registry.Open(path.c_str(), 1, 0);
        fuzz_report::Report(file ? "file: opened" : "file: no format opens it");
        if (file) file->Release();
    }
    return 0;
}
