// C_WriteWavParam: the per-sound conversion settings that travel with a sound into the format
// writers: target format, write mode, range, codec option, noise-filter and voice-effect
// settings, three gains in percent and a borrowed extra object that chooses how events are
// encoded. The setters store what they are given; the writers decide what a value means.
#pragma once

#include <cstdint>

// One output pin as the event encoders see it: in use or not, its initial output level, and the
// 64-bit multipin value whose lowest set bit above bit 7 is the pin's bit in the chip's image.
struct S_EventPinRecord {
    uint8_t used = 0;
    uint8_t initialHigh = 0;
    uint64_t multipin = 0;
};

// The object a caller attaches to the write parameters to choose the event conversion method
// of the container writers (1 plain events, 2 PWM duty pairs, 3 per-frame pin images) and to
// answer what the pin-image encoder needs: the pin output's frame rate and each pin's record.
// The LED/PWM pin-map settings implement it.
class I_EventMethodSource {
public:
    virtual int32_t GetVXLConvertMethod() = 0;
    // Frames per second of the pin output (the firmware PWM frequency).
    virtual uint32_t GetFrameRate() = 0;
    // The record of pin 0-31; false for any other pin.
    virtual bool GetPinRecord(uint16_t pin, S_EventPinRecord& record) = 0;

protected:
    ~I_EventMethodSource() = default;
};

class I_WriteWavParam {
public:
    virtual int Reset() = 0;
    virtual void SetTargetFormat(uint16_t bits, uint16_t containerBits, int isSigned) = 0;
    virtual int HasTargetFormat() const = 0;
    virtual void GetTargetFormat(uint16_t* bits, uint16_t* containerBits, int* isSigned) const = 0;
    virtual void SetWriteMode(int32_t mode) = 0;
    virtual int32_t GetWriteMode() const = 0;
    virtual void SetRange(int32_t a, int32_t b) = 0;
    virtual int HasRange() const = 0;
    virtual void GetRange(int32_t* a, int32_t* b) const = 0;
    virtual void SetCodecOption(int32_t option) = 0;
    virtual int32_t GetCodecOption() const = 0;
    virtual void SetNscEnable(int32_t enable) = 0;
    virtual int32_t GetNscEnable() const = 0;
    virtual void SetNscParamA(int32_t value) = 0;
    virtual int32_t GetNscParamA() const = 0;
    virtual void SetAuxOption(int32_t option) = 0;
    virtual int32_t GetAuxOption() const = 0;
    virtual void SetNveMode(uint8_t mode) = 0;
    virtual uint8_t GetNveMode() const = 0;
    virtual void SetGain1(uint16_t percent) = 0;
    virtual uint16_t GetGain1() const = 0;
    virtual void SetGain2(uint16_t percent) = 0;
    virtual uint16_t GetGain2() const = 0;
    virtual void SetGain3(uint16_t percent) = 0;
    virtual uint16_t GetGain3() const = 0;
    virtual void SetNscParamB(int32_t value) = 0;
    virtual int32_t GetNscParamB() const = 0;
    // The extra object's event conversion method; 1 when no object is attached.
    virtual int32_t GetExtraObjectOption() const = 0;
    virtual void SetExtraObject(I_EventMethodSource* object) = 0;
    virtual I_EventMethodSource* GetExtraObject() const = 0;
    virtual ~I_WriteWavParam() = default;
};

class C_WriteWavParam : public I_WriteWavParam {
public:
    C_WriteWavParam(const C_WriteWavParam&) = default;
    C_WriteWavParam& operator=(const C_WriteWavParam&) = default;

    // Restores every default (gains 100, all else 0, no extra object); answers 0.
    int Reset() override;
    void SetTargetFormat(uint16_t bits, uint16_t containerBits, int isSigned) override;
    int HasTargetFormat() const override { return m_hasTargetFormat; }
    void GetTargetFormat(uint16_t* bits, uint16_t* containerBits, int* isSigned) const override;
    void SetWriteMode(int32_t mode) override { m_writeMode = mode; }
    int32_t GetWriteMode() const override { return m_writeMode; }
    void SetRange(int32_t a, int32_t b) override;
    int HasRange() const override { return m_hasRange; }
    void GetRange(int32_t* a, int32_t* b) const override;
    void SetCodecOption(int32_t option) override { m_codecOption = option; }
    int32_t GetCodecOption() const override { return m_codecOption; }
    void SetNscEnable(int32_t enable) override { m_nscEnable = enable; }
    int32_t GetNscEnable() const override { return m_nscEnable; }
    void SetNscParamA(int32_t value) override { m_nscParamA = value; }
    int32_t GetNscParamA() const override { return m_nscParamA; }
    void SetAuxOption(int32_t option) override { m_auxOption = option; }
    int32_t GetAuxOption() const override { return m_auxOption; }
    void SetNveMode(uint8_t mode) override { m_nveMode = mode; }
    uint8_t GetNveMode() const override { return m_nveMode; }
    void SetGain1(uint16_t percent) override { m_gain1 = percent; }
    uint16_t GetGain1() const override { return m_gain1; }
    void SetGain2(uint16_t percent) override { m_gain2 = percent; }
    uint16_t GetGain2() const override { return m_gain2; }
    void SetGain3(uint16_t percent) override { m_gain3 = percent; }
    uint16_t GetGain3() const override { return m_gain3; }
    void SetNscParamB(int32_t value) override { m_nscParamB = value; }
    int32_t GetNscParamB() const override { return m_nscParamB; }
    int32_t GetExtraObjectOption() const override;
    // The object stays the caller's; it must outlive its use by the writers.
    void SetExtraObject(I_EventMethodSource* object) override { m_extraObject = object; }
    I_EventMethodSource* GetExtraObject() const override { return m_extraObject; }

    // Takes every field of another parameter set, the extra-object pointer included.
    void CopyFrom(const I_WriteWavParam& other);

private:
    // Only the sound that carries the parameters makes them.
    friend class C_WavData;
    C_WriteWavParam() = default;

    uint16_t m_targetBits = 0;
    uint16_t m_targetContainerBits = 0;
    int32_t m_targetSigned = 0;
    int32_t m_writeMode = 0;
    int32_t m_rangeA = 0;
    int32_t m_rangeB = 0;
    int32_t m_codecOption = 0;
    int32_t m_hasTargetFormat = 0;
    int32_t m_hasRange = 0;
    int32_t m_nscEnable = 0;
    int32_t m_nscParamA = 0;
    int32_t m_auxOption = 0;
    uint8_t m_nveMode = 0;
    uint16_t m_gain1 = 100;
    uint16_t m_gain2 = 100;
    uint16_t m_gain3 = 100;
    int32_t m_nscParamB = 0;
    I_EventMethodSource* m_extraObject = nullptr;
};
