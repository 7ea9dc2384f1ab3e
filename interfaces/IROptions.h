// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// Infrared settings of a chip project: the options record S_IROptionsEx kept in the settings
// section "QxIROptionsEx" (I_QxIROptionsExInfoMgr, sub-interface 13 of the module-information
// manager), and the IR protocol library (I_IRProtocolInfoMgr, sub-interface 12), which lists the
// ".ir" protocol files a customer may use and checks an options record against one of them.
// The order of the virtual operations of each interface is part of it and must not change.
//
//   I_IRProtocolInfoMgr* protocols = ...;          // GetSubInterface(kSubIRProtocolInfo, ...)
//   if (I_IRProtocol* p = protocols->FindByName("NEC")) {
//       S_IROptionsEx options;
//       irOptions->GetOptions(&options);
//       if (!p->NormalizeOptions(&options, 1)) irOptions->SetOptions(&options);  // repaired
//   }
#pragma once

#include <cstdint>

#include "common/CUString.h"

class C_CUIniFile;

// The 32 IR options, in record order.
struct S_IROptionsEx {
    int32_t dataBit;
    int32_t timerSelection;         // a timer value (eTIMER_* names)
    int32_t carrierFreq;
    int32_t parityMethod;           // eIR_PARITY_* value
    int32_t transceiver;            // bit 0 transmitter, bit 1 receiver
    int32_t carrierTimerSelection;
    int32_t modulation;             // eIR_MODULATION_* value
    int32_t headCarry, headNonCarry;
    int32_t data0Carry, data0NonCarry;
    int32_t data1Carry, data1NonCarry;
    int32_t tailCarry, tailNonCarry;
    int32_t protocolKDQ;
    int32_t protocolImplementation;
    int32_t timerFrequency;
    int32_t deviationPercentage;
    int32_t txPort, txPin;
    int32_t rxPort, rxPin;
    int32_t isIRWakeup;
    int32_t wakeupStablePeriod;
    int32_t wakeupDetectPeriod;
    int32_t wakeupStandByPeriod;
    int32_t wakeupPort, wakeupPin;
    int32_t wakeupDelayTime;
    int32_t debounceTime;
    int32_t workingMode;            // 1, or 2 (which forces both transceiver bits)
};
static_assert(sizeof(S_IROptionsEx) == 32 * 4);

class I_QxIROptionsExInfoMgr {
public:
    virtual void AssignOptions(const S_IROptionsEx* options) = 0;                               // 0
    // Reads the section (missing keys take their load defaults); a null file does nothing.
    virtual void Load(C_CUIniFile* ini) = 0;                                                    // 1
    // Writes the section (creating it); a null file does nothing.
    virtual void Save(C_CUIniFile* ini) = 0;                                                    // 2
    virtual void GetOptions(S_IROptionsEx* options) = 0;                                        // 3
    // Copies the record in; working mode 2 then forces transceiver bits 3.
    virtual void SetOptions(const S_IROptionsEx* options) = 0;                                  // 4
    virtual int32_t GetTransceiverBit0() = 0;                                                   // 5
    virtual int32_t GetTransceiverBit1() = 0;                                                   // 6
    virtual int32_t GetDataBit() = 0;                                                           // 7
    virtual int32_t GetTimerSelection() = 0;                                                    // 8
    virtual int32_t GetCarrierFreq() = 0;                                                       // 9
    virtual int32_t GetProtocolKDQ() = 0;                                                       // 10
    virtual int32_t GetProtocolImplementation() = 0;                                            // 11
    virtual int32_t GetParityMethod() = 0;                                                      // 12
    virtual int32_t GetCarrierTimerSelection() = 0;                                             // 13
    virtual int32_t GetModulation() = 0;                                                        // 14
    // Carrier-on and carrier-off durations of each part of a frame.
    virtual void GetBitFormatHead(int32_t* carry, int32_t* nonCarry) = 0;                       // 15
    virtual void GetBitFormatData0(int32_t* carry, int32_t* nonCarry) = 0;                      // 16
    virtual void GetBitFormatData1(int32_t* carry, int32_t* nonCarry) = 0;                      // 17
    virtual void GetBitFormatTailer(int32_t* carry, int32_t* nonCarry) = 0;                     // 18
    virtual int32_t GetTimerFrequency() = 0;                                                    // 19
    virtual int32_t GetBitFormatDeviationPercentage() = 0;                                      // 20
    virtual void GetTxPortPin(int32_t* port, int32_t* pin) = 0;                                 // 21
    virtual void GetRxPortPin(int32_t* port, int32_t* pin) = 0;                                 // 22
    // The durations in timer ticks: trunc(((d * frequency) mod 2^32) / 1,000,000 + 0.5).
    virtual void GetBitFormatHeadTicks(int32_t* carry, int32_t* nonCarry) = 0;                  // 23
    virtual void GetBitFormatData0Ticks(int32_t* carry, int32_t* nonCarry) = 0;                 // 24
    virtual void GetBitFormatData1Ticks(int32_t* carry, int32_t* nonCarry) = 0;                 // 25
    virtual void GetBitFormatTailerTicks(int32_t* carry, int32_t* nonCarry) = 0;                // 26
    // The ticks scaled by 1 + deviation/100 (High) or 1 - deviation/100 (Low); answer the scaled sum.
    virtual int32_t GetBitFormatHeadTicksHigh(int32_t* carry, int32_t* nonCarry) = 0;           // 27
    virtual int32_t GetBitFormatHeadTicksLow(int32_t* carry, int32_t* nonCarry) = 0;            // 28
    virtual int32_t GetBitFormatData0TicksHigh(int32_t* carry, int32_t* nonCarry) = 0;          // 29
    virtual int32_t GetBitFormatData0TicksLow(int32_t* carry, int32_t* nonCarry) = 0;           // 30
    virtual int32_t GetBitFormatData1TicksHigh(int32_t* carry, int32_t* nonCarry) = 0;          // 31
    virtual int32_t GetBitFormatData1TicksLow(int32_t* carry, int32_t* nonCarry) = 0;           // 32
    virtual int32_t GetBitFormatTailerTicksHigh(int32_t* carry, int32_t* nonCarry) = 0;         // 33
    virtual int32_t GetBitFormatTailerTicksLow(int32_t* carry, int32_t* nonCarry) = 0;          // 34
    virtual int32_t IsIRWakeup() = 0;                                                           // 35
    virtual int32_t GetIRWakeupStablePeriod() = 0;                                              // 36
    virtual int32_t GetIRWakeupDetectPeriod() = 0;                                              // 37
    virtual int32_t GetIRWakeupStandByPeriod() = 0;                                             // 38
    virtual void GetIRWakeupPortPin(int32_t* port, int32_t* pin) = 0;                           // 39
    virtual int32_t GetIRWakeupDelayTime() = 0;                                                 // 40
    virtual int32_t GetIRDebounceTime() = 0;                                                    // 41
    virtual ~I_QxIROptionsExInfoMgr() = default;                                                // 42
};

