// The metadata chunks a sound carries besides "fmt " and "data": cue points ("cue "), sampler
// data with loops ("smpl"), the associated-data list ("LIST" of type "adtl" with "labl" labels
// and "ltxt" texts), a text placeholder, and extra chunks kept as raw bytes (the LED/PWM chunks
// of .WIO inputs). Each object reads its chunk through I_RiffChunk and fills a new chunk of
// GetChunkSize bytes for writing. All fields are little-endian u32 unless said.
//
//   "cue ": u32 n, then n points of 24 bytes {id, position, chunk id, chunk start, block start,
//           sample offset}.
//   "smpl": 36-byte header {manufacturer, product, sample period, MIDI unity note, MIDI pitch
//           fraction, SMPTE format, SMPTE offset, loop count, sampler data size}, 24 bytes per
//           loop {cue point id, type, start, end, fraction, play count}, the sampler data.
//   "LIST": "adtl", then every "labl" {size (L & ~1) + 6, cue point id, text, zero, zeros up to
//           (L & ~1) + 2 text bytes}, then every "ltxt" {size 20, cue point id, sample length,
//           12 zero bytes}.
//
// Every count and size read from a chunk is bounded by the bytes the chunk holds: a cue count
// of 1000 in a 28-byte chunk yields one point.
//
//   C_WavDataCueInfo cues(&info);
//   cues.ReadChunk(riff.FindChunk("cue "));
//   C_RiffChunk* out = newRiff.AddChunk("cue ", cues.GetChunkSize());
//   cues.WriteChunk(out);
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "audio/model/RiffFile.h"
#include "audio/model/WavInfo.h"
#include "common/CUElementList.h"
#include "common/CUList.h"

// ---- cue points ---------------------------------------------------------------------------

class I_WavDataCuePoint {
public:
    virtual uint32_t GetCuePointId() = 0;
    virtual uint32_t GetPosition() = 0;
    // The 4 characters of the chunk id field as a terminated text.
    virtual const char* GetChunkId() = 0;
    virtual uint32_t GetChunkStart() = 0;
    virtual uint32_t GetBlockStart() = 0;
    virtual uint32_t GetSampleOffset() = 0;

protected:
    ~I_WavDataCuePoint() = default;
};

class I_WavDataCueInfo {
public:
    // 1 when there is at least one cue point.
    virtual int HasCuePoints() = 0;
    // Deletes every cue point.
    virtual void Clear() = 0;
    virtual int GetCount() = 0;
    // The point at an index in list order, or null.
    virtual I_WavDataCuePoint* GetAt(int index) = 0;
    // The point mapped to a cue point id (the latest one read or set with it), or null.
    virtual I_WavDataCuePoint* FindById(uint32_t cuePointId) = 0;
    // Replaces the fields of the point with that id, or appends a new point.
    virtual void SetCuePoint(uint32_t cuePointId, uint32_t position, const char* chunkId, uint32_t chunkStart,
                             uint32_t blockStart, uint32_t sampleOffset) = 0;
    virtual int RemoveAt(int index) = 0;
    virtual int RemoveById(uint32_t cuePointId) = 0;
    // 4 + 24 x points.
    virtual uint32_t GetChunkSize() = 0;
    // Replaces the points by those of the chunk; always 1.
    virtual int ReadChunk(I_RiffChunk* chunk) = 0;
    // Gives the chunk the points; 0 when the chunk's length is not GetChunkSize.
    virtual int WriteChunk(I_RiffChunk* chunk) = 0;
    virtual ~I_WavDataCueInfo() = default;
};

