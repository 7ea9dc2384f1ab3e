/*
 * Implements the in-memory sound. C_WavDataBuffer owns, borrows or lazily loads the interleaved
 * sample block, and C_WavData wraps it with a format record, silence lists, metadata and reference
 * counting. Sample access goes through View: it first pulls a block still left in its file into
 * memory, under a mutex, and then caps the byte count at the format's data size. The sound keeps
 * the buffer's codec in step by calling RereadFormat after each change to the record or the block.
 * Edits build a new byte block and hand it to SetData, which refuses while the bytes are attached.
 */
#include "audio/model/WavData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/ProgressCallback.h"
#include "platform/LargePages.h"

// ---------------------------------------------------------------------------------------------
// Buffer and cursor

C_WavDataBuffer::~C_WavDataBuffer() { FreeOwned(); }

void C_WavDataBuffer::FreeOwned() {
    // Attached bytes belong to the caller and are only forgotten here; a pending file is dropped
    // as well, so any new block replaces the file's.
    if (!m_attached) delete[] m_bytes;
    m_bytes = nullptr;
    m_size = 0;
    m_attached = false;
    std::lock_guard<std::mutex> hold(m_onFileMutex);
    m_onFile.reset();
    m_onFileFlag.store(false, std::memory_order_release);
}

void C_WavDataBuffer::LeaveOnFile(std::shared_ptr<const C_SamplesOnFile> onFile) {
    FreeOwned();
    std::lock_guard<std::mutex> hold(m_onFileMutex);
    m_onFile = std::move(onFile);
    m_onFileFlag.store(m_onFile != nullptr, std::memory_order_release);
}

std::shared_ptr<const C_SamplesOnFile> C_WavDataBuffer::OnFile() const {
    std::lock_guard<std::mutex> hold(m_onFileMutex);
    return m_onFile;
}

void C_WavDataBuffer::HoldFromFile() const {
    std::lock_guard<std::mutex> hold(m_onFileMutex);
    // Hold tests the flag without the lock, so two threads can both get here; the second finds
    // m_onFile already reset and keeps the block the first one read.
    if (!m_onFile) return;  // another thread read it meanwhile
    const uint32_t size = m_onFile->Size();
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!block) throw C_SamplesOnFileError("no memory for the samples");
    platform::AdviseLargePages(block.get(), size);
    // If Read throws, the unique_ptr frees the block, and m_onFile and the flag stay set, so the
    // next access tries the read again.
    m_onFile->Read(0, size, block.get());
    m_bytes = block.release();
    m_size = size;
    m_onFile.reset();
    m_onFileFlag.store(false, std::memory_order_release);
}

uint8_t* C_WavDataBuffer::Allocate(uint32_t size) {
    uint8_t* block = AllocateUnfilled(size);
    // The zeroing runs only on success; on failure the old bytes are untouched.
    if (block) std::memset(block, 0, size);
    return block;
}

uint8_t* C_WavDataBuffer::AllocateUnfilled(uint32_t size) {
    // A zero size still allocates one byte, so the pointer is non-null and distinct while m_size
    // stays 0.
    uint8_t* block = new (std::nothrow) uint8_t[size ? size : 1];
    if (!block) return nullptr;
    // The old block is freed only after the new one exists, so a failed allocation leaves the
    // sound as it was.
    FreeOwned();
    m_bytes = block;
    m_size = size;
    return m_bytes;
}

uint8_t* C_WavDataBuffer::CopyData(const uint8_t* bytes, uint32_t length) {
    if (!bytes && length) return nullptr;
    // The copy is made before FreeOwned, which is what lets the source lie inside the bytes being
    // replaced.
    uint8_t* block = new (std::nothrow) uint8_t[length ? length : 1];
    if (!block) return nullptr;
    if (length) std::memcpy(block, bytes, length);
    FreeOwned();
    m_bytes = block;
    m_size = length;
    return m_bytes;
}

void C_WavDataBuffer::AttachData(uint8_t* bytes, uint32_t length) {
    FreeOwned();
    m_bytes = bytes;
    // A null pointer with a nonzero length gives size 0, so View never walks a null block.
    m_size = bytes ? length : 0;
    m_attached = true;
}

