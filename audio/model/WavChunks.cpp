/*
 * Reads and writes the optional chunks of a WAVE file kept alongside the samples: cue points, the
 * sampler header with its loops, the "adtl" list of labels and text entries, and extra chunks
 * copied whole. The readers treat every count and size in a chunk as a claim and stop at the bytes
 * the chunk really has. A damaged header therefore neither reads past the chunk nor allocates more
 * than the chunk holds. The cue, sampler and list writers build the whole body little-endian in a
 * vector. They hand it over only when the chunk was made exactly as long as the same class's
 * GetChunkSize says, so each GetChunkSize and WriteChunk pair must agree byte for byte.
 */
#include "audio/model/WavChunks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/LeBytes.h"

namespace {

// A cue point record is six 32-bit fields; the chunk body is a 4-byte count followed by the
// records.
constexpr uint32_t kCuePointSize = 24;
// The sampler header is read and written as 32-bit fields, and the loop records follow it.
constexpr uint32_t kSamplerHeaderSize = 36;
// A loop record is six 32-bit fields, in the order WriteChunk emits them.
constexpr uint32_t kLoopSize = 24;
constexpr uint32_t kTextEntrySize = 28;  // "ltxt", size 20, id, length, 12 zero bytes

// Up to 4 characters of a text as the 4-byte id value; shorter texts are zero-filled.
uint32_t IdValue(const char* text) {
    // The bytes are read little-endian, so the first character lands in the low byte and Put32
    // spells the text back in order. As a result, IdValue("labl") equals an id read from the file.
    // A null text gives 0.
    uint8_t id[4] = {};
    for (int i = 0; text && i < 4 && text[i]; ++i) id[i] = static_cast<uint8_t>(text[i]);
    return le::Get32(id);
}

// Label bytes after the cue point id: the text, its zero, zero filling to an even count.
uint32_t LabelTextBytes(size_t length) { return static_cast<uint32_t>((length & ~size_t{1}) + 2); }

// Hands a built buffer to a chunk that was made for exactly that many bytes.
int GiveToChunk(I_RiffChunk* chunk, const std::vector<uint8_t>& bytes) {
    // A size mismatch writes nothing and answers 0. An empty body succeeds without calling
    // SetData.
    if (!chunk || chunk->GetLength() != bytes.size()) return 0;
    if (!bytes.empty()) chunk->SetData(bytes.data());
    return 1;
}

bool ReadU32(I_RiffChunk* chunk, uint64_t offset, uint32_t& value) {
    uint8_t b[4];
    // An offset beyond 32 bits fails instead of being cut down to a lower one.
    if (offset > UINT32_MAX || !chunk->ReadData(b, 4, static_cast<uint32_t>(offset))) return false;
    value = le::Get32(b);
    return true;
}

}  // namespace

// ---- cue points ---------------------------------------------------------------------------

C_WavDataCueInfo::C_CuePoint::C_CuePoint(uint32_t cuePointId, uint32_t position, uint32_t chunkId, uint32_t chunkStart,
                                         uint32_t blockStart, uint32_t sampleOffset, const I_WavInfo* info)
    : cuePointId_(cuePointId), info_(info) {
    Set(position, chunkId, chunkStart, blockStart, sampleOffset);
}

void C_WavDataCueInfo::C_CuePoint::Set(uint32_t position, uint32_t chunkId, uint32_t chunkStart, uint32_t blockStart,
                                       uint32_t sampleOffset) {
    position_ = position;
    chunkId_ = chunkId;
    // The id is kept both as a value and as a zero-terminated 4-character text, and every Set
    // refreshes both.
    le::Put32(reinterpret_cast<uint8_t*>(chunkIdText_), chunkId_);
    chunkIdText_[4] = '\0';
    chunkStart_ = chunkStart;
    blockStart_ = blockStart;
    sampleOffset_ = sampleOffset;
}

C_WavDataCueInfo::~C_WavDataCueInfo() { Clear(); }

void C_WavDataCueInfo::Clear() {
    // The map only points at items held in the list, so it is emptied together with the list.
    points_.byId.clear();
    points_.RemoveAll();
}

C_WavDataCueInfo::C_CuePoint* C_WavDataCueInfo::Append(uint32_t cuePointId, uint32_t position, uint32_t chunkId,
                                                       uint32_t chunkStart, uint32_t blockStart,
                                                       uint32_t sampleOffset) {
    auto* point = new C_CuePoint(cuePointId, position, chunkId, chunkStart, blockStart, sampleOffset, info_);
    points_.Add(point);
    points_.byId[cuePointId] = point;  // a later point with the same id answers for it
    return point;
}

