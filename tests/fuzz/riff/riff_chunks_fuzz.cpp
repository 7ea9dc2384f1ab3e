// Feeds arbitrary bytes to the RIFF directory walk and every metadata chunk reader, then writes
// what was read back into chunks and reads those again: no crash, no read past what is there,
// and a written chunk reads back as the same number of entries.
#include <cstdio>
#include <cstdlib>

#include "audio/model/RiffFile.h"
#include "audio/model/WavChunks.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

template <class Info>
void RoundTrip(Info& info, const char* id) {
    C_RiffChunk out(id, info.GetChunkSize());
    Check(info.WriteChunk(&out) == 1);
    Info again;
    Check(again.ReadChunk(&out) == 1);
    Check(again.GetChunkSize() == info.GetChunkSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!fp) return 0;
    C_RiffFile riff;
    if (!riff.ReadStream(fp, "WAVE")) {
        fuzz_report::Report("refused: not a RIFF WAVE stream");
        return 0;
    }
    fuzz_report::Report("read");

    C_WavInfo info(8000, 0, 1, 16, 16, 1);
    C_WavDataCueInfo cues(&info);
    C_WavDataSamplerInfo sampler(&info);
    C_WavDataListInfo list;
    auto* extra = new C_WavDataExtraChunkInfo;
    for (int i = 0; i < riff.GetCount(); ++i) {
        C_RiffChunk* chunk = riff.GetAt(i);
        uint8_t probe[8];
        chunk->ReadData(probe, sizeof probe, chunk->GetLength() > 8 ? chunk->GetLength() - 8 : 0);
        if (chunk->IdEquals("cue ")) {
            cues.ReadChunk(chunk);
        } else if (chunk->IdEquals("smpl")) {
            sampler.ReadChunk(chunk);
        } else if (chunk->IdEquals("LIST")) {
            list.ReadChunk(chunk);
        } else {
            extra->AddChunkFromRiff(chunk->GetChunkId(), chunk);
        }
    }
    for (int i = 0; i < cues.GetCount(); ++i) cues.FindById(cues.GetAt(i)->GetCuePointId());
    for (int i = 0; i < list.GetLabelCount(); ++i) {
        uint32_t id = 0;
        Check(list.GetLabel(i, &id) != nullptr);
        list.FindTextLength(id);
    }
    for (int i = 0; i < sampler.GetLoopCount(); ++i) sampler.GetLoopAt(i)->GetEndByte();

    RoundTrip(cues, "cue ");
    RoundTrip(list, "LIST");
    C_RiffChunk smpl("smpl", sampler.GetChunkSize());
    Check(sampler.WriteChunk(&smpl) == 1);
    C_WavDataSamplerInfo samplerAgain;
    samplerAgain.ReadChunk(&smpl);
    Check(samplerAgain.GetLoopCount() == sampler.GetLoopCount());
    extra->Release();
    return 0;
}
