#include "audio/formats/MpmFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>

#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/dsp/StretchCoding.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"
#include "audio/model/WriteWavParam.h"
#include "platform/MessageBox.h"
#include "platform/Processors.h"
#include "platform/SafeReplace.h"

namespace {

constexpr uint32_t kMaxPause = 65534;  // pauses are even and at most 65535 samples
// Source words handed to the coder, decoded back or written at a time.
constexpr uint32_t kPieceWords = 16 * 1024;
// Pieces decoded back side by side at a time, by a coder whose frames decode alone.
constexpr size_t kDecodeBatchPieces = 64;
// Runs coded in parts: at least this many words a part, at most this many parts.
constexpr uint32_t kLeastPart = 1u << 16;
constexpr unsigned kMostParts = 64;
// Source words read around a sample taken one at a time.
constexpr uint32_t kWindowWords = 4096;

// The largest run of whole long and short frames in n samples.
uint32_t FrameRun(uint32_t n, uint32_t longLength, uint32_t shortLength) {
    return longLength * (n / longLength) + shortLength * ((n % longLength) / shortLength);
}

}  // namespace

C_MpmFile::C_MpmFile(const char* firstTag, const char* secondTag, int codecValue)
    : m_firstTag(firstTag), m_secondTag(secondTag), m_codecValue(codecValue) {}

C_MpmFile::~C_MpmFile() = default;

std::unique_ptr<C_MDPCMEncDec> C_MpmFile::CreateCodec() { return std::make_unique<C_MDPCMEncDec>(m_codecValue, 12); }

bool C_MpmFile::CanReadInPieces(I_WavData* sound) const {
    I_WriteWavParam* param = sound->GetWriteParam();
    return SourceInPieces() && sound->GetWavInfo()->GetChannels() == 1 && dynamic_cast<C_WavData*>(sound) &&
           (!param || param->GetNveMode() == 0);
}

bool C_MpmFile::PrepareSource(I_WavData* sound) {
    m_channels = 1;
    I_WavInfo* info = sound->GetWavInfo();
    const bool mono12 = info->GetBitsPerSample() == 12 && info->GetContainerBits() == 16 && !info->IsSigned();
    // A sound that needs converting has its words converted where they are needed: no copy.
    if (!mono12 && CanReadInPieces(sound)) {
        auto blocks = std::make_unique<stream_io::C_Mono12Blocks>(sound);
        if (!blocks->Ok()) return false;
        m_count = blocks->Count();
        m_rate = blocks->Rate();
        m_work.clear();
        m_window.clear();
        m_blocks = std::move(blocks);
        m_read = [blocks = m_blocks.get()](uint32_t first, uint32_t n, uint16_t* buffer) {
            return blocks->Read(first, n, buffer);
        };
        return true;
    }
    if (!stream_io::Mono12Samples(sound, m_work, m_rate)) return false;
    m_count = static_cast<uint32_t>(m_work.size());
    return true;
}

uint16_t C_MpmFile::BlockSample(uint32_t index) const {
    if (index < m_windowFirst || index - m_windowFirst >= m_window.size()) {
        m_window.resize(kWindowWords);
        const std::span<const uint16_t> got = m_read(index, kWindowWords, m_window.data());
        if (got.data() != m_window.data()) std::copy(got.begin(), got.end(), m_window.begin());
        m_window.resize(got.size());
        m_windowFirst = index;
    }
    return m_window[index - m_windowFirst];
}

namespace {

// The n words of `part` (one channel) converted as ConvertFormat converts them, in host order,
// into `words`; positions past the part are silence (0).
std::span<const uint16_t> ConvertedWords(const S_SampleView& part, uint32_t n, uint16_t bits, int isSigned,
                                         uint16_t* words) {
    auto* bytes = reinterpret_cast<uint8_t*>(words);
    ConvertSampleFormat(part, bytes, 2 * part.count, bits, 16, isSigned, nullptr);
    std::fill(words + part.count, words + n, uint16_t{0});
    for (uint32_t i = 0; i < part.count; ++i) words[i] = le::Get16(bytes + 2 * i);  // file order to host
    return {words, n};
}

}  // namespace