class C_WavDataCueInfo : public I_WavDataCueInfo {
public:
    class C_CuePoint final : public C_CUItem, public I_WavDataCuePoint {
    public:
        // chunkId is the 4-byte field as stored.
        C_CuePoint(uint32_t cuePointId, uint32_t position, uint32_t chunkId, uint32_t chunkStart, uint32_t blockStart,
                   uint32_t sampleOffset, const I_WavInfo* info);
        uint32_t GetCuePointId() override { return cuePointId_; }
        uint32_t GetPosition() override { return position_; }
        const char* GetChunkId() override { return chunkIdText_; }
        uint32_t GetChunkStart() override { return chunkStart_; }
        uint32_t GetBlockStart() override { return blockStart_; }
        uint32_t GetSampleOffset() override { return sampleOffset_; }
        // The chunk id field as stored.
        uint32_t GetChunkIdValue() const { return chunkId_; }
        // The format of the sound the point belongs to (null when unknown).
        const I_WavInfo* GetWavInfo() const { return info_; }
        // Replaces everything but the cue point id.
        void Set(uint32_t position, uint32_t chunkId, uint32_t chunkStart, uint32_t blockStart, uint32_t sampleOffset);

    private:
        uint32_t cuePointId_;
        uint32_t position_ = 0;
        uint32_t chunkId_ = 0;
        char chunkIdText_[5] = {};
        uint32_t chunkStart_ = 0;
        uint32_t blockStart_ = 0;
        uint32_t sampleOffset_ = 0;
        const I_WavInfo* info_;
    };

    class C_CuePointList : public C_CUList<C_CuePoint, I_WavDataCuePoint, 1> {
    public:
        // Cue point id -> the point that answers for it.
        std::map<uint32_t, C_CuePoint*> byId;
    };

    explicit C_WavDataCueInfo(const I_WavInfo* info = nullptr) : info_(info) {}
    C_WavDataCueInfo(const C_WavDataCueInfo&) = delete;
    C_WavDataCueInfo& operator=(const C_WavDataCueInfo&) = delete;
    ~C_WavDataCueInfo() override;

    int HasCuePoints() override { return points_.GetCount() > 0; }
    void Clear() override;
    int GetCount() override { return points_.GetCount(); }
    I_WavDataCuePoint* GetAt(int index) override { return points_.GetAt(index); }
    I_WavDataCuePoint* FindById(uint32_t cuePointId) override;
    void SetCuePoint(uint32_t cuePointId, uint32_t position, const char* chunkId, uint32_t chunkStart,
                     uint32_t blockStart, uint32_t sampleOffset) override;
    int RemoveAt(int index) override;
    int RemoveById(uint32_t cuePointId) override;
    uint32_t GetChunkSize() override;
    int ReadChunk(I_RiffChunk* chunk) override;
    int WriteChunk(I_RiffChunk* chunk) override;

private:
    C_CuePoint* Append(uint32_t cuePointId, uint32_t position, uint32_t chunkId, uint32_t chunkStart,
                       uint32_t blockStart, uint32_t sampleOffset);
    int Remove(C_CuePoint* point);

    const I_WavInfo* info_;
    C_CuePointList points_;
};

// ---- sampler ------------------------------------------------------------------------------

class I_WavDataSampleLoop {
public:
    virtual uint32_t GetCuePointId() = 0;
    virtual uint32_t GetType() = 0;
    // Start x bytes per sample x channels of the sound (0 without a format).
    virtual uint32_t GetStartByte() = 0;
    // End x bytes per sample x channels of the sound.
    virtual uint32_t GetEndByte() = 0;
    virtual uint32_t GetStart() = 0;
    virtual uint32_t GetEnd() = 0;
    virtual uint32_t GetFraction() = 0;
    virtual uint32_t GetPlayCount() = 0;

protected:
    ~I_WavDataSampleLoop() = default;
};

