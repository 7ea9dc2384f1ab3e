#include "audio/ApmFile.h"

#include <algorithm>

#include "audio/ADPCMEncDec6Bit.h"
#include "audio/NewADPCMEncDec.h"
#include "audio/SilenceSegment.h"
#include "audio/StreamFileIO.h"
#include "common/LeBytes.h"

namespace {

// Fixed words of the table and header layout, written as the format has them.
constexpr uint16_t kWcmdVersion = 256;
constexpr uint32_t kWcmdMagic = 2070;
constexpr uint16_t kModeWordPlain = 0x0800;
constexpr uint16_t kTraceBits = 6;

void PutBlock(LeWriter& w, const C_ApmFile::S_Block& b) {
    w.U16(b.bits);
    w.U32(b.offset);
    w.U32(b.count);
}

void GetBlock(LeReader& r, C_ApmFile::S_Block& b) {
    r.U16(b.bits);
    r.U32(b.offset);
    r.U32(b.count);
}

// True when [offset, offset + bytes) lies inside a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

}  // namespace

// ---- layout -----------------------------------------------------------------------------------

std::vector<uint8_t> C_ApmFile::BuildHeader(const S_Header& h) {
    LeWriter w;
    w.Tag(h.tag.c_str());
    w.U16(h.version);
    w.U16(h.headerSize);
    w.U16(h.channels);
    w.U8(h.codeWidth);
    w.U8(h.reserved11);
    w.U16(h.rate);
    w.U16(h.bandwidth);
    w.U32(h.totalSize);
    w.U16(h.reserved20);
    w.U16(h.modeWord);
    PutBlock(w, h.codes);
    PutBlock(w, h.decoded);
    PutBlock(w, h.trace);
    PutBlock(w, h.source);
    w.U16(h.tablesFlag);
    w.U32(h.tablesOffset);
    w.U16(h.silenceThreshold);
    w.U16(h.minSilence);
    w.U16(h.field74);
    return w.Buffer();
}

