#include "audio/ApmFile.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "audio/ADPCMEncDec6Bit.h"
#include "audio/NewADPCMEncDec.h"
#include "audio/SilenceRule.h"
#include "audio/SilenceSegment.h"
#include "audio/StreamFileIO.h"
#include "audio/WavData.h"
#include "common/LeBytes.h"
#include "platform/Processors.h"
#include "platform/SafeReplace.h"

namespace {

// Fixed words of the table and header layout, written as the format has them.
constexpr uint16_t kWcmdVersion = 256;
constexpr uint32_t kWcmdMagic = 2070;
constexpr uint16_t kModeWordPlain = 0x0800;
constexpr uint16_t kTraceBits = 6;

// The 76-byte header's fields in file order, walked by the reader and the writer alike.
template <class Io, class Block>
void BlockFields(Io& io, Block& b) {
    io.U16(b.bits);
    io.U32(b.offset);
    io.U32(b.count);
}

template <class Io, class Header>
void Fields(Io& io, Header& h) {
    stream_io::LeadFields(io, h);
    io.U8(h.codeWidth);
    io.U8(h.reserved11);
    io.U16(h.rate);
    io.U16(h.bandwidth);
    io.U32(h.totalSize);
    io.U16(h.reserved20);
    io.U16(h.modeWord);
    BlockFields(io, h.codes);
    BlockFields(io, h.decoded);
    BlockFields(io, h.trace);
    BlockFields(io, h.source);
    io.U16(h.tablesFlag);
    io.U32(h.tablesOffset);
    io.U16(h.silenceThreshold);
    io.U16(h.minSilence);
    io.U16(h.field74);
}

// True when [offset, offset + bytes) lies inside a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

}  // namespace

// ---- layout -----------------------------------------------------------------------------------

std::vector<uint8_t> C_ApmFile::BuildHeader(const S_Header& h) {
    LeWriter w;
    Fields(w, h);
    return w.Buffer();
}

bool C_ApmFile::ParseHeader(const uint8_t* bytes, size_t size, S_Header& h) {
    LeReader r(bytes, size);
    Fields(r, h);
    return r.Ok();
}

std::vector<uint8_t> C_ApmFile::BuildTables(const S_Tables& tables, uint32_t offset) {
    const uint32_t wsil = offset + kWcmdSize;
    const uint32_t wsilEntries = wsil + kWsilHeaderSize;
    const uint32_t events = wsilEntries + kEntrySize * static_cast<uint32_t>(tables.silences.size());
    const uint32_t eventEntries = events + kEventHeaderSize;
    LeWriter w;
    w.Tag("WCMD");
    w.U16(kWcmdVersion);
    w.U16(static_cast<uint16_t>(kWcmdSize));
    w.U32(kWcmdMagic);
    w.U32(wsil);
    w.U16(1);
    w.U32(events);
    w.U16(1);

    w.Tag("WSIL");
    w.U16(static_cast<uint16_t>(kWsilHeaderSize));
    w.U16(static_cast<uint16_t>(kEntrySize));
    w.U32(wsilEntries);
    w.U32(static_cast<uint32_t>(tables.silences.size()));
    for (const S_Silence& s : tables.silences) {
        w.U32(s.first);
        w.U32(s.last);
    }

    w.Zeros(16);
    w.U16(static_cast<uint16_t>(kEventHeaderSize));
    w.U16(static_cast<uint16_t>(kEntrySize));
    w.U32(eventEntries);
    w.U32(static_cast<uint32_t>(tables.events.size()));
    for (const S_Event& e : tables.events) {
        w.U32(e.position);
        w.U16(e.mainIndex);
        w.U16(e.subIndex);
    }
    return w.Buffer();
}

