#include "SonalibServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SoxrStream.h"
#include "audio/model/AdpcmWavReaders.h"
#include "audio/model/RiffFile.h"
#include "audio/model/SamplesOnFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "platform/RegularFile.h"
#include "platform/TempFile.h"

namespace {

// Bytes a piece of a copy or a packing moves at a time.
constexpr uint32_t kPieceBytes = 1 << 20;
// The narrowest samples the resampler gives.
constexpr uint16_t kResultBits = 16;

uint32_t ScalePosition(uint32_t position, double ratio) {
    return static_cast<uint32_t>(std::llround(static_cast<double>(position) * ratio));
}

uint32_t ContainerBytes(uint16_t containerBits) { return std::max<uint32_t>(1, (containerBits + 7u) / 8u); }

// The sample frames of a sound a block at a time, from wherever they are: the file they were
// left in (never read whole for this), or the sound's own block. Frames the format record counts
// beyond the block read as silence, as the sound's buffer gives them.
class C_SoundFrames {
public:
    explicit C_SoundFrames(I_WavData* sound) {
        I_WavInfo* info = sound->GetWavInfo();
        m_count = info->GetSampleCount();
        auto* known = dynamic_cast<C_WavData*>(sound);
        m_onFile = known ? known->SamplesOnFile() : nullptr;
        if (m_onFile) {
            m_view = m_onFile->Shape(info->GetChannels(), info->GetBitsPerSample(), info->GetContainerBits(),
                                     info->IsSigned());
            m_view.count = std::min(m_view.count, std::min(m_onFile->Size(), sound->GetDataSize()) /
                                                      std::max<uint32_t>(1, m_view.FrameBytes()));
        } else if (known) {
            m_view = known->SampleView();
        } else {
            m_view = S_SampleView::Of(sound->GetSampleData(), sound->GetDataSize(), info->GetChannels(),
                                      info->GetBitsPerSample(), info->GetContainerBits(), info->IsSigned());
        }
    }

    uint32_t Count() const { return m_count; }
    const S_SampleView& Shape() const { return m_view; }

    // Frames [first, first + n) of the sound; throws C_SamplesOnFileError when its file cannot
    // give them.
    S_SampleView Read(uint32_t first, uint32_t n) {
        const uint32_t inside = first < m_view.count ? std::min(n, m_view.count - first) : 0;
        S_SampleView part = m_onFile ? m_onFile->ReadFrames(m_view, first, inside, m_raw) : m_view.Slice(first, inside);
        if (inside == n) return part;
        // Pad with silence in the sound's own format.
        const uint32_t frameBytes = m_view.FrameBytes();
        m_padded.resize(size_t{n} * frameBytes);
        if (inside) std::memcpy(m_padded.data(), part.bytes, size_t{inside} * frameBytes);
        for (size_t i = size_t{inside} * m_view.channels; i < size_t{n} * m_view.channels; ++i)
            m_view.codec.Put(m_padded.data() + i * m_view.sampleBytes, 0);
        return S_SampleView::Of(m_padded.data(), static_cast<uint32_t>(m_padded.size()), m_view.channels,
                                m_view.codec.bits, m_view.codec.containerBits, m_view.codec.isSigned);
    }

private:
    uint32_t m_count = 0;
    S_SampleView m_view;
    std::shared_ptr<const C_SamplesOnFile> m_onFile;
    std::vector<uint8_t> m_raw;
    std::vector<uint8_t> m_padded;
};

// The resampler's result written to a temporary file as it comes; the file is then handed to the
// target sound, which keeps its samples there. The file has no name where the file system allows
// (a process killed meanwhile leaves nothing behind), else its name goes before a byte is written.
class C_ResultSpill {
public:
    bool Open() {
        int fd = ::open(platform::TempFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) m_reader = platform::OpenedFile::Open("/proc/self/fd/" + std::to_string(fd));
        if (!m_reader) {
            if (fd >= 0) ::close(fd);
            fd = -1;
            if (std::optional<platform::TempFile> named = platform::TempFile::Create("Resample", ".pcm")) {
                fd = ::open(named->path().c_str(), O_WRONLY | O_CLOEXEC);
                m_reader = platform::OpenedFile::Open(named->path());
            }
        }
        if (fd >= 0 && m_reader) m_out.reset(::fdopen(fd, "wb"));
        if (!m_out) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        std::setvbuf(m_out.get(), nullptr, _IOFBF, kPieceBytes);
        return true;
    }
    bool Write(const uint8_t* bytes, size_t n) {
        m_size += n;
        return std::fwrite(bytes, 1, n, m_out.get()) == n;
    }
    uint64_t Size() const { return m_size; }
    // The written file, open for reading; null when it could not be finished.
    platform::OpenedFilePtr Finish() {
        if (std::fclose(m_out.release()) != 0) return nullptr;
        return m_reader;
    }

private:
    platform::OpenedFilePtr m_reader;
    platform::FilePtr m_out;
    uint64_t m_size = 0;
};

}  // namespace

