/*
 * Reads and writes APM sound files. Each file holds a header, a block of ADPCM codes, the codes
 * decoded back to 12-bit samples, a one-byte step-index trace per code, the 12-bit source samples,
 * and optional silence and event tables. Load parses the header and checks the blocks fit the
 * file. LoadData rereads the whole file, decodes the codes into the sound, and then adds the
 * tables' silences and events. Save gathers the samples, runs the silence rule on a second thread
 * while encoding, lets LayOut fix every offset, and hands over to WriteFile, which may build
 * blocks on worker threads. Subclasses choose the codec through CreateCodec.
 */
#include "audio/formats/ApmFile.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <type_traits>

#include "audio/codecs/adpcm/ADPCMEncDec6Bit.h"
#include "audio/formats/ApmBlockPieces.h"
#include "audio/codecs/adpcm/NewADPCMEncDec.h"
#include "audio/dsp/SilenceRule.h"
#include "audio/model/SilenceSegment.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "platform/Processors.h"
#include "platform/SafeReplace.h"

namespace {

// Fixed words of the table and header layout, written as the format has them.
constexpr uint16_t kWcmdVersion = 256;
// Written into WCMD right after the section size; ParseTables skips it unchecked.
constexpr uint32_t kWcmdMagic = 2070;
// Mode word used for every write mode except 1 and 3, which store 0 (see Save).
constexpr uint16_t kModeWordPlain = 0x0800;
// Bit width recorded for the trace block, whose entries are one byte per code.
constexpr uint16_t kTraceBits = 6;

// The 76-byte header's fields in file order, walked by the reader and the writer alike.
template <class Io, class Block>
void BlockFields(Io& io, Block& b) {
    // Each block descriptor is 10 bytes: width, absolute offset, then entry count.
    io.U16(b.bits);
    io.U32(b.offset);
    io.U32(b.count);
}

template <class Io, class Header>
void Fields(Io& io, Header& h) {
    // Io is either LeWriter or LeReader, so one field order serves both BuildHeader and
    // ParseHeader and the two cannot drift apart.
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

// Individual reads are not checked; the result rests on r.Ok() after all fields, so a buffer
// shorter than the header fails here.
bool C_ApmFile::ParseHeader(const uint8_t* bytes, size_t size, S_Header& h) {
    LeReader r(bytes, size);
    Fields(r, h);
    return r.Ok();
}

// All offsets written are absolute file positions, so `offset` must be where the tables will
// actually land (LayOut passes the end of the source block). Each silence and event entry writes 8
// bytes, which the offsets assume is kEntrySize.
std::vector<uint8_t> C_ApmFile::BuildTables(const S_Tables& tables, uint32_t offset) {
    const uint32_t wsil = offset + kWcmdSize;
    const uint32_t wsilEntries = wsil + kWsilHeaderSize;
    // The event section starts straight after the last silence entry; with 3 silences it is
    // wsilEntries + 3 * kEntrySize.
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

    // The event section has no tag: 16 zero bytes plus two 16-bit sizes make the 20 bytes
    // ParseTables skips before reading its entry offset.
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
    // Starts empty, but a failure part-way can leave tables partly filled.
    tables = S_Tables{};
    LeReader r(file, size);
    uint32_t wsil = 0, events = 0;
    // Only the two section offsets are used; version, size and magic are skipped, not checked.
    if (!r.Seek(offset) || !r.Skip(12) || !r.U32(wsil) || !r.Skip(2) || !r.U32(events)) return false;

    uint32_t first = 0, count = 0;
    if (!r.Seek(wsil) || !r.Skip(8) || !r.U32(first) || !r.U32(count)) return false;
    // The product is taken in 64 bits so a huge count cannot wrap, and the range is proved inside
    // the file before resize allocates anything.
    if (!Inside(first, uint64_t{kEntrySize} * count, size) || !r.Seek(first)) return false;
    tables.silences.resize(count);
    for (S_Silence& s : tables.silences) {
        // These reads need no check, since Inside already proved the whole entry range.
        r.U32(s.first);
        r.U32(s.last);
        // A reversed pair is rejected because LoadData turns each pair into the length last -
        // first + 1.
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

// Only the codes block and the source block (2 bytes per sample) are range-checked here; the
// tables are parsed only when their flag is set and whole file bytes are given.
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
    // Only the header bytes and the file size are read at this point.
    if (!ReadHeaderBytes(path, bytes, kHeaderSize, &fileSize, nullptr)) return 0;
    S_Header h;
    if (!ParseHeader(bytes, sizeof bytes, h) || !AcceptsTag(h.tag)) return 0;
    // A sound without channels cannot be described.
    if (h.channels == 0 || fileSize < 0) return 0;
    std::vector<uint8_t> file;
    // The whole file is read only when there are tables to validate.
    if (h.tablesFlag && !stream_io::ReadWholeFile(path, file)) return 0;
    if (!BlocksFit(h, file.empty() ? nullptr : file.data(), static_cast<uint64_t>(fileSize))) return 0;
    // A whole-file read whose size differs from the size seen with the header means the file
    // changed in between.
    if (h.tablesFlag && file.size() != static_cast<uint64_t>(fileSize)) return 0;

    m_path = path;
    m_header = h;
    m_codecKind = kCodecKind;
    // With setFormat 0 the call only records the path and header.
    if (!setFormat) return 1;
    m_dataOffset = h.source.offset;
    EnsureWavData();
    // The length argument is in bytes: two per 16-bit source word, so 1000 samples give 2000.
    Sound()->SetFormat(h.rate, 2 * h.source.count, h.channels, m_sampleBits, 16, 0);
    m_formatId = m_classFormatId;
    return 1;
}

int C_ApmFile::ReadSamples(const std::vector<uint8_t>& file) {
    I_WavData* sound = Sound();
    S_Header h;
    if (!sound || !ParseHeader(file.data(), file.size(), h)) return 0;
    const uint32_t codeBytes = GetEncodedLength(h.codes.count);
    // Capping the count at 0x7FFFFFFF keeps the byte capacity 2 * count within 32 bits.
    if (!Inside(h.codes.offset, codeBytes, file.size()) || h.codes.count > 0x7FFFFFFFu) return 0;
    std::vector<uint16_t> decoded(h.codes.count);
    std::unique_ptr<C_ADPCMEncDec> codec = CreateCodec();
    const uint32_t got =
        codec->Decode(file.data() + h.codes.offset, codeBytes, decoded.data(), 2 * h.codes.count, nullptr);
    std::vector<uint8_t> bytes(got);
    for (uint32_t i = 0; i < got / 2; ++i) le::Put16(bytes.data() + 2 * i, decoded[i]);
    // An empty decode counts as success even though SetData was given nothing.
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
    // A nonzero argument goes to the base class loader instead of decoding the codes block.
    if (loadArgument) {
        if (!C_SrcFile::LoadData(loadArgument)) return 0;
    } else if (!ReadSamples(file)) {
        return 0;
    }
    if (!h.tablesFlag) return 1;

    S_Tables tables;
    if (!ParseTables(file.data(), file.size(), h.tablesOffset, tables)) return 0;
    I_ActionEventMgr* events = sound->GetActionEventMgr();
    // The rate is set before any region or event is added by sample position.
    events->SetSampleRate(static_cast<int>(sound->GetWavInfo()->GetSampleRate()));
    C_SilenceSegmentList segments;
    for (const S_Silence& s : tables.silences) {
        // Positions are inclusive, so first 100 and last 149 give a region of 50 samples.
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

// True when the sound is already in the chip's form: m_sampleBits in a 16-bit container, unsigned
// and mono, and only when the class keeps chip samples.
bool C_ApmFile::KeepsSource(I_WavInfo* info) const {
    return m_keepsChipSamples && info->GetBitsPerSample() == m_sampleBits && info->GetContainerBits() == 16 &&
           !info->IsSigned() && info->GetChannels() == 1;
}

// When `converted` comes back true, the returned copy belongs to the caller, who must release it
// (SamplesToEncode does). Otherwise the caller's own sound is returned.
I_WavData* C_ApmFile::PrepareSource(I_WavData* sound, bool& converted) {
    converted = false;
    if (KeepsSource(sound->GetWavInfo())) return sound;
    return ConvertedMonoCopy(sound, converted);
}

I_WavData* C_ApmFile::ConvertedMonoCopy(I_WavData* sound, bool& converted) {
    converted = false;
    // Converts to m_sampleBits in 16-bit containers first and mixes to one channel afterwards.
    I_WavData* copy = sound->ConvertFormat(m_sampleBits, 16, 0, nullptr);
    if (!copy) return nullptr;
    copy->MixToMono();
    converted = true;
    return copy;
}

// This variant always encodes from a converted copy, even when the sound already has the chip's
// form.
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
    // The streamed path reads 12-bit words in blocks from the sound itself and never builds a
    // whole converted copy.
    if (StreamsWords(sound, param)) {
        blocks.emplace(sound);
        if (!blocks->Ok()) return 0;
        count = blocks->Count();
        rate = blocks->Rate();
        // The header keeps the rate in 16 bits, so 0 and anything above 65535 are refused.
        if (rate == 0 || rate > 0xFFFF) return 0;
        // The reader captures `blocks` by reference; when Read hands back a view into its own
        // storage rather than `words`, the values are copied into `words`.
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
    // With the log kept, the encoder records each code's step index, and WriteFile writes that log
    // as the trace block.
    codec->KeepCodeLog(TracesFromCodeLog());
    C_ZeroedBytes codes;
    // The silence rule only reads the samples the coder reads and fills the sound's own list of
    // detected silences, so it runs beside the coding.
    const S_SilencePair silence = SilencePairOf(param);
    bool coded = false;
    std::exception_ptr failed;
    {
        // JoiningThreads joins at the end of this scope, so `failed` and the silence list are read
        // only after the rule has finished.
        platform::JoiningThreads beside;
        const bool started = beside.Start([&] {
            try {
                ApplySilenceRule(sound, silence);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        // With no thread to be had, the rule runs here, to completion, before encoding starts.
        if (!started) ApplySilenceRule(sound, silence);
        // A null whole-array pointer makes Encode pull samples through the reader.
        coded = Encode(*codec, read, count, blocks ? nullptr : samples.data(), writeMode, codes);
    }  // the rule's thread is joined here
    // An exception from the rule's thread is rethrown here, ahead of the encode result.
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
    // TablesOf runs after the join, so it sees the silences the rule detected.
    if (!LayOut(h, static_cast<uint32_t>(codes.size()), count, TablesOf(sound), tableBytes)) return 0;
    return WriteFile(path, h, *codec, codes.Bytes(), read, count, tableBytes) ? 1 : 0;
}

// Streaming is used only for a 12-bit target from a mono C_WavData that is not already 12-bit
// unsigned in 16 bits, and only with the voice effect off, because no private copy exists for it
// to run on.
bool C_ApmFile::StreamsWords(I_WavData* sound, I_WriteWavParam* param) const {
    I_WavInfo* info = sound->GetWavInfo();
    const bool mono12 = info->GetBitsPerSample() == 12 && info->GetContainerBits() == 16 && !info->IsSigned();
    return m_sampleBits == 12 && !mono12 && info->GetChannels() == 1 && !KeepsSource(info) &&
           dynamic_cast<C_WavData*>(sound) != nullptr && (!param || param->GetNveMode() == 0);
}

bool C_ApmFile::SamplesToEncode(I_WavData* sound, std::vector<uint16_t>& samples, uint32_t& rate) {
    I_WavInfo* info = sound->GetWavInfo();
    auto* held = dynamic_cast<C_WavData*>(sound);
    // The direct route needs the concrete C_WavData for ConvertSampleFormat; any other sound goes
    // through PrepareSource.
    if (held && info->GetChannels() == 1 && !KeepsSource(info)) {
        // A mono sound converts straight into the words, with no converted copy of the whole
        // sound beside them; the bytes are the copy's (mixing one channel changes nothing).
        const uint64_t words = info->GetSampleCount();
        // The byte count 2 * words is passed as 32 bits, so more than UINT32_MAX / 2 words are
        // refused.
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
        // Only a copy made by PrepareSource is released; the caller's sound is not.
        if (converted) source->Release();
    }
    // The header keeps the rate in 16 bits.
    return rate != 0 && rate <= 0xFFFF;
}

// The output is sized by GetEncodedSize for this count and write mode, filled by one of the two
// encoders, and trimmed to the bytes actually written; zero bytes counts as failure.
bool C_ApmFile::Encode(C_ADPCMEncDec& codec, const C_ADPCMEncDec::WordReader& read, uint32_t count,
                       const uint16_t* whole, int writeMode, C_ZeroedBytes& codes) {
    codes.assign(codec.GetEncodedSize(count, writeMode));
    const auto capacity = static_cast<uint32_t>(codes.size());
    const uint32_t codeBytes = whole ? codec.Encode(count, whole, codes.data(), capacity, writeMode, nullptr)
                                     : codec.EncodeWords(count, read, codes.data(), capacity, writeMode, nullptr);
    codes.Shrink(codeBytes);
    return codeBytes != 0;
}

// Null list entries are skipped. Event indices are cut to 16 bits, so a main index of 70000 is
// stored as 4464.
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
// Threads that make the blocks beside the writing (one more where no decoding chain runs).
constexpr unsigned kMostWorkers = 2;

// The codes decoded back in pieces by the codec that coded them, as its Decode gives them whole;
// with `trace`, a fresh codec's step index after each code instead (as the chip's decoder will
// have it).
template <class Codec>
bool WriteDecoded(platform::SafeReplace& out, Codec& codec, std::span<const uint8_t> codes, uint32_t codeCount,
                  bool trace) {
    // Reset makes decoding start from a fresh codec state, as the chip's decoder does.
    codec.Reset();
    // With a code count of 0 the loop never runs and nothing is written.
    std::vector<uint16_t> values(std::min(kPiece, codeCount));
    std::vector<uint8_t> bytes((trace ? 1 : 2) * values.size());
    // Pieces of kPiece codes: 150000 codes are handled as 65536, 65536 and 18928.
    for (uint32_t first = 0; first < codeCount; first += kPiece) {
        const uint32_t n = std::min(kPiece, codeCount - first);
        // In trace mode DecodeFrom fills `bytes` with step indices, and the decoded values are not
        // written.
        codec.DecodeFrom(codes.data(), first, n, values.data(), trace ? bytes.data() : nullptr);
        if (!trace)
            for (uint32_t i = 0; i < n; ++i) le::Put16(bytes.data() + 2 * i, values[i]);
        if (!out.Write(bytes.data(), (trace ? 1 : 2) * size_t{n})) return false;
    }
    return true;
}

// Any other codec: its own steps, code by code.
bool WriteDecodedByCode(platform::SafeReplace& out, C_ADPCMEncDec& codec, std::span<const uint8_t> codes,
                        uint32_t codeCount, bool trace) {
    // The step index is carried across every code and every piece, so each trace byte depends on
    // all earlier codes.
    codec.Reset();
    std::vector<uint8_t> bytes((trace ? 1 : 2) * size_t{std::min(kPiece, codeCount)});
    const auto length = static_cast<uint32_t>(codes.size());
    int stepIndex = 0, code = 0;
    for (uint32_t first = 0; first < codeCount; first += kPiece) {
        const uint32_t n = std::min(kPiece, codeCount - first);
        for (uint32_t i = 0; i < n; ++i) {
            // A code that cannot be fetched ends the write with failure.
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

// Calls fn with the codec as its own class where that class has table-driven decoding with its
// steps fixed (final), so the steps per code are direct calls.
template <class Fn>
bool WithCodecClass(C_ADPCMEncDec& codec, Fn fn) {
    // NewADPCM is tried before the 6-bit class, and any other codec falls back to the base class
    // with virtual steps.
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
    // Each code adds 2 bytes of decoded sample and 1 trace byte. With 3000 code bytes, 6000 codes
    // and 6000 samples, the tables land at kHeaderSize + 3000 + 18000 + 12000 = kHeaderSize +
    // 33000.
    const uint64_t tablesOffset = uint64_t{kHeaderSize} + codeBytes + 3 * uint64_t{codeCount} + 2 * uint64_t{count};
    tableBytes.clear();
    if (!tables.silences.empty() || !tables.events.empty()) {
        // Checked in 64 bits before the offset is narrowed to 32 bits for BuildTables.
        if (tablesOffset > stream_io::kMaxFileSize) return false;
        tableBytes = BuildTables(tables, static_cast<uint32_t>(tablesOffset));
    }
    const uint64_t total = tablesOffset + tableBytes.size();
    if (total > stream_io::kMaxFileSize) return false;
    // The blocks sit back to back in file order, and WriteFile's serial path relies on writing
    // them one after another.
    h.codes = {m_codeBits, kHeaderSize, codeCount};
    h.decoded = {12, h.codes.offset + codeBytes, codeCount};
    h.trace = {kTraceBits, h.decoded.offset + 2 * codeCount, codeCount};
    h.source = {12, h.trace.offset + codeCount, count};
    // Without tables, the header's table flag and offset keep the values they already had.
    if (!tableBytes.empty()) {
        h.tablesFlag = 1;
        h.tablesOffset = static_cast<uint32_t>(tablesOffset);
    }
    h.totalSize = static_cast<uint32_t>(total);
    return true;
}

bool C_ApmFile::WriteFile(const char* path, const S_Header& h, C_ADPCMEncDec& codec, std::span<const uint8_t> codes,
                          const C_ADPCMEncDec::WordReader& samples, uint32_t count,
                          const std::vector<uint8_t>& tableBytes) {
    platform::SafeReplace out(path);
    const uint32_t codeCount = h.codes.count;
    // With processors to spare, the blocks are made on worker threads beside the writing.
    const unsigned workers = std::min(kMostWorkers, static_cast<unsigned>(platform::UsableProcessors()) - 1);
    // Null unless the encoder kept its code log (see Save).
    const uint8_t* log = codec.GetCodeLog();
    if (workers > 0) {
        auto tracer = [this] { return CreateCodec(); };
        std::optional<bool> done;  // nothing: no thread to be had, the blocks are made below
        // Every part at its place: the header and codes while the blocks' pieces are being made.
        const std::vector<uint8_t> header = BuildHeader(h);
        auto writeAll = [&](auto& c) {
            using Pieces = apm_blocks::C_BlockPieces<std::decay_t<decltype(c)>>;
            // The pieces are written from the decoded block's offset on, and the header and codes
            // are placed at their own offsets alongside them.
            return Pieces(c, codes, codeCount, log, samples, count, tracer)
                .WriteAll(out, workers, h.decoded.offset, {{0, header}, {h.codes.offset, codes}});
        };
        // NewADPCM goes parallel only when DecodesApart allows it, and the base codec never does;
        // in those cases `done` stays empty and the serial path below runs.
        if (auto* newAdpcm = dynamic_cast<C_NewADPCMEncDec*>(&codec);
            newAdpcm && apm_blocks::C_BlockPieces<C_NewADPCMEncDec>::DecodesApart(*newAdpcm, log, codeCount))
            done = writeAll(*newAdpcm);
        else if (auto* sixBit = dynamic_cast<C_ADPCMEncDec6Bit*>(&codec)) done = writeAll(*sixBit);
        // Tables go right after the source block, the same place LayOut computed for them.
        const uint64_t tablesAt = h.source.offset + 2 * uint64_t{count};
        if (done) return *done && out.WriteAt(tablesAt, tableBytes.data(), tableBytes.size()) && out.Commit();
    }
    // Serial path: every block is appended in file order, which matches the offsets LayOut gave.
    if (!out.Write(BuildHeader(h)) || !out.Write(codes.data(), codes.size())) return false;
    auto decode = [&](auto& c, bool trace) {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, C_ADPCMEncDec>)
            return WriteDecodedByCode(out, c, codes, codeCount, trace);
        else return WriteDecoded(out, c, codes, codeCount, trace);
    };
    if (!WithCodecClass(codec, [&](auto& c) { return decode(c, false); })) return false;
    // The step index after each code, as the chip's decoder will have it: the encoder logged it
    // for every code it wrote (a fresh codec stepping through the codes gives the same).
    if (log) {
        // The log holds one byte per code.
        if (!out.Write(log, codeCount)) return false;
    } else {
        std::unique_ptr<C_ADPCMEncDec> tracer = CreateCodec();
        // A fresh codec produces the trace, so nothing left in `codec` by the decoded pass affects
        // it.
        if (!WithCodecClass(*tracer, [&](auto& c) { return decode(c, true); })) return false;
    }

    std::vector<uint16_t> words(std::min(kPiece, count));
    std::vector<uint8_t> bytes(2 * words.size());
    for (uint32_t first = 0; first < count; first += kPiece) {
        const uint32_t n = std::min(kPiece, count - first);
        // The source block is read through the same reader the encoder used, piece by piece, and
        // stored as little-endian words.
        samples(first, n, words.data());
        for (uint32_t i = 0; i < n; ++i) le::Put16(bytes.data() + 2 * i, words[i]);
        if (!out.Write(bytes.data(), 2 * size_t{n})) return false;
    }
    // Empty table bytes add nothing, and Commit finishes the file only after every block was
    // written.
    return out.Write(tableBytes) && out.Commit();
}
