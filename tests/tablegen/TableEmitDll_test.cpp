// tableemit.so as a build host uses it: loaded with dlopen and called through its one export;
// a copy in a folder of its own reads the ChipProperty.cfg beside it; the developer tool
// tableemit-run writes the same files from a tool project.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SystemCCompiler.h"
#include "TableProject.h"
#include "common/CUIniFile.h"
#include "interfaces/TableEmitExports.h"
#include "tablegen/InitTableInfoMgr.h"

namespace {

using namespace tablegen_test;
namespace fs = std::filesystem;
using testing_support::BinDir;
using testing_support::ReadFileText;

// The four headers that C mode writes, in the order the compile tests include them.
// ExpectSameFiles compares each of them, and the folder checks require each to exist after a run.
const char* const kCFiles[] = {"SynthesizerParam_C.h", "VXLCurveTable.h", "ColorFlyIndexTable.h",
                               "ColorFlyDeltaTable.h"};

// A loaded copy of the generator; unloaded at the end.
class C_Generator {
public:
    // RTLD_NOW resolves every symbol when the object loads, so an unresolved dependency fails here
    // rather than on the first call. When dlopen fails, both function pointers stay null, operator
    // bool reports false, and the ASSERT that follows prints dlerror. Each dlsym runs only on a
    // loaded handle.
    explicit C_Generator(const std::string& path) : m_lib(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // The name must match the export that ExportsOnlyTheGenerator lists. The cast gives the
        // symbol the signature that TableEmitExports.h declares for it.
        if (m_lib) m_generate = reinterpret_cast<GenerateInitTableFilesFn>(dlsym(m_lib, "GenerateInitTableFiles"));
        // This lookup may fail without making the object unusable; LastError then returns a fixed
        // placeholder instead of calling through a null pointer.
        if (m_lib) m_error = reinterpret_cast<GetInitTableFilesErrorFn>(dlsym(m_lib, "GetInitTableFilesError"));
    }
    // The handle is closed when the object leaves scope, so every call through it must finish
    // before the test body ends.
    ~C_Generator() {
        if (m_lib) dlclose(m_lib);
    }
    // Only the generator pointer is checked. It is set only when the handle loaded, so a true
    // result means both the object and its main export are present.
    explicit operator bool() const { return m_generate != nullptr; }
    // This may be called only when operator bool is true, because m_generate is null otherwise.
    // Arguments pass through unchanged, and the integer result is the generator's own: the tests
    // read 1 as written and 0 as refused.
    int operator()(const char* chip, I_ModuleStatInfoMgr* project, const char* folder, int mode) const {
        return m_generate(chip, project, folder, mode);
    }
    // The returned text describes the most recent call. FixedPolyphonyOverflowReachesTheCaller
    // shows that a call without a warning leaves it empty, so a message does not carry over from
    // one call to the next.
    std::string LastError() const { return m_error ? m_error() : "(no GetInitTableFilesError)"; }

private:
    // The handle from dlopen. It stays null on failure and is closed only when it is non-null.
    void* m_lib;
    GenerateInitTableFilesFn m_generate = nullptr;
    GetInitTableFilesErrorFn m_error = nullptr;
};

// A project with converting pins and the run-time colour curves on, so every table has data.
void FillProject(S_EmptyProject& p) {
    p.synth.SetChannelNum(1);
    p.synth.SetPolyphonyNum(4);
    p.synth.SetMidiFixCHEnable(1);
    p.synth.SetMidiChannelNum(0, 1);
    // Channel index 0 is the key MidiFixCH1PolyphonyNum. With MIDI on, this value appears as
    // MelodyFixedChannelSetting01 EQU 3H in ACopyReadsTheChipPropertiesBesideIt.
    p.synth.SetMidiFixCHPolyphonyNum(0, 3);
    SetConvertingPins(p.pins, 3, 2, 31);
    p.pins->SetDynamicCurveEnable(1);
    p.pins->SetDynamicCurveNumber(2);
    p.pins->SetDynamicCurveColor(0, 0x00FF8000);
    p.pins->SetDynamicCurveColor(1, 0x000080FF);
}

// SCOPED_TRACE names the header in any failure. The non-empty check matters because two empty
// texts would compare equal and let the comparison pass when neither side wrote the file.
void ExpectSameFiles(const std::string& a, const std::string& b) {
    for (const char* name : kCFiles) {
        SCOPED_TRACE(name);
        const std::string text = ReadFileText(a + "/" + name);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text, ReadFileText(b + "/" + name));
    }
}

// The expected string lists exactly two names, each followed by a space, so any further exported
// symbol changes the text and fails the test.
TEST(TableEmitDll, ExportsOnlyTheGenerator) {
    EXPECT_EQ(testing_support::DefinedDynamicSymbols(BinDir() + "/tableemit.so"),
              "GenerateInitTableFiles GetInitTableFilesError ");
}

