// The IR protocol library on protocol files written here: reading (required keys, skipped
// items, defaults), customers, normalising and adapting an options record, the timing check,
// and the pins taken from "IOMap.ini" and the chip-information stand-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/ChipdexLoader.h"
#include "converter/IRProtocol.h"
#include "converter/QxIROptionsExInfoMgr.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// A complete protocol: every required key, two values per list.
constexpr const char* kFullProtocol = R"([IRProtocol]
Protocol_KDQ=0x10
Protocol_Implementation=2
CustomerID1=7
CustomerID2=9
Name=NEC
CarrierFreq1=38K, 38000
CarrierFreq2=40K, 40000
TimerSelection1=TMG0, etimer_tmg0
TimerSelection2=Bad, eTIMER_TM2
TimerSelection3=FXF13, eTIMER_FXF13
Modulation1=Low, eIR_MODULATION_LOW
Modulation2=Bogus, eIR_MODULATION_MID
DataBit1=32 bits, 32
DataBit2=16 bits, 10000b
ParityMethod1=None, eIR_PARITY_NONE
ParityMethod2=Even, eIR_PARITY_EVENCHECK
CarrierTimerSelection1=T0, 5
CarrierTimerSelection2=T1
BitFormatHead=9000, 4500
BitFormatData0=560, 560
BitFormatData1=560, 1690
BitFormatTailer=560, 40000
TimerFrequencyTxOnly1=2K, 2000
TimerFrequencyTxOnly2=38K, 38000
TimerFrequencyRxEnabled1=76K, 76000
BitFormatDeviationPercentage1=20%, 20
IsBitFormatEditable=0
TxPin1=PA.0, 0, 0
TxPin2=PA.1, 0, 1
RxPin1=PB.4, 0x10020, 4
IRWakeupPin1=PB.5, 0x10020, 5
DefaultCarrierFreq=1
DefaultModulation=0
DefaultDataBit=9
DefaultTxPin=1
DefaultTimerFrequencyTxOnly=1
)";

// Each test gets a fresh temporary folder, and Load writes protocol files into its "IR" subfolder.
class IRProtocolTest : public ::testing::Test {
protected:
    // Writes a protocol file into the folder's "IR" subfolder and loads it.
    C_IRProtocol& Load(const std::string& text, const char* name = "p.ir") {
        // The folder is created only if needed, so one test can write several protocols into it.
        std::filesystem::create_directories(dir_.path() / "IR");
        WriteFileText(dir_.file(std::string("IR/") + name), text);
        // The protocol is built on the folder root, where the tests below put IOMap.ini and the
        // chip files that ReadPortMap and LoadIOMap read. Each Load destroys the protocol that the
        // previous call returned, so a returned reference stays valid only until the next Load.
        protocol_ = std::make_unique<C_IRProtocol>(dir_.path().string());
        protocol_->Load(dir_.file(std::string("IR/") + name).c_str());
        return *protocol_;
    }
    // Renders a category as "name=value" pairs in list order, joined by spaces, for example
    // "38K=38000 40K=40000". An empty category gives "".
    std::string Values(C_IRProtocol& p, int category) {
        std::string out;
        for (uint16_t i = 0; i < p.GetValueCount(category); ++i) {
            C_CUString name;
            int32_t value = p.GetValue(category, i, &name);
            out += (out.empty() ? "" : " ") + name + "=" + std::to_string(value);
        }
        return out;
    }
    // Renders each pin as name@port:pin, with the port in decimal, so 0x10020 appears as 65568.
    std::string Pins(C_IRProtocol& p, int kind) {
        std::string out;
        for (uint16_t i = 0; i < p.GetPinCount(kind); ++i) {
            int32_t port, pin;
            C_CUString name;
            p.GetPin(kind, i, &port, &pin, &name);
            out += (out.empty() ? "" : " ") + name + "@" + std::to_string(port) + ":" + std::to_string(pin);
        }
        return out;
    }

    TempDir dir_;
    std::unique_ptr<C_IRProtocol> protocol_;
};

