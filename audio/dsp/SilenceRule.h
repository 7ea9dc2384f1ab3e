// The silence rule of the chip writers (APM, W374, N434): which quiet stretches become silence
// segments. The pair is (minimum length in samples, threshold): the standard (64, 1) unless the
// write parameters' range carries its own pair, read as (minimum length, threshold).
//
//   S_SilencePair pair = SilencePairOf(sound->GetWriteParam());
//   ApplySilenceRule(sound, pair);   // the sound's detected list is the rule's result
#pragma once

#include <cstdint>

class I_WavData;
class I_WriteWavParam;

struct S_SilencePair {
    static constexpr int32_t kDefaultMinLength = 64;
    static constexpr int32_t kDefaultThreshold = 1;
    int32_t minLength = kDefaultMinLength;
    int32_t threshold = kDefaultThreshold;
};

// The standard pair, or the write parameters' range when they carry one.
S_SilencePair SilencePairOf(I_WriteWavParam* param);

// Detects with the pair when the sound has no detected segments yet; when it had some, or the
// pair is unusual (threshold 0 or a minimum length above 64), merges them with a standard
// detection. The merged list becomes the sound's detected list.
void ApplySilenceRule(I_WavData* sound, const S_SilencePair& pair);
