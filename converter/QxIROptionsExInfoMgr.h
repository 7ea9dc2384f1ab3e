// C_QxIROptionsExInfoMgr: the IR options of a project (section "QxIROptionsEx" of its settings
// file), with the conversions of the frame's bit-format durations into timer ticks, and the name
// tables with which IR protocol files spell timer, modulation and parity values.
//
//   C_QxIROptionsExInfoMgr ir;
//   ir.Load(&settings);                 // missing keys take their load defaults
//   int32_t on, off;
//   ir.GetBitFormatHeadTicks(&on, &off);
#pragma once

#include "interfaces/IROptions.h"

// The options record's construction values.
void InitIROptions(S_IROptionsEx& options);
// 1 when all 32 fields are equal.
int IROptionsEqual(const S_IROptionsEx& a, const S_IROptionsEx& b);

// Name tables of the protocol files, searched in order without regard to case: 1 and the value,
// or 0 and the value untouched for a name not in the table.
int LookupIRTimerName(const char* name, int32_t* value);
int LookupIRModulationName(const char* name, int32_t* value);
int LookupIRParityName(const char* name, int32_t* value);

// A duration in ticks of a timer frequency: trunc(((d * f) mod 2^32) / 1,000,000 + 0.5).
int32_t DurationToTicks(int32_t duration, int32_t frequency);

class C_QxIROptionsExInfoMgr : public I_QxIROptionsExInfoMgr {
public:
    static constexpr const char* kSectionName = "QxIROptionsEx";

    C_QxIROptionsExInfoMgr() { InitIROptions(m_options); }

    void AssignOptions(const S_IROptionsEx* options) override { SetOptions(options); }
    void Load(C_CUIniFile* ini) override;
    void Save(C_CUIniFile* ini) override;
    void GetOptions(S_IROptionsEx* options) override {
        if (options) *options = m_options;
    }
    void SetOptions(const S_IROptionsEx* options) override;
    int32_t GetTransceiverBit0() override { return m_options.transceiver & 1; }
    int32_t GetTransceiverBit1() override { return (m_options.transceiver >> 1) & 1; }
    int32_t GetDataBit() override { return m_options.dataBit; }
    int32_t GetTimerSelection() override { return m_options.timerSelection; }
    int32_t GetCarrierFreq() override { return m_options.carrierFreq; }
    int32_t GetProtocolKDQ() override { return m_options.protocolKDQ; }
    int32_t GetProtocolImplementation() override { return m_options.protocolImplementation; }
    int32_t GetParityMethod() override { return m_options.parityMethod; }
    int32_t GetCarrierTimerSelection() override { return m_options.carrierTimerSelection; }
    int32_t GetModulation() override { return m_options.modulation; }
    void GetBitFormatHead(int32_t* carry, int32_t* nonCarry) override { Pair(kHead, carry, nonCarry); }
    void GetBitFormatData0(int32_t* carry, int32_t* nonCarry) override { Pair(kData0, carry, nonCarry); }
    void GetBitFormatData1(int32_t* carry, int32_t* nonCarry) override { Pair(kData1, carry, nonCarry); }
    void GetBitFormatTailer(int32_t* carry, int32_t* nonCarry) override { Pair(kTail, carry, nonCarry); }
    int32_t GetTimerFrequency() override { return m_options.timerFrequency; }
    int32_t GetBitFormatDeviationPercentage() override { return m_options.deviationPercentage; }
    void GetTxPortPin(int32_t* port, int32_t* pin) override { Out(m_options.txPort, m_options.txPin, port, pin); }
    void GetRxPortPin(int32_t* port, int32_t* pin) override { Out(m_options.rxPort, m_options.rxPin, port, pin); }
    void GetBitFormatHeadTicks(int32_t* carry, int32_t* nonCarry) override { Ticks(kHead, carry, nonCarry); }
    void GetBitFormatData0Ticks(int32_t* carry, int32_t* nonCarry) override { Ticks(kData0, carry, nonCarry); }
    void GetBitFormatData1Ticks(int32_t* carry, int32_t* nonCarry) override { Ticks(kData1, carry, nonCarry); }
    void GetBitFormatTailerTicks(int32_t* carry, int32_t* nonCarry) override { Ticks(kTail, carry, nonCarry); }
    int32_t GetBitFormatHeadTicksHigh(int32_t* c, int32_t* n) override { return Deviated(kHead, +1, c, n); }
    int32_t GetBitFormatHeadTicksLow(int32_t* c, int32_t* n) override { return Deviated(kHead, -1, c, n); }
    int32_t GetBitFormatData0TicksHigh(int32_t* c, int32_t* n) override { return Deviated(kData0, +1, c, n); }
    int32_t GetBitFormatData0TicksLow(int32_t* c, int32_t* n) override { return Deviated(kData0, -1, c, n); }
    int32_t GetBitFormatData1TicksHigh(int32_t* c, int32_t* n) override { return Deviated(kData1, +1, c, n); }
    int32_t GetBitFormatData1TicksLow(int32_t* c, int32_t* n) override { return Deviated(kData1, -1, c, n); }
    int32_t GetBitFormatTailerTicksHigh(int32_t* c, int32_t* n) override { return Deviated(kTail, +1, c, n); }
    int32_t GetBitFormatTailerTicksLow(int32_t* c, int32_t* n) override { return Deviated(kTail, -1, c, n); }
    int32_t IsIRWakeup() override { return m_options.isIRWakeup; }
    int32_t GetIRWakeupStablePeriod() override { return m_options.wakeupStablePeriod; }
    int32_t GetIRWakeupDetectPeriod() override { return m_options.wakeupDetectPeriod; }
    int32_t GetIRWakeupStandByPeriod() override { return m_options.wakeupStandByPeriod; }
    void GetIRWakeupPortPin(int32_t* port, int32_t* pin) override {
        Out(m_options.wakeupPort, m_options.wakeupPin, port, pin);
    }
    int32_t GetIRWakeupDelayTime() override { return m_options.wakeupDelayTime; }
    int32_t GetIRDebounceTime() override { return m_options.debounceTime; }

private:
    enum E_Part { kHead, kData0, kData1, kTail };
    static void Out(int32_t a, int32_t b, int32_t* outA, int32_t* outB) {
        if (outA) *outA = a;
        if (outB) *outB = b;
    }
    void Pair(E_Part part, int32_t* carry, int32_t* nonCarry);
    void Ticks(E_Part part, int32_t* carry, int32_t* nonCarry);
    int32_t Deviated(E_Part part, int sign, int32_t* carry, int32_t* nonCarry);

    S_IROptionsEx m_options;
};