bool C_MpmFile::ReadConvertedInPieces(I_WavData* sound, uint16_t bits, int isSigned) {
    auto* held = dynamic_cast<C_WavData*>(sound);
    I_WavInfo* info = sound->GetWavInfo();
    const uint32_t count = info->GetSampleCount();
    if (!held || count == 0 || count > UINT32_MAX / 2) return false;
    const auto begin = [&] {
        m_count = count;
        m_rate = info->GetSampleRate();
        m_channels = 1;
        m_work.clear();
        m_window.clear();
        m_held = {};
    };
    // A mono sound left in its file is read from there, a piece at a time.
    if (std::shared_ptr<const C_SamplesOnFile> onFile = held->SamplesOnFile()) {
        const S_SampleView shape =
            onFile->Shape(info->GetChannels(), info->GetBitsPerSample(), info->GetContainerBits(), info->IsSigned());
        if (shape.HasUsableContainer() && shape.channels == 1) {
            begin();
            const bool asStored = std::endian::native == std::endian::little && bits == 16 && isSigned &&
                                  shape.codec.bits == 16 && shape.codec.containerBits == 16 && shape.codec.isSigned;
            m_read = [onFile, shape, bits, isSigned, count, asStored](uint32_t first, uint32_t n, uint16_t* buffer) {
                if (first >= count) return std::span<const uint16_t>();
                n = std::min(n, count - first);
                if (asStored) {
                    const uint32_t inside = first < shape.count ? std::min(n, shape.count - first) : 0;
                    onFile->Read(uint64_t{first} * 2, size_t{inside} * 2, reinterpret_cast<uint8_t*>(buffer));
                    std::fill(buffer + inside, buffer + n, uint16_t{0});
                    return std::span<const uint16_t>(buffer, n);
                }
                std::vector<uint8_t> raw;
                return ConvertedWords(onFile->ReadFrames(shape, first, n, raw), n, bits, isSigned, buffer);
            };
            return true;
        }
    }
    if (!held->SampleView().HasUsableContainer()) return false;
    begin();
    // 16-bit signed words of a sound that holds them so are read where they lie.
    const S_SampleView view = held->SampleView();
    const S_SampleCodec& codec = view.codec;
    if (std::endian::native == std::endian::little && bits == 16 && isSigned && view.channels == 1 &&
        codec.bits == 16 && codec.containerBits == 16 && codec.isSigned && view.count >= count &&
        reinterpret_cast<uintptr_t>(view.bytes) % alignof(uint16_t) == 0)
        m_held = {reinterpret_cast<const uint16_t*>(view.bytes), count};
    // The words ConvertFormat gives: positions the sound does not hold are silence (0).
    m_read = [held, bits, isSigned, count = m_count, words = m_held](uint32_t first, uint32_t n, uint16_t* buffer) {
        if (first >= count) return std::span<const uint16_t>();
        n = std::min(n, count - first);
        if (!words.empty()) return words.subspan(first, n);
        return ConvertedWords(held->SampleView().Slice(first, n), n, bits, isSigned, buffer);
    };
    return true;
}

size_t C_MpmFile::SourceWords() const { return m_read ? size_t{m_count} * m_channels : m_work.size(); }

bool C_MpmFile::PrepareStereoSource(I_WavData* sound) {
    // A held mono sound's words are read where they are needed, the same word in both channels.
    if (CanReadInPieces(sound) && C_MpmFile::PrepareSource(sound)) {
        if (!m_read) {
            // Words that needed no converting are read where they are held.
            m_read = [this](uint32_t first, uint32_t n, uint16_t*) {
                if (first >= m_count) return std::span<const uint16_t>();
                return std::span<const uint16_t>(m_work.data() + first, std::min(n, m_count - first));
            };
        }
        m_channels = 2;
        return true;
    }
    I_WavInfo* info = sound->GetWavInfo();
    if (info->GetChannels() < 1 || info->GetChannels() > 2) return false;
    I_WavData* converted = sound->ConvertFormat(12, 16, 0, nullptr);
    if (!converted) return false;
    m_rate = converted->GetWavInfo()->GetSampleRate();
    std::vector<uint16_t> words = stream_io::SampleWords(converted);
    converted->Release();
    if (info->GetChannels() == 2) {
        words.resize(words.size() / 2 * 2);
        m_work = std::move(words);
    } else {
        m_work.resize(2 * words.size());
        for (size_t i = 0; i < words.size(); ++i) m_work[2 * i] = m_work[2 * i + 1] = words[i];
    }
    m_count = static_cast<uint32_t>(m_work.size() / 2);
    m_channels = 2;
    return true;
}

std::vector<C_MpmFile::S_SegmentRecord> C_MpmFile::SegmentRecords(
    const std::vector<std::pair<uint32_t, uint32_t>>& silences, uint32_t count, int writeMode) {
    const uint8_t audio = writeMode == 1 ? kUncodedAudio : kCodedAudio;
    std::vector<S_SegmentRecord> records;
    uint32_t p = 0;
    for (auto [s, e] : silences) {
        if (count == 0) break;
        e = std::min(e, count - 1);
        s = std::max(s, p);
        if (s > e) continue;
        // Every sample before the silence is audio, also a single one.
        if (s > p) records.push_back({audio, p, s - p});
        records.push_back({kSilence, s, e - s + 1});
        p = e + 1;
    }
    if (p < count) records.push_back({audio, p, count - p});
    return records;
}