uint8_t* C_WavDataBuffer::DetachData() {
    // Owned bytes are never handed out this way; the caller must not free them.
    if (!m_attached) return nullptr;
    uint8_t* bytes = m_bytes;
    m_bytes = nullptr;
    m_size = 0;
    m_attached = false;
    return bytes;
}

void C_WavDataBuffer::SetFormat(const I_WavInfo* info) {
    m_info = info;
    // The codec is derived once here, so every change to bits, container or signedness must call
    // SetFormat again (C_WavData does so through RereadFormat).
    m_codec = info ? S_SampleCodec::For(info->GetBitsPerSample(), info->GetContainerBits(), info->IsSigned())
                   : S_SampleCodec{};
}

S_SampleView C_WavDataBuffer::View() const {
    if (!m_info) return {};
    Hold();
    // The byte count is the smaller of block and claimed data size; for example, a record claiming
    // 1000 bytes over a 600-byte block gives a 600-byte view.
    return S_SampleView::Of(m_bytes, std::min(m_size, m_info->GetDataSize()), m_info->GetChannels(),
                            m_info->GetBitsPerSample(), m_info->GetContainerBits(), m_info->IsSigned());
}

namespace {

// The byte address of sample `index` (position x channels + channel), or null outside the block.
uint8_t* SampleAddress(const S_SampleView& v, int64_t index) {
    // Example with 2-byte samples and a 10-byte view: index 4 gives offset 8, and 8 + 2 fits;
    // index 5 gives 12 > 10, so null.
    if (index < 0 || !v.bytes) return nullptr;
    const uint64_t offset = static_cast<uint64_t>(index) * v.sampleBytes;
    if (offset + v.sampleBytes > v.size) return nullptr;
    return v.bytes + offset;
}

}  // namespace

int C_WavDataBuffer::GetSample(uint32_t position, uint16_t channel) {
    const S_SampleView v = View();
    // The index counts samples across frames: in stereo, position 3 channel 1 is sample 7. The
    // 64-bit product keeps large positions from wrapping.
    const uint8_t* p = SampleAddress(v, int64_t{position} * v.channels + channel);
    return p ? v.codec.Get(p) : 0;
}

void C_WavDataBuffer::SetSample(uint32_t position, int value, uint16_t channel) {
    const S_SampleView v = View();
    if (uint8_t* p = SampleAddress(v, int64_t{position} * v.channels + channel)) v.codec.Put(p, value);
}

int C_WavDataBuffer::GetPeak(uint32_t firstPosition, uint32_t lastPosition, uint16_t firstChannel,
                             uint16_t lastChannel) {
    if (!m_info) return -1;
    // The bounds are checked against the format record's sample count; the scan itself then runs
    // on the capped View.
    if (lastPosition >= m_info->GetSampleCount() || lastChannel >= m_info->GetChannels()) return -1;
    return PeakOfRange(View(), firstPosition, lastPosition, firstChannel, lastChannel);
}

I_WavDataBufferIterator* C_WavDataBuffer::CreateIterator(uint32_t position, uint16_t channel) {
    // The previous cursor is destroyed first, so any pointer a caller still holds to it dangles
    // once this runs.
    m_lastIterator.reset();
    m_lastIterator = std::make_unique<C_WavDataBufferIterator>(this, position, channel);
    return m_lastIterator.get();
}

C_WavDataBufferIterator::C_WavDataBufferIterator(C_WavDataBuffer* buffer, uint32_t position, uint16_t channel)
    : m_buffer(buffer), m_position(position), m_channel(channel) {
    const S_SampleView v = buffer->View();
    m_codec = v.codec;
    // The mask keeps only the container's bytes of the raw read, before decoding.
    m_readMask = v.codec.containerBits == 8 ? 0xFFu : v.codec.containerBits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    // The codec, mask and stride are fixed at creation; a format change afterwards is not seen by
    // this cursor, though the bytes are.
    m_stride = static_cast<int>(v.FrameBytes());
}

