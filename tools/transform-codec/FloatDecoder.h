// C_FloatDecoder: decodes frames of the 160-sample build for tests and inspection. This build has
// no decoder of its own and no synthesis tables, so the frame is read by the codec's own parser
// (envelope, categorization, coefficients, noise fill) and turned into samples in floating
// point: an inverse DCT-IV of 160 points and a sine-window overlap-add, independent of the
// encoder's fixed-point tables.
#pragma once

#include "codecs/transform/FrameParser.h"

#include <array>
#include <cstdint>

namespace transform_tool {

class C_FloatDecoder {
public:
    static constexpr int kFrameSize = 160;

    // Starts a stream (overlap 0, seeds 1); false for a budget the 160-sample build refuses.
    bool Init(int bitsPerFrame);
    // Decodes one frame of bitsPerFrame / 16 words into 160 samples (saturated to 16 bits). A frame
    // that fails its checks gives the overlap only.
    bool DecodeFrame(const uint16_t* words, int16_t* out);
    const transform::S_ParsedFrame& LastFrame() const { return last_; }

private:
    int bitsPerFrame_ = 0;
    std::array<double, kFrameSize / 2> overlap_{};
    transform::S_NoiseSeeds seeds_;
    transform::S_ParsedFrame last_;
};

}  // namespace transform_tool
