// The blocks an APM file holds after its codes (decoded samples, trace, source words), made piece
// by piece on threads of their own while the calling thread writes them at their places through
// one SafeReplace: the file's bytes are those of the one-thread writer, whatever the timing.
//
//   C_BlockPieces pieces(codec, codes, codeCount, codec.GetCodeLog(), samples, count, makeCodec);
//   std::optional<bool> written = pieces.WriteAll(out, 2, blocksOffset, {{0, header}, {76, codes}});
//   if (!written) ...;  // no thread to be had: nothing written, write the blocks in order instead
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "common/LeBytes.h"
#include "common/ZeroedBytes.h"
#include "platform/Processors.h"
#include "platform/SafeReplace.h"

namespace apm_blocks {

// The blocks after the codes (decoded samples, trace, source words) made piece by piece on
// threads of their own while the calling thread writes the pieces in file order, and what comes
// before them whenever the next piece is not made yet. The decoded
// samples are one chain of decoding, made in turn on one thread by the codec that coded them, as
// the one-thread writer does. A trace decoded again (no code log) starts each piece from the
// state the chain had there, which gives the steps a fresh decode of all the codes gives; the
// source pieces need nothing before them. So the bytes are the same whatever the timing.
// A codec that decodes from a state given and sets the step index from its code log at every 512
// codes (NewADPCM) needs no chain: each piece starts with the log's step and the value before it,
// which its coder marked, or else the sums of the pieces before it give, each sum decoded apart
// first. Where its coder marked the step index too and kept no log, each piece's decoding also
// gives its part of the trace, written at its place beside it. A codec whose encoder left the
// state expected at the pieces' starts (6-bit) has its pieces decoded apart from those; the
// calling thread takes a piece only when it started from the state the piece before ended with,
// and decodes it again from that state itself when not.
template <class Codec>
class C_BlockPieces {
public:
    // Codecs whose decoding can resume from a state it reached decode the trace in pieces; the
    // others need the code log.
    static constexpr bool kResumes = requires(Codec & c) { c.ResumeDecodeAt(0, 0); };
    static constexpr bool kDecodesFromState = requires(const Codec& c, int32_t& state) {
        c.DecodeFromState(nullptr, 0u, 0u, nullptr, nullptr, state, state);
    };
    static constexpr bool kMarked = kResumes && requires(const Codec& c) { c.DecodeMarks(); };
    static constexpr bool kValueMarked = requires(const Codec& c) { c.ValueMarks(); };
    static constexpr bool kStepMarked = kValueMarked && requires(const Codec& c) { c.StepMarks(); };

    // True when the decoded pieces can be made apart: from the code log, or without one from the
    // values and step indexes the coder marked at every piece's start.
    static bool DecodesApart(const Codec& codec, const uint8_t* log, uint32_t codeCount) {
        if constexpr (kDecodesFromState) return log != nullptr || MarksEveryPiece(codec, codeCount);
        return false;
    }

    // `tracer` makes a fresh codec of the coding class (for a trace decoded again).
    C_BlockPieces(Codec& codec, std::span<const uint8_t> codes, uint32_t codeCount, const uint8_t* log,
                  const C_ADPCMEncDec::WordReader& samples, uint32_t count,
                  std::function<std::unique_ptr<C_ADPCMEncDec>()> tracer)
        : m_codec(codec),
          m_codes(codes),
          m_codeCount(codeCount),
          m_log(log),
          m_samples(samples),
          m_count(count),
          m_tracer(std::move(tracer)),
          m_codePieces((codeCount + kBigPiece - 1) / kBigPiece),
          m_apart(DecodesApart(codec, log, codeCount)),
          m_traceAlong(m_apart && log == nullptr),
          m_sourceFrom((m_traceAlong ? 1 : 2) * m_codePieces),
          m_total(m_sourceFrom + (count + kBigPiece - 1) / kBigPiece),
          m_checkpoints(log ? 0 : m_codePieces),
          m_marked(!m_apart && !log && HasMarks(codec)),
          m_next(m_apart || m_marked ? 0 : m_codePieces) {
        if (m_apart) {
            m_sums.resize(m_codePieces);
            if (TakeValueMarks(codec)) m_nextSum = m_summed = m_codePieces;
            if (m_traceAlong) TakeStepMarks(codec);
        }
    }

    // What comes before the blocks: bytes and their place in the file.
    struct S_Lead {
        uint64_t offset = 0;
        std::span<const uint8_t> bytes;
    };