// In kFullProtocol the reader drops TimerSelection2 and Modulation2 from their lists. The
// lower-case "etimer_tmg0" still resolves to 32, "10000b" is read as 16, and
// CarrierTimerSelection2, which has no value, gets 0.
TEST_F(IRProtocolTest, ReadsEveryListSkippingUnknownNames) {
    C_IRProtocol& p = Load(kFullProtocol);
    // Protocol_KDQ=0x10 is read as hexadecimal, giving 16.
    EXPECT_EQ(p.GetProtocolNumber(), 16);
    EXPECT_EQ(p.GetImplementation(), 2);
    EXPECT_EQ(p.GetName(), "NEC");
    EXPECT_EQ(p.GetPath(), dir_.file("IR/p.ir"));
    EXPECT_EQ(Values(p, kIRCarrierFreq), "38K=38000 40K=40000");
    EXPECT_EQ(Values(p, kIRTimerSelection), "TMG0=32 FXF13=256");
    EXPECT_EQ(Values(p, kIRModulation), "Low=1");
    EXPECT_EQ(Values(p, kIRDataBit), "32 bits=32 16 bits=16");
    EXPECT_EQ(Values(p, kIRParityMethod), "None=1 Even=2");
    EXPECT_EQ(Values(p, kIRCarrierTimerSelection), "T0=5 T1=0");
    // The timer-frequency category stays empty after Load; AdaptToOptions fills it.
    EXPECT_EQ(Values(p, kIRTimerFrequency), "");
    EXPECT_EQ(Values(p, kIRDeviation), "20%=20");
    EXPECT_EQ(Pins(p, kIRTxPin), "PA.0@0:0 PA.1@0:1");
    EXPECT_EQ(Pins(p, kIRWakeupPin), "PB.5@65568:5");
    // DefaultCarrierFreq=1 is returned as written.
    EXPECT_EQ(p.GetDefaultIndex(kIRCarrierFreq), 1);
    EXPECT_EQ(p.GetDefaultIndex(9), 0);
    int32_t on, off;
    p.GetDefaultBitFormat(1, &on, &off);
    // Index 1 is BitFormatData0, 560 on and 560 off, so the sum is 1120. Index 4 lies past the
    // four bit formats and gives zeros.
    EXPECT_EQ(on + off, 1120);
    p.GetDefaultBitFormat(4, &on, &off);
    EXPECT_EQ(on + off, 0);
    // HasValue searches only the named category: 40000 is a carrier frequency, but it is not a
    // data-bit value.
    EXPECT_EQ(p.HasValue(40000, kIRCarrierFreq), 1);
    EXPECT_EQ(p.HasValue(40000, kIRDataBit), 0);

    C_CUString name;
    // Index 2 lies past the two carrier frequencies, so 0 comes back and the name is set to
    // "#ERROR#".
    EXPECT_EQ(p.GetValue(kIRCarrierFreq, 2, &name), 0);
    EXPECT_EQ(name, "#ERROR#");
    int32_t port = 5, pin = 5;
    // The only receive pin is at index 0. Asking for index 1 writes zero over the 5s passed in for
    // both port and pin.
    EXPECT_EQ(p.GetPin(kIRRxPin, 1, &port, &pin, &name), 0);
    EXPECT_EQ(port + pin, 0);
    EXPECT_EQ(name, "#ERROR#");
    // DefaultTxPin=1 picks the second transmit pin, PA.1.
    EXPECT_EQ(p.GetDefaultPin(kIRTxPin, &port, &pin, &name), 1);
    EXPECT_EQ(name, "PA.1");
    EXPECT_EQ(p.GetDefaultPin(3, &port, &pin, &name), 0);
}

// CustomerID1=0 admits any id. Otherwise only the listed ids are admitted, and a file without any
// CustomerID key admits none, not even 0.
TEST_F(IRProtocolTest, CustomersAdmitted) {
    struct Case {
        const char* customers;
        int32_t id;
        int admitted;
    } cases[] = {
        {"CustomerID1=0\n", 12345, 1},
        {"CustomerID1=7\nCustomerID2=9\n", 9, 1},
        {"CustomerID1=7\nCustomerID2=9\n", 8, 0},
        {"", 0, 0},  // no CustomerID key: nobody
    };
    for (const Case& c : cases) {
        // Only the customer lines vary between the cases.
        C_IRProtocol& p = Load(std::string("[IRProtocol]\nProtocol_KDQ=1\nProtocol_Implementation=1\n") + c.customers +
                               "Name=X\nCarrierFreq1=a,1\n");
        EXPECT_EQ(p.SupportsCustomer(c.id), c.admitted) << c.customers << c.id;
    }
}