I_WavDataCuePoint* C_WavDataCueInfo::FindById(uint32_t cuePointId) {
    auto it = points_.byId.find(cuePointId);
    return it == points_.byId.end() ? nullptr : it->second;
}

// The point that answers for the id is updated in place, keeping its place in the list; otherwise
// a new point is appended. A chunk id shorter than 4 characters is zero-filled.
void C_WavDataCueInfo::SetCuePoint(uint32_t cuePointId, uint32_t position, const char* chunkId, uint32_t chunkStart,
                                   uint32_t blockStart, uint32_t sampleOffset) {
    auto it = points_.byId.find(cuePointId);
    if (it != points_.byId.end()) it->second->Set(position, IdValue(chunkId), chunkStart, blockStart, sampleOffset);
    else Append(cuePointId, position, IdValue(chunkId), chunkStart, blockStart, sampleOffset);
}

int C_WavDataCueInfo::Remove(C_CuePoint* point) {
    // The search is by pointer, so a point not in this list answers 0 and is not deleted.
    for (int i = 0; i < points_.GetCount(); ++i) {
        if (points_.ItemAt(i) != point) continue;
        points_.RemoveAt(i);
        // Only the point that answers for the id takes the id out of the map; removing an
        // earlier duplicate leaves the later one findable.
        auto it = points_.byId.find(point->GetCuePointId());
        if (it != points_.byId.end() && it->second == point) points_.byId.erase(it);
        delete point;
        return 1;
    }
    return 0;
}

int C_WavDataCueInfo::RemoveAt(int index) {
    C_CuePoint* point = points_.ItemAt(index);
    return point ? Remove(point) : 0;
}

int C_WavDataCueInfo::RemoveById(uint32_t cuePointId) {
    auto it = points_.byId.find(cuePointId);
    // This removes only the point the map answers for, which is the latest with that id. Earlier
    // duplicates stay in the list but can no longer be found by id.
    return it == points_.byId.end() ? 0 : Remove(it->second);
}

// For example, 3 points give 4 + 72 = 76 bytes, exactly what WriteChunk produces.
uint32_t C_WavDataCueInfo::GetChunkSize() { return 4 + kCuePointSize * static_cast<uint32_t>(points_.GetCount()); }

int C_WavDataCueInfo::ReadChunk(I_RiffChunk* chunk) {
    if (!chunk) return 0;
    uint32_t n = 0;
    // A chunk too short to hold the count reads as 0 points, and the old points are dropped
    // anyway.
    if (!ReadU32(chunk, 0, n)) n = 0;
    Clear();
    const uint64_t length = chunk->GetLength();
    // The count is a claim; only the points the chunk really holds are read.
    for (uint64_t i = 0; i < n && 4 + kCuePointSize * (i + 1) <= length; ++i) {
        uint8_t b[kCuePointSize];
        if (!chunk->ReadData(b, kCuePointSize, static_cast<uint32_t>(4 + kCuePointSize * i))) break;
        Append(le::Get32(b), le::Get32(b + 4), le::Get32(b + 8), le::Get32(b + 12), le::Get32(b + 16),
               le::Get32(b + 20));
    }
    // Answers 1 whenever the chunk exists; a short or unreadable chunk leaves fewer points instead
    // of failing.
    return 1;
}

int C_WavDataCueInfo::WriteChunk(I_RiffChunk* chunk) {
    std::vector<uint8_t> bytes;
    LeWriter w(bytes);
    w.U32(static_cast<uint32_t>(points_.GetCount()));
    for (int i = 0; i < points_.GetCount(); ++i) {
        C_CuePoint* p = points_.ItemAt(i);
        w.U32(p->GetCuePointId());
        w.U32(p->GetPosition());
        // The numeric id is written, not its text form.
        w.U32(p->GetChunkIdValue());
        w.U32(p->GetChunkStart());
        w.U32(p->GetBlockStart());
        w.U32(p->GetSampleOffset());
    }
    return GiveToChunk(chunk, bytes);
}

// ---- sampler ------------------------------------------------------------------------------

