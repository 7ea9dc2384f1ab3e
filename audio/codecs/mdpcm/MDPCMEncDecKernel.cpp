#include "audio/codecs/mdpcm/MDPCMEncDecKernel.h"

#include <algorithm>

#include "audio/kernels/SpeechKernels.h"
#include "common/Saturate.h"

namespace {

// Calls without input after the last chunk: the kernels hold at most a few chunks.
constexpr int kFlushCalls = 32;

}  // namespace

C_MDPCMEncDecKernel::C_MDPCMEncDecKernel(int resolution) : C_MDPCMEncDec(0, resolution) {}

bool C_MDPCMEncDecKernel::LengthsUsable(int longLength, int shortLength) const {
    // A frame must fit the kernel's buffer behind its history.
    return longLength > 0 && shortLength > 0 && longLength <= kWnmdpcmMaxChunk && shortLength <= kWnmdpcmMaxChunk;
}

uint32_t C_MDPCMEncDecKernel::GetEncodedSizeBound(int longLength, int shortLength, uint32_t sampleCount, int, int) {
    PlanFrames(sampleCount, 0, longLength, shortLength, 0);
    return sampleCount + 3 * (m_fillerCount + m_shortFrames + m_longFrames);
}

uint8_t C_MDPCMEncDecKernel::KernelFrameHeader(int stepIndex, int length) const {
    if (length == m_longLength) return HeaderOf(stepIndex, 1);
    if (length == m_shortLength) return HeaderOf(stepIndex, 0);
    return 255;
}

void C_MDPCMEncDecKernel::BeginStream(int longLength, int shortLength) {
    m_longLength = longLength;
    m_shortLength = shortLength;
    InitKernel();
}

void C_MDPCMEncDecKernel::FinishStream() {
    for (int i = 0; i < kFlushCalls; ++i)
        if (!(CallKernel(0, nullptr) & kKernelFrame)) break;
}

void C_MDPCMEncDecKernel::EncodeFrame(const uint16_t* samples, uint32_t sampleCount, uint32_t start, int length, int,
                                      int) {
    std::vector<int32_t> chunk(static_cast<size_t>(length), 0);
    for (int i = 0; i < length; ++i) {
        const uint32_t pos = start + static_cast<uint32_t>(i);
        if (pos < sampleCount)
            chunk[static_cast<size_t>(i)] = sample12::ToDomain(std::min<int32_t>(samples[pos], sample12::kFullScale));
    }
    // When the buffer has no room, its oldest chunk is coded early (without the full window
    // behind it) and the new chunk goes in on the next call.
    for (int tries = 0; tries < kFlushCalls; ++tries) {
        const int flags = CallKernel(length, chunk.data());
        if (flags & kKernelAccepted) break;
        if (!(flags & kKernelFrame)) CallKernel(0, nullptr);
    }
}