// The shared object writes what the library writes (no ChipProperty.cfg beside it: no MIDI).
TEST(TableEmitDll, WritesTheFourFilesOfAProjectBuiltInCode) {
    // This loads the copy in the build's binary folder, which has no ChipProperty.cfg beside it.
    // The chip therefore has no MIDI here, unlike the copy in its own folder later.
    C_Generator generate(BinDir() + "/tableemit.so");
    ASSERT_TRUE(generate) << dlerror();
    S_EmptyProject project;
    FillProject(project);
    // Separate folders keep the shared object's output and the in-process library's output apart
    // so the two can be compared file by file.
    testing_support::TempDir dll, library;
    // The library constructor takes a chip folder as its fifth argument, while the exported
    // function has no such parameter and finds its chip properties on its own.
    S_ChipFolder chip;
    EXPECT_EQ(generate("KX2300", &project.info, dll.path().c_str(), kInitTableModeC), 1);
    EXPECT_EQ(
        C_InitTableInfoMgr("KX2300", &project.info, library.path().c_str(), kInitTableModeC, chip.path()).Generate(),
        1);
    ExpectSameFiles(dll.path().string(), library.path().string());
    // The generated header separates name and value with a tab and ends lines with CRLF, so the
    // search text must match both exactly. Without MIDI, the fixed channel setting is 0x0 even
    // though FillProject fixes 3 voices.
    EXPECT_NE(ReadFileText(dll.file("SynthesizerParam_C.h")).find("#define MelodyFixedChannelSetting01\t0x0\r\n"),
              std::string::npos);
    // A null project is refused with 0 rather than dereferenced.
    EXPECT_EQ(generate("KX2300", nullptr, dll.path().c_str(), kInitTableModeC), 0);
    // Mode 7 is neither of the two modes, so it is refused with 0.
    EXPECT_EQ(generate("KX2300", &project.info, dll.path().c_str(), 7), 0);
}

// A firmware compiles the C headers with its C compiler, and a header included twice in one file
// (directly and through another header) adds nothing the second time.
TEST(TableEmitDll, EveryGeneratedHeaderCompilesIncludedTwice) {
    // TABLEGEN_SYSTEM_C_COMPILER is fixed at configure time. An empty value or a path that no
    // longer exists skips the test rather than failing it.
    const std::string compiler = TABLEGEN_SYSTEM_C_COMPILER;
    if (compiler.empty() || !fs::exists(compiler)) GTEST_SKIP() << "no C compiler was found at configure time";
    // The headers are compiled both for an empty project and for one with data, since empty tables
    // and filled ones are emitted differently and each must compile.
    for (bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "tables with data" : "an empty project");
        S_EmptyProject project;
        if (filled) FillProject(project);
        testing_support::TempDir dir;
        S_ChipFolder chip;
        ASSERT_EQ(
            C_InitTableInfoMgr("KX2300", &project.info, dir.path().c_str(), kInitTableModeC, chip.path()).Generate(),
            1);
        // Platform.h gives stddef.h (for NULL) and the BYTE type. It is written into the -I folder
        // so that a generated header including it resolves there.
        testing_support::WriteFileText(dir.file("Platform.h"), "#include <stddef.h>\ntypedef unsigned char BYTE;\n");
        std::string source;
        // Two rounds put every header in the file twice. Under -Werror, any redefinition from the
        // second inclusion fails the build, so each header's guard must hold.
        for (int round = 0; round < 2; ++round)
            for (const char* name : kCFiles) source += std::string("#include \"") + name + "\"\n";
        // main uses the three tables and UINT16_MaxEventCnt in its return value, so each must be
        // declared, and -Wextra has no unused variable to warn about.
        source +=
            "int main(void) {\n"
            "    const void* tables[] = {abyVXLCurveTable, abyColorFlyIndexTable, abyColorFlyDeltaTable};\n"
            "    return tables[0] == NULL && UINT16_MaxEventCnt > 0;\n"
            "}\n";
        testing_support::WriteFileText(dir.file("main.c"), source);
        const testing_support::RunResult run =
            testing_support::RunProgram(compiler, {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I", dir.path().string(),
                                                   dir.file("main.c"), "-o", dir.file("firmware")});
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
}

