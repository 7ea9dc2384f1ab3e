#include "SonalibServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <soxr.h>

#include "audio/RiffFile.h"
#include "audio/WavFileFormat.h"
#include "common/LeBytes.h"

namespace {

constexpr uint16_t kPcmTag = 1;
constexpr uint16_t kExtensibleTag = 0xFFFE;

// Scale of a sample of `bits` significant bits as the sound buffer reports it (signed).
double FullScale(uint16_t bits) { return std::ldexp(1.0, std::clamp<int>(bits, 2, 32) - 1); }

uint32_t ScalePosition(uint32_t position, double ratio) {
    return static_cast<uint32_t>(std::llround(static_cast<double>(position) * ratio));
}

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
    if ((format.formatTag != kPcmTag && format.formatTag != kExtensibleTag) || format.bitsPerSample <= 16 ||
        format.bitsPerSample > 32 || format.channels == 0 || format.sampleRate == 0)
        return 0;
    const uint32_t bytesPerSample = (format.bitsPerSample + 7u) / 8u;
    const uint32_t frameBytes = bytesPerSample * format.channels;
    const uint32_t frames = data->GetLength() / frameBytes;
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * frameBytes);
    if (!bytes.empty() && !data->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0)) return 0;

    I_WavData* sound = GetWavData();
    sound->SetFormat(format.sampleRate, 0, format.channels, format.bitsPerSample, 32, 1);
    if (frames > 0 && !sound->AllocateData(frames * format.channels * 4u)) return 0;
    uint8_t* out = sound->GetSampleData();
    for (size_t i = 0; i < static_cast<size_t>(frames) * format.channels; ++i) {
        // Left-align the stored bytes in a 32-bit word, then shift back with the sign.
        uint32_t word = 0;
        for (uint32_t b = 0; b < bytesPerSample; ++b)
            word |= static_cast<uint32_t>(bytes[i * bytesPerSample + b]) << (8 * (4 - bytesPerSample + b));
        const int32_t value = static_cast<int32_t>(word) >> (32 - format.bitsPerSample);
        le::Put32(out + i * 4, static_cast<uint32_t>(value));
    }
    m_formatId = kWavFormatId;
    m_formatTag = kPcmTag;
    StampFileInfo(path);
    sound->GetActionEventMgr()->SetSampleRate(static_cast<int>(format.sampleRate));
    return 1;
}

int C_SonalibSound::SaveAs(E_ResType formatId, const char* path) {
    I_WavInfo* info = GetWavInfo();
    if (!info || formatId != RT_WAV || info->GetBitsPerSample() <= 16) return C_WavFile::SaveAs(formatId, path);

    // Wider samples than the library writes: packed PCM at their own width.
    I_WavData* sound = GetWavData();
    const uint16_t bits = info->GetBitsPerSample();
    const uint16_t channels = info->GetChannels();
    const uint32_t bytesPerSample = (bits + 7u) / 8u;
    const uint32_t count = info->GetSampleCount() * channels;
    std::vector<uint8_t> packed(static_cast<size_t>(count) * bytesPerSample);
    I_WavDataBuffer* buffer = sound->GetBuffer();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t value = static_cast<uint32_t>(buffer->GetSample(i / channels, static_cast<uint16_t>(i % channels)));
        for (uint32_t b = 0; b < bytesPerSample; ++b)
            packed[static_cast<size_t>(i) * bytesPerSample + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    S_WaveFormat format;
    format.formatTag = kPcmTag;
    format.channels = channels;
    format.sampleRate = info->GetSampleRate();
    format.blockAlign = static_cast<uint16_t>(bytesPerSample * channels);
    format.bytesPerSecond = format.sampleRate * format.blockAlign;
    format.bitsPerSample = bits;
    uint8_t record[S_WaveFormat::kSize];
    format.ToBytes(record);
    C_RiffFile riff;
    riff.AddChunk("fmt ", sizeof record)->SetData(record);
    riff.AddChunk("data", static_cast<uint32_t>(packed.size()))->SetData(packed.data());
    return riff.Write(path, "WAVE");
}

int C_SonalibReader::Release() {
    delete this;
    return 0;
}

I_WavFile* C_SonalibReader::OpenSound(const char* path, int withSamples, int loadArgument) {
    auto* sound = new C_SonalibSound;
    try {
        const int opened = withSamples ? sound->OpenWithData(path, loadArgument) : sound->LoadHeader(path, nullptr);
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
    // Nothing the resampler raises (memory for a huge result above all) may leave the module.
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
    const uint32_t frames = info->GetSampleCount();
    const double scale = FullScale(bits);
    const double ratio = static_cast<double>(targetRate) / rate;

    std::vector<float> input(static_cast<size_t>(frames) * channels);
    I_WavDataBuffer* inBuffer = in->GetBuffer();
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c)
            input[static_cast<size_t>(f) * channels + c] = static_cast<float>(inBuffer->GetSample(f, c) / scale);
    }
    const size_t outFrames = static_cast<size_t>(std::llround(frames * ratio));
    // The result must fit a WAV data chunk, whose size is 32 bits.
    if (static_cast<double>(outFrames) * channels * info->GetBytesPerSample() > 0xFFFFFFFFu) return 0;
    std::vector<float> output(std::max<size_t>(outFrames, 1) * channels);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_error_t error = soxr_oneshot(rate, targetRate, channels, input.data(), frames, nullptr, output.data(),
                                            outFrames, &done, &io, &quality, nullptr);
    if (error) return 0;

    I_WavData* out = target->GetWavData();
    out->SetFormat(static_cast<uint32_t>(targetRate), 0, channels, bits, info->GetContainerBits(), info->IsSigned());
    const uint32_t outBytes = static_cast<uint32_t>(done * channels * info->GetBytesPerSample());
    if (done > 0 && !out->AllocateData(outBytes)) return 0;
    I_WavDataBuffer* outBuffer = out->GetBuffer();
    for (size_t f = 0; f < done; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            const double v = std::round(static_cast<double>(output[f * channels + c]) * scale);
            outBuffer->SetSample(static_cast<uint32_t>(f), static_cast<int>(std::clamp(v, -scale, scale - 1)), c);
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
    if (kind == kAudioServiceSound && variant == kSoundVariantReader) *out = static_cast<I_SoundReader*>(new C_SonalibReader);
    else if (kind == kAudioServiceSound && variant == kSoundVariantObject) *out = static_cast<I_WavFile*>(new C_SonalibSound);
    else if (kind == kAudioServiceResampler && variant == kResamplerVariant)
        *out = static_cast<I_SoundResampler*>(new C_SonalibResampler);
    return *out ? 1 : 0;
}
