// The Cadenscript settings: load defaults, the save with KDQVersion and the stale pin item, the
// low-voltage levels, pin lists by type, and compare/copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CUIniFile.h"
#include "converter/CadenscriptInfoMgr.h"
#include "converter/SynthLibConfigInfoMgr.h"
#include "platform/ProfileFile.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// Empties a reused list, refills it and returns its address, so one list can feed several setters
// in a row; the test relies on each setter taking its values before the next call clears the list.
C_CUElementList<int32_t>* List(C_CUElementList<int32_t>& list, std::vector<int32_t> values) {
    list.RemoveAll();
    for (int32_t v : values) list.Add(v, nullptr);
    return &list;
}

// Each test gets its own temporary folder, passed as the program folder; Save looks there for
// Tarn.cfg. The manager is tied to a separate synth-library settings object.
class CadenscriptTest : public ::testing::Test {
protected:
    TempDir dir_;
    C_SynthLibConfigInfoMgr synth_;
    // Declared after dir_ and synth_ because members are built in declaration order and this
    // initializer reads both.
    C_CadenscriptInfoMgr script_{&synth_, dir_.path().string()};

    // Sets something in every family and most settings.
    void Fill(C_CadenscriptInfoMgr& s) {
        s.SetKeyMatrixInputPinNum(2);
        s.SetKeyMatrixOutputPinNum(1);
        s.SetADCPinNum(1);
        s.SetModePinNum(1);
        s.SetDirectTriggerNum(1);
        s.SetOutputPinNum(1);
        s.SetEventNum(9);
        s.SetInstrumentNum(4);
        s.SetDefaultSampleRate(16000);
        s.SetDefaultVolume(3, 4);
        s.SetSystemClockFrequency(8000000);
        s.SetSpeakerTypeValue(2);
        s.SetExtIndirectJumpTableSize(64);
        s.SetOptionalFunctionFlag(0x11);
        // Two ranges are added, so a save followed by a load must keep both their count and their
        // order.
        s.AddRandomRange(1, 5);
        s.AddRandomRange(10, 20);
        C_CUStringList names;
        names.Add("K1");
        names.Add("K2");
        s.SetKeyMatrixNames(&names);
        C_CUElementList<int32_t> a, b, c;
        s.SetKeyMatrixDebounceTimes(&names, List(a, {7, 8}));
        s.SetDirectTriggerDebounceTimes(&names, List(a, {9}));
        s.SetADCConversionRates(&names, List(a, {100, 200}));
        int32_t modeValue = 12;
        // The debounce time goes in by pointer together with a name; a later test shows that only
        // the value takes part in equality.
        s.SetModePinDebounceTime("Mode", &modeValue);
        s.SetSynthesisLibrary("Lib");
        s.SetVolumeMeterPinNum(2);
        s.SetVolumeMeterLevels(List(a, {30, 60}));
        s.SetVolumeMeterLEDOnValue(0);
        s.SetEnableSIM(1);
        s.SetUserTimerType(1);
        s.SetAuxValue3(5);
        s.SetKQUsedRamSize(100);
        s.SetKQUsedStackSize(20);
        s.SetSpeechAmplitudeTimerType(2);
        s.SetUserFunctionCallLevel(4);
        s.SetUserDefinedPinInfo(1);
        s.SetUserDefinedKeyMatrixPins(List(a, {1, 2}), List(b, {0, 0}), List(c, {3, 4}));
        s.SetUserDefinedDirectTriggerPins(List(a, {1}), List(b, {5}));
        s.SetUserDefinedModePins(List(a, {1}), List(b, {6}));
        s.SetUserDefinedOutputPins(List(a, {2, 2, 2}), List(b, {0, 1, 2}));
        s.SetUserDefinedADCPins(List(a, {3}), List(b, {7}));
        s.SetADCChannelPins(List(a, {0}), List(b, {3}), List(c, {1}));
        s.SetExtMemoryChipSelectPinNum(5);
        s.SetKeyPadDetectDelay(3);
        s.SetScanDelayCount(2);
        s.SetEnableLVDDetect(1);
        s.SetLVDDetectDebounceItemIndex(2);
        s.SetLVDExternal(1);
        s.SetLVRCountEnteringSleep(4);
        s.SetLVDLevelMask(0x12);
        // The fields in order are ADC channel, threshold, clap detection and level number, then
        // the four levels; the load-defaults test reads them back in the same order.
        S_PowerDetect pd = {2, 30, 1, 3, {1, 2, 3, 4}};
        s.SetPowerDetect(&pd);
        S_IROptionsEx ir;
        // The IR options are read, changed in one field and written back whole, so every other
        // field keeps the manager's own value.
        s.GetIROptionsEx()->GetOptions(&ir);
        ir.carrierFreq = 38000;
        s.GetIROptionsEx()->SetOptions(&ir);
        C_KeyEntryMapAction entry("KEY1", "Play");
        s.AddKeyEntryMapAction(&entry);
    }
};

