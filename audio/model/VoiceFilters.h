// The two sample processors the compressed-format writers run over a sound before encoding it,
// when its write parameters ask for them. Both work on 16-bit signed values; unsigned 12-bit chip
// samples are widened to 16 bits first and narrowed back at the end.
//
//   C_NVEMgr (voice effect): a level analysis through a sixth-order shaping filter chosen by
//   sample rate and strength, with a soft limiter; when the processed level falls below the
//   input level the samples are rewritten with a compensating gain. It reports three level
//   ratios in percent (the writers store them as gains 1 to 3).
//
//   C_NSCMgr (noise filter): a first-order filter chosen by level and type, an overall gain from
//   the peak of long sounds, and a peak limiter over 64-sample frames.
//
//   C_NVEMgr nve;
//   int g1, g2, g3;
//   nve.Process(samples, count, 16000, 2, &g1, &g2, &g3, 0);
//   C_NSCMgr nsc;
//   nsc.Process(2, samples, count, paramB, paramA);
#pragma once

#include <array>
#include <cstdint>

// One direct-form-II section of order six, in single precision.
struct S_NveSection {
    std::array<float, 7> b{};  // numerator
    std::array<float, 7> a{};  // denominator, a[0] = 1
    std::array<float, 6> w{};  // w[n-1] .. w[n-6]
};

// The three sections of the voice effect: S shapes the sound, X and Y measure input and output.
struct S_NveFilterBank {
    S_NveSection shaping;
    S_NveSection inputMeter;
    S_NveSection outputMeter;
};

// Sets up the bank for a rate class (0..4) and mode (0..3) with zeroed states; false (bank
// untouched) for anything else.
bool NveSetupFilter(int rateClass, int mode, S_NveFilterBank& bank);
// Runs one value through a section.
void NveFilterSample(float value, S_NveSection& section, float& out);
// The soft limiter: modes 1 to 3 halve what lies beyond +-16383; mode 0 leaves the value alone.
float NveLimitSample(float value, int mode);

class C_NVEMgr {
public:
    C_NVEMgr() = default;
    virtual ~C_NVEMgr() = default;

    // Analyses (and, when the processed level falls short, rewrites) count 16-bit samples, or
    // unsigned 12-bit ones with the flag set. The three outputs start at 100; gain 1 is the
    // level ratio after rewriting, gains 2 and 3 the ratios the analysis found. Nothing
    // happens for a rate of 3200 Hz or less, a mode outside 0..3, or no samples.
    virtual void Process(int16_t* samples, int count, uint32_t sampleRate, int mode, int* gain1, int* gain2, int* gain3,
                         int is12Bit);

    // The filter class of the nearest of 6400, 8000, 10000, 12000 and 16000 Hz (a tie goes to
    // the lower rate); -1 for 3200 Hz or less.
    static int GetRateClass(uint32_t rate);
};

class C_NSCMgr {
public:
    C_NSCMgr() = default;
    virtual ~C_NSCMgr() = default;

    // Mode 1: unsigned 12-bit samples; mode 2: signed 16-bit samples; other modes leave the
    // samples as they are. The low 4 bits of parameter B choose the filter level, parameter A
    // its type (0 or less: no filter but the 0.4 scale).
    virtual void Process(int mode, int16_t* samples, int count, int32_t paramB, int32_t paramA);
};
