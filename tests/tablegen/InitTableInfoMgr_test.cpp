// The generation: golden files of an empty project in both modes, the parameter rules, the order
// in which files are written and given up, the refusals before any file is opened, the colour-fly
// failures (group check, colour mixer) and the output folder text.
#include "tablegen/InitTableInfoMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "ReplaceChecks.h"
#include "TableProject.h"
#include "common/CUIniFile.h"
#include "common/QxLog.h"
#include "common/TextNumbers.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "tablegen/ByteTables.h"

namespace {

using namespace tablegen_test;
namespace fs = std::filesystem;
using testing_support::ReadFileText;

// Collects what is logged.
class InitTableInfoMgrC_RecordingLog : public C_QxLogger {
public:
    // Each Write adds one entry, so a test can count the messages that were logged and search
    // them.
    std::vector<std::string> lines;
    void Write(const char* line) override { lines.emplace_back(line); }
    int LoadSettings() override { return 1; }
};

// The converter's module information without one of its sub-interfaces.
class C_ProjectWithout : public C_ModuleStatInfoMgr {
public:
    // m_missing is the sub-interface id this project withholds.
    explicit C_ProjectWithout(int missing) : m_missing(missing) {}
    // Every other id is passed to the real module information. The withheld id reports 0 with a
    // null pointer, as a project lacking that part would.
    int GetSubInterface(int id, void** out) override {
        if (id != m_missing) return C_ModuleStatInfoMgr::GetSubInterface(id, out);
        *out = nullptr;
        return 0;
    }

private:
    int m_missing;
};

// Each test gets an empty project, a chip folder, a temporary output folder, and a recording log
// set as the global logger.
struct GenerationTest : ::testing::Test {
    S_EmptyProject project;
    S_ChipFolder chip;
    testing_support::TempDir out;
    std::shared_ptr<InitTableInfoMgrC_RecordingLog> log = std::make_shared<InitTableInfoMgrC_RecordingLog>();

    GenerationTest() { SetGlobalLogger(log); }
    // The logger is cleared on teardown, so logging after the test does not reach this fixture's
    // recorder.
    ~GenerationTest() override { SetGlobalLogger(nullptr); }

