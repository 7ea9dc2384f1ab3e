// Coding a stream through an MD4S or N434 kernel (QuarterTapKernel), in one run or in stretches
// side by side (StretchCoding.h). Shared by C_MD4SEncDec and C_N434MD4EncDec.
//
// The frames of a stream lie on a chain: the length of each (65 or short) is chosen from the
// samples where it starts, from the first frame on. Chains that set out from different places
// seldom meet (runs of long frames keep them apart), so a part coding a stretch of its own must
// set out from a frame start of the one run; a walk along the chain with the chooser alone (a few
// per cent of the coding) finds those first. On the chain only the kernel's state differs from
// the one run's, and on speech it meets the one run's within a few hundred samples.
//
// Every frame's place in the output follows from the chain too (its size depends on its length
// alone), so each part writes its frames where the one run puts them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/kernels/SpeechKernels.h"
#include "audio/dsp/StretchCoding.h"
#include "common/Saturate.h"

// What decides the frames of a chip's stream.
struct S_QuarterTapLayout {
    QuarterTapKernel::E_Chip chip;
    int shortLength;
    // Frames are chosen (65 or short) where at least this many samples are left, else short.
    uint32_t chooseFrom;
    // The first frame is long (else chosen as the others are).
    bool firstLong;
    // Frames run to the stream's end, the last ones taking what is left; else the samples short
    // of a short frame are left to the caller.
    bool framesToTheEnd;
    const int32_t* thresholds;
    const int32_t* steps;
    int (*choose)(const int32_t* samples, int count);
};

constexpr int kQuarterTapLong = 65;

// The kernel's value of a sample word, in its 16-times domain.
inline int32_t QuarterTapInside(uint16_t sample) {
    return sample12::ToDomain(std::min<int>(sample, sample12::kFullScale));
}

// The samples of a stream a window at a time, as the reader gives them (where they lie, or read
// into a room of its own); the windows move forwards only. Each walker has its own room, so
// several may read one stream at once when the reader allows it.
class C_QuarterTapSamples {
public:
    C_QuarterTapSamples(const C_MDPCMEncDec::SampleReader& read, uint32_t count) : m_read(read), m_count(count) {}
    uint16_t At(uint32_t at) {
        if (at < m_windowFirst || at - m_windowFirst >= m_window.size()) {
            m_room.resize(std::min(kWindow, m_count - at));
            m_window = m_read(at, static_cast<uint32_t>(m_room.size()), m_room.data());
            m_windowFirst = at;
        }
        return m_window[at - m_windowFirst];
    }
    // The kernel's values of the samples from `at`, a long frame's reach (fewer at the end).
    const int32_t* InsideAt(uint32_t at) {
        const uint32_t k = std::min<uint32_t>(m_count - at, kQuarterTapLong);
        for (uint32_t i = 0; i < k; ++i) m_inside[i] = QuarterTapInside(At(at + i));
        return m_inside;
    }
    uint32_t Count() const { return m_count; }

private:
    static constexpr uint32_t kWindow = 1u << 16;
    const C_MDPCMEncDec::SampleReader& m_read;
    uint32_t m_count;
    std::vector<uint16_t> m_room;
    std::span<const uint16_t> m_window;
    uint32_t m_windowFirst = 0;
    int32_t m_inside[kQuarterTapLong] = {};
};

// The length of the frame that starts at `at` (0: none starts there), `first` for the stream's
// first frame, from the samples there.
inline int QuarterTapFrameLength(const S_QuarterTapLayout& layout, C_QuarterTapSamples& samples, uint32_t at,
                                 bool first) {
    const uint32_t count = samples.Count();
    if (at >= count) return 0;
    const uint32_t left = count - at;
    if (!layout.framesToTheEnd && (count < kQuarterTapLong || left < static_cast<uint32_t>(layout.shortLength)))
        return 0;
    if (first && layout.firstLong) return kQuarterTapLong;
    if (left >= layout.chooseFrom)
        return layout.choose(samples.InsideAt(at), static_cast<int>(std::min<uint32_t>(left, kQuarterTapLong)));
    return static_cast<int>(std::min<uint32_t>(left, static_cast<uint32_t>(layout.shortLength)));
}

