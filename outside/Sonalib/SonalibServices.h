// The services behind Sonalib.so: a sound reader for WAV files (PCM up to 32 bits, and every
// WAV the audio library reads), sound objects that keep samples wider than 16 bits as they are,
// and a high-quality resampler over libsoxr that carries the user events and silence regions
// along with their positions scaled to the new rate. The resampler gives 16-bit samples for a
// source of 16 bits or fewer (the steps after it work on 16-bit samples), wider ones at their width.
//
// No step holds a whole sound for itself: the reader leaves PCM samples in their file until
// something asks for the block, the resampler reads the source a block at a time and writes its
// result to a temporary file that the target sound keeps its samples in, and a save copies
// samples still on file into the new file a piece at a time.
#pragma once

#include <string>

#include "audio/model/WavFile.h"
#include "interfaces/SonalibServices.h"

// A sound object of the service. Besides what C_WavFile reads, it opens PCM WAV files of 17 to
// 32 bits (samples in 32-bit containers) and saves them back at their own width.
class C_SonalibSound : public C_WavFile {
public:
    int SaveAs(E_ResType formatId, const char* path) override;
    // Reads a PCM WAV of 17 to 32 bits per sample; 1 on success.
    int LoadWidePcm(const char* path);

private:
    // Writes samples of 17 to 32 bits packed at their own width.
    int SaveWidePcm(const char* path);
};

class C_SonalibReader : public I_SoundReader {
public:
    int Release() override;
    int GetKind() override { return kAudioServiceSound; }
    int GetVariant() override { return kSoundVariantReader; }
    I_WavFile* OpenSound(const char* path, int withSamples, int loadArgument) override;

protected:
    virtual ~C_SonalibReader() = default;
};

class C_SonalibResampler : public I_SoundResampler {
public:
    int Release() override;
    int GetKind() override { return kAudioServiceResampler; }
    int Resample(int mode, I_WavFile* source, I_WavFile* target, int targetRate, double percent, int flags) override;

protected:
    virtual ~C_SonalibResampler() = default;

private:
    int ResampleSound(int mode, I_WavFile* source, I_WavFile* target, int targetRate, double percent, int flags);
};

// The body of the exported factory.
int CreateSonalibService(int kind, int variant, void** out);
