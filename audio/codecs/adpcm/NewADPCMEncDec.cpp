#include "audio/codecs/adpcm/NewADPCMEncDec.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/dsp/ChipAdpcm.h"
#include "audio/kernels/SpeechKernels.h"
#include "audio/dsp/StretchCoding.h"
#include "common/ProgressCallback.h"
#include "common/Saturate.h"

namespace {

using sample12::kMidpoint;
constexpr int kLeadInCodes = 6;
constexpr int kDecodeChunk = 512;
// Calls without input after the last chunk; the kernel holds at most two chunks.
constexpr int kFlushCalls = 100;
constexpr auto& kIndexAdjust = kChipAdpcmIndexAdjust;

}  // namespace

C_NewADPCMEncDec::C_NewADPCMEncDec() : C_ADPCMEncDec(12, 64) {}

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

void C_NewADPCMEncDec::DecodeStepsFrom(const int16_t* codes, uint32_t count, uint16_t* out, uint8_t* steps,
                                       int32_t& blockStep, int32_t& blockValue) {
    int step = blockStep;
    int32_t value = blockValue;
    for (uint32_t i = 0; i < count; ++i) {
        const int nibble = codes[i] & 15;
        value += kNewAdpcmDeltas[static_cast<size_t>(step)][static_cast<size_t>(nibble)];
        step = std::clamp(step + kIndexAdjust[nibble & 7], 0, kNewAdpcmSteps - 1);
        if (steps != nullptr) steps[i] = static_cast<uint8_t>(step);
        if (out != nullptr) out[i] = static_cast<uint16_t>(Saturate12(value + kMidpoint));
    }
    blockStep = step;
    blockValue = value;
}

namespace {

// Drives a kernel over a sample array as a whole encode does: each call puts in the next chunk
// of up to 512 samples (and codes the one before once enough is buffered), then calls without
// input flush the rest. A run may stop between calls and go on later: the calls stay the same.
class KernelRun {
public:
    KernelRun(NewAdpcmKernel& kernel, const C_ADPCMEncDec::WordReader& read, uint32_t origin, uint32_t count)
        : m_kernel(&kernel), m_read(&read), m_origin(origin), m_count(count) {}

    // Goes on until `until` samples are coded or the stream is flushed, handing every frame to
    // onFrame(codes, count); false as soon as onFrame answers false.
    template <class OnFrame>
    bool Until(uint32_t until, OnFrame onFrame) {
        int16_t codes[kNewAdpcmMaxChunk];
        while (Wants(until)) {
            if (!Feed()) continue;
            int stepIndex = 0, length = 0;
            m_kernel->Code(&stepIndex, &length, codes);
            if (!Deliver(codes, length, onFrame)) return false;
        }
        return true;
    }

    // One call in two halves, for runs that go side by side: whether calls are left before
    // `until` samples are coded; the call's input put in (true when the kernel is to code a
    // frame now); the frame coded handed to onFrame.
    bool Wants(uint32_t until) const { return m_extraCalls < kFlushCalls && m_produced < until; }
    bool Feed() {
        int flags = 0;
        if (m_fed < m_count) {
            int32_t chunk[kNewAdpcmMaxChunk] = {};
            const int n = static_cast<int>(std::min<uint32_t>(kNewAdpcmMaxChunk, m_count - m_fed));
            const uint16_t* words = WordsAt(m_fed, static_cast<uint32_t>(n));
            for (int i = 0; i < n; ++i) chunk[i] = static_cast<int32_t>(words[i]) - kMidpoint;
            flags = m_kernel->Take(n, chunk);
            if (flags & kKernelAccepted) m_fed += static_cast<uint32_t>(n);
            else if (!(flags & kKernelFrame)) flags = m_kernel->Take(0, nullptr);
        } else {
            flags = m_kernel->Take(0, nullptr);
            ++m_extraCalls;
        }
        return (flags & kKernelFrame) != 0;
    }
    template <class OnFrame>
    bool Deliver(const int16_t* codes, int length, OnFrame onFrame) {
        const uint32_t take = std::min<uint32_t>(static_cast<uint32_t>(length), m_count - m_produced);
        if (!onFrame(codes, take)) return false;
        m_produced += take;
        return true;
    }
    uint32_t Produced() const { return m_produced; }
    NewAdpcmKernel& Kernel() const { return *m_kernel; }

private:
    // The words of samples [at, at + n) of the run, read a window at a time (a sound on file is
    // read in large pieces, not a chunk a call).
    const uint16_t* WordsAt(uint32_t at, uint32_t n) {
        if (at < m_windowFirst || at + n > m_windowFirst + m_windowCount) {
            m_window.resize(kWindowWords);
            m_windowFirst = at;
            m_windowCount = std::min(kWindowWords, m_count - at);
            (*m_read)(m_origin + at, m_windowCount, m_window.data());
        }
        return m_window.data() + (at - m_windowFirst);
    }

