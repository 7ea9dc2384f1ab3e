// The IR options: load defaults against construction values, the working mode, ticks with and
// without the deviation, and the protocol files' name tables.
#include <gtest/gtest.h>

#include "common/CUIniFile.h"
#include "converter/QxIROptionsExInfoMgr.h"

namespace {

// Copies the manager's current options out by value.
S_IROptionsEx Options(I_QxIROptionsExInfoMgr& mgr) {
    S_IROptionsEx o;
    mgr.GetOptions(&o);
    return o;
}

TEST(QxIROptionsExInfoMgr, ConstructionValuesAndLoadDefaultsDiffer) {
    C_QxIROptionsExInfoMgr mgr;
    S_IROptionsEx o = Options(mgr);
    EXPECT_EQ(o.transceiver, 0);
    EXPECT_EQ(o.deviationPercentage, 100);
    EXPECT_EQ(o.txPort, -1);
    EXPECT_EQ(o.parityMethod, -1);
    EXPECT_EQ(o.workingMode, 1);

    C_CUIniFile ini;
    ini.LoadText("[Other]\nx=1\n");
    // When the ini has no QxIROptionsEx section, Load applies its own defaults, which differ from
    // the constructor's. For example, transceiver becomes 3 instead of 0 and the deviation becomes
    // 0 instead of 100. Parity and protocol stay at -1.
    mgr.Load(&ini);
    o = Options(mgr);
    EXPECT_EQ(o.transceiver, 3);
    EXPECT_EQ(o.deviationPercentage, 0);
    for (int32_t v :
         {o.txPort, o.txPin, o.rxPort, o.rxPin, o.wakeupPort, o.wakeupPin, o.wakeupDelayTime, o.debounceTime})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(o.parityMethod, -1);
    EXPECT_EQ(o.protocolImplementation, -1);
    // A null ini leaves every option unchanged.
    mgr.Load(nullptr);  // nothing happens
    EXPECT_EQ(IROptionsEqual(Options(mgr), o), 1);
}

TEST(QxIROptionsExInfoMgr, WorkingModeAndTransceiverBits) {
    // Each row gives the loaded mode and transceiver, then the values Save writes. Modes 7 and 0
    // load as 1. Mode 2 loads transceiver 1 as it is, but Save writes 3 for it.
    struct Case {
        const char* text;
        int loadedMode, loadedTransceiver, savedMode, savedTransceiver;
    } cases[] = {
        {"WorkingMode=7\nIRTransceiver=1\n", 1, 1, 1, 1},
        {"WorkingMode=2\nIRTransceiver=1\n", 2, 1, 2, 3},
        {"WorkingMode=0\nIRTransceiver=2\n", 1, 2, 1, 2},
    };
    // Each case gets a fresh ini and manager, so no state carries over from the previous case.
    for (const Case& c : cases) {
        C_CUIniFile ini;
        ini.LoadText(std::string("[QxIROptionsEx]\n") + c.text);
        C_QxIROptionsExInfoMgr mgr;
        mgr.Load(&ini);
        EXPECT_EQ(Options(mgr).workingMode, c.loadedMode) << c.text;
        EXPECT_EQ(Options(mgr).transceiver, c.loadedTransceiver) << c.text;
        C_CUIniFile out;
        mgr.Save(&out);
        EXPECT_EQ(out.GetInt("QxIROptionsEx", "WorkingMode", -9), c.savedMode) << c.text;
        EXPECT_EQ(out.GetInt("QxIROptionsEx", "IRTransceiver", -9), c.savedTransceiver) << c.text;
    }
}

TEST(QxIROptionsExInfoMgr, SaveWritesEveryKeyAndLoadReadsItBack) {
    C_QxIROptionsExInfoMgr mgr;
    S_IROptionsEx o = Options(mgr);
    // Treats the 32 fields from dataBit onward as consecutive int32_t values. Filling them with
    // 100+i makes each saved key identifiable: BitFormatData1NsNonCarry reads 112, so it is the
    // field at offset 12, and Protocol_KDQ is at 15.
    int32_t* fields = &o.dataBit;
    for (int i = 0; i < 32; ++i) fields[i] = 100 + i;
    // The fill may have written any number here. Mode 1 loads back as written, whereas 7 would
    // come back as 1 and break the equality check below.
    o.workingMode = 1;
    mgr.SetOptions(&o);
    C_CUIniFile ini;
    mgr.Save(&ini);
    EXPECT_EQ(ini.GetKeyCount("QxIROptionsEx"), 32);
    EXPECT_EQ(ini.GetInt("QxIROptionsEx", "BitFormatData1NsNonCarry", 0), 112);
    EXPECT_EQ(ini.GetInt("QxIROptionsEx", "Protocol_KDQ", 0), 115);
    C_QxIROptionsExInfoMgr back;
    back.Load(&ini);
    EXPECT_EQ(IROptionsEqual(Options(back), o), 1);

    o.workingMode = 2;
    // AssignOptions with mode 2 forces the transceiver to 3, which sets both bits.
    back.AssignOptions(&o);
    EXPECT_EQ(Options(back).transceiver, 3);
    EXPECT_EQ(back.GetTransceiverBit0(), 1);
    EXPECT_EQ(back.GetTransceiverBit1(), 1);
}

TEST(QxIROptionsExInfoMgr, TicksWithAndWithoutDeviation) {
    C_QxIROptionsExInfoMgr mgr;
    S_IROptionsEx o = Options(mgr);
    o.timerFrequency = 38000;
    o.headCarry = 560;
    o.headNonCarry = 1690;
    o.deviationPercentage = 20;
    mgr.SetOptions(&o);
    int32_t on = 0, off = 0;
    // A duration in microseconds times the timer frequency, divided by 1e6 and rounded by adding
    // 0.5: 560*38000/1e6 = 21.28 gives 21, and 1690*38000/1e6 = 64.22 gives 64.
    mgr.GetBitFormatHeadTicks(&on, &off);
    EXPECT_EQ(on, 21);                                         // 21.28 + 0.5 truncated
    EXPECT_EQ(off, 64);                                        // 64.22 + 0.5
    // High scales each tick count by 1+20%: 21*1.2 = 25.2 gives 25, and 64*1.2 = 76.8 gives 76.
    // The sum 85*1.2 = 102 is returned.
    EXPECT_EQ(mgr.GetBitFormatHeadTicksHigh(&on, &off), 102);  // (21 + 64) * 1.2
    EXPECT_EQ(on, 25);
    EXPECT_EQ(off, 76);
    // Low scales by 1-20%: 21*0.8 = 16.8 gives 16, 64*0.8 = 51.2 gives 51, and 85*0.8 = 68.
    EXPECT_EQ(mgr.GetBitFormatHeadTicksLow(&on, &off), 68);
    EXPECT_EQ(on, 16);
    EXPECT_EQ(off, 51);
    // The product wraps at 2^32 as an unsigned number.
    EXPECT_EQ(DurationToTicks(65536, 65536), 0);
    EXPECT_EQ(DurationToTicks(-1, 1), 4295);
}

TEST(IRNameTables, SearchInOrderWithoutCase) {
    struct Case {
        int (*lookup)(const char*, int32_t*);
        const char* name;
        int found;
        int32_t value;
    } cases[] = {
        {LookupIRTimerName, "etimer_tmg0", 1, 32},
        {LookupIRTimerName, "eTIMER_FXF15", 1, 512},
        {LookupIRTimerName, "eTIMER_TM2", 0, -5},
        {LookupIRTimerName, nullptr, 0, -5},
        {LookupIRModulationName, "EIR_MODULATION_HIGH", 1, 2},
        {LookupIRModulationName, "eIR_MODULATION", 0, -5},
        {LookupIRParityName, "eIR_PARITY_DATARESERVED", 1, 0},
        {LookupIRParityName, "eir_parity_oddcheck", 1, 3},
    };
    for (const Case& c : cases) {
        // A lookup that finds nothing leaves the -5 preset untouched.
        int32_t value = -5;
        // Names match in full and without case. A mere prefix such as "eIR_MODULATION" fails, and
        // so does null.
        EXPECT_EQ(c.lookup(c.name, &value), c.found) << (c.name ? c.name : "null");
        EXPECT_EQ(value, c.value) << (c.name ? c.name : "null");
    }
}

}  // namespace
