#include "audio/ApmFile.h"

#include <algorithm>

#include "audio/ADPCMEncDec6Bit.h"
#include "audio/NewADPCMEncDec.h"
#include "audio/SilenceRule.h"
#include "audio/SilenceSegment.h"
#include "audio/StreamFileIO.h"
#include "common/LeBytes.h"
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

I_WavData* C_ApmFile::PrepareSource(I_WavData* sound, bool& converted) {
    converted = false;
    I_WavInfo* info = sound->GetWavInfo();
    if (info->GetBitsPerSample() == m_sampleBits && info->GetContainerBits() == 16 && !info->IsSigned() &&
        info->GetChannels() == 1)
        return sound;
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
    std::vector<uint16_t> samples;
    uint32_t rate = 0;
    if (!SamplesToEncode(sound, samples, rate)) return 0;

    // The voice effect works on the private copy, never on the caller's sound.
    RunNveStep(reinterpret_cast<int16_t*>(samples.data()), static_cast<int>(samples.size()), 1);
    I_WriteWavParam* param = sound->GetWriteParam();
    const int writeMode = param ? param->GetWriteMode() : 0;
    S_Encoded encoded;
    if (!Encode(samples, writeMode, encoded)) return 0;

    const S_SilencePair silence = SilencePairOf(param);
    ApplySilenceRule(sound, silence);

    S_Header h;
    h.tag = m_tag;
    h.codeWidth = static_cast<uint8_t>(m_codeBits);
    h.rate = static_cast<uint16_t>(rate);
    h.bandwidth = Bandwidth(rate);
    h.modeWord = (writeMode == 1 || writeMode == 3) ? 0 : kModeWordPlain;
    h.silenceThreshold = static_cast<uint16_t>(silence.threshold);
    h.minSilence = static_cast<uint16_t>(silence.minLength);
    std::vector<uint8_t> file;
    if (!BuildFile(h, encoded, samples, TablesOf(sound), file)) return 0;
    return platform::ReplaceFile(path, file) ? 1 : 0;
}

bool C_ApmFile::SamplesToEncode(I_WavData* sound, std::vector<uint16_t>& samples, uint32_t& rate) {
    bool converted = false;
    I_WavData* source = PrepareSource(sound, converted);
    if (!source) return false;
    rate = source->GetWavInfo()->GetSampleRate();
    samples = stream_io::SampleWords(source);
    if (converted) source->Release();
    // The header keeps the rate in 16 bits.
    return rate != 0 && rate <= 0xFFFF;
}

bool C_ApmFile::Encode(const std::vector<uint16_t>& samples, int writeMode, S_Encoded& out) {
    const uint32_t count = static_cast<uint32_t>(samples.size());
    std::unique_ptr<C_ADPCMEncDec> codec = CreateCodec();
    out.codes.resize(codec->GetEncodedSize(count, writeMode));
    const uint32_t codeBytes = codec->Encode(count, samples.data(), out.codes.data(),
                                             static_cast<uint32_t>(out.codes.size()), writeMode, nullptr);
    if (codeBytes == 0) return false;
    out.codes.resize(codeBytes);
    const uint32_t codeCount = CodesInBytes(codeBytes);
    out.decoded.resize(codeCount);
    if (codec->Decode(out.codes.data(), codeBytes, out.decoded.data(), 2 * codeCount, nullptr) != 2 * codeCount)
        return false;

    // The step index after each code, as the chip's decoder will have it.
    out.trace.resize(codeCount);
    std::unique_ptr<C_ADPCMEncDec> tracer = CreateCodec();
    tracer->Reset();
    int stepIndex = 0, code = 0;
    for (uint32_t k = 0; k < codeCount; ++k) {
        if (!tracer->GetCode(out.codes.data(), codeBytes, k, code)) return false;
        tracer->Reconstruct(0, code, stepIndex);
        out.trace[k] = static_cast<uint8_t>(stepIndex);
    }
    return true;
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

bool C_ApmFile::BuildFile(S_Header& h, const S_Encoded& encoded, const std::vector<uint16_t>& samples,
                          const S_Tables& tables, std::vector<uint8_t>& file) {
    // Header, codes, decoded samples, trace, source samples, then the tables when there is
    // anything to put in them.
    const uint32_t codeBytes = static_cast<uint32_t>(encoded.codes.size());
    const uint32_t codeCount = static_cast<uint32_t>(encoded.decoded.size());
    const uint32_t count = static_cast<uint32_t>(samples.size());
    h.codes = {m_codeBits, kHeaderSize, codeCount};
    h.decoded = {12, h.codes.offset + codeBytes, codeCount};
    h.trace = {kTraceBits, h.decoded.offset + 2 * codeCount, codeCount};
    h.source = {12, h.trace.offset + codeCount, count};
    const uint64_t tablesOffset = uint64_t{h.source.offset} + 2 * uint64_t{count};
    std::vector<uint8_t> tableBytes;
    if (!tables.silences.empty() || !tables.events.empty()) {
        h.tablesFlag = 1;
        h.tablesOffset = static_cast<uint32_t>(tablesOffset);
        tableBytes = BuildTables(tables, h.tablesOffset);
    }
    const uint64_t total = tablesOffset + tableBytes.size();
    if (total > stream_io::kMaxFileSize) return false;
    h.totalSize = static_cast<uint32_t>(total);

    file = BuildHeader(h);
    file.reserve(total);
    file.insert(file.end(), encoded.codes.begin(), encoded.codes.end());
    LeWriter w(file);
    for (uint16_t v : encoded.decoded) w.U16(v);
    w.Bytes(encoded.trace.data(), encoded.trace.size());
    for (uint16_t v : samples) w.U16(v);
    w.Bytes(tableBytes.data(), tableBytes.size());
    return true;
}
