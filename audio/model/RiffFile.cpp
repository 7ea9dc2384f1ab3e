#include "audio/model/RiffFile.h"

#include <unistd.h>

#include <cstring>

#include "common/LeBytes.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

bool RiffIdEquals(const char* a, const char* b) {
    for (int i = 0; i < 4; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

namespace {

bool WriteAll(std::FILE* fp, const void* bytes, size_t n) { return n == 0 || std::fwrite(bytes, 1, n, fp) == n; }

bool WriteHeader(std::FILE* fp, const char id[4], uint32_t value) {
    uint8_t header[8];
    std::memcpy(header, id, 4);
    le::Put32(header + 4, value);
    return WriteAll(fp, header, sizeof header);
}

// Copies up to 4 id characters; a shorter text is filled with blanks, as ids like "cue " are.
void CopyId(char out[4], const char* id) {
    int i = 0;
    for (; id && i < 4 && id[i]; ++i) out[i] = id[i];
    for (; i < 4; ++i) out[i] = ' ';
}

}  // namespace

// ---- S_RiffSource -------------------------------------------------------------------------

S_RiffSource::~S_RiffSource() { Close(); }

void S_RiffSource::Close() {
    if (fp) std::fclose(fp);
    fp = nullptr;
}

// ---- C_RiffChunk --------------------------------------------------------------------------

C_RiffChunk::C_RiffChunk(const char id[4], uint32_t length) : length_(length) { CopyId(id_, id); }

C_RiffChunk::C_RiffChunk(const char id[4], uint32_t length, uint32_t offset, std::shared_ptr<S_RiffSource> source)
    : length_(length), offset_(offset), source_(std::move(source)) {
    CopyId(id_, id);
}

C_RiffChunk::~C_RiffChunk() = default;

bool C_RiffChunk::IdEquals(const char* id) const { return RiffIdEquals(id_, id); }

C_RiffChunkList& C_RiffChunk::GetNestedList() {
    if (!nested_) nested_ = std::make_unique<C_RiffChunkList>();
    return *nested_;
}

bool C_RiffChunk::LoadData() {
    if (!source_ || !source_->fp) return false;
    // The header's length is only a claim: allocate nothing the file cannot back.
    if (static_cast<uint64_t>(offset_) + length_ > source_->size) return false;
    if (fseeko(source_->fp, static_cast<off_t>(offset_), SEEK_SET) != 0) return false;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length_]);
    if (!bytes) return false;
    if (std::fread(bytes.get(), 1, length_, source_->fp) != length_) return false;
    data_ = std::move(bytes);
    return true;
}

int C_RiffChunk::ReadData(void* destination, uint32_t count, uint32_t offset) {
    if (length_ == 0 || static_cast<uint64_t>(offset) + count > length_) return 0;
    const uint8_t* bytes = Bytes();
    if (!bytes && LoadData()) bytes = data_.get();
    if (!bytes) return 0;
    if (count) std::memcpy(destination, bytes + offset, count);
    return 1;
}

void C_RiffChunk::SetData(const void* bytes) {
    if (length_ == 0 || !bytes) return;
    if (!data_) data_.reset(new uint8_t[length_]);
    std::memcpy(data_.get(), bytes, length_);
    view_ = nullptr;
    writer_ = nullptr;
}

void C_RiffChunk::SetDataView(const void* bytes) {
    if (length_ == 0 || !bytes) return;
    data_.reset();
    view_ = static_cast<const uint8_t*>(bytes);
    writer_ = nullptr;
}

void C_RiffChunk::SetDataWriter(std::function<bool(std::FILE*)> write) {
    data_.reset();
    view_ = nullptr;
    writer_ = std::move(write);
}

bool C_RiffChunk::WriteTo(std::FILE* fp) {
    // A chunk read from a file that nobody asked for yet is copied from there now.
    if (!writer_ && !Bytes() && length_ && !(nested_ && nested_->GetCount())) LoadData();
    if (!WriteHeader(fp, id_, length_)) return false;
    off_t at = ftello(fp);
    if (at < 0) return false;
    uint32_t newOffset = static_cast<uint32_t>(at);
    if (writer_) {
        // The header already promised length bytes: any other count misplaces every later chunk.
        if (!writer_(fp)) return false;
        const off_t end = ftello(fp);
        if (end < 0 || static_cast<uint64_t>(end) != uint64_t{newOffset} + length_) return false;
    } else if (const uint8_t* bytes = Bytes()) {
        if (!WriteAll(fp, bytes, length_)) return false;
    } else if (nested_ && nested_->GetCount()) {
        // The header already promised length bytes: nested chunks of another size would
        // leave every later chunk misplaced.
        if (nested_->GetTotalSize() != length_ || !nested_->Write(fp)) return false;
    } else if (length_) {
        return false;  // the header would promise bytes that never follow
    }
    if ((length_ & 1) && std::fputc(0, fp) == EOF) return false;
    offset_ = newOffset;
    return true;
}

