/*
 * Codes WNMDPCM frames through the speech kernel and decodes them without it. The constructor
 * scales the base table by 16 into the kernel's domain. CallKernel hands the kernel a chunk and,
 * when it answers a frame, writes the header, the first value as two bytes (low byte first) and
 * one signed code byte per further sample. Decode walks those frames, taking each first value back
 * from the kernel domain and adding code times step for the rest.
 */
#include "audio/codecs/mdpcm/WNMDPCMEncDec.h"

#include "audio/kernels/SpeechKernels.h"
#include "common/LeBytes.h"
#include "common/ProgressCallback.h"
#include "common/Saturate.h"

namespace {

constexpr int kBlockModeFirstValue = 2;

}  // namespace

C_WNMDPCMEncDec::C_WNMDPCMEncDec(int resolution) : C_MDPCMEncDecKernel(resolution) {
    for (const MdpcmStepPair& p : m_steps) {
        // Times 16 to match the kernel's samples, which are (sample - 2048) * 16; a step of 3
        // becomes 48.
        m_thresholds.push_back(p.threshold * 16);
        m_stepValues.push_back(p.step * 16);
    }
}

void C_WNMDPCMEncDec::InitKernel() { WnmdpcmInit(); }

int C_WNMDPCMEncDec::CallKernel(int chunkLength, const int32_t* chunk) {
    int stepIndex = 0, length = 0;
    int16_t codes[kWnmdpcmMaxChunk];
    const int flags = WnmdpcmProcess(&stepIndex, &length, codes, chunkLength, chunk, m_thresholds.data(),
                                     m_stepValues.data(), kBlockModeFirstValue, m_resolution);
    if (flags & kKernelFrame) {
        Put(KernelFrameHeader(stepIndex, length));
        Put(static_cast<uint8_t>(codes[0]));
        Put(static_cast<uint8_t>(static_cast<uint16_t>(codes[0]) >> 8));
        for (int i = 1; i < length; ++i) {
            // Bit 4 carries the sign over the low four bits of magnitude, so 0x13 is written as
            // -3.
            const int magnitude = codes[i] & 15;
            Put(static_cast<uint8_t>(static_cast<int8_t>((codes[i] & 16) ? -magnitude : magnitude)));
        }
    }
    return flags;
}

uint32_t C_WNMDPCMEncDec::Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength,
                                 uint16_t* out, uint32_t outCapacity, int, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(dataLength);
    uint32_t written = 0;
    WalkFrames(
        longLength, shortLength, data, dataLength, [&] { return written >= outCapacity; },
        [&](const uint8_t* frame, int n, int index, uint32_t bytes) {
            const int step = m_steps[static_cast<size_t>(index)].step;
            // Bytes 1 and 2 after the header hold the first value, so the code for sample k sits
            // at frame[2 + k].
            int value = Saturate12(sample12::FromDomain(static_cast<int16_t>(le::Get16(frame + 1))));
            out[written++] = static_cast<uint16_t>(value);
            // A full output ends the frame early; the stop test then ends the walk before the next
            // header.
            for (int k = 1; k < n && written < outCapacity; ++k) {
                value = Saturate12(value + static_cast<int8_t>(frame[2 + k]) * step);
                out[written++] = static_cast<uint16_t>(value);
            }
            agent.Step(bytes);
        });
    agent.Finish(0);
    return written;
}