    static constexpr uint32_t kWindowWords = 64 * kNewAdpcmMaxChunk;
    NewAdpcmKernel* m_kernel;
    const C_ADPCMEncDec::WordReader* m_read;  // sample i of the run is word m_origin + i
    uint32_t m_origin;
    uint32_t m_count;
    std::vector<uint16_t> m_window;  // words of samples [m_windowFirst, m_windowFirst + m_windowCount)
    uint32_t m_windowFirst = 0;
    uint32_t m_windowCount = 0;
    uint32_t m_fed = 0;
    uint32_t m_produced = 0;
    int m_extraCalls = 0;
};

// Code k of a stream of nibbles, two to a byte with the even code high, as PutCode stores it.
void PutNibble(uint8_t* out, uint32_t k, int code) {
    if ((k & 1) == 0) out[k / 2] = static_cast<uint8_t>((code & 15) << 4);
    else out[k / 2] = static_cast<uint8_t>(out[k / 2] | (code & 15));
}

int NibbleAt(const uint8_t* data, uint32_t k) { return (k & 1) ? data[k / 2] & 15 : data[k / 2] >> 4; }

// The block decoder's walk over codes [from, to) of a nibble stream from step index `step`: the
// step index after each code (into log[k] when there is a log) and the sum of the deltas added.
int64_t WalkSteps(const uint8_t* nibbles, uint32_t from, uint32_t to, int& step, uint8_t* log) {
    int64_t sum = 0;
    for (uint32_t k = from; k < to; ++k) {
        const int nibble = NibbleAt(nibbles, k);
        sum += kNewAdpcmDeltas[static_cast<size_t>(step)][static_cast<size_t>(nibble)];
        step = std::clamp(step + kIndexAdjust[nibble & 7], 0, kNewAdpcmSteps - 1);
        if (log != nullptr) log[k] = static_cast<uint8_t>(step);
    }
    return sum;
}

// WalkSteps, also telling mark(k, sum, step) the sum of the deltas before code k and the step
// index then for every k in (from, to] that is a multiple of `every`.
template <class Mark>
int64_t WalkStepsMarked(const uint8_t* nibbles, uint32_t from, uint32_t to, int& step, uint8_t* log, uint32_t every,
                        Mark mark) {
    int64_t sum = 0;
    for (uint32_t at = from; at < to;) {
        const auto next = static_cast<uint32_t>(std::min<uint64_t>(to, (uint64_t{at} / every + 1) * every));
        sum += WalkSteps(nibbles, at, next, step, log);
        if (next % every == 0) mark(next, sum, step);
        at = next;
    }
    return sum;
}

// The step index after a code rises or stays with the index before it (an added step, clamped),
// so once the walks from the lowest and the highest index meet, a walk from any index is there
// too. The place after `from` where they meet (`to` when they do not), with the index there.
uint32_t WalksMeet(const uint8_t* nibbles, uint32_t from, uint32_t to, int& step) {
    int low = 0, high = kNewAdpcmSteps - 1;
    uint32_t k = from;
    for (; k < to && low != high; ++k) {
        const int adjust = kIndexAdjust[NibbleAt(nibbles, k) & 7];
        low = std::clamp(low + adjust, 0, kNewAdpcmSteps - 1);
        high = std::clamp(high + adjust, 0, kNewAdpcmSteps - 1);
    }
    step = low;
    return low == high ? k : to;
}

// The block decoder's walk over codes [first, first + count) from (step, value), in `parts` parts
// side by side: part 0 from the true state; each later part from where the walks from every index
// meet in it (WalksMeet). Then, in order, the true walk covers each part up to that place, where
// it has the part's state: the log, the step index and the value are the one walk's, whatever the
// timing. A part whose walks never meet is walked whole in order. `marks[k / every]` and
// `stepMarks[k / every]` receive the value and the step index before code k for every k in
// (first, first + count] that is a multiple of `every`.
void WalkStepsInParts(const uint8_t* nibbles, uint32_t first, uint32_t count, unsigned parts, int& step, int32_t& value,
                      uint8_t* log, uint32_t every, std::vector<int32_t>& marks, std::vector<uint8_t>& stepMarks) {
    struct S_Mark {
        uint32_t k = 0;
        int64_t sum = 0;  // from met to code k
        int step = 0;
    };
    struct S_Part {
        uint32_t start = 0, end = 0;
        uint32_t met = 0;  // the codes [met, end) are walked and logged, their sum and end index below
        int64_t sum = 0;
        int endStep = 0;
        std::vector<S_Mark> marks;
    };
    std::vector<S_Part> part(std::max(1u, parts));
    for (size_t j = 0; j < part.size(); ++j) {
        part[j].start = first + static_cast<uint32_t>(uint64_t{count} * j / part.size());
        part[j].end = first + static_cast<uint32_t>(uint64_t{count} * (j + 1) / part.size());
        part[j].met = part[j].end;  // nothing walked yet
    }
    auto walkLater = [&](S_Part& p) {
        int at = 0;
        const uint32_t met = WalksMeet(nibbles, p.start, p.end, at);
        if (met == p.end) return;
        p.sum = WalkStepsMarked(nibbles, met, p.end, at, log, every, [&](uint32_t k, int64_t sum, int at) {
            p.marks.push_back({k, sum, at});
        });
        p.endStep = at;
        p.met = met;
    };
    // The later parts go to a thread per processor; the calling thread walks the first and then
    // helps.
    platform::ShareOut(
        part.size(),
        [&] {
            S_Part& p0 = part[0];
            int at = step;
            p0.sum = WalkStepsMarked(nibbles, p0.start, p0.end, at, log, every, [&](uint32_t k, int64_t sum, int at) {
                p0.marks.push_back({k, sum, at});
            });
            p0.endStep = at;
            p0.met = p0.start;
            return true;
        },
        [&](size_t j) { walkLater(part[j]); });
    // The deltas are added as the one walk's int32 value would wrap.
    const auto wrapped = [](uint64_t sum) { return static_cast<int32_t>(static_cast<uint32_t>(sum)); };
    marks.assign((uint64_t{first} + count) / every + 1, 0);
    stepMarks.assign(marks.size(), 0);
    const auto mark = [&](uint32_t k, uint64_t sum, int at) {
        marks[k / every] = wrapped(sum);
        stepMarks[k / every] = static_cast<uint8_t>(at);
    };
    uint64_t total = static_cast<uint32_t>(value);
    for (const S_Part& p : part) {
        const uint64_t before = total;
        total += static_cast<uint64_t>(WalkStepsMarked(
            nibbles, p.start, p.met, step, log, every,
            [&](uint32_t k, int64_t sum, int at) { mark(k, before + static_cast<uint64_t>(sum), at); }));
        for (const S_Mark& m : p.marks) mark(m.k, total + static_cast<uint64_t>(m.sum), m.step);
        if (p.met < p.end) {
            total += static_cast<uint64_t>(p.sum);
            step = p.endStep;
        }
    }
    value = wrapped(total);
}

// Long sounds are coded in stretches side by side (StretchCoding.h), on the kernel's chunk grid.
constexpr uint32_t kWarmUp = 32 * kNewAdpcmMaxChunk;
constexpr uint32_t kMarkEvery = 8 * kNewAdpcmMaxChunk;
constexpr uint32_t kLeastStretch = 128 * kNewAdpcmMaxChunk;
constexpr unsigned kMostStretches = 8;

// One stretch's kernel and its run over the samples from `origin` on, writing nibbles.
class KernelPart {
public:
    KernelPart(NewAdpcmKernel* kernel, const C_ADPCMEncDec::WordReader& read, uint32_t count, uint32_t origin,
               uint32_t keepFrom, uint8_t* out, uint32_t firstCode)
        : m_run(*kernel, read, origin, count - origin),
          m_count(count),
          m_origin(origin),
          m_keepFrom(keepFrom),
          m_out(out),
          m_firstCode(firstCode) {}
    // A part with a fresh kernel of its own.
    KernelPart(const C_ADPCMEncDec::WordReader& read, uint32_t count, uint32_t origin, uint32_t keepFrom, uint8_t* out,
               uint32_t firstCode)
        : KernelPart(&m_own, read, count, origin, keepFrom, out, firstCode) {
        m_own.Init();
    }
    bool CodeTo(uint32_t at) {
        return m_run.Until(Until(at), [&](const int16_t* codes, uint32_t n) { return Put(codes, n); });
    }
    // Both parts on to their places, the frames both have due coded side by side.
    static std::pair<bool, bool> CodeSideBySide(KernelPart& a, uint32_t atA, KernelPart& b, uint32_t atB) {
        const uint32_t untilA = a.Until(atA), untilB = b.Until(atB);
        int16_t codesA[kNewAdpcmMaxChunk], codesB[kNewAdpcmMaxChunk];
        while (a.m_run.Wants(untilA) && b.m_run.Wants(untilB)) {
            const bool dueA = a.m_run.Feed(), dueB = b.m_run.Feed();
            int stepA = 0, lengthA = 0, stepB = 0, lengthB = 0;
            if (dueA && dueB)
                NewAdpcmKernel::CodeSideBySide(a.m_run.Kernel(), &stepA, &lengthA, codesA, b.m_run.Kernel(), &stepB,
                                               &lengthB, codesB);
            else if (dueA) a.m_run.Kernel().Code(&stepA, &lengthA, codesA);
            else if (dueB) b.m_run.Kernel().Code(&stepB, &lengthB, codesB);
            if (dueA) a.m_run.Deliver(codesA, lengthA, [&](const int16_t* c, uint32_t n) { return a.Put(c, n); });
            if (dueB) b.m_run.Deliver(codesB, lengthB, [&](const int16_t* c, uint32_t n) { return b.Put(c, n); });
        }
        // The one with more to go goes on alone.
        const bool okA = a.CodeTo(atA);
        return {okA, b.CodeTo(atB)};
    }
    NewAdpcmKernel::Mark StateMark() const { return m_run.Kernel().StateMark(); }

private:
    uint32_t Until(uint32_t at) const { return at == m_count ? UINT32_MAX : at - m_origin; }
    bool Put(const int16_t* codes, uint32_t n) {
        const uint32_t first = m_origin + m_run.Produced();
        for (uint32_t i = 0; i < n; ++i)
            if (first + i >= m_keepFrom) PutNibble(m_out, m_firstCode + first + i, codes[i]);
        return true;
    }