// Calls onFrame(start, length) for every frame of the stream in turn, with the chooser alone.
template <class OnFrame>
void WalkQuarterTapFrames(const S_QuarterTapLayout& layout, const C_MDPCMEncDec::SampleReader& read, uint32_t count,
                          OnFrame onFrame) {
    C_QuarterTapSamples samples(read, count);
    for (uint32_t at = 0;;) {
        const int length = QuarterTapFrameLength(layout, samples, at, at == 0);
        if (length == 0) return;
        onFrame(at, length);
        at += static_cast<uint32_t>(length);
    }
}

// One kernel coding a stream from a frame start on.
class C_QuarterTapStream {
public:
    struct S_Frame {
        uint32_t start = 0;
        int length = 0;
        int stepIndex = 0;
        int tap1 = 0;
        int tap2 = 0;
        int zeroCodeSign = 0;
        const int16_t* codes = nullptr;  // codes[0] the companded first sample, then the codes
    };

    C_QuarterTapStream(const S_QuarterTapLayout& layout, const C_MDPCMEncDec::SampleReader& read, uint32_t count,
                       uint32_t from)
        : m_layout(layout), m_kernel(layout.chip), m_samples(read, count), m_handed(from), m_next(from) {}

    // Hands the kernel chunks until every frame that starts before `at` is coded (at the
    // stream's end: every frame), giving each to onFrame(const S_Frame&) in turn; false, at once,
    // when onFrame answers false. No frame that starts at or after `at` comes out before.
    template <class OnFrame>
    bool CodeTo(uint32_t at, OnFrame&& onFrame) {
        const uint32_t count = m_samples.Count();
        if (at >= count) at = UINT32_MAX;
        bool going = true;
        // One kernel call codes at most one frame.
        auto call = [&](int length, const int32_t* chunk) {
            S_Frame frame;
            frame.codes = m_codes;
            const int flags =
                m_kernel.Analyse(&frame.stepIndex, &frame.length, m_codes, length, chunk, m_layout.thresholds,
                                 m_layout.steps, &frame.tap1, &frame.tap2, &frame.zeroCodeSign);
            if (flags & kKernelFrame) {
                frame.start = m_next;
                m_next += static_cast<uint32_t>(frame.length);
                going = onFrame(static_cast<const S_Frame&>(frame));
            }
            return flags;
        };
        while (going && m_next < at) {
            if (!m_ended && m_offered == 0) {
                m_offered = QuarterTapFrameLength(m_layout, m_samples, m_handed, m_handed == 0);
                m_ended = m_offered == 0;
            }
            if (m_offered > 0) {
                // A full buffer codes its oldest chunk first; the chunk goes in on a later call.
                if (call(m_offered, m_samples.InsideAt(m_handed)) & kKernelAccepted) {
                    m_handed += static_cast<uint32_t>(m_offered);
                    m_offered = 0;
                }
                continue;
            }
            // No frame starts further on: the kernel gives out what it holds.
            if (!(call(0, nullptr) & kKernelFrame)) m_next = UINT32_MAX;
        }
        return going;
    }

    // The state the rest of the stream is coded from, besides the samples.
    struct S_Mark {
        QuarterTapKernel::Mark kernel;
        uint32_t handed = 0;
        uint32_t next = 0;
        int offered = 0;
        bool operator==(const S_Mark&) const = default;
    };
    S_Mark StateMark() const { return {m_kernel.StateMark(), m_handed, m_next, m_offered}; }

private:
    const S_QuarterTapLayout& m_layout;
    QuarterTapKernel m_kernel;
    C_QuarterTapSamples m_samples;
    uint32_t m_handed;  // samples handed to the kernel
    uint32_t m_next;    // where the next frame to come out starts
    int m_offered = 0;  // the length of the chunk at m_handed, while the kernel has not taken it
    bool m_ended = false;
    int16_t m_codes[kWnmdpcmMaxChunk] = {};
};