bool C_MpmFile::BuildEntries(I_WavData* sound, std::vector<std::pair<uint32_t, uint32_t>>& silences) {
    I_WriteWavParam* param = sound->GetWriteParam();
    std::vector<S_EventIn> events;
    if (I_CUList<I_ActionEvent>* list = sound->GetActionEventMgr()->GetEventList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (I_ActionEvent* e = list->GetAt(i))
                events.push_back({e->GetSamplePos(), e->GetMainIndex(), e->GetSubIndex()});

    m_method = param->GetExtraObjectOption();
    m_entries.clear();
    switch (m_method) {
    case 1:
        for (const S_EventIn& e : events)
            m_entries.push_back({e.position, static_cast<uint8_t>(e.main), static_cast<uint8_t>(e.sub)});
        break;
    case 2: m_entries = m_pwm.ConvertEvents(events); break;
    case 3: {
        I_EventMethodSource* pins = param->GetExtraObject();
        const uint32_t frameRate = pins ? pins->GetFrameRate() : 0;
        if (frameRate == 0) {
            m_lastError = "the pin output's frame rate is 0";
            return false;
        }
        m_bam.Init(1);
        m_entries = m_bam.ConvertEvents(pins, sound->GetWavInfo()->GetSampleCount(), events, m_rate / frameRate + 2);
        break;
    }
    default: {
        // The box is shown once per process; the save fails every time.
        static bool shown = false;
        char text[128];
        std::snprintf(text, sizeof text, "Wrong Converting Method:%d(%s:%d)", m_method, "MpmFile", __LINE__);
        if (!shown) {
            shown = true;
            platform::ShowMessageBox(GetOwnerWindow(), text, "Error", platform::MB_OK | platform::MB_ICONERROR);
        }
        m_lastError = text;
        return false;
    }
    }

    // A silence that ends on an event gives that sample to the event.
    std::vector<std::pair<uint32_t, uint32_t>> kept;
    for (auto [first, last] : silences) {
        const bool endsOnEvent = std::any_of(m_entries.begin(), m_entries.end(),
                                             [last = last](const S_McmdEntry& e) { return e.position == last; });
        if (endsOnEvent) {
            if (last == first) continue;
            --last;
        }
        kept.emplace_back(first, last);
    }
    silences = std::move(kept);
    return true;
}

int C_MpmFile::Save(const char* path) {
    m_lastError.clear();
    I_WavData* sound = Sound();
    if (!sound || !path || !sound->GetWriteParam()) {
        m_lastError = "no sound or write parameters";
        return 0;
    }
    I_WriteWavParam* param = sound->GetWriteParam();
    m_read = nullptr;
    m_blocks.reset();
    m_held = {};
    if (!PrepareSource(sound) || !AdjustChannels()) {
        m_lastError = "the sound cannot be converted";
        return 0;
    }
    if (m_rate == 0 || m_rate > 0xFFFF) {
        m_lastError = "sample rate outside 1 ... 65535";
        return 0;
    }
    // The voice effect works on the private copy; without one it is off and only resets its gains.
    if (m_read) RunNveStep(nullptr, 0, m_codingCode == 5 ? 1 : 0);
    else
        RunNveStep(reinterpret_cast<int16_t*>(m_work.data()), static_cast<int>(m_work.size()),
                   m_codingCode == 5 ? 1 : 0);
    m_writeMode = param->GetWriteMode();
    m_hasRange = param->HasRange() != 0;
    param->GetRange(&m_rangeA, &m_rangeB);

    // The detected silence segments; a sound that has none but carries the user's silence
    // regions (a WAV read back from its cues) gives those.
    std::vector<std::pair<uint32_t, uint32_t>> silences;
    I_SilenceSegmentList* segments = sound->GetDetectedSilenceSegments();
    if (!segments || segments->GetCount() == 0) segments = sound->GetSilenceSegmentsFromRegions();
    for (int i = 0; segments && i < segments->GetCount(); ++i)
        if (I_SilenceSegment* s = segments->GetAt(i)) silences.emplace_back(s->GetStart(), s->GetEnd());
    if (!BuildEntries(sound, silences)) return 0;

    const bool written = WriteFile(path, m_rate, silences, SegmentRecords(silences, m_count, m_writeMode));
    m_work.clear();
    m_read = nullptr;
    m_blocks.reset();
    m_held = {};
    m_window.clear();
    m_decoded.clear();
    m_stream = {};
    return written ? 1 : 0;
}

void C_MpmFile::BuildHeader(S_MpmHeader& h) {
    h.tag = m_firstTag;
    h.channels = 1;
    h.coding = m_codingCode;
    h.rate = static_cast<uint16_t>(m_rate);
    h.bandwidth = C_SrcFile::Bandwidth(m_rate);
    h.codedBits = 12;
    h.sourceBits = 12;
    h.rangeB = m_hasRange ? static_cast<uint16_t>(m_rangeB) : 0;
    h.rangeA = m_hasRange ? static_cast<uint16_t>(static_cast<int64_t>(m_rangeA) * m_rate / 1000) : 0;
    h.streamCoding = m_writeMode == 1 ? 5 : 4;
}

namespace {}  // namespace

bool C_MpmFile::WriteStream(platform::SafeReplace& out) { return out.Write(m_stream); }

bool C_MpmFile::WriteSource(platform::SafeReplace& out) const {
    return SourcePieces([&out](const uint16_t* words, size_t n) { return WriteLeWords(out, words, n); });
}

bool C_MpmFile::SourcePieces(const std::function<bool(const uint16_t* words, size_t n)>& use) const {
    if (!m_read) {
        for (size_t i = 0; i < m_work.size(); i += kPieceWords)
            if (!use(m_work.data() + i, std::min<size_t>(kPieceWords, m_work.size() - i))) return false;
        return true;
    }
    // The mono words read in pieces, each written once per channel.
    const uint32_t piece = kPieceWords / m_channels;
    std::vector<uint16_t> buffer(piece), spread;
    for (uint32_t i = 0; i < m_count; i += piece) {
        const uint32_t n = std::min(piece, m_count - i);
        const std::span<const uint16_t> got = m_read(i, n, buffer.data());
        if (got.size() != n) return false;
        const uint16_t* words = got.data();
        if (m_channels > 1) {
            spread.resize(size_t{n} * m_channels);
            for (uint32_t k = 0; k < n; ++k)
                std::fill_n(spread.begin() + static_cast<std::ptrdiff_t>(k) * m_channels, m_channels, got[k]);
            words = spread.data();
        }
        if (!use(words, size_t{n} * m_channels)) return false;
    }
    return true;
}

bool C_MpmFile::WriteFile(const char* path, uint32_t rate, const std::vector<std::pair<uint32_t, uint32_t>>& silences,
                          const std::vector<S_SegmentRecord>& records) {
    m_rate = rate;
    m_records = records;
    if (!WriteData()) return false;
    S_MpmHeader h;
    BuildHeader(h);
    const uint64_t codedEnd = S_MpmHeader::kSize + kMfrmHeaderSize + StreamBytes();
    const uint64_t sourceOffset = codedEnd + 2 * uint64_t{DecodedWords()};
    const uint64_t mcmdOffset = sourceOffset + 2 * uint64_t{SourceWords()};
    const uint64_t mcmdSize = kMcmdHeaderSize + kMcmdEntrySize * uint64_t{m_entries.size()};
    const uint64_t wsilOffset = mcmdOffset + mcmdSize;
    if (wsilOffset + kWsilHeaderSize + kWsilEntrySize * uint64_t{silences.size()} > stream_io::kMaxFileSize) {
        m_lastError = "the container would pass 2 GiB";
        return false;
    }
    h.mfrmOffset = S_MpmHeader::kSize;
    h.mfrmSize = static_cast<uint32_t>(codedEnd - S_MpmHeader::kSize);
    h.decodedOffset = static_cast<uint32_t>(codedEnd);
    h.decodedCount = static_cast<uint32_t>(DecodedWords());
    h.sourceOffset = static_cast<uint32_t>(sourceOffset);
    h.sampleCount = static_cast<uint32_t>(SourceWords());
    h.mcmdOffset = static_cast<uint32_t>(mcmdOffset);
    h.mcmdSize = static_cast<uint32_t>(mcmdSize);
    h.wsilOffset = static_cast<uint32_t>(wsilOffset);

    // The header and the blocks' heads and entries are assembled; the coded bytes and the word
    // blocks go to the file as they stand, so no copy of the file is held.
    std::vector<uint8_t> head;
    LeWriter w(head);
    MpmHeaderFields(w, static_cast<const S_MpmHeader&>(h));
    const S_MpmBlockHeader mfrm{"MFRM", kMfrmHeaderSize, 0, static_cast<uint32_t>(S_MpmHeader::kSize + kMfrmHeaderSize),
                                static_cast<uint32_t>(StreamBytes())};
    MpmBlockFields(w, mfrm);

    std::vector<uint8_t> tail;
    LeWriter t(tail);
    const S_MpmBlockHeader mcmd{"MCMD", kMcmdHeaderSize, 0, static_cast<uint32_t>(mcmdOffset + kMcmdHeaderSize),
                                static_cast<uint32_t>(m_entries.size())};
    MpmBlockFields(t, mcmd);
    for (const S_McmdEntry& e : m_entries) {
        t.U32(e.position);
        t.U8(e.first);
        t.U8(e.second);
    }
    const S_MpmBlockHeader wsil{"WSIL", kWsilHeaderSize, kWsilEntrySize,
                                static_cast<uint32_t>(wsilOffset + kWsilHeaderSize),
                                static_cast<uint32_t>(silences.size())};
    MpmBlockFields(t, wsil);
    for (const auto& [first, last] : silences) {
        t.U32(first);
        t.U32(last);
    }

    platform::SafeReplace out(path);
    if (!out.Write(head) || !WriteStream(out) || !WriteDecoded(out) || !WriteSource(out) || !out.Write(tail) ||
        !out.Commit()) {
        const std::string why = !m_decoded.Error().empty() ? m_decoded.Error()
                                : !out.Error().empty()     ? out.Error()
                                                           : "the sound cannot be read";
        m_lastError = std::string("cannot write ") + path + ": " + why;
        return false;
    }
    return true;
}

// ---- the coded stream ----

std::vector<int> C_MpmFile::EventsIn(uint32_t first, uint32_t end) {
    (void)first;
    std::vector<int> found;
    while (m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position < end)
        found.push_back(static_cast<int>(m_entryCursor++));
    return found;
}

bool C_MpmFile::WriteData() {
    m_stream.clear();
    m_decoded.clear();
    // The coded bytes get room for two a sample and channel, more than any coder here writes;
    // the pages they do not reach are never touched.
    m_stream.reserve(2 * (size_t{m_count} + m_count / 64 + 4096) * m_channels);
    m_position = 0;
    m_entryCursor = 0;
    m_lastDecoded = m_fillValue;
    PrecodeRuns();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const S_SegmentRecord& r = m_records[i];
        const bool last = i + 1 == m_records.size();
        const uint32_t end = r.first + r.length;
        // A carried-over sample may already have taken this segment's start (or all of it).
        const uint32_t first = std::max(r.first, m_position);
        if (first >= end && !(last && r.kind == kCodedAudio)) continue;
        const uint32_t length = first < end ? end - first : 0;
        switch (r.kind) {
        case kCodedAudio: EncodeSegment(first, length, last); break;
        case kUncodedAudio: WriteRawSegment(first, length, last); break;
        default: WriteEventMark(first, length); break;
        }
    }
    if (m_records.empty()) EncodeSegment(0, 0, true);
    // The pin-image encoder's end record (205, value 0xCD00) must reach the chip.
    if (m_method == 3 && !m_entries.empty() && !m_bam.LastRecordWritten())
        WriteMarker(kTypePauseEvent, 2, static_cast<int>(m_entries.size() - 1));
    WriteEndMarker();
    m_precoded.clear();
    return true;
}

