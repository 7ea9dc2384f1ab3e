// clpcodebooks OUT.cpp IN.wav...: trains the CLP coder's three split LSF codebooks on 8 kHz
// 16-bit mono speech and writes them as the source table audio/codecs/clp/ClpLsfCodebooks.cpp.
//
// Each frame's training vector is what the quantiser codes: 8 x (LSF - mean - prediction from the
// previous frame's LSFs). Each split is trained by k-means with a fixed seed and iteration count,
// so the same inputs always give the same table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "audio/codecs/clp/ClpCodec.h"
#include "audio/codecs/clp/ClpTables.h"
#include "audio/model/WavFile.h"

namespace {

constexpr uint32_t kSeed = 20261214;
constexpr int kIterations = 40;

std::vector<int16_t> ReadSpeech(const std::string& path) {
    C_WavFile file;
    if (!file.OpenWithData(path.c_str(), 0)) return {};
    I_WavData* sound = file.GetWavData();
    std::vector<int16_t> samples(sound->GetWavInfo()->GetSampleCount());
    for (uint32_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(sound->GetBuffer()->GetSample(i, 0));
    return samples;
}

using Vector = std::vector<double>;

double Distance(const Vector& a, const Vector& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

std::vector<Vector> Train(const std::vector<Vector>& data, std::mt19937& random) {
    const size_t n = clp::kCodebookSize;
    std::vector<Vector> centres;
    // Start from distinct training vectors picked by the fixed-seed generator.
    std::vector<size_t> order(data.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    for (size_t i = 0; i < n; ++i) centres.push_back(data[order[i % order.size()]]);
    std::vector<size_t> owner(data.size());
    for (int it = 0; it < kIterations; ++it) {
        for (size_t v = 0; v < data.size(); ++v) {
            double best = std::numeric_limits<double>::max();
            for (size_t c = 0; c < n; ++c) {
                const double d = Distance(data[v], centres[c]);
                if (d < best) {
                    best = d;
                    owner[v] = c;
                }
            }
        }
        std::vector<Vector> sums(n, Vector(data[0].size(), 0.0));
        std::vector<size_t> counts(n, 0);
        for (size_t v = 0; v < data.size(); ++v) {
            for (size_t m = 0; m < data[v].size(); ++m) sums[owner[v]][m] += data[v][m];
            ++counts[owner[v]];
        }
        for (size_t c = 0; c < n; ++c) {
            if (counts[c] == 0) {
                centres[c] = data[random() % data.size()];  // an empty cell restarts on a random vector
                continue;
            }
            for (size_t m = 0; m < sums[c].size(); ++m) centres[c][m] = sums[c][m] / counts[c];
        }
    }
    std::sort(centres.begin(), centres.end());
    return centres;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: clpcodebooks OUT.cpp IN.wav...\n");
        return 2;
    }
    std::vector<Vector> targets;
    for (int i = 2; i < argc; ++i) {
        const std::vector<int16_t> speech = ReadSpeech(argv[i]);
        if (speech.empty()) {
            std::fprintf(stderr, "clpcodebooks: cannot read %s\n", argv[i]);
            return 1;
        }
        std::vector<double> previous(clp::kMeanLsf, clp::kMeanLsf + clp::kOrder);
        for (const std::vector<int16_t>& lsf : ClpAnalyseLsfs(speech.data(), speech.size())) {
            Vector t(clp::kOrder);
            for (int k = 0; k < clp::kOrder; ++k)
                // The quantiser's target is a saturated 16-bit value.
                t[k] = std::clamp(8.0 * ((lsf[k] - clp::kMeanLsf[k]) -
                                         clp::kLsfPrediction[k] / 32768.0 * (previous[k] - clp::kMeanLsf[k])),
                                  -32768.0, 32767.0);
            targets.push_back(t);
            previous.assign(lsf.begin(), lsf.end());
        }
    }
    std::fprintf(stderr, "clpcodebooks: %zu frames\n", targets.size());
    if (targets.size() < clp::kCodebookSize) return 1;

    std::mt19937 random(kSeed);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out,
                 "// The CLP coder's split LSF codebooks (8 x LSF units, component-major), trained by\n"
                 "// tools/clpcodebooks/make-codebooks.sh: k-means with seed %u and %d iterations on the\n"
                 "// speech clips of tests/data/speech and a fixed list of sentences rendered with espeak-ng\n"
                 "// (%zu frames). A chip decoder holds the same values: do not edit by hand.\n"
                 "#include \"audio/codecs/clp/ClpTables.h\"\n\nnamespace clp {\n",
                 kSeed, kIterations, targets.size());
    const char* names[3] = {"kLsfCodebook1", "kLsfCodebook2", "kLsfCodebook3"};
    for (int b = 0; b < 3; ++b) {
        const clp::S_LsfSplit& split = clp::kLsfSplits[b];
        std::vector<Vector> part;
        for (const Vector& t : targets)
            part.emplace_back(t.begin() + split.first, t.begin() + split.first + split.width);
        const std::vector<Vector> centres = Train(part, random);
        std::fprintf(out, "\nconst int16_t %s[%d * kCodebookSize] = {", names[b], split.width);
        int column = 0;
        for (int m = 0; m < split.width; ++m)
            for (int k = 0; k < clp::kCodebookSize; ++k, ++column) {
                const long v = std::clamp<long>(std::lround(centres[k][m] / 8.0) * 8, -32768, 32760);
                std::fprintf(out, "%s%ld,", column % 12 == 0 ? "\n    " : " ", v);
            }
        std::fprintf(out, "\n};\n");
    }
    std::fprintf(out, "\n}  // namespace clp\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
