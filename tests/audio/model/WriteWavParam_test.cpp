/*
 * Exercises the write parameters that a C_WavData hands out through GetWriteParam. Reset returns 0
 * and restores every default: zero everywhere except the three gains at 100 and the extra-object
 * option at 1. CopyWriteParamFrom carries every field across, including the extra object as the
 * same pointer, and a null source changes nothing.
 */
#include "audio/model/WriteWavParam.h"

#include <gtest/gtest.h>

#include "tests/audio/FakePinSource.h"
#include "audio/model/WavData.h"

namespace {

TEST(WriteWavParam, ResetRestoresTheDefaults) {
    C_WavData sound;
    I_WriteWavParam* p = sound.GetWriteParam();
    FakePinSource pins(3);
    p->SetTargetFormat(12, 16, 1);
    p->SetWriteMode(1);
    p->SetRange(5, 6);
    p->SetCodecOption(7);
    p->SetNscEnable(1);
    p->SetNscParamA(8);
    p->SetAuxOption(9);
    p->SetNveMode(2);
    p->SetGain1(10);
    p->SetGain2(20);
    p->SetGain3(30);
    p->SetNscParamB(11);
    p->SetExtraObject(&pins);
    // With the FakePinSource built with 3 attached, the option reads 3; once Reset drops the
    // object it reads 1.
    EXPECT_EQ(p->GetExtraObjectOption(), 3);

    EXPECT_EQ(p->Reset(), 0);
    // Every out-variable starts at 1, so a 0 afterwards shows that the getter wrote it.
    uint16_t bits = 1, container = 1;
    int isSigned = 1, a = 1, b = 1;
    p->GetTargetFormat(&bits, &container, &isSigned);
    p->GetRange(&a, &b);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(container, 0);
    EXPECT_EQ(isSigned, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(p->HasTargetFormat(), 0);
    EXPECT_EQ(p->HasRange(), 0);
    EXPECT_EQ(p->GetWriteMode(), 0);
    EXPECT_EQ(p->GetCodecOption(), 0);
    EXPECT_EQ(p->GetNscEnable(), 0);
    EXPECT_EQ(p->GetNscParamA(), 0);
    EXPECT_EQ(p->GetAuxOption(), 0);
    EXPECT_EQ(p->GetNveMode(), 0);
    EXPECT_EQ(p->GetGain1(), 100);
    EXPECT_EQ(p->GetGain2(), 100);
    EXPECT_EQ(p->GetGain3(), 100);
    EXPECT_EQ(p->GetNscParamB(), 0);
    EXPECT_EQ(p->GetExtraObject(), nullptr);
    EXPECT_EQ(p->GetExtraObjectOption(), 1);
}

TEST(WriteWavParam, CopyTakesEveryFieldAndTheExtraObject) {
    C_WavData from, to;
    FakePinSource pins(3);
    I_WriteWavParam* p = from.GetWriteParam();
    p->SetRange(-3, 4);
    p->SetNveMode(3);
    p->SetGain3(7);
    p->SetExtraObject(&pins);
    to.CopyWriteParamFrom(&from);
    int a = 0, b = 0;
    to.GetWriteParam()->GetRange(&a, &b);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 4);
    // SetRange also marks a range as present, while the target format, never set on the source,
    // stays absent in the copy.
    EXPECT_EQ(to.GetWriteParam()->HasRange(), 1);
    EXPECT_EQ(to.GetWriteParam()->HasTargetFormat(), 0);
    EXPECT_EQ(to.GetWriteParam()->GetNveMode(), 3);
    EXPECT_EQ(to.GetWriteParam()->GetGain3(), 7);
    EXPECT_EQ(to.GetWriteParam()->GetExtraObject(), &pins);
    to.CopyWriteParamFrom(nullptr);
    EXPECT_EQ(to.GetWriteParam()->GetGain3(), 7);
}

}  // namespace