bool C_ApmFile::ParseTables(const uint8_t* file, size_t size, uint32_t offset, S_Tables& tables) {
    tables = S_Tables{};
    LeReader r(file, size);
    uint32_t wsil = 0, events = 0;
    if (!r.Seek(offset) || !r.Skip(12) || !r.U32(wsil) || !r.Skip(2) || !r.U32(events)) return false;

    uint32_t first = 0, count = 0;
    if (!r.Seek(wsil) || !r.Skip(8) || !r.U32(first) || !r.U32(count)) return false;
    if (!Inside(first, uint64_t{kEntrySize} * count, size) || !r.Seek(first)) return false;
    tables.silences.resize(count);
    for (S_Silence& s : tables.silences) {
        r.U32(s.first);
        r.U32(s.last);
        if (s.last < s.first) return false;
    }

    if (!r.Seek(events) || !r.Skip(20) || !r.U32(first) || !r.U32(count)) return false;
    if (!Inside(first, uint64_t{kEntrySize} * count, size) || !r.Seek(first)) return false;
    tables.events.resize(count);
    for (S_Event& e : tables.events) {
        r.U32(e.position);
        r.U16(e.mainIndex);
        r.U16(e.subIndex);
    }
    return r.Ok();
}

bool C_ApmFile::BlocksFit(const S_Header& h, const uint8_t* file, uint64_t fileSize) {
    if (!Inside(h.codes.offset, GetEncodedLength(h.codes.count), fileSize)) return false;
    if (!Inside(h.source.offset, 2 * uint64_t{h.source.count}, fileSize)) return false;
    if (h.tablesFlag && file) {
        S_Tables tables;
        if (!ParseTables(file, static_cast<size_t>(fileSize), h.tablesOffset, tables)) return false;
    }
    return true;
}

// ---- loading ----------------------------------------------------------------------------------

int C_ApmFile::Load(const char* path, int setFormat, void*) {
    if (!path) return 0;
    uint8_t bytes[kHeaderSize];
    int64_t fileSize = 0;
    if (!ReadHeaderBytes(path, bytes, kHeaderSize, &fileSize, nullptr)) return 0;
    S_Header h;
    if (!ParseHeader(bytes, sizeof bytes, h) || !AcceptsTag(h.tag)) return 0;
    // A sound without channels cannot be described.
    if (h.channels == 0 || fileSize < 0) return 0;
    std::vector<uint8_t> file;
    if (h.tablesFlag && !stream_io::ReadWholeFile(path, file)) return 0;
    if (!BlocksFit(h, file.empty() ? nullptr : file.data(), static_cast<uint64_t>(fileSize))) return 0;
    if (h.tablesFlag && file.size() != static_cast<uint64_t>(fileSize)) return 0;

    m_path = path;
    m_header = h;
    m_codecKind = kCodecKind;
    if (!setFormat) return 1;
    m_dataOffset = h.source.offset;
    EnsureWavData();
    Sound()->SetFormat(h.rate, 2 * h.source.count, h.channels, m_sampleBits, 16, 0);
    m_formatId = m_classFormatId;
    return 1;
}

int C_ApmFile::ReadSamples(const std::vector<uint8_t>& file) {
    I_WavData* sound = Sound();
    S_Header h;
    if (!sound || !ParseHeader(file.data(), file.size(), h)) return 0;
    const uint32_t codeBytes = GetEncodedLength(h.codes.count);
    if (!Inside(h.codes.offset, codeBytes, file.size()) || h.codes.count > 0x7FFFFFFFu) return 0;
    std::vector<uint16_t> decoded(h.codes.count);
    std::unique_ptr<C_ADPCMEncDec> codec = CreateCodec();
    const uint32_t got = codec->Decode(file.data() + h.codes.offset, codeBytes, decoded.data(), 2 * h.codes.count,
                                       nullptr);
    std::vector<uint8_t> bytes(got);
    for (uint32_t i = 0; i < got / 2; ++i) le::Put16(bytes.data() + 2 * i, decoded[i]);
    return sound->SetData(bytes.data(), got) || got == 0 ? 1 : 0;
}