TEST_F(IRProtocolTest, AMissingRequiredKeyEndsTheReading) {
    std::string text = kFullProtocol;
    // Removes both Modulation lines, everything from "Modulation1=" up to "DataBit1=".
    text.erase(text.find("Modulation1="), text.find("DataBit1=") - text.find("Modulation1="));
    C_IRProtocol& p = Load(text);
    // Lists read before the missing key keep their values. Everything after it stays empty or
    // zero, the defaults and bit formats included.
    EXPECT_EQ(Values(p, kIRCarrierFreq), "38K=38000 40K=40000");
    EXPECT_EQ(Values(p, kIRTimerSelection), "TMG0=32 FXF13=256");
    EXPECT_EQ(p.GetValueCount(kIRDataBit), 0);
    EXPECT_EQ(p.GetValueCount(kIRParityMethod), 0);
    EXPECT_EQ(p.GetPinCount(kIRTxPin), 0);
    EXPECT_EQ(p.GetDefaultIndex(kIRCarrierFreq), 0);
    int32_t on, off;
    p.GetDefaultBitFormat(0, &on, &off);
    EXPECT_EQ(on, 0);

    // A default-constructed protocol that loads a file which is not there admits no customer and
    // reports an empty path.
    C_IRProtocol missing;
    missing.Load(dir_.file("none.ir").c_str());
    EXPECT_EQ(missing.SupportsCustomer(0), 0);
    EXPECT_EQ(missing.GetPath(), "");
}

// A record whose every value and pin pair appears in kFullProtocol: PA.1 for transmit, PB.4 for
// receive and PB.5 for wakeup.
S_IROptionsEx Listed() {
    S_IROptionsEx o;
    InitIROptions(o);
    o.carrierFreq = 38000;
    o.timerSelection = 32;
    o.modulation = 1;
    o.dataBit = 32;
    o.parityMethod = 1;
    o.carrierTimerSelection = 5;
    o.timerFrequency = 12345;  // category 6 is empty until AdaptToOptions
    o.deviationPercentage = 20;
    o.txPort = 0, o.txPin = 1;
    o.rxPort = 0x10020, o.rxPin = 4;
    o.wakeupPort = 0x10020, o.wakeupPin = 5;
    return o;
}

TEST_F(IRProtocolTest, NormalizeOptions) {
    C_IRProtocol& p = Load(kFullProtocol);
    S_IROptionsEx o = Listed();
    EXPECT_EQ(p.NormalizeOptions(&o, 0), 1);
    EXPECT_EQ(o.headCarry, 9000);  // the bit format is not editable: defaults written
    EXPECT_EQ(o.tailNonCarry, 40000);

    // Mode 0 stops at the first value not listed and leaves the record as it was.
    o = Listed();
    // Modulation 2 is not listed (the Bogus item was dropped), and 7 is not a listed data-bit
    // count.
    o.modulation = 2;
    o.dataBit = 7;
    S_IROptionsEx before = o;
    EXPECT_EQ(p.NormalizeOptions(&o, 0), 0);
    EXPECT_EQ(IROptionsEqual(o, before), 1);

    // Mode 1 writes the defaults (a default index past the end counts as 0) and goes on.
    EXPECT_EQ(p.NormalizeOptions(&o, 1), 0);
    // DefaultModulation=0 gives Low=1. DefaultDataBit=9 lies past the two entries, so index 0
    // gives 32. The call still returns 0 because unlisted values were found.
    EXPECT_EQ(o.modulation, 1);
    EXPECT_EQ(o.dataBit, 32);
    EXPECT_EQ(o.headNonCarry, 4500);

    // Pins: a listed pair passes; an unlisted transmit pin takes the default pin.
    o = Listed();
    o.txPin = 7;
    EXPECT_EQ(p.NormalizeOptions(&o, 1), 0);
    // DefaultTxPin=1 gives PA.1, so the pin becomes 1.
    EXPECT_EQ(o.txPin, 1);
}

