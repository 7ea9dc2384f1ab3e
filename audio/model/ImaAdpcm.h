// IMA ADPCM, the one core every IMA user shares (the pcmpack codec, the WAV reader of IMA ADPCM
// blocks, the encoder stand-in): 16-bit samples to 4-bit codes and back, with the IMA/DVI step
// table of 89 steps from 7 to 32767 and its index adjustments. A code holds three magnitude bits
// (4, 2, 1 of the step) and a sign bit (8); the predictor and the step index carry from one sample
// to the next.
//
//   S_ImaAdpcmChannel ch;                  // predictor 0, step index 0
//   uint8_t code = ImaAdpcmEncodeSample(ch, 1000);   // 7
//   S_ImaAdpcmChannel dec;
//   int16_t back = ImaAdpcmDecodeSample(dec, code);  // 11: the first step is 7
#pragma once

#include <array>
#include <cstdint>

#include "common/Saturate.h"

inline constexpr int kImaStepCount = 89;
inline constexpr int kImaMaxStepIndex = kImaStepCount - 1;

inline constexpr std::array<int16_t, kImaStepCount> kImaStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step-index change for each code; the sign bit does not change it.
inline constexpr std::array<int8_t, 16> kImaIndexAdjust = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// The running state of one ADPCM stream.
struct S_ImaAdpcmChannel {
    int16_t predictor = 0;
    uint8_t stepIndex = 0;  // 0..88
};

// The nibble step both directions share: the code's signed delta moves the predictor (saturated to
// 16 bits) and the code moves the step index (kept inside the table).
inline void ImaAdpcmAdvance(S_ImaAdpcmChannel& ch, uint8_t code, int delta) {
    ch.predictor = Saturate16((code & 8) ? ch.predictor - delta : ch.predictor + delta);
    const int index = ch.stepIndex + kImaIndexAdjust[code & 0x0F];
    ch.stepIndex = static_cast<uint8_t>(index < 0 ? 0 : (index > kImaMaxStepIndex ? kImaMaxStepIndex : index));
}

// Encodes one sample and advances the state; answers the 4-bit code.
inline uint8_t ImaAdpcmEncodeSample(S_ImaAdpcmChannel& ch, int16_t sample) {
    const int step = kImaStepTable[ch.stepIndex];
    int diff = sample - ch.predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int delta = step >> 3;
    if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
    }
    const int half = step >> 1;
    if (diff >= half) {
        code |= 2;
        diff -= half;
        delta += half;
    }
    const int quarter = half >> 1;
    if (diff >= quarter) {
        code |= 1;
        delta += quarter;
    }
    ImaAdpcmAdvance(ch, code, delta);
    return code;
}

// Decodes one 4-bit code (higher bits are ignored) and advances the state; answers the sample.
inline int16_t ImaAdpcmDecodeSample(S_ImaAdpcmChannel& ch, uint8_t code) {
    code &= 0x0F;
    const int step = kImaStepTable[ch.stepIndex];
    int delta = step >> 3;
    if (code & 4) delta += step;
    if (code & 2) delta += step >> 1;
    if (code & 1) delta += step >> 2;
    ImaAdpcmAdvance(ch, code, delta);
    return ch.predictor;
}

static_assert(kImaStepTable.front() == 7 && kImaStepTable.back() == 32767);
