/*
 * Loads the outside audio library into the conversion context's service slots, then uses its
 * reader, resampler and second sound object to resample one WAV into another. WAVE headers are
 * read through C_RiffFile to answer format questions without decoding any samples.
 * LoadAudioServices has to succeed before ResampleWavFile finds its three objects.
 * ReleaseAudioServices releases the objects, frees the library and clears the slots, so a later
 * load starts from empty. WaveChannelCount and WavePcmFrameCount share LastFormatRecord.
 */
#include "AudioServices.h"

#include "audio/model/AdpcmWavReaders.h"
#include "audio/model/ResType.h"
#include "audio/model/RiffFile.h"
#include "audio/model/WavFile.h"
#include "audio/model/WavInfo.h"
#include "common/CUDllFile.h"
#include "common/CUMessage.h"
#include "converter/MergeROMLocator.h"
#include "interfaces/SonalibServices.h"

#include <algorithm>

int LoadAudioServices(C_MergeROMLocator* context, const std::string& folder, platform::WindowHandle window) {
    C_MergeROMLocator::S_AudioServices& s = context->AudioServices();
    const platform::WindowHandle report = window ? window : context->GetOwnerWindow();
    // The library's file name is appended to the folder exactly as it is given.
    const std::string path = (folder.empty() ? std::string(GetModuleFolder(1)) : folder) + kSonalibFileName;
    s.module = LoadDllLibrary(path.c_str(), nullptr, nullptr, 0);
    if (!s.module) {
        OutputCUMessage(report, 3, ("Cannot load " + path).c_str(), nullptr, 0);
        return 0;
    }
    auto create = reinterpret_cast<CreateAudioServiceFn>(
        GetDllProcAddress(s.module, kSonalibCreateProcedure, nullptr, nullptr, 0));
    // The procedure address is stored in the context before the null check, so the slot holds
    // whatever lookup last ran.
    s.factory = reinterpret_cast<void*>(create);
    if (!create) {
        OutputCUMessage(report, 3, ("Cannot find " + std::string(kSonalibCreateProcedure) + " in " + path).c_str(),
                        nullptr, 0);
        return 0;
    }
    const platform::WindowHandle owner = context->GetOwnerWindow();
    // The three objects are created in this order, and && stops at the first failure. Objects
    // already made stay in the context for ReleaseAudioServices to release.
    return create(owner, kAudioServiceSound, kSoundVariantReader, &s.reader) &&
           create(owner, kAudioServiceResampler, kResamplerVariant, &s.resampler) &&
           create(owner, kAudioServiceSound, kSoundVariantObject, &s.writer);
}

int ResampleWavFile(C_MergeROMLocator* context, const std::string& source, const std::string& output, int targetRate,
                    int* sourceRate, std::string* why) {
    // Stores the reason when the caller asked for one and yields 0, so each failure below is a
    // single return.
    const auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return 0;
    };
    C_MergeROMLocator::S_AudioServices& s = context->AudioServices();
    auto* reader = static_cast<I_SoundReader*>(s.reader);
    auto* resampler = static_cast<I_SoundResampler*>(s.resampler);
    auto* second = static_cast<I_WavFile*>(s.writer);
    if (!reader || !resampler || !second) return fail("the audio services are not loaded");
    I_WavFile* sound = reader->OpenSound(source.c_str(), 1, 1);
    // A source the reader refuses returns 0 with `why` left untouched.
    if (!sound) return 0;
    I_WavInfo* info = sound->GetWavInfo();
    // Without format info the rate reads 0, so any nonzero target resamples.
    const int rate = info ? static_cast<int>(info->GetSampleRate()) : 0;
    const uint32_t count = info ? info->GetSampleCount() : 0;
    if (sourceRate) *sourceRate = rate;
    I_WavFile* result = sound;
    // Example: a 22050 Hz source with targetRate 8000 is resampled into the second object. With
    // targetRate 22050 or 0 the source is saved as read.
    if (targetRate != 0 && targetRate != rate) {
        const std::string change = std::to_string(rate) + " Hz to " + std::to_string(targetRate) + " Hz";
        if (!resampler->Resample(2, sound, second, targetRate, 100.0, 0)) {
            sound->Release();
            return fail("resampling from " + change + " failed");
        }
        I_WavInfo* resampled = second->GetWavInfo();
        // Only a source that had samples is refused for leaving none; a source of no samples goes
        // on to be saved.
        if (count > 0 && (!resampled || resampled->GetSampleCount() == 0)) {
            sound->Release();
            return fail("resampling its " + std::to_string(count) + (count == 1 ? " sample" : " samples") + " from " +
                        change + " leaves no sample: the sound is too short for that rate");
        }
        // `result` now names the writer object, which stays owned by the context; only the opened
        // sound is released in this function.
        result = second;
    }
    const int saved = result->SaveAs(RT_WAV, output.c_str());
    // The opened sound is released whether or not the save worked; the writer object waits for
    // ReleaseAudioServices.
    sound->Release();
    return saved ? 1 : fail("the resampled sound cannot be written to " + output);
}

