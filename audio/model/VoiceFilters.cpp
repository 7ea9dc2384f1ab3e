/*
 * Implements the voice effect and the noise filter, each as two passes over a whole sound. For the
 * voice effect, NveSetupFilter fills three sixth-order sections from a rate-class row and the
 * mode's gamma. NveAnalyzeBlock then runs 1024-sample blocks through them to settle a running gain
 * and level sums. When the output-to-input ratio is below 100 percent, the bank is set up again
 * and NveApplyBlock rewrites the samples with the gain divided by ratioB. The noise filter first
 * runs a first-order recursion over 65536-sample blocks while tracking the peak, then rescales
 * each block by one overall gain or by gliding per-frame gains; S_NscState links the blocks, so
 * they must go in order.
 */
#include "audio/model/VoiceFilters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/Saturate.h"

namespace {

// ---- voice effect -------------------------------------------------------------------------

struct S_NveRateClass {
    // Class rate in Hz; GetRateClass measures its distance from the sound's rate.
    uint32_t rate;
    std::array<float, 7> p;  // numerator
    std::array<float, 7> q;  // denominator, q0 = 1
};

// Rows are in ascending rate order and are indexed by rate class; the tie rule in GetRateClass
// depends on that order.
constexpr S_NveRateClass kNveClasses[] = {
    {6400,
     {0.501761496f, -1.00352001f, -0.501760006f, 2.00704598f, -0.501760006f, -1.00352001f, 0.501761019f},
     {1.0f, -1.90003002f, -0.17904f, 1.96482897f, -0.57931f, -0.512470007f, 0.206076995f}},
    {8000,
     {0.50098902f, -1.00197995f, -0.500989974f, 2.00395608f, -0.500989974f, -1.00197995f, 0.50098902f},
     {1.0f, -2.12809992f, 0.293967009f, 1.82469106f, -0.805410028f, -0.395040005f, 0.209909007f}},
    {10000,
     {0.487550914f, -0.975099981f, -0.48754999f, 1.95020401f, -0.48754999f, -0.975099981f, 0.487551004f},
     {1.0f, -2.36009002f, 0.835870028f, 1.54926598f, -0.968909979f, -0.251239985f, 0.195106998f}},
    {12000,
     {0.487550914f, -0.975099981f, -0.48754999f, 1.95020401f, -0.48754999f, -0.975099981f, 0.487551004f},
     {1.0f, -2.36009002f, 0.835870028f, 1.54926598f, -0.968909979f, -0.251239985f, 0.195106998f}},
    {16000,
     {0.422295898f, -0.844590008f, -0.422300011f, 1.68918395f, -0.422300011f, -0.844590008f, 0.422295988f},
     {1.0f, -2.8673799f, 2.21972895f, 0.456708014f, -0.983730018f, 0.0556900017f, 0.118983001f}},
};
// Must equal the number of rows in kNveClasses; NveSetupFilter and GetRateClass bound their
// indices with it.
constexpr int kNveClassCount = 5;

// Strength of the shaping filter by mode.
constexpr float kNveGamma[] = {0.0f, 0.7f, 0.85f, 0.985f};
// Must equal the number of entries in kNveGamma, which NveSetupFilter indexes by mode.
constexpr int kNveModeCount = 4;

constexpr int kNveBlock = 1024;
// The shaped level a block may reach before its gain is pulled back (1.5 x full scale).
constexpr float kNveHeadroom = 49150.5f;

// Level ratios carried over the blocks of one run.
struct S_NveTotals {
    // Running input gain. Analysis only multiplies it by r <= 1, so it never rises during a run.
    float gain = 1.0f;
    // Absolute-value sums: sumX and sumY over raw input and shaped output, sumXX and sumYY over
    // the two meter sections.
    double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0;
    // ratioA is sumY / sumX and ratioB is sumYY / sumXX, refreshed after every block.
    double ratioA = 1, ratioB = 1;
};

// A level ratio; silence over silence counts as unchanged.
double Ratio(double processed, double input) { return input == 0 ? 1.0 : processed / input; }

int Percent(double ratio) {
    const double v = std::trunc(ratio * 100.0);
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

float Filter(S_NveSection& section, float value) {
    float out = 0;
    NveFilterSample(value, section, out);
    return out;
}

// One analysis block: the shaped peak decides whether the running gain has to come down, then
// the block is shaped again with that gain and the level sums are taken.
void NveAnalyzeBlock(const float* x, int n, int mode, S_NveFilterBank& bank, S_NveTotals& t) {
    // The first pass only measures the peak, so the shaping state is saved first. The second pass
    // restarts from the saved state scaled by r, as if the block's past input had also come in at
    // the reduced gain.
    const std::array<float, 6> saved = bank.shaping.w;
    float peak = 0;
    double sumX = 0;
    for (int i = 0; i < n; ++i) {
        peak = std::max(peak, std::fabs(Filter(bank.shaping, t.gain * x[i])));
        sumX += std::fabs(x[i]);
    }
    // r stays 1 unless the peak passes the headroom; for example, a peak of 98301 gives r = 0.5.
    const float r = peak > kNveHeadroom ? kNveHeadroom / peak : 1.0f;
    for (size_t k = 0; k < saved.size(); ++k) {
        bank.shaping.w[k] = r * saved[k];
        bank.outputMeter.w[k] *= r;
    }
    double sumY = 0, sumYY = 0, sumXX = 0;
    for (int i = 0; i < n; ++i) {
        // The limiter runs after shaping, so sumY and the output meter both see limited values.
        const float y = NveLimitSample(Filter(bank.shaping, r * t.gain * x[i]), mode);
        sumY += std::fabs(y);
        sumYY += std::fabs(Filter(bank.outputMeter, y));
        sumXX += std::fabs(Filter(bank.inputMeter, x[i]));
    }
    t.gain *= r;
    t.sumX += sumX;
    // The earlier output sums are scaled by r too, so they stay comparable with the new gain. The
    // input sums are not scaled, because the input itself does not change.
    t.sumY = r * t.sumY + sumY;
    t.ratioA = Ratio(t.sumY, t.sumX);
    t.sumXX += sumXX;
    t.sumYY = r * t.sumYY + sumYY;
    t.ratioB = Ratio(t.sumYY, t.sumXX);
}

// One rewriting block: shaped with the compensating gain, limited, stored truncated.
void NveApplyBlock(const float* x, int* out, int n, int mode, float gain, S_NveFilterBank& bank, S_NveTotals& t) {
    double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0;
    for (int i = 0; i < n; ++i) {
        // The output meter sees y before the clamp, while sumY and the stored value see it after.
        float y = NveLimitSample(Filter(bank.shaping, gain * x[i]), mode);
        sumYY += std::fabs(Filter(bank.outputMeter, y));
        // The clamp keeps the value in 16-bit range for the later store. The int cast truncates
        // toward zero, so -3.7 becomes -3.
        y = std::clamp(y, -32767.0f, 32767.0f);
        out[i] = static_cast<int>(y);
        sumY += std::fabs(y);
        sumX += std::fabs(x[i]);
    }
    for (int i = 0; i < n; ++i) sumXX += std::fabs(Filter(bank.inputMeter, x[i]));
    t.sumX += sumX;
    t.sumY += sumY;
    t.sumXX += sumXX;
    t.sumYY += sumYY;
    t.ratioA = Ratio(t.sumY, t.sumX);
    t.ratioB = Ratio(t.sumYY, t.sumXX);
}

// ---- noise filter -------------------------------------------------------------------------

constexpr float kNscTableA[] = {0.7731685f, 0.7435962f, 0.73398304f, 0.7296578f, 0.7273409f, 0.7259548f, 0.7250595f};
constexpr float kNscTableB[] = {0.85355335f, 0.8333333f, 0.8266407f, 0.8236068f, 0.82197523f, 0.82099706f, 0.8203644f};

constexpr int kNscBlock = 65536;
constexpr int kNscFrame = 64;
constexpr float kNscMaxFrameGain = 2.35f;
constexpr float kNscMaxOverallGain = 2.5f;

enum E_BlockPosition { kFirstBlock = 0, kMiddleBlock = 1, kLastBlock = 2 };

// What the filter carries from block to block within one run.
struct S_NscState {
    // k1 and k2 are the recursion coefficients; filter is the last unsaturated output; peak is the
    // largest saturated magnitude over all blocks so far.
    float k1 = 0, k2 = 0;
    float filter = 0;
    int peak = 0;
    float overallGain = 1.0f;
    float previousFrameGain = 0;
};

// Only the first block sets the coefficients and resets filter and peak. Later blocks continue
// from the state the previous block left, so the recursion runs unbroken across block borders.
void NscAnalyzeBlock(const int* in, int16_t* out, int n, int position, int32_t paramB, int32_t paramA, S_NscState& s) {
    if (position == kFirstBlock) {
        const int level = paramB & 0x0F;
        // Level 0 or 1 maps to index 0, levels 2..8 map to 0..6, and anything above 8 maps to 6;
        // for example, level 5 uses index 3.
        const int index = level <= 1 ? 0 : level > 8 ? 6 : level - 2;
        float c = 1.0f;
        // With paramA 0 or less, c stays 1, which gives k1 = 0.4 and k2 = 0: a plain scale by 0.4.
        if (paramA == 1) c = kNscTableB[index];
        else if (paramA == 2) c = (kNscTableA[index] + kNscTableB[index]) / 2;
        else if (paramA >= 3) c = kNscTableA[index];
        s.k1 = 0.4f / c;
        s.k2 = (1 - c) / c;
        s.filter = 0;
        s.peak = 0;
    }
    for (int i = 0; i < n; ++i) {
        // The recursion y = k1 x - k2 y_prev is carried in float. Only the saturated copy is
        // stored; the unsaturated value feeds the next step.
        s.filter = s.k1 * static_cast<float>(in[i]) - s.k2 * s.filter;
        out[i] = Saturate16(static_cast<int>(s.filter));
        s.peak = std::max(s.peak, std::abs(static_cast<int>(out[i])));
    }
    // Only after the last block does the peak cover the whole sound; for example, a peak of 16000
    // gives about 2.05, and a peak of 10000 gives the cap 2.5. A sound of a single block is only
    // ever the first block, so its overall gain stays 1.
    if (position == kLastBlock)
        s.overallGain =
            s.peak == 0 ? kNscMaxOverallGain : std::min(32767.0f / static_cast<float>(s.peak), kNscMaxOverallGain);
}

// largest starts at 1, so an all-zero frame gives the cap. A frame peak of 20000 gives about 1.64.
float NscFrameGain(const int16_t* v, int n) {
    int largest = 1;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::abs(static_cast<int>(v[i])));
    return std::min(32767.0f / static_cast<float>(largest), kNscMaxFrameGain);
}

int16_t Scale(float gain, int16_t v) { return Saturate16(static_cast<int>(gain * static_cast<float>(v))); }

void NscApplyBlock(int16_t* v, int n, int position, S_NscState& s) {
    // Only an overall gain at or above the frame cap is applied, to the whole block with no frame
    // limiting. Below the cap, the overall gain is not used and each frame gets its own gain
    // instead.
    if (s.overallGain >= kNscMaxFrameGain) {
        for (int i = 0; i < n; ++i) v[i] = Scale(s.overallGain, v[i]);
        return;
    }
    // d is the current frame's gain, p the previous frame's and e the next frame's. On the first
    // block p starts equal to d; on later blocks p carries over from the block before.
    float d = NscFrameGain(v, std::min(kNscFrame, n));
    if (position == kFirstBlock) s.previousFrameGain = d;
    float& p = s.previousFrameGain;
    const int frames = n / kNscFrame;
    for (int f = 0; f < frames; ++f) {
        int16_t* frame = v + f * kNscFrame;
        // For the last whole frame, the next gain comes from the tail of fewer than 64 samples.
        // When n is a multiple of 64 there is no tail, and e is the cap.
        const int nextCount = f + 1 < frames ? kNscFrame : n - frames * kNscFrame;
        const float e = nextCount > 0 ? NscFrameGain(frame + kNscFrame, nextCount) : kNscMaxFrameGain;
        // A frame's gain glides from the previous frame's towards the next one's, never above its own.
        for (int k = 0; k < kNscFrame; ++k) {
            const float rising = static_cast<float>(kNscFrame - k), falling = static_cast<float>(k);
            float gain;
            // Example: d = p = 2 and e = 1.5 gives 1.5 at k = 0 and 1.75 at k = 32, so the frame
            // never goes above d.
            if (d <= p) gain = e >= d ? d : (rising * e + falling * d) / kNscFrame;
            else gain = e >= d ? (rising * d + falling * p) / kNscFrame : (rising * e + falling * p) / kNscFrame;
            frame[k] = Scale(gain, frame[k]);
        }
        p = d;
        d = e;
    }
    // After the loop d holds the tail's gain, which is applied flat to the leftover samples.
    for (int i = frames * kNscFrame; i < n; ++i) v[i] = Scale(d, v[i]);
}

}  // namespace

