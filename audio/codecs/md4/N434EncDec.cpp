#include "audio/codecs/md4/N434EncDec.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/codecs/md4/QuarterTapStream.h"
#include "audio/kernels/SpeechKernels.h"
#include "common/ProgressCallback.h"

namespace {
constexpr int kGroup = 5;
constexpr uint16_t kWordMask = 0x3FF;
}  // namespace

C_N434MD4EncDec::C_N434MD4EncDec(int resolution) : C_MDPCMEncDec(0, resolution) {}

uint32_t C_N434MD4EncDec::Decode(int, int, const uint8_t*, uint32_t, uint16_t*, uint32_t, int,
                                 I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(1);
    agent.Finish(0);
    return 0;
}

uint32_t C_N434MD4EncDec::GetEncodedSizeBound(int, int, uint32_t sampleCount, int, int) { return 4 * sampleCount; }

int C_N434MD4EncDec::MakeFrameHeaderWords(uint16_t* out, int stepIndex, int tap1, int tap2) {
    out[0] = static_cast<uint16_t>(0x200 | ((stepIndex + 1) & 31));
    out[1] = static_cast<uint16_t>(((tap1 << 6) & kWordMask) | ((tap2 * 4) & 0x3F));
    return 2;
}

int C_N434NM4EncDec::MakeFrameHeaderWords(uint16_t* out, int stepIndex, int tap1, int tap2) {
    C_N434MD4EncDec::MakeFrameHeaderWords(out, stepIndex, tap1, tap2);
    out[1] = static_cast<uint16_t>(((tap1 << 6) & kWordMask) | ((tap2 * 4 + 1) & 0x3F));
    return 2;
}

namespace {

// Where the frames go: each at its place in `words` once it passed the chip's check (a frame
// that fails it ends the stream); the frame starts are noted in `starts` (one entry per frame
// where it is sized for all of them, else pushed on).
struct S_N434Sink {
    C_N434MD4EncDec* coder = nullptr;
    int shortLength = 15;
    uint16_t* words = nullptr;
    std::vector<uint32_t>* starts = nullptr;
    C_ProgressCallbackAgent* agent = nullptr;
    uint64_t size = 0;
    uint32_t frames = 0;
    int previousHigh = 0;  // high byte of the previous frame's last output

    static uint32_t FrameWords(int length) { return 2 + 2 * static_cast<uint32_t>((length + kGroup - 1) / kGroup); }
    void Skip(int length) {
        size += FrameWords(length);
        ++frames;
    }
    bool Put(const C_QuarterTapStream::S_Frame& f, bool keep) {
        // A long frame predicts its second sample from its own first one, a short frame from the
        // previous frame's last output.
        const int s2 = f.length > shortLength ? Expand8(static_cast<uint8_t>(f.codes[0])) >> 8 : previousHigh;
        // A frame not kept (a part's lead-in) places the later ones whatever its check says.
        const bool passed =
            N434CheckFrame(f.codes, f.length, f.tap1, f.tap2, kN434Steps[f.stepIndex], s2, &previousHigh);
        if (!passed && keep) return false;
        if (keep) Write(f);
        Skip(f.length);
        if (agent) agent->Step(static_cast<uint64_t>(f.length));
        return true;
    }
    int32_t StateMark() const { return previousHigh; }
    // Room for the frame starts of the whole stream, before parts note theirs side by side.
    void Reserve(const S_N434Sink& whole) const { starts->assign(whole.frames, 0); }

    void Write(const C_QuarterTapStream::S_Frame& f) const {
        if (starts->size() > frames) (*starts)[frames] = static_cast<uint32_t>(size);
        else starts->push_back(static_cast<uint32_t>(size));
        uint16_t* at = words + size;
        at += coder->MakeFrameHeaderWords(at, f.stepIndex, f.tap1, f.tap2);
        for (int g = 0; g < f.length; g += kGroup) {
            int c[kGroup] = {};
            for (int k = 0; k < kGroup && g + k < f.length; ++k) c[k] = f.codes[g + k] & 15;
            *at++ = static_cast<uint16_t>(((c[0] << 6) | (c[1] << 2) | (c[4] >> 2)) & kWordMask);
            *at++ = static_cast<uint16_t>(((c[2] << 6) | (c[3] << 2) | (c[4] & 3)) & kWordMask);
        }
    }
};

}  // namespace

uint32_t C_N434MD4EncDec::EncodeWithAnalysis(int longLength, int shortLength, uint32_t n, const uint16_t* samples,
                                             uint16_t* out, uint32_t capacity, int, int, I_ProgressCallback* progress) {
    m_lastError.clear();
    m_frames = 0;
    m_frameStarts.clear();
    if (!out || (n && !samples) || capacity < uint64_t{4} * n) return 0;
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(n);
    const S_QuarterTapLayout layout = {QuarterTapKernel::E_Chip::N434,
                                       shortLength,
                                       static_cast<uint32_t>(longLength),
                                       false,
                                       true,
                                       kN434Thresholds,
                                       kN434Steps,
                                       N434ChooseFrameLength};
    const SampleReader read = [samples, n](uint32_t first, uint32_t count, uint16_t*) {
        return std::span<const uint16_t>(samples + first, std::min(count, n - first));
    };
    // The words go to `out` only once every frame passed the check; the room past them is never
    // touched.
    const auto words = std::make_unique_for_overwrite<uint16_t[]>(uint64_t{4} * n);
    S_N434Sink sink{this, shortLength, words.get(), &m_frameStarts};

    // A long sound is coded in stretches side by side (QuarterTapStream.h), else in one run; a
    // frame that fails the check is looked for again in one run, which names it.
    const unsigned stretches = StretchCount(n, kQuarterTapLeastStretch, kQuarterTapMostStretches);
    bool failed = false;
    const bool inStretches = stretches > 1 && CodeQuarterTapStretches(layout, read, n, stretches, sink);
    if (inStretches) {
        agent.Step(n);
    } else {
        m_frameStarts.clear();
        sink = S_N434Sink{this, shortLength, words.get(), &m_frameStarts, &agent};
        T_QuarterTapPart<S_N434Sink> run(layout, read, n, 0, 0, sink);
        failed = !run.CodeTo(n);
        sink = run.SinkState();
    }
    m_frames = sink.frames;
    agent.Finish(failed ? 1 : 0);
    if (failed) {
        m_lastError = "frame " + std::to_string(m_frames) + " leaves the chip's prediction range";
        m_frameStarts.clear();
        return 0;
    }
    std::copy(words.get(), words.get() + sink.size, out);
    return static_cast<uint32_t>(sink.size);
}
