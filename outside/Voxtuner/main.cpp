// Voxtuner: the equalizer program the converter starts for a job with "Eq" set.
//
//   Voxtuner /command /access_setting:<settings> /eq_index:<n> /convert_source:<wav> /convert_output:<wav>
//
// The settings file is an INI text of our own form; section "EQ<n>" holds the preset:
//
//   [EQ0]
//   Gain  = -2.5          ; dB for the whole sound (default 0)
//   Band1 = 250, 3        ; peaking band: centre frequency in Hz, gain in dB (Q 1); Band2, ... until one is missing
//
// The source is read with our audio library, mixed to 16-bit mono, filtered band by band, scaled
// and written as WAV to the output. Progress and failures are reported in the converter's line
// grammar ("Information:", "Error:"), and the last line is "Terminated:". Exit code 0, or 1 after
// an "Error:" line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include <strings.h>

#include "audio/model/ResType.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "common/TextFunctions.h"
#include "converter/SpeechGain.h"
#include "converter/UserEvents.h"
#include "EqPreset.h"
#include "platform/ProfileFile.h"

namespace {

struct S_Arguments {
    bool command = false;
    std::string settings, source, output;
    int index = -1;
};

// Option names compare without regard to case; each value is the rest of its argument.
bool ParseArguments(int argc, char** argv, S_Arguments& args) {
    static constexpr const char* kOptions[] = {
        "/access_setting:", "/eq_index:", "/convert_source:", "/convert_output:"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (strcasecmp(arg.c_str(), "/command") == 0) {
            args.command = true;
            continue;
        }
        bool known = false;
        for (const char* option : kOptions) {
            const size_t n = std::char_traits<char>::length(option);
            if (arg.size() < n || strncasecmp(arg.c_str(), option, n) != 0) continue;
            const std::string value = arg.substr(n);
            if (option == kOptions[0]) args.settings = value;
            else if (option == kOptions[2]) args.source = value;
            else if (option == kOptions[3]) args.output = value;
            else {
                char* end = nullptr;
                const long v = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || v < 0 || v > 9999) return false;
                args.index = static_cast<int>(v);
            }
            known = true;
        }
        if (!known) return false;
    }
    return args.command && args.index >= 0 && !args.settings.empty() && !args.source.empty() && !args.output.empty();
}

int Finish(int code, const std::string& error = {}) {
    if (!error.empty()) std::printf("Error: %s\n", EscapeControlCharacters(error).c_str());
    std::printf("Terminated: %s\n", code == 0 ? "done" : "failed");
    std::fflush(stdout);
    return code;
}

// One peaking band (the audio cookbook's biquad), run over the samples in place.
void PeakingBand(std::vector<double>& x, double rate, double frequency, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double alpha = std::sin(w) / 2.0;  // Q 1
    const double b0 = 1 + alpha * a, b1 = -2 * std::cos(w), b2 = 1 - alpha * a;
    const double a0 = 1 + alpha / a, a1 = -2 * std::cos(w), a2 = 1 - alpha / a;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& s : x) {
        const double y = (b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = s;
        y2 = y1;
        y1 = y;
        s = y;
    }
}

}  // namespace

int main(int argc, char** argv) {
    S_Arguments args;
    if (!ParseArguments(argc, argv, args))
        return Finish(1,
                      "usage: Voxtuner /command /access_setting:<settings> /eq_index:<n> /convert_source:<wav> "
                      "/convert_output:<wav>");
    C_ProfileFile settings;
    if (!settings.Load(args.settings)) return Finish(1, "Cannot read the equalizer settings " + args.settings);
    S_EqPreset preset;
    std::string error;
    if (!ReadEqPreset(settings, args.index, args.settings, &preset, &error)) return Finish(1, error);
    const double gainDb = preset.gainDb;
    const auto& bands = preset.bands;

    C_WavFileFormat::InstallFormatWriter();
    std::string why;
    WavFilePtr file = OpenWavWithData(args.source, &why);
    if (!file) return Finish(1, "Cannot read the wave file " + args.source + (why.empty() ? "" : ": " + why));
    I_WavData* sound = file->GetWavData();
    if (!sound->MixToMono() || !sound->ConvertFormatInPlace(16, 16, 1, nullptr))
        return Finish(1, "Cannot make 16-bit mono samples of " + args.source);
    const uint32_t count = sound->GetWavInfo()->GetSampleCount();
    const double rate = sound->GetWavInfo()->GetSampleRate();
    uint8_t* bytes = sound->GetSampleData();
    std::vector<double> x(count);
    for (uint32_t i = 0; i < count; ++i) x[i] = static_cast<int16_t>(le::Get16(bytes + 2 * i));
    for (const auto& [frequency, bandDb] : bands) {
        if (frequency < rate / 2) PeakingBand(x, rate, frequency, bandDb);
    }
    std::vector<int16_t> pcm(count);
    for (uint32_t i = 0; i < count; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(x[i], -32768.0, 32767.0)));
    ApplyGain(pcm.data(), std::pow(10.0, gainDb / 20.0), pcm.size());
    for (uint32_t i = 0; i < count; ++i) le::Put16(bytes + 2 * i, static_cast<uint16_t>(pcm[i]));
    if (!file->SaveAs(RT_WAV, args.output.c_str())) return Finish(1, "Cannot write " + args.output);
    std::printf("Information: EQ preset %d (%zu bands, %.1f dB) applied\n", args.index, bands.size(), gainDb);
    return Finish(0);
}