int C_SonalibSound::LoadWidePcm(const char* path) {
    C_RiffFile riff;
    if (!path || !riff.Read(path, "WAVE")) return 0;
    C_RiffChunk* fmt = riff.FindChunk("fmt ");
    C_RiffChunk* data = riff.FindChunk("data");
    if (!fmt || !data || fmt->GetLength() < S_WaveFormat::kSize) return 0;
    uint8_t record[S_WaveFormat::kSize];
    if (!fmt->ReadData(record, sizeof record, 0)) return 0;
    const S_WaveFormat format = S_WaveFormat::FromBytes(record);
    if ((format.formatTag != C_WavFileCodecInfo::kTagPcm && format.formatTag != C_WavFileCodecInfo::kTagExtensible) ||
        format.bitsPerSample <= 16 || format.bitsPerSample > 32 || format.channels == 0 || format.sampleRate == 0)
        return 0;
    const uint32_t bytesPerSample = (format.bitsPerSample + 7u) / 8u;
    const uint32_t frameBytes = bytesPerSample * format.channels;
    const uint32_t frames = data->GetLength() / frameBytes;
    const uint64_t samples = uint64_t{frames} * format.channels;
    if (samples * 4 > 0xFFFFFFFFu) return 0;

    I_WavData* sound = GetWavData();
    sound->SetFormat(format.sampleRate, 0, format.channels, format.bitsPerSample, 32, 1);
    if (frames > 0 && !sound->AllocateData(static_cast<uint32_t>(samples * 4))) return 0;
    uint8_t* out = sound->GetSampleData();
    // The stored samples a piece of whole frames at a time, each left-aligned in a 32-bit word
    // and shifted back with its sign.
    const uint32_t pieceFrames = std::max<uint32_t>(1, kPieceBytes / frameBytes);
    std::vector<uint8_t> bytes;
    for (uint32_t first = 0; first < frames; first += pieceFrames) {
        const uint32_t n = std::min(pieceFrames, frames - first);
        bytes.resize(size_t{n} * frameBytes);
        if (!data->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()), first * frameBytes)) return 0;
        uint8_t* to = out + size_t{first} * format.channels * 4;
        for (size_t i = 0; i < size_t{n} * format.channels; ++i) {
            uint32_t word = 0;
            for (uint32_t b = 0; b < bytesPerSample; ++b)
                word |= static_cast<uint32_t>(bytes[i * bytesPerSample + b]) << (8 * (4 - bytesPerSample + b));
            const int32_t value = static_cast<int32_t>(word) >> (32 - format.bitsPerSample);
            le::Put32(to + i * 4, static_cast<uint32_t>(value));
        }
    }
    m_formatId = kWavFormatId;
    m_formatTag = C_WavFileCodecInfo::kTagPcm;
    StampFileInfo(path);
    sound->GetActionEventMgr()->SetSampleRate(static_cast<int>(format.sampleRate));
    return 1;
}

int C_SonalibSound::SaveAs(E_ResType formatId, const char* path) {
    I_WavInfo* info = GetWavInfo();
    if (!info || formatId != RT_WAV) return C_WavFile::SaveAs(formatId, path);
    if (info->GetBitsPerSample() > 16) return SaveWidePcm(path);
    // Samples still in their file (a sound opened by the reader, a resampler's result) are
    // copied into the new file a piece at a time rather than read whole first.
    auto* sound = dynamic_cast<C_WavData*>(GetWavData());
    const std::shared_ptr<const C_SamplesOnFile> onFile = sound ? sound->SamplesOnFile() : nullptr;
    if (!onFile || onFile->Size() != sound->GetDataSize()) return C_WavFile::SaveAs(formatId, path);
    bool started = false;
    const int saved = SaveStreamed(path, onFile->Size(), [&](std::FILE* out) {
        started = true;
        std::vector<uint8_t> piece;
        for (uint64_t at = 0; at < onFile->Size(); at += piece.size()) {
            piece.resize(static_cast<size_t>(std::min<uint64_t>(kPieceBytes, onFile->Size() - at)));
            onFile->Read(at, piece.size(), piece.data());
            if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size()) return false;
        }
        return true;
    });
    // Refused before a byte was copied (samples the library writes converted): the usual road.
    if (!saved && !started) return C_WavFile::SaveAs(formatId, path);
    return saved;
}

