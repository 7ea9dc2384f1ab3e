// Arbitrary bytes behind one of the six ROM-bin tags (the first input byte picks it), opened by
// the blob file class header-only and with data, and decoded directly with the body's bounds.
// The report names the open's answer: "opened", or the reason the blob file class gives.
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/formats/RBFFile.h"
#include "audio/formats/RomBinDecoders.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/fuzz/FuzzScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kTags[] = {"WMdM", "NMDR", "WMD4", "W74M", "WADM", "WE2A"};
    if (size < 1) return 0;
    std::vector<uint8_t> blob(kTags[data[0] % 6], kTags[data[0] % 6] + 4);
    blob.insert(blob.end(), data + 1, data + size);
    if (auto decoder = C_RBFDecoder::DetectDecoder(blob.data(), blob.size()); decoder && blob.size() > 6) {
        std::vector<uint16_t> samples;
        decoder->Decode(blob.data() + 6, blob.size() - 6, &samples);
        decoder->FindRecordBoundary(blob.data() + 6, blob.size() - 6, blob.size() / 2);
    }
    static const FuzzScratchFile scratch("rombin_fuzz");
    if (!scratch.Write(blob.data(), blob.size())) return 0;
    C_RBFFile header;
    header.Load(scratch.path().c_str(), 1, nullptr);
    C_RBFFile file;
    fuzz_report::Report(file.OpenWithData(scratch.path().c_str(), 0) ? "opened" : "refused: " + file.GetLastError());
    return 0;
}