TEST_F(IRProtocolTest, AWakeupPinIsFreeWhileNoReceivePinIsListed) {
    std::string text = kFullProtocol;
    // Removes only the RxPin1 line, so the file lists no receive pin.
    text.erase(text.find("RxPin1="), text.find("IRWakeupPin1=") - text.find("RxPin1="));
    C_IRProtocol& p = Load(text);
    S_IROptionsEx o = Listed();
    o.wakeupPin = 99;
    // Neither the wakeup pin 99 nor Listed's receive pair PB.4 is listed, yet the record passes.
    EXPECT_EQ(p.NormalizeOptions(&o, 0), 1);
}

TEST_F(IRProtocolTest, AdaptToOptionsKeepsDividedTimersOnlyForAnExactListedFrequency) {
    struct Case {
        int32_t clock;
        int32_t transceiver;
        const char* timers;
        const char* frequencies;
        int flags;
    } cases[] = {
        {16384000, 1, "TMG0=32 FXF13=256", "2K=2000 38K=38000", 0x40},
        {16384001, 1, "TMG0=32", "2K=2000 38K=38000", 0x42},
        {16384000, 2, "TMG0=32", "76K=76000", 0x42},
        {16384000, 0, "TMG0=32 FXF13=256", "", 0},
    };
    // Transceiver 1 fills category 6 from the TxOnly list, transceiver 2 from the RxEnabled list,
    // and transceiver 0 leaves it empty. FXF13 stays only where clock / 8192 equals a listed
    // frequency exactly: 16384000 / 8192 = 2000 matches 2K, 16384001 does not divide evenly, and
    // the RxEnabled list holds only 76000. The 0x02 bit is set in the cases where FXF13 is
    // dropped.
    for (const Case& c : cases) {
        C_IRProtocol& p = Load(kFullProtocol);
        S_IROptionsEx o = Listed();
        o.transceiver = c.transceiver;
        EXPECT_EQ(p.AdaptToOptions(c.clock, &o), c.flags) << c.clock << "/" << c.transceiver;
        EXPECT_EQ(Values(p, kIRTimerSelection), c.timers) << c.clock << "/" << c.transceiver;
        EXPECT_EQ(Values(p, kIRTimerFrequency), c.frequencies) << c.clock << "/" << c.transceiver;
    }
    // A record timer of 256 narrows category 6 to clock / 8192.
    C_IRProtocol& p = Load(kFullProtocol);
    S_IROptionsEx o = Listed();
    o.transceiver = 1;
    o.timerSelection = 256;
    EXPECT_EQ(p.AdaptToOptions(16384000, &o), 0x40);
    EXPECT_EQ(Values(p, kIRTimerFrequency), "2K=2000");
    // After narrowing, the default index falls back to 0, the only entry left, even though the
    // file's DefaultTimerFrequencyTxOnly is 1.
    EXPECT_EQ(p.GetDefaultIndex(kIRTimerFrequency), 0);
    EXPECT_EQ(p.AdaptToOptions(16384000, &o), 0);  // nothing changes a second time
}

