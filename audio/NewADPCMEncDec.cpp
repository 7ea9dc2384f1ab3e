/*
 * An ADPCM coder for 12-bit samples whose codes come from the NewAdpcm analysis kernel. RunKernel
 * feeds centred samples to the kernel in chunks, drains it with empty calls, and hands each
 * frame's codes and step indexes to a callback. Analyse stores what the callback receives, while
 * Encode writes it through PutCode with an optional lead-in and an end sequence. Decoding turns
 * 4-bit codes, two per byte with the high nibble first, back into samples with the delta table.
 * Step and value carry across calls in m_blockStep and m_blockValue, which ClearBlockState, run by
 * Init and Reset, zeroes.
 */
#include "audio/NewADPCMEncDec.h"

#include <algorithm>

#include "audio/SpeechKernels.h"
#include "common/ProgressCallback.h"

namespace {

constexpr int kMidpoint = 2048;
constexpr int kLeadInCodes = 6;
// Decode hands at most this many codes to each DecodeSteps call.
constexpr int kDecodeChunk = 512;
// Calls without input after the last chunk; the kernel holds at most two chunks.
constexpr int kFlushCalls = 100;
// Indexed by the low three bits of a code: 0-3 step down by one and 4-7 step up by 2, 4, 6 or 8;
// the code's top bit does not affect the step.
constexpr int16_t kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

C_NewADPCMEncDec::C_NewADPCMEncDec() : C_ADPCMEncDec(12, 64) {}

// Four bytes per sample, whatever the second argument.
uint32_t C_NewADPCMEncDec::GetDecodedSize(uint32_t sampleCount, int) { return 4 * sampleCount; }

void C_NewADPCMEncDec::ClearBlockState() {
    m_blockMode = 0;
    m_blockStep = 0;
    m_blockValue = 0;
    NewAdpcmInit();
}

void C_NewADPCMEncDec::Init(uint32_t sampleCount, int flags) {
    C_ADPCMEncDec::Init(sampleCount, flags);
    ClearBlockState();
}

void C_NewADPCMEncDec::Reset() {
    C_ADPCMEncDec::Reset();
    ClearBlockState();
}

void C_NewADPCMEncDec::DecodeSteps(const int16_t* codes, uint32_t count, uint16_t* out, uint8_t* steps) {
    int step = m_blockStep;
    int32_t value = m_blockValue;
    for (uint32_t i = 0; i < count; ++i) {
        const int nibble = codes[i] & 15;
        // The delta is taken at the step left by the previous code, and the step moves only
        // afterwards, clamped to the table's range.
        value += kNewAdpcmDeltas[static_cast<size_t>(step)][static_cast<size_t>(nibble)];
        step = std::clamp(step + kIndexAdjust[nibble & 7], 0, kNewAdpcmSteps - 1);
        if (steps != nullptr) steps[i] = static_cast<uint8_t>(step);
        // Re-centred and clamped to 12 bits, while `value` itself is not clamped: value 100 gives
        // 2148 and -3000 gives 0.
        if (out != nullptr) out[i] = static_cast<uint16_t>(std::clamp(value + kMidpoint, 0, 4095));
    }
    m_blockStep = step;
    m_blockValue = value;
}

template <class OnFrame>
bool C_NewADPCMEncDec::RunKernel(const uint16_t* samples, uint32_t sampleCount, OnFrame onFrame) {
    size_t produced = 0;
    uint32_t fed = 0;
    int extraCalls = 0;
    int32_t chunk[kNewAdpcmMaxChunk];
    int16_t codes[kNewAdpcmMaxChunk];
    uint8_t steps[kNewAdpcmMaxChunk];
    // The loop ends only after kFlushCalls empty calls made once all input is fed.
    while (extraCalls < kFlushCalls) {
        int flags = 0, stepIndex = 0, length = 0;
        if (fed < sampleCount) {
            const int n = static_cast<int>(std::min<uint32_t>(kNewAdpcmMaxChunk, sampleCount - fed));
            // Zeroed, so the slots past n in a short last chunk hold zero.
            std::fill(std::begin(chunk), std::end(chunk), 0);
            for (int i = 0; i < n; ++i) chunk[i] = static_cast<int32_t>(samples[fed + static_cast<uint32_t>(i)]) - kMidpoint;
            flags = NewAdpcmAnalyse(&stepIndex, &length, codes, n, chunk);
            // A chunk that is refused with no frame out is followed by an empty call in the same
            // round, which lets the kernel give up a frame; the chunk is offered again next round.
            if (flags & kKernelAccepted) fed += static_cast<uint32_t>(n);
            else if (!(flags & kKernelFrame)) flags = NewAdpcmAnalyse(&stepIndex, &length, codes, 0, nullptr);
        } else {
            flags = NewAdpcmAnalyse(&stepIndex, &length, codes, 0, nullptr);
            ++extraCalls;
        }
        if (flags & kKernelFrame) {
            // Clipped so the callback never gets more than sampleCount codes in all: with 10
            // samples, 8 already produced and a 64-code frame, take is 2, and later frames give 0.
            const uint32_t take = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(length), sampleCount - produced));
            // With no output this only walks the step indexes, but it moves m_blockStep and
            // m_blockValue, so frames must be decoded in kernel order.
            DecodeSteps(codes, take, nullptr, steps);
            // A callback that answers false stops the run at once.
            if (!onFrame(codes, steps, take)) return false;
            produced += take;
        }
    }
    return true;
}

