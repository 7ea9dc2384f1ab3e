// C_WavData: a sound in memory. It holds the interleaved sample bytes (C_WavDataBuffer), their
// format (C_WavInfo), the user's action events and silence regions (C_ActionEventMgr), the
// silence segments found by detection or built from the regions, the metadata chunks read from
// or written to a WAV file, and the write parameters that travel with the sound into the format
// writers. Samples are frames of one container (8, 16 or 32 bits, little-endian) per channel;
// unsigned data is stored offset by the midpoint, signed data sign-extends from its highest bit.
//
//   C_WavData* sound = new C_WavData;                 // one implicit reference
//   sound->SetFormat(16000, 0, 1, 16, 16, 1);
//   sound->SetData(bytes, size);
//   sound->ConvertFormatInPlace(12, 16, 0, nullptr);  // chip samples: 12 bits unsigned
//   sound->DetectSilence(16, 100);
//   sound->Release();
//
// Sounds are reference counted: a new sound holds one implicit reference, AddRef adds one and
// Release deletes the sound once no extra reference is left. A sound may also live on the stack
// when nobody else keeps it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/model/ActionEvent.h"
#include "audio/model/SampleProcessing.h"
#include "audio/model/SamplesOnFile.h"
#include "audio/model/SilenceSegment.h"
#include "audio/model/WavChunks.h"
#include "audio/model/WavInfo.h"
#include "audio/model/WriteWavParam.h"
#include "platform/MessageTarget.h"

class I_ProgressCallback;
class C_WavDataBuffer;

// The audio format ids of the format registry (2 is plain WAV); the registry defines the values.
enum E_ResType : int;

// A cursor over one channel of a sample buffer, moving one frame at a time.
class I_WavDataBufferIterator {
public:
    virtual void Seek(uint32_t position) = 0;
    // Move one frame on or back; answer the frame stride in bytes.
    virtual int Next() = 0;
    virtual int Prev() = 0;
    // The sample under the cursor as a signed value; 0 outside the samples.
    virtual int Get() = 0;
    // Clamps the value to the sample range and stores it; answers the value stored.
    virtual int Set(int value) = 0;
    virtual ~I_WavDataBufferIterator() = default;
};

class I_WavDataBuffer {
public:
    // The sample at (position, channel) as a signed value; 0 outside the samples.
    virtual int GetSample(uint32_t position, uint16_t channel) = 0;
    // Stores the value encoded and truncated to the container, without clamping; a position
    // outside the samples is ignored.
    virtual void SetSample(uint32_t position, int value, uint16_t channel) = 0;
    // The largest magnitude over both inclusive ranges; -1 without a format, or when the last
    // position or channel lies outside the sound.
    virtual int GetPeak(uint32_t firstPosition, uint32_t lastPosition, uint16_t firstChannel, uint16_t lastChannel) = 0;
    // A new cursor at (position, channel); owned by the buffer, and deleted when the next one is
    // created or the buffer goes.
    virtual I_WavDataBufferIterator* CreateIterator(uint32_t position, uint16_t channel) = 0;
    virtual ~I_WavDataBuffer() = default;
};

class C_WavDataBufferIterator : public I_WavDataBufferIterator {
public:
    C_WavDataBufferIterator(C_WavDataBuffer* buffer, uint32_t position, uint16_t channel);

    void Seek(uint32_t position) override { m_position = position; }
    int Next() override;
    int Prev() override;
    int Get() override;
    int Set(int value) override;

private:
    uint8_t* Current() const;

    C_WavDataBuffer* m_buffer;
    int64_t m_position;
    uint16_t m_channel;
    S_SampleCodec m_codec;
    uint32_t m_readMask;
    int m_stride;
};

class C_WavDataBuffer : public I_WavDataBuffer {
public:
    C_WavDataBuffer() = default;
    ~C_WavDataBuffer() override;
    C_WavDataBuffer(const C_WavDataBuffer&) = delete;
    C_WavDataBuffer& operator=(const C_WavDataBuffer&) = delete;