uint32_t C_WavDataSamplerInfo::C_SampleLoop::ToBytes(uint32_t samples) const {
    if (!info_) return 0;
    // Loop positions are in samples. With 2 bytes per sample and 2 channels, 100 samples give 400
    // bytes. Without format info the answer is 0.
    return samples * info_->GetBytesPerSample() * info_->GetChannels();
}

void C_WavDataSamplerInfo::Reset() {
    std::fill(std::begin(header_), std::end(header_), 0u);
    loops_.RemoveAll();
}

void C_WavDataSamplerInfo::ClearLoops() {
    loops_.RemoveAll();
    // The header's loop count follows the list, so it always matches the loops held.
    header_[kLoopCount] = 0;
}

int C_WavDataSamplerInfo::AddLoop(uint32_t cuePointId, uint32_t type, uint32_t start, uint32_t end, uint32_t fraction,
                                  uint32_t playCount) {
    loops_.Add(new C_SampleLoop(info_, cuePointId, type, start, end, fraction, playCount));
    // After any change, the stored count is the number of loops held, not the number once read.
    header_[kLoopCount] = static_cast<uint32_t>(loops_.GetCount());
    return loops_.GetCount();
}

int C_WavDataSamplerInfo::RemoveLoopAt(int index) {
    C_SampleLoop* loop = loops_.RemoveAt(index);
    if (!loop) return 0;
    delete loop;
    header_[kLoopCount] = static_cast<uint32_t>(loops_.GetCount());
    return 1;
}

uint32_t C_WavDataSamplerInfo::GetChunkSize() {
    // The size is summed in 64 bits and capped at UINT32_MAX. WriteChunk compares against the
    // uncapped sum, so a capped size never matches there.
    uint64_t size = kSamplerHeaderSize + uint64_t{kLoopSize} * loops_.GetCount() + header_[kSamplerDataSize];
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

int C_WavDataSamplerInfo::ReadChunk(I_RiffChunk* chunk) {
    if (!chunk) return 0;
    const uint64_t length = chunk->GetLength();
    uint8_t b[kSamplerHeaderSize];
    // A chunk too short for the header keeps the previous fields; the loop reading below then
    // reads nothing, because its length check fails.
    if (length >= kSamplerHeaderSize && chunk->ReadData(b, kSamplerHeaderSize, 0))
        for (int i = 0; i < kHeaderFields; ++i) header_[i] = le::Get32(b + 4 * i);
    // The claimed count is taken before ClearLoops zeroes it; AddLoop then counts up again to the
    // number of loops actually read.
    const uint32_t claimed = header_[kLoopCount];
    ClearLoops();
    // For example, a claim of 5 loops in an 84-byte chunk reads 2 loops, since 36 + 24 x 2 = 84.
    for (uint64_t i = 0; i < claimed && kSamplerHeaderSize + kLoopSize * (i + 1) <= length; ++i) {
        uint8_t l[kLoopSize];
        if (!chunk->ReadData(l, kLoopSize, static_cast<uint32_t>(kSamplerHeaderSize + kLoopSize * i))) break;
        AddLoop(le::Get32(l), le::Get32(l + 4), le::Get32(l + 8), le::Get32(l + 12), le::Get32(l + 16),
                le::Get32(l + 20));
    }
    // The sampler data is not kept, only its size: no more than the chunk really holds, so
    // writing it back allocates nothing a damaged header merely claims.
    const uint64_t used = kSamplerHeaderSize + uint64_t{kLoopSize} * loops_.GetCount();
    // For example, length 100 with one loop gives used 60 and present 40, so a claimed data size
    // of 1000 becomes 40.
    const uint64_t present = length > used ? length - used : 0;
    if (header_[kSamplerDataSize] > present) header_[kSamplerDataSize] = static_cast<uint32_t>(present);
    return 1;
}

int C_WavDataSamplerInfo::WriteChunk(I_RiffChunk* chunk) {
    uint64_t size = kSamplerHeaderSize + uint64_t{kLoopSize} * loops_.GetCount() + header_[kSamplerDataSize];
    // A chunk of the wrong length fails before anything is built.
    if (!chunk || chunk->GetLength() != size) return 0;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(size));
    LeWriter w(bytes);
    for (uint32_t field : header_) w.U32(field);
    for (int i = 0; i < loops_.GetCount(); ++i) {
        C_SampleLoop* l = loops_.ItemAt(i);
        for (uint32_t v :
             {l->GetCuePointId(), l->GetType(), l->GetStart(), l->GetEnd(), l->GetFraction(), l->GetPlayCount()})
            w.U32(v);
    }
    // The sampler data is written back as zeros of the kept size, because its bytes are not
    // stored.
    w.Zeros(header_[kSamplerDataSize]);
    return GiveToChunk(chunk, bytes);
}

