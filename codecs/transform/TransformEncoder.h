// C_TransformEncoder: one stream of the transform encoder (either build). Each frame of
// geometry.frameSize samples becomes bitsPerFrame bits in bitsPerFrame / 16 words, the first bit
// in the most significant bit of word 0:
//   5 bits      region 0 power index + 7
//   Huffman     power difference of each further region to its predecessor
//   4 bits      categorization control 0..15
//   per region  vector codes each followed by its sign bits (category 7 regions send nothing)
//   fill        to the budget with 0 (ours) or 1 (the standard's form)
//
//   C_TransformEncoder enc(Geometry320());
//   if (enc.Init(640)) enc.EncodeFrame(samples, words);  // 320 samples in, 40 words out
#pragma once

#include "FrameGeometry.h"

#include <array>
#include <cstdint>

namespace transform {

// What the last frame was made of, for tests and inspection.
struct S_EncoderInspection {
    int shift = 0;                              // block scaling shift, -1..9
    std::array<int, kMaxRegions> powerIndex{};  // as sent (-15..24)
    int envelopeBits = 0;                       // region 0 field and differential codes
    int availableBits = 0;                      // budget - envelope - control
    int control = 0;                            // categorization control, 0..15
    std::array<int, kMaxRegions> categories{};  // of the chosen categorization
    int bitsUsed = 0;                           // bits written before the fill (at most the budget)
};

class C_TransformEncoder {
public:
    explicit C_TransformEncoder(const S_FrameGeometry& geometry, S_CodecOptions options = {});

    // Starts a stream: checks the budget (positive, a multiple of 16, at most
    // geometry.maxBitsPerFrame), stores it and clears the history. A refused budget leaves the
    // encoder without one, and answers false.
    bool Init(int bitsPerFrame);

    // Encodes geometry.frameSize samples into BitsPerFrame() / 16 words. Writes nothing and
    // answers false before a successful Init or with a null pointer.
    bool EncodeFrame(const int16_t* input, uint16_t* words);

    int BitsPerFrame() const { return bitsPerFrame_; }
    const S_FrameGeometry& Geometry() const { return geometry_; }
    // The previous frame's samples, geometry.frameSize of them.
    const int16_t* History() const { return history_.data(); }
    const S_EncoderInspection& LastFrame() const { return last_; }

private:
    const S_FrameGeometry& geometry_;
    S_CodecOptions options_;
    int bitsPerFrame_ = 0;
    std::array<int16_t, kMaxFrameSize> history_{};
    S_EncoderInspection last_;
};

// Replaces each sample x by (x >> 2) + (x >> 1) (arithmetic shifts): the 320-sample build's 3/4
// input scaling.
void ScaleThreeQuarters(int16_t* samples, int count);

}  // namespace transform