uint8_t* C_WavDataBufferIterator::Current() const {
    // Read through the buffer every time: the samples may have been replaced since.
    const S_SampleView v = m_buffer->View();
    if (m_channel >= v.channels) return nullptr;
    // A cursor moved before position 0 gives a negative index, which SampleAddress turns into
    // null.
    return SampleAddress(v, m_position * v.channels + m_channel);
}

int C_WavDataBufferIterator::Next() {
    // Next and Prev never check bounds; Get and Set treat an out-of-range position as no sample.
    ++m_position;
    return m_stride;
}

int C_WavDataBufferIterator::Prev() {
    --m_position;
    return m_stride;
}

int C_WavDataBufferIterator::Get() {
    const uint8_t* p = Current();
    // Outside the samples, including a channel at or past the channel count, the answer is 0.
    return p ? m_codec.Decode(m_codec.ReadRaw(p) & m_readMask) : 0;
}

int C_WavDataBufferIterator::Set(int value) {
    // The clamped value is returned even when there is no sample to store it in.
    const int32_t clamped = m_codec.Clamp(value);
    if (uint8_t* p = Current()) m_codec.Put(p, clamped);
    return clamped;
}

// ---------------------------------------------------------------------------------------------
// The sound

uint32_t UsableSize(I_WavData* sound) {
    // A C_WavData caps its data size at the block it holds. For any other sound, the data size is
    // trusted whenever it has sample data.
    if (auto* known = dynamic_cast<C_WavData*>(sound)) return known->UsableDataSize();
    return sound->GetSampleData() ? sound->GetDataSize() : 0;
}

namespace {

// One writer for every sound; SaveAs reads it at each call.
C_WavData::FormatWriter g_formatWriter = nullptr;

std::vector<S_SilenceRun> RunsOf(I_SilenceSegmentList* list) {
    std::vector<S_SilenceRun> runs;
    if (!list) return runs;
    const int count = list->GetCount();
    // A negative count from the list gives an empty result, not a huge reserve.
    runs.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        // Null entries are skipped, so the result may be shorter than the count.
        if (I_SilenceSegment* s = list->GetAt(i)) runs.push_back({s->GetStart(), s->GetEnd()});
    }
    return runs;
}

// Segment lists handed to the sound are its own kind of list; only those can take new segments.
C_SilenceSegmentList* Writable(I_SilenceSegmentList* list) { return dynamic_cast<C_SilenceSegmentList*>(list); }

void AppendRuns(C_SilenceSegmentList* list, const std::vector<S_SilenceRun>& runs) {
    for (const S_SilenceRun& run : runs) list->Add(new C_SilenceSegment(run.start, run.end));
}

}  // namespace

void C_WavData::SetFormatWriter(FormatWriter writer) { g_formatWriter = writer; }

C_WavData::C_WavData()
    : m_regionSegments(new C_SilenceSegmentList),
      m_detected(new C_SilenceSegmentList),
      m_extraChunks(new C_WavDataExtraChunkInfo) {
    // Binds the buffer to this sound's format record, so the codec exists before any data arrives.
    RereadFormat();
}

C_WavData::~C_WavData() {
    // Both segment lists are emptied before their release.
    m_detected->RemoveAll();
    m_detected->Release();
    m_regionSegments->RemoveAll();
    m_regionSegments->Release();
    m_extraChunks->Release();
}

int C_WavData::Release() {
    // A new sound starts at 0. After one AddRef the count is 1, and a Release only drops it to 0;
    // the next Release deletes the sound.
    if (m_refCount <= 0) {
        delete this;
        return 0;
    }
    return --m_refCount;
}

void C_WavData::SetFormatFrom(const I_WavInfo* info) {
    if (!info) return;
    m_info.CopyFrom(info);
    RereadFormat();
    // The event manager gets the rate too, so regions and events stay in the sound's time base.
    m_events.SetSampleRate(static_cast<int>(m_info.GetSampleRate()));
}

void C_WavData::SetFormat(uint32_t rate, uint32_t dataSize, uint16_t channels, uint16_t bits, uint16_t containerBits,
                          int isSigned) {
    m_info.Set(rate, dataSize, channels, bits, containerBits, isSigned);
    RereadFormat();
    m_events.SetSampleRate(static_cast<int>(rate));
}