    int GetSample(uint32_t position, uint16_t channel) override;
    void SetSample(uint32_t position, int value, uint16_t channel) override;
    int GetPeak(uint32_t firstPosition, uint32_t lastPosition, uint16_t firstChannel, uint16_t lastChannel) override;
    I_WavDataBufferIterator* CreateIterator(uint32_t position, uint16_t channel) override;

    // Replaces the bytes by a new owned zeroed block; null (and no bytes) when it cannot be had.
    uint8_t* Allocate(uint32_t size);
    // Allocate without the zeroing, for a caller that fills every byte at once.
    uint8_t* AllocateUnfilled(uint32_t size);
    // Replaces the bytes by an owned copy; the source may lie inside the current bytes.
    uint8_t* CopyData(const uint8_t* bytes, uint32_t length);
    // Uses the caller's bytes without copying; they are never freed here.
    void AttachData(uint8_t* bytes, uint32_t length);
    // Gives attached bytes back and forgets them; null when the bytes are owned.
    uint8_t* DetachData();
    // Leaves the samples in their file: the block is read from there, whole, the first time
    // anything asks for it (Bytes, View), on whichever thread asks first; C_SamplesOnFileError
    // when it cannot be. Any new block replaces the file's.
    void LeaveOnFile(std::shared_ptr<const C_SamplesOnFile> onFile);
    // The file the samples are still in; null once they are held.
    std::shared_ptr<const C_SamplesOnFile> OnFile() const;
    // Takes container bits and signed flag from the record and derives midpoint, minimum and mask
    // from its bits. The record stays the caller's and is read again for every access.
    void SetFormat(const I_WavInfo* info);

    uint8_t* Bytes() const {
        Hold();
        return m_bytes;
    }
    bool IsAttached() const { return m_attached; }
    // The samples as the kernels see them: never more bytes than the block holds, whatever
    // data size the format record claims.
    S_SampleView View() const;

private:
    void FreeOwned();
    // Reads the block from its file when it is still there.
    void Hold() const {
        if (m_onFileFlag.load(std::memory_order_acquire)) HoldFromFile();
    }
    void HoldFromFile() const;

    S_SampleCodec m_codec;
    mutable uint8_t* m_bytes = nullptr;
    mutable uint32_t m_size = 0;
    bool m_attached = false;
    mutable std::mutex m_onFileMutex;
    mutable std::shared_ptr<const C_SamplesOnFile> m_onFile;  // under m_onFileMutex
    mutable std::atomic<bool> m_onFileFlag{false};            // m_onFile is set
    const I_WavInfo* m_info = nullptr;
    std::unique_ptr<C_WavDataBufferIterator> m_lastIterator;
};