void C_NewADPCMEncDec::Analyse(const uint16_t* samples, uint32_t sampleCount) {
    // Sized to sampleCount first; RunKernel's clipping keeps the copies inside.
    m_codes.assign(sampleCount, 0);
    m_stepIndexes.assign(sampleCount, 0);
    size_t produced = 0;
    RunKernel(samples, sampleCount, [&](const int16_t* codes, const uint8_t* steps, uint32_t count) {
        std::copy(codes, codes + count, m_codes.begin() + static_cast<std::ptrdiff_t>(produced));
        std::copy(steps, steps + count, m_stepIndexes.begin() + static_cast<std::ptrdiff_t>(produced));
        produced += count;
        return true;
    });
}

uint32_t C_NewADPCMEncDec::Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity,
                                  int flags, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(sampleCount);
    Init(sampleCount, flags);
    // One entry per code: the lead-in, one code per sample and the end sequence.
    NewCodeLog(static_cast<size_t>(sampleCount) + kLeadInCodes + kEndSequenceMax);
    // Init has already reset the state and the log when a null buffer answers 0 here.
    if (out == nullptr || (sampleCount > 0 && samples == nullptr)) return 0;

    uint32_t codeIndex = 0;
    auto fail = [&] {
        agent.Finish(0);
        // A failed write answers m_lastBytePos itself, without the plus one used on success.
        return static_cast<uint32_t>(m_lastBytePos);
    };
    // The codes go out frame by frame as the kernel gives them.
    auto put = [&](const int16_t* codes, const uint8_t* steps, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            LogStep(codeIndex, steps[i]);
            if (!PutCode(out, capacity, codeIndex++, codes[i] & 15)) return false;
        }
        return true;
    };
    // Six full-scale codes go first and move the step and value the real samples start from.
    if (m_leadIn) {
        const uint16_t fullScale[kLeadInCodes] = {4095, 4095, 4095, 4095, 4095, 4095};
        if (!RunKernel(fullScale, kLeadInCodes, put)) return fail();
    }
    if (!RunKernel(samples, sampleCount, put)) return fail();
    agent.Step(sampleCount);

    // Hands the final value and step to the base class's fields before PutEndSequence runs.
    m_predicted = m_blockValue;
    m_stepIndex = static_cast<uint16_t>(m_blockStep);
    if (!PutEndSequence(out, capacity, codeIndex)) return fail();
    agent.Finish(0);
    // One past the last byte written, or 0 when no code was written.
    return codeIndex == 0 ? 0 : static_cast<uint32_t>(m_lastBytePos) + 1;
}

void C_NewADPCMEncDec::DecodeFrom(const uint8_t* data, uint32_t first, uint32_t count, uint16_t* out,
                                  uint8_t* steps) {
    int16_t codes[kDecodeChunk];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(kDecodeChunk, count - done);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t k = first + done + i;
            // An even code index reads the high nibble and an odd one the low: code 5 is the low
            // nibble of byte 2.
            codes[i] = static_cast<int16_t>((k & 1) ? data[k / 2] & 15 : data[k / 2] >> 4);
        }
        DecodeSteps(codes, n, out + done, steps != nullptr ? steps + done : nullptr);
        done += n;
        // The encoder's own record of the step index wins when this object coded the stream.
        const uint32_t last = first + done - 1;
        // When the code log covers the chunk's last code, its recorded step replaces the step
        // DecodeSteps worked out.
        if (last < m_codeLog.size()) m_blockStep = m_codeLog[last];
    }
}

uint32_t C_NewADPCMEncDec::Decode(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t outBytes,
                                  I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    Reset();
    const uint64_t available = 2 * static_cast<uint64_t>(length);
    // The lesser of the codes in `data` (two per byte) and the samples that fit in outBytes (two
    // bytes each): length 100 and outBytes 150 give 75.
    const uint32_t total = static_cast<uint32_t>(std::min<uint64_t>(outBytes / 2, available));
    agent.Begin(total);
    uint32_t done = 0;
    while (data != nullptr && done < total) {
        const uint32_t n = std::min<uint32_t>(kDecodeChunk, total - done);
        DecodeFrom(data, done, n, out + done);
        done += n;
        agent.Step(n);
    }
    agent.Finish(0);
    // Answers the bytes written.
    return 2 * done;
}
