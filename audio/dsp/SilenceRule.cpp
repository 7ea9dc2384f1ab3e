/*
 * Turns the write parameters' silence pair into the sound's detected silence list, detecting with
 * the pair itself and, when segments already existed or the pair is unusual, merging that result
 * with a standard (64, 1) detection.
 */
#include "audio/dsp/SilenceRule.h"

#include "audio/model/SilenceSegment.h"
#include "audio/model/WavData.h"
#include "audio/model/WriteWavParam.h"

S_SilencePair SilencePairOf(I_WriteWavParam* param) {
    S_SilencePair pair;
    // Without parameters or a range, the standard pair stands.
    if (param && param->HasRange()) param->GetRange(&pair.minLength, &pair.threshold);
    return pair;
}

void ApplySilenceRule(I_WavData* sound, const S_SilencePair& pair) {
    I_SilenceSegmentList* existing = sound->GetDetectedSilenceSegments();
    const bool existed = existing && existing->GetCount() > 0;
    if (!existed) sound->DetectSilence(static_cast<uint32_t>(pair.threshold), static_cast<uint32_t>(pair.minLength));
    if (existed || pair.threshold == 0 || pair.minLength > S_SilencePair::kDefaultMinLength) {
        C_SilenceSegmentList previous, standard, merged;
        // Copied out first: both detections are read back from the same detected list.
        sound->CopySilenceSegments(sound->GetDetectedSilenceSegments(), &previous);
        sound->DetectSilence(S_SilencePair::kDefaultThreshold, S_SilencePair::kDefaultMinLength);
        sound->CopySilenceSegments(sound->GetDetectedSilenceSegments(), &standard);
        sound->MergeSilenceSegments(&previous, &standard, &merged);
        sound->SetSilenceSegments(&merged);
    }
}