int C_WavData::CopyFrom(I_WavData* other) {
    if (!other || m_buffer.IsAttached()) return 0;
    // Copying a sound onto itself succeeds without touching anything.
    if (other == this) return 1;
    const uint32_t size = UsableSize(other);
    // A failed copy counts as failure only when there were bytes to copy.
    if (!SetData(other->GetSampleData(), size) && size) return 0;
    // Format after data: SetData has just set the data size, and copying the other's record
    // replaces it together with the rest of the format.
    SetFormatFrom(other->GetWavInfo());
    CopyWriteParamFrom(other);
    return 1;
}

uint8_t* C_WavData::AllocateData(uint32_t size) {
    uint8_t* bytes = AllocateUnfilledData(size);
    if (bytes) std::memset(bytes, 0, size);
    return bytes;
}

uint8_t* C_WavData::AllocateUnfilledData(uint32_t size) {
    uint8_t* bytes = m_buffer.AllocateUnfilled(size);
    if (!bytes) return nullptr;
    // The record's data size follows the new block, and the codec is rebuilt before the caller
    // fills it.
    m_info.SetDataSize(size);
    RereadFormat();
    return bytes;
}

uint8_t* C_WavData::SetData(const uint8_t* bytes, uint32_t length) {
    if (m_buffer.IsAttached()) return nullptr;
    uint8_t* copy = m_buffer.CopyData(bytes, length);
    if (!copy) return nullptr;
    m_info.SetDataSize(length);
    RereadFormat();
    return copy;
}

void C_WavData::AttachData(uint8_t* bytes, uint32_t length) {
    m_buffer.AttachData(bytes, length);
    m_info.SetDataSize(length);
    RereadFormat();
}

uint8_t* C_WavData::DetachData() {
    uint8_t* bytes = m_buffer.DetachData();
    // The sound no longer has those bytes; its size must not claim them.
    if (bytes) m_info.SetDataSize(0);
    return bytes;
}

int C_WavData::ConvertSampleFormat(uint16_t bits, uint16_t containerBits, uint8_t* destination,
                                   uint32_t destinationSize, int isSigned, I_ProgressCallback* progress) {
    // Reads this sound through its capped View and writes the target format into the caller's
    // block; 1 or 0.
    return ::ConvertSampleFormat(View(), destination, destinationSize, bits, containerBits, isSigned, progress) ? 1 : 0;
}

I_WavData* C_WavData::ConvertFormat(uint16_t bits, uint16_t containerBits, int isSigned, I_ProgressCallback* progress) {
    // Example: 100 positions, 16-bit containers, 2 channels give (3200 + 1) / 8 = 400 bytes. Over
    // UINT32_MAX, nothing is built.
    const uint64_t size = (uint64_t{m_info.GetSampleCount()} * containerBits * m_info.GetChannels() + 1) / 8;
    if (size > UINT32_MAX) return nullptr;
    auto* converted = new C_WavData;
    uint8_t* bytes = converted->AllocateUnfilledData(static_cast<uint32_t>(size));
    if (!bytes || !ConvertSampleFormat(bits, containerBits, bytes, static_cast<uint32_t>(size), isSigned, progress)) {
        converted->Release();
        return nullptr;
    }
    // Only the positions the source holds are converted; the rest of the block is silence.
    const S_SampleView out =
        S_SampleView::Of(bytes, static_cast<uint32_t>(size), m_info.GetChannels(), bits, containerBits, isSigned);
    // Example: if out holds 400 positions of 4 bytes but the source view only 300, the first 1200
    // bytes are converted and the remaining 400 are zeroed.
    const size_t filled = size_t{std::min(out.count, View().count)} * out.FrameBytes();
    std::memset(bytes + filled, 0, size - filled);
    converted->SetFormat(m_info.GetSampleRate(), static_cast<uint32_t>(size), m_info.GetChannels(), bits, containerBits,
                         isSigned);
    return converted;
}