int C_SonalibSound::SaveWidePcm(const char* path) {
    // Wider samples than the library writes: packed PCM at their own width, a piece at a time.
    I_WavData* sound = GetWavData();
    I_WavInfo* info = sound->GetWavInfo();
    const uint16_t bits = info->GetBitsPerSample();
    const uint16_t channels = info->GetChannels();
    const uint32_t bytesPerSample = (bits + 7u) / 8u;
    C_SoundFrames frames(sound);
    const uint64_t size = uint64_t{frames.Count()} * channels * bytesPerSample;
    if (size > 0xFFFFFFFFu - 36) return 0;
    S_WaveFormat format;
    format.formatTag = C_WavFileCodecInfo::kTagPcm;
    format.channels = channels;
    format.sampleRate = info->GetSampleRate();
    format.blockAlign = static_cast<uint16_t>(bytesPerSample * channels);
    format.bytesPerSecond = format.sampleRate * format.blockAlign;
    format.bitsPerSample = bits;
    uint8_t record[S_WaveFormat::kSize];
    format.ToBytes(record);
    C_RiffFile riff;
    riff.AddChunk("fmt ", sizeof record)->SetData(record);
    riff.AddChunk("data", static_cast<uint32_t>(size))->SetDataWriter([&](std::FILE* out) {
        const uint32_t pieceFrames = std::max<uint32_t>(1, kPieceBytes / (4u * channels));
        std::vector<uint8_t> packed;
        for (uint32_t first = 0; first < frames.Count(); first += pieceFrames) {
            const uint32_t n = std::min(pieceFrames, frames.Count() - first);
            const S_SampleView part = frames.Read(first, n);
            packed.resize(size_t{n} * channels * bytesPerSample);
            for (size_t i = 0; i < size_t{n} * channels; ++i) {
                const uint32_t value = static_cast<uint32_t>(part.codec.Get(part.bytes + i * part.sampleBytes));
                for (uint32_t b = 0; b < bytesPerSample; ++b)
                    packed[i * bytesPerSample + b] = static_cast<uint8_t>(value >> (8 * b));
            }
            if (std::fwrite(packed.data(), 1, packed.size(), out) != packed.size()) return false;
        }
        return true;
    });
    return riff.Write(path, "WAVE");
}

int C_SonalibReader::Release() {
    delete this;
    return 0;
}

I_WavFile* C_SonalibReader::OpenSound(const char* path, int withSamples, int) {
    auto* sound = new C_SonalibSound;
    try {
        // PCM samples stay in the file until something asks for them: the resampler and the
        // save read them from there a piece at a time.
        const int opened = withSamples ? sound->OpenLeavingSamples(path) : sound->LoadHeader(path, nullptr);
        if (opened) return sound;
    } catch (const std::exception&) {
        // A format the library does not read: wide PCM is ours to try.
    }
    if (sound->LoadWidePcm(path)) return sound;
    sound->Release();
    return nullptr;
}

int C_SonalibResampler::Release() {
    delete this;
    return 0;
}

int C_SonalibResampler::Resample(int mode, I_WavFile* source, I_WavFile* target, int targetRate, double percent,
                                 int flags) {
    // Nothing the resampler raises (a source file that cannot be read back above all) may leave
    // the module.
    try {
        return ResampleSound(mode, source, target, targetRate, percent, flags);
    } catch (...) {
        return 0;
    }
}

