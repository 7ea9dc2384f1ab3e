/*
 * ParseFrame moves one BitReader cursor through the frame. It reads region 0's 5-bit field, walks
 * one envelope tree per further region, checks the indices and reads the control field. From the
 * indices it derives the decoder's scale, then reruns the encoder's Categorize on the bits still
 * left. Regions are decoded in order from their category trees and sign bits, and then noise is
 * filled. The seeds advance only through NoiseFill, so the order of regions fixes which noise each
 * region draws.
 */
#include "FrameParser.h"

#include "BasicOps.h"
#include "Categorizer.h"
#include "Tables.h"

#include <algorithm>
#include <iterator>

namespace transform {

using namespace ops;

namespace {

// 24 differences are the leaves of a binary tree with 23 internal nodes.
constexpr int kEnvelopeTreeNodes = kPowerDifferences - 1;
constexpr int kFirstNoiseCategory = 5;

const int16_t* const kVectorTrees[kNoBitsCategory] = {
    tables::mlt_decoder_tree_category_0, tables::mlt_decoder_tree_category_1, tables::mlt_decoder_tree_category_2,
    tables::mlt_decoder_tree_category_3, tables::mlt_decoder_tree_category_4, tables::mlt_decoder_tree_category_5,
    tables::mlt_decoder_tree_category_6};
// Each node is a pair of entries, so the node count is half the table size.
constexpr int kVectorTreeNodes[kNoBitsCategory] = {
    std::size(tables::mlt_decoder_tree_category_0) / 2, std::size(tables::mlt_decoder_tree_category_1) / 2,
    std::size(tables::mlt_decoder_tree_category_2) / 2, std::size(tables::mlt_decoder_tree_category_3) / 2,
    std::size(tables::mlt_decoder_tree_category_4) / 2, std::size(tables::mlt_decoder_tree_category_5) / 2,
    std::size(tables::mlt_decoder_tree_category_6) / 2};

// Bits most significant first; `left` counts down from the budget and may go below 0, but no
// bit past the budget is ever read from memory (such bits read as 0).
class BitReader {
public:
    BitReader(const uint16_t* words, int bits) : words_(words), bits_(bits), left_(bits) {}
    int Bit() {
        const int at = bits_ - left_;
        --left_;
        // A bit past the budget still counts down `left_` but is never read from `words_`.
        if (at < 0 || at >= bits_) return 0;
        return (words_[at / 16] >> (15 - at % 16)) & 1;
    }
    int Bits(int count) {
        int v = 0;
        for (int i = 0; i < count; ++i) v = (v << 1) | Bit();
        return v;
    }
    // A reference, so ParseFrame can adjust the count after decoding.
    int& Left() { return left_; }

private:
    const uint16_t* words_;
    int bits_;
    int left_;
};

// Walks a tree of (next if 0, next if 1) pairs from node 0 to a leaf (a value <= 0 holds -index).
// A walk longer than the tree has nodes is not a code: -1.
int WalkTree(BitReader& reader, const int16_t* tree, int nodes, bool stopAtBudget) {
    int node = 0;
    for (int step = 0; step < nodes; ++step) {
        // Only the vector codes stop at the budget. Envelope bits past it read as 0, and the
        // Left() < 0 check after the control field catches that.
        if (stopAtBudget && reader.Left() <= 0) return -1;
        const int next = tree[2 * node + reader.Bit()];
        // A child of 0 or less is a leaf holding −index, so node 0 (the root) can never be a
        // child.
        if (next <= 0) return -next;
        if (next >= nodes) return -1;
        node = next;
    }
    return -1;
}

void NoiseFill(int16_t* region, int16_t amplitude, bool onlyZeros, S_NoiseSeeds& seeds) {
    for (int half = 0; half < 2; ++half) {
        // One random word covers each half of 10 coefficients, lowest bit first; a 1 bit gives
        // +amplitude. A skipped nonzero coefficient uses no bit.
        int word = seeds.Next();
        for (int i = 0; i < kRegionSize / 2; ++i) {
            int16_t& c = region[half * kRegionSize / 2 + i];
            if (onlyZeros && c != 0) continue;
            c = (word & 1) ? amplitude : negate(amplitude);
            word >>= 1;
        }
    }
}

}  // namespace

int16_t S_NoiseSeeds::Next() {
    // The sum of seeds 0 and 3 wraps to 16 bits, and a negative sum is raised by 1. The seeds then
    // shift along with the new word in front.
    int16_t t = low16(int32_t{s[0]} + s[3]);
    if (t < 0) t = add(t, 1);
    s[3] = s[2];
    s[2] = s[1];
    s[1] = s[0];
    s[0] = t;
    return t;
}

S_ParsedFrame ParseFrame(const S_FrameGeometry& g, const uint16_t* words, int bits, FillCheck fill,
                         S_NoiseSeeds& seeds) {
    S_ParsedFrame f;
    const int regions = g.regions;
    BitReader reader(words, bits);
    auto& p = f.powerIndex;

    // A 5-bit field minus 7 gives −7..24. Only −7 fails the range check below.
    p[0] = reader.Bits(kRegion0Bits) - kRegion0Offset;
    for (int r = 1; r < regions; ++r) {
        const int16_t* tree = tables::differential_region_power_decoder_tree + (r - 1) * kEnvelopeTreeNodes * 2;
        const int d = WalkTree(reader, tree, kEnvelopeTreeNodes, false);
        // A bad code still produces an index; the error flag ends the frame before that index is
        // used.
        if (d < 0 || d >= kPowerDifferences) f.error = true;
        p[r] = p[r - 1] + d + kLargestPowerFall;
    }
    // Indices outside the tables (and an envelope longer than the frame) end the frame here,
    // before anything is looked up with them.
    for (int r = 0; r < regions; ++r) {
        if (p[r] < kLowestPowerIndex || p[r] > kHighestPowerIndex) f.error = true;
    }
    f.control = reader.Bits(kControlBits);
    if (f.error || reader.Left() < 0) {
        f.error = true;
        return f;
    }

    // The shift starts at 9 and drops while the sum of standard deviations is 8 or more, or the
    // largest table index is above 28. Each drop halves the sum and takes 2 from the largest. For
    // example, sum 20 and largest 30 go to 10 and 28, then to 5 and 26, ending at 7. The loop can
    // end at −1.
    int sum = 0, largest = 0;
    for (int r = 0; r < regions; ++r) {
        sum = add(static_cast<int16_t>(sum), tables::int_region_standard_deviation_table[p[r] + kPowerTableBias]);
        largest = std::max(largest, p[r] + kPowerTableBias);
    }
    int shift = 9;
    while (shift >= 0 && (sum >= 8 || largest > 28)) {
        --shift;
        sum >>= 1;
        largest -= 2;
    }
    f.scaleShift = shift;

    // These are the same bits the encoder categorized with: what is left after the envelope and
    // the control field.
    const S_Categorization categorization = Categorize(g, p.data(), reader.Left());
    f.categories = categorization.Categories(f.control);

    for (int r = 0; r < regions; ++r) {
        const int16_t sd = tables::int_region_standard_deviation_table[p[r] + kPowerTableBias + 2 * shift];
        int16_t* region = f.coefficients.data() + r * kRegionSize;
        const int cat = f.categories[r];
        if (cat < kNoBitsCategory && !f.outOfBits) {
            const int dimension = tables::vector_dimension[cat];
            const int maxBin = tables::max_bin[cat];
            int16_t* c = region;
            for (int v = 0; v < tables::number_of_vectors[cat] && !f.outOfBits; ++v) {
                // −1 means the budget ran out or the bits are not a code. Either way, the rest of
                // the frame is treated as out of bits.
                const int index = WalkTree(reader, kVectorTrees[cat], kVectorTreeNodes[cat], true);
                if (index < 0) {
                    f.outOfBits = true;
                    break;
                }
                int digits[5] = {};
                int nonZero = 0;
                int rest = index;
                // Recovers the base-(maxBin+1) digits, last digit first. The division multiplies
                // by a stored inverse through mult's >> 15.
                for (int j = dimension - 1; j >= 0; --j) {
                    const int q = mult(static_cast<int16_t>(rest), tables::max_bin_plus_one_inverse[cat]);
                    digits[j] = rest - q * (maxBin + 1);
                    rest = q;
                    if (digits[j] != 0) ++nonZero;
                }
                if (reader.Left() < nonZero) {
                    f.outOfBits = true;
                    break;
                }
                const int signs = reader.Bits(nonZero);
                // The mask starts at the highest of the nonZero sign bits, so the first nonzero
                // coefficient takes the first sign bit read; a 0 bit makes it negative.
                int mask = nonZero > 0 ? 1 << (nonZero - 1) : 0;
                for (int j = 0; j < dimension; ++j) {
                    int16_t y = low16((int32_t{sd} * tables::mlt_quant_centroid[cat * 16 + digits[j]]) >> 12);
                    if (y != 0) {
                        if ((signs & mask) == 0) y = negate(y);
                        mask >>= 1;
                    }
                    *c++ = y;
                }
            }
            // This region and every later one become category 7. This region is zeroed and later
            // regions skip decoding; all of them are then filled wholly with noise.
            if (f.outOfBits) {
                for (int rr = r; rr < regions; ++rr) f.categories[rr] = kNoBitsCategory;
                for (int i = 0; i < kRegionSize; ++i) region[i] = 0;
            }
        }
        // Categories 5 and 6 fill only the coefficients that quantized to 0; category 7 all.
        if (f.categories[r] >= kFirstNoiseCategory) {
            const int16_t amplitude = mult(sd, tables::noise_fill_factor[f.categories[r] - kFirstNoiseCategory]);
            NoiseFill(region, amplitude, f.categories[r] != kNoBitsCategory, seeds);
        }
    }
    // Counts one bit further after running out, so a frame that ran out with exactly the budget
    // used reaches the overrun check below.
    if (f.outOfBits) --reader.Left();

    // Leftover bits are checked only for the all-ones fill. An overrun is an error unless control
    // is 15.
    if (reader.Left() > 0) {
        if (fill == FillCheck::kAllOnes) {
            while (reader.Left() > 0) {
                if (reader.Bit() == 0) f.error = true;
            }
        }
    } else if (f.control < kCategorizations - 1 && reader.Left() < 0) {
        f.error = true;
    }
    return f;
}

}  // namespace transform