    // This gives the folder with a trailing slash. OutputFolderText shows the folder is also
    // accepted without one.
    std::string Folder() const { return out.path().string() + "/"; }
    int Generate(int mode, const std::string& folder) {
        // Every generation in these tests uses the KX2300 chip.
        C_InitTableInfoMgr tables("KX2300", &project.info, folder.c_str(), mode, chip.path());
        return tables.Generate();
    }
    // When no mode is given, the C form is used.
    int Generate(int mode = kInitTableModeC) { return Generate(mode, Folder()); }
    std::string File(const char* name) const { return ReadFileText(out.file(name)); }
    bool Exists(const char* name) const { return fs::exists(out.file(name)); }
};

// 35 lines: the buffer sizes of a project without channels or polyphony (temp 36), everything off,
// 4 events, 16 unfixed channels.
// The parameter file of an empty project; the C form inside its include guard.
std::string ParameterLines(const char* format) {
    // rfind with position 0 tests whether the format starts with "#define". Only the C form gets
    // the include guard.
    const bool c = std::string(format).rfind("#define", 0) == 0;
    // The entries are listed in file order: 19 named entries plus 16 fixed channels, 35 in all.
    // Temp 0x24 is 36, the temp size the RAM calculation gives with no channels or polyphony.
    const std::pair<const char*, unsigned> entries[] = {
        {"UINT32_TempBufSize", 0x24},
        {"UINT32_SpeechCH1BufSize", 0},
        {"UINT32_SpeechCH2BufSize", 0},
        {"UINT32_MelodyCH1BufSize", 0},
        {"MelodyOption_SynchronizerSync", 0},
        {"MelodyOption_Modulation", 0},
        {"UINT32_PolyphonyNum", 0},
        {"EVENT_SP1", 0},
        {"EVENT_SP2", 0},
        {"EVENT_Melody", 0},
        {"EVENT_EVO1", 0},
        {"EVENT_EVO2", 0},
        {"FLAG_ColorFly", 0},
        {"FLAG_SLED", 0},
        {"FLAG_Envelope", 0},
        {"UINT16_MaxEventCnt", 4},
        {"UINT16_ColorGroupNum", 0},
        {"UINT16_MixerBufSize", 0},
        {"UINT16_PWMOutputRate", 0},
    };
    std::string text;
    // 96 bytes hold the longest name together with its tab and hexadecimal value in either format.
    char line[96];
    for (const auto& [name, value] : entries) {
        std::snprintf(line, sizeof line, format, name, value);
        text += line;
    }
    // Channel names carry two digits, 01 to 16. The name is built first and then passed through
    // the format as its %s, with value 0.
    for (int channel = 1; channel <= 16; ++channel) {
        std::snprintf(line, sizeof line, "MelodyFixedChannelSetting%02d", channel);
        char full[128];
        std::snprintf(full, sizeof full, format, line, 0u);
        text += full;
    }
    // The guard wraps the whole body. The assembler form has no guard.
    if (c)
        text = "#ifndef SYNTHESIZERPARAM_C_H\n#define SYNTHESIZERPARAM_C_H\n" + text +
               "#endif /* SYNTHESIZERPARAM_C_H */\n";
    // Lines in the written files end in \r\n (see the first-entry check in the golden test), so
    // the expected text is given the same line ends.
    return Crlf(text);
}

// With colour fly off, each colour-fly table is written with no bytes inside a FLAG_ColorFly
// condition.
std::string DisabledColorFlyTable(const std::string& name) { return ConditionalTable(name, "(FLAG_ColorFly)", {}); }

// 32 pins with four bytes each gives 128 bytes: three zeros and 0xFF per pin. The "(1)" condition
// is always true.
std::string DefaultCurveTable() {
    std::vector<unsigned> bytes;
    for (int pin = 0; pin < 32; ++pin) bytes.insert(bytes.end(), {0, 0, 0, 0xFF});
    return ConditionalTable("abyVXLCurveTable", "(1)", bytes);
}

// Both modes write into the same folder. Their four file names differ, so eight entries result.
TEST_F(GenerationTest, GoldenFilesOfAnEmptyProjectInBothModes) {
    struct Mode {
        int mode;
        const char* lineFormat;
        const char* names[4];
    };
    // Assembler lines read "name EQU value H" and C lines read "#define name 0xvalue", both in
    // hexadecimal.
    const Mode modes[] = {
        {kInitTableModeAsm,
         "%s\tEQU\t%XH\n",
         {"SynthesizerParam_6502.ini", "VXLCurveTable.ini", "ColorFlyIndexTable.ini", "ColorFlyDeltaTable.ini"}},
        {kInitTableModeC,
         "#define %s\t0x%X\n",
         {"SynthesizerParam_C.h", "VXLCurveTable.h", "ColorFlyIndexTable.h", "ColorFlyDeltaTable.h"}},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        ASSERT_EQ(Generate(m.mode), 1);
        const std::string params = File(m.names[0]);
        EXPECT_EQ(params, ParameterLines(m.lineFormat));
        // The first entry (in the C form after the guard's two lines).
        const size_t first = m.mode ? params.find("#define UINT32") : 0;
        // The substring runs up to and including the newline. Both forms carry 36: 0x24 in C and
        // 24H in assembler.
        EXPECT_EQ(params.substr(first, params.find('\n', first) + 1 - first),
                  m.mode ? "#define UINT32_TempBufSize\t0x24\r\n" : "UINT32_TempBufSize\tEQU\t24H\r\n");
        EXPECT_EQ(File(m.names[1]), DefaultCurveTable());
        EXPECT_EQ(File(m.names[2]), DisabledColorFlyTable("abyColorFlyIndexTable"));
        EXPECT_EQ(File(m.names[3]), DisabledColorFlyTable("abyColorFlyDeltaTable"));
    }
    EXPECT_EQ(testing_support::FolderEntries(out.path()).size(), 8u);
    // A successful generation logs nothing.
    EXPECT_TRUE(log->lines.empty());
}

// Each case builds the parameter list directly, without writing files, and checks only the entries
// it names.
TEST_F(GenerationTest, ParameterRules) {
    struct Case {
        const char* what;
        std::function<void(S_EmptyProject&)> setup;
        std::map<std::string, uint32_t> expected;
    };
    // With no pins the event count is 4. One converting pin gives 6. 32 pins with serial LEDs give
    // 34.
    const Case cases[] = {
        {"nothing", [](S_EmptyProject&) {}, {{"UINT16_MaxEventCnt", 4}, {"FLAG_SLED", 0}}},
        {"one pin", [](S_EmptyProject& p) { SetConvertingPins(p.pins, 1, 2, 63); }, {{"UINT16_MaxEventCnt", 6}}},
        {"32 pins and serial LEDs",
         [](S_EmptyProject& p) {
             SetConvertingPins(p.pins, 32, 2, 63);
             // Any nonzero enable counts: the "serial-LED enable 2" case also gives FLAG_SLED 1.
             p.pins->GetSerialLEDMgr()->SetEnable(1);
         },
         {{"UINT16_MaxEventCnt", 34}, {"FLAG_SLED", 1}}},
        {"convert byte 2 is no event",
         [](S_EmptyProject& p) { SetConvertingPin(p.pins, 0, 2, 63, 100, {}, 2); },
         {{"UINT16_MaxEventCnt", 4}}},
        {"serial-LED enable 2",
         [](S_EmptyProject& p) { p.pins->GetSerialLEDMgr()->SetEnable(2); },
         {{"UINT16_MaxEventCnt", 4}, {"FLAG_SLED", 1}}},
        {"option bits 9 and 5",
         [](S_EmptyProject& p) { p.synth.SetOptionFunctionFlag(0x220); },
         {{"MelodyOption_SynchronizerSync", 1}, {"MelodyOption_Modulation", 1}}},
        {"option flags taken as 16 bits",
         [](S_EmptyProject& p) { p.synth.SetOptionFunctionFlag(0x30000 | 0x200); },
         {{"MelodyOption_SynchronizerSync", 1}, {"MelodyOption_Modulation", 0}}},
        {"one channel, one EVO",
         [](S_EmptyProject& p) {
             p.synth.SetChannelNum(1);
             // The SP1 and SP2 flags follow the channel count and EVO1 and EVO2 follow the EVO
             // count. Melody stays 0 while polyphony is 0.
             p.synth.SetEVONums(1);
         },
         {{"EVENT_SP1", 1}, {"EVENT_SP2", 0}, {"EVENT_EVO1", 1}, {"EVENT_EVO2", 0}, {"EVENT_Melody", 0}}},
        {"two channels, two EVOs",
         [](S_EmptyProject& p) {
             p.synth.SetChannelNum(2);
             // Two channels and two EVOs turn on both flags of each pair.
             p.synth.SetEVONums(2);
         },
         {{"EVENT_SP1", 1}, {"EVENT_SP2", 1}, {"EVENT_EVO1", 1}, {"EVENT_EVO2", 1}}},
        {"dynamic curve off",
         [](S_EmptyProject& p) { p.pins->SetDynamicCurveGroupNum(3); },
         {{"FLAG_ColorFly", 0}, {"UINT16_ColorGroupNum", 0}}},
        {"dynamic curve on",
         [](S_EmptyProject& p) {
             p.pins->SetDynamicCurveGroupNum(3);
             // The group number reaches the list only while the dynamic curve is enabled. Group 3
             // without enable gives group number 0 and FLAG_ColorFly 0.
             p.pins->SetDynamicCurveEnable(1);
         },
         {{"FLAG_ColorFly", 1}, {"UINT16_ColorGroupNum", 3}, {"FLAG_Envelope", 0}}},
        {"polyphony and PWM rate",
         [](S_EmptyProject& p) {
             p.synth.SetPolyphonyNum(4);
             // Polyphony 4 raises temp from 36 to 40, as the RAM calculation does.
             p.synth.SetPWMOutputRates(16000);
         },
         {{"UINT32_PolyphonyNum", 4}, {"UINT16_PWMOutputRate", 16000}, {"UINT32_TempBufSize", 40}}},
    };
    for (const Case& c : cases) {
        S_EmptyProject p;
        c.setup(p);
        const std::vector<S_ParamEntry> list = BuildParameterList("KX2300", &p.synth, p.pins, chip.path());
        // The list always has 35 entries, whatever the settings.
        ASSERT_EQ(list.size(), 35u);
        for (const auto& [name, value] : c.expected) {
            // Entries are found by name, so the checks do not depend on their position.
            auto entry = std::find_if(list.begin(), list.end(), [&](const S_ParamEntry& e) { return e.name == name; });
            ASSERT_NE(entry, list.end()) << name;
            EXPECT_EQ(entry->value, value) << c.what << ": " << name;
        }
    }
}

TEST_F(GenerationTest, EntrySizesAndFixedChannels) {
    // The chip folder declares MIDI support for KX2300.
    testing_support::WriteFileText(chip.dir.file("ChipProperty.cfg"), "[KX2300]\nIsSupportMIDI=1\n");
    project.synth.SetPolyphonyNum(8);
    project.synth.SetMidiFixCHEnable(1);
    project.synth.SetMidiChannelNum(0, 2);
    project.synth.SetMidiFixCHPolyphonyNum(0, 3);
    project.synth.SetMidiFixCHPolyphonyNum(1, 2);
    testing_support::TempDir otherChip;  // a folder the loader has not cached
    testing_support::WriteFileText(otherChip.file("ChipProperty.cfg"), "[KX2300]\nIsSupportMIDI=1\n");
    // The list is built against the new folder, so its MIDI property is read there.
    const std::vector<S_ParamEntry> list =
        BuildParameterList("KX2300", &project.synth, project.pins, otherChip.path().string());
    ASSERT_EQ(list.size(), 35u);
    std::string sizes;
    // Each entry's byte size becomes one digit; for example, 4 becomes '4'.
    for (const S_ParamEntry& e : list) sizes += static_cast<char>('0' + e.size);
    // four buffers, two options, polyphony, eight flags, four 16-bit values, sixteen channels
    EXPECT_EQ(sizes,
              "4444"
              "11"
              "4" +
                  std::string(8, '1') + "2222" + std::string(16, '1'));
    // Index 19 is the first entry after the 19 named ones, so it is fixed channel 01.
    EXPECT_EQ(list[19].name, "MelodyFixedChannelSetting01");
    // Channel setting 01 takes the polyphony given at index 0, which is 3. Setting 02 takes index
    // 1, which is 2.
    EXPECT_EQ(list[19].value, 3u);
    EXPECT_EQ(list[20].value, 2u);
    // With fixed channels enabled, channel 03 has no polyphony set and reads 255. The empty
    // project writes 0 for every channel.
    EXPECT_EQ(list[21].value, 255u);
    EXPECT_EQ(list[34].name, "MelodyFixedChannelSetting16");
}

const S_PinCurveRecord* Pin0(C_ModuleStatInfoMgr& m) {
    // Only pin 0's record is wanted, so every output argument is null.
    return m.PinMap()->GetPinInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(GenerationTest, RefusalsOpenNoFile) {
    // The argument is an rvalue reference, so each brace-built temporary can be passed straight
    // in.
    auto refusal = [](C_InitTableInfoMgr&& tables) {
        EXPECT_EQ(tables.Generate(), 0);
        return tables.GetError();
    };
    // Modes -1 and 2 are both refused; only 0 and 1 are accepted.
    EXPECT_EQ(refusal({"KX2300", &project.info, Folder().c_str(), -1, chip.path()}),
              "mode -1 is neither 0 (assembler) nor 1 (C)");
    EXPECT_EQ(refusal({"KX2300", &project.info, Folder().c_str(), 2, chip.path()}),
              "mode 2 is neither 0 (assembler) nor 1 (C)");
    EXPECT_EQ(refusal({"KX2300", nullptr, Folder().c_str(), 1, chip.path()}), "no project was given");
    EXPECT_EQ(refusal({"KX2300", &project.info, nullptr, 1, chip.path()}), "no output folder was given");
    // These projects lack the synthesizer sub-interface or the pin-map sub-interface, each
    // reporting a null pointer.
    C_ProjectWithout noSynth(kSubSynthLibConfig), noPins(kSubVexilonPinMap);
    EXPECT_EQ(refusal({"KX2300", &noSynth, Folder().c_str(), 1, chip.path()}),
              "the project has no synthesizer library settings");
    EXPECT_EQ(refusal({"KX2300", &noPins, Folder().c_str(), 1, chip.path()}), "the project has no pin map");
    // None of the refusals created anything in the output folder.
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(GenerationTest, StopsAtTheFirstFileThatCannotBeWritten) {
    // A folder with the third file's name makes that write fail.
    fs::create_directory(out.file("ColorFlyIndexTable.h"));
    C_InitTableInfoMgr tables("KX2300", &project.info, Folder().c_str(), kInitTableModeC, chip.path());
    EXPECT_EQ(tables.Generate(), 0);
    // The error names the full path that could not be written.
    EXPECT_EQ(tables.GetError(), "cannot write " + Folder() + "ColorFlyIndexTable.h");
    // Files are written in this order: parameters, curve table, index table, delta table. Those
    // written before the failure are complete.
    EXPECT_EQ(File("SynthesizerParam_C.h"), ParameterLines("#define %s\t0x%X\n"));
    EXPECT_EQ(File("VXLCurveTable.h"), DefaultCurveTable());
    EXPECT_TRUE(fs::is_directory(out.file("ColorFlyIndexTable.h")));
    // After the failure, the fourth file is not attempted.
    EXPECT_FALSE(Exists("ColorFlyDeltaTable.h"));
    // Three entries remain: the two complete files and the blocking folder.
    EXPECT_EQ(testing_support::FolderEntries(out.path()).size(), 3u);  // no temporary file left
}

TEST_F(GenerationTest, EnabledGroupsWriteTheirData) {
    project.pins->SetDynamicCurveEnable(1);
    project.pins->SetDynamicCurveGroupNum(1);
    project.pins->SetDynamicCurveActiveHigh(1);
    project.pins->SetDynamicCurveNumber(1);
    project.pins->SetDynamicCurveColor(0, 0x00FF0000);
    SetConvertingPins(project.pins, 3, 2, 1);
    ASSERT_EQ(Generate(), 1);
    // 8 header bytes and one blue of resolution 1: 0 0 1, padded to an even count.
    EXPECT_EQ(File("ColorFlyIndexTable.h"),
              ConditionalTable("abyColorFlyIndexTable", "(FLAG_ColorFly)", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    // u16 1, then k = 1 (level 255) and k = 0 (level 0).
    EXPECT_EQ(File("ColorFlyDeltaTable.h"),
              ConditionalTable("abyColorFlyDeltaTable", "(FLAG_ColorFly)", {1, 0, 0, 0, 0, 0x80}));
    // When colour fly is enabled and succeeds, the header carries FLAG_ColorFly 1.
    EXPECT_NE(File("SynthesizerParam_C.h").find("#define FLAG_ColorFly\t0x1\r\n"), std::string::npos);
}

// A setting the files would carry cut to fewer bits, or that sizes a table past what it can
// count, is refused with its key, its value and its range before anything is written; a value at
// the edge of its range is written as given.
TEST_F(GenerationTest, SettingsOutsideTheirRangeAreRefusedNamed) {
    const struct {
        const char* name;
        void (*set)(S_EmptyProject&);
        const char* refusal;  // null: written as given
        // This is null in the refusal cases, so only cases that are written give it.
        const char* written = nullptr;
    } cases[] = {
        {"PWM rate 70000", [](S_EmptyProject& p) { p.synth.SetPWMOutputRates(70000); },
         "PWMOutputRates = 70000 is outside 0 to 65535"},
        {"PWM rate 2^31 - 1", [](S_EmptyProject& p) { p.synth.SetPWMOutputRates(INT32_MAX); },
         "PWMOutputRates = 2147483647 is outside 0 to 65535"},
        {"PWM rate -1", [](S_EmptyProject& p) { p.synth.SetPWMOutputRates(-1); },
         "PWMOutputRates = -1 is outside 0 to 65535"},
        {"PWM rate 65535", [](S_EmptyProject& p) { p.synth.SetPWMOutputRates(65535); }, nullptr,
         "#define UINT16_PWMOutputRate\t0xFFFF\r\n"},
        // A -1 in the project reaches the generator as the 16 bits the configuration keeps.
        {"channels -1", [](S_EmptyProject& p) { p.synth.SetChannelNum(static_cast<uint16_t>(-1)); },
         "ChannelNum = 65535 is outside 0 to 32"},
        {"polyphony -1", [](S_EmptyProject& p) { p.synth.SetPolyphonyNum(static_cast<uint16_t>(-1)); },
         "PolyphonyNum = 65535 is outside 0 to 32"},
        {"group number -4",
         [](S_EmptyProject& p) {
             p.pins->SetDynamicCurveEnable(1);
             p.pins->SetDynamicCurveGroupNum(-4);
         },
         "DynamicCurveGroupNum = -4 is outside 0 to 10"},
        {"group number 11",
         [](S_EmptyProject& p) {
             p.pins->SetDynamicCurveEnable(1);
             p.pins->SetDynamicCurveGroupNum(11);
         },
         "DynamicCurveGroupNum = 11 is outside 0 to 10"},
        {"256 colours",
         [](S_EmptyProject& p) {
             SetConvertingPins(p.pins, 3, 2, 63);
             p.pins->SetDynamicCurveEnable(1);
             p.pins->SetDynamicCurveNumber(256);
         },
         "DynamicCurveNumber = 256 is outside 0 to 255"},
        // The colour-fly settings are not read while the dynamic curve is off.
        {"group number -4, colour fly off", [](S_EmptyProject& p) { p.pins->SetDynamicCurveGroupNum(-4); }, nullptr,
         "#define UINT16_ColorGroupNum\t0x0\r\n"},
    };
    // Each case uses a fresh project and its own folder, so a refusal can be checked against an
    // empty folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S_EmptyProject project;
        c.set(project);
        testing_support::TempDir folder;
        C_InitTableInfoMgr tables("KX2300", &project.info, (folder.path().string() + "/").c_str(), kInitTableModeC,
                                  chip.path());
        if (c.refusal) {
            EXPECT_EQ(tables.Generate(), 0);
            // The text is searched for rather than compared, because the full message adds a
            // reason in parentheses.
            EXPECT_NE(tables.GetError().find(c.refusal), std::string::npos) << tables.GetError();
            EXPECT_TRUE(fs::is_empty(folder.path()));
        } else {
            EXPECT_EQ(tables.Generate(), 1) << tables.GetError();
            EXPECT_NE(ReadFileText(folder.file("SynthesizerParam_C.h")).find(c.written), std::string::npos);
        }
    }
    // Several at once are all named.
    project.synth.SetPWMOutputRates(70000);
    project.synth.SetChannelNum(static_cast<uint16_t>(-1));
    // The fixture's helper is refused first. A second manager is then built so its message can be
    // read.
    EXPECT_EQ(Generate(), 0);
    C_InitTableInfoMgr tables("KX2300", &project.info, Folder().c_str(), kInitTableModeC, chip.path());
    EXPECT_EQ(tables.Generate(), 0);
    // ChannelNum is named before PWMOutputRates even though it was set after it. The order of the
    // message does not follow the order of setting.
    EXPECT_EQ(
        tables.GetError(),
        "ChannelNum = 65535 is outside 0 to 32 (a configuration holds 32 speech channels; -1 is 65535 in its 16 bits); "
        "PWMOutputRates = 70000 is outside 0 to 65535 (UINT16_PWMOutputRate is 16 bits)");
    EXPECT_TRUE(fs::is_empty(out.path()));
}

// Every integer key the tables read, in each form a hand-edited project gives it: read as written,
// or refused naming the key and the text as written, by the load (the value its field cannot hold,
// or no integer) or by the generation (the value the files cannot carry), before any file is
// written. An empty value reads as a missing key.
TEST_F(GenerationTest, EveryIntegerKeyIsReadAsWrittenOrRefusedNamed) {
    using Lines = std::vector<std::pair<std::string, std::string>>;
    // A valid synthesizer section: one channel, polyphony 4, fixed channels on, with three voices
    // on fixed channel 1.
    const Lines synthBase = {{"ChannelNum", "1"},
                             {"PolyphonyNum", "4"},
                             {"EVONums", "1"},
                             {"OptionFunctionFlag", "0"},
                             {"PWMOutputRates", "16000"},
                             {"MidiFixCHEnable", "1"},
                             {"MidiFixCH1PolyphonyNum", "3"}};
    // The dynamic curve is on with one group, one colour and one curve point. Three converting
    // pins are added below.
    Lines pinBase = {{"DynamicCurveEnable", "1"},        {"DynamicCurveActiveHigh", "1"},
                     {"DynamicCurveGroupNum", "1"},      {"DynamicCurveNumber", "1"},
                     {"DynamicCurveColor0", "0xFF8000"}, {"DynamicCurveTableCPNum", "1"},
                     {"DynamicCurveTableCP0_X", "0"},    {"DynamicCurveTableCP0_Y", "0"},
                     {"SerialLEDEnable", "0"},           {"WavLenColorLEDMixEn", "0"}};
    // Pins 0 to 2 convert, with event indexes 253, 252 and 251, so no two pins share an event.
    for (int pin = 0; pin < 3; ++pin) {
        const std::string p = "Pin" + std::to_string(pin) + "_";
        for (const auto& [key, value] : Lines{{"Convert", "1"},
                                              {"OutPinPWMType", "2"},
                                              {"MapEventIndex", std::to_string(253 - pin)},
                                              {"XResolution", "100"},
                                              {"YResolution", "63"},
                                              {"AdjustCurveCtrlPointNum", "2"},
                                              {"AdjustCurveCtrlPoint0_X", "0"},
                                              {"AdjustCurveCtrlPoint0_Y", "0"},
                                              {"AdjustCurveCtrlPoint1_X", "255"},
                                              {"AdjustCurveCtrlPoint1_Y", "255"}})
            pinBase.emplace_back(p + key, value);
    }
    using Get = int64_t (*)(C_ModuleStatInfoMgr&);
    const struct {
        const char* key;
        bool synth;
        int64_t least, most;          // what the field holds
        int64_t fileLeast, fileMost;  // what the files carry (both 0: what the field holds)
        Get get;
        // A key a converting pin must have: its absence is refused with this text.
        const char* missing = nullptr;
        // A point count: a count above the points written is refused, naming the first missing key.
        int64_t pointsWritten = INT64_MAX;
        const char* firstMissing = nullptr;
    } keys[] = {
        {"ChannelNum", true, 0, UINT16_MAX, 0, 32,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.SynthLibConfig().GetChannelNum(); }},
        {"PolyphonyNum", true, 0, UINT16_MAX, 0, 32,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.SynthLibConfig().GetPolyphonyNum(); }},
        {"EVONums", true, 0, UINT16_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.SynthLibConfig().GetEVONums(); }},
        {"OptionFunctionFlag", true, INT32_MIN, INT32_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.SynthLibConfig().GetOptionFunctionFlag(); }},
        {"PWMOutputRates", true, INT32_MIN, INT32_MAX, 0, UINT16_MAX,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.SynthLibConfig().GetPWMOutputRates(); }},
        {"MidiFixCHEnable", true, INT32_MIN, INT32_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.SynthLibConfig().GetMidiFixCHEnable(); }},
        {"MidiFixCH1PolyphonyNum", true, 0, kSynthLibChannelLists, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.SynthLibConfig().GetMidiFixCHPolyphonyNum(0); }},
        {"Pin0_Convert", false, 0, 1, 0, 0, [](C_ModuleStatInfoMgr& m) -> int64_t { return Pin0(m)->convert; }},
        {"Pin0_OutPinPWMType", false, 0, 2, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t {
             uint8_t type = 0;
             m.PinMap()->GetPinInfo(0, nullptr, nullptr, &type, nullptr, nullptr, nullptr);
             return type;
         }},
        {"Pin0_MapEventIndex", false, 0, UINT8_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return Pin0(m)->eventCode; }},
        {"Pin0_XResolution", false, 1, UINT8_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return Pin0(m)->xResolution; },
         "Pin0_XResolution is missing (a converting pin takes 1 to 255)"},
        {"Pin0_YResolution", false, 1, UINT8_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return Pin0(m)->yResolution; },
         "Pin0_YResolution is missing (a converting pin takes 1 to 255)"},
        {"Pin0_AdjustCurveCtrlPointNum", false, 0, UINT16_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return Pin0(m)->pointCount; }, nullptr, 2,
         "Pin0_AdjustCurveCtrlPoint2_X is missing (Pin0_AdjustCurveCtrlPointNum = "},
        {"Pin0_AdjustCurveCtrlPoint0_Y", false, 0, UINT8_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return Pin0(m)->points[0].y; },
         "Pin0_AdjustCurveCtrlPoint0_Y is missing (Pin0_AdjustCurveCtrlPointNum = 2)"},
        {"DynamicCurveEnable", false, 0, 1, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.PinMap()->GetDynamicCurveEnable(); }},
        {"DynamicCurveActiveHigh", false, 0, 1, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.PinMap()->GetDynamicCurveActiveHigh(); }},
        {"DynamicCurveGroupNum", false, INT32_MIN, INT32_MAX, 0, kMaxRunTimeCurveGroups,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.PinMap()->GetDynamicCurveGroupNum(); }},
        {"DynamicCurveNumber", false, 0, 256, 0, kMaxRunTimeCurveColors,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.PinMap()->GetDynamicCurveNumber(); }},
        {"DynamicCurveTableCPNum", false, 0, 256, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t {
             int count = 0;
             m.PinMap()->GetDynamicCurveTable(&count);
             return count;
         },
         nullptr, 1, "DynamicCurveTableCP1_X is missing (DynamicCurveTableCPNum = "},
        {"DynamicCurveTableCP0_X", false, 0, UINT8_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t {
             int count = 0;
             return m.PinMap()->GetDynamicCurveTable(&count)[0].x;
         },
         "DynamicCurveTableCP0_X is missing (DynamicCurveTableCPNum = 1)"},
        {"DynamicCurveTableCP0_Y", false, 0, UINT8_MAX, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t {
             int count = 0;
             return m.PinMap()->GetDynamicCurveTable(&count)[0].y;
         },
         "DynamicCurveTableCP0_Y is missing (DynamicCurveTableCPNum = 1)"},
        {"SerialLEDEnable", false, 0, 1, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.PinMap()->GetSerialLEDMgr()->GetEnable(); }},
        {"WavLenColorLEDMixEn", false, 0, 1, 0, 0,
         [](C_ModuleStatInfoMgr& m) -> int64_t { return m.PinMap()->GetWavLenColorLEDMixEn(); }},
    };
    // This gives the section with the key's value replaced, or with the key added after the others
    // when the section lacks it. An empty value is still written as "key=".
    auto text = [](const Lines& lines, const std::string& key, const char* value) {
        std::string out;
        bool replaced = false;
        for (const auto& [k, v] : lines) {
            out += k + "=" + (k == key ? (replaced = true, std::string(value)) : v) + "\n";
        }
        if (!replaced && value) out += key + "=" + value + "\n";
        return out;
    };
    for (const auto& k : keys) {
        // This is the first value past what the field holds.
        const std::string fieldMost = std::to_string(k.most + 1);
        const std::string past = k.most == INT32_MAX ? "2147483648" : fieldMost;
        // Each key is tried as hexadecimal, as text after digits, as empty, one past its field,
        // negative, 2 and 256.
        const char* forms[] = {"0x1", "1abc", "", past.c_str(), "-5", "2", "256"};
        for (const char* form : forms) {
            SCOPED_TRACE(std::string(k.key) + "=" + form);
            C_ModuleStatInfoMgr info;
            C_CUIniFile ini;
            ini.LoadText("[SynthLibConfigInfo]\n" + text(synthBase, k.synth ? k.key : "", form) +
                         "[VexilonPinMapInfo]\n" + text(pinBase, k.synth ? "" : k.key, form));
            // Each loader reports 1 when it takes its section.
            const bool synthTook = info.SynthLibConfig().LoadFromIni(&ini) == 1;
            const bool pinsTook = info.PinMap()->LoadFromIni(&ini) == 1;
            // The two loaders' refusals are joined. The pin map is cast to its concrete class to
            // reach its refusal text.
            const std::string refusal = info.SynthLibConfig().LoadRefusal() +
                                        dynamic_cast<C_VexilonPinMapInfoMgr*>(info.PinMap())->LoadRefusal();
            // This is empty when the form is no integer, as with "1abc".
            const std::optional<int64_t> n = WrittenInteger(form);
            const std::string said = std::string(k.key) + " = ";
            // An empty value for a key that a converting pin needs is refused with that key's "is
            // missing" text.
            if (!*form && k.missing) {
                EXPECT_FALSE(synthTook && pinsTook);
                EXPECT_EQ(refusal, k.missing);
            } else if (!*form) {
                // As a missing key: what the section gives without it.
                C_ModuleStatInfoMgr missing;
                C_CUIniFile without;
                std::string lines = "[SynthLibConfigInfo]\n";
                for (const auto& [key, value] : synthBase)
                    if (key != k.key) lines += key + "=" + value + "\n";
                lines += "[VexilonPinMapInfo]\n";
                for (const auto& [key, value] : pinBase)
                    if (key != k.key) lines += key + "=" + value + "\n";
                without.LoadText(lines);
                missing.SynthLibConfig().LoadFromIni(&without);
                missing.PinMap()->LoadFromIni(&without);
                EXPECT_TRUE(synthTook && pinsTook) << refusal;
                EXPECT_EQ(k.get(info), k.get(missing));
            } else if (!n) {
                EXPECT_FALSE(synthTook && pinsTook);
                EXPECT_EQ(refusal,
                          said + "\"" + form + "\" is no integer (a decimal number, or 0x and hexadecimal digits)");
            } else if (*n < k.least || *n > k.most) {
                EXPECT_FALSE(synthTook && pinsTook);
                EXPECT_EQ(refusal,
                          said + form + " is outside " + std::to_string(k.least) + " to " + std::to_string(k.most));
            } else if (*n > k.pointsWritten) {
                EXPECT_FALSE(synthTook && pinsTook);
                EXPECT_EQ(refusal, k.firstMissing + std::to_string(*n) + ")");
            } else {
                ASSERT_TRUE(synthTook && pinsTook) << refusal;
                EXPECT_EQ(k.get(info), *n);
                // A value is carried when the key has no file range (both bounds 0) or lies within
                // it. For example, ChannelNum=256 loads, since 256 is within 65535, but it is past
                // 32, so generation refuses it.
                const bool carried = (k.fileLeast == 0 && k.fileMost == 0) || (*n >= k.fileLeast && *n <= k.fileMost);
                const std::string refused = RefusedSettings(&info.SynthLibConfig(), info.PinMap());
                if (carried) {
                    EXPECT_EQ(refused.find(said), std::string::npos) << refused;
                } else {
                    // Only one key differs from a valid project, so its refusal must open the
                    // refused text.
                    EXPECT_EQ(refused.rfind(said + form + " is outside", 0), 0u) << refused;
                    testing_support::TempDir folder;
                    EXPECT_EQ(C_InitTableInfoMgr("KX2300", &info, (folder.path().string() + "/").c_str(),
                                                 kInitTableModeC, chip.path())
                                  .Generate(),
                              0);
                    EXPECT_TRUE(fs::is_empty(folder.path()));
                }
            }
        }
    }
}