void C_MpmFile::EncodeSegment(uint32_t first, uint32_t length, bool last) {
    m_codec = CreateCodec();
    const uint32_t end = first + length;
    uint32_t b = first;
    for (int event : EventsIn(first, end)) {
        const uint32_t e = std::max(m_entries[static_cast<size_t>(event)].position, b);
        const uint32_t n = e - b + 1;
        const uint32_t l = FrameRun(n, m_longLength, m_shortLength);
        if (l > 0) {
            EncodeRun(b, l, event);
            b += l;
        } else {
            // Too short for a frame: an uncoded run of at least two samples carries the event.
            const uint32_t run = std::min(std::max<uint32_t>(n, 2), std::max<uint32_t>(m_count - b, 1));
            WriteRawRun(b, run, event);
            b += run;
        }
    }
    if (b < end) {
        const uint32_t l = FrameRun(end - b, m_longLength, m_shortLength);
        if (l > 0) EncodeRun(b, l, -1);
        b += l;
    }
    if (last) {
        // The stream ends on a short frame: the remainder padded with the fill value, or one
        // frame of fill values when nothing remains.
        EncodeRun(b, m_shortLength, -1);
        b += m_shortLength;
    } else if (b < end) {
        // A single remaining sample takes the next one with it into an uncoded run.
        const uint32_t run = std::min(std::max<uint32_t>(end - b, 2), m_count - b);
        WriteRawRun(b, run, -1);
        b += run;
    }
    m_position = std::max(m_position, b);
}