TEST_F(CadenscriptTest, AFileWithoutTheSectionLoadsTheLoadDefaults) {
    EXPECT_EQ(script_.GetUserTimerType(), 0);  // construction values first
    EXPECT_EQ(script_.GetVolumeMeterLEDOnValue(), 0);
    C_CUIniFile ini;
    // The ini has only a section other than CadenscriptInfo. Load still succeeds and puts in its
    // own defaults, which differ from the constructor's: timer type 0 becomes 3 and the LED-on
    // value 0 becomes 1.
    ini.LoadText("[Other]\nx=1\n");
    EXPECT_EQ(script_.Load(&ini), 1);
    EXPECT_EQ(script_.GetUserFunctionCallLevel(), 2);
    EXPECT_EQ(script_.GetUserTimerType(), 3);
    EXPECT_EQ(script_.GetScanDelayCount(), 1);
    EXPECT_EQ(script_.GetVolumeMeterLEDOnValue(), 1);
    EXPECT_EQ(script_.GetSpeechAmplitudeTimerType(), 3);
    S_PowerDetect pd;
    script_.GetPowerDetect(&pd);
    EXPECT_EQ(std::vector<int32_t>({pd.adcChannel, pd.threshold, pd.clapDetection, pd.levelNumber, pd.levels[0],
                                    pd.levels[1], pd.levels[2], pd.levels[3]}),
              std::vector<int32_t>({1, 25, 0, 4, 0, 0, 0, 0}));
    // A null ini makes Load return 0.
    EXPECT_EQ(script_.Load(nullptr), 0);
}

TEST_F(CadenscriptTest, SaveWritesKDQVersionAndDropsTheStalePinItemInMemoryAndOnDisk) {
    // Tarn.cfg in the program folder supplies the version that Save copies into the Project
    // section.
    WriteFileText(dir_.file("Tarn.cfg"), "[IDESystem]\nKDQVersion=3.2.1\n");
    const std::string path = dir_.file("proj.cfg");
    // The file holds a third key-matrix item, as a save with more pins would leave. Saving two
    // pins must lower the count to 2 and erase all three keys of item 3.
    WriteFileText(path,
                  "[CadenscriptInfo]\nUserDefinedKeyMatrixInfoNum=3\nUserDefinedKeyMatrixInfo3_KeyOrder=9\n"
                  "UserDefinedKeyMatrixInfo3_PortIndex=9\nUserDefinedKeyMatrixInfo3_PinIndex=9\n");
    C_CUIniFile ini(path.c_str());
    ASSERT_EQ(ini.Open(), 1);
    C_CUElementList<int32_t> a, b, c;
    script_.SetUserDefinedKeyMatrixPins(List(a, {1, 2}), List(b, {0, 0}), List(c, {3, 4}));
    EXPECT_EQ(script_.Save(&ini), 1);

    EXPECT_STREQ(ini.GetString("Project", "KDQVersion", 0, 0), "3.2.1");
    EXPECT_EQ(ini.GetInt("CadenscriptInfo", "UserDefinedKeyMatrixInfoNum", 0), 2);
    // Item 2 holds the second pin index given, 4, so items are numbered from 1.
    EXPECT_EQ(ini.GetInt("CadenscriptInfo", "UserDefinedKeyMatrixInfo2_PinIndex", 0), 4);
    EXPECT_EQ(ini.GetInt("CadenscriptInfo", "UserDefinedKeyMatrixInfo1_KeyOrder", 0), 1);
    // Each stale key is checked twice. The in-memory ini must give an empty string, and a fresh
    // read of the file must show the key gone, so Save removed it on disk too.
    for (const char* field : {"_KeyOrder", "_PortIndex", "_PinIndex"}) {
        std::string key = std::string("UserDefinedKeyMatrixInfo3") + field;
        EXPECT_STREQ(ini.GetString("CadenscriptInfo", key.c_str(), 0, 0), "") << key;
        C_ProfileFile disk;
        ASSERT_TRUE(disk.Load(path));
        EXPECT_FALSE(disk.HasKey("CadenscriptInfo", key.c_str())) << key;
    }
    // Without Tarn.cfg the version is empty.
    TempDir other;
    C_CadenscriptInfoMgr bare(&synth_, other.path().string());
    C_CUIniFile memory;
    EXPECT_EQ(bare.Save(&memory), 1);
    // Without Tarn.cfg in its folder, the manager still saves successfully and writes an empty
    // version.
    EXPECT_STREQ(memory.GetString("Project", "KDQVersion", 0, 0), "");
}