class I_WavDataSamplerInfo {
public:
    virtual int HasLoops() = 0;
    // Header all 0, loops cleared.
    virtual void Reset() = 0;
    virtual void ClearLoops() = 0;
    virtual uint32_t GetManufacturer() = 0;
    virtual uint32_t GetProduct() = 0;
    virtual uint32_t GetSamplePeriod() = 0;
    virtual uint32_t GetMidiUnityNote() = 0;
    virtual uint32_t GetMidiPitchFraction() = 0;
    virtual uint32_t GetSmpteFormat() = 0;
    virtual uint32_t GetSmpteOffset() = 0;
    virtual int GetLoopCount() = 0;
    virtual void SetSamplerDataSize(uint32_t size) = 0;
    virtual uint32_t GetSamplerDataSize() = 0;
    virtual void SetManufacturer(uint32_t value) = 0;
    virtual void SetProduct(uint32_t value) = 0;
    virtual void SetSamplePeriod(uint32_t value) = 0;
    virtual void SetMidiUnityNote(uint32_t value) = 0;
    virtual void SetMidiPitchFraction(uint32_t value) = 0;
    virtual void SetSmpteFormat(uint32_t value) = 0;
    virtual void SetSmpteOffset(uint32_t value) = 0;
    virtual I_WavDataSampleLoop* GetLoopAt(int index) = 0;
    // Appends a loop; answers the number of loops.
    virtual int AddLoop(uint32_t cuePointId, uint32_t type, uint32_t start, uint32_t end, uint32_t fraction,
                        uint32_t playCount) = 0;
    virtual int RemoveLoopAt(int index) = 0;
    // 36 + 24 x loops + sampler data size.
    virtual uint32_t GetChunkSize() = 0;
    // Reads the header and the loops the chunk holds; always 1.
    virtual int ReadChunk(I_RiffChunk* chunk) = 0;
    // Header, loops, then sampler-data-size zero bytes; 0 when the chunk's length is not
    // GetChunkSize.
    virtual int WriteChunk(I_RiffChunk* chunk) = 0;
    virtual ~I_WavDataSamplerInfo() = default;
};

class C_WavDataSamplerInfo : public I_WavDataSamplerInfo {
public:
    class C_SampleLoop final : public C_CUItem, public I_WavDataSampleLoop {
    public:
        C_SampleLoop(const I_WavInfo* info, uint32_t cuePointId, uint32_t type, uint32_t start, uint32_t end,
                     uint32_t fraction, uint32_t playCount)
            : info_(info),
              cuePointId_(cuePointId),
              type_(type),
              start_(start),
              end_(end),
              fraction_(fraction),
              playCount_(playCount) {}
        uint32_t GetCuePointId() override { return cuePointId_; }
        uint32_t GetType() override { return type_; }
        uint32_t GetStartByte() override { return ToBytes(start_); }
        uint32_t GetEndByte() override { return ToBytes(end_); }
        uint32_t GetStart() override { return start_; }
        uint32_t GetEnd() override { return end_; }
        uint32_t GetFraction() override { return fraction_; }
        uint32_t GetPlayCount() override { return playCount_; }

    private:
        uint32_t ToBytes(uint32_t samples) const;

        const I_WavInfo* info_;
        uint32_t cuePointId_, type_, start_, end_, fraction_, playCount_;
    };

    explicit C_WavDataSamplerInfo(const I_WavInfo* info = nullptr) : info_(info) {}
    C_WavDataSamplerInfo(const C_WavDataSamplerInfo&) = delete;
    C_WavDataSamplerInfo& operator=(const C_WavDataSamplerInfo&) = delete;