bool C_MpmFile::RunLiesInPlace(uint32_t first, uint32_t count) const {
    return uint64_t{first} + count <= (m_read ? m_held.size() : m_count);
}

std::span<const uint16_t> C_MpmFile::RunWords(uint32_t first, uint32_t count, uint16_t* buffer) const {
    if (RunLiesInPlace(first, count)) return {(m_read ? m_held.data() : m_work.data()) + first, count};
    uint32_t inside = 0;
    if (first < m_count) {
        const uint32_t want = std::min(count, m_count - first);
        if (m_read) {
            const std::span<const uint16_t> got = m_read(first, want, buffer);
            if (got.data() != buffer) std::copy(got.begin(), got.end(), buffer);
            inside = static_cast<uint32_t>(got.size());
            if (inside < want) return {buffer, inside};
        } else {
            std::copy_n(m_work.data() + first, want, buffer);
            inside = want;
        }
    }
    std::fill(buffer + inside, buffer + count, m_fillValue);
    return {buffer, count};
}

const uint16_t* C_MpmFile::RunAt(uint32_t first, uint32_t count, std::vector<uint16_t>& padded) const {
    if (RunLiesInPlace(first, count)) return (m_read ? m_held.data() : m_work.data()) + first;
    padded.resize(count);
    const std::span<const uint16_t> got = RunWords(first, count, padded.data());
    for (size_t i = got.size(); i < count; ++i) padded[i] = SampleAt(first + static_cast<uint32_t>(i));
    return padded.data();
}