int C_ApmFile::LoadData(int loadArgument) {
    I_WavData* sound = Sound();
    if (!sound) return 0;
    std::vector<uint8_t> file;
    if (!stream_io::ReadWholeFile(m_path, file)) return 0;
    S_Header h;
    // The file may have changed since Load: check again what is read.
    if (!ParseHeader(file.data(), file.size(), h) || !AcceptsTag(h.tag) || !BlocksFit(h, file.data(), file.size()))
        return 0;
    if (loadArgument) {
        if (!C_SrcFile::LoadData(loadArgument)) return 0;
    } else if (!ReadSamples(file)) {
        return 0;
    }
    if (!h.tablesFlag) return 1;

    S_Tables tables;
    if (!ParseTables(file.data(), file.size(), h.tablesOffset, tables)) return 0;
    I_ActionEventMgr* events = sound->GetActionEventMgr();
    events->SetSampleRate(static_cast<int>(sound->GetWavInfo()->GetSampleRate()));
    C_SilenceSegmentList segments;
    for (const S_Silence& s : tables.silences) {
        events->AddSilenceRegion(s.first, s.last - s.first + 1);
        segments.Add(new C_SilenceSegment(s.first, s.last));
    }
    sound->SetSilenceSegments(&segments);
    for (const S_Event& e : tables.events) events->AddEventBySamplePos(e.mainIndex, e.position, nullptr, e.subIndex);
    return 1;
}

// ---- saving -----------------------------------------------------------------------------------

std::unique_ptr<C_ADPCMEncDec> C_ApmFile::CreateCodec() { return std::make_unique<C_ADPCMEncDec>(12, 64); }

std::unique_ptr<C_ADPCMEncDec> C_NewApmFile::CreateCodec() { return std::make_unique<C_NewADPCMEncDec>(); }

std::unique_ptr<C_ADPCMEncDec> C_Apm6BitFile::CreateCodec() { return std::make_unique<C_ADPCMEncDec6Bit>(); }

bool C_ApmFile::KeepsSource(I_WavInfo* info) const {
    return m_keepsChipSamples && info->GetBitsPerSample() == m_sampleBits && info->GetContainerBits() == 16 &&
           !info->IsSigned() && info->GetChannels() == 1;
}

I_WavData* C_ApmFile::PrepareSource(I_WavData* sound, bool& converted) {
    converted = false;
    if (KeepsSource(sound->GetWavInfo())) return sound;
    return ConvertedMonoCopy(sound, converted);
}

I_WavData* C_ApmFile::ConvertedMonoCopy(I_WavData* sound, bool& converted) {
    converted = false;
    I_WavData* copy = sound->ConvertFormat(m_sampleBits, 16, 0, nullptr);
    if (!copy) return nullptr;
    copy->MixToMono();
    converted = true;
    return copy;
}

I_WavData* C_NewApmFile::PrepareSource(I_WavData* sound, bool& converted) {
    return ConvertedMonoCopy(sound, converted);
}