TEST_F(CadenscriptTest, SaveThenLoadGivesAnEqualObject) {
    Fill(script_);
    C_CUIniFile ini;
    ASSERT_EQ(script_.Save(&ini), 1);
    C_SynthLibConfigInfoMgr synth;
    C_CadenscriptInfoMgr loaded(&synth, dir_.path().string());
    ASSERT_EQ(loaded.Load(&ini), 1);
    // The key-entry map, the third auxiliary value and the IR options are not in this section.
    loaded.SetAuxValue3(5);
    C_KeyEntryMapAction entry("KEY1", "Play");
    loaded.AddKeyEntryMapAction(&entry);
    loaded.GetIROptionsEx()->AssignOptions(nullptr);
    S_IROptionsEx ir;
    script_.GetIROptionsEx()->GetOptions(&ir);
    loaded.GetIROptionsEx()->SetOptions(&ir);
    // Compared in both directions with the pin flag set, so the pin lists must match as well.
    EXPECT_EQ(loaded.IsEqual(0, &script_, 1), 1);
    EXPECT_EQ(script_.IsEqual(0, &loaded, 1), 1);
    EXPECT_STREQ(loaded.GetKeyMatrixNames()->GetAt(1), "K2");
    int32_t value = 0;
    EXPECT_STREQ(loaded.GetADCConversionRate(1, &value), "K2");
    EXPECT_EQ(value, 200);
    EXPECT_EQ(loaded.GetVolumeMeterLevel(1), 60);
    EXPECT_EQ(loaded.GetDefaultSampleRate(), 16000);

    // Changing one count after the round trip must break equality.
    loaded.SetOutputPinNum(2);
    EXPECT_EQ(loaded.IsEqual(0, &script_, 1), 0);
}

TEST_F(CadenscriptTest, IsEqualLooksAtPinsOnlyWithTheFlag) {
    Fill(script_);
    C_SynthLibConfigInfoMgr synth;
    C_CadenscriptInfoMgr copy(&synth, dir_.path().string());
    // Copying with the flag set also takes the pin lists, so the copy starts out equal.
    copy.CopyFrom(0, &script_, 1);
    EXPECT_EQ(copy.IsEqual(0, &script_, 1), 1);
    C_CUElementList<int32_t> a, b;
    // Mode pin 6 becomes 7: the copy is now unequal with the flag and equal without it, because
    // the flag decides whether pin lists are compared.
    copy.SetUserDefinedModePins(List(a, {1}), List(b, {7}));
    EXPECT_EQ(copy.IsEqual(0, &script_, 1), 0);
    EXPECT_EQ(copy.IsEqual(0, &script_, 0), 1);
    int32_t value = 13;
    copy.SetModePinDebounceTime("Other name", &value);
    // A different debounce value breaks equality even without the flag.
    EXPECT_EQ(copy.IsEqual(0, &script_, 0), 0);
    value = 12;
    copy.SetModePinDebounceTime("Other name", &value);  // names are not compared
    EXPECT_EQ(copy.IsEqual(0, &script_, 0), 1);
}

