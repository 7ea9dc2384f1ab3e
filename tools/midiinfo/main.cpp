// midiinfo: a developer's look into a MIDI file as the melody service sees it.
//
//   midiinfo FILE.mid [-o OUT.mid]
//
// Loads melodyio.so from the program's own folder, opens the file with its events through the
// service's exported interface and prints the format, division, duration, texts, signatures and
// the event count of every track, and a warning on standard error for what the service left out
// of the file (bytes after a track's End of Track). With -o the model is written back as OUT.mid.
// Exit codes: 0 done, 1 usage, 2 the service cannot be loaded, 3 the file cannot be read (the
// service's reason on standard error), 4 the copy cannot be written, 5 the file's events have no
// meaningful time (TimingRefusal.h; its reason on standard error; the duration line says "none"
// with it).
#include "common/TextFunctions.h"
#include "interfaces/MelodyService.h"
#include "platform/Module.h"
#include "platform/SafeReplace.h"
#include "services/melodyio/TimingRefusal.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

namespace {

void Usage() { std::fprintf(stderr, "usage: midiinfo FILE.mid [-o OUT.mid]\n"); }

std::string ProgramFolder() {
    const std::string self = platform::ModuleFileName(platform::ProgramModule());
    return self.empty() ? std::string(".") : std::filesystem::path(self).parent_path().string();
}

// Texts may hold any bytes: control bytes are shown as escapes so one text stays on one line.
std::string Shown(const char* text) {
    if (!text) return "(none)";
    std::string quoted;
    for (const char* p = text; *p; ++p) {
        if (*p == '"' || *p == '\\') quoted += '\\';
        quoted += *p;
    }
    return "\"" + EscapeControlCharacters(quoted) + "\"";
}

void Print(I_MelodyData& model) {
    std::printf("format: %u\n", model.GetFormat());
    const uint32_t division = model.GetDivision();
    if (division & 0x8000)
        std::printf("division: %u (SMPTE: %d frames per second, %u ticks per frame)\n", division,
                    -static_cast<int>(static_cast<int8_t>(division >> 8)), division & 0xFF);
    else std::printf("division: %u\n", division);
    // The service holds a duration past 2^32 ms at its top; a melody whose time means nothing
    // has none.
    if (const std::string why = TimingRefusal(model); !why.empty()) std::printf("duration: none: %s\n", why.c_str());
    else if (model.GetDuration() == UINT32_MAX) std::printf("duration: more than %u ms\n", UINT32_MAX - 1);
    else std::printf("duration: %u ms\n", model.GetDuration());
    std::printf("file length: %u\n", model.GetFileLength());
    std::printf("copyright: %s\n", Shown(model.GetCopyright()).c_str());
    std::printf("text A: %s\n", Shown(model.GetTextA()).c_str());
    std::printf("text B: %s\n", Shown(model.GetTextB()).c_str());
    std::printf("sequence name: %s\n", Shown(model.GetSequenceName()).c_str());
    uint16_t numerator = 0, denominator = 0, sharpsFlats = 0, minor = 0;
    model.GetTimeSignature(&numerator, &denominator);
    model.GetKeySignature(&sharpsFlats, &minor);
    std::printf("time signature: %u/%u\n", numerator, denominator);
    std::printf("key signature: %u %u\n", sharpsFlats, minor);
    const int tracks = model.GetTrackCount();
    std::printf("tracks: %d\n", tracks);
    for (int i = 0; i < tracks; ++i) {
        I_MelodyTrack* track = model.GetTrack(i);
        std::printf("track %d: %d events\n", i + 1, track ? track->GetEventList()->GetCount() : 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (strcasecmp(arg.c_str(), "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            Usage();
            return 1;
        } else if (input.empty()) {
            input = arg;
        } else {
            Usage();
            return 1;
        }
    }
    if (input.empty()) {
        Usage();
        return 1;
    }

    // A copy that cannot replace what is at its name, or that would replace the file read, is
    // refused before anything is read.
    if (const std::string why = output.empty() ? "" : platform::OutputRefusal(output, {input}); !why.empty()) {
        std::fprintf(stderr, "%s\n", EscapeControlCharacters(why).c_str());
        return 4;
    }

    const std::string libPath = ProgramFolder() + "/melodyio.so";
    void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "Load '%s' failed: %s\n", libPath.c_str(), dlerror());
        return 2;
    }
    auto create = reinterpret_cast<MelodyCreateServiceInstanceFn>(dlsym(lib, "CreateServiceInstance"));
    void* object = nullptr;
    if (!create || create(kMelodyServiceFormat, &object) != 1 || !object) {
        std::fprintf(stderr, "melodyio.so gives no format object\n");
        return 2;
    }
    auto* format = static_cast<I_MelodyFileFormat*>(object);
    I_MelodyFile* file = format->Open(input.c_str(), 1);
    // The service ends some of its reasons with a line break: the line printed here ends once.
    std::string why = file ? "" : format->GetFailReason();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    format->Release();
    if (!file) {
        std::fprintf(stderr, "\ncannot read '%s' as a MIDI file: %s\n", input.c_str(),
                     why.empty() ? "the service gave no reason" : why.c_str());
        return 3;
    }
    std::printf("file: %s\n", file->GetPath());
    std::printf("size: %d\n", file->GetSize());
    std::printf("time: %s\n", file->GetTime()->GetText());
    Print(*file->GetData());
    // What the service left out of the file is no refusal, but the user hears of it.
    for (const char* left = file->GetData()->GetReadWarning(); left && *left;) {
        const char* end = std::strchr(left, '\n');
        const size_t length = end ? static_cast<size_t>(end - left) : std::strlen(left);
        std::fprintf(stderr, "\nwarning: '%s': %s\n", input.c_str(), std::string(left, length).c_str());
        left += length + (end ? 1 : 0);
    }
    int rc = 0;
    if (const std::string why = TimingRefusal(*file->GetData()); !why.empty()) {
        std::fprintf(stderr, "\ncannot time '%s': %s\n", input.c_str(), why.c_str());
        rc = 5;
    }
    if (!output.empty()) {
        errno = 0;
        if (!file->GetData()->WriteSmf(kMelodyKindSmf, output.c_str(), 0, 0)) {
            // The service leaves the system's reason in errno.
            const int code = errno;
            std::fprintf(stderr, "\ncannot write '%s'%s%s\n", output.c_str(), code ? ": " : "",
                         code ? std::strerror(code) : "");
            rc = 4;
        }
    }
    file->Release();
    // The service stays loaded until the process ends, as hosts keep it.
    return rc;
}