bool C_ApmFile::ParseHeader(const uint8_t* bytes, size_t size, S_Header& h) {
    LeReader r(bytes, size);
    r.Tag(h.tag);
    r.U16(h.version);
    r.U16(h.headerSize);
    r.U16(h.channels);
    r.U8(h.codeWidth);
    r.U8(h.reserved11);
    r.U16(h.rate);
    r.U16(h.bandwidth);
    r.U32(h.totalSize);
    r.U16(h.reserved20);
    r.U16(h.modeWord);
    GetBlock(r, h.codes);
    GetBlock(r, h.decoded);
    GetBlock(r, h.trace);
    GetBlock(r, h.source);
    r.U16(h.tablesFlag);
    r.U32(h.tablesOffset);
    r.U16(h.silenceThreshold);
    r.U16(h.minSilence);
    r.U16(h.field74);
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

    // 1. The samples to encode, as a private copy: the voice effect must not change the caller's
    //    sound.
    bool converted = false;
    I_WavData* source = PrepareSource(sound, converted);
    if (!source) return 0;
    const uint32_t rate = source->GetWavInfo()->GetSampleRate();
    std::vector<uint16_t> samples = stream_io::SampleWords(source);
    if (converted) source->Release();
    // The header keeps the rate in 16 bits.
    if (rate == 0 || rate > 0xFFFF) return 0;
    const uint32_t count = static_cast<uint32_t>(samples.size());

    // 2. Voice effect, encode, decode back.
    RunNveStep(reinterpret_cast<int16_t*>(samples.data()), static_cast<int>(count), 1);
    I_WriteWavParam* param = sound->GetWriteParam();
    const int writeMode = param ? param->GetWriteMode() : 0;
    std::unique_ptr<C_ADPCMEncDec> codec = CreateCodec();
    std::vector<uint8_t> codes(codec->GetEncodedSize(count, writeMode));
    const uint32_t codeBytes =
        codec->Encode(count, samples.data(), codes.data(), static_cast<uint32_t>(codes.size()), writeMode, nullptr);
    if (codeBytes == 0) return 0;
    codes.resize(codeBytes);
    const uint32_t codeCount = CodesInBytes(codeBytes);
    std::vector<uint16_t> decoded(codeCount);
    const uint32_t decodedBytes = codec->Decode(codes.data(), codeBytes, decoded.data(), 2 * codeCount, nullptr);
    if (decodedBytes != 2 * codeCount) return 0;

    // The step index after each code, as the chip's decoder will have it.
    std::vector<uint8_t> trace(codeCount);
    {
        std::unique_ptr<C_ADPCMEncDec> tracer = CreateCodec();
        tracer->Reset();
        int stepIndex = 0, code = 0;
        for (uint32_t k = 0; k < codeCount; ++k) {
            if (!tracer->GetCode(codes.data(), codeBytes, k, code)) return 0;
            tracer->Reconstruct(0, code, stepIndex);
            trace[k] = static_cast<uint8_t>(stepIndex);
        }
    }

    // 3. Silence: detect with the write parameters' range, and merge with the standard detection
    //    when segments already existed or the range is unusual.
    int32_t minLength = kDefaultMinSilence, threshold = kDefaultThreshold;
    if (param && param->HasRange()) param->GetRange(&minLength, &threshold);
    I_SilenceSegmentList* existing = sound->GetDetectedSilenceSegments();
    const bool existed = existing && existing->GetCount() > 0;
    if (!existed) sound->DetectSilence(static_cast<uint32_t>(threshold), static_cast<uint32_t>(minLength));
    if (existed || threshold == 0 || minLength > kDefaultMinSilence) {
        C_SilenceSegmentList previous, standard, merged;
        sound->CopySilenceSegments(sound->GetDetectedSilenceSegments(), &previous);
        sound->DetectSilence(kDefaultThreshold, kDefaultMinSilence);
        sound->CopySilenceSegments(sound->GetDetectedSilenceSegments(), &standard);
        sound->MergeSilenceSegments(&previous, &standard, &merged);
        sound->SetSilenceSegments(&merged);
    }

    // 4. The tables, when there is anything to put in them.
    S_Tables tables;
    if (I_SilenceSegmentList* segments = sound->GetDetectedSilenceSegments())
        for (int i = 0; i < segments->GetCount(); ++i)
            if (I_SilenceSegment* s = segments->GetAt(i)) tables.silences.push_back({s->GetStart(), s->GetEnd()});
    if (I_CUList<I_ActionEvent>* list = sound->GetActionEventMgr()->GetEventList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (I_ActionEvent* e = list->GetAt(i))
                tables.events.push_back({e->GetSamplePos(), static_cast<uint16_t>(e->GetMainIndex()),
                                         static_cast<uint16_t>(e->GetSubIndex())});
    const bool withTables = !tables.silences.empty() || !tables.events.empty();

    // 5. Header, codes, decoded samples, trace, source samples, tables.
    S_Header h;
    h.tag = m_tag;
    h.codeWidth = static_cast<uint8_t>(m_codeBits);
    h.rate = static_cast<uint16_t>(rate);
    h.bandwidth = Bandwidth(rate);
    h.modeWord = (writeMode == 1 || writeMode == 3) ? 0 : kModeWordPlain;
    h.codes = {m_codeBits, kHeaderSize, codeCount};
    h.decoded = {12, h.codes.offset + codeBytes, codeCount};
    h.trace = {kTraceBits, h.decoded.offset + 2 * codeCount, codeCount};
    h.source = {12, h.trace.offset + codeCount, count};
    const uint64_t tablesOffset = uint64_t{h.source.offset} + 2 * uint64_t{count};
    std::vector<uint8_t> tableBytes;
    if (withTables) {
        h.tablesFlag = 1;
        h.tablesOffset = static_cast<uint32_t>(tablesOffset);
        tableBytes = BuildTables(tables, h.tablesOffset);
    }
    const uint64_t total = tablesOffset + tableBytes.size();
    if (total > stream_io::kMaxFileSize) return 0;
    h.totalSize = static_cast<uint32_t>(total);
    h.silenceThreshold = static_cast<uint16_t>(threshold);
    h.minSilence = static_cast<uint16_t>(minLength);

    std::vector<uint8_t> file = BuildHeader(h);
    file.reserve(total);
    file.insert(file.end(), codes.begin(), codes.end());
    LeWriter w(file);
    for (uint16_t v : decoded) w.U16(v);
    w.Bytes(trace.data(), trace.size());
    for (uint16_t v : samples) w.U16(v);
    w.Bytes(tableBytes.data(), tableBytes.size());
    return stream_io::WriteWholeFile(path, file) ? 1 : 0;
}