// ---- C_RiffChunkList ----------------------------------------------------------------------

int C_RiffChunkList::ReadChunks(const std::shared_ptr<S_RiffSource>& source, uint32_t n) {
    std::FILE* fp = source ? source->fp : nullptr;
    if (!fp) return 1;
    while (n != 0) {
        // Pad bytes and any zero filling before a chunk are passed over.
        int c;
        while ((c = std::fgetc(fp)) == 0) {
            if (--n == 0) return 1;
        }
        if (c == EOF) return 1;
        if (fseeko(fp, -1, SEEK_CUR) != 0) return 1;

        uint8_t header[8];
        if (std::fread(header, 1, sizeof header, fp) != sizeof header) return 1;
        const uint32_t length = le::Get32(header + 4);
        off_t at = ftello(fp);
        if (at < 0 || static_cast<uint64_t>(at) > UINT32_MAX) return 1;
        // A chunk whose header was read stays, even when its data runs past the end; its
        // data then simply cannot be read.
        Add(new C_RiffChunk(reinterpret_cast<const char*>(header), length, static_cast<uint32_t>(at), source));
        if (static_cast<uint64_t>(at) + length >= source->size) return 1;
        if (fseeko(fp, static_cast<off_t>(length), SEEK_CUR) != 0) return 1;
        if (static_cast<uint64_t>(n) < static_cast<uint64_t>(length) + 8) return 1;
        n -= length + 8;
    }
    return 1;
}

bool C_RiffChunkList::Write(std::FILE* fp) {
    for (int i = 0; i < GetCount(); ++i)
        if (!GetAt(i)->WriteTo(fp)) return false;
    return true;
}

uint64_t C_RiffChunkList::GetTotalSize() {
    uint64_t total = 0;
    for (int i = 0; i < GetCount(); ++i) {
        uint32_t length = GetAt(i)->GetLength();
        total += static_cast<uint64_t>(length) + 8 + (length & 1);
    }
    return total;
}

// ---- C_RiffFile ---------------------------------------------------------------------------

C_RiffFile::C_RiffFile() = default;

C_RiffFile::~C_RiffFile() {
    chunks_.RemoveAll();
    Close();
}

void C_RiffFile::Close() {
    if (source_) source_->Close();
    source_.reset();
}

int C_RiffFile::Read(const char* path, const char* formType) {
    Close();
    chunks_.RemoveAll();
    if (!path) return 0;
    return ReadStream(platform::OpenRegularFile(path), formType);
}

int C_RiffFile::ReadStream(std::FILE* fp, const char* formType) {
    Close();
    chunks_.RemoveAll();
    if (!fp) return 0;
    auto source = std::make_shared<S_RiffSource>();
    source->fp = fp;
    if (fseeko(fp, 0, SEEK_END) != 0) return 0;
    off_t size = ftello(fp);
    if (size < 0 || fseeko(fp, 0, SEEK_SET) != 0) return 0;
    source->size = static_cast<uint64_t>(size);

    uint8_t header[12];
    if (std::fread(header, 1, sizeof header, fp) != sizeof header) return 0;
    char form[4];
    CopyId(form, formType);
    if (!RiffIdEquals(reinterpret_cast<const char*>(header), "RIFF") ||
        !RiffIdEquals(reinterpret_cast<const char*>(header + 8), form))
        return 0;
    // A size field below 4 wraps to "the rest of the file", as streamed files leave it.
    const uint32_t n = le::Get32(header + 4) - 4;
    source_ = std::move(source);
    chunks_.ReadChunks(source_, n);
    return 1;
}

C_RiffChunk* C_RiffFile::AddChunk(const char id[4], uint32_t length) {
    auto* chunk = new C_RiffChunk(id, length);
    chunks_.Add(chunk);
    return chunk;
}

C_RiffChunk* C_RiffFile::FindChunk(const char id[4]) {
    for (int i = 0; i < chunks_.GetCount(); ++i)
        if (chunks_.GetAt(i)->IdEquals(id)) return chunks_.GetAt(i);
    return nullptr;
}

int C_RiffFile::Write(const char* path, const char* formType) {
    if (!path || !*path) {
        Close();
        return 0;
    }
    // Written beside the target and renamed into place, so a failed write leaves the file that
    // was there; chunks read lazily from our own open file are copied before it is closed.
    platform::SafeReplace out(path);
    std::FILE* fp = out.Stream();
    if (!fp) {
        Close();
        return 0;
    }
    const bool ok = WriteTo(fp, formType) && out.Commit();
    Close();
    return ok ? 1 : 0;
}

int C_RiffFile::WriteTo(std::FILE* fp, const char* formType) {
    if (!fp) return 0;
    char form[4];
    CopyId(form, formType);
    const uint64_t size = 4 + chunks_.GetTotalSize();
    return size <= UINT32_MAX && WriteHeader(fp, "RIFF", static_cast<uint32_t>(size)) && WriteAll(fp, form, 4) &&
                   chunks_.Write(fp)
               ? 1
               : 0;
}