TEST_F(IRProtocolTest, CheckOptionsFlags) {
    // Durations in microseconds at a 1 MHz timer are ticks.
    struct Case {
        const char* name;
        int32_t head[2], data0[2], data1[2], tail[2];
        int32_t parity, deviation, clock;
        int flags, kind;
    } cases[] = {
        {"pulse distance, long tail", {9000, 4500}, {560, 560}, {560, 1690}, {560, 100000}, 1, 0, 16000000, 0, 1},
        {"mirrored symbols", {9000, 4500}, {560, 1690}, {1690, 560}, {560, 100000}, 1, 0, 16000000, 0, 0},
        {"unknown encoding", {9000, 4500}, {560, 1690}, {600, 700}, {560, 100000}, 1, 0, 16000000, 0x1, -1},
        {"short carrier-off", {9000, 4500}, {560, 2}, {560, 1690}, {560, 100000}, 1, 0, 16000000, 0x4, 1},
        {"frame longer than the tail gap", {9000, 4500}, {560, 560}, {560, 1690}, {560, 5000}, 1, 0, 16000000, 0x8, 1},
        {"tolerance windows meet", {9000, 4500}, {560, 560}, {560, 600}, {560, 100000}, 1, 20, 16000000, 0x2, 1},
        {"head shorter than 8192 clocks", {100, 100}, {560, 560}, {560, 1690}, {560, 100000}, 1, 0, 16000000, 0x10, 1},
        {"even parity adds one symbol", {9000, 4500}, {560, 560}, {560, 1690}, {560, 87000}, 2, 0, 16000000, 0x8, 1},
        {"no parity fits the same gap", {9000, 4500}, {560, 560}, {560, 1690}, {560, 87000}, 1, 0, 16000000, 0, 1},
    };
    // One protocol serves all cases. Each case rebuilds its record from Listed with the timer at 1
    // MHz and 32 data bits, so no change carries over.
    C_IRProtocol& p = Load(kFullProtocol);
    for (const Case& c : cases) {
        S_IROptionsEx o = Listed();
        o.timerFrequency = 1000000;
        o.dataBit = 32;
        o.headCarry = c.head[0], o.headNonCarry = c.head[1];
        o.data0Carry = c.data0[0], o.data0NonCarry = c.data0[1];
        o.data1Carry = c.data1[0], o.data1NonCarry = c.data1[1];
        o.tailCarry = c.tail[0], o.tailNonCarry = c.tail[1];
        o.parityMethod = c.parity;
        o.deviationPercentage = c.deviation;
        // In the tolerance row, 560 and 600 at 20% span 448 to 672 and 480 to 720, which overlap.
        // The short head of 100 + 100 us is 3200 clocks at 16 MHz, under 8192. The two rows with
        // an 87000 gap differ only in parity, so the 0x8 there comes from the parity symbol.
        EXPECT_EQ(p.CheckOptions(c.clock, &o), c.flags) << c.name;
        // The rows with equal carrier parts report 1, the mirrored pair reports 0, and the
        // unrelated pair reports -1 together with flag 0x1.
        EXPECT_EQ(p.GetEncodingKind(), c.kind) << c.name;
    }
}

TEST_F(IRProtocolTest, IOMapNumbersPortsFromTheFirstAddress) {
    WriteFileText(dir_.file("IOMap.ini"), "[Register Mapping]\nIOPort=PA, PB\nPA=0x40\nPB=0x60\n");
    // Ports are numbered in IOPort order. Here PA gives 0 and PB gives (1 << 16) + (0x60 - 0x40) =
    // 0x10020.
    auto ports = C_IRProtocol::ReadPortMap(dir_.path().string());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], (std::pair<std::string, int32_t>("PA", 0)));
    EXPECT_EQ(ports[1], (std::pair<std::string, int32_t>("PB", 0x10020)));
    // A folder without IOMap.ini gives an empty list.
    EXPECT_TRUE(C_IRProtocol::ReadPortMap(dir_.file("none")).empty());

    // A long list is walked once (40 k ports took minutes when each was looked up from the start).
    std::string list = "[Register Mapping]\nIOPort=";
    // The list ends with a comma, and the trailing empty entry is not counted, so exactly 40000
    // ports come back.
    for (int i = 0; i < 40000; ++i) list += "P" + std::to_string(i) + ",";
    WriteFileText(dir_.file("IOMap.ini"), list + "\nP1=4\n");
    ports = C_IRProtocol::ReadPortMap(dir_.path().string());
    ASSERT_EQ(ports.size(), 40000u);
    EXPECT_EQ(ports[39999], (std::pair<std::string, int32_t>("P39999", (39999 << 16))));
    // Only P1 has an address, and it becomes (1 << 16) + 4. Ports without an address get index <<
    // 16 alone.
    EXPECT_EQ(ports[1], (std::pair<std::string, int32_t>("P1", (1 << 16) + 4)));
}