    // Writes every piece in order from `blocksAt` on (out.WriteAt), made by `workers` threads
    // (and the chain's, or one more where there is no chain), and `lead` a stretch at a time while
    // the next piece is not made yet (the rest after the pieces); false when a write failed (or
    // the work threw: that is thrown again here, once every thread is joined), nothing when the
    // threads could not be had (nothing written then).
    std::optional<bool> WriteAll(platform::SafeReplace& out, unsigned workers, uint64_t blocksAt,
                                 std::vector<S_Lead> lead) {
        // One row for every slot's bytes: its pages are touched first by the threads that fill
        // them, not cleared here before any piece is made.
        m_slots.resize(4 * size_t{workers + 1});
        const size_t slotBytes = (m_traceAlong ? 3 : 2) * size_t{kBigPiece};
        m_slotBytes.assign(m_slots.size() * slotBytes);
        for (size_t k = 0; k < m_slots.size(); ++k) m_slots[k].bytes = m_slotBytes.data() + k * slotBytes;
        bool ok = true;
        {
            platform::JoiningThreads threads;
            // However this scope is left, the threads are told to stop before they are joined.
            struct S_StopFirst {
                C_BlockPieces* self;
                ~S_StopFirst() { self->Stop(); }
            } stopFirst{this};
            const bool chain = !m_apart && !m_marked;
            if (chain && !threads.Start([this] { Guarded([this] { Chain(); }); })) return std::nullopt;
            unsigned started = 0;
            for (unsigned w = 0; w < workers + (chain ? 0 : 1); ++w)
                started += threads.Start([this] { Guarded([this] { Work(); }); });
            if (started == 0) return std::nullopt;
            // The lead, a stretch at a time: false when a write failed.
            size_t part = 0;
            uint64_t partDone = 0;
            auto writeLeadStretch = [&] {
                while (part < lead.size() && partDone == lead[part].bytes.size()) {
                    ++part;
                    partDone = 0;
                }
                if (part == lead.size()) return true;
                const size_t n = std::min<uint64_t>(kLeadStretch, lead[part].bytes.size() - partDone);
                const bool written = out.WriteAt(lead[part].offset + partDone, lead[part].bytes.data() + partDone, n);
                partDone += n;
                return written;
            };
            auto leadLeft = [&] {
                return part + 1 < lead.size() || (part < lead.size() && partDone < lead[part].bytes.size());
            };
            uint64_t at = blocksAt;
            uint64_t traceAt = blocksAt + 2 * uint64_t{m_codeCount};  // a trace made along
            for (uint32_t i = 0; i < m_total && ok; ++i) {
                S_Slot* slot = nullptr;
                for (bool made = false; ok && !made;) {
                    {
                        std::unique_lock<std::mutex> hold(m_mutex);
                        const auto ready = [&] { return m_stopped || SlotOf(i).piece == i + 1; };
                        if (!leadLeft()) m_changed.wait(hold, ready);
                        made = ready();
                        if (SlotOf(i).piece == i + 1) slot = &SlotOf(i);
                    }
                    if (!made) ok = writeLeadStretch();
                }
                if (slot && m_marked && i < m_codePieces) TakeMarked(i, *slot);
                ok = ok && slot && out.WriteAt(at, slot->data, slot->size);
                if (slot) at += slot->size;
                if (ok && slot && slot->traceSize > 0) {
                    ok = out.WriteAt(traceAt, slot->data + slot->size, slot->traceSize);
                    traceAt += slot->traceSize;
                }
                if (m_traceAlong && i + 1 == m_codePieces) at = traceAt;  // the source block follows
                std::lock_guard<std::mutex> hold(m_mutex);
                m_written = i + 1;
                m_changed.notify_all();
            }
            while (ok && leadLeft()) ok = writeLeadStretch();
        }  // every thread is stopped and joined here
        if (m_failure) std::rethrow_exception(m_failure);
        return ok && m_written == m_total;
    }

private:
    // Pieces this many codes (or samples) long: few hand-overs between the threads.
    static constexpr uint32_t kBigPiece = 1u << 18;
    // The lead is written this many bytes at a time between the pieces.
    static constexpr uint64_t kLeadStretch = uint64_t{1} << 20;