// ---- voice effect -------------------------------------------------------------------------

bool NveSetupFilter(int rateClass, int mode, S_NveFilterBank& bank) {
    // Rejects a bad class or mode before the bank is touched, so GetRateClass's -1 for low rates
    // ends processing here.
    if (rateClass < 0 || rateClass >= kNveClassCount || mode < 0 || mode >= kNveModeCount) return false;
    const S_NveRateClass& row = kNveClasses[rateClass];
    const float gamma = kNveGamma[mode];
    bank = S_NveFilterBank{};
    float power = 1.0f;
    bank.shaping.b[0] = row.q[0];
    bank.shaping.a[0] = 1.0f;
    // Coefficient i is scaled by gamma^i, which pulls the poles and zeros toward the origin by
    // gamma. The numerator is also normalized by p[0]. With gamma 0 (mode 0), only b[0] = 1 and
    // a[0] = 1 stay nonzero, so shaping passes values through unchanged.
    for (int i = 1; i < 7; ++i) {
        power *= gamma;
        bank.shaping.b[i] = row.p[i] / row.p[0] * power;
        bank.shaping.a[i] = row.q[i] * power;
    }
    // The meters use the unscaled row, so their readings do not depend on the mode.
    bank.inputMeter.b = row.p;
    bank.inputMeter.a = row.q;
    bank.outputMeter.b = row.p;
    bank.outputMeter.a = row.q;
    return true;
}