TEST_F(IRProtocolTest, LoadIOMapTakesTheChipsPinGroups) {
    // The chip-information cache is released before and after the test, so this test's Chipdex
    // files are read fresh.
    C_ChipdexLoader::ReleaseCache();
    // The chip-information library is copied from the build's binary folder into the project
    // folder, beside Chipdex.cfg.
    std::filesystem::copy_file(testing_support::BinDir() + "/Chipdex.so", dir_.file("Chipdex.so"));
    WriteFileText(dir_.file("Chipdex.cfg"),
                  "[Chip_Info]\nChipSeries1=S\n[S]\nChipItemList1=L\n[L]\nChipItem1=KX1\n"
                  "[KX1]\nChipItemProgramInfoSection=KX1_Prog\n"
                  "[KX1_Prog]\nTxPinGroup1=PA, 2, 3\nTxPinGroup2=PC, 0, 1\n"
                  "WakeupPinGroup1=PB, 6, 6\n");
    WriteFileText(dir_.file("IOMap.ini"), "[Register Mapping]\nIOPort=PA, PB\nPA=0x40\nPB=0x60\n");
    C_IRProtocol& p = Load(kFullProtocol);
    // An unknown chip returns 0 and leaves the file's pins in place.
    EXPECT_EQ(p.LoadIOMap("OTHER"), 0);
    EXPECT_EQ(Pins(p, kIRTxPin), "PA.0@0:0 PA.1@0:1");
    // Each pin group gives a port and a first and last pin: "PA, 2, 3" yields PA.2 and PA.3, and
    // "PB, 6, 6" yields only PB.6.
    EXPECT_EQ(p.LoadIOMap("KX1"), 1);
    EXPECT_EQ(Pins(p, kIRTxPin), "PA.2@0:2 PA.3@0:3");  // PC is not in IOMap.ini: left out
    EXPECT_EQ(Pins(p, kIRRxPin), "PB.4@65568:4");       // no groups: the file's pins stay
    EXPECT_EQ(Pins(p, kIRWakeupPin), "PB.6@65568:6");
    int32_t port, pin;
    C_CUString name;
    p.GetDefaultPin(kIRTxPin, &port, &pin, &name);
    // The default transmit pin is now the first of the new list, not the second one that
    // DefaultTxPin=1 chose from the file's pins.
    EXPECT_EQ(name, "PA.2");
    C_ChipdexLoader::ReleaseCache();
}

TEST_F(IRProtocolTest, TheManagerScansTheIRFolderForTheCustomer) {
    // The folder has no "IR" subfolder yet, so the manager finds nothing.
    C_IRProtocolInfoMgr empty(dir_.path().string());
    EXPECT_EQ(empty.Load(1), 0);
    EXPECT_EQ(empty.GetCount(), 0);

    // Load only writes the files here. Names ending in ".ir" count in either letter case, c.txt
    // does not, and a folder named d.ir is skipped.
    Load(kFullProtocol, "b.IR");
    std::string other = kFullProtocol;
    // 13, 8 and 25 are the lengths of the replaced texts. a.ir becomes RC5, implementation 3, open
    // to every customer.
    other.replace(other.find("CustomerID1=7"), 13, "CustomerID1=0");
    other.replace(other.find("Name=NEC"), 8, "Name=RC5");
    other.replace(other.find("Protocol_Implementation=2"), 25, "Protocol_Implementation=3");
    Load(other, "a.ir");
    Load(kFullProtocol, "c.txt");
    std::filesystem::create_directories(dir_.path() / "IR" / "d.ir");

    C_IRProtocolInfoMgr mgr(dir_.path().string());
    // Customer 9 matches b.IR's CustomerID2 and a.ir's 0. a.ir comes first, so GetAt(0) is RC5.
    EXPECT_EQ(mgr.Load(9), 1);
    EXPECT_EQ(mgr.GetCustomerId(), 9);
    ASSERT_EQ(mgr.GetCount(), 2);
    EXPECT_EQ(mgr.GetAt(0)->GetName(), "RC5");
    EXPECT_EQ(mgr.GetAt(2), nullptr);
    // Lookup by name ignores case. Lookup by number needs both the protocol number 16 and the
    // implementation.
    EXPECT_EQ(mgr.FindByName("nec"), mgr.GetAt(1));
    EXPECT_EQ(mgr.FindByNumber(16, 3), mgr.GetAt(0));
    EXPECT_EQ(mgr.FindByNumber(16, 4), nullptr);
    // Loading again replaces the earlier list rather than adding to it.
    EXPECT_EQ(mgr.Load(8), 1);
    EXPECT_EQ(mgr.GetCount(), 1);  // only the protocol open to every customer
}

}  // namespace