// ---- LIST "adtl" --------------------------------------------------------------------------

uint32_t C_WavDataListInfo::GetChunkSize() {
    uint64_t size = 4 + uint64_t{kTextEntrySize} * texts_.GetCount();
    S_Label label;
    // Each label costs 12 bytes ("labl", size, cue id) plus its padded text. strnlen is bounded by
    // kMaxLabel, so a text that fills that many bytes is measured without needing a zero after it.
    for (int i = 0; labels_.GetAt(i, &label, nullptr); ++i) size += 12 + LabelTextBytes(strnlen(label.text, kMaxLabel));
    return static_cast<uint32_t>(size);
}

const char* C_WavDataListInfo::GetLabel(int index, uint32_t* cuePointId) {
    // The answer points into scratch_, which every call reuses, so it is valid only until the next
    // GetLabel.
    if (!labels_.GetAt(index, &scratch_, nullptr)) return nullptr;
    if (cuePointId) *cuePointId = scratch_.cuePointId;
    return scratch_.text;
}

int C_WavDataListInfo::AddLabel(uint32_t cuePointId, const char* text) {
    if (!text) return 0;
    size_t length = std::strlen(text);
    // A longer text is rejected, not cut; a text of exactly kMaxLabel characters is accepted.
    if (length > kMaxLabel) return 0;
    S_Label label{};
    label.cuePointId = cuePointId;
    std::memcpy(label.text, text, length);
    labels_.Add(label, nullptr);
    return 1;
}

uint32_t C_WavDataListInfo::FindTextLength(uint32_t cuePointId) {
    S_Text entry;
    // When a cue point has several text entries, the first one wins.
    for (int i = 0; texts_.GetAt(i, &entry, nullptr); ++i)
        if (entry.cuePointId == cuePointId) return entry.sampleLength;
    return 0;
}

void C_WavDataListInfo::AddText(uint32_t cuePointId, uint32_t sampleLength) {
    S_Text entry{};
    entry.cuePointId = cuePointId;
    entry.sampleLength = sampleLength;
    texts_.Add(entry, nullptr);
}

int C_WavDataListInfo::ReadChunk(I_RiffChunk* chunk) {
    if (!chunk) return 0;
    const uint32_t length = chunk->GetLength();
    // "INFO" and other list types are not ours; neither is a list whose bytes the file lacks.
    char type[4];
    // In these cases the answer is 1 and the current labels and texts are kept.
    if (length < 4 || !chunk->ReadData(type, 4, 0) || std::memcmp(type, "adtl", 4) != 0) return 1;

    ClearLabels();
    ClearTexts();
    uint64_t left = length - 4;
    uint64_t o = 4;
    // The loop runs only while more than a sub-chunk header is left. With exactly 8 bytes left, a
    // header with an empty body is not read.
    while (left > 8) {
        uint32_t id = 0, size = 0;
        // A failed header read answers 0 and keeps the entries read before it.
        if (!ReadU32(chunk, o, id) || !ReadU32(chunk, o + 4, size)) return 0;
        left -= 8;
        // A sub-chunk longer than what is left, or too short for its own fields, ends the walk
        // with what was read before it.
        if (size > left) break;
        const uint64_t data = o + 8;
        if (id == IdValue("labl")) {
            if (size < 4) break;
            S_Label label{};
            // A longer text is cut to kMaxLabel; the rest of the sub-chunk is skipped by the
            // padded step below.
            const uint32_t n = std::min<uint32_t>(size - 4, kMaxLabel);
            if (!ReadU32(chunk, data, label.cuePointId) ||
                (n && !chunk->ReadData(label.text, n, static_cast<uint32_t>(data + 4))))
                return 0;
            labels_.Add(label, nullptr);
        } else if (id == IdValue("ltxt")) {
            if (size < 8) break;
            S_Text entry{};
            if (!ReadU32(chunk, data, entry.cuePointId) || !ReadU32(chunk, data + 4, entry.sampleLength)) return 0;
            texts_.Add(entry, nullptr);
        }
        // Sub-chunks are padded to an even length; for example, size 5 moves on 6 bytes plus the
        // 8-byte header. The subtraction is clamped, so a last odd sub-chunk without its pad byte
        // ends the walk instead of wrapping `left`.
        const uint64_t padded = (uint64_t{size} + 1) & ~uint64_t{1};
        o += padded + 8;
        left -= std::min(padded, left);
    }
    return 1;
}

