// sonalib-run IN.wav RATE OUT.wav
// Loads Sonalib.so from the delivery folder and takes IN through its services as the converter's
// resampling step does: the reader opens the sound, the resampler converts it to RATE (unless that
// is its own rate) into the second sound object, which is saved as a WAV file at OUT.
// Exit code 0, 1 for a usage error or a library that cannot be loaded, 2 when a step fails.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/model/ResType.h"
#include "audio/model/WavFile.h"
#include "interfaces/SonalibServices.h"
#include "platform/SafeReplace.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "sonalib-run: %s\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sonalib-run IN.wav RATE OUT.wav\n");
        return 1;
    }
    char* end = nullptr;
    const long rate = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || rate <= 0 || rate > 1000000) {
        std::fprintf(stderr, "sonalib-run: RATE must be a positive number of samples a second\n");
        return 1;
    }
    // An output that is the input, or a FIFO or device at its name, is refused before anything is read.
    if (const std::string why = platform::OutputRefusal(argv[3], {argv[1]}); !why.empty()) {
        std::fprintf(stderr, "sonalib-run: %s\n", why.c_str());
        return 2;
    }
    const std::string library = std::string(SONALIB_DIR) + "/" + kSonalibFileName;
    void* module = dlopen(library.c_str(), RTLD_NOW);
    auto create = module ? reinterpret_cast<CreateAudioServiceFn>(dlsym(module, kSonalibCreateProcedure)) : nullptr;
    if (!create) {
        std::fprintf(stderr, "sonalib-run: cannot load %s\n", library.c_str());
        return 1;
    }
    void* reader = nullptr;
    void* resampler = nullptr;
    void* second = nullptr;
    if (!create(nullptr, kAudioServiceSound, kSoundVariantReader, &reader) ||
        !create(nullptr, kAudioServiceResampler, kResamplerVariant, &resampler) ||
        !create(nullptr, kAudioServiceSound, kSoundVariantObject, &second))
        return Fail("the services cannot be created");
    I_WavFile* sound = static_cast<I_SoundReader*>(reader)->OpenSound(argv[1], 1, 1);
    int result = 0;
    if (!sound) {
        result = Fail("the input cannot be read");
    } else {
        I_WavFile* out = sound;
        if (static_cast<long>(sound->GetWavInfo()->GetSampleRate()) != rate) {
            out = static_cast<I_WavFile*>(second);
            if (!static_cast<I_SoundResampler*>(resampler)->Resample(2, sound, out, static_cast<int>(rate), 100.0, 0))
                result = Fail("the resampler failed");
        }
        if (result == 0 && !out->SaveAs(RT_WAV, argv[3])) result = Fail("the output cannot be written");
        sound->Release();
    }
    static_cast<I_SoundResampler*>(resampler)->Release();
    static_cast<I_SoundReader*>(reader)->Release();
    static_cast<I_WavFile*>(second)->Release();
    return result;
}
