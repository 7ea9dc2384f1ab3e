/*
 * Helpers for the codec tests. They read the reference data files under the source tree, turn
 * 16-bit little-endian words into bytes and back, run whole signals through a fresh encoder or
 * decoder, and measure quality. Quality is measured by fitting delay and gain and then taking the
 * segmental SNR. They also fit a block to a lapped-basis shape, read WAV files, load a codec
 * library with dlopen and list its dynamic exports through nm. No state is shared between calls:
 * every encode or decode builds its own codec object, so results do not depend on call order.
 */
#include "CodecTestSupport.h"

#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "test_support.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace codec_test {

namespace {

std::string DataPath(const std::string& file) {
    return testing_support::SourceDir() + "/tests/codecs/transform/data/" + file;
}

}  // namespace

std::vector<int16_t> ReadPcm(const std::string& name) {
    const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(DataPath(name + ".pcm"));
    std::vector<int16_t> pcm(bytes.size() / 2);
    // The low byte comes first: bytes 0x34 0x12 give 0x1234, and 0xFF 0xFF gives -1. An odd
    // trailing byte is dropped by the size / 2.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return pcm;
}

std::vector<uint8_t> ReadFrames(const std::string& name, const std::string& mode, int bits) {
    return testing_support::ReadFileBytes(DataPath(name + "." + mode + "." + std::to_string(bits) + ".frames"));
}

std::vector<uint8_t> WordsToBytes(const uint16_t* words, int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(words[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(words[i] >> 8));
    }
    return bytes;
}

std::vector<uint8_t> EncodeAll(const transform::S_FrameGeometry& geometry, transform::S_CodecOptions options, int bits,
                               const std::vector<int16_t>& pcm) {
    transform::C_TransformEncoder encoder(geometry, options);
    std::vector<uint8_t> out;
    // If Init rejects the bit count, the result is empty rather than a partial stream.
    if (!encoder.Init(bits)) return out;
    const size_t n = static_cast<size_t>(geometry.frameSize);
    uint16_t words[transform::kMaxFrameSize];
    // A trailing partial frame of pcm is not encoded. Each frame adds bits / 16 words, for example
    // 320 bits give 20 words, or 40 bytes.
    for (size_t at = 0; at + n <= pcm.size(); at += n) {
        encoder.EncodeFrame(pcm.data() + at, words);
        const std::vector<uint8_t> frame = WordsToBytes(words, bits / 16);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

std::vector<uint8_t> SingleCoefficientSequence() {
    return testing_support::ReadFileBytes(DataPath("hand_single." + std::to_string(kSingleBits) + ".frames"));
}

std::vector<S_SingleCoefficient> SingleCoefficients(const std::vector<uint8_t>& sequence) {
    transform::C_TransformDecoder decoder(transform::FillCheck::kAllOnes);
    decoder.Init(kSingleBits);
    std::vector<S_SingleCoefficient> found;
    const size_t bytes = kSingleBits / 8;
    for (size_t at = 0; at + bytes <= sequence.size(); at += bytes) {
        uint16_t words[kSingleBits / 16];
        for (size_t i = 0; i < kSingleBits / 16; ++i)
            words[i] = static_cast<uint16_t>(sequence[at + 2 * i] | (sequence[at + 2 * i + 1] << 8));
        int16_t out[320];
        // Decoding happens before the position check, so the decoder works through every frame of
        // the sequence in order, including the quiet ones that are skipped.
        decoder.DecodeFrame(words, out);
        const transform::S_ParsedFrame& f = decoder.LastFrame();
        // Only odd positions whose parse succeeded are reported.
        if ((at / bytes) % 2 == 0 || f.error) continue;
        S_SingleCoefficient s{static_cast<int>(at / bytes), -1, 0, f.scaleShift};
        for (int k = 0; k < 320; ++k) {
            if (f.coefficients[k] == 0) continue;
            // k starts at -1. The first nonzero coefficient sets it, and any further one sets the
            // out-of-range 320 that callers assert against. An all-zero frame keeps k at -1 and
            // value at 0.
            s.k = s.k < 0 ? k : 320;  // more than one: not a single coefficient
            s.value = f.coefficients[k];
        }
        found.push_back(s);
    }
    return found;
}

double LappedBasis(int n, int k, double phase) {
    // The sine is a window over n in 0..639. The phase selects our transform (kOurPhase) or the
    // textbook one (kTextbookPhase).
    return std::sin(std::numbers::pi * (n + 0.5) / 640) * std::cos(std::numbers::pi / 320 * (n + phase) * (k + 0.5));
}

S_ShapeFit FitShape(const std::vector<double>& values, const std::vector<double>& shape) {
    double cross = 0, energy = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        cross += values[i] * shape[i];
        energy += shape[i] * shape[i];
    }
    S_ShapeFit fit;
    // Least-squares gain: values {2, 4} against shape {1, 2} give cross 10, energy 5, gain 2 and
    // residual 0. A shape with no energy gives gain 0.
    fit.gain = energy > 0 ? cross / energy : 0;
    double rest = 0;
    for (size_t i = 0; i < values.size(); ++i) rest += std::pow(values[i] - fit.gain * shape[i], 2);
    fit.residualRms = values.empty() ? 0 : std::sqrt(rest / double(values.size()));
    return fit;
}

std::vector<int16_t> ReadSamples(const std::string& file) {
    const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(DataPath(file));
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return pcm;
}

std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& frames, int bits, bool standardChecks) {
    transform::C_TransformDecoder decoder(standardChecks ? transform::FillCheck::kAllOnes
                                                         : transform::FillCheck::kIgnore);
    std::vector<int16_t> out;
    if (!decoder.Init(bits)) return out;
    // Every frame, even one that fails to parse, appends kSynthesisSize samples, so the output
    // length is frame count times kSynthesisSize.
    const size_t frameBytes = static_cast<size_t>(bits / 8);
    uint16_t words[transform::kMaxFrameSize];
    int16_t samples[transform::kSynthesisSize];
    for (size_t at = 0; at + frameBytes <= frames.size(); at += frameBytes) {
        for (int i = 0; i < bits / 16; ++i)
            words[i] = static_cast<uint16_t>(frames[at + 2 * i] | (frames[at + 2 * i + 1] << 8));
        decoder.DecodeFrame(words, samples);
        out.insert(out.end(), samples, samples + transform::kSynthesisSize);
    }
    return out;
}