// The group number the header gives is the one the colour-fly tables were built with: a pin map
// without the key (0) builds one group, and says so in both.
TEST_F(GenerationTest, TheHeaderGivesTheGroupNumberOfTheTables) {
    project.pins->SetDynamicCurveEnable(1);
    project.pins->SetDynamicCurveActiveHigh(1);
    project.pins->SetDynamicCurveNumber(1);
    project.pins->SetDynamicCurveColor(0, 0x00FF0000);
    SetConvertingPins(project.pins, 3, 2, 1);
    // Group number 0, as a pin map without the key gives, and group number 1 produce the same
    // header value and the same index table.
    for (int32_t groups : {0, 1}) {
        SCOPED_TRACE(groups);
        project.pins->SetDynamicCurveGroupNum(groups);
        ASSERT_EQ(Generate(), 1);
        EXPECT_NE(File("SynthesizerParam_C.h").find("#define UINT16_ColorGroupNum\t0x1\r\n"), std::string::npos);
        EXPECT_EQ(File("ColorFlyIndexTable.h"),
                  ConditionalTable("abyColorFlyIndexTable", "(FLAG_ColorFly)", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    }
}

TEST_F(GenerationTest, AFailedGroupCheckEmptiesTheColourFlyFilesAndFails) {
    project.pins->SetDynamicCurveEnable(1);
    project.pins->SetDynamicCurveGroupNum(2);
    // Two groups with four converting pins fail the group check; the logged message names curve 5
    // as not enabled.
    SetConvertingPins(project.pins, 4, 2, 63);
    C_InitTableInfoMgr tables("KX2300", &project.info, Folder().c_str(), kInitTableModeC, chip.path());
    EXPECT_EQ(tables.Generate(), 0);
    EXPECT_NE(tables.GetError().find("So the first 6 Vexilon curves should all be enabled"), std::string::npos);
    // The header and curve table are still written, with an event count of 9 for four pins.
    EXPECT_NE(File("SynthesizerParam_C.h").find("UINT16_MaxEventCnt\t0x9\r\n"), std::string::npos);
    EXPECT_FALSE(File("VXLCurveTable.h").empty());
    EXPECT_TRUE(Exists("ColorFlyIndexTable.h"));
    EXPECT_TRUE(Exists("ColorFlyDeltaTable.h"));
    // Both colour-fly files are created and left empty.
    EXPECT_EQ(File("ColorFlyIndexTable.h"), "");
    EXPECT_EQ(File("ColorFlyDeltaTable.h"), "");
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("Number of run-time curve group is 2. So the first 6 Vexilon curves should all be "
                                 "enabled but Curve 5 is not enabled."),
              std::string::npos)
        << log->lines[0];
    // The single log line also carries "tableemit".
    EXPECT_NE(log->lines[0].find("tableemit"), std::string::npos);
}

TEST_F(GenerationTest, AColourMixerRefusalIsLoggedAndFails) {
    project.pins->SetDynamicCurveEnable(1);
    project.pins->SetDynamicCurveNumber(1);
    project.pins->SetWavLenColorLEDMixEn(1);
    // These wavelengths are refused by the colour mixer.
    project.pins->SetLEDWaveLength(900, 540, 470);
    SetConvertingPins(project.pins, 3, 2, 63);
    EXPECT_EQ(Generate(), 0);
    EXPECT_EQ(File("ColorFlyIndexTable.h"), "");
    // Unlike the failed group check, the index file is left empty and the delta file is never
    // created.
    EXPECT_FALSE(Exists("ColorFlyDeltaTable.h"));
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("Range of wave length is incorrect"), std::string::npos) << log->lines[0];
}

