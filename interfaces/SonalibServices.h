// The audio services of the outside DLL Sonalib ("Sonalib.so" beside the programs), as the
// converter's resampling step uses them. One exported procedure creates a service by kind and
// variant; the sound objects it hands out are I_WavFile objects, so the caller reads their
// format (slot 7), saves them (slot 17) and releases them (slot 1) like any file object of the
// audio library. The operation order of each interface is fixed.
//
//   CreateAudioServiceFn create = ...dlsym(lib, "CreateAudioServiceInstanceWithHwnd");
//   I_SoundReader* reader = nullptr;
//   create(window, kAudioServiceSound, kSoundVariantReader, reinterpret_cast<void**>(&reader));
//   I_WavFile* sound = reader->OpenSound(path, 1, 1);
#pragma once

#include <cstdint>

#include "platform/MessageTarget.h"

class I_WavFile;

// Kinds and variants of CreateAudioServiceInstanceWithHwnd.
constexpr int kAudioServiceSound = 1;      // variant 1: the reader; variant 2: an empty sound object
constexpr int kAudioServiceResampler = 2;  // variant 1: the resampler
constexpr int kSoundVariantReader = 1;
constexpr int kSoundVariantObject = 2;
constexpr int kResamplerVariant = 1;

// Opens sound files.
class I_SoundReader {
public:
    virtual int Release() = 0;     // 0
    virtual int GetKind() = 0;     // 1
    virtual int GetVariant() = 0;  // 2
    // A new sound object for the file (release it with slot 1), or null when it cannot be read.
    virtual I_WavFile* OpenSound(const char* path, int withSamples, int loadArgument) = 0;  // 3

protected:
    ~I_SoundReader() = default;
};

// Resamples one sound object into another.
class I_SoundResampler {
public:
    virtual int Release() = 0;  // 0
    virtual int GetKind() = 0;  // 1
    // Resamples source into target at targetRate (mode 2 = whole sound, percent 100 = keep the
    // length); the target takes the source's sample format, events and silence regions with
    // their positions scaled. Non-zero on success.
    virtual int Resample(int mode, I_WavFile* source, I_WavFile* target, int targetRate, double percent,
                         int flags) = 0;  // 2

protected:
    ~I_SoundResampler() = default;
};

extern "C" {
// Creates the service of a kind and variant into *out; 1 on success, 0 (and null) otherwise.
using CreateAudioServiceFn = int (*)(platform::WindowHandle window, int kind, int variant, void** out);
}

constexpr const char* kSonalibFileName = "Sonalib.so";
constexpr const char* kSonalibCreateProcedure = "CreateAudioServiceInstanceWithHwnd";
