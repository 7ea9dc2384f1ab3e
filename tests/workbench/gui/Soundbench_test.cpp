// The soundbench program end to end in command-line mode: options, project checks, exit codes and
// the whole build road (build tool stand-in -> resforge -> decodable files).
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::WriteFileText;

namespace {

// Looks for the text anywhere in the run's output, so the expected lines in the tests may be whole
// lines or only parts of one.
bool Has(const RunResult& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

// A project: <dir>/<name>/<name>.sbp for a chip, its tool project with speech clips as resources.
class SoundbenchTest : public testing::Test {
protected:
    // The config folder must already exist, because every run points XDG_CONFIG_HOME at it; each
    // test gets an empty one.
    SoundbenchTest() { fs::create_directories(dir_.path() / "config"); }

    RunResult Run(const std::vector<std::string>& args, const std::string& program = {},
                  const std::string& workDir = {}) {
        // The delivery folder is built lazily, on the first run that names no program. Later runs
        // reuse program_, and a program passed in is used without replacing it.
        if (program.empty() && program_.empty()) program_ = PrivateBin();
        // The offscreen platform lets the program run with no display, and the private config
        // folder keeps settings from earlier runs away.
        return testing_support::RunProgram(program.empty() ? program_ : program, args, workDir,
                                           {"XDG_CONFIG_HOME=" + dir_.file("config"), "QT_QPA_PLATFORM=offscreen"});
    }
    // An empty device writes the line "Device=", which the checks report as "Device []". withTwp
    // false leaves AudioRes/AudioRes.twp absent, so the tool-project checks can be reached.
    std::string Project(const std::string& name, const std::string& device = "KV3310", bool withTwp = true) {
        const fs::path folder = dir_.path() / name;
        fs::create_directories(folder / "AudioRes");
        fs::create_directories(folder / "sounds");
        const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
        fs::copy_file(speech + "speech1_8k.wav", folder / "sounds/one.wav");
        fs::copy_file(speech + "speech2_16k.wav", folder / "sounds/two.wav");
        const std::string sbp = (folder / (name + ".sbp")).string();
        WriteFileText(sbp, "[Project_Info]\nDevice=" + device + "\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n");
        // ResourceDirectory0 is relative to the AudioRes folder, so ../sounds finds the two copied
        // clips. The two Res lines are why a full build later yields two Audio_ files.
        if (withTwp)
            WriteFileText((folder / "AudioRes/AudioRes.twp").string(),
                          "[Project]\nResourceDirectory0=../sounds\n[Resources]\n"
                          "Res0=one.wav, 5, 0, 0, 0, 0\nRes1=two.wav, 30, 8000, 0, 0, 0\n");
        return sbp;
    }
    // A delivery folder of its own: the program and its data, a recording page plug-in, and as the old
    // build tool the real stand-in (kRealTool, with the templates), a given program, or nothing (a
    // tool folder without its program and no templates).
    static constexpr const char* kRealTool = "real";
    std::string PrivateBin(const std::string& tool = kRealTool) {
        const fs::path root = dir_.path() / "root";
        const fs::path bin = root / "bin";
        // Any earlier root is wiped, so each call gives a fresh delivery folder; a later call
        // replaces the program an earlier call returned.
        if (fs::exists(root)) fs::remove_all(root);
        fs::create_directories(bin / "Plugins");
        const std::string from = testing_support::BinDir();
        for (const char* file :
             {"soundbench", "soundbench.ini", "ChipProperty.cfg", "Chipdex.cfg", "Vexwrap.so", "Cipher.ini"})
            fs::copy_file(from + "/" + file, bin / file);
        fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/recorder.so", bin / "Plugins/Respane.so");
        if (tool == kRealTool) {
            // The real tool is linked rather than copied; the templates go next to bin, under
            // root.
            fs::create_directory_symlink(from + "/Tool", bin / "Tool");
            fs::copy(fs::path(from).parent_path() / "Templates", root / "Templates", fs::copy_options::recursive);
        } else {
            // Without the real tool, Tool/Tonewright_V3 exists but stays empty unless a program
            // path was given, which is then copied in as Tonewright.
            fs::create_directories(bin / "Tool/Tonewright_V3");
            if (!tool.empty()) fs::copy_file(tool, bin / "Tool/Tonewright_V3/Tonewright");
        }
        return (bin / "soundbench").string();
    }

    testing_support::TempDir dir_;
    std::string program_;
};

}  // namespace

TEST_F(SoundbenchTest, HelpShowsTheExamplesAndNeverBuilds) {
    // All three spellings must echo the same "[h]", and help must still win when -build is also
    // given.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"-h", "-build"}, {"--H"}}) {
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, "Get command string: [h]\n"));
        // The help text mixes "\r\n" and "\n", and the checks match those endings exactly.
        EXPECT_TRUE(Has(run, "\r\n=======================\r\nExample to use command:\r\n====================\r\n"));
        EXPECT_TRUE(Has(run, "\n@ Open project and run build\r\nEx. \"soundbench\" \"C:\\Proj\\Proj.sbp\" -Build\r\n"));
        EXPECT_TRUE(
            Has(run, "\n@ Open project and run rebuild\r\nEx. \"soundbench\" \"C:\\Proj\\Proj.sbp\" -ReBuild\r\n"));
        EXPECT_FALSE(Has(run, "Please pass the project path")) << run.output;
    }
}

