// A tool project whose build fails in every way a resource can: good resources beside one of each
// kind the converter or the build tool refuses, each with the words its error line must carry.
// The build tool's tests and the resource page's tests build the same project.
//
//   failing_project::Layout layout = failing_project::Write(dir);   // dir/AudioRes/AudioRes.twp
//   for (const failing_project::Resource& r : layout.resources) ... r.good, r.reason
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/WavFileBuilder.h"
#include "test_support.h"

namespace failing_project {

struct Resource {
    std::string file;  // as the tool project names it (relative to AudioRes/)
    int format = 2;
    bool good = false;   // converts (its output is written)
    std::string output;  // the output's file name in AudioRes/
    std::string reason;  // a failed one: what its error lines say (with its file's name)
};

struct Layout {
    std::string twp;     // the tool project
    std::string folder;  // AudioRes/, where the outputs go
    std::vector<Resource> resources;
    std::string keptOutput;  // an old output of a failed resource, which the build must keep
    std::string keptText;
};

// A WAV of n mono 16-bit samples at 8 kHz.
inline riff_test::Bytes SpeechWav(size_t n) {
    return riff_test::RiffBuilder()
        .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
        .Chunk("data", wav_test::Pcm16(wav_test::Ramp(n)))
        .Build();
}

inline Layout Write(const testing_support::TempDir& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "AudioRes");
    fs::create_directories(dir.path() / "sounds" / "sub1");
    fs::create_directories(dir.path() / "sounds" / "sub2");
    const auto put = [&](const std::string& name, const riff_test::Bytes& bytes) {
        testing_support::WriteFileBytes(dir.file("sounds/" + name), bytes);
    };
    put("good.wav", SpeechWav(4000));
    put("sub1/hello.wav", SpeechWav(2000));
    put("sub2/hello.wav", SpeechWav(3000));
    put("x=y.wav", SpeechWav(1000));
    put("chime.wav", SpeechWav(1000));
    // A "fmt " record whose block align is 0.
    put("battery.wav", riff_test::RiffBuilder()
                           .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16, 0))
                           .Chunk("data", wav_test::Pcm16(wav_test::Ramp(800)))
                           .Build());
    riff_test::Bytes noise(3000);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    put("noise.wav", noise);
    // What a sound editor exports: 24-bit stereo at 48 kHz.
    put("daw24.wav", riff_test::RiffBuilder()
                         .Chunk("fmt ", wav_test::FmtRecord(1, 2, 48000, 24))
                         .Chunk("data", riff_test::Bytes(6 * 4800, 0x11))
                         .Build());

    Layout layout;
    layout.folder = dir.file("AudioRes");
    layout.twp = dir.file("AudioRes/AudioRes.twp");
    layout.resources = {
        {"../sounds/good.wav", 5, true, "Audio_GOOD.md4", ""},
        {"../sounds/sub1/hello.wav", 2, true, "Audio_HELLO.lp8", ""},
        {"../sounds/battery.wav", 2, false, "Audio_BATTERY.lp8", "battery.wav: "},
        {"../sounds/noise.wav", 2, false, "Audio_NOISE.lp8", "noise.wav: Not a RIFF WAVE file"},
        {"../sounds/daw24.wav", 2, false, "Audio_DAW24.lp8", "daw24.wav: 24 bits per sample"},
        {"../sounds/chime.wav", 9, false, "Audio_CHIME.bin", "chime.wav: not a Standard MIDI File"},
        {"../sounds/missing.wav", 2, false, "Audio_MISSING.lp8", "\"../sounds/missing.wav\" not found"},
        {"../sounds/sub2/hello.wav", 2, false, "Audio_HELLO.lp8", "is the output of Res1"},
        {"../sounds/x=y.wav", 2, true, "Audio_X=Y.lp8", ""},
    };
    std::string twp = "[Resources]\n";
    for (size_t i = 0; i < layout.resources.size(); ++i) {
        const Resource& r = layout.resources[i];
        twp += "Res" + std::to_string(i) + "=" + r.file + ", " + std::to_string(r.format) + ", 0, 0, 0, 0\n";
    }
    testing_support::WriteFileText(layout.twp, twp);
    layout.keptOutput = dir.file("AudioRes/Audio_BATTERY.lp8");
    layout.keptText = "the output of an earlier build";
    testing_support::WriteFileText(layout.keptOutput, layout.keptText);
    return layout;
}

}  // namespace failing_project
