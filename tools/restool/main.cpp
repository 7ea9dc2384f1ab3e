// restool events IN.wav OUT.wav POS:MAIN:SUB...   copies a WAV with user events added (POS in
//                                                  samples); the events travel as cue labels
// restool decode IN OUT.wav                         writes a converted resource (the converter's
//                                                  12-byte header files) as a 16-bit WAV
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/ResType.h"
#include "audio/WavFile.h"
#include "audio/WavFileFormat.h"
#include "outside/Ravelenc/RavelencStreams.h"

namespace {

int Usage() {
    std::fprintf(stderr, "Usage: restool events IN.wav OUT.wav POS:MAIN:SUB...\n"
                         "       restool decode IN OUT.wav\n");
    return 2;
}

// Reads the three fields in turn. Each field must start with a digit or sign. The first two must
// be followed by ':' and the last must end the text. So "100:2:0" passes, while "100:2", "100::0"
// and "100:2:0x" fail.
bool ParseEvent(const std::string& text, unsigned long& pos, long& mainIndex, long& subIndex) {
    char* end = nullptr;
    pos = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ':') return false;
    const char* next = end + 1;
    mainIndex = std::strtol(next, &end, 10);
    if (end == next || *end != ':') return false;
    next = end + 1;
    subIndex = std::strtol(next, &end, 10);
    return end != next && *end == '\0';
}

// argv[2] is read and argv[3] written. Events come from argv[4] on. main only checks argc >= 4, so
// a run with no events saves a plain copy.
int AddEvents(int argc, char** argv) {
    auto* file = new C_WavFile;
    int opened = 0;
    // An exception while opening counts as a failed open, so the release and the error path below
    // still run.
    try {
        opened = file->OpenWithData(argv[2], 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "restool: %s\n", e.what());
    }
    if (!opened) {
        std::fprintf(stderr, "restool: cannot read %s %s\n", argv[2], file->GetLastError().c_str());
        file->Release();
        return 1;
    }
    I_WavData* sound = file->GetWavData();
    const uint32_t count = sound->GetWavInfo()->GetSampleCount();
    for (int i = 4; i < argc; ++i) {
        unsigned long pos = 0;
        long mainIndex = 0, subIndex = 0;
        // A position must lie inside the sound: with 1000 samples, 0 to 999 pass and 1000 is
        // refused. The first bad event ends the run with 2 before anything is saved.
        if (!ParseEvent(argv[i], pos, mainIndex, subIndex) || pos >= count) {
            std::fprintf(stderr, "restool: bad event %s (POS:MAIN:SUB, POS below %u)\n", argv[i], count);
            file->Release();
            return 2;
        }
        // MAIN and SUB are narrowed to int, and each event is added with an empty text.
        sound->GetActionEventMgr()->AddEventBySamplePos(static_cast<int>(mainIndex), static_cast<uint32_t>(pos), "",
                                                        static_cast<int>(subIndex));
    }
    // The file is released whether or not the save worked; only the saved result is kept for the
    // report.
    const int saved = file->SaveAs(RT_WAV, argv[3]);
    file->Release();
    if (!saved) {
        std::fprintf(stderr, "restool: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

int Decode(const char* in, const char* out) {
    std::string error;
    C_WavData* sound = LoadEncodedResource(in, &error);
    if (!sound) {
        std::fprintf(stderr, "restool: %s: %s\n", in, error.c_str());
        return 1;
    }
    const int saved = sound->SaveAs(RT_WAV, out);
    // The sample count and rate are taken before Release, since the printed line needs them after
    // the sound is dropped.
    const uint32_t samples = sound->GetWavInfo()->GetSampleCount();
    const uint32_t rate = sound->GetWavInfo()->GetSampleRate();
    sound->Release();
    if (!saved) {
        std::fprintf(stderr, "restool: cannot write %s\n", out);
        return 1;
    }
    std::printf("wrote %s (%u samples at %u Hz)\n", out, samples, rate);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before either command runs, as both end in SaveAs(RT_WAV, ...).
    C_WavFileFormat::InstallFormatWriter();
    const std::string command = argc > 1 ? argv[1] : "";
    // events needs at least IN and OUT, and decode exactly IN and OUT. Anything else prints the
    // usage and exits 2.
    if (command == "events" && argc >= 4) return AddEvents(argc, argv);
    if (command == "decode" && argc == 4) return Decode(argv[2], argv[3]);
    return Usage();
}
