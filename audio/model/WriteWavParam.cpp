/*
 * Holds the conversion settings a sound carries into the format writers. Every setter stores its
 * values as given, and the range and target setters also raise their "has" flag. The getters with
 * out-pointers skip null pointers, so a caller can fetch one field. CopyFrom reads another set
 * only through the interface.
 */
#include "audio/model/WriteWavParam.h"

int C_WriteWavParam::Reset() {
    *this = C_WriteWavParam();
    return 0;
}

void C_WriteWavParam::SetTargetFormat(uint16_t bits, uint16_t containerBits, int isSigned) {
    m_targetBits = bits;
    m_targetContainerBits = containerBits;
    m_targetSigned = isSigned;
    m_hasTargetFormat = 1;
}

void C_WriteWavParam::GetTargetFormat(uint16_t* bits, uint16_t* containerBits, int* isSigned) const {
    if (bits) *bits = m_targetBits;
    if (containerBits) *containerBits = m_targetContainerBits;
    if (isSigned) *isSigned = m_targetSigned;
}

void C_WriteWavParam::SetRange(int32_t a, int32_t b) {
    m_rangeA = a;
    m_rangeB = b;
    m_hasRange = 1;
}

void C_WriteWavParam::GetRange(int32_t* a, int32_t* b) const {
    if (a) *a = m_rangeA;
    if (b) *b = m_rangeB;
}

// Asks the borrowed object for its method each time; without one the answer is 1.
int32_t C_WriteWavParam::GetExtraObjectOption() const {
    return m_extraObject ? m_extraObject->GetVXLConvertMethod() : 1;
}

void C_WriteWavParam::CopyFrom(const I_WriteWavParam& other) {
    // A self-copy returns at once.
    if (&other == this) return;
    // The flags are copied as they stand: setting a target or range through the setters would
    // raise a flag the other set may not have.
    other.GetTargetFormat(&m_targetBits, &m_targetContainerBits, &m_targetSigned);
    m_hasTargetFormat = other.HasTargetFormat();
    other.GetRange(&m_rangeA, &m_rangeB);
    m_hasRange = other.HasRange();
    m_writeMode = other.GetWriteMode();
    m_codecOption = other.GetCodecOption();
    m_nscEnable = other.GetNscEnable();
    m_nscParamA = other.GetNscParamA();
    m_auxOption = other.GetAuxOption();
    m_nveMode = other.GetNveMode();
    m_gain1 = other.GetGain1();
    m_gain2 = other.GetGain2();
    m_gain3 = other.GetGain3();
    m_nscParamB = other.GetNscParamB();
    // Only the pointer is copied, so both sets then refer to the same caller-owned object.
    m_extraObject = other.GetExtraObject();
}