// Value categories of a protocol.
enum E_IRCategory : int {
    kIRCarrierFreq = 0,
    kIRTimerSelection = 1,
    kIRModulation = 2,
    kIRDataBit = 3,
    kIRParityMethod = 4,
    kIRCarrierTimerSelection = 5,
    kIRTimerFrequency = 6,
    kIRDeviation = 7,
};
// Pin kinds of a protocol.
enum E_IRPinKind : int { kIRTxPin = 0, kIRRxPin = 1, kIRWakeupPin = 2 };

// Flags of AdaptToOptions.
enum : int { kIRTimersChanged = 0x2, kIRFrequenciesChanged = 0x40 };
// Flags of CheckOptions.
enum : int {
    kIRUnknownEncoding = 0x1,
    kIRPartsOverlap = 0x2,
    kIRShortCarrierOff = 0x4,
    kIRFrameTooLong = 0x8,
    kIRHeadTooShort = 0x10,
};

// One protocol file: per category the allowed values with display names and a default, the pins
// for each kind, default bit formats.
class I_IRProtocol {
public:
    // Deletes the object.
    virtual void Release() = 0;                                                                 // 0
    virtual void Load(const char* path) = 0;                                                    // 1
    // 1 when every field is allowed; otherwise 0: mode 1 writes the defaults into the record and
    // goes on, other modes stop at the first field not allowed.
    virtual int NormalizeOptions(S_IROptionsEx* options, int mode) = 0;                         // 2
    virtual C_CUString GetPath() = 0;                                                           // 3
    virtual int32_t GetProtocolNumber() = 0;                                                    // 4
    virtual int32_t GetImplementation() = 0;                                                    // 5
    virtual C_CUString GetName() = 0;                                                           // 6
    virtual uint16_t GetValueCount(int category) = 0;                                           // 7
    // The entry's value and display name; past the end 0 and "#ERROR#".
    virtual int32_t GetValue(int category, uint16_t index, C_CUString* name) = 0;               // 8
    virtual uint16_t GetDefaultIndex(int category) = 0;                                         // 9
    virtual void GetDefaultBitFormat(int part, int32_t* carry, int32_t* nonCarry) = 0;          // 10
    virtual int SupportsCustomer(int32_t customerId) = 0;                                       // 11
    virtual int AdaptToOptions(int32_t clock, const S_IROptionsEx* options) = 0;                // 12
    virtual int32_t IsBitFormatEditable() = 0;                                                  // 13
    virtual int CheckOptions(int32_t clock, const S_IROptionsEx* options) = 0;                  // 14
    virtual int HasValue(int32_t value, int category) = 0;                                      // 15
    virtual int32_t GetEncodingKind() = 0;                                                      // 16
    virtual uint16_t GetPinCount(int kind) = 0;                                                 // 17
    virtual int GetPin(int kind, uint16_t index, int32_t* port, int32_t* pin, C_CUString* name) = 0;  // 18
    virtual int GetDefaultPin(int kind, int32_t* port, int32_t* pin, C_CUString* name) = 0;     // 19
    // Replaces the pin lists by the chip's pin groups, as the chip-information service reports them.
    virtual int LoadIOMap(const char* chipName) = 0;                                            // 20
    virtual ~I_IRProtocol() = default;                                                          // 21
};

// The protocols of the "IR" folder beside the program that the customer may use.
class I_IRProtocolInfoMgr {
public:
    virtual void Release() = 0;                                                                 // 0
    // Scans the folder; 0 when it holds no ".ir" file, else 1.
    virtual int Load(int32_t customerId) = 0;                                                   // 1
    virtual int32_t GetCustomerId() = 0;                                                        // 2
    // The number of protocols (scanning again first when there are none).
    virtual int GetCount() = 0;                                                                 // 3
    virtual I_IRProtocol* GetAt(uint16_t index) = 0;                                            // 4
    virtual I_IRProtocol* FindByNumber(int32_t protocolNumber, int32_t implementation) = 0;     // 5
    virtual I_IRProtocol* FindByName(const char* name) = 0;                                     // 6
    // For a new chip: scans again, then lets every protocol take the chip's pins. The count.
    virtual int SetChip(const char* chipName) = 0;                                              // 7
    virtual ~I_IRProtocolInfoMgr() = default;                                                   // 8
};