    NewAdpcmKernel m_own;
    KernelRun m_run;
    uint32_t m_count, m_origin, m_keepFrom;
    uint8_t* m_out;
    uint32_t m_firstCode;
};

}  // namespace

template <class OnFrame>
bool C_NewADPCMEncDec::RunKernel(NewAdpcmKernel& kernel, const WordReader& read, uint32_t sampleCount,
                                 OnFrame onFrame) {
    uint8_t steps[kNewAdpcmMaxChunk];
    KernelRun run(kernel, read, 0, sampleCount);
    return run.Until(UINT32_MAX, [&](const int16_t* codes, uint32_t count) {
        DecodeSteps(codes, count, nullptr, steps);
        return onFrame(codes, steps, count);
    });
}

bool C_NewADPCMEncDec::EncodeStretches(NewAdpcmKernel& kernel, const WordReader& read, uint32_t sampleCount,
                                       uint8_t* out, uint32_t firstCode, unsigned stretches) {
    return CodeInStretches(
        sampleCount, stretches, kNewAdpcmMaxChunk, kWarmUp, kMarkEvery,
        [&](unsigned j, uint32_t origin, uint32_t keepFrom) {
            return j == 0 ? std::make_unique<KernelPart>(&kernel, read, sampleCount, 0, 0, out, firstCode)
                          : std::make_unique<KernelPart>(read, sampleCount, origin, keepFrom, out, firstCode);
        });
}

