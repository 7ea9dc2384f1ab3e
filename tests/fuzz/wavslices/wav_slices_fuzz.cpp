// Feeds arbitrary bytes to the WAV slice reader as a file. What it opens as 16-bit samples reads
// through to the end in uneven slices, never past it, and gives the samples C_WavFile loads from
// the same file whenever C_WavFile loads it; what it refuses carries a reason.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/model/WavFile.h"
#include "audio/model/WavSlices.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/fuzz/FuzzScratchFile.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzScratchFile scratch("wavslicesfuzz");
    Check(scratch.Write(data, size));

    C_WavSliceReader in;
    bool opened = false;
    try {
        opened = in.Open(scratch.path().c_str());
    } catch (const C_WavFormatError& error) {
        fuzz_report::Report(error.what());
        return 0;  // C_WavFile's own refusal of a format it cannot read
    }
    if (!opened) {
        Check(!in.Error().empty());
        fuzz_report::Report(in.Error());
        return 0;
    }
    fuzz_report::Report("opened");
    if (in.Bits() != 16 || in.Channels() == 0 || uint64_t{in.Count()} * in.Channels() > (64u << 20)) return 0;
    std::vector<int16_t> slices(size_t{in.Count()} * in.Channels());
    const uint32_t step = 1 + static_cast<uint32_t>(size % 997);
    for (uint32_t done = 0; done < in.Count();) {
        const uint32_t n = std::min(step, in.Count() - done);
        Check(in.Read(slices.data() + size_t{done} * in.Channels(), n));
        done += n;
    }
    int16_t past;
    Check(!in.Read(&past, 1));

    C_WavFile* whole = new C_WavFile;
    try {
        if (whole->OpenWithData(scratch.path().c_str(), 0)) {
            I_WavInfo* info = whole->GetWavInfo();
            Check(info->GetSampleCount() == in.Count() && info->GetChannels() == in.Channels());
            I_WavDataBuffer* buffer = whole->GetWavData()->GetBuffer();
            for (uint32_t f = 0; f < in.Count(); ++f)
                for (uint16_t c = 0; c < in.Channels(); ++c)
                    Check(buffer->GetSample(f, c) == slices[size_t{f} * in.Channels() + c]);
        }
    } catch (const C_WavFormatError&) {}
    whole->Release();
    return 0;
}
