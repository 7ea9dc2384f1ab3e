#include "audio/formats/MpmFormatBase.h"

#include "audio/model/SilenceSegment.h"
#include "audio/formats/SrcFile.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "platform/RegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// True when [offset, offset + count x unit) lies inside a file of `size` bytes.
bool Inside(uint64_t size, uint64_t offset, uint64_t count, uint64_t unit) {
    return offset <= size && count <= (size - offset) / unit;
}

std::vector<uint16_t> Words(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count) {
    std::vector<uint16_t> words(count);
    for (uint32_t i = 0; i < count; ++i) words[i] = le::Get16(file.data() + offset + 2 * size_t{i});
    return words;
}

// Reads n bytes at an offset of a file of `size` bytes (the caller keeps inside it).
using ReadAt = std::function<bool(uint64_t offset, size_t n, uint8_t* out)>;

bool ReadBlock(uint64_t size, const ReadAt& read, uint32_t offset, const char* tag, S_MpmBlockHeader& block) {
    if (!Inside(size, offset, 1, kMcmdHeaderSize)) return false;
    uint8_t bytes[kWsilHeaderSize] = {};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof bytes, size - offset));
    if (!read(offset, n, bytes)) return false;
    LeReader r(bytes, n);
    std::string t;
    if (!r.Tag(t) || t != tag) return false;
    r.Seek(0);
    block.tag = t;
    MpmBlockFields(r, block);
    return r.Ok();
}

// Where a container's blocks lie, as checked against the file's size.
struct S_MpmLayout {
    S_MpmBlockHeader mcmd, mfrm, wsil;
    bool hasWsil = false;
};

// The header first (a file of another tag is refused before anything else is read), then the
// block headers it points at and every extent it states, each held to the file's size.
bool CheckLayout(uint64_t size, const ReadAt& read, const std::string& tag, S_MpmHeader& h, S_MpmLayout& l,
                 std::string& error) {
    if (size < S_MpmHeader::kSize) return error = "file shorter than its header", false;
    uint8_t head[S_MpmHeader::kSize];
    if (!read(0, sizeof head, head)) return error = "cannot read the header", false;
    LeReader r(head, sizeof head);
    MpmHeaderFields(r, h);
    if (!r.Ok() || h.tag != tag) return error = "not a " + tag + " file", false;

    if (!ReadBlock(size, read, h.mcmdOffset, "MCMD", l.mcmd)) return error = "no MCMD block", false;
    if (!Inside(size, l.mcmd.first, l.mcmd.count, kMcmdEntrySize))
        return error = "MCMD entries outside the file", false;
    if (!ReadBlock(size, read, h.mfrmOffset, "MFRM", l.mfrm) || !Inside(size, l.mfrm.first, l.mfrm.count, 1))
        return error = "MFRM block outside the file", false;
    if (!Inside(size, h.decodedOffset, h.decodedCount, 2)) return error = "decoded words outside the file", false;
    if (!Inside(size, h.sourceOffset, h.sampleCount, 2)) return error = "source words outside the file", false;
    // "WSIL" may be absent (its offset at the end of the file); what starts there must be whole.
    l.hasWsil = h.wsilOffset < size;
    if (l.hasWsil && (!ReadBlock(size, read, h.wsilOffset, "WSIL", l.wsil) || l.wsil.entrySize != kWsilEntrySize ||
                      !Inside(size, l.wsil.first, l.wsil.count, kWsilEntrySize)))
        return error = "WSIL block outside the file", false;
    return true;
}

}  // namespace

bool ReadMpmContents(const std::vector<uint8_t>& file, const std::string& tag, S_MpmContents& out, std::string& error,
                     bool headerOnly) {
    const uint64_t size = file.size();
    const ReadAt read = [&file](uint64_t offset, size_t n, uint8_t* bytes) {
        std::memcpy(bytes, file.data() + offset, n);
        return true;
    };
    S_MpmHeader& h = out.header;
    S_MpmLayout l;
    if (!CheckLayout(size, read, tag, h, l, error)) return false;
    if (headerOnly) return true;

    out.coded.assign(file.begin() + l.mfrm.first, file.begin() + l.mfrm.first + l.mfrm.count);
    out.decoded = Words(file, h.decodedOffset, h.decodedCount);
    out.source = Words(file, h.sourceOffset, h.sampleCount);
    out.events.clear();
    for (uint32_t i = 0; i < l.mcmd.count; ++i) {
        const uint8_t* e = file.data() + l.mcmd.first + size_t{i} * kMcmdEntrySize;
        out.events.push_back({le::Get32(e), e[4], e[5]});
    }
    out.silences.clear();
    for (uint32_t i = 0; l.hasWsil && i < l.wsil.count; ++i) {
        const uint8_t* e = file.data() + l.wsil.first + size_t{i} * kWsilEntrySize;
        out.silences.emplace_back(le::Get32(e), le::Get32(e + 4));
    }
    return true;
}