int C_WavDataListInfo::WriteChunk(I_RiffChunk* chunk) {
    std::vector<uint8_t> bytes;
    LeWriter w(bytes);
    w.Tag("adtl");
    S_Label label;
    for (int i = 0; labels_.GetAt(i, &label, nullptr); ++i) {
        const size_t length = strnlen(label.text, kMaxLabel);
        const uint32_t textBytes = LabelTextBytes(length);
        w.Tag("labl");
        // The size covers the cue id and the padded text; for example, "abc" gives 4 + 4 = 8.
        w.U32(textBytes + 4);
        w.U32(label.cuePointId);
        w.Bytes(label.text, length);
        w.Zeros(textBytes - length);
    }
    S_Text entry;
    for (int i = 0; texts_.GetAt(i, &entry, nullptr); ++i) {
        w.Tag("ltxt");
        // The size field excludes the 8-byte sub-chunk header, giving 20.
        w.U32(kTextEntrySize - 8);
        w.U32(entry.cuePointId);
        w.U32(entry.sampleLength);
        w.Zeros(12);
    }
    return GiveToChunk(chunk, bytes);
}

// ---- extra chunks -------------------------------------------------------------------------

C_WavDataExtraChunk::C_WavDataExtraChunk(const char* chunkId, std::unique_ptr<uint8_t[]> bytes, uint32_t length)
    : bytes_(std::move(bytes)), length_(length) {
    le::Put32(reinterpret_cast<uint8_t*>(id_), IdValue(chunkId));
}

uint32_t C_WavDataExtraChunk::GetData(const uint8_t** bytes) {
    // For a zero-length chunk the bytes pointer is null.
    if (bytes) *bytes = bytes_.get();
    return length_;
}

bool C_WavDataExtraChunk::IdEquals(const char* chunkId) const {
    uint8_t id[4];
    // The comparison is exact on all 4 bytes, so case matters, and a shorter id only matches one
    // that was zero-filled the same way.
    le::Put32(id, IdValue(chunkId));
    return std::memcmp(id, id_, 4) == 0;
}

int C_WavDataExtraChunkInfo::AddChunk(const char* chunkId, const void* bytes, uint32_t length) {
    // Null bytes with a nonzero length are rejected; a length of 0 stores no copy.
    if (length && !bytes) return 0;
    std::unique_ptr<uint8_t[]> copy;
    if (length) {
        // nothrow makes an allocation that cannot be met answer 0 instead of throwing.
        copy.reset(new (std::nothrow) uint8_t[length]);
        if (!copy) return 0;
        std::memcpy(copy.get(), bytes, length);
    }
    // Chunks with the same id may be added more than once.
    return Add(new C_WavDataExtraChunk(chunkId, std::move(copy), length));
}

int C_WavDataExtraChunkInfo::RemoveChunk(const char* chunkId) {
    for (int i = 0; i < GetCount(); ++i) {
        // Only the first chunk with that id is removed and deleted.
        if (!ItemAt(i)->IdEquals(chunkId)) continue;
        delete RemoveAt(i);
        return 1;
    }
    return 0;
}

int C_WavDataExtraChunkInfo::AddChunkFromRiff(const char* chunkId, I_RiffChunk* chunk) {
    if (!chunk) return 0;
    const uint32_t length = chunk->GetLength();
    std::unique_ptr<uint8_t[]> copy;
    if (length) {
        // An empty read first makes the chunk prove that the file holds its bytes, before
        // anything as large as its header claims is allocated here.
        if (!chunk->ReadData(nullptr, 0, 0)) return 0;
        copy.reset(new (std::nothrow) uint8_t[length]);
        // A read that fails after the allocation answers 0, and the unique_ptr frees the buffer.
        if (!copy || !chunk->ReadData(copy.get(), length, 0)) return 0;
    }
    return Add(new C_WavDataExtraChunk(chunkId, std::move(copy), length));
}

I_WavDataExtraChunk* C_WavDataExtraChunkInfo::FindChunk(const char* chunkId) {
    // With duplicate ids, the earliest chunk added is the one found.
    for (int i = 0; i < GetCount(); ++i)
        if (ItemAt(i)->IdEquals(chunkId)) return ItemAt(i);
    return nullptr;
}
