// Feeds arbitrary bytes to the WAV reader as a file: header and metadata load, sample load with
// the ADPCM decoders, events from cue labels. Whatever loads is saved as PCM and must load again
// with the same sample bytes. Opened with its samples left in the file, it opens exactly when it
// loads whole, and gives the same events and sample bytes, in slices and whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/model/WavFile.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// One scratch file pair per process, rewritten for every input.
struct Scratch {
    std::string input, output;
    Scratch() {
        char in[] = "/tmp/wavfuzzXXXXXX";
        char out[] = "/tmp/wavfuzzXXXXXX";
        int a = mkstemp(in), b = mkstemp(out);
        Check(a >= 0 && b >= 0);
        close(a);
        close(b);
        input = in;
        output = out;
    }
    ~Scratch() {
        std::remove(input.c_str());
        std::remove(output.c_str());
    }
};

// A file object released on every way out, a throwing load among them.
struct FileDeleter {
    void operator()(C_WavFile* file) const { file->Release(); }
};
using FilePtr = std::unique_ptr<C_WavFile, FileDeleter>;
FilePtr NewFile() { return FilePtr(new C_WavFile); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    std::FILE* fp = std::fopen(scratch.input.c_str(), "wb");
    Check(fp != nullptr);
    Check(std::fwrite(data, 1, size, fp) == size);
    std::fclose(fp);

    FilePtr file = NewFile();
    try {
        const bool loaded = file->Load(scratch.input.c_str(), 1, nullptr) && file->LoadData(0);
        fuzz_report::Report(loaded ? "loaded" : file->GetLastError());
        if (loaded) {
            I_WavData* sound = file->GetWavData();
            if (sound->GetDataSize() > 0 && file->Save(scratch.output.c_str())) {
                FilePtr again = NewFile();
                Check(again->OpenWithData(scratch.output.c_str(), 0) == 1);
                I_WavData* copy = again->GetWavData();
                const uint32_t n = static_cast<C_WavData*>(sound)->UsableDataSize();
                Check(copy->GetDataSize() == n);
                // 12-bit sounds are written widened to 16 bits; everything else as it is.
                if (sound->GetWavInfo()->GetBitsPerSample() != 12)
                    Check(n == 0 || std::memcmp(copy->GetSampleData(), sound->GetSampleData(), n) == 0);
            }
        }
    } catch (const C_WavFormatError& error) {
        // A format the reader cannot serve: the expected refusal.
        fuzz_report::Report(error.what());
    }
    file.reset();

    FilePtr whole = NewFile(), left = NewFile();
    int wholeOk = -1, leftOk = -1;
    try {
        wholeOk = whole->OpenWithData(scratch.input.c_str(), 0);
    } catch (const C_WavFormatError&) {}
    try {
        leftOk = left->OpenLeavingSamples(scratch.input.c_str());
    } catch (const C_WavFormatError&) {}
    Check(wholeOk == leftOk);
    if (wholeOk == 1) {
        auto* a = static_cast<C_WavData*>(whole->GetWavData());
        auto* b = static_cast<C_WavData*>(left->GetWavData());
        Check(a->GetDataSize() == b->GetDataSize());
        Check(a->GetActionEventMgr()->GetEventList()->GetCount() == b->GetActionEventMgr()->GetEventList()->GetCount());
        Check(a->GetSilenceRegionCount() == b->GetSilenceRegionCount());
        const uint32_t n = a->UsableDataSize();
        if (auto onFile = b->SamplesOnFile()) {
            I_WavInfo* info = b->GetWavInfo();
            const S_SampleView shape = onFile->Shape(info->GetChannels(), info->GetBitsPerSample(),
                                                     info->GetContainerBits(), info->IsSigned());
            std::vector<uint8_t> raw;
            const uint32_t step = 1 + static_cast<uint32_t>(size % 97);
            for (uint32_t f = 0; f < shape.count; f += step) {
                const S_SampleView part = onFile->ReadFrames(shape, f, step, raw);
                Check(part.size == 0 ||
                      std::memcmp(part.bytes, a->GetSampleData() + size_t{f} * shape.FrameBytes(), part.size) == 0);
            }
        }
        Check(b->UsableDataSize() == n);
        Check(n == 0 || std::memcmp(b->GetSampleData(), a->GetSampleData(), n) == 0);
    }
    return 0;
}