C_ZeroedBytes C_MpmFile::CodeRun(C_MDPCMEncDec& codec, uint32_t first, uint32_t count, int parts) {
    // The words go to the coder in pieces of whole long frames (the last piece takes the rest),
    // where they lie or read from the sound; the closing frame reaches past the data.
    const int L = m_longLength, S = m_shortLength;
    C_ZeroedBytes coded(codec.GetEncodedSizeBound(L, S, count, 0, 0));
    uint32_t bytes = 0;
    if (codec.BeginEncode(L, S, count, coded.data(), static_cast<uint32_t>(coded.size()), 0, m_lastDecoded)) {
        if (codec.WorthCodingInParts()) {
            // A slow coder codes a long run in parts side by side, with the bytes of one run,
            // each part reading its words by position.
            const C_MDPCMEncDec::SampleReader read = [this, first](uint32_t at, uint32_t n, uint16_t* room) {
                return RunWords(first + at, n, room);
            };
            C_MDPCMEncDec::S_Parallel plan;
            plan.minPart = kLeastPart;
            plan.threads = parts;
            codec.EncodeMoreInParallel(read, plan, [this] { return CreateCodec(); });
        } else {
            std::vector<uint16_t> buffer;
            const uint32_t piece =
                std::max<uint32_t>(1, kPieceWords / static_cast<uint32_t>(L)) * static_cast<uint32_t>(L);
            const uint64_t longEnd = uint64_t{codec.LongFrames()} * static_cast<uint32_t>(L);
            for (uint32_t done = 0; done < count;) {
                uint32_t n = std::min(piece, count - done);
                if (done + uint64_t{n} > longEnd) n = count - done;
                if (!codec.EncodeMore(RunAt(first + done, n, buffer), n)) break;
                done += n;
            }
        }
        bytes = codec.FinishEncode();
    }
    coded.Shrink(bytes);
    return coded;
}

void C_MpmFile::PrecodeRuns() {
    m_precoded.clear();
    // Only a slow coder whose runs depend on nothing but their samples (it sets out afresh at
    // every run) gains from coding the runs of the coded segments ahead, side by side: a run
    // that the writer then asks for at the same place and length takes the bytes from here, any
    // other is coded when it comes. A long run is coded in parts when it comes instead.
    if (platform::UsableProcessors() < 2 || !CreateCodec()->WorthCodingInParts()) return;
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const S_SegmentRecord& r : m_records) {
        const uint32_t l = FrameRun(r.length, m_longLength, m_shortLength);
        if (r.kind == kCodedAudio && l > 0 && l < 2 * kLeastPart) runs.emplace_back(r.first, l);
    }
    if (runs.size() < 2) return;
    std::vector<std::optional<C_ZeroedBytes>> coded(runs.size());
    auto code = [&](size_t j) {
        // A run whose words cannot be read is left to the writer, which reports it.
        try {
            coded[j] = CodeRun(*CreateCodec(), runs[j].first, runs[j].second, 1);
        } catch (...) {}
    };
    platform::ShareOut(
        runs.size(),
        [&] {
            code(0);
            return true;
        },
        code);
    for (size_t j = 0; j < runs.size(); ++j)
        if (coded[j]) m_precoded.emplace(runs[j], std::move(*coded[j]));
}