bool IsPlainPcm16Wave(const platform::OpenedFile& file, int* rate) {
    C_RiffFile riff;
    // Exactly two chunks are allowed, so any extra chunk disqualifies the file.
    if (!riff.ReadStream(file.Stream(), "WAVE") || riff.GetCount() != 2) return false;
    C_RiffChunk* fmt = riff.FindChunk("fmt ");
    C_RiffChunk* data = riff.FindChunk("data");
    uint8_t record[S_WaveFormat::kSize];
    // The "fmt " record must be exactly the base size, so a longer, extended record does not count
    // as plain.
    if (!fmt || !data || fmt->GetLength() != sizeof record || !fmt->ReadData(record, sizeof record, 0)) return false;
    const S_WaveFormat format = S_WaveFormat::FromBytes(record);
    if (format.formatTag != C_WavFileCodecInfo::kTagPcm || format.bitsPerSample != 16 || format.channels == 0 ||
        format.blockAlign == 0 || format.sampleRate == 0)
        return false;
    const int64_t size = file.Size();
    // The data chunk must end inside the file. The sum is taken in 64 bits, so offset plus length
    // cannot wrap.
    if (size < 0 || uint64_t{data->GetOffset()} + data->GetLength() > static_cast<uint64_t>(size)) return false;
    if (rate) *rate = static_cast<int>(format.sampleRate);
    return true;
}

namespace {

// The last "fmt " record of a RIFF WAVE read from its header, as the readers take it.
bool LastFormatRecord(C_RiffFile& riff, S_WaveFormat* format) {
    // Each matching chunk overwrites fmt, so the last "fmt " chunk wins.
    C_RiffChunk* fmt = nullptr;
    for (int i = 0; i < riff.GetCount(); ++i) {
        if (riff.GetAt(i)->IdEquals("fmt ")) fmt = riff.GetAt(i);
    }
    uint8_t record[S_WaveFormat::kSize];
    // A missing chunk or a failed read returns false with *format untouched.
    if (!fmt || !fmt->ReadData(record, sizeof record, 0)) return false;
    *format = S_WaveFormat::FromBytes(record);
    return true;
}

}  // namespace

int WaveChannelCount(const platform::OpenedFile& file) {
    C_RiffFile riff;
    S_WaveFormat format;
    if (!riff.ReadStream(file.Stream(), "WAVE") || !LastFormatRecord(riff, &format)) return 0;
    return format.channels;
}

int64_t WavePcmFrameCount(const platform::OpenedFile& file, uint32_t* rate, uint32_t* frameBytes) {
    C_RiffFile riff;
    S_WaveFormat format;
    if (!riff.ReadStream(file.Stream(), "WAVE") || !LastFormatRecord(riff, &format)) return -1;
    C_RiffChunk* data = riff.FindChunk("data");
    if (!data) return -1;
    using T_Tags = C_WavFileCodecInfo;
    // Float and extensible tags count here because each frame is still blockAlign bytes; any other
    // tag gives -1.
    const bool pcm = format.formatTag == T_Tags::kTagPcm || format.formatTag == T_Tags::kTagFloat ||
                     format.formatTag == T_Tags::kTagExtensible;
    const int64_t size = file.Size();
    if (!pcm || format.blockAlign == 0 || size < 0) return -1;
    // These are the bytes the file really holds after the data offset, so a truncated file yields
    // fewer than its chunk states.
    const uint64_t held =
        static_cast<uint64_t>(size) > data->GetOffset() ? static_cast<uint64_t>(size) - data->GetOffset() : 0;
    *rate = format.sampleRate;
    *frameBytes = format.blockAlign;
    // Example: a data chunk claiming 1000 bytes in a file holding 900 after its offset, with
    // blockAlign 4, gives min(1000, 900) / 4 = 225 frames.
    return static_cast<int64_t>(std::min<uint64_t>(data->GetLength(), held) / format.blockAlign);
}

void ReleaseAudioServices(C_MergeROMLocator* context) {
    C_MergeROMLocator::S_AudioServices& s = context->AudioServices();
    // Each object is released before the library that supplies its code is freed.
    if (s.resampler) static_cast<I_SoundResampler*>(s.resampler)->Release();
    if (s.reader) static_cast<I_SoundReader*>(s.reader)->Release();
    if (s.writer) static_cast<I_WavFile*>(s.writer)->Release();
    if (s.module) FreeDllLibrary(s.module);
    // Clearing the slots leaves nothing stale for a second release or a later load to find.
    s = C_MergeROMLocator::S_AudioServices{};
}