class I_WavData {
public:
    virtual void AddRef() = 0;
    virtual int Release() = 0;
    virtual I_WavInfo* GetWavInfo() = 0;
    virtual uint8_t* GetSampleData() = 0;
    virtual uint32_t GetDataSize() = 0;
    virtual void SetFormatFrom(const I_WavInfo* info) = 0;
    virtual void SetFormat(uint32_t rate, uint32_t dataSize, uint16_t channels, uint16_t bits, uint16_t containerBits,
                           int isSigned) = 0;
    virtual int CopyFrom(I_WavData* other) = 0;
    virtual uint8_t* AllocateData(uint32_t size) = 0;
    virtual uint8_t* SetData(const uint8_t* bytes, uint32_t length) = 0;
    virtual int ConvertFormatInPlace(uint16_t bits, uint16_t containerBits, int isSigned,
                                     I_ProgressCallback* progress) = 0;
    virtual I_WavData* Clone() = 0;
    virtual I_WavData* ConvertFormat(uint16_t bits, uint16_t containerBits, int isSigned,
                                     I_ProgressCallback* progress) = 0;
    virtual I_WavData* ExtractChannel(uint16_t channel, uint32_t firstPosition, uint32_t count) = 0;
    virtual int WriteChannel(I_WavData* source, uint16_t channel, uint32_t firstPosition) = 0;
    virtual int MixToMono() = 0;
    virtual int MonoToStereo() = 0;
    virtual int MonoToStereoSide(int side) = 0;
    virtual I_WriteWavParam* GetWriteParam() = 0;
    virtual int SaveAs(E_ResType formatId, const char* path) = 0;
    virtual I_ActionEventMgr* GetActionEventMgr() = 0;
    virtual I_SilenceSegmentList* DetectSilence(uint32_t threshold, uint32_t minLength, int unused = 0) = 0;
    virtual I_SilenceSegmentList* DetectSilenceRange(uint32_t threshold, uint32_t minLength, uint32_t firstPosition,
                                                     uint32_t lastPosition, uint16_t firstChannel, uint16_t lastChannel,
                                                     I_ProgressCallback* progress) = 0;
    virtual void AttachData(uint8_t* bytes, uint32_t length) = 0;
    virtual uint8_t* DetachData() = 0;
    virtual I_WavDataBuffer* GetBuffer() = 0;
    virtual int ApplyGainRamp(double startGain, double endGain, int unused = 0) = 0;
    virtual int ApplyGainRampRange(double startGain, double endGain, uint32_t firstPosition, uint32_t lastPosition,
                                   uint16_t firstChannel, uint16_t lastChannel, I_ProgressCallback* progress) = 0;
    virtual int Normalize(int unused = 0) = 0;
    virtual int NormalizeRange(uint32_t firstPosition, uint32_t lastPosition, uint16_t firstChannel,
                               uint16_t lastChannel, int unused = 0) = 0;
    virtual I_SilenceSegmentList* GetDetectedSilenceSegments() = 0;
    virtual int SetSilenceSegments(I_SilenceSegmentList* list) = 0;
    // The metadata object of a kind, as that kind's interface: 1 I_WavDataCueInfo, 2
    // I_WavDataTextInfo, 3 I_WavDataSamplerInfo, 4 I_WavDataListInfo, 5 I_WavDataExtraChunkInfo.
    virtual int GetInfo(int kind, void** out) = 0;
    virtual int GetDcOffset() = 0;
    virtual int RemoveDcOffset() = 0;
    virtual int MuteSilenceSegments() = 0;
    virtual int GetSilenceRegionCount() = 0;
    virtual I_SilenceSegmentList* GetSilenceSegmentsFromRegions(int unused = 0) = 0;
    virtual void CopySilenceSegments(I_SilenceSegmentList* source, I_SilenceSegmentList* destination) = 0;
    virtual void MergeSilenceSegments(I_SilenceSegmentList* a, I_SilenceSegmentList* b, I_SilenceSegmentList* output,
                                      int unused = 0) = 0;
    virtual void CopyWriteParamFrom(I_WavData* other) = 0;
    virtual int InsertBytes(const uint8_t* bytes, int offset, int length) = 0;
    virtual int RemoveBytes(int offset, int length) = 0;
    virtual ~I_WavData() = default;
    virtual void SetSilenceRegionsFromSegments(I_SilenceSegmentList* list) = 0;
};

class C_WavData : public I_WavData {
public:
    // Writes a sound to a file in the format of an id. Installed by the format registry; until
    // one is installed, SaveAs writes nothing and answers 0.
    using FormatWriter = int (*)(C_WavData& sound, E_ResType formatId, const char* path);
    static void SetFormatWriter(FormatWriter writer);

    C_WavData();
    ~C_WavData() override;
    C_WavData(const C_WavData&) = delete;
    C_WavData& operator=(const C_WavData&) = delete;