void C_MpmFile::EncodeRun(uint32_t first, uint32_t count, int event) {
    if (!m_codec) m_codec = CreateCodec();
    const int L = m_longLength, S = m_shortLength;
    C_ZeroedBytes coded;
    if (const auto found = m_precoded.find({first, count}); found != m_precoded.end()) {
        coded = std::move(found->second);
        m_precoded.erase(found);
    } else {
        coded = CodeRun(*m_codec, first, count, static_cast<int>(StretchCount(count, kLeastPart, kMostParts)));
    }
    const auto bytes = static_cast<uint32_t>(coded.size());
    auto frameSamples = [&](uint32_t at) { return (coded[at] & 1) ? L : S; };
    auto frameBytes = [&](int n) { return 1 + static_cast<uint32_t>(n + CodecFrameExtra()); };

    // The frames are decoded back a piece of whole frames at a time, each piece from the value the
    // one before ended on. A coder whose frames decode alone decodes a batch of pieces side by side.
    struct S_Piece {
        uint32_t at, end, want;
        size_t offset;  // in the batch's words
    };
    const bool sideBySide = m_codec->FramesDecodeAlone() && platform::UsableProcessors() > 1;
    const size_t batchPieces = sideBySide ? kDecodeBatchPieces : 1;
    std::vector<S_Piece> batch;
    std::vector<uint16_t> words;
    uint32_t at = 0, done = 0;
    while (done < count && at < bytes) {
        // The next batch: pieces of whole frames, each at most kPieceWords samples.
        batch.clear();
        size_t batchWords = 0;
        for (uint32_t from = at, planned = done; batch.size() < batchPieces && planned < count && from < bytes;) {
            uint32_t end = from, samples = 0;
            while (end < bytes) {
                const int n = frameSamples(end);
                if (end + frameBytes(n) > bytes || (samples > 0 && samples + static_cast<uint32_t>(n) > kPieceWords))
                    break;
                samples += static_cast<uint32_t>(n);
                end += frameBytes(n);
            }
            if (samples == 0) break;
            const uint32_t want = std::min(samples, count - planned);
            batch.push_back({from, end, want, batchWords});
            batchWords += want;
            from = end;
            planned += want;
        }
        if (batch.empty()) break;
        words.assign(batchWords, 0);
        auto decode = [&](C_MDPCMEncDec& codec, const S_Piece& p) {
            codec.Decode(L, S, coded.data() + p.at, p.end - p.at, words.data() + p.offset, p.want, m_lastDecoded,
                         nullptr);
        };
        if (batch.size() == 1) {
            decode(*m_codec, batch[0]);
        } else {
            // A piece whose coder cannot be had on its thread is decoded here afterwards.
            std::vector<char> decodedThere(batch.size(), 0);
            platform::ShareOut(
                batch.size(),
                [&] {
                    decode(*m_codec, batch[0]);
                    return true;
                },
                [&](size_t j) {
                    try {
                        decode(*CreateCodec(), batch[j]);
                        decodedThere[j] = 1;
                    } catch (const std::bad_alloc&) {}
                });
            for (size_t j = 1; j < batch.size(); ++j)
                if (!decodedThere[j]) decode(*m_codec, batch[j]);
        }
        for (const S_Piece& p : batch) {
            const uint16_t* decoded = words.data() + p.offset;
            uint32_t k = 0;
            while (at < p.end && done < count) {
                const int n = frameSamples(at);
                const bool firstFrame = done == 0, lastFrame = done + static_cast<uint32_t>(n) >= count;
                const bool carries = event >= 0 && (m_eventOnLastFrame ? lastFrame : firstFrame);
                WriteFrame(coded.data() + at, n, carries ? event : -1);
                const uint32_t taken = std::min(static_cast<uint32_t>(n), count - done);
                if (m_channels == 1) {
                    m_decoded.Append(decoded + k, taken);
                } else {
                    for (uint32_t i = 0; i < taken; ++i) PutDecoded(decoded[k + i]);
                }
                k += taken;
                done += taken;
                m_lastDecoded = decoded[k - 1];
                at += frameBytes(n);
            }
        }
    }
    m_position = std::max(m_position, first + count);
}

void C_MpmFile::WriteFrame(const uint8_t* codecFrame, int length, int event) {
    const uint8_t header = codecFrame[0];
    const uint8_t* codes = codecFrame + 1;
    const uint8_t scale = static_cast<uint8_t>((header >> 1) & 15);
    m_stream.push_back(static_cast<uint8_t>((scale << 4) | MapFrameType(header & 1, event >= 0)));
    m_stream.push_back(static_cast<uint8_t>(GetPreviousSample() >> 4));
    WriteCodeGroups(codes, length);
    if (event >= 0) WriteEventData(event);
}