int C_ApmFile::Save(const char* path) {
    I_WavData* sound = Sound();
    if (!sound || !path) return 0;
    I_WriteWavParam* param = sound->GetWriteParam();
    std::vector<uint16_t> samples;
    std::optional<stream_io::C_Mono12Blocks> blocks;
    C_ADPCMEncDec::WordReader read;
    uint32_t count = 0, rate = 0;
    if (StreamsWords(sound, param)) {
        blocks.emplace(sound);
        if (!blocks->Ok()) return 0;
        count = blocks->Count();
        rate = blocks->Rate();
        if (rate == 0 || rate > 0xFFFF) return 0;
        read = [&blocks](uint32_t first, uint32_t n, uint16_t* words) {
            const std::span<const uint16_t> got = blocks->Read(first, n, words);
            if (got.data() != words) std::copy(got.begin(), got.end(), words);
        };
        // The voice effect is off: this only resets its gains, as for a private copy.
        RunNveStep(nullptr, 0, 1);
    } else {
        if (!SamplesToEncode(sound, samples, rate)) return 0;
        // The voice effect works on the private copy, never on the caller's sound.
        RunNveStep(reinterpret_cast<int16_t*>(samples.data()), static_cast<int>(samples.size()), 1);
        count = static_cast<uint32_t>(samples.size());
        read = C_ADPCMEncDec::ArrayReader(samples.data());
    }
    const int writeMode = param ? param->GetWriteMode() : 0;
    std::unique_ptr<C_ADPCMEncDec> codec = CreateCodec();
    codec->KeepCodeLog(TracesFromCodeLog());
    std::vector<uint8_t> codes;
    // The silence rule only reads the samples the coder reads and fills the sound's own list of
    // detected silences, so it runs beside the coding.
    const S_SilencePair silence = SilencePairOf(param);
    bool coded = false;
    std::exception_ptr failed;
    {
        platform::JoiningThreads beside;
        const bool started = beside.Start([&] {
            try {
                ApplySilenceRule(sound, silence);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        if (!started) ApplySilenceRule(sound, silence);
        coded = Encode(*codec, read, count, blocks ? nullptr : samples.data(), writeMode, codes);
    }  // the rule's thread is joined here
    if (failed) std::rethrow_exception(failed);
    if (!coded) return 0;

    S_Header h;
    h.tag = m_tag;
    h.codeWidth = static_cast<uint8_t>(m_codeBits);
    h.rate = static_cast<uint16_t>(rate);
    h.bandwidth = Bandwidth(rate);
    h.modeWord = (writeMode == 1 || writeMode == 3) ? 0 : kModeWordPlain;
    h.silenceThreshold = static_cast<uint16_t>(silence.threshold);
    h.minSilence = static_cast<uint16_t>(silence.minLength);
    std::vector<uint8_t> tableBytes;
    if (!LayOut(h, static_cast<uint32_t>(codes.size()), count, TablesOf(sound), tableBytes)) return 0;
    return WriteFile(path, h, *codec, codes, read, count, tableBytes) ? 1 : 0;
}

bool C_ApmFile::StreamsWords(I_WavData* sound, I_WriteWavParam* param) const {
    I_WavInfo* info = sound->GetWavInfo();
    const bool mono12 = info->GetBitsPerSample() == 12 && info->GetContainerBits() == 16 && !info->IsSigned();
    return m_sampleBits == 12 && !mono12 && info->GetChannels() == 1 && !KeepsSource(info) &&
           dynamic_cast<C_WavData*>(sound) != nullptr && (!param || param->GetNveMode() == 0);
}

bool C_ApmFile::SamplesToEncode(I_WavData* sound, std::vector<uint16_t>& samples, uint32_t& rate) {
    I_WavInfo* info = sound->GetWavInfo();
    auto* held = dynamic_cast<C_WavData*>(sound);
    if (held && info->GetChannels() == 1 && !KeepsSource(info)) {
        // A mono sound converts straight into the words, with no converted copy of the whole
        // sound beside them; the bytes are the copy's (mixing one channel changes nothing).
        const uint64_t words = info->GetSampleCount();
        if (words > UINT32_MAX / 2) return false;
        samples.resize(words);
        auto* bytes = reinterpret_cast<uint8_t*>(samples.data());
        if (!held->ConvertSampleFormat(m_sampleBits, 16, bytes, static_cast<uint32_t>(2 * words), 0, nullptr))
            return false;
        for (uint16_t& word : samples) word = le::Get16(reinterpret_cast<const uint8_t*>(&word));  // file order to host
        rate = info->GetSampleRate();
    } else {
        bool converted = false;
        I_WavData* source = PrepareSource(sound, converted);
        if (!source) return false;
        rate = source->GetWavInfo()->GetSampleRate();
        samples = stream_io::SampleWords(source);
        if (converted) source->Release();
    }
    // The header keeps the rate in 16 bits.
    return rate != 0 && rate <= 0xFFFF;
}

bool C_ApmFile::Encode(C_ADPCMEncDec& codec, const C_ADPCMEncDec::WordReader& read, uint32_t count,
                       const uint16_t* whole, int writeMode, std::vector<uint8_t>& codes) {
    codes.resize(codec.GetEncodedSize(count, writeMode));
    const auto capacity = static_cast<uint32_t>(codes.size());
    const uint32_t codeBytes = whole ? codec.Encode(count, whole, codes.data(), capacity, writeMode, nullptr)
                                     : codec.EncodeWords(count, read, codes.data(), capacity, writeMode, nullptr);
    codes.resize(codeBytes);
    return codeBytes != 0;
}

C_ApmFile::S_Tables C_ApmFile::TablesOf(I_WavData* sound) {
    S_Tables tables;
    if (I_SilenceSegmentList* segments = sound->GetDetectedSilenceSegments())
        for (int i = 0; i < segments->GetCount(); ++i)
            if (I_SilenceSegment* s = segments->GetAt(i)) tables.silences.push_back({s->GetStart(), s->GetEnd()});
    if (I_CUList<I_ActionEvent>* list = sound->GetActionEventMgr()->GetEventList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (I_ActionEvent* e = list->GetAt(i))
                tables.events.push_back({e->GetSamplePos(), static_cast<uint16_t>(e->GetMainIndex()),
                                         static_cast<uint16_t>(e->GetSubIndex())});
    return tables;
}

namespace {

// Blocks are made and written this many codes (or samples) at a time: a multiple of the NewADPCM
// decoder's 512-code blocks.
constexpr uint32_t kPiece = 1u << 16;
// Threads that make the trace and source pieces beside the decoding chain's thread.
constexpr unsigned kMostWorkers = 2;

// The codes decoded back in pieces by the codec that coded them, as its Decode gives them whole;
// with `trace`, a fresh codec's step index after each code instead (as the chip's decoder will
// have it).
template <class Codec>
bool WriteDecoded(platform::SafeReplace& out, Codec& codec, const std::vector<uint8_t>& codes, uint32_t codeCount,
                  bool trace) {
    codec.Reset();
    std::vector<uint16_t> values(std::min(kPiece, codeCount));
    std::vector<uint8_t> bytes((trace ? 1 : 2) * values.size());
    for (uint32_t first = 0; first < codeCount; first += kPiece) {
        const uint32_t n = std::min(kPiece, codeCount - first);
        codec.DecodeFrom(codes.data(), first, n, values.data(), trace ? bytes.data() : nullptr);
        if (!trace)
            for (uint32_t i = 0; i < n; ++i) le::Put16(bytes.data() + 2 * i, values[i]);
        if (!out.Write(bytes.data(), (trace ? 1 : 2) * size_t{n})) return false;
    }
    return true;
}

// Any other codec: its own steps, code by code.
bool WriteDecodedByCode(platform::SafeReplace& out, C_ADPCMEncDec& codec, const std::vector<uint8_t>& codes,
                        uint32_t codeCount, bool trace) {
    codec.Reset();
    std::vector<uint8_t> bytes((trace ? 1 : 2) * size_t{std::min(kPiece, codeCount)});
    const auto length = static_cast<uint32_t>(codes.size());
    int stepIndex = 0, code = 0;
    for (uint32_t first = 0; first < codeCount; first += kPiece) {
        const uint32_t n = std::min(kPiece, codeCount - first);
        for (uint32_t i = 0; i < n; ++i) {
            if (!codec.GetCode(codes.data(), length, first + i, code)) return false;
            if (trace) {
                codec.Reconstruct(0, code, stepIndex);
                bytes[i] = static_cast<uint8_t>(stepIndex);
            } else {
                le::Put16(bytes.data() + 2 * i, static_cast<uint16_t>(codec.DecodeSample(code)));
            }
        }
        if (!out.Write(bytes.data(), (trace ? 1 : 2) * size_t{n})) return false;
    }
    return true;
}

// The blocks after the codes (decoded samples, trace, source words) made piece by piece on
// threads of their own while the calling thread writes the pieces in file order. The decoded
// samples are one chain of decoding, made in turn on one thread by the codec that coded them, as
// the one-thread writer does. A trace decoded again (no code log) starts each piece from the
// state the chain had there, which gives the steps a fresh decode of all the codes gives; the
// source pieces need nothing before them. So the bytes are the same whatever the timing.
// A codec that decodes from a state given and sets the step index from its code log at every 512
// codes (NewADPCM) needs no chain: each piece starts with the log's step and the value that the
// sums of the pieces before it give, each sum decoded apart first. A codec whose encoder left the
// state expected at the pieces' starts (6-bit) has its pieces decoded apart from those; the
// calling thread takes a piece only when it started from the state the piece before ended with,
// and decodes it again from that state itself when not.
template <class Codec>
class C_BlockPieces {
public:
    // Codecs whose decoding can resume from a state it reached decode the trace in pieces; the
    // others need the code log.
    static constexpr bool kResumes = requires(Codec& c) { c.ResumeDecodeAt(0, 0); };
    static constexpr bool kDecodesFromState = requires(const Codec& c, int32_t& state) {
        c.DecodeFromState(nullptr, 0u, 0u, nullptr, nullptr, state, state);
    };
    static constexpr bool kMarked = kResumes && requires(const Codec& c) { c.DecodeMarks(); };

    // `tracer` makes a fresh codec of the coding class (for a trace decoded again).
    C_BlockPieces(Codec& codec, const std::vector<uint8_t>& codes, uint32_t codeCount, const uint8_t* log,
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
          m_total(2 * m_codePieces + (count + kBigPiece - 1) / kBigPiece),
          m_checkpoints(log ? 0 : m_codePieces),
          m_apart(kDecodesFromState && log != nullptr),
          m_marked(!m_apart && !log && HasMarks(codec)),
          m_next(m_apart || m_marked ? 0 : m_codePieces) {
        if (m_apart) m_sums.resize(m_codePieces);
    }

    // Calls writeLead (what comes before the blocks), then writes every piece in order, the chain
    // on one thread and up to `workers` threads making the rest, from before writeLead on; false
    // when a write failed (or the work threw: that is thrown again here, once every thread is
    // joined), nothing when the threads could not be had (nothing written then).
    std::optional<bool> WriteAll(platform::SafeReplace& out, unsigned workers, const std::function<bool()>& writeLead) {
        m_slots.resize(4 * size_t{workers + 1});
        for (S_Slot& slot : m_slots) slot.bytes.resize(2 * size_t{kBigPiece});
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
            ok = writeLead();
            for (uint32_t i = 0; i < m_total && ok; ++i) {
                S_Slot* slot = nullptr;
                {
                    std::unique_lock<std::mutex> hold(m_mutex);
                    m_changed.wait(hold, [&] { return m_stopped || SlotOf(i).piece == i + 1; });
                    if (SlotOf(i).piece == i + 1) slot = &SlotOf(i);
                }
                if (slot && m_marked && i < m_codePieces) TakeMarked(i, *slot);
                ok = slot && out.Write(slot->data, slot->size);
                std::lock_guard<std::mutex> hold(m_mutex);
                m_written = i + 1;
                m_changed.notify_all();
            }
        }  // every thread is stopped and joined here
        if (m_failure) std::rethrow_exception(m_failure);
        return ok && m_written == m_total;
    }

private:
    // Pieces this many codes (or samples) long: few hand-overs between the threads.
    static constexpr uint32_t kBigPiece = 4 * kPiece;

    struct S_Checkpoint {
        int predicted = 0;
        int stepIndex = 0;
        bool operator==(const S_Checkpoint&) const = default;
    };
    struct S_Slot {
        std::vector<uint8_t> bytes;
        const uint8_t* data = nullptr;
        size_t size = 0;
        uint32_t piece = 0;  // the piece it holds, plus one; 0 while it is being made
        S_Checkpoint start, end;  // a decoded piece made apart from a mark: the states before and after
    };

    static bool HasMarks(const Codec& codec) {
        if constexpr (kMarked) return !codec.DecodeMarks().empty();
        return false;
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
    static S_Checkpoint DecodeAt(Codec& codec, const std::vector<uint8_t>& codes, S_Checkpoint start, uint32_t first,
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
            for (uint32_t k = 0; k < n; ++k) le::Put16(slot.bytes.data() + 2 * k, m_again[k]);
            slot.data = slot.bytes.data();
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
            for (uint32_t k = 0; k < n; ++k) le::Put16(slot->bytes.data() + 2 * k, words[k]);
            slot->data = slot->bytes.data();
            slot->size = 2 * size_t{n};
            Made(*slot, i, true);
        }
    }

    // The step index a piece apart starts with: the code log's after the code before (0 first).
    int32_t StepBefore(uint32_t first) const { return first == 0 ? 0 : m_log[first - 1]; }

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
        uint8_t* bytes = slot.bytes.data();
        slot.data = bytes;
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
                m_codec.DecodeFromState(m_codes.data(), first, n, words, nullptr, step, value);
                for (uint32_t k = 0; k < n; ++k) le::Put16(bytes + 2 * k, words[k]);
                slot.size = 2 * size_t{n};
                return true;
            }
            throw std::logic_error("the decoded samples cannot be made apart");
        }
        if (i < 2 * m_codePieces) {  // the trace: the step index after each code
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
        const uint32_t first = (i - 2 * m_codePieces) * kBigPiece, n = std::min(kBigPiece, m_count - first);
        m_samples(first, n, words);
        for (uint32_t k = 0; k < n; ++k) le::Put16(bytes + 2 * k, words[k]);
        slot.size = 2 * size_t{n};
        return true;
    }

    Codec& m_codec;
    const std::vector<uint8_t>& m_codes;
    const uint32_t m_codeCount;
    const uint8_t* m_log;
    const C_ADPCMEncDec::WordReader& m_samples;
    const uint32_t m_count;
    const std::function<std::unique_ptr<C_ADPCMEncDec>()> m_tracer;
    const uint32_t m_codePieces;
    const uint32_t m_total;                   // decoded pieces, trace pieces, source pieces
    std::vector<S_Checkpoint> m_checkpoints;  // the chain's state at each piece's start
    const bool m_apart;                       // the decoded pieces are made apart, with no chain
    const S_Checkpoint m_resetState = ResetState();
    const bool m_marked;                      // ... from the encoder's marks, checked in order
    S_Checkpoint m_true = m_resetState;       // marked: the state the pieces taken so far end with
    std::vector<uint16_t> m_again;            // marked: a piece decoded again
    std::unique_ptr<C_ADPCMEncDec> m_againCodec;
    std::vector<int32_t> m_sums;              // decoded apart: each piece's sum, then its start value
    std::vector<S_Slot> m_slots;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_next;         // the next trace or source piece a worker takes
    uint32_t m_written = 0;  // pieces written
    uint32_t m_chain = 0;    // decoded pieces the chain has made
    uint32_t m_nextSum = 0;  // decoded apart: the next piece a worker sums
    uint32_t m_summed = 0;   // pieces summed
    bool m_stopped = false;
    std::exception_ptr m_failure;
};

// Calls fn with the codec as its own class where that class has table-driven decoding with its
// steps fixed (final), so the steps per code are direct calls.
template <class Fn>
bool WithCodecClass(C_ADPCMEncDec& codec, Fn fn) {
    if (auto* newAdpcm = dynamic_cast<C_NewADPCMEncDec*>(&codec)) return fn(*newAdpcm);
    if (auto* sixBit = dynamic_cast<C_ADPCMEncDec6Bit*>(&codec)) return fn(*sixBit);
    return fn(codec);
}

}  // namespace

bool C_ApmFile::LayOut(S_Header& h, uint32_t codeBytes, uint32_t count, const S_Tables& tables,
                       std::vector<uint8_t>& tableBytes) {
    // Header, codes, decoded samples, trace, source samples, then the tables when there is
    // anything to put in them.
    const uint32_t codeCount = CodesInBytes(codeBytes);
    const uint64_t tablesOffset = uint64_t{kHeaderSize} + codeBytes + 3 * uint64_t{codeCount} + 2 * uint64_t{count};
    tableBytes.clear();
    if (!tables.silences.empty() || !tables.events.empty()) {
        if (tablesOffset > stream_io::kMaxFileSize) return false;
        tableBytes = BuildTables(tables, static_cast<uint32_t>(tablesOffset));
    }
    const uint64_t total = tablesOffset + tableBytes.size();
    if (total > stream_io::kMaxFileSize) return false;
    h.codes = {m_codeBits, kHeaderSize, codeCount};
    h.decoded = {12, h.codes.offset + codeBytes, codeCount};
    h.trace = {kTraceBits, h.decoded.offset + 2 * codeCount, codeCount};
    h.source = {12, h.trace.offset + codeCount, count};
    if (!tableBytes.empty()) {
        h.tablesFlag = 1;
        h.tablesOffset = static_cast<uint32_t>(tablesOffset);
    }
    h.totalSize = static_cast<uint32_t>(total);
    return true;
}

bool C_ApmFile::WriteFile(const char* path, const S_Header& h, C_ADPCMEncDec& codec, const std::vector<uint8_t>& codes,
                          const C_ADPCMEncDec::WordReader& samples, uint32_t count,
                          const std::vector<uint8_t>& tableBytes) {
    platform::SafeReplace out(path);
    auto writeLead = [&] { return out.Write(BuildHeader(h)) && out.Write(codes); };
    const uint32_t codeCount = h.codes.count;
    // With processors to spare, the blocks are made on worker threads beside the writing.
    const unsigned workers = std::min(kMostWorkers, static_cast<unsigned>(platform::UsableProcessors()) - 1);
    const uint8_t* log = codec.GetCodeLog();
    if (workers > 0) {
        auto tracer = [this] { return CreateCodec(); };
        std::optional<bool> done;  // nothing: no thread to be had, the blocks are made below
        auto writeAll = [&](auto& c) {
            return C_BlockPieces(c, codes, codeCount, log, samples, count, tracer).WriteAll(out, workers, writeLead);
        };
        if (auto* newAdpcm = dynamic_cast<C_NewADPCMEncDec*>(&codec); newAdpcm && log)
            done = writeAll(*newAdpcm);
        else if (auto* sixBit = dynamic_cast<C_ADPCMEncDec6Bit*>(&codec))
            done = writeAll(*sixBit);
        if (done) return *done && out.Write(tableBytes) && out.Commit();
    }
    if (!writeLead()) return false;
    auto decode = [&](auto& c, bool trace) {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, C_ADPCMEncDec>)
            return WriteDecodedByCode(out, c, codes, codeCount, trace);
        else
            return WriteDecoded(out, c, codes, codeCount, trace);
    };
    if (!WithCodecClass(codec, [&](auto& c) { return decode(c, false); })) return false;
    // The step index after each code, as the chip's decoder will have it: the encoder logged it
    // for every code it wrote (a fresh codec stepping through the codes gives the same).
    if (log) {
        if (!out.Write(log, codeCount)) return false;
    } else {
        std::unique_ptr<C_ADPCMEncDec> tracer = CreateCodec();
        if (!WithCodecClass(*tracer, [&](auto& c) { return decode(c, true); })) return false;
    }

    std::vector<uint16_t> words(std::min(kPiece, count));
    std::vector<uint8_t> bytes(2 * words.size());
    for (uint32_t first = 0; first < count; first += kPiece) {
        const uint32_t n = std::min(kPiece, count - first);
        samples(first, n, words.data());
        for (uint32_t i = 0; i < n; ++i) le::Put16(bytes.data() + 2 * i, words[i]);
        if (!out.Write(bytes.data(), 2 * size_t{n})) return false;
    }
    return out.Write(tableBytes) && out.Commit();
}
