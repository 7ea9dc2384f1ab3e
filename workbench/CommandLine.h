// The program's command line: plain parameters and "-"/"--" flags, the six options of command-line
// mode, their trace lines and help text, the project steps of a command-line run and its exit code.
// ParseCommandLine carries the command-line class CCommandParse (parameters and flags apart).
//
//   const S_CommandLine line = ParseCommandLine(arguments);       // without the program itself
//   S_CommandOptions options;
//   int result = ParseCommandOptions(line.flags, &options, stdout);
//   if (options.help) PrintCommandHelp("soundbench", stdout);
#pragma once

#include "ConsoleMessage.h"

#include <QString>
#include <QStringList>
#include <cstdio>

class AppState;
class BuildSession;
class ProjectService;

struct S_CommandLine {
    QStringList parameters;  // plain arguments ("/" paths too), in order
    QStringList flags;       // options without their "-" or "--"
};
S_CommandLine ParseCommandLine(const QStringList& arguments);

struct S_CommandOptions {
    bool help = false;
    bool build = false;
    bool rebuild = false;
    // The console switches (show_debug_message, write_stdout, append_status) and the mode.
    S_ConsoleOptions console;
};

// Exit codes of command-line mode besides the build tool's own.
enum : int {
    kExitUnknownOption = 2,
    kExitNoDevice = 3,
    kExitNoProject = 4,
    kExitOpenFailed = 6,
    // A build was asked for and did not run (save, preparation, tool project or tool start failed).
    kExitBuildNotRun = 7,
};

// Applies each flag in order (name before the first "=", else ":"; case ignored), writing the
// trace lines; 0, or kExitUnknownOption after the warning naming the option.
int ParseCommandOptions(const QStringList& flags, S_CommandOptions* options, std::FILE* out = stdout);

// The separator block and the two options with an example, for the program's file name.
void PrintCommandHelp(const QString& programFileName, std::FILE* out = stdout);

// The project steps of a command-line run with the first parameter as project path: resolve, check,
// open and, when asked, build (returning after the tool ended). The start-up result: 0, 3, 4, 6, and
// kExitBuildNotRun when a build was asked of a project whose tool project had to be made anew.
int RunCommandLineProject(const QString& projectPath, const S_CommandOptions& options, AppState& app,
                          ProjectService& projects, BuildSession* build);

// The exit code of a command-line run: the tool's code when it ran, else kExitBuildNotRun when a
// build was asked for, else the start-up result.
int CommandLineExitCode(int toolExitCode, int startupResult, bool buildAsked);
