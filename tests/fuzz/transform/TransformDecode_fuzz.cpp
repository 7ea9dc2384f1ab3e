// Any bytes as transform-codec frames: the first byte picks a budget (16 to 960 bits), the rest
// is decoded frame by frame in both check modes, and read by the frame parser of both builds. No
// read may leave the frame or a table, whatever the bits say. The report names each frame's road:
// read whole, out of bits (the rest noise-filled), concealed for a failed check, or concealed only
// because its fill bits are not all ones.
#include "codecs/transform/FrameParser.h"
#include "codecs/transform/TransformDecoder.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int bits = 16 * (1 + data[0] % 60);
    const size_t frameBytes = static_cast<size_t>(bits / 8);
    for (transform::FillCheck fill : {transform::FillCheck::kIgnore, transform::FillCheck::kAllOnes}) {
        transform::C_TransformDecoder decoder(fill);
        if (!decoder.Init(bits)) std::abort();
        int16_t out[transform::kSynthesisSize];
        for (size_t at = 1; at + frameBytes <= size; at += frameBytes) {
            // An exact-size copy of the frame's words, so any read past the end is caught.
            std::vector<uint16_t> words(frameBytes / 2);
            for (size_t i = 0; i < words.size(); ++i)
                words[i] = static_cast<uint16_t>(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
            if (!decoder.DecodeFrame(words.data(), out)) std::abort();
            const transform::S_ParsedFrame& f = decoder.LastFrame();
            if (fuzz_report::Enabled()) {
                transform::S_NoiseSeeds scratch;
                const bool fillOnly = f.error && !transform::ParseFrame(transform::Geometry320(), words.data(), bits,
                                                                        transform::FillCheck::kIgnore, scratch)
                                                      .error;
                fuzz_report::Report(fillOnly      ? "frame: concealed, fill bits not all ones"
                                    : f.error     ? "frame: concealed, a check failed"
                                    : f.outOfBits ? "frame: out of bits"
                                                  : "frame: read whole");
            }
            for (int r = 0; r < transform::kMaxRegions; ++r) {
                if (f.categories[r] < 0 || f.categories[r] > 7) std::abort();
            }
            transform::S_NoiseSeeds seeds;
            transform::ParseFrame(transform::Geometry160(), words.data(), bits, fill, seeds);
        }
    }
    return 0;
}