    int HasLoops() override { return loops_.GetCount() > 0; }
    void Reset() override;
    void ClearLoops() override;
    uint32_t GetManufacturer() override { return header_[kManufacturer]; }
    uint32_t GetProduct() override { return header_[kProduct]; }
    uint32_t GetSamplePeriod() override { return header_[kSamplePeriod]; }
    uint32_t GetMidiUnityNote() override { return header_[kMidiUnityNote]; }
    uint32_t GetMidiPitchFraction() override { return header_[kMidiPitchFraction]; }
    uint32_t GetSmpteFormat() override { return header_[kSmpteFormat]; }
    uint32_t GetSmpteOffset() override { return header_[kSmpteOffset]; }
    int GetLoopCount() override { return loops_.GetCount(); }
    void SetSamplerDataSize(uint32_t size) override { header_[kSamplerDataSize] = size; }
    uint32_t GetSamplerDataSize() override { return header_[kSamplerDataSize]; }
    void SetManufacturer(uint32_t v) override { header_[kManufacturer] = v; }
    void SetProduct(uint32_t v) override { header_[kProduct] = v; }
    void SetSamplePeriod(uint32_t v) override { header_[kSamplePeriod] = v; }
    void SetMidiUnityNote(uint32_t v) override { header_[kMidiUnityNote] = v; }
    void SetMidiPitchFraction(uint32_t v) override { header_[kMidiPitchFraction] = v; }
    void SetSmpteFormat(uint32_t v) override { header_[kSmpteFormat] = v; }
    void SetSmpteOffset(uint32_t v) override { header_[kSmpteOffset] = v; }
    I_WavDataSampleLoop* GetLoopAt(int index) override { return loops_.GetAt(index); }
    int AddLoop(uint32_t cuePointId, uint32_t type, uint32_t start, uint32_t end, uint32_t fraction,
                uint32_t playCount) override;
    int RemoveLoopAt(int index) override;
    uint32_t GetChunkSize() override;
    int ReadChunk(I_RiffChunk* chunk) override;
    int WriteChunk(I_RiffChunk* chunk) override;

    // The loop count field of the header (kept equal to the number of loops).
    uint32_t GetHeaderLoopCount() const { return header_[kLoopCount]; }

private:
    enum {
        kManufacturer,
        kProduct,
        kSamplePeriod,
        kMidiUnityNote,
        kMidiPitchFraction,
        kSmpteFormat,
        kSmpteOffset,
        kLoopCount,
        kSamplerDataSize,
        kHeaderFields
    };

    const I_WavInfo* info_;
    uint32_t header_[kHeaderFields] = {};
    C_CUList<C_SampleLoop, I_WavDataSampleLoop, 1> loops_;
};

// ---- LIST "adtl" --------------------------------------------------------------------------

class I_WavDataListInfo {
public:
    // 4 + per label (L & ~1) + 14 + 28 per text.
    virtual uint32_t GetChunkSize() = 0;
    virtual int GetLabelCount() = 0;
    virtual void ClearLabels() = 0;
    // The text of the label at an index and its cue point id, or null.
    virtual const char* GetLabel(int index, uint32_t* cuePointId) = 0;
    // Copies a text of at most 63 characters; 1, or 0 for a null or longer text.
    virtual int AddLabel(uint32_t cuePointId, const char* text) = 0;
    // Replaces labels and texts by those of an "adtl" list; other list types, and lists whose
    // bytes cannot be read, change nothing. 1, or 0 when a label or text cannot be read.
    virtual int ReadChunk(I_RiffChunk* chunk) = 0;
    // Gives the chunk every label, then every text; 0 when its length is not GetChunkSize.
    virtual int WriteChunk(I_RiffChunk* chunk) = 0;
    virtual int GetTextCount() = 0;
    virtual void ClearTexts() = 0;
    // The sample length of the first text with that cue point id, 0 when none.
    virtual uint32_t FindTextLength(uint32_t cuePointId) = 0;
    virtual void AddText(uint32_t cuePointId, uint32_t sampleLength) = 0;
    virtual ~I_WavDataListInfo() = default;
};

class C_WavDataListInfo : public I_WavDataListInfo {
public:
    static constexpr int kMaxLabel = 63;

    struct S_Label {
        uint32_t cuePointId;
        char text[kMaxLabel + 1];
    };
    struct S_Text {
        uint32_t cuePointId;
        uint32_t sampleLength;
        uint32_t reserved[3];  // purpose, country, language/dialect, code page: always 0
    };

    C_WavDataListInfo() = default;
    C_WavDataListInfo(const C_WavDataListInfo&) = delete;
    C_WavDataListInfo& operator=(const C_WavDataListInfo&) = delete;