bool ReadMpmHeader(const std::string& path, const std::string& tag, S_MpmHeader& header, std::string& error) {
    platform::FilePtr file(platform::OpenRegularFile(path));
    struct stat st = {};
    if (!file || fstat(fileno(file.get()), &st) != 0 || st.st_size < 0) return error = "cannot open the file", false;
    const ReadAt read = [&file](uint64_t offset, size_t n, uint8_t* bytes) {
        return fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(bytes, 1, n, file.get()) == n;
    };
    S_MpmLayout l;
    return CheckLayout(static_cast<uint64_t>(st.st_size), read, tag, header, l, error);
}

template <class Base>
void T_MpmFormatBase<Base>::SetFormatFromHeader(const S_MpmHeader& h) {
    this->EnsureWavData();
    const uint16_t channels = WordChannels(h);
    this->Sound()->SetFormat(h.rate, 2 * h.sampleCount, channels, h.sourceBits, 16, WordsAreSigned());
}

template <class Base>
int T_MpmFormatBase<Base>::Load(const char* path, int setFormat, void*) {
    if (!path) return 0;
    // The tag and the extents the header states are checked from the header and the block
    // headers alone: probing a file of another format reads a few bytes of it, not the whole.
    S_MpmHeader header;
    if (!ReadMpmHeader(path, FirstTag(), header, this->m_lastError)) return 0;
    m_header = header;
    this->m_path = path;
    this->m_codecKind = LoadedCodecKind();
    if (!setFormat) return 1;
    this->m_dataOffset = m_header.sourceOffset;
    SetFormatFromHeader(m_header);
    this->m_formatId = LoadedFormatId();
    return 1;
}

template <class Base>
int T_MpmFormatBase<Base>::LoadData(int sourceFlag) {
    I_WavData* sound = this->Sound();
    if (!sound) return 0;
    std::vector<uint8_t> file;
    S_MpmContents c;
    // The file may have changed since Load: everything is checked again.
    if (!stream_io::ReadWholeFile(this->m_path, file)) {
        this->m_lastError = "cannot read the file";
        return 0;
    }
    if (!ReadMpmContents(file, FirstTag(), c, this->m_lastError)) return 0;
    m_header = c.header;
    // A container that stores fewer decoded-back words than samples (coded runs without them)
    // would open shorter than its format says: the sound its stream plays stands in where the
    // class reads the stream, else its source words. Decoded-back words past the sample count
    // are the stream's end padding.
    const bool partial = c.decoded.size() < c.source.size();
    std::vector<uint16_t> played;
    const bool fromStream = !sourceFlag && partial && DecodesCodedStream();
    if (fromStream && !DecodeCodedStream(c.coded, c.source.size(), played)) return 0;
    std::vector<uint16_t>& words = fromStream ? played : sourceFlag || partial ? c.source : c.decoded;
    words.resize(c.source.size(), 2048);
    SetFormatFromHeader(m_header);
    uint8_t* bytes = sound->AllocateData(static_cast<uint32_t>(2 * words.size()));
    if (!bytes && !words.empty()) return 0;
    for (size_t i = 0; i < words.size(); ++i) le::Put16(bytes + 2 * i, words[i]);

    I_ActionEventMgr* events = sound->GetActionEventMgr();
    events->ClearEvents();
    events->ClearSilenceRegions();
    events->SetSampleRate(m_header.rate);
    for (const S_McmdEntry& e : c.events) events->AddEventBySamplePos(e.first, e.position, nullptr, e.second);
    C_SilenceSegmentList detected;
    for (const auto& [first, last] : c.silences) {
        if (last < first) continue;
        events->AddSilenceRegion(first, last - first + 1);
        detected.Add(new C_SilenceSegment(first, last));
    }
    sound->SetSilenceSegments(&detected);
    m_coded = std::move(c.coded);
    return 1;
}

template class T_MpmFormatBase<C_SrcFile>;