// The tables a firmware builds from a tool project hold the settings as written: a C program
// compiled with the generated headers reads back each value the project gave in 0x notation.
TEST(TableEmitDll, AGeneratedTableReadBackByACProgramEqualsTheSettings) {
    const std::string compiler = TABLEGEN_SYSTEM_C_COMPILER;
    if (compiler.empty() || !fs::exists(compiler)) GTEST_SKIP() << "no C compiler was found at configure time";
    std::string pins;
    // Every value is written in 0x notation so the tool's hex parsing is exercised. Pin 0 gets X
    // resolution 0xC8 (200) and the others 0x64 (100), all get Y 0x3F (63), and each has a
    // straight curve from (0,0) to (0xFF,0xFF).
    for (int pin = 0; pin < 3; ++pin) {
        const std::string p = "Pin" + std::to_string(pin) + "_";
        pins += p + "Convert=0x1\n" + p + "OutPinPWMType=0x2\n" + p + "XResolution=0x" + (pin == 0 ? "C8" : "64") +
                "\n" + p + "YResolution=0x3F\n" + p + "AdjustCurveCtrlPointNum=0x2\n" + p +
                "AdjustCurveCtrlPoint0_X=0x0\n" + p + "AdjustCurveCtrlPoint0_Y=0x0\n" + p +
                "AdjustCurveCtrlPoint1_X=0xFF\n" + p + "AdjustCurveCtrlPoint1_Y=0xFF\n";
    }
    testing_support::TempDir work, out;
    // PWMOutputRates 0x3E80 is 3×4096 + 14×256 + 8×16 = 16000. The dynamic curve is active low
    // with one group and two colours, and serial LEDs are on; these are the values the C program
    // prints back.
    testing_support::WriteFileText(
        work.file("Game.twp"),
        "[SynthLibConfigInfo]\nChannelNum=0x2\nPolyphonyNum=0x4\nEVONums=0x1\nPWMOutputRates=0x3E80\n"
        "[VexilonPinMapInfo]\n" +
            pins +
            "DynamicCurveEnable=0x1\nDynamicCurveActiveHigh=0x0\nDynamicCurveGroupNum=0x1\nDynamicCurveNumber=0x2\n"
            "DynamicCurveColor0=0xFF8000\nDynamicCurveColor1=0x0080FF\nSerialLEDEnable=0x1\n");
    // The tool takes the project file, the chip, the output folder and the mode, where "1" is C.
    const testing_support::RunResult run =
        testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run",
                                    {work.file("Game.twp"), "KX2300", out.path().string(), "1"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    testing_support::WriteFileText(out.file("Platform.h"), "#include <stddef.h>\ntypedef unsigned char BYTE;\n");
    std::string source;
    for (const char* name : kCFiles) source += std::string("#include \"") + name + "\"\n";
    // The program prints ten scalar macros on one line, then the first 12 bytes of the curve table
    // (three pin records of four bytes) and the first 4 bytes of the colour index table. The
    // unsigned casts make %u correct whatever type each macro has.
    source +=
        "#include <stdio.h>\n"
        "int main(void) {\n"
        "    unsigned i;\n"
        "    printf(\"%u %u %u %u %u %u %u %u %u %u\\n\", (unsigned)UINT16_PWMOutputRate,\n"
        "           (unsigned)UINT32_PolyphonyNum, (unsigned)EVENT_SP1, (unsigned)EVENT_SP2, (unsigned)EVENT_EVO1,\n"
        "           (unsigned)EVENT_EVO2, (unsigned)FLAG_ColorFly, (unsigned)FLAG_SLED,\n"
        "           (unsigned)UINT16_MaxEventCnt, (unsigned)UINT16_ColorGroupNum);\n"
        "    for (i = 0; i < 12; ++i) printf(\"%u \", (unsigned)abyVXLCurveTable[i]);\n"
        "    printf(\"\\n\");\n"
        "    for (i = 0; i < 4; ++i) printf(\"%u \", (unsigned)abyColorFlyIndexTable[i]);\n"
        "    printf(\"\\n\");\n"
        "    return 0;\n"
        "}\n";
    testing_support::WriteFileText(out.file("main.c"), source);
    // This build omits -Wextra, which the double-include test uses, but keeps -Wall and -Werror,
    // so a warning in the generated headers still fails it.
    const testing_support::RunResult built = testing_support::RunProgram(
        compiler,
        {"-std=c99", "-Wall", "-Werror", "-I", out.path().string(), out.file("main.c"), "-o", out.file("firmware")});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // The compiled program runs with no arguments. Its standard output is the text that the
    // expectation below compares.
    const testing_support::RunResult read = testing_support::RunProgram(out.file("firmware"), {});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    // PWM rate 0x3E80, 4 voices, 2 speech channels, 1 EVO, colour fly and serial LEDs on; 4 events,
    // 3 converting pins + 1, the LEDs 1. Pin records: event 253 - pin, X resolution, the shared
    // level maximum 0x3F, rising. The index table: 1 group, active low, 2 colours, 0.
    EXPECT_EQ(read.output,
              "16000 4 1 1 1 0 1 1 9 1\n"
              "253 200 63 1 252 100 63 1 251 100 63 1 \n"
              "1 0 2 0 \n");
}

// A copy in its own folder is its own module: its ChipProperty.cfg gives the chip MIDI.
TEST(TableEmitDll, ACopyReadsTheChipPropertiesBesideIt) {
    testing_support::TempDir folder, outDir;
    // The copy sits in a fresh folder with its own ChipProperty.cfg, which marks KX2300 as
    // supporting MIDI. Loading it from there shows that the object reads the properties beside its
    // own file, not beside the build's copy.
    fs::copy_file(BinDir() + "/tableemit.so", folder.file("tableemit.so"));
    testing_support::WriteFileText(folder.file("ChipProperty.cfg"), "[KX2300]\nIsSupportMIDI=1\n");
    C_Generator generate(folder.file("tableemit.so"));
    ASSERT_TRUE(generate) << dlerror();
    S_EmptyProject project;
    FillProject(project);
    // Assembler mode writes .ini files instead of the C headers, so the checks below look for the
    // EQU form.
    EXPECT_EQ(generate("KX2300", &project.info, outDir.path().c_str(), kInitTableModeAsm), 1);
    const std::string params = ReadFileText(outDir.file("SynthesizerParam_6502.ini"));
    // With MIDI on, channel 1 keeps the 3 fixed voices from FillProject, written in hex with an H
    // suffix. The next channel, which is not fixed, is written FFH.
    EXPECT_NE(params.find("MelodyFixedChannelSetting01\tEQU\t3H\r\n"), std::string::npos) << params;
    EXPECT_NE(params.find("MelodyFixedChannelSetting02\tEQU\tFFH\r\n"), std::string::npos) << params;
    for (const char* name : {"VXLCurveTable.ini", "ColorFlyIndexTable.ini", "ColorFlyDeltaTable.ini"})
        EXPECT_TRUE(fs::exists(outDir.file(name))) << name;
}

TEST(TableEmitDll, ToolWritesTheSameFilesFromAToolProject) {
    // Every value here is decimal with one converting pin, unlike the hex-only project above, so
    // both notations are shown to reach the files.
    const std::string projectText =
        "[SynthLibConfigInfo]\nChannelNum=1\nPolyphonyNum=0\nPWMOutputRates=16000\n"
        "[VexilonPinMapInfo]\nDynamicCurveEnable=0\n"
        "Pin0_Convert=1\nPin0_OutPinPWMType=2\nPin0_XResolution=100\nPin0_YResolution=63\n"
        "Pin0_AdjustCurveCtrlPointNum=2\nPin0_AdjustCurveCtrlPoint0_X=0\nPin0_AdjustCurveCtrlPoint0_Y=0\n"
        "Pin0_AdjustCurveCtrlPoint1_X=255\nPin0_AdjustCurveCtrlPoint1_Y=255\n";
    testing_support::TempDir work, tool, library;
    testing_support::WriteFileText(work.file("Game.twp"), projectText);
    // On success the tool prints "result 1" and the paths it wrote. The check for
    // ColorFlyDeltaTable.h confirms that the path of the last table appears in its output.
    const testing_support::RunResult run =
        testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run",
                                    {work.file("Game.twp"), "KX2300", tool.path().string(), "1"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(tool.file("ColorFlyDeltaTable.h")), std::string::npos) << run.output;

    // The same text is loaded in process through C_CUIniFile into both sections, and the library
    // writes from it. ExpectSameFiles then shows that the tool's files equal the library's.
    C_ModuleStatInfoMgr info;
    C_CUIniFile ini;
    ini.LoadText(projectText);
    info.SynthLibConfig().LoadFromIni(&ini);
    info.PinMap()->LoadFromIni(&ini);
    S_ChipFolder chip;
    ASSERT_EQ(C_InitTableInfoMgr("KX2300", &info, library.path().c_str(), kInitTableModeC, chip.path()).Generate(), 1);
    ExpectSameFiles(tool.path().string(), library.path().string());
    const std::string params = ReadFileText(tool.file("SynthesizerParam_C.h"));
    // ChannelNum=1 gives EVENT_SP1 0x1, and 16000 decimal appears as 0x3E80.
    EXPECT_NE(params.find("#define EVENT_SP1\t0x1\r\n"), std::string::npos) << params;
    EXPECT_NE(params.find("#define UINT16_MaxEventCnt\t0x6\r\n"), std::string::npos) << params;
    EXPECT_NE(params.find("#define UINT16_PWMOutputRate\t0x3E80\r\n"), std::string::npos) << params;

    // A single argument is a usage error, exit 2, which is separate from the exit 1 that a
    // generator refusal gives.
    EXPECT_EQ(testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run", {"x"}).exitCode, 2);

    // A refusal comes with the generator's reason.
    const testing_support::RunResult refused =
        testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run",
                                    {work.file("Game.twp"), "KX2300", tool.path().string(), "7"});
    // The generator's refusal yields exit 1 with "result 0", and the reason names the mode and
    // both accepted values.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("result 0\n"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("tableemit-run: mode 7 is neither 0 (assembler) nor 1 (C)\n"), std::string::npos)
        << refused.output;
}

// A tool project's values reach the files as written or are refused with their key and range, the
// files untouched: the pin map refuses what its fields cannot hold, the generator what the files
// cannot carry. A colour in 0x notation is its value.
TEST(TableEmitDll, ToolWritesTheValuesGivenOrRefusesThem) {
    const std::string pins =
        "Pin0_Convert=1\nPin0_OutPinPWMType=2\nPin0_XResolution=100\nPin0_YResolution=63\nPin1_Convert=1\n"
        "Pin1_OutPinPWMType=2\nPin1_XResolution=100\nPin1_YResolution=63\nPin2_Convert=1\nPin2_OutPinPWMType=2\n"
        "Pin2_XResolution=100\nPin2_YResolution=63\nDynamicCurveEnable=1\nDynamicCurveActiveHigh=1\n";
    // Each case adds a synth fragment and a pin-map fragment, then gives the expected exit code
    // and the text to find. That text is searched in SynthesizerParam_C.h on exit 0 and in the
    // tool's output otherwise. The bounds show which layer refused: DynamicCurveNumber -5 is
    // outside 0 to 256 (the field), while 256 is outside 0 to 255 (the files). Polyphony -1 is
    // likewise outside 0 to 65535, while 33 is outside 0 to 32.
    const struct {
        const char* name;
        std::string synth;
        std::string pinMap;
        int exitCode;
        const char* said;
    } cases[] = {
        {"colour in 0x notation", "",
         pins + "DynamicCurveGroupNum=1\nDynamicCurveNumber=1\nDynamicCurveColor0=0xFF8000\n", 0,
         "#define UINT16_ColorGroupNum\t0x1\r\n"},
        {"Y resolution 256", "", pins + "Pin1_YResolution=256\n", 2, "Pin1_YResolution = 256 is outside 1 to 255"},
        {"Y resolution -1", "", pins + "Pin1_YResolution=-1\n", 2, "Pin1_YResolution = -1 is outside 1 to 255"},
        {"Y resolution 0", "", pins + "Pin1_YResolution=0\n", 2, "Pin1_YResolution = 0 is outside 1 to 255"},
        {"X resolution 0", "", pins + "Pin1_XResolution=0\n", 2, "Pin1_XResolution = 0 is outside 1 to 255"},
        {"colour that is no number", "", pins + "DynamicCurveNumber=1\nDynamicCurveColor0=orange\n", 2,
         "DynamicCurveColor0 = \"orange\" is no colour"},
        {"PWM rate 70000", "PWMOutputRates=70000\n", "", 2, "PWMOutputRates = 70000 is outside 0 to 65535"},
        // Past int the value is refused as written, never held at the bound nor wrapped.
        {"PWM rate 2^31", "PWMOutputRates=2147483648\n", "", 2,
         "PWMOutputRates = 2147483648 is outside -2147483648 to 2147483647"},
        {"PWM rate 2^32", "PWMOutputRates=4294967296\n", "", 2,
         "PWMOutputRates = 4294967296 is outside -2147483648 to 2147483647"},
        {"PWM rate 99999999999", "PWMOutputRates=99999999999\n", "", 2,
         "PWMOutputRates = 99999999999 is outside -2147483648 to 2147483647"},
        {"PWM rate in 0x notation", "PWMOutputRates=0x3E80\n",
         pins + "DynamicCurveGroupNum=1\nDynamicCurveNumber=1\nDynamicCurveColor0=0xFF8000\n", 0,
         "#define UINT16_PWMOutputRate\t0x3E80\r\n"},
        {"PWM rate with trailing text", "PWMOutputRates=16000abc\n", "", 2,
         "PWMOutputRates = \"16000abc\" is no integer"},
        {"channels 65536", "ChannelNum=65536\n", "", 2, "ChannelNum = 65536 is outside 0 to 65535"},
        {"X resolution 300", "", pins + "Pin1_XResolution=300\n", 2, "Pin1_XResolution = 300 is outside 1 to 255"},
        {"active high 256", "", pins + "DynamicCurveActiveHigh=256\n", 2,
         "DynamicCurveActiveHigh = 256 is outside 0 to 1"},
        {"convert 2", "", pins + "Pin1_Convert=2\n", 2, "Pin1_Convert = 2 is outside 0 to 1"},
        {"PWM type 3", "", pins + "Pin1_OutPinPWMType=3\n", 2, "Pin1_OutPinPWMType = 3 is outside 0 to 2"},
        {"control-point level 256", "", pins + "Pin1_AdjustCurveCtrlPointNum=1\nPin1_AdjustCurveCtrlPoint0_Y=256\n", 2,
         "Pin1_AdjustCurveCtrlPoint0_Y = 256 is outside 0 to 255"},
        {"-5 colours", "", pins + "DynamicCurveNumber=-5\n", 2, "DynamicCurveNumber = -5 is outside 0 to 256"},
        {"a million colours", "", pins + "DynamicCurveNumber=1000000\n", 2,
         "DynamicCurveNumber = 1000000 is outside 0 to 256"},
        {"PWM rate -1", "PWMOutputRates=-1\n", "", 2, "PWMOutputRates = -1 is outside 0 to 65535"},
        {"group number missing", "", pins + "DynamicCurveNumber=1\nDynamicCurveColor0=0xFF8000\n", 0,
         "#define UINT16_ColorGroupNum\t0x1\r\n"},
        {"256 colours", "", pins + "DynamicCurveNumber=256\n", 2, "DynamicCurveNumber = 256 is outside 0 to 255"},
        {"group number -4", "", pins + "DynamicCurveGroupNum=-4\n", 2, "DynamicCurveGroupNum = -4 is outside 0 to 10"},
        {"polyphony -1", "PolyphonyNum=-1\n", "", 2, "PolyphonyNum = -1 is outside 0 to 65535"},
        {"polyphony 33", "PolyphonyNum=33\n", "", 2, "PolyphonyNum = 33 is outside 0 to 32"},
        {"fixed voices -5", "MidiFixCHEnable=1\nMidiFixCH1PolyphonyNum=-5\n", "", 2,
         "MidiFixCH1PolyphonyNum = -5 is outside 0 to 32"},
        {"fixed voices 256", "MidiFixCHEnable=1\nMidiFixCH2PolyphonyNum=256\n", "", 2,
         "MidiFixCH2PolyphonyNum = 256 is outside 0 to 32"},
        {"fixed voices 300", "MidiFixCHEnable=1\nMidiFixCH16PolyphonyNum=300\n", "", 2,
         "MidiFixCH16PolyphonyNum = 300 is outside 0 to 32"},
        {"fixed voices 2^31-1", "MidiFixCHEnable=1\nMidiFixCH1PolyphonyNum=2147483647\n", "", 2,
         "MidiFixCH1PolyphonyNum = 2147483647 is outside 0 to 32"},
        {"luminance nan", "", pins + "ColorLEDRBigY=nan\n", 2, "ColorLEDRBigY = nan is no finite number"},
        {"compensation that is no number", "", pins + "ColorLEDGComp=abc\n", 2, "ColorLEDGComp = \"abc\" is no number"},
        {"maximum lumen -1", "", pins + "LEDMaxLumen_B=-1\n", 2, "LEDMaxLumen_B = -1 is outside 0 to 2147483647"},
        // A converting pin without its resolutions is refused as one with 0, and so is one that
        // promises a point nobody wrote.
        {"a converting pin without its resolutions", "", pins + "Pin3_Convert=1\n", 2,
         "Pin3_XResolution is missing (a converting pin takes 1 to 255); Pin3_YResolution is missing"},
        {"point count above the points written", "",
         pins + "Pin1_AdjustCurveCtrlPointNum=3\nPin1_AdjustCurveCtrlPoint0_X=0\nPin1_AdjustCurveCtrlPoint0_Y=0\n"
                "Pin1_AdjustCurveCtrlPoint1_X=9\nPin1_AdjustCurveCtrlPoint1_Y=255\n",
         2, "Pin1_AdjustCurveCtrlPoint2_X is missing (Pin1_AdjustCurveCtrlPointNum = 3)"},
        {"format code 256", "Channel00_SpeechFormat00=256\n", "", 2,
         "Channel00_SpeechFormat00 = 256 is no format the converter converts"},
        {"format code -1", "Channel00_SpeechFormat00=5\nChannel00_SpeechFormat01=-1\n", "", 2,
         "Channel00_SpeechFormat01 = -1 is no format the converter converts"},
        {"format code 65536", "Channel00_SpeechFormat00=65536\n", "", 2,
         "Channel00_SpeechFormat00 = 65536 is no format the converter converts"},
        {"format code 61", "Channel00_SpeechFormat00=61\n",
         pins + "DynamicCurveGroupNum=1\nDynamicCurveNumber=1\nDynamicCurveColor0=0xFF8000\n", 0,
         "#define UINT32_SpeechCH1BufSize\t0x350\r\n"},
        {"colour 0x1000000", "", pins + "DynamicCurveNumber=1\nDynamicCurveColor0=0x1000000\n", 2,
         "DynamicCurveColor0 = 0x1000000 is outside 0 to 0xFFFFFF"},
        {"colour -1", "", pins + "DynamicCurveNumber=1\nDynamicCurveColor0=-1\n", 2,
         "DynamicCurveColor0 = -1 is outside 0 to 0xFFFFFF"},
        {"MIDI channels 17", "MidiChannelNum1=17\n", "", 2, "MidiChannelNum1 = 17 is outside 0 to 16"},
        {"MIDI channels -1", "MidiChannelNum1=-1\n", "", 2, "MidiChannelNum1 = -1 is outside 0 to 16"},
        {"compensation 1e300", "", pins + "ColorLEDGComp=1e300\n", 2, "ColorLEDGComp = 1e300 is outside -1 to 1"},
        {"compensation 2147483648", "", pins + "ColorLEDRComp=2147483648\n", 2,
         "ColorLEDRComp = 2147483648 is outside -1 to 1"},
        {"curve position 65535", "",
         pins + "DynamicCurveTableCPNum=1\nDynamicCurveTableCP0_X=65535\nDynamicCurveTableCP0_Y=9\n", 2,
         "DynamicCurveTableCP0_X = 65535 is outside 0 to 255"},
        {"curve position -1", "",
         pins + "DynamicCurveTableCPNum=1\nDynamicCurveTableCP0_X=-1\nDynamicCurveTableCP0_Y=9\n", 2,
         "DynamicCurveTableCP0_X = -1 is outside 0 to 255"},
    };
    // Each case gets fresh folders, so an empty output folder after a refusal proves that this
    // case wrote nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir work, out;
        // Every project starts with ChannelNum=1 and then appends the case's synth keys before the
        // pin-map section header.
        testing_support::WriteFileText(work.file("Game.twp"), "[SynthLibConfigInfo]\nChannelNum=1\n" + c.synth +
                                                                  "[VexilonPinMapInfo]\n" + c.pinMap);
        const testing_support::RunResult run =
            testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run",
                                        {work.file("Game.twp"), "KX2300", out.path().string() + "/", "1"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        if (c.exitCode == 0) {
            // The index table check applies to every accepted case. Each of them has active high
            // set in pins and one colour 0xFF8000, including "group number missing", where the
            // group still comes out as 1.
            EXPECT_NE(ReadFileText(out.file("SynthesizerParam_C.h")).find(c.said), std::string::npos);
            // Group 1, active high, 1 colour, mask 0, then the orange at resolution 63.
            EXPECT_NE(ReadFileText(out.file("ColorFlyIndexTable.h"))
                          .find("\t0x1,\r\n\t0x1,\r\n\t0x1,\r\n\t0x0,\r\n\t0x0,\r\n\t0x0,\r\n\t0x0,\r\n\t0x0,\r\n"
                                "\t0x0,\r\n\t0x1F,\r\n\t0x3F,\r\n"),
                      std::string::npos)
                << ReadFileText(out.file("ColorFlyIndexTable.h"));
        } else {
            EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
            // A refused value must stop the run before any file is created, so the folder stays
            // empty.
            EXPECT_TRUE(fs::is_empty(out.path()));
        }
    }
}

// Fixed MIDI channels that keep more voices than the polyphony still give the tables (the channels
// after the overflowing one not fixed, as hosts expect), and the overflow reaches the caller: the
// generator's message after its 1, and the tool's standard error with exit 0.
TEST(TableEmitDll, FixedPolyphonyOverflowReachesTheCaller) {
    testing_support::TempDir folder, work, out, direct;
    fs::copy_file(BinDir() + "/tableemit.so", folder.file("tableemit.so"));
    testing_support::WriteFileText(folder.file("ChipProperty.cfg"), "[KX2300]\nIsSupportMIDI=1\n");
    // The polyphony is 8 and channels 1 to 3 fix 4 voices each, so the running total reaches 4, 8
    // and then 12. Channel 3 is where it first passes 8, and the message reports 12 against 8.
    const std::string overflow = "Fixed Polyphony overflow!Ch3 accumulated fixed Polyphony:12. Total Polyphony:8.";
    testing_support::WriteFileText(work.file("Game.twp"),
                                   "[SynthLibConfigInfo]\nChannelNum=1\nPolyphonyNum=8\nMidiFixCHEnable=1\n"
                                   "MidiFixCH1PolyphonyNum=4\nMidiFixCH2PolyphonyNum=4\nMidiFixCH3PolyphonyNum=4\n"
                                   "[VexilonPinMapInfo]\n");
    // The fifth argument points the tool at the copy with MIDI support, and mode "0" is assembler.
    // The warning goes to standard error, but the exit code stays 0.
    const testing_support::RunResult run = testing_support::RunProgram(
        std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run",
        {work.file("Game.twp"), "KX2300", out.path().string(), "0", folder.file("tableemit.so")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("tableemit-run: " + overflow + "\n"), std::string::npos) << run.output;
    const std::string params = ReadFileText(out.file("SynthesizerParam_6502.ini"));
    // The overflowing channel 3 keeps its 4 voices, and channel 4 is not fixed (FFH).
    EXPECT_NE(params.find("MelodyFixedChannelSetting03\tEQU\t4H\r\n"), std::string::npos) << params;
    EXPECT_NE(params.find("MelodyFixedChannelSetting04\tEQU\tFFH\r\n"), std::string::npos) << params;

    C_Generator generate(folder.file("tableemit.so"));
    ASSERT_TRUE(generate) << dlerror();
    S_EmptyProject project;
    project.synth.SetPolyphonyNum(8);
    project.synth.SetMidiFixCHEnable(1);
    // Channel indices 0 to 2 are Ch1 to Ch3 in the message, so this repeats the tool project
    // through the interface.
    for (int channel = 0; channel < 3; ++channel) project.synth.SetMidiFixCHPolyphonyNum(channel, 4);
    EXPECT_EQ(generate("KX2300", &project.info, direct.path().c_str(), kInitTableModeAsm), 1);
    EXPECT_EQ(generate.LastError(), overflow);
    // Dropping the third channel to 0 brings the total to 4 + 4 = 8, equal to the polyphony. The
    // generator still returns 1, and its message becomes empty.
    project.synth.SetMidiFixCHPolyphonyNum(2, 0);
    EXPECT_EQ(generate("KX2300", &project.info, direct.path().c_str(), kInitTableModeAsm), 1);
    EXPECT_EQ(generate.LastError(), "");
}

// The output folder is a folder that exists, named with or without its trailing separator;
// anything else fails with nothing written anywhere. A chip that ChipProperty.cfg does not hold
// still gives the tables of the defaults (the generator's 1 kept), but the run fails.
TEST(TableEmitDll, ToolWritesIntoAnExistingFolderOnly) {
    testing_support::TempDir work, out;
    const std::string tool = std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run";
    testing_support::WriteFileText(work.file("Game.twp"), "[SynthLibConfigInfo]\nChannelNum=1\n[VexilonPinMapInfo]\n");
    // A plain file in the work folder serves as a non-folder target and must keep its content
    // through every case.
    testing_support::WriteFileText(work.file("plain"), "kept");
    const struct {
        const char* name;
        std::string folder;
        const char* chip;
        int exitCode;
        const char* said;  // on standard error; null: the files are inside out
    } cases[] = {
        {"an existing folder", out.path().string(), "KX2300", 0, nullptr},
        {"the same with a trailing separator", out.path().string() + "/", "KX2300", 0, nullptr},
        {"a missing folder", work.file("nodir"), "KX2300", 1, "does not exist"},
        {"a plain file", work.file("plain"), "KX2300", 1, "is not a folder"},
        {"an unknown chip", out.path().string(), "ZZ9999", 1, "Error: Fail to load chip item [ZZ9999]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output folder is recreated before each case so that files from an earlier case
        // cannot satisfy or break this one.
        fs::remove_all(out.path());
        fs::create_directory(out.path());
        // Run in the work folder: a name used as a prefix would leave files there.
        const testing_support::RunResult run =
            testing_support::RunProgram("/bin/sh", {"-c", "cd '" + work.path().string() + "' && exec '" + tool +
                                                              "' Game.twp " + c.chip + " '" + c.folder + "' 1"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // The work folder must hold exactly its two entries, Game.twp and plain, after each case.
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 2) << run.output;
        EXPECT_EQ(ReadFileText(work.file("plain")), "kept");
        if (!c.said) {
            EXPECT_NE(run.output.find("result 1\n"), std::string::npos) << run.output;
            for (const char* name : kCFiles) EXPECT_TRUE(fs::exists(out.file(name))) << name;
            continue;
        }
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        // For an unknown chip the tool reports the load error and exits 1, yet the generator's
        // result stays 1 and its files are written.
        if (std::string(c.chip) == "ZZ9999") {
            // The generator's result stays its own: the tables of the defaults are written.
            EXPECT_NE(run.output.find("result 1\n"), std::string::npos) << run.output;
            EXPECT_TRUE(fs::exists(out.file("SynthesizerParam_C.h")));
        } else {
            EXPECT_NE(run.output.find("result 0\n"), std::string::npos) << run.output;
            // A rejected folder is named in quotes, followed by the reason, and the output folder
            // stays empty.
            EXPECT_NE(run.output.find("output folder \"" + c.folder + "\" " + c.said), std::string::npos) << run.output;
            EXPECT_TRUE(fs::is_empty(out.path()));
        }
    }
}

// A host that sets the fixed voices through the generator's interface, past what a channel can
// keep, gets 0 naming the key, and nothing is written.
TEST(TableEmitDll, FixedVoicesOutsideTheirRangeAreRefusedThroughTheInterface) {
    // This uses the build's copy without ChipProperty.cfg, so the check concerns the range of each
    // channel's fixed voices, not MIDI output.
    C_Generator generate(BinDir() + "/tableemit.so");
    ASSERT_TRUE(generate) << dlerror();
    const struct {
        int channel;
        int voices;
        const char* refusal;  // null: written
    } cases[] = {
        {0, -5, "MidiFixCH1PolyphonyNum = -5 is outside 0 to 32"},
        {1, 33, "MidiFixCH2PolyphonyNum = 33 is outside 0 to 32"},
        {15, 256, "MidiFixCH16PolyphonyNum = 256 is outside 0 to 32"},
        {15, 32, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voices);
        S_EmptyProject project;
        // A polyphony of 32 means that 32 voices on one channel fit both the per-channel range and
        // the total, so only the range decides each case.
        project.synth.SetPolyphonyNum(32);
        project.synth.SetMidiFixCHEnable(1);
        // The channel index is 0-based while the key is 1-based: index 15 is
        // MidiFixCH16PolyphonyNum.
        project.synth.SetMidiFixCHPolyphonyNum(c.channel, c.voices);
        testing_support::TempDir out;
        const int result = generate("KX2300", &project.info, out.path().c_str(), kInitTableModeC);
        if (!c.refusal) {
            EXPECT_EQ(result, 1) << generate.LastError();
            continue;
        }
        EXPECT_EQ(result, 0);
        // The refusal is searched as a substring, so the message may carry more text than the key
        // and range.
        EXPECT_NE(generate.LastError().find(c.refusal), std::string::npos) << generate.LastError();
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
}

// A tool project is read as every reader of it reads it: one that starts with a UTF-8 mark gives
// the tables of the plain file; a UTF-16 one is refused with what it is, and writes nothing.
TEST(TableEmitDll, ToolReadsAMarkedProjectAndRefusesUtf16) {
    const std::string projectText =
        "[SynthLibConfigInfo]\r\nChannelNum=1\r\nPolyphonyNum=0\r\nPWMOutputRates=16000\r\n"
        "[VexilonPinMapInfo]\r\nDynamicCurveEnable=0\r\n";
    testing_support::TempDir work, plain, marked, wide;
    const std::string run = std::string(TEST_BUILD_DIR) + "/tools/bin/tableemit-run";
    testing_support::WriteFileText(work.file("Plain.twp"), projectText);
    // The three bytes EF BB BF are the UTF-8 byte order mark, put before the same CRLF text as the
    // plain file.
    testing_support::WriteFileText(work.file("Marked.twp"), "\xEF\xBB\xBF" + projectText);
    // FF FE is the UTF-16 little-endian byte order mark. Each ASCII character followed by a zero
    // byte encodes that character in UTF-16 little-endian.
    std::string utf16 = "\xFF\xFE";
    // The braces pick the initializer-list constructor, giving a two-character string. Parentheses
    // would instead build c copies of '\0'.
    for (char c : projectText) utf16 += std::string{c, '\0'};
    testing_support::WriteFileText(work.file("Wide.twp"), utf16);

    ASSERT_EQ(testing_support::RunProgram(run, {work.file("Plain.twp"), "KX2300", plain.path().string(), "1"}).exitCode,
              0);
    const testing_support::RunResult fromMarked =
        testing_support::RunProgram(run, {work.file("Marked.twp"), "KX2300", marked.path().string(), "1"});
    ASSERT_EQ(fromMarked.exitCode, 0) << fromMarked.output;
    // A project with the mark must give files identical to those of the plain project.
    ExpectSameFiles(marked.path().string(), plain.path().string());

    const testing_support::RunResult fromWide =
        testing_support::RunProgram(run, {work.file("Wide.twp"), "KX2300", wide.path().string(), "1"});
    // UTF-16 input is refused with exit 2, like the other value refusals, with a message saying
    // what the text is, and nothing is written.
    EXPECT_EQ(fromWide.exitCode, 2);
    EXPECT_NE(fromWide.output.find("it is UTF-16 text, not UTF-8"), std::string::npos) << fromWide.output;
    EXPECT_TRUE(fs::is_empty(wide.path()));
}

}  // namespace