    uint32_t GetChunkSize() override;
    int GetLabelCount() override { return labels_.GetCount(); }
    void ClearLabels() override { labels_.RemoveAll(); }
    const char* GetLabel(int index, uint32_t* cuePointId) override;
    int AddLabel(uint32_t cuePointId, const char* text) override;
    int ReadChunk(I_RiffChunk* chunk) override;
    int WriteChunk(I_RiffChunk* chunk) override;
    int GetTextCount() override { return texts_.GetCount(); }
    void ClearTexts() override { texts_.RemoveAll(); }
    uint32_t FindTextLength(uint32_t cuePointId) override;
    void AddText(uint32_t cuePointId, uint32_t sampleLength) override;

private:
    C_CUElementList<S_Label> labels_;
    C_CUElementList<S_Text> texts_;
    S_Label scratch_{};  // GetLabel answers a text that lives here until the next call
};

// ---- extra chunks -------------------------------------------------------------------------

class I_WavDataExtraChunk {
public:
    // The 4 id bytes (not terminated).
    virtual const char* GetChunkId() = 0;
    // The bytes (owned by the chunk) and their count.
    virtual uint32_t GetData(const uint8_t** bytes) = 0;
    virtual ~I_WavDataExtraChunk() = default;
};

class I_WavDataExtraChunkInfo : public I_CUList<I_WavDataExtraChunk> {
public:
    // Appends a copy of length bytes under the 4-character id; 0 when bytes is null for a
    // non-zero length.
    virtual int AddChunk(const char* chunkId, const void* bytes, uint32_t length) = 0;
    // Removes and deletes the first chunk with that id; 0 when there is none.
    virtual int RemoveChunk(const char* chunkId) = 0;
    // Appends a copy of a whole RIFF chunk; 0 (and nothing added) when its bytes cannot be read.
    virtual int AddChunkFromRiff(const char* chunkId, I_RiffChunk* chunk) = 0;
    // The first chunk whose 4 id bytes equal the given ones exactly, or null.
    virtual I_WavDataExtraChunk* FindChunk(const char* chunkId) = 0;
};

class C_WavDataExtraChunk : public C_CUItem, public I_WavDataExtraChunk {
public:
    // Takes over length bytes (null for an empty chunk).
    C_WavDataExtraChunk(const char* chunkId, std::unique_ptr<uint8_t[]> bytes, uint32_t length);
    const char* GetChunkId() override { return id_; }
    uint32_t GetData(const uint8_t** bytes) override;
    bool IdEquals(const char* chunkId) const;

private:
    char id_[4];
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t length_;
};

// Reference counted like every item list: a new object holds one reference, Release deletes it.
class C_WavDataExtraChunkInfo
    : public C_CUCustomList<I_WavDataExtraChunkInfo, C_WavDataExtraChunk, I_WavDataExtraChunk, 1> {
public:
    int AddChunk(const char* chunkId, const void* bytes, uint32_t length) override;
    int RemoveChunk(const char* chunkId) override;
    int AddChunkFromRiff(const char* chunkId, I_RiffChunk* chunk) override;
    I_WavDataExtraChunk* FindChunk(const char* chunkId) override;
};

// ---- text placeholder ---------------------------------------------------------------------

// Stands where a text chunk's reader would be; it reads and writes nothing.
class I_WavDataTextInfo {
public:
    virtual int GetValue() = 0;
    virtual uint32_t GetChunkSize() = 0;
    virtual int ReadChunk(I_RiffChunk* chunk) = 0;
    virtual int WriteChunk(I_RiffChunk* chunk) = 0;
    virtual ~I_WavDataTextInfo() = default;
};

class C_WavDataTextInfo : public I_WavDataTextInfo {
public:
    int GetValue() override { return value_; }
    uint32_t GetChunkSize() override { return 4; }
    int ReadChunk(I_RiffChunk*) override { return 1; }
    int WriteChunk(I_RiffChunk*) override { return 0; }

private:
    int value_ = 0;
};