    void AddRef() override { ++m_refCount; }
    int Release() override;
    I_WavInfo* GetWavInfo() override { return &m_info; }
    uint8_t* GetSampleData() override { return m_buffer.Bytes(); }
    uint32_t GetDataSize() override { return m_info.GetDataSize(); }
    void SetFormatFrom(const I_WavInfo* info) override;
    void SetFormat(uint32_t rate, uint32_t dataSize, uint16_t channels, uint16_t bits, uint16_t containerBits,
                   int isSigned) override;
    // Samples, format and write parameters of the other sound; 0 for null or while this sound's
    // bytes are attached.
    int CopyFrom(I_WavData* other) override;
    uint8_t* AllocateData(uint32_t size) override;
    // An owned copy of the bytes; null while the current bytes are attached.
    uint8_t* SetData(const uint8_t* bytes, uint32_t length) override;
    // Converts the samples; events, regions, segments, infos and write parameters stay.
    int ConvertFormatInPlace(uint16_t bits, uint16_t containerBits, int isSigned,
                             I_ProgressCallback* progress) override;
    // A new sound with this one's samples, format and write parameters only.
    I_WavData* Clone() override;
    // A new sound in the target format (default write parameters, no events or infos), or null.
    I_WavData* ConvertFormat(uint16_t bits, uint16_t containerBits, int isSigned,
                             I_ProgressCallback* progress) override;
    // A new mono sound with `count` samples of one channel from `firstPosition`; null when the
    // channel or any of the samples lies outside the sound.
    I_WavData* ExtractChannel(uint16_t channel, uint32_t firstPosition, uint32_t count) override;
    // Writes the source's samples, in order, into one channel from `firstPosition`; 0 when the
    // channel or any target position lies outside the sound.
    int WriteChannel(I_WavData* source, uint16_t channel, uint32_t firstPosition) override;
    int MixToMono() override;
    int MonoToStereo() override;
    int MonoToStereoSide(int side) override;
    I_WriteWavParam* GetWriteParam() override { return &m_writeParam; }
    // Writes the sound in the format of the id through the installed format writer; 0 for an
    // empty sound, without a writer, or when the writer has no class for the id.
    int SaveAs(E_ResType formatId, const char* path) override;
    I_ActionEventMgr* GetActionEventMgr() override { return &m_events; }
    I_SilenceSegmentList* DetectSilence(uint32_t threshold, uint32_t minLength, int unused = 0) override;
    I_SilenceSegmentList* DetectSilenceRange(uint32_t threshold, uint32_t minLength, uint32_t firstPosition,
                                             uint32_t lastPosition, uint16_t firstChannel, uint16_t lastChannel,
                                             I_ProgressCallback* progress) override;
    void AttachData(uint8_t* bytes, uint32_t length) override;
    uint8_t* DetachData() override;
    I_WavDataBuffer* GetBuffer() override { return &m_buffer; }
    int ApplyGainRamp(double startGain, double endGain, int unused = 0) override;
    int ApplyGainRampRange(double startGain, double endGain, uint32_t firstPosition, uint32_t lastPosition,
                           uint16_t firstChannel, uint16_t lastChannel, I_ProgressCallback* progress) override;
    // Scales the peak to full range; a silent sound stays as it is and the answer is 1.
    int Normalize(int unused = 0) override;
    int NormalizeRange(uint32_t firstPosition, uint32_t lastPosition, uint16_t firstChannel, uint16_t lastChannel,
                       int unused = 0) override;
    I_SilenceSegmentList* GetDetectedSilenceSegments() override { return m_detected; }
    int SetSilenceSegments(I_SilenceSegmentList* list) override;
    // Kind 1 cue, 2 text, 3 sampler, 4 LIST, 5 extra chunks, each always present; other
    // kinds: null and 0.
    int GetInfo(int kind, void** out) override;
    // The mean of channel 0; 0 for a sound without samples.
    int GetDcOffset() override;
    int RemoveDcOffset() override;
    // Silences every detected segment, clipped to the sound; answers the number of segments.
    int MuteSilenceSegments() override;
    int GetSilenceRegionCount() override;
    I_SilenceSegmentList* GetSilenceSegmentsFromRegions(int unused = 0) override;
    void CopySilenceSegments(I_SilenceSegmentList* source, I_SilenceSegmentList* destination) override;
    void MergeSilenceSegments(I_SilenceSegmentList* a, I_SilenceSegmentList* b, I_SilenceSegmentList* output,
                              int unused = 0) override;
    void CopyWriteParamFrom(I_WavData* other) override;
    int InsertBytes(const uint8_t* bytes, int offset, int length) override;
    int RemoveBytes(int offset, int length) override;
    void SetSilenceRegionsFromSegments(I_SilenceSegmentList* list) override;

