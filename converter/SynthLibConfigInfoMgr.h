// C_SynthLibConfigInfoMgr: the project's synthesizer-library configuration (sub-interface 7 of
// the module-information manager). It holds the values the converter sets from a job's
// "SynLib" settings and reads back in the pipeline: the silence detection and the speech gain.
#pragma once

#include "interfaces/ModuleStatInfo.h"

class C_SynthLibConfigInfoMgr : public I_SynthLibConfigInfoMgr {
public:
    C_SynthLibConfigInfoMgr() = default;
    virtual ~C_SynthLibConfigInfoMgr() = default;

    void SetSetSilenceCondition(int value) override { m_setSilenceCondition = value; }
    int GetSetSilenceCondition() override { return m_setSilenceCondition; }
    void SetSilencePCMRange(int value) override { m_silencePCMRange = value; }
    int GetSilencePCMRange() override { return m_silencePCMRange; }
    void SetSilenceLimitLength(int value) override { m_silenceLimitLength = value; }
    int GetSilenceLimitLength() override { return m_silenceLimitLength; }
    int GetEnableSpeechDBAdjustment() override { return m_enableSpeechDBAdjustment; }
    double GetSpeechDBAdjustmentValue() override { return m_speechDBAdjustmentValue; }

private:
    int m_setSilenceCondition = 0;
    int m_silencePCMRange = 0;
    int m_silenceLimitLength = 0;
    int m_enableSpeechDBAdjustment = 0;
    double m_speechDBAdjustmentValue = 0.0;
};