void C_MpmFile::WriteCodeGroups(const uint8_t* codes, int count) {
    for (int g = 0; g < count; g += 8) {
        uint8_t signs = 0, nibbles[4] = {};
        for (int i = 0; i < 8 && g + i < count; ++i) {
            const auto code = static_cast<int8_t>(codes[g + i]);
            if (code < 0) signs = static_cast<uint8_t>(signs | (1 << i));
            const uint8_t magnitude = static_cast<uint8_t>((code < 0 ? -code : code) & 15);
            nibbles[i / 2] = static_cast<uint8_t>(nibbles[i / 2] | (i % 2 ? magnitude << 4 : magnitude));
        }
        m_stream.push_back(signs);
        m_stream.insert(m_stream.end(), nibbles, nibbles + 4);
    }
}

void C_MpmFile::WriteRawValues(const std::vector<uint16_t>& values, int event) {
    if (values.empty()) return;
    m_stream.push_back(event >= 0 ? kTypeRawEvent : kTypeRaw);
    m_stream.push_back(static_cast<uint8_t>(values[0] >> 4));
    const auto more = static_cast<uint16_t>(values.size() - 1);
    PutWord(more);
    for (size_t i = 1; i < values.size(); ++i) m_stream.push_back(static_cast<uint8_t>(values[i] >> 4));
    if (event >= 0) WriteEventData(event);
    for (uint16_t v : values) {
        m_lastDecoded = static_cast<uint16_t>((v >> 4) << 4);
        PutDecoded(m_lastDecoded);
    }
}

void C_MpmFile::WriteRawRun(uint32_t first, uint32_t count, int event) {
    std::vector<uint16_t> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = SampleAt(first + i);
    WriteRawValues(values, event);
    m_position = std::max(m_position, first + count);
}

void C_MpmFile::WriteRawSegment(uint32_t first, uint32_t length, bool last) {
    const uint32_t end = first + length, limit = GetMaxRunLength();
    uint32_t b = first;
    // Runs of at most `limit` samples up to `upTo`, the event on the last; at the end of the file
    // the last run also takes the two samples that let the chip glide to the mid value.
    auto pieces = [&](uint32_t upTo, int event, bool closing) {
        while (b < upTo || closing) {
            const uint32_t n = std::min(upTo - b, limit);
            std::vector<uint16_t> values(n);
            for (uint32_t i = 0; i < n; ++i) values[i] = SampleAt(b + i);
            const bool final = b + n == upTo;
            if (final && closing && n + 2 <= limit) {
                const uint16_t lastSample = n ? values.back() : m_lastDecoded;
                values.push_back(static_cast<uint16_t>((lastSample + 2047) / 2));
                values.push_back(2047);
                closing = false;
            }
            WriteRawValues(values, final ? event : -1);
            b += n;
        }
    };
    for (int event : EventsIn(first, end)) {
        const uint32_t e = std::max(m_entries[static_cast<size_t>(event)].position, b);
        pieces(e + 1, event, false);
    }
    pieces(end, -1, last);
    m_position = std::max(m_position, b);
}

void C_MpmFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    m_stream.push_back(type);
    PutWord(length);
    if (type == kTypePauseEvent) WriteEventData(event);
    for (uint16_t i = 0; i < length; ++i) PutDecoded(m_lastDecoded);
}

void C_MpmFile::WritePause(uint32_t length, int event) {
    // Pauses are even: an odd length takes one more sample from what follows.
    length = std::max<uint32_t>(length + (length & 1), 2);
    while (length > 0) {
        const uint32_t n = std::min(length, kMaxPause);
        WriteMarker(event >= 0 ? kTypePauseEvent : kTypePause, static_cast<uint16_t>(n), event);
        event = -1;
        length -= n;
        m_position += n;
    }
}

void C_MpmFile::WriteEventMark(uint32_t first, uint32_t length) {
    const uint32_t end = first + length;
    m_position = first;
    int pending = -1;
    for (int event : EventsIn(first, end)) {
        const uint32_t q = m_entries[static_cast<size_t>(event)].position;
        if (q > m_position) {
            WritePause(q - m_position, pending);
        } else if (pending >= 0) {
            WritePause(2, pending);  // two events at one place: the first gets a pause of its own
        }
        pending = event;
    }
    if (end > m_position || pending >= 0) WritePause(end > m_position ? end - m_position : 2, pending);
}

void C_MpmFile::WriteEventData(int event) {
    const S_McmdEntry& entry = m_entries[static_cast<size_t>(event)];
    if (m_method == 3) {
        m_bam.WriteRecordToBuffer(EventValue(entry), m_stream, static_cast<size_t>(event) + 1);
        return;
    }
    const uint16_t value = EventValue(entry);
    PutWord(value);
}
