// Helpers shared by the codec tests: the reference model's files, whole-signal encoding and
// decoding, and the one quality measure of all codec tests (delay and gain fitted, then the
// segmental SNR).
#pragma once

#include "codecs/transform/FrameGeometry.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace codec_test {

// The model's input <name>.pcm (16-bit little-endian samples); empty when missing.
std::vector<int16_t> ReadPcm(const std::string& name);
// The model's frames <name>.<mode>.<bits>.frames; empty when missing.
std::vector<uint8_t> ReadFrames(const std::string& name, const std::string& mode, int bits);
// Encodes every whole frame of pcm with a fresh encoder; the frames' words as little-endian bytes.
std::vector<uint8_t> EncodeAll(const transform::S_FrameGeometry& geometry, transform::S_CodecOptions options, int bits,
                               const std::vector<int16_t>& pcm);
// The words of one frame as little-endian bytes.
std::vector<uint8_t> WordsToBytes(const uint16_t* words, int count);
// The model's decoded samples <name>.<mode>.<bits>.decoded (or any file of that folder).
std::vector<int16_t> ReadSamples(const std::string& file);
// Decodes frames stored back to back (bits / 8 bytes each) with a fresh 320-sample decoder.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& frames, int bits, bool standardChecks);

// How `decoded` lines up with `reference`: decoded[i + delay] ~ gain * reference[i].
struct S_Alignment {
    int delay = 0;
    double gain = 0;
};
// The delay in minDelay..maxDelay of the largest normalised cross-correlation, and the
// least-squares gain at that delay.
S_Alignment Align(const std::vector<double>& reference, const std::vector<double>& decoded, int minDelay, int maxDelay);

// Segmental SNR in dB: the mean over 20 ms segments (`segment` samples) of the reference's
// energy against the error's, after the alignment; segments whose reference RMS is below
// kSilenceRms are skipped, and each segment's value is held within -10..60 dB.
constexpr double kSilenceRms = 100.0;
double SegmentalSnrDb(const std::vector<double>& reference, const std::vector<double>& decoded,
                      const S_Alignment& alignment, int segment);

std::vector<double> ToDouble(const std::vector<int16_t>& samples);

// The lapped transform's basis function of coefficient k over a 640-sample block, oldest sample
// first: sin(pi (n + 1/2) / 640) cos(pi / 320 (n + phase) (k + 1/2)). Our codec's transform has
// phase kOurPhase; the textbook modulated lapped transform has kTextbookPhase (the two differ in
// time direction: see the outside decoder's test).
constexpr double kOurPhase = -159.5;
constexpr double kTextbookPhase = 160.5;
double LappedBasis(int n, int k, double phase);

// The model's hand-built sequence hand_single.320 (quiet frames, and at every odd position a frame
// holding one coded coefficient) with what our parser reads from each such frame.
struct S_SingleCoefficient {
    int frame = 0;       // its position in the sequence
    int k = 0;           // the coefficient
    int value = 0;       // its value as read
    int scaleShift = 0;  // the frame's decoder scale
};
constexpr int kSingleBits = 320;
std::vector<uint8_t> SingleCoefficientSequence();
std::vector<S_SingleCoefficient> SingleCoefficients(const std::vector<uint8_t>& sequence);

// How well `values` is a multiple of `shape`: the least-squares gain and the RMS of what is left.
struct S_ShapeFit {
    double gain = 0;
    double residualRms = 0;
};
S_ShapeFit FitShape(const std::vector<double>& values, const std::vector<double>& shape);

// The samples of a mono 16-bit WAV file; empty when it cannot be read.
std::vector<int16_t> ReadWav(const std::string& path);

// A codec library loaded as a host loads it (dlopen by full path from build/bin), closed on
// destruction.
class C_LoadedLibrary {
public:
    explicit C_LoadedLibrary(const std::string& fileName);
    ~C_LoadedLibrary();
    C_LoadedLibrary(const C_LoadedLibrary&) = delete;
    C_LoadedLibrary& operator=(const C_LoadedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }
    template <typename Fn>
    Fn Symbol(const char* name) const {
        return reinterpret_cast<Fn>(RawSymbol(name));
    }

private:
    void* RawSymbol(const char* name) const;
    void* handle_ = nullptr;
    std::string error_;
};

// The names `nm -D --defined-only` lists for build/bin/<fileName>.
std::set<std::string> DynamicExports(const std::string& fileName);

}  // namespace codec_test