    struct S_Checkpoint {
        int predicted = 0;
        int stepIndex = 0;
        bool operator==(const S_Checkpoint&) const = default;
    };
    struct S_Slot {
        uint8_t* bytes = nullptr;  // 2 * kBigPiece bytes of m_slotBytes (3 with a trace made along)
        const uint8_t* data = nullptr;
        size_t size = 0;
        size_t traceSize = 0;     // a trace made along: its bytes follow the decoded ones
        uint32_t piece = 0;       // the piece it holds, plus one; 0 while it is being made
        S_Checkpoint start, end;  // a decoded piece made apart from a mark: the states before and after
    };

    static bool HasMarks(const Codec& codec) {
        if constexpr (kMarked) return !codec.DecodeMarks().empty();
        return false;
    }
    // Decoded apart: the value every piece starts with, from the values its coder's walk over
    // the codes marked; false (nothing taken) when a piece starts where no mark is.
    bool TakeValueMarks(const Codec& codec) {
        if constexpr (kValueMarked) {
            constexpr uint32_t every = kBigPiece / Codec::kValueMarkEvery;
            static_assert(every * Codec::kValueMarkEvery == kBigPiece, "pieces start on marks");
            const auto& marks = codec.ValueMarks();
            if (m_codePieces == 0 || size_t{m_codePieces - 1} * every >= marks.size()) return false;
            for (uint32_t piece = 0; piece < m_codePieces; ++piece) m_sums[piece] = marks[size_t{piece} * every];
            return true;
        }
        return false;
    }
    static bool MarksEveryPiece(const Codec& codec, uint32_t codeCount) {
        if constexpr (kStepMarked) {
            constexpr uint32_t every = kBigPiece / Codec::kValueMarkEvery;
            const uint32_t pieces = (codeCount + kBigPiece - 1) / kBigPiece;
            const size_t needed = pieces == 0 ? 0 : size_t{pieces - 1} * every + 1;
            return pieces > 0 && codec.ValueMarks().size() >= needed && codec.StepMarks().size() >= needed;
        }
        return false;
    }
    // No code log: the step index every piece starts with, from its coder's marks.
    void TakeStepMarks(const Codec& codec) {
        if constexpr (kStepMarked) {
            constexpr uint32_t every = kBigPiece / Codec::kValueMarkEvery;
            m_stepStarts.resize(m_codePieces);
            for (uint32_t piece = 0; piece < m_codePieces; ++piece)
                m_stepStarts[piece] = codec.StepMarks()[size_t{piece} * every];
        }
    }
    // The state the encoder left for the start of `piece` (Reset's for the first).
    S_Checkpoint MarkOf(uint32_t piece) const {
        if constexpr (kMarked) {
            constexpr uint32_t every = kBigPiece / Codec::kDecodeMarkEvery;
            static_assert(every * Codec::kDecodeMarkEvery == kBigPiece, "pieces start on marks");
            const auto& marks = m_codec.DecodeMarks();
            if (piece > 0 && size_t{piece} * every < marks.size()) {
                const auto& mark = marks[size_t{piece} * every];
                return {mark.predicted, mark.stepIndex};
            }
        }
        return m_resetState;
    }
    // Decodes codes [first, first + n) with `codec` from `start`: the samples to out, the step
    // index after each code to steps when given; answers the state after them.
    static S_Checkpoint DecodeAt(Codec& codec, std::span<const uint8_t> codes, S_Checkpoint start, uint32_t first,
                                 uint32_t n, uint16_t* out, uint8_t* steps) {
        if constexpr (kResumes) {
            codec.Reset();
            codec.ResumeDecodeAt(start.predicted, start.stepIndex);
            codec.DecodeFrom(codes.data(), first, n, out, steps);
            return {codec.Predicted(), codec.StepIndex()};
        }
        throw std::logic_error("no way to resume decoding");
    }
    // The calling thread's check of a decoded piece made apart: it stands when it started from the
    // state the pieces before ended with, else it is decoded again from that state here.
    void TakeMarked(uint32_t piece, S_Slot& slot) {
        if (slot.start != m_true) {
            const uint32_t first = piece * kBigPiece, n = std::min(kBigPiece, m_codeCount - first);
            m_again.resize(kBigPiece);
            if (!m_againCodec) m_againCodec = m_tracer();
            auto& again = dynamic_cast<Codec&>(*m_againCodec);
            slot.end = DecodeAt(again, m_codes, m_true, first, n, m_again.data(), nullptr);
            for (uint32_t k = 0; k < n; ++k) le::Put16(slot.bytes + 2 * k, m_again[k]);
            slot.data = slot.bytes;
        }
        std::lock_guard<std::mutex> hold(m_mutex);
        m_checkpoints[piece] = m_true;
        m_true = slot.end;
        m_chain = piece + 1;
        m_changed.notify_all();
    }

