/*
 * Turns each frame of samples into a fixed-size bit frame. EncodeFrame windows the input against
 * the stored history, then scales and transforms it. It computes the power envelope and a set of
 * categorizations, and moves the categorization control until the coded regions fit the bits left
 * after envelope and control. BitPacker then writes the envelope, control and region vectors in
 * that order and pads the rest. Init must succeed first and clears the history, so the frames of
 * one stream depend on each other.
 */
#include "TransformEncoder.h"

#include "Analysis.h"
#include "Categorizer.h"
#include "EncoderSteps.h"

#include <algorithm>
#include <cstring>

namespace transform {

namespace {

// Writes fields most significant bit first into 16-bit words, dropping whatever passes the budget.
class BitPacker {
public:
    BitPacker(uint16_t* words, int budget) : words_(words), budget_(budget) {
        // PutBit only ORs set bits in, so all budget / 16 words are cleared first and zero bits
        // need no write.
        std::memset(words, 0, sizeof(uint16_t) * (budget / 16));
    }
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) PutBit((value >> i) & 1u);
    }
    void Fill(unsigned bit) {
        while (used_ < budget_) PutBit(bit);
    }
    int Used() const { return used_; }

private:
    void PutBit(unsigned bit) {
        // Bits past the budget are dropped, so a frame that is over budget is cut short rather
        // than written past its words.
        if (used_ >= budget_) return;
        if (bit) words_[used_ / 16] |= static_cast<uint16_t>(0x8000u >> (used_ % 16));
        ++used_;
    }
    uint16_t* words_;
    int budget_;
    int used_ = 0;
};

}  // namespace

C_TransformEncoder::C_TransformEncoder(const S_FrameGeometry& geometry, S_CodecOptions options)
    : geometry_(geometry), options_(options) {}

bool C_TransformEncoder::Init(int bitsPerFrame) {
    history_.fill(0);
    last_ = {};
    const bool usable = BudgetFits(geometry_, bitsPerFrame);
    bitsPerFrame_ = usable ? bitsPerFrame : 0;
    return usable;
}

bool C_TransformEncoder::EncodeFrame(const int16_t* input, uint16_t* words) {
    if (bitsPerFrame_ == 0 || !input || !words) return false;
    const S_FrameGeometry& g = geometry_;
    const int n = g.frameSize;
    const int regions = g.regions;

    int16_t mlt[kMaxFrameSize];
    WindowFrame(g, history_.data(), input, mlt);
    // The input becomes the next frame's history, after windowing has used the old one.
    std::copy(input, input + n, history_.begin());
    const int shift = BlockScalingShift(g, mlt);
    ApplyShift(mlt, n, shift);
    AnalysisDct(g, options_.standardForm ? Halving::kTowardMinusInfinity : g.halving, mlt);

    const S_Envelope envelope = ComputeEnvelope(g, mlt, shift);
    const int available = bitsPerFrame_ - envelope.bits - kControlBits;
    const S_Categorization categorization = Categorize(g, envelope.powerIndex.data(), available);

    int scaledIndex[kMaxRegions];
    std::copy(envelope.powerIndex.begin(), envelope.powerIndex.begin() + regions, scaledIndex);
    // RescaleRegions gets a copy of the power indices, so whatever it does to them leaves
    // envelope.powerIndex as sent.
    RescaleRegions(g, shift, scaledIndex, mlt);

    // Start in the middle of the 16 categorizations, then step towards the budget: finer while
    // bits are left, coarser while the frame is over.
    std::array<S_RegionCode, kMaxRegions> codes;
    // Example: starting at 7 with bits to spare, controls 6, 5, ... are tried until the total
    // reaches available; if that one overshoots, the second loop steps back up one at a time. A
    // frame still over budget at 15 is cut by the packer.
    int control = kCategorizations / 2 - 1;
    std::array<int, kMaxRegions> categories = categorization.Categories(control);
    int total = 0;
    for (int r = 0; r < regions; ++r) {
        codes[r] = CodeRegion(categories[r], scaledIndex[r], mlt + r * kRegionSize);
        total += codes[r].bits;
    }
    // Re-codes only the regions whose category changed, adjusting total by the difference in their
    // bits.
    auto recode = [&](int newControl) {
        control = newControl;
        const std::array<int, kMaxRegions> next = categorization.Categories(control);
        for (int r = 0; r < regions; ++r) {
            if (next[r] == categories[r]) continue;
            total -= codes[r].bits;
            codes[r] = CodeRegion(next[r], scaledIndex[r], mlt + r * kRegionSize);
            total += codes[r].bits;
        }
        categories = next;
    };
    while (total < available && control > 0) recode(control - 1);
    while (total > available && control < kCategorizations - 1) recode(control + 1);

    BitPacker packer(words, bitsPerFrame_);
    for (int r = 0; r < regions; ++r) packer.Put(envelope.codes[r].value, envelope.codes[r].bits);
    packer.Put(static_cast<uint32_t>(control), kControlBits);
    for (int r = 0; r < regions; ++r) {
        for (int v = 0; v < codes[r].count; ++v) packer.Put(codes[r].vectors[v].value, codes[r].vectors[v].bits);
    }
    last_.shift = shift;
    last_.powerIndex = envelope.powerIndex;
    last_.envelopeBits = envelope.bits;
    last_.availableBits = available;
    last_.control = control;
    last_.categories = categories;
    // Taken before Fill, so it counts only coded bits.
    last_.bitsUsed = packer.Used();
    packer.Fill(options_.standardForm ? 1u : 0u);
    return true;
}

void ScaleThreeQuarters(int16_t* samples, int count) {
    // Each shift rounds toward minus infinity, so the result can differ from 3x/4. For example, x
    // = 5 gives 1 + 2 = 3, and x = -1 gives -1 + -1 = -2.
    for (int i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((samples[i] >> 2) + (samples[i] >> 1));
}

}  // namespace transform