TEST_F(SoundbenchTest, OptionsAndProjectChecksGiveTheirExitCodes) {
    const std::string bad = Project("Bad", "ZZ9000");
    const std::string noDevice = Project("NoDevice", "");
    const std::string noTwp = Project("NoTwp", "KV3310", false);
    const std::string noTwp2 = Project("NoTwp2", "KV3310", false);
    const std::string empty = dir_.file("empty.sbp");
    WriteFileText(empty, "\r\n");
    const std::string utf16 = dir_.file("utf16.sbp");
    // A UTF-16LE byte order mark followed by UTF-16 text. The explicit length of 8 keeps the
    // embedded NUL bytes, which would otherwise end the string early.
    WriteFileText(utf16, std::string("\xFF\xFE[\0P\0]\0", 8));
    const std::string binary = dir_.file("binary.sbp");
    // The literal is split after "\x7F" because a hex escape keeps taking hex digits, so "\x7FE"
    // would not be read as 0x7F followed by 'E'. The length of 11 keeps the trailing NULs.
    WriteFileText(binary, std::string("\x7F"
                                      "ELF\x02\x01\x01\0\0\0",
                                      11));
    // Exit codes by kind: 2 for an unknown option, 4 for a missing or absent project path, 3 for a
    // project file that fails its checks, and 7 when the build could not run.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string line;
    } cases[] = {
        {{"-Project:/a.sbp"}, 2, "Can't support the param string: \"Project\". Please use -h to show how to use it."},
        {{"-build"}, 4, "Please pass the project path as parameter."},
        {{"-show_debug_message", "-Build=x"}, 4, "Get command string: [build]"},
        {{"-build", dir_.file("missing.sbp")}, 4, "Project path is not exist: \"" + dir_.file("missing.sbp") + "\""},
        {{"-build", noDevice}, 3, "Device [] is not supported so far."},
        {{"-build", empty}, 3, "The project file \"" + empty + "\" is empty."},
        {{"-build", utf16}, 3, "The project file \"" + utf16 + "\" is UTF-16 text, not UTF-8."},
        {{"-build", binary}, 3, "The project file \"" + binary + "\" is not a text file."},
        {{"-build", bad}, 3, "Device [ZZ9000] is not supported so far.\n\nPlease try the other device. Thanks."},
        // The tool project made anew from the template is said, and the empty list is not built.
        {{"-build", noTwp}, 7, "tool project was not there: a new, empty one was made from the template"},
        {{"-rebuild", noTwp2}, 7, "Nothing is built: the project's resource list was missing."},
    };
    for (const auto& c : cases) {
        const RunResult run = Run(c.args);
        // args.back() labels a failing case by its project path or last option.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << "\n" << run.output;
        EXPECT_TRUE(Has(run, c.line)) << run.output;
        // None of these cases may get as far as starting a build.
        EXPECT_FALSE(Has(run, "Build started")) << run.output;
    }
}