    // Fills `segments` from a region list sorted by start, merging touching or overlapping
    // regions when asked; regions are cut at the last sample.
    void RegionsToSegments(I_CUList<I_ActionSilenceRegion>* regions, I_SilenceSegmentList* segments, int merge);
    // AllocateData for a caller that fills every byte at once: the block is not zeroed first.
    uint8_t* AllocateUnfilledData(uint32_t size);
    // Converts into a caller's block in the target format; see ConvertSampleFormat.
    int ConvertSampleFormat(uint16_t bits, uint16_t containerBits, uint8_t* destination, uint32_t destinationSize,
                            int isSigned, I_ProgressCallback* progress);

    // The bytes the sound really holds: the data size, but never more than its sample block.
    uint32_t UsableDataSize() const { return View().size; }
    // The samples as the kernels see them (borrowed: valid until the bytes change).
    S_SampleView SampleView() const { return View(); }
    // The file the samples are still in (C_WavFile::OpenLeavingSamples), for a reader that takes
    // them in pieces; null once they are held.
    std::shared_ptr<const C_SamplesOnFile> SamplesOnFile() const { return m_buffer.OnFile(); }
    // Leaves the samples in their file until something asks for the block (C_WavDataBuffer).
    void LeaveSamplesOnFile(std::shared_ptr<const C_SamplesOnFile> onFile) { m_buffer.LeaveOnFile(std::move(onFile)); }

    platform::WindowHandle GetOwnerWindow() const { return m_ownerWindow; }
    void SetOwnerWindow(platform::WindowHandle owner) { m_ownerWindow = owner; }
    C_WriteWavParam& WriteParam() { return m_writeParam; }

    // The metadata objects that GetInfo hands out, typed.
    C_WavDataCueInfo& CueInfo() { return m_cueInfo; }
    C_WavDataTextInfo& TextInfo() { return m_textInfo; }
    C_WavDataSamplerInfo& SamplerInfo() { return m_samplerInfo; }
    C_WavDataListInfo& ListInfo() { return m_listInfo; }
    C_WavDataExtraChunkInfo& ExtraChunkInfo() { return *m_extraChunks; }

private:
    // The samples as the kernels see them.
    S_SampleView View() const { return m_buffer.View(); }
    // The format and position count View gives, for samples still in `onFile` (not read).
    S_SampleView FileShape(const C_SamplesOnFile& onFile) const;
    // Replaces the samples by a new block and sets the channel count; 0 when refused.
    int ReplaceSamples(const std::vector<uint8_t>& block, uint16_t channels);
    void RereadFormat() { m_buffer.SetFormat(&m_info); }

    C_SilenceSegmentList* m_regionSegments;
    C_WavDataBuffer m_buffer;
    C_WavInfo m_info;
    C_ActionEventMgr m_events;
    C_WriteWavParam m_writeParam;
    C_SilenceSegmentList* m_detected;
    // The cue and sampler infos read the format record for sample/byte conversions.
    C_WavDataCueInfo m_cueInfo{&m_info};
    C_WavDataTextInfo m_textInfo;
    C_WavDataSamplerInfo m_samplerInfo{&m_info};
    C_WavDataListInfo m_listInfo;
    C_WavDataExtraChunkInfo* m_extraChunks;
    int m_refCount = 0;
    platform::WindowHandle m_ownerWindow = nullptr;
};

// The bytes a sound really holds: its data size, but never more than its sample block
// (C_WavData::UsableDataSize; another sound's data size when it has samples, else 0).
uint32_t UsableSize(I_WavData* sound);