void C_NewADPCMEncDec::Analyse(const uint16_t* samples, uint32_t sampleCount) {
    m_codes.assign(sampleCount, 0);
    m_stepIndexes.assign(sampleCount, 0);
    size_t produced = 0;
    RunKernel(NewAdpcmProcessKernel(), ArrayReader(samples), sampleCount,
              [&](const int16_t* codes, const uint8_t* steps, uint32_t count) {
                  std::copy(codes, codes + count, m_codes.begin() + static_cast<std::ptrdiff_t>(produced));
                  std::copy(steps, steps + count, m_stepIndexes.begin() + static_cast<std::ptrdiff_t>(produced));
                  produced += count;
                  return true;
              });
}

uint32_t C_NewADPCMEncDec::Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity,
                                  int flags, I_ProgressCallback* progress) {
    if (sampleCount > 0 && samples == nullptr) {
        Init(sampleCount, flags);
        NewCodeLog(static_cast<size_t>(sampleCount) + kLeadInCodes + kEndSequenceMax);
        return 0;
    }
    return EncodeWords(sampleCount, ArrayReader(samples), out, capacity, flags, progress);
}

uint32_t C_NewADPCMEncDec::EncodeWords(uint32_t sampleCount, const WordReader& read, uint8_t* out, uint32_t capacity,
                                       int flags, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(sampleCount);
    Init(sampleCount, flags);
    // One entry per code: the lead-in, one code per sample and the end sequence.
    NewCodeLog(static_cast<size_t>(sampleCount) + kLeadInCodes + kEndSequenceMax);
    m_valueMarks.clear();
    m_stepMarks.clear();
    if (out == nullptr) return 0;

    uint32_t codeIndex = 0;
    auto fail = [&] {
        agent.Finish(0);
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
    // A kernel of this encode's own: encodes of several codecs may run at once.
    NewAdpcmKernel kernel;
    kernel.Init();
    if (m_leadIn) {
        const uint16_t fullScale[kLeadInCodes] = {4095, 4095, 4095, 4095, 4095, 4095};
        if (!RunKernel(kernel, ArrayReader(fullScale), kLeadInCodes, put)) return fail();
    }
    // The stretches' kernels never give up, so a false answer can only come before any coding.
    // Two stretches side by side on a thread code faster than one (the search waits on its own
    // picks), so one processor gets two.
    const unsigned stretches = StretchCount(sampleCount, kLeastStretch, kMostStretches, 2);
    if (stretches > 1 && (uint64_t{codeIndex} + sampleCount + 1) / 2 <= capacity &&
        EncodeStretches(kernel, read, sampleCount, out, codeIndex, stretches)) {
        // The block decoder, the step log and the last byte written, as code by code.
        const uint64_t end = uint64_t{codeIndex} + sampleCount;
        uint8_t* log = m_codeLog.size() >= end ? m_codeLog.data() : nullptr;
        int step = m_blockStep;
        WalkStepsInParts(out, codeIndex, sampleCount, stretches, step, m_blockValue, log, kValueMarkEvery, m_valueMarks,
                         m_stepMarks);
        m_blockStep = step;
        codeIndex += sampleCount;
        m_lastBytePos = static_cast<int32_t>((codeIndex - 1) / 2);
    } else if (!RunKernel(kernel, read, sampleCount, put)) {
        return fail();
    }
    agent.Step(sampleCount);

    m_predicted = m_blockValue;
    m_stepIndex = static_cast<uint16_t>(m_blockStep);
    if (!PutEndSequence(out, capacity, codeIndex)) return fail();
    agent.Finish(0);
    return codeIndex == 0 ? 0 : static_cast<uint32_t>(m_lastBytePos) + 1;
}

void C_NewADPCMEncDec::DecodeFrom(const uint8_t* data, uint32_t first, uint32_t count, uint16_t* out, uint8_t* steps) {
    DecodeFromState(data, first, count, out, steps, m_blockStep, m_blockValue);
}

void C_NewADPCMEncDec::DecodeFromState(const uint8_t* data, uint32_t first, uint32_t count, uint16_t* out,
                                       uint8_t* steps, int32_t& step, int32_t& value) const {
    int16_t codes[kDecodeChunk];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(kDecodeChunk, count - done);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t k = first + done + i;
            codes[i] = static_cast<int16_t>((k & 1) ? data[k / 2] & 15 : data[k / 2] >> 4);
        }
        DecodeStepsFrom(codes, n, out != nullptr ? out + done : nullptr, steps != nullptr ? steps + done : nullptr,
                        step, value);
        done += n;
        // The encoder's own record of the step index wins when this object coded the stream.
        const uint32_t last = first + done - 1;
        if (last < m_codeLog.size()) step = m_codeLog[last];
    }
}

uint32_t C_NewADPCMEncDec::Decode(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t outBytes,
                                  I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    Reset();
    const uint64_t available = 2 * static_cast<uint64_t>(length);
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
    return 2 * done;
}