TEST_F(CadenscriptTest, CopyFromLeavesOutWhatItShould) {
    Fill(script_);
    C_SynthLibConfigInfoMgr synth;
    C_CadenscriptInfoMgr copy(&synth, dir_.path().string());
    // Set before the copy to show that CopyFrom leaves the first auxiliary value alone.
    copy.SetAuxValue1(77);
    copy.CopyFrom(0, &script_, 0);
    EXPECT_EQ(copy.IsEqual(0, &script_, 0), 1);
    // Left out: sample rate, volumes, name lists, the first two auxiliary values, the jump table
    // size, the low-voltage mask, and the pins without the flag.
    int32_t left = -1, right = -1;
    copy.GetDefaultVolume(&left, &right);
    // The fresh manager's zeros show that these fields were not copied.
    EXPECT_EQ(copy.GetDefaultSampleRate(), 0);
    EXPECT_EQ(left + right, 0);
    EXPECT_EQ(copy.GetKeyMatrixNames()->GetCount(), 0);
    EXPECT_EQ(copy.GetAuxValue1(), 77);
    EXPECT_EQ(copy.GetExtIndirectJumpTableSize(), 0);
    EXPECT_EQ(copy.GetLVDLevelMask(), 0);
    // Flag 0 leaves the pin lists out, so mode pin 0 is absent.
    EXPECT_EQ(copy.GetUserDefinedModePin(0, nullptr, nullptr), 0);
    // Copied besides: memory figures, key pad, scan, LVD and LVR, speech timer, the map, the
    // forwarded settings, the ADC channel pins and the IR options.
    EXPECT_EQ(copy.GetKQUsedRamSize(), 100);
    EXPECT_EQ(copy.GetScanDelayCount(), 2);
    EXPECT_EQ(copy.GetLVRCountEnteringSleep(), 4);
    EXPECT_EQ(copy.GetSpeechAmplitudeTimerType(), 2);
    // A lower-case key finds the entry added as KEY1, so the lookup ignores case.
    EXPECT_STREQ(copy.FindKeyEntryMapAction("key1")->GetActionName(), "Play");
    // EnableSIM was set through script_ but is read from the copy's own synth object, so CopyFrom
    // forwards it into the library settings.
    EXPECT_EQ(synth.GetEnableSIM(), 1);
    EXPECT_EQ(copy.GetExtMemoryChipSelectPinNum(), 5);
    EXPECT_EQ(copy.GetADCChannelPinCount(), 1);
    EXPECT_EQ(copy.GetIROptionsEx()->GetCarrierFreq(), 38000);

    // A second copy, this time with the flag, brings in the mode pin with pin 6.
    copy.CopyFrom(0, &script_, 1);
    int32_t port = 0, pin = 0;
    EXPECT_EQ(copy.GetUserDefinedModePin(0, &port, &pin), 1);
    EXPECT_EQ(pin, 6);
    // Neither a null source nor copying from itself fails. Copying from itself appends the map to
    // itself, so its one entry becomes two.
    copy.CopyFrom(0, nullptr, 1);
    copy.CopyFrom(0, &copy, 1);
    EXPECT_EQ(copy.GetKeyEntryMap()->GetCount(), 2);  // the map is appended to
}

TEST_F(CadenscriptTest, NextLowVoltageLevel) {
    // The caller passes the index back in on each call to walk the mask's set levels in order; a
    // null result ends the walk.
    script_.SetLVDLevelMask(0x12);
    uint8_t index = 0;
    EXPECT_STREQ(script_.GetNextLVDLevel(&index), "2.4V");
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(script_.GetNextLVDLevel(&index), "3.3V");
    EXPECT_EQ(index, 4);
    EXPECT_EQ(script_.GetNextLVDLevel(&index), nullptr);
    // A start of 10 misses the level that 0x200 adds, while a start of 9 finds it; the start index
    // counts as a place to look.
    index = 10;
    script_.AddLVDLevels(0x200);
    EXPECT_EQ(script_.GetNextLVDLevel(&index), nullptr);
    index = 9;
    EXPECT_STREQ(script_.GetNextLVDLevel(&index), "3.0V");
    script_.ClearLVDLevels();
    EXPECT_EQ(script_.GetLVDLevelMask(), 0);
}