    S_Slot& SlotOf(uint32_t piece) { return m_slots[piece % m_slots.size()]; }

    S_Checkpoint ResetState() {
        std::unique_ptr<C_ADPCMEncDec> fresh = m_tracer();
        fresh->Reset();
        return {fresh->Predicted(), fresh->StepIndex()};
    }

    void Stop() {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

    template <class Fn>
    void Guarded(Fn fn) {
        try {
            fn();
        } catch (...) {
            std::lock_guard<std::mutex> hold(m_mutex);
            if (!m_failure) m_failure = std::current_exception();
            m_stopped = true;
            m_changed.notify_all();
        }
    }

    // Waits until the slot of `piece` is free (the piece it held has been written); null when stopped.
    S_Slot* FreeSlot(uint32_t piece) {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_changed.wait(hold, [&] { return m_stopped || m_written + m_slots.size() > piece; });
        if (m_stopped) return nullptr;
        SlotOf(piece).piece = 0;
        return &SlotOf(piece);
    }

    void Made(S_Slot& slot, uint32_t piece, bool chain) {
        std::lock_guard<std::mutex> hold(m_mutex);
        slot.piece = piece + 1;
        if (chain) m_chain = piece + 1;
        m_changed.notify_all();
    }

    // The decoded samples, piece after piece.
    void Chain() {
        std::vector<uint16_t> words(kBigPiece);
        m_codec.Reset();
        for (uint32_t i = 0; i < m_codePieces; ++i) {
            S_Slot* slot = FreeSlot(i);
            if (!slot) return;
            const uint32_t first = i * kBigPiece, n = std::min(kBigPiece, m_codeCount - first);
            if (!m_log) m_checkpoints[i] = {m_codec.Predicted(), m_codec.StepIndex()};
            m_codec.DecodeFrom(m_codes.data(), first, n, words.data(), nullptr);
            for (uint32_t k = 0; k < n; ++k) le::Put16(slot->bytes + 2 * k, words[k]);
            slot->data = slot->bytes;
            slot->size = 2 * size_t{n};
            Made(*slot, i, true);
        }
    }

    // The step index a piece apart starts with: the code log's after the code before (0 first),
    // or with no log its coder's mark.
    int32_t StepBefore(uint32_t first) const {
        if (!m_log) return m_stepStarts[first / kBigPiece];
        return first == 0 ? 0 : m_log[first - 1];
    }

    // Decoded apart: each piece's sum first; the last worker to finish one turns them into the
    // value every piece starts with.
    bool SumPieces() {
        for (;;) {
            uint32_t piece = 0;
            {
                std::lock_guard<std::mutex> hold(m_mutex);
                if (m_stopped) return false;
                if (m_nextSum >= m_codePieces) break;
                piece = m_nextSum++;
            }
            if constexpr (kDecodesFromState) {
                const uint32_t first = piece * kBigPiece, n = std::min(kBigPiece, m_codeCount - first);
                int32_t step = StepBefore(first), value = 0;
                m_codec.DecodeFromState(m_codes.data(), first, n, nullptr, nullptr, step, value);
                m_sums[piece] = value;
            }
            std::lock_guard<std::mutex> hold(m_mutex);
            if (++m_summed == m_codePieces) {
                // The one decoder's int32 value, wrapping as it would: each piece starts with the
                // sum of all before it (from 0 after Reset).
                uint32_t value = 0;
                for (int32_t& sum : m_sums)
                    value += static_cast<uint32_t>(std::exchange(sum, static_cast<int32_t>(value)));
                m_changed.notify_all();
            }
        }
        std::unique_lock<std::mutex> hold(m_mutex);
        m_changed.wait(hold, [&] { return m_stopped || m_summed == m_codePieces; });
        return !m_stopped;
    }

    // The pieces after the chain's (all of them when decoded apart), whichever is next.
    void Work() {
        std::vector<uint16_t> words(kBigPiece);
        std::unique_ptr<C_ADPCMEncDec> tracer;
        if (m_apart && !SumPieces()) return;
        for (;;) {
            uint32_t i = 0;
            {
                std::lock_guard<std::mutex> hold(m_mutex);
                if (m_stopped || m_next >= m_total) return;
                i = m_next++;
            }
            S_Slot* slot = FreeSlot(i);
            if (!slot || !Make(i, *slot, words.data(), tracer)) return;
            Made(*slot, i, false);
        }
    }

    bool Make(uint32_t i, S_Slot& slot, uint16_t* words, std::unique_ptr<C_ADPCMEncDec>& tracer) {
        uint8_t* bytes = slot.bytes;
        slot.data = bytes;
        slot.traceSize = 0;
        if (i < m_codePieces && m_marked) {  // decoded apart from the encoder's mark
            const uint32_t first = i * kBigPiece, n = std::min(kBigPiece, m_codeCount - first);
            if (!tracer) tracer = m_tracer();
            slot.start = MarkOf(i);
            slot.end = DecodeAt(dynamic_cast<Codec&>(*tracer), m_codes, slot.start, first, n, words, nullptr);
            for (uint32_t k = 0; k < n; ++k) le::Put16(bytes + 2 * k, words[k]);
            slot.size = 2 * size_t{n};
            return true;
        }
        if (i < m_codePieces) {  // decoded apart (m_sums holds each piece's start value now)
            if constexpr (kDecodesFromState) {
                const uint32_t first = i * kBigPiece, n = std::min(kBigPiece, m_codeCount - first);
                int32_t step = StepBefore(first), value = m_sums[i];
                uint8_t* trace = m_traceAlong ? bytes + 2 * size_t{n} : nullptr;
                m_codec.DecodeFromState(m_codes.data(), first, n, words, trace, step, value);
                for (uint32_t k = 0; k < n; ++k) le::Put16(bytes + 2 * k, words[k]);
                slot.size = 2 * size_t{n};
                slot.traceSize = m_traceAlong ? n : 0;
                return true;
            }
            throw std::logic_error("the decoded samples cannot be made apart");
        }
        if (i < m_sourceFrom) {  // the trace: the step index after each code
            const uint32_t piece = i - m_codePieces, first = piece * kBigPiece;
            const uint32_t n = std::min(kBigPiece, m_codeCount - first);
            slot.size = n;
            if (m_log) {
                slot.data = m_log + first;
                return true;
            }
            S_Checkpoint start;
            {
                std::unique_lock<std::mutex> hold(m_mutex);
                m_changed.wait(hold, [&] { return m_stopped || m_chain > piece; });
                if (m_stopped) return false;
                start = m_checkpoints[piece];
            }
            if (!tracer) tracer = m_tracer();
            DecodeAt(dynamic_cast<Codec&>(*tracer), m_codes, start, first, n, words, bytes);
            return true;
        }
        const uint32_t first = (i - m_sourceFrom) * kBigPiece, n = std::min(kBigPiece, m_count - first);
        m_samples(first, n, words);
        for (uint32_t k = 0; k < n; ++k) le::Put16(bytes + 2 * k, words[k]);
        slot.size = 2 * size_t{n};
        return true;
    }

    Codec& m_codec;
    std::span<const uint8_t> m_codes;
    const uint32_t m_codeCount;
    const uint8_t* m_log;
    const C_ADPCMEncDec::WordReader& m_samples;
    const uint32_t m_count;
    const std::function<std::unique_ptr<C_ADPCMEncDec>()> m_tracer;
    const uint32_t m_codePieces;
    const bool m_apart;                       // the decoded pieces are made apart, with no chain
    const bool m_traceAlong;                  // ... each with its part of the trace (no code log)
    const uint32_t m_sourceFrom;              // the first source piece
    const uint32_t m_total;                   // decoded pieces, trace pieces, source pieces
    std::vector<S_Checkpoint> m_checkpoints;  // the chain's state at each piece's start
    std::vector<uint8_t> m_stepStarts;        // a trace made along: each piece's first step index
    const S_Checkpoint m_resetState = ResetState();
    const bool m_marked;                 // ... from the encoder's marks, checked in order
    S_Checkpoint m_true = m_resetState;  // marked: the state the pieces taken so far end with
    std::vector<uint16_t> m_again;       // marked: a piece decoded again
    std::unique_ptr<C_ADPCMEncDec> m_againCodec;
    std::vector<int32_t> m_sums;  // decoded apart: each piece's sum, then its start value
    std::vector<S_Slot> m_slots;
    C_ZeroedBytes m_slotBytes;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_next;         // the next piece a worker takes
    uint32_t m_written = 0;  // pieces written
    uint32_t m_chain = 0;    // decoded pieces whose start state is known (m_checkpoints)
    uint32_t m_nextSum = 0;  // decoded apart: the next piece a worker sums
    uint32_t m_summed = 0;   // pieces summed
    bool m_stopped = false;
    std::exception_ptr m_failure;
};

}  // namespace apm_blocks