TEST_F(GenerationTest, OutputFolderText) {
    const std::string folder = out.path().string();
    C_InitTableInfoMgr bare("KX2300", &project.info, folder.c_str(), 1, chip.path());
    // Given without a trailing slash, the folder still gets a "/" before the file name.
    EXPECT_EQ(bare.GetPath(kParamFile), folder + "/SynthesizerParam_C.h");
    ASSERT_EQ(bare.Generate(), 1);
    EXPECT_TRUE(Exists("ColorFlyDeltaTable.h"));

    // Text that names no folder is refused, never taken as a prefix of the names: nothing is
    // written beside it.
    fs::remove_all(out.path());
    fs::create_directory(out.path());
    testing_support::WriteFileText(out.file("plain"), "kept");
    // The texts are a missing path that would be a name prefix, an existing plain file, and an
    // empty string. The empty text is reported as not existing.
    for (const std::string& text : {folder + "/build_", folder + "/plain", std::string()}) {
        SCOPED_TRACE(text);
        C_InitTableInfoMgr tables("KX2300", &project.info, text.c_str(), kInitTableModeAsm, chip.path());
        EXPECT_EQ(tables.Generate(), 0);
        EXPECT_EQ(tables.GetError(),
                  "output folder \"" + text + "\" " + (text.ends_with("plain") ? "is not a folder" : "does not exist"));
        EXPECT_EQ(testing_support::FolderEntries(out.path()), std::set<std::string>{"plain"});
    }
    EXPECT_EQ(File("plain"), "kept");
    // Mode 3 is invalid, so no path is given for the parameter file.
    EXPECT_TRUE(C_InitTableInfoMgr("KX2300", &project.info, folder.c_str(), 3).GetPath(kParamFile).empty());
}

}  // namespace