TEST_F(CadenscriptTest, PinListsByTypeAndSetterRules) {
    C_CUElementList<int32_t> a, b, c;
    // A null first list makes SetPinList return null and add no item.
    EXPECT_EQ(script_.SetPinList(3, nullptr, List(a, {1}), List(b, {2})), nullptr);
    EXPECT_EQ(script_.GetPinListItem(3, 0, nullptr, nullptr, nullptr), 0);
    struct Case {
        int type;
        int (C_CadenscriptInfoMgr::*get)(int, int32_t*, int32_t*);
    } cases[] = {
        {kPinListDirectTrigger, &C_CadenscriptInfoMgr::GetUserDefinedDirectTriggerPin},
        {kPinListMode, &C_CadenscriptInfoMgr::GetUserDefinedModePin},
        {kPinListOutput, &C_CadenscriptInfoMgr::GetUserDefinedOutputPin},
        {kPinListADC, &C_CadenscriptInfoMgr::GetUserDefinedADCPin},
    };
    // For each of the four pin types, two items are set and read back through the type's own
    // getter and through GetPinListItem. Item 1 gives port 2 and pin 9 (2 * 100 + 9 = 209), item 0
    // has order 4, and index 2 is past the end.
    for (const Case& c2 : cases) {
        I_UserDefinedPinList* list = script_.SetPinList(c2.type, List(a, {4, 5}), List(b, {1, 2}), List(c, {8, 9}));
        ASSERT_NE(list, nullptr) << c2.type;
        EXPECT_EQ(list->GetCount(), 2);
        int32_t port = 0, pin = 0, order = 0;
        EXPECT_EQ((script_.*c2.get)(1, &port, &pin), 1);
        EXPECT_EQ(port * 100 + pin, 209) << c2.type;
        EXPECT_EQ(script_.GetPinListItem(c2.type, 0, &order, &port, &pin), 1);
        EXPECT_EQ(order, 4);
        EXPECT_EQ((script_.*c2.get)(2, &port, &pin), 0);
    }
    int32_t order = -1;
    // With no order list the key-matrix item is still added, and its order reads as 0.
    script_.SetPinList(kPinListKeyMatrix, nullptr, List(b, {1}), List(c, {2}));
    EXPECT_EQ(script_.GetUserDefinedKeyMatrixPin(0, &order, nullptr, nullptr), 1);
    EXPECT_EQ(order, 0);
    // A list that runs out first: null, with what was appended so far.
    EXPECT_EQ(script_.SetUserDefinedKeyMatrixPins(List(a, {1}), List(b, {1, 2}), List(c, {3, 4})), nullptr);
    EXPECT_EQ(script_.GetPinListItem(kPinListKeyMatrix, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(script_.GetPinListItem(kPinListKeyMatrix, 1, nullptr, nullptr, nullptr), 0);
}

TEST_F(CadenscriptTest, ValueNamesStopAtTheFirstMissingValue) {
    C_CUStringList names;
    names.Add("a");
    names.Add("b");
    names.Add("c");
    C_CUElementList<int32_t> values;
    // Three names but only two values: the third name has no value, so index 2 returns null and
    // sets the value to 0.
    script_.SetKeyMatrixDebounceTimes(&names, List(values, {5, 6}));
    int32_t value = -1;
    EXPECT_STREQ(script_.GetKeyMatrixDebounceTime(1, &value), "b");
    EXPECT_EQ(value, 6);
    EXPECT_EQ(script_.GetKeyMatrixDebounceTime(2, &value), nullptr);
    EXPECT_EQ(value, 0);
    // A negative index also gives null, as does a volume level past the end.
    EXPECT_EQ(script_.GetKeyMatrixDebounceTime(-1, &value), nullptr);
    EXPECT_EQ(script_.GetVolumeMeterLevel(3), 0);
    // A null library name reads back as an empty string.
    script_.SetSynthesisLibrary(nullptr);
    EXPECT_STREQ(script_.GetSynthesisLibrary(), "");
    // The setter returns the value it stored.
    EXPECT_EQ(script_.SetSpeakerTypeValue(7), 7);
    EXPECT_EQ(script_.GetRandomRange(0, nullptr, nullptr), 0);
}

}  // namespace

namespace {

TEST(CadenscriptInfoMgr, HugeCountsInAFileAreBounded) {
    C_CUIniFile ini;
    // Counts near INT32_MAX in the file must not make Load build or walk that many items; the
    // random range count is capped at 65536.
    ini.LoadText(
        "[CadenscriptInfo]\nRandomRangeNum=2000000000\nKeyMatrix_DebounceTimeNum=2147483647\n"
        "UserDefinedOutputPinInfoNum=99999999\nVolumeMeterPinNum=2147483647\n"
        "KeyMatrixInputPinNum=2147483647\nKeyMatrixOutputPinNum=2147483647\nOutputPinNum=2147483647\n");
    C_SynthLibConfigInfoMgr synth;
    C_CadenscriptInfoMgr script(&synth, "/nonexistent/");
    EXPECT_EQ(script.Load(&ini), 1);
    EXPECT_EQ(script.GetRandomRangeCount(), 65536);
    EXPECT_EQ(script.GetVolumeMeterPinNum(), 2147483647);  // the value stays; only the walk is bounded
    // Comparing the object with itself walks every stored count, so the comparison must finish and
    // report equal.
    EXPECT_EQ(script.IsEqual(0, &script, 1), 1);
    C_SynthLibConfigInfoMgr otherSynth;
    C_CadenscriptInfoMgr copy(&otherSynth, "/nonexistent/");
    copy.CopyFrom(0, &script, 1);
    EXPECT_EQ(copy.IsEqual(0, &script, 1), 1);  // products of counts do not overflow
    C_CUIniFile saved;
    // Save must also finish and succeed despite the huge counts the object keeps.
    EXPECT_EQ(script.Save(&saved), 1);
}

}  // namespace
