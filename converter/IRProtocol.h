// The IR protocol library: C_IRProtocol reads one protocol file (".ir", an INI file with the
// section "IRProtocol") listing, per option, the allowed values with display names and a default
// index, the pins for transmit, receive and wake-up, and default bit-format durations; it checks
// and repairs an IR options record against those lists. C_IRProtocolInfoMgr keeps the protocols
// of the "IR" folder beside the program that admit the current customer.
//
//   [IRProtocol]
//   Protocol_KDQ=1            Protocol_Implementation=0      Name=NEC
//   CustomerID1=0             (0 admits every customer)
//   CarrierFreq1=38K, 38000   TimerSelection1=TMG0, eTIMER_TMG0    Modulation1=Low, eIR_MODULATION_LOW
//   DataBit1=32, 32           ParityMethod1=None, eIR_PARITY_NONE  CarrierTimerSelection1=T0, 1
//   BitFormatHead=9000, 4500  TimerFrequencyTxOnly1=38K, 38000     TxPin1=PA.0, 0, 0
//   DefaultCarrierFreq=0      IsBitFormatEditable=0
//
// Lists use numbered keys (key1, key2, ...); item fields are separated by "," or ";"; numbers
// are decimal, "0x"/"h" hexadecimal or "b" binary.
#pragma once

#include <string>
#include <vector>

#include "common/CUString.h"
#include "interfaces/IROptions.h"

class C_CUIniFile;

class C_IRProtocol : public I_IRProtocol {
public:
    // The program folder holds "IOMap.ini" and the chip-information component; empty: the
    // library's module folder.
    explicit C_IRProtocol(const std::string& programFolder = {});

    void Release() override { delete this; }
    void Load(const char* path) override;
    int NormalizeOptions(S_IROptionsEx* options, int mode) override;
    C_CUString GetPath() override { return m_path; }
    int32_t GetProtocolNumber() override { return m_protocolNumber; }
    int32_t GetImplementation() override { return m_implementation; }
    C_CUString GetName() override { return m_name; }
    uint16_t GetValueCount(int category) override;
    int32_t GetValue(int category, uint16_t index, C_CUString* name) override;
    uint16_t GetDefaultIndex(int category) override;
    void GetDefaultBitFormat(int part, int32_t* carry, int32_t* nonCarry) override;
    int SupportsCustomer(int32_t customerId) override;
    int AdaptToOptions(int32_t clock, const S_IROptionsEx* options) override;
    int32_t IsBitFormatEditable() override { return m_bitFormatEditable; }
    int CheckOptions(int32_t clock, const S_IROptionsEx* options) override;
    int HasValue(int32_t value, int category) override;
    int32_t GetEncodingKind() override { return m_encodingKind; }
    uint16_t GetPinCount(int kind) override;
    int GetPin(int kind, uint16_t index, int32_t* port, int32_t* pin, C_CUString* name) override;
    int GetDefaultPin(int kind, int32_t* port, int32_t* pin, C_CUString* name) override;
    int LoadIOMap(const char* chipName) override;

    struct S_Value {
        int32_t value;
        C_CUString name;
    };
    struct S_Pin {
        int32_t port;
        int32_t pin;
        C_CUString name;
    };
    // The reading of Load, from an INI file already open (the path stays as it was).
    void LoadFromIni(C_CUIniFile& ini);

    static constexpr int kCategoryCount = 8;
    static constexpr int kPinKindCount = 3;

    // The port numbers of "IOMap.ini" in a folder: port i of "IOPort" gets (i << 16) + (its
    // address - the address of port 0). Port names are kept as written.
    static std::vector<std::pair<std::string, int32_t>> ReadPortMap(const std::string& folder);

private:
    struct S_ValueList {
        std::vector<S_Value> entries;
        uint16_t defaultIndex = 0;
    };
    struct S_PinList {
        std::vector<S_Pin> entries;
        uint16_t defaultIndex = 0;
    };
    // The entry at the list's default index; an index past the end counts as 0. Null when empty.
    static const S_Value* DefaultEntry(const S_ValueList& list);
    static const S_Pin* DefaultEntry(const S_PinList& list);
    static bool Holds(const S_ValueList& list, int32_t value);
    static bool Holds(const S_PinList& list, int32_t port, int32_t pin);

    std::string m_programFolder;
    int32_t m_protocolNumber = 0;
    int32_t m_implementation = 0;
    C_CUString m_name;
    C_CUString m_path;
    std::vector<int32_t> m_customers;
    S_ValueList m_values[kCategoryCount];
    S_ValueList m_allTimers;
    S_ValueList m_frequenciesTxOnly;
    S_ValueList m_frequenciesRxEnabled;
    S_PinList m_pins[kPinKindCount];
    int32_t m_bitFormat[8] = {};  // head, data 0, data 1, tail; carrier-on then carrier-off
    int32_t m_bitFormatEditable = 0;
    int32_t m_encodingKind = 0;
};

class C_IRProtocolInfoMgr : public I_IRProtocolInfoMgr {
public:
    // The folder whose "IR" subfolder holds the protocol files; empty: the module folder.
    explicit C_IRProtocolInfoMgr(const std::string& programFolder = {});
    ~C_IRProtocolInfoMgr() override;
    C_IRProtocolInfoMgr(const C_IRProtocolInfoMgr&) = delete;
    C_IRProtocolInfoMgr& operator=(const C_IRProtocolInfoMgr&) = delete;

    void Release() override { delete this; }
    int Load(int32_t customerId) override;
    int32_t GetCustomerId() override { return m_customerId; }
    int GetCount() override;
    I_IRProtocol* GetAt(uint16_t index) override;
    I_IRProtocol* FindByNumber(int32_t protocolNumber, int32_t implementation) override;
    I_IRProtocol* FindByName(const char* name) override;
    int SetChip(const char* chipName) override;

    const std::string& GetProgramFolder() const { return m_programFolder; }

private:
    void Clear();

    std::string m_programFolder;
    std::vector<C_IRProtocol*> m_protocols;  // owned, in scan order
    int32_t m_customerId = 0;
    C_CUString m_chipName;
};