// A part of a stream coded in stretches: a kernel of its own from a frame start on, its frames
// going to a sink that keeps those that start from `keepFrom` on. A sink is a copyable state:
//   bool Put(const S_Frame&, bool keep)  places the frame, writing it where `keep`; false: the
//                                        coding gives up
//   void Skip(int length)                places a frame of that length without it
//   int32_t StateMark() const            what of the sink's state the later frames depend on
//   void Reserve(const Sink& whole)      told the state at the stream's end before parts code
//                                        side by side
template <class Sink>
class T_QuarterTapPart {
public:
    T_QuarterTapPart(const S_QuarterTapLayout& layout, const C_MDPCMEncDec::SampleReader& read, uint32_t count,
                     uint32_t from, uint32_t keepFrom, const Sink& sink)
        : m_stream(layout, read, count, from), m_keepFrom(keepFrom), m_sink(sink) {}
    bool CodeTo(uint32_t at) {
        return m_stream.CodeTo(
            at, [&](const C_QuarterTapStream::S_Frame& f) { return m_sink.Put(f, f.start >= m_keepFrom); });
    }
    struct S_Mark {
        C_QuarterTapStream::S_Mark stream;
        int32_t sink = 0;
        bool operator==(const S_Mark&) const = default;
    };
    S_Mark StateMark() const { return {m_stream.StateMark(), m_sink.StateMark()}; }
    Sink& SinkState() { return m_sink; }

private:
    C_QuarterTapStream m_stream;
    uint32_t m_keepFrom;
    Sink m_sink;
};

// How long sounds are cut: stretches of at least kQuarterTapLeastStretch samples, each part
// setting out kQuarterTapWarmUp samples early and looking for the one run's state every
// kQuarterTapMarkEvery samples over the first kQuarterTapMarkWindow of its stretch.
constexpr uint32_t kQuarterTapLeastStretch = 1u << 16;
constexpr unsigned kQuarterTapMostStretches = 64;
constexpr S_StretchPlan kQuarterTapPlan{.grid = 1, .warmUp = 4096, .markEvery = 512, .window = 1u << 15};

// Codes the stream in `stretches` parts side by side, with the bytes of one run: walks the chain
// first, with `sink` (the one run's sink at the stream's start) following every frame so that
// each part gets the sink's state at its first frame; then codes. `sink` ends as the one run's
// at the stream's end. False (nothing written) when the stretches cannot be laid out, or when
// the one run gives up (what it wrote stays then).
template <class Sink>
bool CodeQuarterTapStretches(const S_QuarterTapLayout& layout, const C_MDPCMEncDec::SampleReader& read, uint32_t count,
                             unsigned stretches, Sink& sink) {
    const std::vector<uint32_t> start = StretchStarts(count, stretches, kQuarterTapPlan);
    if (start.empty()) return false;
    // Each part sets out from the first frame at or after its origin, with the sink's state there.
    std::vector<std::pair<uint32_t, Sink>> from(stretches, {0u, sink});
    unsigned next = 1;
    Sink walked = sink;
    WalkQuarterTapFrames(layout, read, count, [&](uint32_t at, int length) {
        for (; next < stretches && at >= start[next] - kQuarterTapPlan.warmUp; ++next) from[next] = {at, walked};
        walked.Skip(length);
    });
    if (next < stretches) return false;
    sink.Reserve(walked);
    using Part = T_QuarterTapPart<Sink>;
    return CodeInStretches(
        count, stretches, kQuarterTapPlan,
        [&](unsigned j, uint32_t, uint32_t keepFrom) {
            return std::make_unique<Part>(layout, read, count, from[j].first, keepFrom, from[j].second);
        },
        [&](Part& end) { sink = end.SinkState(); });
}