TEST_F(SoundbenchTest, TheWholeBuildRoad) {
    const std::string sbp = Project("Demo");
    // A relative path is taken against the working folder.
    RunResult run = Run({"-show_debug_message", "-append_status", "-build", "Demo/Demo.sbp"}, {}, dir_.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run, "Path is relative: \"Demo/Demo.sbp\"")) << run.output;
    EXPECT_TRUE(Has(run, "Project path: \"" + sbp + "\""));
    EXPECT_TRUE(Has(run, "Information: Open project successfully: \"" + sbp + "\""));
    EXPECT_TRUE(Has(run, "Build and run Tonewright using old format"));
    EXPECT_TRUE(Has(run, "Build completed")) << run.output;
    const fs::path res = dir_.path() / "Demo/AudioRes";
    int decoded = 0;
    for (const auto& entry : fs::directory_iterator(res)) {
        // rfind with position 0 only matches at the start, so it works as a prefix test for
        // "Audio_".
        if (entry.path().filename().string().rfind("Audio_", 0) != 0) continue;
        // Each output is decoded into the same out.wav, which is overwritten each time; only the
        // exit code matters.
        const RunResult decode = testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/audiotool",
                                                             {"decode", entry.path().string(), dir_.file("out.wav")});
        EXPECT_EQ(decode.exitCode, 0) << decode.output;
        ++decoded;
    }
    // One decodable file for each Res line in the tool project.
    EXPECT_EQ(decoded, 2);

    // Without the debug switch the debug lines stay away; without the prefix switch, the prefixes.
    run = Run({"-rebuild", sbp});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(Has(run, "Build and run Tonewright using old format"));
    EXPECT_FALSE(Has(run, "Information: Open project"));
    EXPECT_TRUE(Has(run, "Rebuild started")) << run.output;

    // The clip is still listed but no longer exists. That is a build that ran and failed (exit 1),
    // as against 7 for one that could not run.
    fs::remove(dir_.path() / "Demo/sounds/two.wav");
    run = Run({"-build", sbp});
    EXPECT_EQ(run.exitCode, 1) << run.output;
}

TEST_F(SoundbenchTest, NonAsciiProjectPathsPrintAsUtf8) {
    // The name is held as UTF-8 bytes, and the output must contain those same bytes.
    const std::string sbp = Project("Démo ünd Töne");
    const RunResult run = Run({"-build", sbp});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run, "Open project successfully: \"" + sbp + "\"")) << run.output;
}

TEST_F(SoundbenchTest, ABuildThatCouldNotRunIsNeverExitZero) {
    // No templates and no tool project: the save fails, nothing is built.
    const std::string program = PrivateBin("");
    // program_ is set as well, so a later Run without a program uses this folder. Otherwise it
    // would call PrivateBin, which wipes root and installs the real tool.
    program_ = program;
    RunResult run = Run({"-build", Project("NoTwp", "KV3310", false)}, program);
    EXPECT_EQ(run.exitCode, 7) << run.output;
    EXPECT_TRUE(Has(run, "Can't find Tonewright project path.")) << run.output;
    // A tool folder without its program.
    run = Run({"-build", Project("NoTool")}, program);
    EXPECT_EQ(run.exitCode, 7) << run.output;
    // Opening without building is not a failed build.
    run = Run({"-show_debug_message", Project("OnlyOpen")}, program);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(SoundbenchTest, AToolKilledByASignalGives128PlusTheSignal) {
    const std::string program = PrivateBin(testing_support::HelperProgram("scripted_tool"));
    const std::string sbp = Project("Killed");
    // The scripted helper reads the tool project as its script: it prints a line, then is killed
    // with signal 9.
    WriteFileText(dir_.file("Killed/AudioRes/AudioRes.twp"), "out Information: starting\nkill 9\n");
    const RunResult run = Run({"-build", sbp}, program);
    // 137 is 128 + 9, the signal's number added to 128.
    EXPECT_EQ(run.exitCode, 137) << run.output;
}