void NveFilterSample(float value, S_NveSection& s, float& out) {
    float w = value;
    // Direct form II: w = x - sum of a[i] w[n-i], then y = b0 w + sum of b[i] w[n-i], then the
    // delay line moves one place. a[0] is never read.
    for (int i = 1; i < 7; ++i) w -= s.a[i] * s.w[i - 1];
    float y = s.b[0] * w;
    for (int i = 1; i < 7; ++i) y += s.b[i] * s.w[i - 1];
    for (int i = 5; i > 0; --i) s.w[i] = s.w[i - 1];
    s.w[0] = w;
    out = y;
}

float NveLimitSample(float y, int mode) {
    if (mode < 1 || mode > 3) return y;
    // For example, 20000 becomes 18191.5. The result stays above +16383, so the negative test
    // below cannot also apply.
    if (y >= 16383.0f) y = y / 2 + 8191.5f;
    if (y <= -16383.0f) y = y / 2 - 8191.5f;
    return y;
}

int C_NVEMgr::GetRateClass(uint32_t rate) {
    // Nearest class rate; a class wins only when it is strictly nearer than every lower one.
    int best = -1;
    // Starting at rate makes 0 Hz an unlisted candidate. At 3200 Hz, 0 and 6400 are equally far,
    // so -1 is kept; at 7200 Hz, 6400 and 8000 tie, and class 0 is kept.
    uint32_t bestDistance = rate;  // the distance to "no class" at 0 Hz
    for (int c = 0; c < kNveClassCount; ++c) {
        const uint32_t r = kNveClasses[c].rate;
        const uint32_t distance = rate > r ? rate - r : r - rate;
        if (distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

void C_NVEMgr::Process(int16_t* samples, int count, uint32_t sampleRate, int mode, int* gain1, int* gain2, int* gain3,
                       int is12Bit) {
    // Local dummies let callers pass null for any gain they do not want.
    int unused1, unused2, unused3;
    if (!gain1) gain1 = &unused1;
    if (!gain2) gain2 = &unused2;
    if (!gain3) gain3 = &unused3;
    *gain1 = *gain2 = *gain3 = 100;
    if (!samples || count <= 0) return;
    S_NveFilterBank bank;
    if (!NveSetupFilter(GetRateClass(sampleRate), mode, bank)) return;

    // The float copy is never written, so the rewriting pass reads the same input the analysis
    // did.
    std::vector<float> x(count);
    for (int i = 0; i < count; ++i)
        x[i] = is12Bit ? static_cast<float>(sample12::ToDomain(static_cast<uint16_t>(samples[i])))
                       : static_cast<float>(samples[i]);

    S_NveTotals totals;
    for (int at = 0; at < count; at += kNveBlock)
        NveAnalyzeBlock(x.data() + at, std::min(kNveBlock, count - at), mode, bank, totals);
    *gain2 = Percent(totals.ratioA);
    *gain3 = Percent(totals.ratioB);
    // When the processed level reaches the input level, the samples are left alone and gain 1
    // stays 100.
    if (*gain2 >= 100) return;

    // Setting up again restarts the rewriting pass from zeroed filter states rather than the
    // states the analysis left. It cannot fail here, because the same arguments succeeded above.
    NveSetupFilter(GetRateClass(sampleRate), mode, bank);
    float gain = totals.gain;
    // Dividing by ratioB lifts the level; for example, a gain of 0.8 with ratioB 0.5 gives 1.6.
    // Mode 0 keeps the analysed gain.
    if (mode != 0 && totals.ratioB > 0) gain = static_cast<float>(totals.gain / totals.ratioB);
    S_NveTotals applied;
    std::vector<int> out(count);
    for (int at = 0; at < count; at += kNveBlock)
        NveApplyBlock(x.data() + at, out.data() + at, std::min(kNveBlock, count - at), mode, gain, bank, applied);
    for (int i = 0; i < count; ++i)
        samples[i] = is12Bit ? static_cast<int16_t>(sample12::FromDomainDown(out[i])) : static_cast<int16_t>(out[i]);
    *gain1 = Percent(applied.ratioA);
}

// ---- noise filter -------------------------------------------------------------------------

void C_NSCMgr::Process(int mode, int16_t* samples, int count, int32_t paramB, int32_t paramA) {
    if (!samples || count <= 0) return;
    // For modes other than 1 and 2, the input stays zero and nothing is written back, so the
    // samples keep their values.
    std::vector<int> in(count, 0);
    if (mode == 1)
        for (int i = 0; i < count; ++i) in[i] = sample12::ToDomain(static_cast<uint16_t>(samples[i]));
    else if (mode == 2)
        for (int i = 0; i < count; ++i) in[i] = samples[i];

    std::vector<int16_t> work(count);
    S_NscState state;
    // Blocks round up; for example, 70000 samples make two blocks, of 65536 and 4464.
    const int blocks = (count + kNscBlock - 1) / kNscBlock;
    // Block 0 counts as the first block even when it is also the only one.
    auto position = [blocks](int b) { return b == 0 ? kFirstBlock : b == blocks - 1 ? kLastBlock : kMiddleBlock; };
    for (int b = 0; b < blocks; ++b) {
        const int at = b * kNscBlock;
        NscAnalyzeBlock(in.data() + at, work.data() + at, std::min(kNscBlock, count - at), position(b), paramB, paramA,
                        state);
    }
    // The second pass starts only after every block has been analysed, because the overall gain is
    // known only after the last block.
    for (int b = 0; b < blocks; ++b) {
        const int at = b * kNscBlock;
        NscApplyBlock(work.data() + at, std::min(kNscBlock, count - at), position(b), state);
    }

    if (mode == 1)
        for (int i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(sample12::FromDomainDown(work[i]));
    else if (mode == 2)
        for (int i = 0; i < count; ++i) samples[i] = work[i];
}