int C_WavData::ConvertFormatInPlace(uint16_t bits, uint16_t containerBits, int isSigned, I_ProgressCallback* progress) {
    // Refused early, since SetData below could not replace attached bytes.
    if (m_buffer.IsAttached()) return 0;
    // An unchanged format answers 1 without copying anything.
    if (m_info.GetBitsPerSample() == bits && m_info.GetContainerBits() == containerBits &&
        m_info.IsSigned() == isSigned)
        return 1;
    I_WavData* converted = ConvertFormat(bits, containerBits, isSigned, progress);
    if (!converted) return 0;
    // Samples and format only: the caller's write parameters belong to this sound, not to the
    // fresh converted one.
    const uint32_t size = UsableSize(converted);
    // An empty converted sound counts as success even though nothing was copied.
    const int ok = (SetData(converted->GetSampleData(), size) || !size) ? 1 : 0;
    if (ok) SetFormatFrom(converted->GetWavInfo());
    converted->Release();
    return ok;
}

I_WavData* C_WavData::Clone() {
    auto* copy = new C_WavData;
    if (!copy->CopyFrom(this)) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

I_WavData* C_WavData::ExtractChannel(uint16_t channel, uint32_t firstPosition, uint32_t count) {
    const S_SampleView v = View();
    if (channel >= v.channels) return nullptr;
    // The 64-bit sum keeps a huge first position plus count from wrapping past the check.
    if (uint64_t{firstPosition} + count > v.count) return nullptr;
    const uint32_t e = v.sampleBytes;
    std::vector<uint8_t> block(size_t{count} * e);
    // One sample per frame is copied, skipping the other channels; v.At gives the address of
    // (position, channel).
    for (uint32_t i = 0; i < count; ++i) std::memcpy(&block[size_t{i} * e], v.At(firstPosition + i, channel), e);
    auto* part = new C_WavData;
    if (!part->SetData(block.data(), static_cast<uint32_t>(block.size())) && !block.empty()) {
        part->Release();
        return nullptr;
    }
    // Format is set after the data, because SetData only updates the data size of the new sound's
    // default record.
    part->SetFormat(m_info.GetSampleRate(), static_cast<uint32_t>(block.size()), 1, m_info.GetBitsPerSample(),
                    m_info.GetContainerBits(), m_info.IsSigned());
    return part;
}

int C_WavData::WriteChannel(I_WavData* source, uint16_t channel, uint32_t firstPosition) {
    const S_SampleView v = View();
    if (!source || channel >= v.channels) return 0;
    const uint32_t e = v.sampleBytes;
    const uint32_t sourceSize = UsableSize(source);
    // The source is read in this sound's sample width, and a partial trailing sample is ignored: 7
    // source bytes with 2-byte samples give 3 samples.
    const uint32_t samples = sourceSize / e;
    if (uint64_t{firstPosition} + samples > v.count) return 0;
    const uint8_t* from = source->GetSampleData();
    if (v.channels == 1) {
        // In mono, the target channel is the whole frame, so all whole samples go in one copy.
        if (sourceSize) std::memcpy(v.At(firstPosition, 0), from, sourceSize - sourceSize % e);
        return 1;
    }
    for (uint32_t i = 0; i < samples; ++i) std::memcpy(v.At(firstPosition + i, channel), from + size_t{i} * e, e);
    return 1;
}

int C_WavData::ReplaceSamples(const std::vector<uint8_t>& block, uint16_t channels) {
    if (m_buffer.IsAttached()) return 0;
    if (!SetData(block.data(), static_cast<uint32_t>(block.size())) && !block.empty()) return 0;
    // SetData set the data size. The channel count changes here, and the format is reread so the
    // codec and View see the new layout.
    m_info.Set(m_info.GetSampleRate(), static_cast<uint32_t>(block.size()), channels, m_info.GetBitsPerSample(),
               m_info.GetContainerBits(), m_info.IsSigned());
    RereadFormat();
    return 1;
}

int C_WavData::MixToMono() {
    // A mono or channel-less sound already counts as mixed and answers 1.
    if (m_info.GetChannels() <= 1) return 1;
    return ReplaceSamples(MixFramesToMono(View()), 1);
}

int C_WavData::MonoToStereo() {
    // Answers the channel count on success: 2 when already stereo, 0 for a sound without channels.
    if (m_info.GetChannels() == 2) return 2;
    if (m_info.GetChannels() == 0) return 0;
    return ReplaceSamples(SpreadToStereo(View()), 2) ? 2 : 0;
}

int C_WavData::MonoToStereoSide(int side) {
    if (m_info.GetChannels() == 0) return 0;
    return ReplaceSamples(PlaceOnStereoSide(View(), side), 2);
}

int C_WavData::SaveAs(E_ResType formatId, const char* path) {
    // An empty sound is never handed to the writer.
    if (m_info.GetDataSize() == 0 || !g_formatWriter) return 0;
    return g_formatWriter(*this, formatId, path);
}

S_SampleView C_WavData::FileShape(const C_SamplesOnFile& onFile) const {
    S_SampleView shape =
        onFile.Shape(m_info.GetChannels(), m_info.GetBitsPerSample(), m_info.GetContainerBits(), m_info.IsSigned());
    // As View: no more of the block than the format record claims.
    shape.count = std::min(shape.count,
                           std::min(onFile.Size(), m_info.GetDataSize()) / std::max<uint32_t>(1, shape.FrameBytes()));
    return shape;
}

I_SilenceSegmentList* C_WavData::DetectSilence(uint32_t threshold, uint32_t minLength, int) {
    const std::shared_ptr<const C_SamplesOnFile> onFile = SamplesOnFile();
    // Counting positions from the file shape keeps this call from reading a file-backed block into
    // memory.
    const uint32_t count = onFile ? FileShape(*onFile).count : View().count;
    if (count == 0) return nullptr;
    return DetectSilenceRange(threshold, minLength, 0, count - 1, 0, static_cast<uint16_t>(m_info.GetChannels() - 1),
                              nullptr);
}

I_SilenceSegmentList* C_WavData::DetectSilenceRange(uint32_t threshold, uint32_t minLength, uint32_t firstPosition,
                                                    uint32_t lastPosition, uint16_t firstChannel, uint16_t lastChannel,
                                                    I_ProgressCallback* progress) {
    // The threshold is capped at 2047, and a range of one position or a reversed range is refused.
    if (threshold > 2047 || lastPosition <= firstPosition) return nullptr;
    // The result is always the sound's own list, cleared here; earlier results returned by this
    // method change with it.
    m_detected->RemoveAll();
    std::vector<S_SilenceRun> runs;
    // A long sound still in its file is scanned in parts read from there, never held whole for it.
    if (const std::shared_ptr<const C_SamplesOnFile> onFile = SamplesOnFile(); onFile && !progress) {
        const S_SampleView shape = FileShape(*onFile);
        const FrameReader read = [&](uint32_t first, uint32_t n, std::vector<uint8_t>& buffer) {
            return onFile->ReadFrames(shape, first, n, buffer);
        };
        // The last channel is clipped to the file's channels, as the in-memory path does below.
        const uint16_t c1 =
            shape.channels && lastChannel >= shape.channels ? static_cast<uint16_t>(shape.channels - 1) : lastChannel;
        if (DetectSilenceRunsReading(shape, read, threshold, minLength, firstPosition, lastPosition, firstChannel, c1,
                                     runs)) {
            AppendRuns(m_detected, runs);
            return m_detected;
        }
    }
    const S_SampleView v = View();
    // A range reaching past the sound is scanned up to its last sample and channel only.
    if (v.count && lastPosition >= v.count) lastPosition = v.count - 1;
    if (v.channels && lastChannel >= v.channels) lastChannel = static_cast<uint16_t>(v.channels - 1);
    DetectSilenceRuns(v, threshold, minLength, firstPosition, lastPosition, firstChannel, lastChannel, progress, runs);
    AppendRuns(m_detected, runs);
    return m_detected;
}

int C_WavData::ApplyGainRamp(double startGain, double endGain, int) {
    return ApplyGainRampRange(startGain, endGain, 0, m_info.GetSampleCount() - 1, 0,
                              static_cast<uint16_t>(m_info.GetChannels() - 1), nullptr);
}

int C_WavData::ApplyGainRampRange(double startGain, double endGain, uint32_t firstPosition, uint32_t lastPosition,
                                  uint16_t firstChannel, uint16_t lastChannel, I_ProgressCallback* progress) {
    const S_SampleView v = View();
    // Only the range ends are checked against the sound; the first position and channel are passed
    // on as given.
    if (lastPosition >= v.count || lastChannel >= v.channels) return 0;
    ApplyGainRampToRange(v, startGain, endGain, firstPosition, lastPosition, firstChannel, lastChannel, progress);
    return 1;
}

int C_WavData::Normalize(int) {
    return NormalizeRange(0, m_info.GetSampleCount() - 1, 0, static_cast<uint16_t>(m_info.GetChannels() - 1));
}

int C_WavData::NormalizeRange(uint32_t firstPosition, uint32_t lastPosition, uint16_t firstChannel,
                              uint16_t lastChannel, int) {
    const int peak = m_buffer.GetPeak(firstPosition, lastPosition, firstChannel, lastChannel);
    if (peak < 0) return 0;
    // Silence has no gain that brings it to full range; it stays as it is.
    if (peak == 0) return 1;
    // Full range is 2^(bits-1): for 16 bits, 32768, so a peak of 8192 gives a gain of 4.0. Bits
    // are clamped to 1–32 to keep the shift defined.
    const double full = static_cast<double>(uint64_t{1} << (std::clamp<int>(m_info.GetBitsPerSample(), 1, 32) - 1));
    const double gain = full / peak;
    return ApplyGainRampRange(gain, gain, firstPosition, lastPosition, firstChannel, lastChannel, nullptr);
}

int C_WavData::SetSilenceSegments(I_SilenceSegmentList* list) {
    // Setting the list to itself changes nothing; it only answers its count.
    if (list == m_detected) return list->GetCount();
    // Copy first: the list may hold segments this call is about to delete.
    const std::vector<S_SilenceRun> runs = RunsOf(list);
    m_detected->RemoveAll();
    // A null list just empties the detected segments.
    if (!list) return 0;
    AppendRuns(m_detected, runs);
    return list->GetCount();
}

int C_WavData::GetInfo(int kind, void** out) {
    if (!out) return 0;
    switch (kind) {
    // Each pointer is cast to its interface before becoming void*, so a caller casting back to
    // that interface gets the right address.
    case 1: *out = static_cast<I_WavDataCueInfo*>(&m_cueInfo); return 1;
    case 2: *out = static_cast<I_WavDataTextInfo*>(&m_textInfo); return 1;
    case 3: *out = static_cast<I_WavDataSamplerInfo*>(&m_samplerInfo); return 1;
    case 4: *out = static_cast<I_WavDataListInfo*>(&m_listInfo); return 1;
    case 5: *out = static_cast<I_WavDataExtraChunkInfo*>(m_extraChunks); return 1;
    default: *out = nullptr; return 0;
    }
}

int C_WavData::GetDcOffset() { return MeanOfFirstChannel(View()); }

int C_WavData::RemoveDcOffset() {
    const S_SampleView v = View();
    // Subtracts the mean of channel 0 from every sample of every channel.
    SubtractFromAll(v, MeanOfFirstChannel(v));
    return 1;
}

int C_WavData::MuteSilenceSegments() { return MuteRuns(View(), RunsOf(m_detected)); }

int C_WavData::GetSilenceRegionCount() {
    I_CUList<I_ActionSilenceRegion>* regions = m_events.GetSilenceRegionList();
    return regions ? regions->GetCount() : 0;
}

I_SilenceSegmentList* C_WavData::GetSilenceSegmentsFromRegions(int) {
    if (GetSilenceRegionCount() == 0) return nullptr;
    // Merging is on, so touching or overlapping regions become one segment in the sound's region
    // list.
    RegionsToSegments(m_events.GetSilenceRegionList(), m_regionSegments, 1);
    return m_regionSegments;
}

void C_WavData::CopySilenceSegments(I_SilenceSegmentList* source, I_SilenceSegmentList* destination) {
    C_SilenceSegmentList* target = Writable(destination);
    // Segments are appended; the destination keeps what it held. A destination of another list
    // type receives nothing.
    if (!source || !target || source->GetCount() == 0) return;
    AppendRuns(target, RunsOf(source));
}

void C_WavData::RegionsToSegments(I_CUList<I_ActionSilenceRegion>* regions, I_SilenceSegmentList* segments, int merge) {
    C_SilenceSegmentList* target = Writable(segments);
    if (!regions || !target) return;
    std::vector<S_SilenceSpan> spans;
    const int count = regions->GetCount();
    for (int i = 0; i < count; ++i) {
        if (I_ActionSilenceRegion* r = regions->GetAt(i)) spans.push_back({r->GetStart(), r->GetLength()});
    }
    // Spans are gathered before the target is cleared, and then the whole target is replaced.
    target->RemoveAll();
    AppendRuns(target, RegionsToRuns(spans, m_info.GetSampleCount(), merge != 0));
}

void C_WavData::MergeSilenceSegments(I_SilenceSegmentList* a, I_SilenceSegmentList* b, I_SilenceSegmentList* output,
                                     int) {
    // The output is overwritten, not appended to; with only one list given, its segments are still
    // sorted and merged.
    if (!output || (!a && !b)) return;
    // The manager sorts the segments of both lists by start.
    C_ActionEventMgr sorter;
    for (I_SilenceSegmentList* list : {a, b}) {
        // Segment ends are inclusive: start 10, end 19 becomes a region of length 10.
        for (const S_SilenceRun& run : RunsOf(list)) sorter.AddSilenceRegion(run.start, run.end - run.start + 1);
    }
    RegionsToSegments(sorter.GetSilenceRegionList(), output, 1);
}

void C_WavData::SetSilenceRegionsFromSegments(I_SilenceSegmentList* list) {
    // The runs are copied before the regions are cleared, in case the list was built from them.
    const std::vector<S_SilenceRun> runs = RunsOf(list);
    m_events.ClearSilenceRegions();
    for (const S_SilenceRun& run : runs) m_events.AddSilenceRegion(run.start, run.end - run.start + 1);
}

void C_WavData::CopyWriteParamFrom(I_WavData* other) {
    if (!other || other == this) return;
    if (I_WriteWavParam* params = other->GetWriteParam()) m_writeParam.CopyFrom(*params);
}

int C_WavData::InsertBytes(const uint8_t* bytes, int offset, int length) {
    if (!bytes || length < 0) return 0;
    const S_SampleView v = View();
    // The offset is clamped to the block: in a 10-byte block, 15 inserts at the end and -3 at the
    // start.
    const uint32_t at = static_cast<uint32_t>(std::clamp<int64_t>(offset, 0, v.size));
    // A result beyond UINT32_MAX bytes is refused before anything is built.
    if (uint64_t{v.size} + static_cast<uint32_t>(length) > UINT32_MAX) return 0;
    std::vector<uint8_t> block;
    block.reserve(size_t{v.size} + length);
    block.insert(block.end(), v.bytes, v.bytes + at);
    block.insert(block.end(), bytes, bytes + length);
    block.insert(block.end(), v.bytes + at, v.bytes + v.size);
    // The block is rebuilt and copied whole through SetData, so this answers 0 while the bytes are
    // attached.
    if (!SetData(block.data(), static_cast<uint32_t>(block.size())) && !block.empty()) return 0;
    return 1;
}

int C_WavData::RemoveBytes(int offset, int length) {
    const S_SampleView v = View();
    if (offset < 0 || length < 0) return 0;
    const uint32_t at = static_cast<uint32_t>(offset);
    // The removed range must lie wholly inside the block; a zero length at a valid offset leaves
    // the bytes unchanged.
    if (at >= v.size || uint64_t{at} + static_cast<uint32_t>(length) > v.size) return 0;
    std::vector<uint8_t> block;
    block.reserve(v.size - length);
    block.insert(block.end(), v.bytes, v.bytes + at);
    block.insert(block.end(), v.bytes + at + length, v.bytes + v.size);
    // As in InsertBytes, the shortened block replaces the samples through SetData, which also
    // updates the data size.
    if (!SetData(block.data(), static_cast<uint32_t>(block.size())) && !block.empty()) return 0;
    return 1;
}
