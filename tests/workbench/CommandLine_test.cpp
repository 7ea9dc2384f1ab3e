// The command line of the workbench program: flags and parameters, the option table, the project
// steps of a command-line run and the exit code.
#include "workbench/CommandLine.h"

#include "workbench/AppState.h"
#include "workbench/FrameController.h"
#include "workbench/LinkManager.h"
#include "workbench/ProjectService.h"
#include "workbench/VexilonSettingsBridge.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

// Whatever a function writes to a FILE*, as text.
class Captured {
public:
    // Captures output in a temporary file; Text flushes and rewinds first, so it returns
    // everything written so far.
    Captured() : file_(std::tmpfile()) {}
    ~Captured() { std::fclose(file_); }
    std::FILE* file() { return file_; }
    std::string Text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
        return text;
    }

private:
    std::FILE* file_;
};

}  // namespace

TEST(CommandLine, FlagsAndParameters) {
    // Arguments starting with one or two dashes become flags without their dashes, a lone "-"
    // becomes an empty flag, and all others are parameters.
    const S_CommandLine line = ParseCommandLine({"/p/a.sbp", "-Build", "--show_debug_message", "b.sbp", "-", "x"});
    EXPECT_EQ(line.parameters, (QStringList{"/p/a.sbp", "b.sbp", "x"}));
    EXPECT_EQ(line.flags, (QStringList{"Build", "show_debug_message", ""}));
}

// Flag names ignore case, text after "=" or ":" is dropped, and surrounding spaces are trimmed;
// tracing appears only after show_debug_message, and append_status prefixes every later line.
TEST(CommandLine, OptionsTraceAndRefuse) {
    const struct {
        QStringList flags;
        int result;
        std::string output;
    } cases[] = {
        {{"BUILD=x", "rebuild:1"}, 0, ""},
        {{"show_debug_message", "build", " append_status "},
         0,
         "Get command string: [show_debug_message]\nGet command string: [build]\n"
         "Information: Get command string: [append_status]\n"},  // the prefix applies at once
        {{"append_status", "write_stdout", "Project:/a.sbp", "build"},
         2,
         "Warning: Can't support the param string: \"Project\". Please use -h to show how to use it.\n"},
        {{"h"}, 0, "Get command string: [h]\n"},
    };
    for (const auto& c : cases) {
        Captured out;
        S_CommandOptions options;
        EXPECT_EQ(ParseCommandOptions(c.flags, &options, out.file()), c.result);
        EXPECT_EQ(out.Text(), c.output);
        // Every parse, good or refused, switches the console into command-line mode.
        EXPECT_TRUE(options.console.commandLineMode);
    }
    S_CommandOptions options;
    Captured out;
    ParseCommandOptions({"BUILD=x", "rebuild:1", "Write_Stdout"}, &options, out.file());
    EXPECT_TRUE(options.build && options.rebuild && options.console.writeStdout && !options.help);
}

TEST(CommandLine, ExitCodes) {
    EXPECT_EQ(CommandLineExitCode(0, 0, true), 0);
    EXPECT_EQ(CommandLineExitCode(1, 0, true), 1);
    // A build result of zero or more passes through unchanged.
    EXPECT_EQ(CommandLineExitCode(137, 0, true), 137);
    // A build that did not run (-1) gives kExitBuildNotRun when the third argument is true, and 0
    // when it is false.
    EXPECT_EQ(CommandLineExitCode(-1, 0, true), kExitBuildNotRun);
    EXPECT_EQ(CommandLineExitCode(-1, 0, false), 0);
    // A nonzero second code wins over a build that did not run.
    EXPECT_EQ(CommandLineExitCode(-1, kExitOpenFailed, true), kExitOpenFailed);
}

TEST(CommandLine, AFailedOpenIsReportedWithItsPrefixAndGivesSix) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "bin");
    // ChipProperty.cfg is copied into a bin folder beside the program path given below, so the app
    // finds it in its program folder.
    std::filesystem::copy_file(testing_support::BinDir() + "/ChipProperty.cfg", dir.file("bin/ChipProperty.cfg"));
    testing_support::WriteFileText(dir.file("p.sbp"), "[Project_Info]\nDevice=KV3310\n");
    AppState app;
    app.SetProgramPath(QString::fromStdString(dir.file("bin/soundbench")));
    S_CommandOptions options;
    Captured trace;
    ParseCommandOptions({"append_status", "build"}, &options, trace.file());
    CLinkManager links;
    FrameController frame(app, nullptr, nullptr, options.console);
    VexilonSettingsBridge leds(app.GetAppPath(AppState::kProgramFolder));
    // A host whose view has no window: the open fails.
    ProjectService projects(app, links, nullptr, frame, nullptr, leds, {});
    testing::internal::CaptureStdout();
    const int result =
        RunCommandLineProject(QString::fromStdString(dir.file("p.sbp")), options, app, projects, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // The open fails, so the exit code is kExitOpenFailed and the error goes to stdout with its
    // Error prefix, because append_status was set.
    EXPECT_EQ(result, kExitOpenFailed);
    EXPECT_EQ(out, "Error: Open project fail: \"" + dir.file("p.sbp") + "\"\n");
}