int C_SonalibResampler::ResampleSound(int, I_WavFile* source, I_WavFile* target, int targetRate, double, int) {
    if (!source || !target || targetRate <= 0) return 0;
    I_WavInfo* info = source->GetWavInfo();
    if (!info || info->GetSampleRate() == 0 || info->GetChannels() == 0) return 0;
    I_WavData* in = source->GetWavData();
    const uint32_t rate = info->GetSampleRate();
    const uint16_t channels = info->GetChannels();
    const uint16_t bits = info->GetBitsPerSample();
    const uint16_t containerBits = info->GetContainerBits();
    const int isSigned = info->IsSigned();
    const double ratio = static_cast<double>(targetRate) / rate;
    // The steps after the resampler work on 16-bit samples: a narrower source is resampled into
    // them, not into its own width (an 8-bit result made every later sample a multiple of 256).
    // Wider samples keep their width.
    const uint16_t resultBits = std::max<uint16_t>(bits, kResultBits);
    const uint16_t resultContainer = bits > kResultBits ? containerBits : kResultBits;
    const int resultSigned = bits > kResultBits ? isSigned : 1;
    C_SoundFrames frames(in);
    const uint64_t outFrames = static_cast<uint64_t>(std::llround(frames.Count() * ratio));
    const uint32_t frameBytes = ContainerBytes(resultContainer) * channels;
    // The result must fit a WAV data chunk, whose size is 32 bits.
    if (static_cast<double>(outFrames) * frameBytes > 0xFFFFFFFFu) return 0;

    // The source a block at a time through the converter into a file, so that neither side is
    // ever held whole, whatever the rates.
    C_SoxrStream stream(rate, static_cast<uint32_t>(targetRate), channels,
                        S_SampleCodec::For(bits, containerBits, isSigned), outFrames,
                        S_SampleCodec::For(resultBits, resultContainer, resultSigned));
    C_ResultSpill spill;
    if (!stream.Ok() || !spill.Open()) return 0;
    const C_SoxrStream::Sink write = [&](const uint8_t* bytes, size_t n) { return spill.Write(bytes, n * frameBytes); };
    const uint32_t block = C_SoxrStream::BlockFrames(channels);
    for (uint32_t first = 0; first < frames.Count(); first += block) {
        if (!stream.Put(frames.Read(first, std::min(block, frames.Count() - first)), write)) return 0;
    }
    if (!stream.Finish(write)) return 0;
    const uint32_t size = static_cast<uint32_t>(spill.Size());
    platform::OpenedFilePtr result = spill.Finish();
    if (!result) return 0;

    I_WavData* out = target->GetWavData();
    out->SetFormat(static_cast<uint32_t>(targetRate), 0, channels, resultBits, resultContainer, resultSigned);
    if (size > 0) {
        std::string why;
        std::shared_ptr<const C_SamplesOnFile> onFile = C_SamplesOnFile::Open(result, 0, size, &why);
        if (!onFile) return 0;
        if (auto* known = dynamic_cast<C_WavData*>(out)) {
            out->SetFormat(static_cast<uint32_t>(targetRate), size, channels, resultBits, resultContainer,
                           resultSigned);
            known->LeaveSamplesOnFile(std::move(onFile));
        } else {
            uint8_t* bytes = out->AllocateData(size);
            if (!bytes) return 0;
            onFile->Read(0, size, bytes);
        }
    }

    I_ActionEventMgr* from = in->GetActionEventMgr();
    I_ActionEventMgr* to = out->GetActionEventMgr();
    to->ClearEvents();
    to->ClearSilenceRegions();
    to->SetSampleRate(targetRate);
    I_CUList<I_ActionEvent>* events = from->GetEventList();
    for (int i = 0; events && i < events->GetCount(); ++i) {
        I_ActionEvent* e = events->GetAt(i);
        to->AddEventBySamplePos(e->GetMainIndex(), ScalePosition(e->GetSamplePos(), ratio), e->GetName(),
                                e->GetSubIndex());
    }
    I_CUList<I_ActionSilenceRegion>* regions = from->GetSilenceRegionList();
    for (int i = 0; regions && i < regions->GetCount(); ++i) {
        I_ActionSilenceRegion* r = regions->GetAt(i);
        to->AddSilenceRegion(ScalePosition(r->GetStart(), ratio), std::max(1u, ScalePosition(r->GetLength(), ratio)));
    }
    return 1;
}

int CreateSonalibService(int kind, int variant, void** out) {
    if (!out) return 0;
    *out = nullptr;
    C_WavFileFormat::InstallFormatWriter();
    if (kind == kAudioServiceSound && variant == kSoundVariantReader)
        *out = static_cast<I_SoundReader*>(new C_SonalibReader);
    else if (kind == kAudioServiceSound && variant == kSoundVariantObject)
        *out = static_cast<I_WavFile*>(new C_SonalibSound);
    else if (kind == kAudioServiceResampler && variant == kResamplerVariant)
        *out = static_cast<I_SoundResampler*>(new C_SonalibResampler);
    return *out ? 1 : 0;
}
