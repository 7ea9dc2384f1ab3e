// The equalizer step: its argument vector and line grammar through a small test double, and the
// step in the pipeline through the Voxtuner stand-in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PipelineFixtures.h"
#include "converter/ConvertResource.h"
#include "converter/MergeROMLocator.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/MsgWnd.h"
#include "converter/OutsideEqualizer.h"
#include "converter/PrjStatResInfo.h"

namespace {

using namespace pipeline_fixtures;
using testing_support::TempDir;

// A "Voxtuner" that echoes each argument as an information line, then speaks the line grammar.
std::string EchoingEqualizer(const TempDir& dir) {
    const std::string path = dir.file("Voxtuner");
    testing_support::WriteFileText(path,
                                   "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf 'Information:[%s]\\n' \"$a\"; done\n"
                                   "printf 'Information: x\\r\\n\\r\\nWarning: careful\\nnoise\\nError: bad\\n'\n"
                                   "printf 'Terminated: end\\nInformation: after the end\\n'\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::string RunEqualizer(const std::string& program, const std::string& settings, bool* ok) {
    C_MsgWnd window;
    window.Create(0, 0);
    ::testing::internal::CaptureStdout();
    *ok = RunEqualizerProgram(program, settings, 3, "/s/a.wav", "/s/a_@EQFilter@_.wav", &window);
    return ::testing::internal::GetCapturedStdout();
}

TEST(OutsideEqualizer, ArgumentsAndLineGrammar) {
    TempDir dir;
    // A path with a blank, a quote and a leading "/" stays one argument, exactly as given.
    const std::string settings = "/p/my \"eq\" /settings.ini";
    bool ok = true;
    const std::string output = RunEqualizer(EchoingEqualizer(dir), settings, &ok);
    EXPECT_FALSE(ok) << "an Error: line fails the step";
    EXPECT_EQ(output,
              " [/command]\n"
              " [/access_setting:" +
                  settings +
                  "]\n"
                  " [/eq_index:3]\n"
                  " [/convert_source:/s/a.wav]\n"
                  " [/convert_output:/s/a_@EQFilter@_.wav]\n"
                  "  x\n"  // type 7: no label, the group keeps its blank
                  "Warning:  careful\n"
                  "Error:  bad\n");  // nothing after "Terminated:"
}

TEST(OutsideEqualizer, ProgramThatDoesNotStartFailsSilently) {
    TempDir dir;
    bool ok = true;
    EXPECT_EQ(RunEqualizer(dir.file("Voxtuner"), "/p/eq.ini", &ok), "");
    EXPECT_FALSE(ok);
}

// The step in the pipeline with the stand-in beside the converter: a preset that applies makes
// its output the current source; a preset the program cannot find is its error line and the job
// goes on with its source unchanged.
TEST(OutsideEqualizer, StepThroughTheStandIn) {
    TempDir dir;
    const std::string wav = dir.file("a.wav");
    WriteEventWav(wav, 8000, 4000, {});
    const std::string settings = dir.file("my eq.ini");
    testing_support::WriteFileText(settings, "[EQ0]\nGain=-6\nBand1=1000, 3\n");
    struct Case {
        int index;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0, {"  EQ preset 0 (1 bands, -6.0 dB) applied"}},
        {5, {"Error:  No preset [EQ5] in " + settings}},
    };
    for (const Case& c : cases) {
        C_ModuleStatInfoMgr model;
        C_MergeROMLocator context;
        context.SetRunSettings(&model, dir.file("game.twp"), 0);
        C_PrjStatResInfo record(wav.c_str());
        record.SetFormat(30);
        record.GetConvertParams()->eq = 1;
        record.GetConvertParams()->eqIndex = c.index;
        record.SetEqSettingsPath(settings.c_str());
        const S_DirectConversion out = ConvertDirectly(record, dir.path().string() + "/", &context);
        EXPECT_EQ(out.result, 1) << out.output;
        EXPECT_EQ(out.code, 5) << out.output;
        std::vector<std::string> lines = LinesStartingWith(out.output, " ");
        for (const std::string& e : LinesStartingWith(out.output, "Error:")) lines.push_back(e);
        EXPECT_EQ(lines, c.lines) << out.output;
    }
}

}  // namespace