std::vector<double> ToDouble(const std::vector<int16_t>& samples) {
    return std::vector<double>(samples.begin(), samples.end());
}

S_Alignment Align(const std::vector<double>& reference, const std::vector<double>& decoded, int minDelay,
                  int maxDelay) {
    S_Alignment best;
    // This is below any normalised correlation (-1..1), so the first delay tried is always taken
    // at first. An empty delay range returns the default {0, 0}.
    double bestCorrelation = -2;
    for (int delay = minDelay; delay <= maxDelay; ++delay) {
        double cross = 0, refEnergy = 0, decEnergy = 0;
        // The overlap shrinks as the delay grows: only pairs with both indices in range are
        // summed.
        for (size_t i = 0; i + delay < decoded.size() && i < reference.size(); ++i) {
            cross += reference[i] * decoded[i + delay];
            refEnergy += reference[i] * reference[i];
            decEnergy += decoded[i + delay] * decoded[i + delay];
        }
        // The tiny term keeps an all-silent overlap from dividing by zero.
        const double correlation = cross / std::sqrt(refEnergy * decEnergy + 1e-30);
        if (correlation > bestCorrelation) {
            bestCorrelation = correlation;
            // Gain is the least-squares factor mapping reference onto the shifted decoded signal.
            best = {delay, cross / (refEnergy + 1e-30)};
        }
    }
    return best;
}

double SegmentalSnrDb(const std::vector<double>& reference, const std::vector<double>& decoded, const S_Alignment& a,
                      int segment) {
    double sum = 0;
    int counted = 0;
    // Segments stop as soon as either the reference or the delayed decoded signal cannot fill a
    // whole segment.
    for (size_t start = 0; start + segment <= reference.size() && start + segment + a.delay <= decoded.size();
         start += segment) {
        double signal = 0, error = 0;
        for (size_t i = start; i < start + segment; ++i) {
            const double want = a.gain * reference[i];
            signal += want * want;
            error += (decoded[i + a.delay] - want) * (decoded[i + a.delay] - want);
        }
        // Comparing the scaled reference's RMS with kSilenceRms times |gain| is the same as
        // testing the unscaled reference RMS against kSilenceRms.
        if (std::sqrt(signal / segment) < kSilenceRms * std::abs(a.gain)) continue;
        // An exact match gives a huge ratio through the 1e-9 floor, which the clamp holds at 60
        // dB.
        sum += std::clamp(10 * std::log10(signal / (error + 1e-9)), -10.0, 60.0);
        ++counted;
    }
    // With no counted segment, for example all silence, the result is 0.
    return counted ? sum / counted : 0;
}

std::vector<int16_t> ReadWav(const std::string& path) {
    C_WavFileFormat registry;
    I_WavFile* file = registry.Open(path.c_str(), 1, 0);
    std::vector<int16_t> pcm;
    if (!file) return pcm;
    I_WavData* sound = file->GetWavData();
    const uint32_t count = sound->GetWavInfo()->GetSampleCount();
    // Only channel 0 of each sample is read.
    for (uint32_t i = 0; i < count; ++i) pcm.push_back(static_cast<int16_t>(sound->GetBuffer()->GetSample(i, 0)));
    file->Release();
    return pcm;
}

C_LoadedLibrary::C_LoadedLibrary(const std::string& fileName) {
    // RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here. RTLD_LOCAL
    // keeps the library's symbols out of the global namespace.
    handle_ = dlopen((testing_support::BinDir() + "/" + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    // The dlerror text is kept for Error(), since a later dl call would replace it.
    if (!handle_) error_ = dlerror();
}

C_LoadedLibrary::~C_LoadedLibrary() {
    if (handle_) dlclose(handle_);
}

// An unloaded library yields null for every name.
void* C_LoadedLibrary::RawSymbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

std::set<std::string> DynamicExports(const std::string& fileName) {
    const auto run =
        testing_support::RunProgram("nm", {"-D", "--defined-only", testing_support::BinDir() + "/" + fileName});
    std::set<std::string> names;
    // If nm fails or is missing, the set is empty.
    if (run.exitCode != 0) return names;
    std::istringstream lines(run.output);
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    return names;
}

}  // namespace codec_test
