// RIFF chunk files: the container under every WAVE file we read or write.
//
// Layout (little-endian): "RIFF", u32 size of everything after this field (4 + every chunk with
// its 8-byte header and pad byte), the 4-character form type ("WAVE"), then the chunks. A chunk
// is a 4-character id, a u32 data length (the pad byte not counted), the data, and one zero pad
// byte when the length is odd.
//
// Reading records where each chunk's data lies; a chunk's bytes are read from the still open
// file the first time somebody asks for them, and never more than the file holds.
//
//   C_RiffFile riff;
//   if (riff.Read(path, "WAVE"))
//       for (int i = 0; i < riff.GetChunks().GetCount(); ++i) {
//           C_RiffChunk* c = riff.GetChunks().GetAt(i);
//           if (c->IdEquals("fmt ")) c->ReadData(buffer, 16, 0);
//       }
//   C_RiffFile out;
//   out.AddChunk("data", n)->SetData(samples);
//   out.Write(outPath, "WAVE");
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/CUList.h"

class I_RiffChunk {
public:
    virtual uint32_t GetLength() = 0;
    // Copies count bytes from the given offset within the chunk's data; 0 for an empty chunk,
    // a range beyond the chunk, or data that cannot be read.
    virtual int ReadData(void* destination, uint32_t count, uint32_t offset) = 0;
    // Copies length bytes as the chunk's data; a chunk of length 0 ignores the call.
    virtual void SetData(const void* bytes) = 0;
    virtual ~I_RiffChunk() = default;
};

// The open file that chunks read their data from. Shared by the file object and its chunks so
// that a chunk asked for data after its file was closed answers 0 instead of touching a
// closed handle.
struct S_RiffSource {
    std::FILE* fp = nullptr;
    uint64_t size = 0;  // bytes in the file when it was opened
    ~S_RiffSource();
    void Close();
};

class C_RiffChunkList;

class C_RiffChunk : public C_CUItem, public I_RiffChunk {
public:
    // A chunk built for writing: no file, no data until SetData.
    C_RiffChunk(const char id[4], uint32_t length);
    // A chunk found in a file: its data lies at offset.
    C_RiffChunk(const char id[4], uint32_t length, uint32_t offset, std::shared_ptr<S_RiffSource> source);
    ~C_RiffChunk() override;
    C_RiffChunk(const C_RiffChunk&) = delete;
    C_RiffChunk& operator=(const C_RiffChunk&) = delete;

    uint32_t GetLength() override { return length_; }
    int ReadData(void* destination, uint32_t count, uint32_t offset) override;
    void SetData(const void* bytes) override;
    // Takes length bytes as the chunk's data without copying them: they must stay unchanged
    // until the chunk has been written (a sound's samples while its file is saved).
    void SetDataView(const void* bytes);
    // Has `write` put the chunk's length bytes into the file when the chunk is written, in place
    // of data held here (bytes made while the file is written). The write fails when `write`
    // does or puts any other number of bytes.
    void SetDataWriter(std::function<bool(std::FILE*)> write);

    // The 4 id characters as read or given (not terminated).
    const char* GetChunkId() const { return id_; }
    std::string GetChunkIdText() const { return std::string(id_, 4); }
    // Compares the id with 4 characters, ignoring letter case.
    bool IdEquals(const char* id) const;
    // Where the data starts in the file it was read from or last written to.
    uint32_t GetOffset() const { return offset_; }
    // The chunks written in place of the data when the chunk has none of its own.
    C_RiffChunkList& GetNestedList();

    // Writes header, data (or nested chunks) and pad byte; false when a write fails or the
    // chunk's bytes cannot be produced.
    bool WriteTo(std::FILE* fp);

private:
    // Reads the whole chunk from its file into the cache.
    bool LoadData();
    // The chunk's bytes in memory (its own or borrowed), or null.
    const uint8_t* Bytes() const { return data_ ? data_.get() : view_; }

    char id_[4];
    uint32_t length_;
    uint32_t offset_ = 0;
    std::shared_ptr<S_RiffSource> source_;
    std::unique_ptr<uint8_t[]> data_;
    const uint8_t* view_ = nullptr;           // borrowed data, when data_ holds none
    std::function<bool(std::FILE*)> writer_;  // makes the data at write time, when set
    std::unique_ptr<C_RiffChunkList> nested_;
};

// An owning list of chunks in file order.
class C_RiffChunkList : public C_CUList<C_RiffChunk, C_RiffChunk, 1> {
public:
    // Walks the chunk directory from the file's current position over at most n bytes. Always
    // 1: a truncated or damaged directory simply ends early.
    int ReadChunks(const std::shared_ptr<S_RiffSource>& source, uint32_t n);
    // Writes every chunk in list order; false at the first failure.
    bool Write(std::FILE* fp);
    // Bytes the chunks take with their headers and pad bytes.
    uint64_t GetTotalSize();
};

class C_RiffFile {
public:
    C_RiffFile();
    virtual ~C_RiffFile();
    C_RiffFile(const C_RiffFile&) = delete;
    C_RiffFile& operator=(const C_RiffFile&) = delete;

    // Reads the header and the chunk directory; 0 when the file cannot be opened, is shorter
    // than 12 bytes or does not start with "RIFF" and the form type (both ignoring case). The
    // file stays open for the chunks' data until Close, the next Read or Write, or destruction.
    int Read(const char* path, const char* formType);
    // The same over a stream the object takes over (closed here also on failure).
    int ReadStream(std::FILE* fp, const char* formType);
    // A new empty chunk appended to the list.
    C_RiffChunk* AddChunk(const char id[4], uint32_t length);
    // Writes "RIFF", the size, the form type and every chunk. The file is replaced only when
    // the whole write succeeded; on failure what was there before stays and 0 is answered.
    int Write(const char* path, const char* formType);
    // The same written from the stream's position on, in order (no seeks), into a stream the
    // caller keeps: for a file of a private folder that is written over in place rather than
    // replaced. 0 when a write fails; what the stream held past the written bytes stays.
    int WriteTo(std::FILE* fp, const char* formType);
    void Close();

    C_RiffChunkList& GetChunks() { return chunks_; }
    int GetCount() { return chunks_.GetCount(); }
    C_RiffChunk* GetAt(int index) { return chunks_.GetAt(index); }
    // The first chunk with that id (ignoring case), or null.
    C_RiffChunk* FindChunk(const char id[4]);

private:
    C_RiffChunkList chunks_;
    std::shared_ptr<S_RiffSource> source_;
};

// True when the first 4 characters of a and b are equal, ignoring ASCII letter case.
bool RiffIdEquals(const char* a, const char* b);
